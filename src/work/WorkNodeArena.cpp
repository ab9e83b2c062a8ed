#include "WorkNodeArena.h"

#include "CmnSystemMemory.h"

#include <cstdint>
#include <mutex>
#include <new>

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
        CmnUnmapAlignedBlock(block, BlockSize);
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
