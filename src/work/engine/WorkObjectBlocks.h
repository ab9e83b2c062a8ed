#pragma once

#include <cstddef>
#include <new>

// The memory of the engine's states and steps: hundreds of thousands of short items each make a state and a step
// under the engine lock, which a worker deletes after its batch, without the lock. Each thread keeps the blocks it
// freed for the objects it makes next, so that the lock holder takes a block from a list of its own instead of
// going through malloc's slower paths for a batch's worth of them. A size class keeps a bounded number of blocks,
// the rest go back to malloc, and all of a thread's when it ends. Every block comes from malloc: any thread may
// free any block.
class CWorkObjectBlocks
{
public:
    // At least size bytes, aligned as malloc aligns; null when there is no memory.
    static void* Allocate(std::size_t size) noexcept;
    // A block from Allocate of the same size (null does nothing), onto the calling thread's spare blocks.
    static void Free(void* block, std::size_t size) noexcept;
    // The spare blocks the calling thread holds, and how many a size class keeps at most.
    static int SpareCount() noexcept;
    static constexpr int MaxSparePerClass = 128;
};

// A base of the engine's states and steps, whose memory comes from CWorkObjectBlocks: they are made under the engine
// lock. Deleting through a virtual destructor gives the most derived object's size.
class CWorkBlockObject
{
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* object, std::size_t size) noexcept;
    // Only when a constructor throws after a nothrow new.
    static void operator delete(void* object, const std::nothrow_t&) noexcept;
};
