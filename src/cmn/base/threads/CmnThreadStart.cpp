/*
 * Keeps the process-wide worker limit, and the counters and hooks by which tests watch thread
 * starts or make them fail. Each start passes through CmnThreadStartPermitted, which numbers it
 * from 0, calls the start hook and then compares the number with the failing range. The state is
 * atomic, as starts may come from several threads.
 */
#include "CmnThreadStart.h"

#include <QThread>

#include <atomic>

namespace {

// The preference's value; below 1 for Auto.
std::atomic<int> workerThreadSetting{0};

// The starts tried, and the range of them that fail (first < 0: none; last < 0: no end).
std::atomic<int> starts{0};
std::atomic<int> firstFailure{-1};
std::atomic<int> lastFailure{-1};
std::atomic<void (*)(int)> startHook{nullptr};
std::atomic<void (*)()> startedThreadHook{nullptr};

} // namespace

void CmnSetWorkerThreadLimit(int setting)
{
    workerThreadSetting = setting;
}

int CmnWorkerThreadLimit()
{
    // The limit is at least 1, whatever Qt reports. On 8 cores, settings 0 and 12 both give 8, and
    // 3 gives 3.
    const int cores = qMax(1, QThread::idealThreadCount());
    const int setting = workerThreadSetting.load(std::memory_order_relaxed);
    return setting < 1 || setting > cores ? cores : setting;
}

void CmnSetThreadStartFailureForTest(int startsBefore, int count)
{
    // Failures are off while the count and the end of the range change; the new first goes in
    // last.
    firstFailure = -1;
    starts = 0;
    // With startsBefore 2 and count 3 the last is 4: starts 2, 3 and 4 fail.
    lastFailure = count < 0 ? -1 : startsBefore + count - 1;
    firstFailure = startsBefore;
}

int CmnThreadStartsForTest()
{
    return starts.load();
}

void CmnSetThreadStartHookForTest(void (*hook)(int start))
{
    startHook = hook;
}

void CmnSetStartedThreadHookForTest(void (*hook)())
{
    startedThreadHook = hook;
}

void CmnRunStartedThreadHook()
{
    if (void (*hook)() = startedThreadHook.load())
        hook();
}

bool CmnThreadStartPermitted()
{
    const int start = starts++;
    if (void (*hook)(int) = startHook.load())
        hook(start);
    const int first = firstFailure.load(std::memory_order_relaxed);
    if (first < 0 || start < first)
        return true;
    const int last = lastFailure.load(std::memory_order_relaxed);
    return last >= 0 && start > last;
}

void CmnThreadStartFailed(QString* errorText, bool outOfMemory)
{
    if (errorText)
        *errorText = outOfMemory ? QStringLiteral("Out of memory")
                                 : QStringLiteral("The system could not start a thread");
}
