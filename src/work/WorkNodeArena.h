#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <mutex>

// Fixed-size nodes of the work engine carved from 2 MB blocks, each given back to the system as soon as its
// last node is freed. The blocks ask for no huge pages: on a busy machine the kernel compacts memory to find
// one, and a single first touch of a block, on the GUI thread while it queues work, then stalls for tens of
// milliseconds, while small pages cost about a millisecond a block, however loaded. Thread-safe; its lock is
// taken with or without the engine lock and takes no other lock, and blocks go back to the system after it is
// let go of.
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
    // Frees count nodes under one taking of the lock, after any thread waiting to allocate got its turn: a
    // replaced document's queue is freed on another thread while the GUI thread queues the new one's work, and
    // a lock taken again for every node would be taken again each time before the waiting thread wakes.
    void FreeMany(void* const* nodes, int count);
    // Bytes of the blocks held.
    qint64 Bytes() const;

private:
    struct Block;

    Block* NewBlock();
    void Unlink(Block* block);
    // Puts the node back, lock held; its block when that became empty and was taken out, to be unmapped.
    Block* Release(void* node);
    static void Unmap(Block* emptied);

    mutable std::mutex mutex;
    // Threads that found the lock taken in Allocate and wait for it.
    std::atomic<int> waiting{0};
    const std::size_t nodeSize;
    const int nodesPerBlock;
    // Blocks with a free or not yet carved node.
    Block* available = nullptr;
    qint64 bytes = 0;
};
