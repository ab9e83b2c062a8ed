#pragma once

#include "CmnThreadStart.h"

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// Frees what it is handed on threads of its own, so that the window never waits for a large free, nor for an
// earlier one still running: each handed object gets a thread, the ended ones are joined when the next is
// started, the rest by JoinAll (or when the object goes).
class CCmnReleaseThreads
{
public:
    CCmnReleaseThreads() = default;
    CCmnReleaseThreads(const CCmnReleaseThreads&) = delete;
    CCmnReleaseThreads& operator=(const CCmnReleaseThreads&) = delete;
    ~CCmnReleaseThreads() { JoinAll(); }

    // Frees `owned` on a new thread; here, when no thread can be started.
    template <class T>
    void Release(std::unique_ptr<T> owned)
    {
        JoinEnded();
        try {
            // Room first: a started thread must not be left unowned by a failed insertion.
            threads.reserve(threads.size() + 1);
            auto ended = std::make_shared<std::atomic<bool>>(false);
            std::thread thread;
            // Not started, the function and what it holds are freed here, as the thread would have.
            if (CmnStartThread(thread, [ended, freed = std::move(owned)]() mutable {
                    freed.reset();
                    ended->store(true, std::memory_order_release);
                }))
                threads.push_back({std::move(thread), ended});
        } catch (const std::bad_alloc&) {
            // Freed here instead.
        }
    }
    // Waits for every thread.
    void JoinAll();
    // The threads started and not yet joined.
    int Count() const { return int(threads.size()); }

private:
    void JoinEnded();

    struct Entry
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Entry> threads;
};
