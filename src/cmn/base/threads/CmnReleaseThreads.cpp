#include "CmnReleaseThreads.h"

#include <algorithm>

void CCmnReleaseThreads::JoinAll()
{
    for (Entry& entry : threads)
        entry.thread.join();
    threads.clear();
}

void CCmnReleaseThreads::JoinEnded()
{
    // An ended thread has only its return left: joining it does not wait.
    const auto ended = std::stable_partition(threads.begin(), threads.end(), [](const Entry& entry) {
        return !entry.ended->load(std::memory_order_acquire);
    });
    for (auto it = ended; it != threads.end(); ++it)
        it->thread.join();
    threads.erase(ended, threads.end());
}
