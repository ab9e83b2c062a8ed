#pragma once

// Makes the allocations of a test program fail on request, so that a test can see what running out of
// memory at each step does, and notes the largest block asked for, so that a test can see that an
// operation allocated little, and may refuse every block above a ceiling, so that a size read from hostile input
// cannot take the machine's memory: malloc, calloc and realloc (which Qt's containers and strings use) and the
// operators new are replaced for the whole program. Include this header in one source file only.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FAILING_ALLOCATIONS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FAILING_ALLOCATIONS_SANITIZED 1
#endif

// A sanitizer's allocator is reached through its interceptors, the C library's through its own names.
#if defined(FAILING_ALLOCATIONS_SANITIZED)
#define FAILING_ALLOCATIONS_REAL(name) __interceptor_##name
#else
#define FAILING_ALLOCATIONS_REAL(name) __libc_##name
#endif
// Runs before the sanitizer has set up its shadow memory.
#define FAILING_ALLOCATIONS_UNCHECKED __attribute__((no_sanitize("address", "thread", "undefined")))

extern "C" {
void* FAILING_ALLOCATIONS_REAL(malloc)(std::size_t size);
void* FAILING_ALLOCATIONS_REAL(calloc)(std::size_t count, std::size_t size);
void* FAILING_ALLOCATIONS_REAL(realloc)(void* block, std::size_t size);
}

namespace FailingAllocations {

// Allocations still granted before every one fails; negative: none fails.
inline std::atomic<long> granted{-1};
// The largest block asked for since ResetLargest.
inline std::atomic<std::size_t> largest{0};
// Allocations granted to each thread that ArmThisThread armed before every one of its allocations fails;
// negative: none fails.
inline std::atomic<long> grantedPerArmedThread{-1};
inline thread_local bool threadArmed = false;
inline thread_local long threadAllocations = 0;
// Blocks larger than this fail.
inline std::atomic<std::size_t> ceiling{~std::size_t(0)};

FAILING_ALLOCATIONS_UNCHECKED inline void Note(std::size_t size)
{
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

// A refused allocation sets errno as the C library's does: the C library's own callers rely on it.
FAILING_ALLOCATIONS_UNCHECKED inline bool Refused(std::size_t size)
{
    const long perThread = grantedPerArmedThread.load(std::memory_order_relaxed);
    bool refused = size > ceiling.load(std::memory_order_relaxed)
        || (threadArmed && perThread >= 0 && threadAllocations++ >= perThread);
    long left = granted.load(std::memory_order_relaxed);
    while (!refused && left > 0 && !granted.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    refused = refused || left == 0;
    if (refused)
        errno = ENOMEM;
    return refused;
}

// From the next count allocations on, every allocation fails.
inline void FailAfter(long count)
{
    granted = count;
}

// Each armed thread has count allocations granted from its arming on, then every one fails.
inline void FailInArmedThreadsAfter(long count)
{
    grantedPerArmedThread = count;
}

// Arms the calling thread; meant to run first in each thread the code under test starts
// (CmnSetStartedThreadHookForTest), so that a thread fails where it could not have made ready before it started.
inline void ArmThisThread()
{
    threadArmed = true;
    threadAllocations = 0;
}

inline void Stop()
{
    granted = -1;
    grantedPerArmedThread = -1;
}

inline void ResetLargest()
{
    largest = 0;
}

} // namespace FailingAllocations

extern "C" FAILING_ALLOCATIONS_UNCHECKED void* malloc(std::size_t size)
{
    FailingAllocations::Note(size);
    return FailingAllocations::Refused(size) ? nullptr : FAILING_ALLOCATIONS_REAL(malloc)(size);
}

extern "C" FAILING_ALLOCATIONS_UNCHECKED void* calloc(std::size_t count, std::size_t size)
{
    // A product that wraps around is refused as the calloc it stands for would be.
    const std::size_t bytes = size && count > ~std::size_t(0) / size ? ~std::size_t(0) : count * size;
    FailingAllocations::Note(bytes);
    return FailingAllocations::Refused(bytes) ? nullptr : FAILING_ALLOCATIONS_REAL(calloc)(count, size);
}

extern "C" FAILING_ALLOCATIONS_UNCHECKED void* realloc(void* block, std::size_t size)
{
    FailingAllocations::Note(size);
    return FailingAllocations::Refused(size) ? nullptr : FAILING_ALLOCATIONS_REAL(realloc)(block, size);
}

// The operators new of the sanitizers do not call malloc: replaced, they do, and delete frees.
void* operator new(std::size_t size)
{
    if (void* block = malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
