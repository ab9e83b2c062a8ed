#include "RecordSetWorkThread.h"

#include "CmnThreadPriority.h"
#include "CmnThreadStart.h"

#include <QtGlobal>

namespace {

constexpr int MaxWorkThreads = 32;
// Added to a work thread's nice value: Linux has one static priority for ordinary threads, so that only
// the nice value keeps the work below the GUI.
constexpr int WorkThreadNiceIncrement = 10;

} // namespace

CRecordSetWorkThread::CRecordSetWorkThread(CRecordSetWorkQueue& newQueue, int index)
    : queue(newQueue)
    , worker(index)
{
}

CRecordSetWorkThread::~CRecordSetWorkThread()
{
    Join();
}

bool CRecordSetWorkThread::Start()
{
    return CmnStartThread(thread, [this] { Run(); });
}

void CRecordSetWorkThread::Join()
{
    if (thread.joinable())
        thread.join();
}

void CRecordSetWorkThread::Run()
{
    // At the window's priority: its requests wait until the missing work is queued.
    queue.QueueMissingWorkOfWorker(worker);
    if (!CmnLowerCurrentThreadPriority(WorkThreadNiceIncrement))
        qWarning("A work thread could not lower its priority");
    queue.RunWorkLoop(worker);
}

int WorkThreadCount(int setting, int processors)
{
    processors = qMax(1, processors);
    int count = setting;
    if (count < 1 || count > processors)
        count = processors - 1;
    return qBound(1, count, MaxWorkThreads);
}
