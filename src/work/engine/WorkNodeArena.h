#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// Fixed-size nodes of the work engine carved from 2 MB blocks, each given back to the system as soon as its
// last node is freed. Each block is one huge page (CmnMapAlignedBlock asks for it): on a busy machine the first
// touch of a block, on the GUI thread while it queues work, may stall for tens of milliseconds while the kernel
// compacts memory to find one, but where each small page's first touch is slow a block of small pages costs
// some three times as much in all. Thread-safe; its locks are taken with or without the engine lock and take
// no other lock but the stock's of blocks made ahead, which takes none, and blocks go back to the system after
// they are let go of.
//
// The blocks are split between two lanes, each with its own lock; a node goes back to its block's lane.
// Allocate takes whichever lane's lock is free, so that a thread freeing a replaced document's queue, which
// the machine may stop for tens of milliseconds while it holds a lane, does not stop the GUI thread queueing
// the new document's work in the other.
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
    // Frees count nodes, taking each lane's lock once for its nodes among every 256 of them, after any thread
    // waiting to allocate got its turn: a lock taken again for every node would be taken again each time before
    // the waiting thread wakes.
    void FreeMany(void* const* nodes, int count);
    // Bytes of the blocks held.
    qint64 Bytes() const;

    // While one lives, blocks are mapped and faulted in on a thread of its own, a few ahead of those the arena
    // takes; those not taken go back as the last one ends. The GUI thread queueing a million records' work spent a
    // third of that time in the first touch of its fresh blocks; now another core clears them meanwhile. Without
    // the thread, blocks are made as they are taken.
    class CAhead
    {
    public:
        explicit CAhead(CWorkNodeArena& arena);
        ~CAhead();
        CAhead(const CAhead&) = delete;
        CAhead& operator=(const CAhead&) = delete;

    private:
        CWorkNodeArena& arena;
        std::thread thread;
        // Under the stock's lock.
        bool stop = false;
    };

private:
    friend class TestWorkQueue;
    struct Block;
    struct alignas(64) Lane
    {
        std::mutex mutex;
        // Blocks with a free or not yet carved node.
        Block* available = nullptr;
    };
    static constexpr int LaneCount = 2;

    Block* NewBlock(int lane);
    // The thread of a CAhead: keeps the stock filled until stopped.
    void MakeAhead(const bool& stop);
    void Unlink(Lane& lane, Block* block);
    // Puts the node back, its lane's lock held; its block when that became empty and was taken out, to be
    // unmapped.
    Block* Release(Lane& lane, void* node);
    static Block* BlockOf(void* node);
    static void Unmap(Block* emptied);

    Lane lanes[LaneCount];
    // The lane Allocate tries first: the last one it had.
    std::atomic<int> allocationLane{0};
    // Threads that found both lanes taken in Allocate and wait for one.
    std::atomic<int> waiting{0};
    const std::size_t nodeSize;
    const int nodesPerBlock;
    std::atomic<qint64> bytes{0};
    // Blocks made ahead and not taken yet, and the CAheads making them.
    std::mutex stockMutex;
    std::condition_variable stockTaken;
    std::vector<void*> stock;
    int aheads = 0;
};
