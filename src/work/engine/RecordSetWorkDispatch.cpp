#include "RecordSetWorkQueuePrivate.h"

#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkThread.h"
#include "SystemSettings.h"

#include <QThread>
#include <QtDebug>

#include <chrono>
#include <new>

namespace {

// Sub-steps this short are batched: the lock then costs more than the work.
constexpr qint64 ShortWorkNanoseconds = 50000;
// How long a worker stands back before it looks again.
constexpr int StandBackMilliseconds = 1;
// A batch's lock or Work time per sub-step counts at most this many times the running mean: a thread that was
// preempted in the middle would otherwise make the mean say that many more (or fewer) workers fit.
constexpr qint64 MaxSampleOverMean = 4;
// What a batch's runner pays for the engine's data that the previous holder of the lock left in another core's
// cache (measured: some 2 microseconds).
constexpr qint64 HandOverNanoseconds = 2000;

// The running mean of short batches' times per sub-step (-1: none yet), each sample bounded by the mean.
void AddSample(qint64& mean, qint64 sample)
{
    if (mean < 0) {
        mean = sample;
        return;
    }
    sample = qMin(sample, MaxSampleOverMean * qMax<qint64>(mean, 1));
    mean = (3 * mean + sample) / 4;
}

} // namespace

CRecordSetRunningWorkItem::CRecordSetRunningWorkItem() = default;
CRecordSetRunningWorkItem::~CRecordSetRunningWorkItem() = default;

void CRecordSetRunningWorkItem::StartStagePlan(ETask task, ERecordType type, qint32 recordNumber,
                                               const CRecordSetWorkRequestPtr& request)
{
    try {
        WorkStagePlan(task, type, recordNumber, request, stagePlan);
        finishedPerStage.fill(0, stagePlan.size());
    } catch (const std::bad_alloc&) {
        stagePlan.clear();
        finishedPerStage.clear();
    }
    finishedTotal = 0;
    currentStage = 0;
    nextSubStep = 0;
}

CRecordSetWorker::CRecordSetWorker(int newIndex)
    : index(newIndex)
{
    spentSteps.reserve(MaxBatch);
    spentStates.reserve(MaxBatch);
}

CRecordSetWorker::~CRecordSetWorker() = default;

