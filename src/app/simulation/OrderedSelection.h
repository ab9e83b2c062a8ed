#pragma once

#include <QtGlobal>

#include <vector>

// A set of slots 0 .. n-1 in their order from which slots are removed, answering which slot is the k-th one
// still present. The simulation draws animals by their position among the living (or among the dams still
// free to breed) while others leave, so the order must hold without shifting a vector at every removal: a
// Fenwick tree of presence counts gives both operations in logarithmic time.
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
    std::vector<qint32> tree; // 1-based: tree[i] counts the present slots in (i - lowbit(i), i]
    int highestStep = 0;
    int present = 0;
};
