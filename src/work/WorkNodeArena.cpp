/*
 * Finds a node's block by masking the node's address, so nodes carry no header and freeing needs
 * no search. A block keeps its own free list and a count of nodes carved so far, and Allocate
 * reuses a freed node before carving a new one. Blocks that can still serve a node form the linked
 * list headed by available: Allocate takes a block off when it fills, and Release puts it back, or
 * takes it out once empty for Unmap to return after the lock is released.
 */
#include "WorkNodeArena.h"

#include "CmnSystemMemory.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr std::size_t BlockSize = std::size_t(2) << 20;
constexpr std::size_t HeaderSize = 64;

} // namespace

struct CWorkNodeArena::Block
{
    Block* next = nullptr;
    Block* prev = nullptr;
    void* freeNodes = nullptr;
    int live = 0;
    int carved = 0;
    bool listed = false;
};

// A freed node holds the free-list link in its own first bytes, so a node is at least a pointer
// wide before rounding up to the alignment. With an alignment of 16, a size of 40 becomes 48 and a
// block holds 2097088 / 48 = 43689 nodes.
CWorkNodeArena::CWorkNodeArena(std::size_t size)
    : nodeSize((qMax(size, sizeof(void*)) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1))
    , nodesPerBlock(int((BlockSize - HeaderSize) / nodeSize))
{
    static_assert(sizeof(Block) <= HeaderSize, "the block header must fit before the first node");
}

CWorkNodeArena::~CWorkNodeArena() = default;

CWorkNodeArena::Block* CWorkNodeArena::NewBlock()
{
    void* address = CmnMapAlignedBlock(BlockSize);
    if (!address)
        throw std::bad_alloc();
    bytes += qint64(BlockSize);
    return new (address) Block;
}

void CWorkNodeArena::Unlink(Block* block)
{
    if (block->prev)
        block->prev->next = block->next;
    else
        available = block->next;
    if (block->next)
        block->next->prev = block->prev;
    // The cleared next ends Unmap's walk when Free hands it a single emptied block.
    block->next = block->prev = nullptr;
    block->listed = false;
}

void* CWorkNodeArena::Allocate()
{
    std::unique_lock<std::mutex> locker(mutex, std::try_to_lock);
    if (!locker.owns_lock()) {
        waiting.fetch_add(1, std::memory_order_relaxed);
        locker.lock();
        waiting.fetch_sub(1, std::memory_order_relaxed);
    }
    if (!available) {
        available = NewBlock();
        available->listed = true;
    }
    Block* block = available;
    void* node = block->freeNodes;
    if (node)
        block->freeNodes = *static_cast<void**>(node);
    else
        node = reinterpret_cast<char*>(block) + HeaderSize + std::size_t(block->carved++) * nodeSize;
    ++block->live;
    if (!block->freeNodes && block->carved == nodesPerBlock)
        Unlink(block);
    return node;
}

CWorkNodeArena::Block* CWorkNodeArena::Release(void* node)
{
    // This relies on blocks being mapped at a multiple of BlockSize.
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(node) & ~(std::uintptr_t(BlockSize) - 1));
    *static_cast<void**>(node) = block->freeNodes;
    block->freeNodes = node;
    if (--block->live == 0) {
        if (block->listed)
            Unlink(block);
        bytes -= qint64(BlockSize);
        return block;
    }
    // A full block had left the list; its first freed node brings it back at the head.
    if (!block->listed) {
        block->next = available;
        if (available)
            available->prev = block;
        available = block;
        block->listed = true;
    }
    return nullptr;
}

// Unmaps emptied blocks chained through next. Unmapping waits for the process's memory map, which the GUI
// thread needs for its page faults: it is done with the arena's lock let go of.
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
    Block* emptied = nullptr;
    {
        std::lock_guard<std::mutex> locker(mutex);
        emptied = Release(node);
    }
    Unmap(emptied);
}

void CWorkNodeArena::FreeMany(void* const* nodes, int count)
{
    while (waiting.load(std::memory_order_relaxed) > 0)
        std::this_thread::yield();
    Block* emptied = nullptr;
    {
        std::lock_guard<std::mutex> locker(mutex);
        for (int i = 0; i < count; ++i) {
            if (Block* block = Release(nodes[i])) {
                block->next = emptied;
                emptied = block;
            }
        }
    }
    Unmap(emptied);
}

qint64 CWorkNodeArena::Bytes() const
{
    std::lock_guard<std::mutex> locker(mutex);
    return bytes;
}