void CRecordSetWorker::DeleteSpent()
{
    spentSteps.clear();
    spentStates.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Running the work (work threads and RunQueuedWork)

int CRecordSetWorkQueue::RunQueuedWork(int maxSubSteps)
{
    CRecordSetWorker worker(0);
    CWorkEngineLocker locker(mutex);
    workers.append(&worker);
    int done = 0;
    CRecordSetWorkerSlot& slot = worker.batch[0];
    // The clock is read once per sub-step: the lock is held from one's finish to the next one's taking.
    qint64 now = SteadyNanoseconds();
    while ((maxSubSteps < 0 || done < maxSubSteps) && TakeNextSubStep(worker, slot, now)) {
        worker.taken = 1;
        PrefetchQueueAhead();
        locker.unlock();
        worker.DeleteSpent();
        RunSubStep(worker, slot);
        locker.lock();
        now = SteadyNanoseconds();
        FinishSubStep(worker, slot, now);
        worker.taken = 0;
        ++done;
    }
    workers.removeOne(&worker);
    locker.unlock();
    worker.DeleteSpent();
    return done;
}

void CRecordSetWorkQueue::StartWorkThreads(bool queueMissingWork, CCmnProgressDialog* progress)
{
    const int records = RecordTotal();
    bool inBackground = false;
    {
        CWorkEngineLocker locker(mutex);
        // Not twice at once: a start with the threads running leaves the missing work to the one queueing it (the
        // records have not changed since, as they change only with the threads stopped).
        queueMissingWork = (queueMissingWork || missingWorkLeft) && !queueingWorker;
        // The window lists the records meanwhile instead of waiting for the queueing; requests made meanwhile are
        // held, as while the records are laid out, and queued after the missing work. What a stop left of it is
        // queued here: a work thread would begin again from the first record, and stops following each other
        // faster than it gets through them would keep the last records from ever being queued.
        inBackground = queueMissingWork && !missingWorkLeft && threads.empty() && records >= backgroundQueueingRecords;
        if (inBackground) {
            ++holdDepth;
            missingWorkLeft = true;
        }
    }
    if (queueMissingWork && !inBackground)
        QueueMissingPropertyWork(progress);
    const SystemSettings* settings = SystemSettings::Instance();
    const int count = ::WorkThreadCount(settings ? settings->workerThreadCount : 0, QThread::idealThreadCount());
    // Existing threads stay; the count never shrinks here. Fewer threads do the same work, more slowly; the
    // next start tries again for the rest.
    try {
        threads.reserve(size_t(count));
        while (int(threads.size()) < count) {
            auto thread = std::make_unique<CRecordSetWorkThread>(*this, int(threads.size()));
            {
                // Registered before it runs, so that a stop right after the start reaches it.
                CWorkEngineLocker locker(mutex);
                workers.append(&thread->Worker());
                if (inBackground && threads.empty())
                    queueingWorker = &thread->Worker();
            }
            if (!thread->Start()) {
                CWorkEngineLocker locker(mutex);
                workers.removeOne(&thread->Worker());
                if (queueingWorker == &thread->Worker())
                    queueingWorker = nullptr;
                break;
            }
            threads.push_back(std::move(thread));
        }
    } catch (const std::exception&) {
    }
    if (int(threads.size()) < count)
        qWarning("Only %d work threads could be started", int(threads.size()));
    // Without a thread to queue it, the missing work is queued here after all.
    if (inBackground && threads.empty()) {
        QueueMissingPropertyWork(progress);
        EndHoldingRequests();
    }
}

void CRecordSetWorkQueue::AskWorkThreadsToStop()
{
    {
        CWorkEngineLocker locker(mutex);
        for (CRecordSetWorker* worker : qAsConst(workers))
            worker->stop = true;
        workAvailable.notify_all();
    }
    // Taken after the stop flags are set, so that a worker about to stand back sees them.
    std::lock_guard<std::mutex> standBackLocker(standBackMutex);
    standBackEnded.notify_all();
}

void CRecordSetWorkQueue::StopWorkThreads()
{
    AskWorkThreadsToStop();
    // The loops take the lock on their way out, so it is not held while they are joined.
    for (const auto& thread : threads)
        thread->Join();
    CWorkEngineLocker locker(mutex);
    for (const auto& thread : threads)
        workers.removeOne(&thread->Worker());
    threads.clear();
    // Work stopped half-way runs again from its first sub-step after the next start.
    while (running.head) {
        CRecordSetRunningWorkItem* item = running.head;
        DetachWorkers(item, false);
        PushQueueFront(RetireRunningWorkItem(item));
    }
}

int CRecordSetWorkQueue::StartedWorkThreadCount() const
{
    return int(threads.size());
}

void CRecordSetWorkQueue::RunWorkLoop(CRecordSetWorker& worker)
{
    CWorkEngineLocker locker(mutex);
    // A thread started while short sub-steps run takes them in batches at once, as the others do.
    if (shortWorkNanoseconds >= 0 && shortWorkNanoseconds < ShortWorkNanoseconds)
        worker.meanWorkNanoseconds = shortWorkNanoseconds;
    // The clock is read three times per batch: when the lock is taken, when it is let go (the Work starts) and
    // when the Work ends.
    qint64 locked = SteadyNanoseconds();
    int finished = 0;
    // Whether it took over from runners that finished no batch for a moment: it runs batches until they finish one
    // again (batchesSeen counts its own), instead of standing back after each of its own. A runner held in one long
    // sub-step of its batch otherwise let the others through one batch per moment.
    bool tookOver = false;
    quint64 batchesSeen = 0;
    while (!worker.stop) {
        // Again only while the runners get on: one whose batch turns out long must not hold the others back. While
        // long sub-steps run from the queue's head, the short ones have their runners at the far end, and a worker
        // that would stand back takes the next sub-step from the head instead: young families' walks waited there
        // while idle workers slept, and the old families' items were left to the end (see ShortRunnersThatFit).
        const bool standsBack = (!tookOver || shortBatchesFinished != batchesSeen) && StandsBack(worker);
        const bool helpsHead = standsBack && longRunners > helpingRunners && queue.head;
        if (standsBack && !helpsHead) {
            batchesSeen = shortBatchesFinished;
            ++standingBack;
            locker.unlock();
            tookOver = StandBack(worker, batchesSeen);
            locker.lock();
            --standingBack;
            locked = SteadyNanoseconds();
            finished = 0;
            continue;
        }
        if (!TakeSubSteps(worker, locked, helpsHead)) {
            if (!worker.spentSteps.empty() || !worker.spentStates.empty()) {
                // Then it looks for work again: some may have come meanwhile, with nobody idle to wake.
                locker.unlock();
                worker.DeleteSpent();
                locker.lock();
                continue;
            }
            tookOver = false;
            ++idleWorkers;
            workAvailable.wait(locker);
            --idleWorkers;
            locked = SteadyNanoseconds();
            finished = 0;
            continue;
        }
        const qint64 unlocked = SteadyNanoseconds();
        NoteBatch(worker, unlocked - locked, finished + worker.taken);
        // A helper counts as a long runner: the short runners stay at the far end while it works at the head.
        worker.runsLong = worker.taken == 1 && (helpsHead || worker.meanWorkNanoseconds >= ShortWorkNanoseconds);
        worker.helpsHead = worker.runsLong && helpsHead;
        longRunners += worker.runsLong ? 1 : 0;
        helpingRunners += worker.helpsHead ? 1 : 0;
        locker.unlock();
        worker.DeleteSpent();
        for (int index = 0; index < worker.taken; ++index)
            RunSubStep(worker, worker.batch[index]);
        worker.meanWorkNanoseconds = (SteadyNanoseconds() - unlocked) / worker.taken;
        for (int index = 0; index < worker.taken; ++index) {
            const CRecordSetWorkerSlot& slot = worker.batch[index];
            if (slot.step && !slot.abandon)
                slot.step->PrefetchForDelivery(&recordSet);
        }
        locker.lock();
        locked = SteadyNanoseconds();
        if (worker.runsLong) {
            worker.runsLong = false;
            --longRunners;
        }
        if (worker.helpsHead) {
            worker.helpsHead = false;
            --helpingRunners;
        }
        if (worker.runsShortBatch) {
            worker.runsShortBatch = false;
            --shortRunners;
            ++shortBatchesFinished;
            batchesSeen += tookOver ? 1 : 0;
            AddSample(shortWorkNanoseconds, worker.meanWorkNanoseconds);
        }
        PrefetchDependents(worker);
        for (int index = 0; index < worker.taken; ++index)
            FinishSubStep(worker, worker.batch[index], locked);
        finished = worker.taken;
        worker.taken = 0;
    }
    locker.unlock();
    worker.DeleteSpent();
}

bool CRecordSetWorkQueue::StandBack(const CRecordSetWorker& worker, quint64& batchesSeen)
{
    // Now and then it looks again under the lock whether more runners fit.
    constexpr int MomentsBetweenLooks = 8;
    std::unique_lock<std::mutex> standBackLocker(standBackMutex);
    for (int moment = 0; moment < MomentsBetweenLooks; ++moment) {
        if (standBackEnded.wait_for(standBackLocker, std::chrono::milliseconds(StandBackMilliseconds),
                                    [&worker] { return worker.stop.load(); }))
            return false;
        quint64 batches = shortBatchesFinished;
        if (batches != batchesSeen) {
            batchesSeen = batches;
            continue;
        }
        // No batch finished for a moment: one of those standing back takes over, not all of them at once.
        quint64 takenOver = stallTakenOver;
        if (takenOver != batches && stallTakenOver.compare_exchange_strong(takenOver, batches))
            return true;
    }
    return false;
}

bool CRecordSetWorkQueue::StandsBack(const CRecordSetWorker& worker) const
{
    if (worker.meanWorkNanoseconds >= ShortWorkNanoseconds || shortWorkNanoseconds < 0 || shortHeldNanoseconds <= 0)
        return false;
    return shortRunners >= ShortRunnersThatFit();
}

qint64 CRecordSetWorkQueue::ShortRunnersThatFit() const
{
    return ::ShortRunnersThatFit(shortWorkNanoseconds, shortHeldNanoseconds, longRunners > 0, workers.size());
}

qint64 ShortRunnersThatFit(qint64 workNanoseconds, qint64 heldNanoseconds, bool besideLongRunners, qint64 workers)
{
    if (workNanoseconds < 0 || heldNanoseconds <= 0)
        return workers;
    // While one batch's Work runs, so many others can pass through the lock, each also paying for the engine's
    // data that moves to its core at the hand-over, and one more: a runner whose batch is over waits for the
    // lock in turn, so that it is never idle (without that one, over the million short family items Work of 2.5
    // times the lock time left two runners, and the lock idle a fifth of the time).
    const qint64 perSubStep = heldNanoseconds + HandOverNanoseconds / CRecordSetWorker::MaxBatch;
    // Beside long sub-steps the short runners keep to half the lock's time: the long ones' runners need it too
    // between their sub-steps, and over the million families they waited a third of their time behind the far
    // end's batches; the others help at the head (see RunWorkLoop).
    if (besideLongRunners)
        return qBound<qint64>(1, (workNanoseconds + perSubStep) / (2 * perSubStep), workers);
    // The runner waiting in turn fills the lock's idle time while a batch works, but each batch then pays the
    // hand-over: when a whole batch's Work is shorter than that, the runners only pass the engine's data from
    // core to core, and one runner alone gets through more. Over a million empty sub-steps two runners held the
    // lock twice as long per sub-step as one did, and seven threads got through under half of one thread's.
    if (workNanoseconds * CRecordSetWorker::MaxBatch < HandOverNanoseconds)
        return 1;
    return qMin<qint64>(workers, 2 + workNanoseconds / perSubStep);
}

void CRecordSetWorkQueue::NoteBatch(CRecordSetWorker& worker, qint64 heldNanoseconds, int handled)
{
    if (worker.taken < 2)
        return;
    worker.runsShortBatch = true;
    ++shortRunners;
    AddSample(shortHeldNanoseconds, heldNanoseconds / qMax(1, handled));
}

bool CRecordSetWorkQueue::TakeSubSteps(CRecordSetWorker& worker, qint64 now, bool oneFromHead)
{
    int size = 1;
    if (worker.meanWorkNanoseconds < ShortWorkNanoseconds && !oneFromHead) {
        // No more than a share of the queue, so that the other runners find work too; those standing back need
        // none.
        const qint64 share = queuedUnits / (2 * qMax<qint64>(1, ShortRunnersThatFit()));
        size = int(qBound<qint64>(1, share, CRecordSetWorker::MaxBatch));
    }
    // While other workers run long sub-steps from the queue's head, short batches come from its far end: a
    // queue of long items followed by many short ones (the young families' walks before the old families' copies)
    // would otherwise leave the lock idle while the long ones run, and the workers queueing at it for the short
    // ones afterwards.
    // Hinted items wait at the head for the next batch, as they did before, however long the long ones run.
    const bool fromBack = size > 1 && longRunners > 0 && hintedQueued == 0;
    // New items are taken when the running ones have no sub-step to hand out (those first in the running list).
    if (size > 1 && (!running.head || !CanHandOutSubStep(running.head)))
        PrefetchQueuedRecords(size, fromBack);
    worker.taken = 0;
    while (worker.taken < size) {
        CRecordSetWorkerSlot& slot = worker.batch[worker.taken];
        if (!TakeNextSubStep(worker, slot, now, fromBack))
            break;
        ++worker.taken;
        // Work with the buffer runs alone, so that the buffer returns as soon as it is done.
        if (slot.current && (slot.current->item->flags & CRecordSetQueuedWorkItem::UsesWorkBuffer))
            break;
    }
    return worker.taken > 0;
}

void CRecordSetWorkQueue::PrefetchQueuedRecords(int count, bool fromBack) const
{
    // No more than the memory system keeps in flight; the rest would be evicted again before their turn.
    constexpr int MaxPrefetched = 32;
    const CRecord* records[MaxPrefetched];
    int found = 0;
    for (const CRecordSetQueuedWorkItem* item = fromBack ? queue.Tail() : queue.head;
         item && found < qMin(count, MaxPrefetched); item = fromBack ? (item == queue.head ? nullptr : item->prev)
                                                                     : item->next) {
        const ERecordType type = ERecordType(item->recordType);
        if (!IsValidRecordType(type) || item->recordNumber < 1 || item->recordNumber > recordSet.RecordCount(type))
            continue;
        records[found] = recordSet.Record(type, item->recordNumber);
        __builtin_prefetch(records[found]);
        ++found;
    }
    // The records' value buffers, once the records themselves have come.
    for (int i = 0; i < found; ++i) {
        if (records[i])
            __builtin_prefetch(records[i]->PropertyValues().Buffer());
    }
}

void CRecordSetWorkQueue::PrefetchQueueAhead() const
{
    // Each item's memory is asked for in three steps, one per sub-step before its turn: where its record's address
    // lies, then the record, then the record's values (creating its step reads them), so that no step waits for
    // the one before.
    const CRecordSetQueuedWorkItem* ahead[3] = {};
    const CRecordSetQueuedWorkItem* item = queue.head;
    for (int k = 0; k < 3 && item; ++k, item = item->next)
        ahead[k] = item;
    if (item)
        __builtin_prefetch(item);
    const auto slotOf = [this](const CRecordSetQueuedWorkItem* queued) -> CRecord* const* {
        const ERecordType type = queued ? ERecordType(queued->recordType) : RecordTypeNone;
        if (!IsValidRecordType(type) || queued->recordNumber < 1 || queued->recordNumber > recordSet.RecordCount(type))
            return nullptr;
        return recordSet.RecordVector(type).constData() + queued->recordNumber;
    };
    if (CRecord* const* slot = slotOf(ahead[2]))
        __builtin_prefetch(slot);
    if (CRecord* const* slot = slotOf(ahead[1])) {
        const char* record = reinterpret_cast<const char*>(*slot);
        __builtin_prefetch(record);
        __builtin_prefetch(record + 64);
    }
    if (CRecord* const* slot = slotOf(ahead[0]))
        __builtin_prefetch((*slot)->PropertyValues().Buffer());
}

void CRecordSetWorkQueue::PrefetchDependents(const CRecordSetWorker& worker) const
{
    // The items that the batch's last sub-steps release (an animal's items behind its family's), and their places
    // in their records' work lists: each would otherwise wait for memory in turn under the lock. The first links
    // came in when the sub-steps were taken.
    const CRecordSetQueuedWorkItem* waiters[CRecordSetWorker::MaxBatch * 4];
    int found = 0;
    for (int index = 0; index < worker.taken; ++index) {
        const CRecordSetRunningWorkItem* runningItem = worker.batch[index].current;
        if (!runningItem || CanHandOutSubStep(runningItem))
            continue;
        for (const CWorkPrerequisiteLink* link = runningItem->item->dependents;
             link && found < int(sizeof waiters / sizeof waiters[0]); link = link->dependentNext) {
            __builtin_prefetch(link->waiter);
            waiters[found++] = link->waiter;
        }
    }
    for (int i = 0; i < found; ++i)
        __builtin_prefetch(&workLists[waiters[i]->recordType][size_t(waiters[i]->recordNumber)]);
}

void CRecordSetWorkQueue::DetachWorkers(CRecordSetRunningWorkItem* runningItem, bool abandon)
{
    for (CRecordSetWorker* worker : qAsConst(workers)) {
        for (int index = 0; index < worker->taken; ++index) {
            CRecordSetWorkerSlot& slot = worker->batch[index];
            if (slot.current != runningItem)
                continue;
            if (abandon)
                slot.abandon = true;
            slot.current = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Running work (lock held)

void CRecordSetWorkQueue::PushQueueFront(CRecordSetQueuedWorkItem* item)
{
    queue.PushFront(item);
    queuedUnits += item->units;
    item->place = CRecordSetQueuedWorkItem::Queued;
}

void CRecordSetWorkQueue::AbandonRunningItem(CRecordSetRunningWorkItem* runningItem, CRecordSetQueuedWorkItem* after)
{
    // The whole item goes: a sub-step dropped alone would leave the item unable to complete.
    DetachWorkers(runningItem, true);
    CRecordSetQueuedWorkItem* item = RetireRunningWorkItem(runningItem);
    queue.InsertAfter(after, item);
    queuedUnits += item->units;
    runnableUnits += item->units;
    item->place = CRecordSetQueuedWorkItem::Queued;
}

void CRecordSetWorkQueue::ClearHinted(CRecordSetQueuedWorkItem* item)
{
    if (item->flags & CRecordSetQueuedWorkItem::Hinted) {
        item->flags &= ~CRecordSetQueuedWorkItem::Hinted;
        --hintedQueued;
    }
}

bool CRecordSetWorkQueue::HandOutSubStep(CRecordSetRunningWorkItem* runningItem, int& stage, int& subStep)
{
    const int stages = runningItem->stagePlan.size();
    int& current = runningItem->currentStage;
    if (current >= stages)
        return false;
    if (runningItem->nextSubStep < runningItem->stagePlan.at(current)) {
        stage = current;
        subStep = runningItem->nextSubStep++;
        return true;
    }
    // The next stage starts only when every sub-step of this one has finished.
    if (current + 1 < stages && runningItem->finishedPerStage.at(current) == runningItem->stagePlan.at(current)) {
        stage = ++current;
        subStep = 0;
        runningItem->nextSubStep = 1;
        return true;
    }
    return false;
}

bool CRecordSetWorkQueue::TakeNextSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot, qint64 now,
                                          bool fromBack)
{
    if (worker.stop)
        return false;
    int stage = 0;
    int subStep = 0;
    // Help items that already run before starting new ones. The items with a sub-step to hand out come first
    // in the running list, so that a batch of many short items never walks all the others.
    CRecordSetRunningWorkItem* chosen = running.head;
    if (chosen && !HandOutSubStep(chosen, stage, subStep))
        chosen = nullptr;
    if (!chosen) {
        CRecordSetQueuedWorkItem* item = queue.head;
        if (fromBack && queue.Tail() && !(queue.Tail()->flags & CRecordSetQueuedWorkItem::UsesWorkBuffer))
            item = queue.Tail();
        while (item && (item->flags & CRecordSetQueuedWorkItem::UsesWorkBuffer) && workBufferInUse)
            item = item->next;
        if (!item)
            return false;
        queue.Remove(item);
        queuedUnits -= item->units;
        ClearHinted(item);
        chosen = runningPool.head;
        if (chosen)
            runningPool.Remove(chosen);
        else
            chosen = new CRecordSetRunningWorkItem;
        chosen->item = item;
        chosen->threadMask = 0;
        item->place = CRecordSetQueuedWorkItem::Running;
        const ERecordType type = ERecordType(item->recordType);
        try {
            chosen->state.reset(CreateWorkItemState(&recordSet, item->task, type, item->recordNumber, item->request));
        } catch (const std::bad_alloc&) {
            chosen->state.reset();
        }
        // Without a state the sub-steps count as finished and the item completes with results that say why.
        chosen->outOfMemory = !chosen->state;
        if (item->flags & CRecordSetQueuedWorkItem::UsesWorkBuffer) {
            workBufferInUse = true;
            chosen->holdsWorkBuffer = true;
            chosen->workBuffer = workBuffer;
            chosen->workBufferSize = workBufferSize;
        }
        running.PushBack(chosen);
        runningUnits += item->units;
        chosen->StartStagePlan(item->task, type, item->recordNumber, item->request);
        chosen->startedNanoseconds = now;
        if (!HandOutSubStep(chosen, stage, subStep)) {
            // Only a plan that could not be allocated gets here (work without sub-steps is never queued): the
            // item waits at the head for the next wake-up.
            PushQueueFront(RetireRunningWorkItem(chosen));
            return false;
        }
    }
    // An item with more to hand out goes first, one without last.
    running.Remove(chosen);
    if (CanHandOutSubStep(chosen))
        running.PushFront(chosen);
    else
        running.PushBack(chosen);
    // The other sub-steps of a stage just begun are for idle workers to help with.
    if (subStep == 0 && chosen->stagePlan.at(stage) > 1) {
        runnableUnits += chosen->stagePlan.at(stage) - 1;
        WakeIdleWorkers();
    }
    slot.abandon = false;
    chosen->threadMask |= worker.Bit();
    slot.current = chosen;
    // What finishing it touches beyond the queue's own data (see PrefetchDependents).
    __builtin_prefetch(chosen->item->dependents);
    __builtin_prefetch(&workLists[chosen->item->recordType][size_t(chosen->item->recordNumber)]);
    slot.stepStage = stage;
    slot.peakUse = 0;
    slot.outOfMemory = false;
    const CRecordSetQueuedWorkItem* item = chosen->item;
    if (chosen->state) {
        try {
            slot.step.reset(chosen->state->CreateStep(item->task, ERecordType(item->recordType),
                                                        item->recordNumber, item->request, stage, subStep));
        } catch (const std::bad_alloc&) {
            slot.step.reset();
        }
        // A step is missing only when it could not be allocated; its sub-step counts as finished.
        if (!slot.step)
            chosen->outOfMemory = true;
    }
    // Only a stage of one sub-step gets the buffer, so that one Work at a time uses it.
    if (slot.step && chosen->stagePlan.at(stage) == 1 && chosen->holdsWorkBuffer) {
        slot.holdsWorkBuffer = true;
        slot.workBuffer = chosen->workBuffer;
        slot.workBufferSize = chosen->workBufferSize;
        chosen->holdsWorkBuffer = false;
        chosen->workBuffer = nullptr;
        chosen->workBufferSize = 0;
    }
    return true;
}

void CRecordSetWorkQueue::RunSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot)
{
    // A batched sub-step may have been abandoned before its turn.
    if (!slot.step || slot.abandon || worker.stop)
        return;
    try {
        slot.step->Work(&recordSet, &slot.abandon, &worker.stop, slot.workBuffer, slot.workBufferSize,
                          &slot.peakUse);
    } catch (const std::bad_alloc&) {
        slot.outOfMemory = true;
    }
}
