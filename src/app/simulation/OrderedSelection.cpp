#include "OrderedSelection.h"

void COrderedSelection::Reset(int count)
{
    tree.assign(size_t(count) + 1, 0);
    // With every slot present, each node counts exactly the width of its range.
    for (int index = 1; index <= count; ++index)
        tree[size_t(index)] = index & -index;
    highestStep = 1;
    while (highestStep * 2 <= count)
        highestStep *= 2;
    present = count;
}

int COrderedSelection::Find(int k) const
{
    // Descends from the largest power of two: position ends as the last index whose prefix count is at most k.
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
    return position; // the slot numbered from 0 is the index numbered from 1 minus one
}

void COrderedSelection::Remove(int slot)
{
    const int size = int(tree.size()) - 1;
    for (int index = slot + 1; index <= size; index += index & -index)
        --tree[size_t(index)];
    --present;
}
