#pragma once

#include <QtGlobal>

#include <vector>

// A set of slots 0 .. n-1 in their order from which slots are removed, answering which slot is the k-th one
// still present. The simulation draws animals by their position among the living (or among the dams still
// free to breed) while others leave, so the order must hold without shifting a vector at every removal. The
// slots present are bits of 64-bit words, and a Fenwick tree counts them by word: small enough to stay in the
// processor's cache at a million slots, so that a draw waits for memory once (its word), not at every level.
class COrderedSelection
{
public:
    // Every slot present.
    void Reset(int count);
    int Count() const { return present; }
    // The slot of the k-th present slot (k from 0, below Count()).
    int Find(int k) const;
    // Removes a present slot.
    void Remove(int slot);

private:
    std::vector<quint64> words; // bit s % 64 of word s / 64 is set while slot s is present
    std::vector<qint32> tree;   // 1-based over words: tree[i] counts the present slots of words (i - lowbit(i), i]
    int highestStep = 0;
    int present = 0;
};
