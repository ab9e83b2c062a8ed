#include "RecordSetWorkQueuePrivate.h"

#include "RecordSet.h"
#include "RecordSetWorkItemState.h"

#include <QMetaObject>
#include <QtDebug>

#include <algorithm>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------------------------------------
// Finishing and delivering work (lock held)

void CRecordSetWorkQueue::FinishSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot, qint64 now)
{
    CRecordSetRunningWorkItem* runningItem = slot.current;
    if (slot.holdsWorkBuffer)
        peakWorkBufferUse = qMax(peakWorkBufferUse, slot.peakUse);
    // A stopped worker's item goes back to the queue once every thread has ended.
    if (runningItem && !slot.abandon && !worker.stop) {
        runningItem->threadMask &= ~worker.Bit();
        if (slot.holdsWorkBuffer) {
            runningItem->holdsWorkBuffer = true;
            runningItem->workBuffer = slot.workBuffer;
            runningItem->workBufferSize = slot.workBufferSize;
            slot.holdsWorkBuffer = false;
            slot.workBuffer = nullptr;
            slot.workBufferSize = 0;
        }
        const CRecordSetQueuedWorkItem* item = runningItem->item;
        if (slot.outOfMemory) {
            runningItem->outOfMemory = true;
        } else if (slot.step && runningItem->state) {
            quint64 peak = 0;
            try {
                slot.step->DeliverResults(runningItem->state.get(), ERecordType(item->recordType),
                                            item->recordNumber, item->task, item->request,
                                            ElapsedMilliseconds(runningItem, now), runningItem->workBuffer,
                                            runningItem->workBufferSize, &peak);
            } catch (const std::bad_alloc&) {
                runningItem->outOfMemory = true;
            }
            if (runningItem->holdsWorkBuffer)
                peakWorkBufferUse = qMax(peakWorkBufferUse, peak);
        }
        ++runningItem->finishedTotal;
        ++runningFinishedUnits;
        ++runningItem->finishedPerStage[slot.stepStage];
        const int last = runningItem->stagePlan.size() - 1;
        if (runningItem->currentStage == last &&
            runningItem->finishedPerStage.at(last) == runningItem->stagePlan.at(last)) {
            CompleteRunningItem(worker, runningItem, now);
        } else if (CanHandOutSubStep(runningItem)) {
            // Its next stage may start.
            running.Remove(runningItem);
            running.PushFront(runningItem);
        }
    }
    slot.current = nullptr;
    if (slot.step) {
        slot.step->ReleaseBuffers(&recordSet);
        worker.spentSteps.push_back(std::move(slot.step));
    }
    // Only an abandoned or stopped step still holds the buffer here; its item no longer needs it.
    if (slot.holdsWorkBuffer) {
        workBufferInUse = false;
        ++runnableUnits;
        slot.holdsWorkBuffer = false;
        slot.workBuffer = nullptr;
        slot.workBufferSize = 0;
    }
    // Released dependents or a freed work buffer give idle workers something to do.
    WakeIdleWorkers();
}

void CRecordSetWorkQueue::CompleteRunningItem(CRecordSetWorker& worker, CRecordSetRunningWorkItem* runningItem,
                                              qint64 now)
{
    CRecordSetQueuedWorkItem* item = runningItem->item;
    const ERecordType type = ERecordType(item->recordType);
    CRecordSetResultsCacheEntry* entry = nullptr;
    CRecordSetExtendedWorkResultsPtr results;
    if (CRecordSetWorkItemState* state = runningItem->state.get()) {
        quint64 peak = 0;
        try {
            state->ResultsReady(type, item->recordNumber, item->task, item->request,
                                ElapsedMilliseconds(runningItem, now), runningItem->workBuffer,
                                runningItem->workBufferSize, &peak);
        } catch (const std::bad_alloc&) {
            runningItem->outOfMemory = true;
        }
        if (runningItem->holdsWorkBuffer)
            peakWorkBufferUse = qMax(peakWorkBufferUse, peak);
        results = state->results;
    }
    try {
        // The requesters learn that memory ran out instead of asking again and again.
        if (runningItem->outOfMemory && !results)
            results = CRecordSetExtendedWorkResultsPtr(new CRecordSetExtendedWorkResults);
        if (results) {
            if (runningItem->outOfMemory)
                results->insufficientMemory = true;
            entry = cache.Insert(type, item->recordNumber, item->task, item->request, results);
        }
    } catch (const std::bad_alloc&) {
        qWarning("Out of memory: the results of task 0x%08X were not kept", unsigned(item->task));
    }
    // Its state is deleted without the lock, after the worker's batch.
    worker.spentStates.push_back(std::move(runningItem->state));
    RetireRunningWorkItem(runningItem);
    NotifyRequesters(type, item->recordNumber, item->task, item->request, entry);
    ReleaseDependentWork(item);
    RecycleQueuedWorkItem(item);
    if (waitingUnits == 0 && queuedUnits == 0 && runningUnits == 0) {
        EndRoundWhenIdle();
        TellAllWorkComplete();
    }
}

void CRecordSetWorkQueue::TellAllWorkComplete()
{
    // Work still being queued is not complete: the queueing tells when it ends.
    completeWhileQueueing = missingWorkLeft;
    if (completeWhileQueueing)
        return;
    for (QObject* listener : qAsConst(listeners))
        InvokeQueued(listener, "Slot_AllWorkComplete");
}

