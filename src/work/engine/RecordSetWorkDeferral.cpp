/*
 * Keeps work that waits for one item as a table entry per record. deferredWork, indexed by the
 * waiting record, names the task and the item awaited; deferredHeads, indexed by the awaited
 * item's record, starts a chain of packed references through those entries. DeferWork adds to a
 * chain, ReleaseDeferredWork settles or queues its entries when the item finishes, and the Drop
 * methods discard them. Items of one record share a chain, so walks compare each entry's item
 * first.
 */
#include "RecordSetWorkQueuePrivate.h"

#include "RecordSet.h"
#include "RecordSetWorkItemState.h"

#include <QtDebug>

#include <new>

// Work deferred onto the one item it waits for (lock held). A million animals' copies of their families' values
// were an item and a link each, queued up front: some 130 bytes an animal and most of the queueing's time in
// fresh pages. Deferred, each costs its record's entry below, allocated once for the kind.

namespace {

// The type takes the top two bits, the number the lower 30: type 1, record 5 gives 0x40000005.
// Numbers start at 1, so no reference is 0, which marks an empty chain or its end.
quint32 DeferredRef(ERecordType type, qint32 recordNumber)
{
    return (quint32(type) << 30) | quint32(recordNumber);
}

ERecordType DeferredType(quint32 ref)
{
    return ERecordType(ref >> 30);
}

qint32 DeferredNumber(quint32 ref)
{
    return qint32(ref & ((1u << 30) - 1));
}

} // namespace

// For deferred work this returns the item it waits for, not one of its own, so whoever links to
// the result waits for that item.
CRecordSetQueuedWorkItem* CRecordSetWorkQueue::QueuedWork(ERecordType type, qint32 recordNumber, ETask task) const
{
    if (CRecordSetQueuedWorkItem* item = FindInWorkList(type, recordNumber, task))
        return item;
    const CmnMappedArray<DeferredWork>& deferred = deferredWork[type];
    if (recordNumber >= 0 && size_t(recordNumber) < deferred.Capacity() && deferred[size_t(recordNumber)].task == task)
        return deferred[size_t(recordNumber)].on;
    return nullptr;
}

// Null when the array does not reach the item's record, so nothing can be deferred on it.
quint32* CRecordSetWorkQueue::DeferredHead(const CRecordSetQueuedWorkItem* item)
{
    CmnMappedArray<quint32>& heads = deferredHeads[item->recordType];
    return size_t(item->recordNumber) < heads.Capacity() ? &heads[size_t(item->recordNumber)] : nullptr;
}

void CRecordSetWorkQueue::ChainDeferred(quint32& head, quint32 ref, bool front)
{
    DeferredWork& work = DeferredAt(ref);
    if (!head) {
        work.next = 0;
        work.prev = ref;
        head = ref;
        return;
    }
    DeferredWork& first = DeferredAt(head);
    // The first entry's prev names the last, so appending needs no walk. Adding C to A, B sets
    // C.prev = B, A.prev = C and B.next = C. The same two prev assignments also serve a new head.
    const quint32 last = first.prev;
    work.prev = last;
    first.prev = ref;
    if (front) {
        work.next = head;
        head = ref;
    } else {
        work.next = 0;
        DeferredAt(last).next = ref;
    }
}

void CRecordSetWorkQueue::UnchainDeferred(quint32& head, quint32 ref)
{
    DeferredWork& work = DeferredAt(ref);
    if (ref == head) {
        head = work.next;
        // The new head takes over the reference to the last entry.
        if (head)
            DeferredAt(head).prev = work.prev;
    } else {
        // Removing C from A, B, C ends B's chain with 0 and makes A.prev name B.
        DeferredAt(work.prev).next = work.next;
        if (work.next)
            DeferredAt(work.next).prev = work.prev;
        else
            DeferredAt(head).prev = work.prev;
    }
    work.next = 0;
    work.prev = 0;
}

bool CRecordSetWorkQueue::DeferWork(ERecordType type, qint32 recordNumber, ETask task, CRecordSetQueuedWorkItem* on)
{
    const qint32 count = recordSet.RecordCount(type);
    const qint32 onCount = recordSet.RecordCount(ERecordType(on->recordType));
    // These bounds keep both indexes within the arrays reserved below and the number within its 30
    // bits.
    if (recordNumber < 1 || recordNumber > count || count > qint32(DeferredNumberMask) || on->recordNumber > onCount)
        return false;
    // Room for the kind's count at once: grown step by step, a million entries would be copied again and again.
    CmnMappedArray<DeferredWork>& deferred = deferredWork[type];
    ReserveFaultedAhead(deferred, size_t(count) + 1);
    CmnMappedArray<quint32>& heads = deferredHeads[on->recordType];
    ReserveFaultedAhead(heads, size_t(onCount) + 1);
    DeferredWork& work = deferred[size_t(recordNumber)];
    // A record has room for one deferred task, so a second is refused until the first is released
    // or dropped.
    if (work.on)
        return false;
    work.on = on;
    work.task = task;
    ChainDeferred(heads[size_t(on->recordNumber)], DeferredRef(type, recordNumber), false);
    deferredUnits += WorkUnitsForTask(task, type, recordNumber, {});
    return true;
}

