#include "CmnThreadStart.h"

#include <atomic>

namespace {

// The starts tried, and the range of them that fail (first < 0: none; last < 0: no end).
std::atomic<int> starts{0};
std::atomic<int> firstFailure{-1};
std::atomic<int> lastFailure{-1};
std::atomic<void (*)()> startHook{nullptr};

} // namespace

void CmnSetThreadStartFailureForTest(int startsBefore, int count)
{
    firstFailure = -1;
    starts = 0;
    lastFailure = count < 0 ? -1 : startsBefore + count - 1;
    firstFailure = startsBefore;
}

int CmnThreadStartsForTest()
{
    return starts.load();
}

void CmnSetThreadStartHookForTest(void (*hook)())
{
    startHook = hook;
}

void CmnRunThreadStartHook()
{
    if (void (*hook)() = startHook.load())
        hook();
}

bool CmnThreadStartPermitted()
{
    const int start = starts++;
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
