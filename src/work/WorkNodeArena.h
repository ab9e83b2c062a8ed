#pragma once

#include <QtGlobal>

#include <cstddef>
#include <mutex>

// Fixed-size nodes of the work engine carved from 2 MB blocks. A queue of a million items touches a few
// hundred megabytes at once; asking for huge pages per block spares the page faults that dominate queueing
// such a queue, and a block is given back to the system as soon as its last node is freed. Thread-safe; its
// lock is taken with or without the engine lock and takes no other lock.
class CWorkNodeArena
{
public:
    explicit CWorkNodeArena(std::size_t nodeSize);
    ~CWorkNodeArena();
    CWorkNodeArena(const CWorkNodeArena&) = delete;
    CWorkNodeArena& operator=(const CWorkNodeArena&) = delete;

    // Throws std::bad_alloc when no block can be had.
    void* Allocate();
    void Free(void* node);
    // Bytes of the blocks held.
    qint64 Bytes() const;

private:
    struct Block;

    Block* NewBlock();
    void Unlink(Block* block);

    mutable std::mutex mutex;
    const std::size_t nodeSize;
    const int nodesPerBlock;
    // Blocks with a free or not yet carved node.
    Block* available = nullptr;
    qint64 bytes = 0;
};
