#pragma once

// The work engine's own data: its nodes, its workers and what its files share. Only the engine's files (and
// the engine's tests) include it; the layering test checks that.

#include "RecordSetWorkQueue.h"
#include "WorkChain.h"
#include "WorkNodeArena.h"

#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class CRecordSetWorkItemState;
class CRecordSetWorkItemStep;

// While one lives, the blocks of the work items and of their links are made a few ahead (see
// CWorkNodeArena::CAhead), and the pages of the work arrays handed to it are faulted in, on threads of their own:
// the thread queueing a million records' work spent a third of that time in the first touch of fresh memory.
class CWorkMemoryAhead
{
public:
    CWorkMemoryAhead();
    ~CWorkMemoryAhead();
    CWorkMemoryAhead(const CWorkMemoryAhead&) = delete;
    CWorkMemoryAhead& operator=(const CWorkMemoryAhead&) = delete;

    // Faults the bytes' pages in on the thread, from the last one back: the records' work is queued from the last
    // record down. Without the thread, nothing is done.
    void FaultIn(void* data, std::size_t bytes);

private:
    void Run();

    CWorkNodeArena::CAhead items;
    CWorkNodeArena::CAhead links;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex: the ranges still to be faulted in, and whether to end.
    std::vector<std::pair<quint8*, std::size_t>> ranges;
    bool stop = false;
};

template <typename T>
void CRecordSetWorkQueue::ReserveFaultedAhead(CmnMappedArray<T>& array, size_t count)
{
    const size_t room = array.Capacity();
    array.Reserve(count);
    if (memoryAhead && array.Capacity() != room)
        memoryAhead->FaultIn(&array[0], array.Capacity() * sizeof(T));
}

// One unit of queued work: the task on a record (number 0 for requests not tied to a record).
struct CRecordSetQueuedWorkItem
{
    enum EPlace : quint8 { InPool, Waiting, Queued, Running, Detached };
    // Linking: a waiting item whose prerequisites are still being linked, which nothing may release yet.
    // Hinted: a queued item that a priority hint moved to the queue's head.
    enum EFlag : quint8 { Hinted = 0x10, Linking = 0x20, UsesWorkBuffer = 0x40, Handled = 0x80 };

    // Links in the queue or the pool. Waiting items are in no list: they are reached through their records' work
    // lists and their prerequisites, so that releasing one touches no neighbours.
    CRecordSetQueuedWorkItem* next = nullptr;
    CRecordSetQueuedWorkItem* prev = nullptr;
    // Links in the work list of its record.
    CRecordSetQueuedWorkItem* recordNext = nullptr;
    CRecordSetQueuedWorkItem* recordPrev = nullptr;
    CRecordSetWorkRequestPtr request;
    // The unfinished work this item waits for (null exactly when it is not waiting, unless it is still being
    // linked), and the items that wait for it.
    CWorkPrerequisiteLink* prerequisites = nullptr;
    CWorkPrerequisiteLink* dependents = nullptr;
    ETask task = TaskNone;
    qint32 recordNumber = 0;
    qint32 units = 0;
    quint8 tag = 0;
    quint8 recordType = RecordTypeNone;
    quint8 flags = 0;
    quint8 place = InPool;

    // Items live in a node arena of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* node);
    // Frees the memory of count destroyed items at once.
    static void FreeMany(void* const* nodes, int count);
};

// A waiting item's link to one of its prerequisites; it sits in both items' chains.
struct CWorkPrerequisiteLink
{
    CWorkPrerequisiteLink* waiterNext = nullptr;
    CWorkPrerequisiteLink* waiterPrev = nullptr;
    CWorkPrerequisiteLink* dependentNext = nullptr;
    CWorkPrerequisiteLink* dependentPrev = nullptr;
    CRecordSetQueuedWorkItem* waiter = nullptr;
    CRecordSetQueuedWorkItem* prerequisite = nullptr;

    static void* operator new(std::size_t size);
    static void operator delete(void* node);
    static void FreeMany(void* const* nodes, int count);
};

// An item while it runs: its state, its stage plan and how far its sub-steps got.
struct CRecordSetRunningWorkItem
{
    CRecordSetRunningWorkItem();
    ~CRecordSetRunningWorkItem();

    // Sets the plan of the item's task (see WorkStagePlan) with nothing finished, at stage 0, sub-step 0; an
    // empty plan when it cannot be allocated. A recycled running item keeps its vectors' memory.
    void StartStagePlan(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request);

    CRecordSetRunningWorkItem* next = nullptr;
    CRecordSetRunningWorkItem* prev = nullptr;
    // One bit per worker running one of its sub-steps.
    quint32 threadMask = 0;
    CRecordSetQueuedWorkItem* item = nullptr;
    QVector<int> stagePlan;
    QVector<int> finishedPerStage;
    qint64 finishedTotal = 0;
    int currentStage = 0;
    int nextSubStep = 0;
    std::unique_ptr<CRecordSetWorkItemState> state;
    // When its first sub-step was taken: nanoseconds of the steady clock.
    qint64 startedNanoseconds = 0;
    // A step or the state ran out of memory: the item completes with results that say so.
    bool outOfMemory = false;
    // The large work buffer while the item (and not one of its workers) holds it.
    bool holdsWorkBuffer = false;
    void* workBuffer = nullptr;
    qint64 workBufferSize = 0;
};

