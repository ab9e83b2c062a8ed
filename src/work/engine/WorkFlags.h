#pragma once

#include <atomic>

// True once a long loop must end: the requester abandoned the work or the threads are stopping. The flags
// are set by other threads; relaxed reads suffice because the loop only needs to see them soon.
inline bool WorkFlagged(const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    return (abandon && abandon->load(std::memory_order_relaxed)) || (stop && stop->load(std::memory_order_relaxed));
}
