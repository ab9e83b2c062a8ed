#include "WorkEngineMutex.h"

bool SpinToLock(std::mutex& mutex)
{
    // Up to a millisecond or so (a pause takes 10 to 50 ns): a batch of short sub-steps holds the lock for 50 to
    // 100 microseconds, and a waiter that gave up sleeps until the holder's wake-up reaches it, the lock idle
    // meanwhile. Over a million short items, waiters that gave up after some 50 microseconds left the lock idle
    // 40% of the time.
    constexpr int Tries = 1024;
    constexpr int PausesPerTry = 16;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (mutex.try_lock())
            return true;
        for (int pause = 0; pause < PausesPerTry; ++pause) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    return false;
}
