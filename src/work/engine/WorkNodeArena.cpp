#include "WorkNodeArena.h"

#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr std::size_t BlockSize = std::size_t(2) << 20;
constexpr std::size_t HeaderSize = 64;
// The blocks made ahead at most: two keep ahead of the queueing, and each more is memory held beside the
// record set's at its peak.
constexpr std::size_t StockBlocks = 2;
constexpr std::size_t SmallPageBytes = 4096;

} // namespace

struct CWorkNodeArena::Block
{
    Block* next = nullptr;
    Block* prev = nullptr;
    void* freeNodes = nullptr;
    int live = 0;
    int carved = 0;
    // Fixed for the block's life: the lane whose lock guards the fields above.
    int lane = 0;
    bool listed = false;
};

CWorkNodeArena::CWorkNodeArena(std::size_t size)
    : nodeSize((qMax(size, sizeof(void*)) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1))
    , nodesPerBlock(int((BlockSize - HeaderSize) / nodeSize))
{
    static_assert(sizeof(Block) <= HeaderSize, "the block header must fit before the first node");
}

CWorkNodeArena::~CWorkNodeArena() = default;

CWorkNodeArena::Block* CWorkNodeArena::NewBlock(int lane)
{
    void* address = nullptr;
    {
        const std::lock_guard<std::mutex> locker(stockMutex);
        if (!stock.empty()) {
            address = stock.back();
            stock.pop_back();
            stockTaken.notify_all();
        }
    }
    if (!address)
        address = CmnMapAlignedBlock(BlockSize);
    if (!address)
        throw std::bad_alloc();
    bytes.fetch_add(qint64(BlockSize), std::memory_order_relaxed);
    Block* block = new (address) Block;
    block->lane = lane;
    return block;
}

CWorkNodeArena::Block* CWorkNodeArena::BlockOf(void* node)
{
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(node) & ~(std::uintptr_t(BlockSize) - 1));
}

void CWorkNodeArena::Unlink(Lane& lane, Block* block)
{
    if (block->prev)
        block->prev->next = block->next;
    else
        lane.available = block->next;
    if (block->next)
        block->next->prev = block->prev;
    block->next = block->prev = nullptr;
    block->listed = false;
}

void* CWorkNodeArena::Allocate()
{
    int index = allocationLane.load(std::memory_order_relaxed);
    std::unique_lock<std::mutex> locker(lanes[index].mutex, std::try_to_lock);
    if (!locker.owns_lock()) {
        const int other = (index + 1) % LaneCount;
        std::unique_lock<std::mutex> otherLocker(lanes[other].mutex, std::try_to_lock);
        if (otherLocker.owns_lock()) {
            index = other;
            allocationLane.store(other, std::memory_order_relaxed);
            locker = std::move(otherLocker);
        } else {
            waiting.fetch_add(1, std::memory_order_relaxed);
            locker.lock();
            waiting.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    Lane& lane = lanes[index];
    if (!lane.available) {
        lane.available = NewBlock(index);
        lane.available->listed = true;
    }
    Block* block = lane.available;
    void* node = block->freeNodes;
    if (node)
        block->freeNodes = *static_cast<void**>(node);
    else
        node = reinterpret_cast<char*>(block) + HeaderSize + std::size_t(block->carved++) * nodeSize;
    ++block->live;
    if (!block->freeNodes && block->carved == nodesPerBlock)
        Unlink(lane, block);
    return node;
}

CWorkNodeArena::Block* CWorkNodeArena::Release(Lane& lane, void* node)
{
    Block* block = BlockOf(node);
    *static_cast<void**>(node) = block->freeNodes;
    block->freeNodes = node;
    if (--block->live == 0) {
        if (block->listed)
            Unlink(lane, block);
        bytes.fetch_sub(qint64(BlockSize), std::memory_order_relaxed);
        return block;
    }
    if (!block->listed) {
        block->next = lane.available;
        if (lane.available)
            lane.available->prev = block;
        lane.available = block;
        block->listed = true;
    }
    return nullptr;
}

// Unmaps emptied blocks chained through next. Unmapping waits for the process's memory map, which the GUI
// thread needs for its page faults: it is done with the lanes' locks let go of.
void CWorkNodeArena::Unmap(Block* emptied)
{
    while (emptied) {
        Block* next = emptied->next;
        emptied->~Block();
        CmnUnmapAlignedBlock(emptied, BlockSize);
        emptied = next;
    }
}

void CWorkNodeArena::Free(void* node)
{
    if (!node)
        return;
    Lane& lane = lanes[BlockOf(node)->lane];
    Block* emptied = nullptr;
    {
        std::lock_guard<std::mutex> locker(lane.mutex);
        emptied = Release(lane, node);
    }
    Unmap(emptied);
}

void CWorkNodeArena::FreeMany(void* const* nodes, int count)
{
    while (waiting.load(std::memory_order_relaxed) > 0)
        std::this_thread::yield();
    Block* emptied = nullptr;
    // The nodes' lanes are read before any of them goes back, without a lock: a block's lane never changes while
    // it holds a node, but once a node is back another thread may empty its block and unmap it.
    constexpr int Piece = 256;
    for (int first = 0; first < count; first += Piece) {
        const int size = qMin(Piece, count - first);
        quint8 laneOf[Piece];
        bool laneHasNodes[LaneCount] = {};
        for (int i = 0; i < size; ++i) {
            laneOf[i] = quint8(BlockOf(nodes[first + i])->lane);
            laneHasNodes[laneOf[i]] = true;
        }
        for (int index = 0; index < LaneCount; ++index) {
            if (!laneHasNodes[index])
                continue;
            Lane& lane = lanes[index];
            std::lock_guard<std::mutex> locker(lane.mutex);
            for (int i = 0; i < size; ++i) {
                if (laneOf[i] != index)
                    continue;
                if (Block* block = Release(lane, nodes[first + i])) {
                    block->next = emptied;
                    emptied = block;
                }
            }
        }
    }
    Unmap(emptied);
}

qint64 CWorkNodeArena::Bytes() const
{
    return bytes.load(std::memory_order_relaxed);
}

void CWorkNodeArena::MakeAhead(const bool& stop)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> locker(stockMutex);
            stockTaken.wait(locker, [this, &stop] { return stop || stock.size() < StockBlocks; });
            if (stop)
                return;
        }
        // Faulted in here, out of the lock: a write to each small page, of the zero it reads as, faults in the
        // whole huge page where the system gives one, and every small page where it does not.
        void* address = CmnMapAlignedBlock(BlockSize);
        if (!address)
            return;
        for (std::size_t offset = 0; offset < BlockSize; offset += SmallPageBytes)
            static_cast<volatile char*>(address)[offset] = 0;
        const std::lock_guard<std::mutex> locker(stockMutex);
        stock.push_back(address);
    }
}

CWorkNodeArena::CAhead::CAhead(CWorkNodeArena& arena) : arena(arena)
{
    {
        const std::lock_guard<std::mutex> locker(arena.stockMutex);
        ++arena.aheads;
    }
    CmnStartThread(thread, [this] { this->arena.MakeAhead(stop); });
}

CWorkNodeArena::CAhead::~CAhead()
{
    {
        const std::lock_guard<std::mutex> locker(arena.stockMutex);
        stop = true;
    }
    arena.stockTaken.notify_all();
    if (thread.joinable())
        thread.join();
    std::vector<void*> left;
    {
        const std::lock_guard<std::mutex> locker(arena.stockMutex);
        if (--arena.aheads == 0)
            left.swap(arena.stock);
    }
    for (void* address : left)
        CmnUnmapAlignedBlock(address, BlockSize);
}