void CRecordSetWorkQueue::NotifyRequesters(ERecordType type, qint32 recordNumber, ETask task,
                                           const CRecordSetWorkRequestPtr& request, CRecordSetResultsCacheEntry* entry)
{
    for (const HintNode& node : qAsConst(hints)) {
        // A notified requester will ask again: its result stays until it does.
        if (node.hint->NotifyWorkCompleted(type, recordNumber, task, request) && entry)
            CRecordSetResultsCache::Pin(entry, node.tag);
    }
    // A hint given while requests are held hears of the work finished meanwhile, as an installed one would: its
    // view painted the records as awaiting, and is told of them only now.
    for (const HeldCall& call : qAsConst(heldCalls)) {
        if (!call.isRequest && call.hint)
            call.hint->NotifyWorkCompleted(type, recordNumber, task, request);
    }
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::RetireRunningWorkItem(CRecordSetRunningWorkItem* runningItem)
{
    CRecordSetQueuedWorkItem* item = runningItem->item;
    running.Remove(runningItem);
    runningUnits -= item->units;
    runningFinishedUnits -= runningItem->finishedTotal;
    runningItem->state.reset();
    if (runningItem->holdsWorkBuffer) {
        runningItem->holdsWorkBuffer = false;
        runningItem->workBuffer = nullptr;
        runningItem->workBufferSize = 0;
        workBufferInUse = false;
        // Work waiting for the buffer may start.
        ++runnableUnits;
    }
    runningItem->item = nullptr;
    runningItem->threadMask = 0;
    // Taken again first: a worker that finishes a batch and takes the next gets back the running items (and their
    // plans' vectors) still in its own cache, where the oldest spare ones were last touched on other cores.
    runningPool.PushFront(runningItem);
    item->place = CRecordSetQueuedWorkItem::Detached;
    return item;
}

void CRecordSetWorkQueue::ReleaseDependentWork(CRecordSetQueuedWorkItem* finished)
{
    // Released work runs ahead of older queued work, in the order of the dependents. Released items that the
    // finished work left nothing to compute (an animal's copy of its family's values, which the family's work
    // wrote) complete at once, without a state, steps or a place in the queue: their requesters are told, their
    // own dependents released in turn. They wait for that in a stack chained through their queue links, so that
    // nothing is allocated under the lock.
    CRecordSetQueuedWorkItem* lastReleased = nullptr;
    CRecordSetQueuedWorkItem* satisfied = nullptr;
    for (CRecordSetQueuedWorkItem* current = finished; current;) {
        ReleaseDeferredWork(current, lastReleased);
        while (CWorkPrerequisiteLink* link = current->dependents) {
            CRecordSetQueuedWorkItem* waiter = link->waiter;
            UnlinkPrerequisite(link);
            if (waiter->prerequisites || (waiter->flags & CRecordSetQueuedWorkItem::Linking))
                continue;
            waitingUnits -= waiter->units;
            if (WorkItemSatisfied(recordSet, waiter->task, ERecordType(waiter->recordType), waiter->recordNumber,
                                  waiter->request)) {
                waiter->place = CRecordSetQueuedWorkItem::Detached;
                waiter->next = satisfied;
                satisfied = waiter;
                continue;
            }
            queue.InsertAfter(lastReleased, waiter);
            queuedUnits += waiter->units;
            runnableUnits += waiter->units;
            waiter->place = CRecordSetQueuedWorkItem::Queued;
            lastReleased = waiter;
        }
        if (current != finished)
            RecycleQueuedWorkItem(current);
        current = satisfied;
        if (current) {
            satisfied = current->next;
            current->next = nullptr;
            NotifyRequesters(ERecordType(current->recordType), current->recordNumber, current->task,
                             current->request, nullptr);
        }
    }
}

void CRecordSetWorkQueue::UnlinkPrerequisite(CWorkPrerequisiteLink* link)
{
    WaiterChain::Remove(link->waiter->prerequisites, link);
    DependentChain::Remove(link->prerequisite->dependents, link);
    link->waiter = nullptr;
    link->prerequisite = nullptr;
    linkPool.PushFront(link);
}

void CRecordSetWorkQueue::RecycleQueuedWorkItem(CRecordSetQueuedWorkItem* item)
{
    RecordChain::Remove(workLists[item->recordType][item->recordNumber], item);
    DropDeferredWork(item);
    while (item->prerequisites)
        UnlinkPrerequisite(item->prerequisites);
    item->request.reset();
    item->place = CRecordSetQueuedWorkItem::InPool;
    if (item->flags & CRecordSetQueuedWorkItem::Linking)
        std::replace(linkingItems.begin(), linkingItems.end(), item, static_cast<CRecordSetQueuedWorkItem*>(nullptr));
    item->flags = 0;
    itemPool.PushFront(item);
}

void CRecordSetWorkQueue::InvokeQueued(QObject* receiver, const char* slot)
{
    bool queued = false;
    try {
        queued = QMetaObject::invokeMethod(receiver, slot, Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
    }
    if (!queued)
        qWarning("Could not queue %s on a %s", slot, receiver->metaObject()->className());
}
