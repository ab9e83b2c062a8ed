#include "WorkNodeArena.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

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

CWorkNodeArena::CWorkNodeArena(std::size_t size)
    : nodeSize((qMax(size, sizeof(void*)) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1))
    , nodesPerBlock(int((BlockSize - HeaderSize) / nodeSize))
{
    static_assert(sizeof(Block) <= HeaderSize, "the block header must fit before the first node");
}

CWorkNodeArena::~CWorkNodeArena() = default;

CWorkNodeArena::Block* CWorkNodeArena::NewBlock()
{
    // Twice the size, so that an aligned block lies inside; the rest goes back at once.
    const std::size_t mapped = 2 * BlockSize;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t aligned = (start + BlockSize - 1) & ~(std::uintptr_t(BlockSize) - 1);
    if (aligned > start)
        munmap(address, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + BlockSize)
        munmap(reinterpret_cast<void*>(aligned + BlockSize), end - aligned - BlockSize);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), BlockSize, MADV_HUGEPAGE);
#endif
    bytes += qint64(BlockSize);
    return new (reinterpret_cast<void*>(aligned)) Block;
}

void CWorkNodeArena::Unlink(Block* block)
{
    if (block->prev)
        block->prev->next = block->next;
    else
        available = block->next;
    if (block->next)
        block->next->prev = block->prev;
    block->next = block->prev = nullptr;
    block->listed = false;
}

void* CWorkNodeArena::Allocate()
{
    std::lock_guard<std::mutex> locker(mutex);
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

void CWorkNodeArena::Free(void* node)
{
    if (!node)
        return;
    std::lock_guard<std::mutex> locker(mutex);
    auto* block = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(node) & ~(std::uintptr_t(BlockSize) - 1));
    *static_cast<void**>(node) = block->freeNodes;
    block->freeNodes = node;
    if (--block->live == 0) {
        if (block->listed)
            Unlink(block);
        block->~Block();
        munmap(block, BlockSize);
        bytes -= qint64(BlockSize);
        return;
    }
    if (!block->listed) {
        block->next = available;
        if (available)
            available->prev = block;
        available = block;
        block->listed = true;
    }
}

qint64 CWorkNodeArena::Bytes() const
{
    std::lock_guard<std::mutex> locker(mutex);
    return bytes;
}
