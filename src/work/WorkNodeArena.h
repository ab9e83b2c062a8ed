#pragma once

#include <QtGlobal>

#include <cstddef>
#include <mutex>

// Fixed-size nodes of the work engine carved from 2 MB blocks, each given back to the system as soon as its
// last node is freed. The blocks ask for no huge pages: on a busy machine the kernel compacts memory to find
// one, and a single first touch of a block, on the GUI thread while it queues work, then stalls for tens of
// milliseconds, while small pages cost about a millisecond a block, however loaded. Thread-safe; its lock is
// taken with or without the engine lock and takes no other lock.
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
