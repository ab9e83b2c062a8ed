#include "OrderedSelection.h"

#include "CmnCountBits.h"

namespace {

// The position of the k-th set bit of a word (k from 0, below its count of set bits).
int NthSetBit(quint64 word, int k)
{
    int base = 0;
    for (int width : {32, 16, 8}) {
        const int low = CmnCountBits(word & ((quint64(1) << width) - 1));
        if (k >= low) {
            k -= low;
            word >>= width;
            base += width;
        }
    }
    for (;; word >>= 1, ++base) {
        if ((word & 1) && k-- == 0)
            return base;
    }
}

} // namespace

void COrderedSelection::Reset(int count)
{
    const int wordCount = (count + 63) / 64;
    words.assign(size_t(wordCount), ~quint64(0));
    if (count % 64 != 0)
        words.back() = (quint64(1) << (count % 64)) - 1;
    tree.assign(size_t(wordCount) + 1, 0);
    for (int index = 1; index <= wordCount; ++index) {
        tree[size_t(index)] += CmnCountBits(words[size_t(index) - 1]);
        const int parent = index + (index & -index);
        if (parent <= wordCount)
            tree[size_t(parent)] += tree[size_t(index)];
    }
    highestStep = 1;
    while (highestStep * 2 <= wordCount)
        highestStep *= 2;
    present = count;
}

int COrderedSelection::Find(int k) const
{
    // Descends from the largest power of two: position ends as the number of whole words whose present slots
    // are at most k, so the slot lies in the word that follows.
    const int size = int(tree.size()) - 1;
    int position = 0;
    int remaining = k;
    for (int step = highestStep; step > 0; step /= 2) {
        const int next = position + step;
        if (next <= size && tree[size_t(next)] <= remaining) {
            position = next;
            remaining -= tree[size_t(next)];
        }
    }
    return position * 64 + NthSetBit(words[size_t(position)], remaining);
}

void COrderedSelection::Remove(int slot)
{
    words[size_t(slot / 64)] &= ~(quint64(1) << (slot % 64));
    const int size = int(tree.size()) - 1;
    for (int index = slot / 64 + 1; index <= size; index += index & -index)
        --tree[size_t(index)];
    --present;
}