// lastReleased is both the place to insert after and the new last item, so that released work
// keeps its order in the queue and ReleaseDependentWork carries on behind it.
void CRecordSetWorkQueue::ReleaseDeferredWork(CRecordSetQueuedWorkItem* finished,
                                              CRecordSetQueuedWorkItem*& lastReleased)
{
    quint32* head = DeferredHead(finished);
    if (!head)
        return;
    for (quint32 ref = *head; ref;) {
        DeferredWork& work = DeferredAt(ref);
        // Read first, since unchaining zeroes it.
        const quint32 next = work.next;
        if (work.on != finished) {
            ref = next;
            continue;
        }
        const ETask task = work.task;
        UnchainDeferred(*head, ref);
        // Cleared before requesters are told or an item is made: QueuedWork no longer finds the
        // work deferred.
        work.on = nullptr;
        work.task = TaskNone;
        const ERecordType type = DeferredType(ref);
        const qint32 number = DeferredNumber(ref);
        ref = next;
        const int units = WorkUnitsForTask(task, type, number, {});
        deferredUnits -= units;
        // Nothing is left to compute, so the requesters are told at once, with no cache entry to
        // pin.
        if (WorkItemSatisfied(recordSet, task, type, number, {})) {
            NotifyRequesters(type, number, task, {}, nullptr);
            continue;
        }
        // The finished work left it something to compute (it could not write its values): it runs as an item of
        // its own.
        try {
            int dependents = 0;
            for (const CWorkPrerequisiteLink* link = finished->dependents; link; link = link->dependentNext)
                ++dependents;
            ReserveNodes(1, dependents);
            CRecordSetQueuedWorkItem* item =
                EnqueueWorkItem(recordSet.MissingRolesTag(), type, number, task, {}, false, units);
            // QueuedWork gave out the finished item for this work, so its dependents may be
            // waiting for this record. They are linked to the new item before ReleaseDependentWork
            // unlinks them from the finished one; otherwise they could start too early.
            for (const CWorkPrerequisiteLink* link = finished->dependents; link; link = link->dependentNext)
                LinkPrerequisite(link->waiter, item);
            queue.InsertAfter(lastReleased, item);
            queuedUnits += units;
            runnableUnits += units;
            item->place = CRecordSetQueuedWorkItem::Queued;
            lastReleased = item;
        } catch (const std::bad_alloc&) {
            qWarning("Out of memory: the work of task 0x%08X was not queued", unsigned(task));
        }
    }
}

// Called when an item is recycled, so that no entry keeps pointing to an item in the pool. The
// work is discarded without telling requesters; after a normal finish the release has already
// emptied the entries.
void CRecordSetWorkQueue::DropDeferredWork(const CRecordSetQueuedWorkItem* item)
{
    quint32* head = DeferredHead(item);
    if (!head)
        return;
    for (quint32 ref = *head; ref;) {
        DeferredWork& work = DeferredAt(ref);
        const quint32 next = work.next;
        if (work.on == item) {
            UnchainDeferred(*head, ref);
            deferredUnits -= WorkUnitsForTask(work.task, DeferredType(ref), DeferredNumber(ref), {});
            work.on = nullptr;
            work.task = TaskNone;
        }
        ref = next;
    }
}

void CRecordSetWorkQueue::DropDeferredWorkOf(ERecordType type, qint32 recordNumber)
{
    CmnMappedArray<DeferredWork>& deferred = deferredWork[type];
    if (recordNumber < 0 || size_t(recordNumber) >= deferred.Capacity())
        return;
    DeferredWork& work = deferred[size_t(recordNumber)];
    if (!work.on)
        return;
    // The head exists without a test: DeferWork reserved it before setting the entry's item.
    UnchainDeferred(*DeferredHead(work.on), DeferredRef(type, recordNumber));
    deferredUnits -= WorkUnitsForTask(work.task, type, recordNumber, {});
    work.on = nullptr;
    work.task = TaskNone;
}

// True when the scope covers all work deferred on the item, also when there is none; a single
// entry of a type outside the scope makes it false.
bool CRecordSetWorkQueue::DeferredWorkCovered(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const
{
    if (scope.everything)
        return true;
    const CmnMappedArray<quint32>& heads = deferredHeads[item->recordType];
    if (size_t(item->recordNumber) >= heads.Capacity())
        return true;
    for (quint32 ref = heads[size_t(item->recordNumber)]; ref; ref = DeferredAt(ref).next) {
        if (DeferredAt(ref).on == item && !Covers(scope, DeferredType(ref), recordSet.MissingRolesTag()))
            return false;
    }
    return true;
}
