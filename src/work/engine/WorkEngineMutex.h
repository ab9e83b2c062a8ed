#pragma once

#include <QMutex>

#include <atomic>
#include <mutex>

// Tries to take the mutex for up to a millisecond or so; returns whether it has it.
bool SpinToLock(std::mutex& mutex);

// The engine lock: a standard mutex, which thread checkers see through, held together with the record set's
// value lock, under which the views read computed values while the engine writes them. The engine's own
// mutex is always taken first, and holders of the value lock alone never call the engine.
class CWorkEngineMutex
{
public:
    explicit CWorkEngineMutex(QMutex& valueLock)
        : values(valueLock)
    {
    }

    // Tries a while before it sleeps: the workers hold the lock for microseconds at a time, and a sleeping
    // waiter makes every unlock a system call and a wake-up on another core.
    void lock()
    {
        if (!SpinToLock(own)) {
            blockedWaiters.fetch_add(1, std::memory_order_relaxed);
            own.lock();
            blockedWaiters.fetch_sub(1, std::memory_order_relaxed);
        }
        if (!readsRecordsOnly)
            values.lock();
    }
    // Whether a thread sleeps until the lock is let go of (one that still spins for it is not counted).
    bool HasBlockedWaiters() const { return blockedWaiters.load(std::memory_order_relaxed) > 0; }
    // Without waiting: the window's looks at the work that may as well wait for the next time.
    bool try_lock()
    {
        if (!own.try_lock())
            return false;
        if (readsRecordsOnly || values.tryLock())
            return true;
        own.unlock();
        return false;
    }
    void unlock()
    {
        if (!readsRecordsOnly)
            values.unlock();
        own.unlock();
    }

private:
    friend class CWorkEngineReadingScope;

    // Set on a thread within a CWorkEngineReadingScope.
    static inline thread_local bool readsRecordsOnly = false;

    std::mutex own;
    QMutex& values;
    std::atomic<int> blockedWaiters{0};
};

// For its lifetime, the calling thread's holds of an engine lock leave the value lock alone. For a thread that
// only reads records and changes the engine's own data (the queueing of the missing work on a work thread): the
// values it reads change only under both locks, and the views' reads of values need not wait for its long holds.
class CWorkEngineReadingScope
{
public:
    CWorkEngineReadingScope() { CWorkEngineMutex::readsRecordsOnly = true; }
    ~CWorkEngineReadingScope() { CWorkEngineMutex::readsRecordsOnly = false; }
    CWorkEngineReadingScope(const CWorkEngineReadingScope&) = delete;
    CWorkEngineReadingScope& operator=(const CWorkEngineReadingScope&) = delete;
};

using CWorkEngineLocker = std::unique_lock<CWorkEngineMutex>;
