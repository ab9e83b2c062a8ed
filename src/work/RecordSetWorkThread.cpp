#include "RecordSetWorkThread.h"

#include <QtGlobal>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int MaxWorkThreads = 32;
// Added to a work thread's nice value: Linux has one static priority for ordinary threads, so that only
// the nice value keeps the work below the GUI.
constexpr int WorkThreadNiceIncrement = 10;
constexpr int LowestNiceValue = 19;

// Lowers the calling thread's scheduling weight; on Linux a nice value belongs to one thread.
void LowerCurrentThreadPriority()
{
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    if (setpriority(PRIO_PROCESS, thread, qMin(nice + WorkThreadNiceIncrement, LowestNiceValue)) != 0)
        qWarning("A work thread could not lower its priority");
}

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

void CRecordSetWorkThread::Start()
{
    thread = std::thread(&CRecordSetWorkThread::Run, this);
}

void CRecordSetWorkThread::Join()
{
    if (thread.joinable())
        thread.join();
}

void CRecordSetWorkThread::Run()
{
    LowerCurrentThreadPriority();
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