// One sub-step that a worker has taken: its running item and step, and what became of them.
struct CRecordSetWorkerSlot
{
    std::atomic<bool> abandon{false};
    CRecordSetRunningWorkItem* current = nullptr;
    std::unique_ptr<CRecordSetWorkItemStep> step;
    int stepStage = 0;
    // The large work buffer while the step holds it, and what the step used of it.
    bool holdsWorkBuffer = false;
    void* workBuffer = nullptr;
    qint64 workBufferSize = 0;
    quint64 peakUse = 0;
    // The step's Work ran out of memory.
    bool outOfMemory = false;
};

// What one worker (a work thread, or the caller of RunQueuedWork) keeps between engine calls. Short sub-steps
// are taken several at a time, so that the workers meet at the engine lock once per batch instead of twice
// per sub-step; long ones one at a time, so that a priority hint never waits behind a batch of them.
struct CRecordSetWorker
{
    static constexpr int MaxBatch = 32;

    explicit CRecordSetWorker(int index);
    ~CRecordSetWorker();

    quint32 Bit() const { return 1u << (index % 32); }

    // Deletes the steps and states that the last batch finished with; called without the engine lock, so that
    // the workers do not free memory while the others wait for it.
    void DeleteSpent();

    int index = 0;
    std::atomic<bool> stop{false};
    // The slots in use are the first ones; changed under the engine lock only.
    CRecordSetWorkerSlot batch[MaxBatch];
    int taken = 0;
    // The mean time of the last batch's Work calls; unknown (long) at first, unless the engine already knows
    // its short sub-steps.
    qint64 meanWorkNanoseconds = std::numeric_limits<qint64>::max();
    // Whether it runs a batch of several short sub-steps (counted in the engine's short runners), or a long one
    // (counted in its long runners).
    bool runsShortBatch = false;
    bool runsLong = false;
    // Whether its long sub-step is one it took from the head in place of standing back (see RunWorkLoop).
    bool helpsHead = false;
    // Finished steps and completed items' states, put here under the lock, deleted by DeleteSpent. Room for a
    // batch is reserved, so that putting them here allocates nothing.
    std::vector<std::unique_ptr<CRecordSetWorkItemStep>> spentSteps;
    std::vector<std::unique_ptr<CRecordSetWorkItemState>> spentStates;
};

// How many workers may run batches of short sub-steps at once, given the running means of such a sub-step's Work
// and of its time under the lock (-1 and 0: unknown, when all of them may), whether long sub-steps run beside
// them, and the workers there are.
qint64 ShortRunnersThatFit(qint64 workNanoseconds, qint64 heldNanoseconds, bool besideLongRunners, qint64 workers);

// The chains of the engine's lists (see CRecordSetWorkQueue), of the records' work lists and of the items'
// dependents.
struct CRecordSetWorkQueue::QueueChain
    : TWorkChain<CRecordSetQueuedWorkItem, &CRecordSetQueuedWorkItem::next, &CRecordSetQueuedWorkItem::prev>
{
};
struct CRecordSetWorkQueue::RunningChain
    : TWorkChain<CRecordSetRunningWorkItem, &CRecordSetRunningWorkItem::next, &CRecordSetRunningWorkItem::prev>
{
};
struct CRecordSetWorkQueue::WaiterChain
    : TWorkChain<CWorkPrerequisiteLink, &CWorkPrerequisiteLink::waiterNext, &CWorkPrerequisiteLink::waiterPrev>
{
};

using RecordChain = TWorkChain<CRecordSetQueuedWorkItem, &CRecordSetQueuedWorkItem::recordNext,
                               &CRecordSetQueuedWorkItem::recordPrev>;
using DependentChain = TWorkChain<CWorkPrerequisiteLink, &CWorkPrerequisiteLink::dependentNext,
                                  &CWorkPrerequisiteLink::dependentPrev>;

inline qint64 SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline qint64 ElapsedMilliseconds(const CRecordSetRunningWorkItem* runningItem, qint64 now)
{
    return (now - runningItem->startedNanoseconds) / 1000000;
}

inline constexpr ERecordType AllKinds[RecordTypeCount] = {RecordTypeFamily, RecordTypeIndividual,
                                                          RecordTypeLitter, RecordTypeStats};

// Hot on the per-sub-step paths of both the dispatch and the delivery: inline where they are called.

inline bool CRecordSetWorkQueue::CanHandOutSubStep(const CRecordSetRunningWorkItem* runningItem)
{
    const int stages = runningItem->stagePlan.size();
    const int current = runningItem->currentStage;
    if (current >= stages)
        return false;
    return runningItem->nextSubStep < runningItem->stagePlan.at(current)
        || (current + 1 < stages && runningItem->finishedPerStage.at(current) == runningItem->stagePlan.at(current));
}

inline void CRecordSetWorkQueue::WakeIdleWorkers()
{
    const qint64 runnable = runnableUnits;
    runnableUnits = 0;
    if (idleWorkers == 0 || runnable == 0)
        return;
    // Waking more workers than there are sub-steps to take only makes them fight for the lock.
    if (runnable >= idleWorkers) {
        workAvailable.notify_all();
        return;
    }
    for (qint64 wake = 0; wake < runnable; ++wake)
        workAvailable.notify_one();
}
