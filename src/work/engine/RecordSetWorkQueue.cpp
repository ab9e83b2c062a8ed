/*
 * Takes requests and priority hints for a record set, keeps the work items they lead to, and
 * reorders or removes them. A request is answered from the cache, recorded while requests are
 * held, or queued as an item in its record's list. Links tie waiting items to their prerequisites,
 * so a removal follows them to the dependents and a hint follows them to the prerequisites. The
 * engine lock guards the items, hints, cache and unit counters, and the counters must change
 * together with an item's place. Items and links are pooled, with memory from arenas shared by all
 * queues.
 */
#include "RecordSetWorkQueue.h"

#include "RecordSet.h"
#include "RecordSetWorkQueuePrivate.h"
#include "RecordSetWorkRequest.h"
#include "RecordSetWorkThread.h"
#include "StatisticCodes.h"
#include "WorkNodeArena.h"

#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <QtDebug>

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Spare nodes kept when the pools are trimmed gently.
constexpr int KeptSpareNodes = 1000;
// Recycled record-number vectors are at least this long; shorter ones are cheap to allocate.
constexpr int RecycledIdVectorCapacity = 4000;
// Running work younger than this gives way to hinted work; older work has too much to lose.
constexpr qint64 AbandonableMilliseconds = 200;

// Frees nodes from the head of a pool chained through next, a batch at a time: freeing a whole queue then takes
// the arena's lock once a batch, not once a node.
template <typename List>
void FreeFromPool(List& pool, int count)
{
    using Node = std::remove_pointer_t<decltype(pool.head)>;
    // With 600 nodes to free, the batches are 256, 256 and 88, so the arena is entered three
    // times.
    constexpr int Batch = 256;
    void* nodes[Batch];
    while (count > 0 && pool.head) {
        int n = 0;
        for (; n < Batch && count > 0 && pool.head; ++n, --count) {
            Node* node = pool.head;
            // Taken out of the chain before it is destroyed, since the chain runs through the node
            // itself. The destructor is called by hand because the batch call below only takes
            // back raw memory.
            pool.Remove(node);
            node->~Node();
            nodes[n] = node;
        }
        Node::FreeMany(nodes, n);
    }
}

int TrimCount(int spare, int divisor)
{
    // A divisor of 1 or less frees every spare node. Otherwise only a share of those above the
    // kept number goes: 5000 spares with divisor 4 give 1000. With 600 spares the result is -100,
    // which FreeFromPool treats as nothing to do.
    return divisor > 1 ? (spare - KeptSpareNodes) / divisor : spare;
}

// Never destroyed: record sets that outlive static destruction may still free nodes.
CWorkNodeArena& ItemArena()
{
    static CWorkNodeArena* arena = new CWorkNodeArena(sizeof(CRecordSetQueuedWorkItem));
    return *arena;
}

CWorkNodeArena& LinkArena()
{
    static CWorkNodeArena* arena = new CWorkNodeArena(sizeof(CWorkPrerequisiteLink));
    return *arena;
}

} // namespace

void* CRecordSetQueuedWorkItem::operator new(std::size_t)
{
    // The requested size is ignored because the arena was made for cells of exactly this type. A
    // larger derived class must not be allocated through this operator.
    return ItemArena().Allocate();
}

void CRecordSetQueuedWorkItem::operator delete(void* node)
{
    ItemArena().Free(node);
}

void CRecordSetQueuedWorkItem::FreeMany(void* const* nodes, int count)
{
    ItemArena().FreeMany(nodes, count);
}

void* CWorkPrerequisiteLink::operator new(std::size_t)
{
    return LinkArena().Allocate();
}

void CWorkPrerequisiteLink::operator delete(void* node)
{
    LinkArena().Free(node);
}

void CWorkPrerequisiteLink::FreeMany(void* const* nodes, int count)
{
    LinkArena().FreeMany(nodes, count);
}

CWorkMemoryAhead::CWorkMemoryAhead() : items(ItemArena()), links(LinkArena())
{
    // Started in the body, when the members that Run uses have been constructed. The other methods
    // test whether the thread is joinable, so without one FaultIn drops its ranges and the
    // destructor has nothing to join.
    CmnStartThread(thread, [this] { Run(); });
}

CWorkMemoryAhead::~CWorkMemoryAhead()
{
    {
        const std::lock_guard<std::mutex> locker(mutex);
        // Set under the mutex, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        stop = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void CWorkMemoryAhead::FaultIn(void* data, std::size_t bytes)
{
    if (!thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> locker(mutex);
        // Only the address and the length are stored; the thread handles the range later, after
        // this call has returned.
        ranges.emplace_back(static_cast<quint8*>(data), bytes);
    }
    changed.notify_all();
}

void CWorkMemoryAhead::Run()
{
    // A huge page at a time, so that a stop waits for one at most.
    constexpr std::size_t Step = std::size_t(2) << 20;
    std::unique_lock<std::mutex> locker(mutex);
    for (;;) {
        changed.wait(locker, [this] { return stop || !ranges.empty(); });
        if (stop)
            return;
        // Copied and taken off the list at once, because the mutex is released during the steps
        // below and FaultIn may then append further ranges.
        const std::pair<quint8*, std::size_t> range = ranges.front();
        ranges.erase(ranges.begin());
        // Goes from the end of the range to its start. A range of 5 MiB is handled as 3 to 5, 1 to
        // 3 and 0 to 1 MiB; a failed step gives up the rest of the range.
        for (std::size_t end = range.second; end > 0 && !stop;) {
            const std::size_t begin = end > Step ? end - Step : 0;
            // Released for the slow part, so that neither FaultIn nor the destructor waits for a
            // whole step to get the mutex.
            locker.unlock();
            if (!CmnFaultInPages(range.first + begin, end - begin))
                end = 0;
            else
                end = begin;
            locker.lock();
        }
    }
}

qint64 WorkNodeArenaBytes()
{
    return ItemArena().Bytes() + LinkArena().Bytes();
}

CRecordSetWorkQueue::CRecordSetWorkQueue(CRecordSet& newRecordSet)
    : recordSet(newRecordSet)
    , mutex(newRecordSet.EngineMutex())
{
    // Without them every queued completion call fails at run time.
    RegisterWorkMetaTypes();
}

CRecordSetWorkQueue::~CRecordSetWorkQueue()
{
    // The order matters: the workers must be gone before their items are removed, and removal
    // returns nodes to the pools, which only then can be emptied.
    StopWorkThreads();
    ClearWork();
    TrimFreeLists(1);
    // TrimFreeLists covers items and links only, so the running nodes are deleted here.
    while (runningPool.head) {
        CRecordSetRunningWorkItem* node = runningPool.head;
        runningPool.Remove(node);
        delete node;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Requests, hints and removal (GUI thread)

CRecordSetExtendedWorkResultsPtr CRecordSetWorkQueue::RequestWork(quint8 tag, ERecordType type, ETask task,
                                                                  const CRecordSetWorkRequestPtr& request,
                                                                  quint8 dropTag,
                                                                  const CRecordSetWorkPriorityHintPtr& hint)
{
    if (!IsValidRecordType(type))
        return {};
    CWorkEngineLocker locker(mutex);
    // Asked even while requests are held, so that an answer at hand is returned at once. An empty
    // return does not tell whether the work was queued, held or refused.
    if (CRecordSetExtendedWorkResultsPtr results = cache.Find(type, 0, task, request, tag))
        return results;
    if (holdDepth > 0) {
        try {
            heldCalls.append(HeldCall{true, tag, dropTag, type, task, request, hint});
        } catch (const std::bad_alloc&) {
            qWarning("Out of memory: a request was not queued");
        }
        return {};
    }
    RequestWorkLocked(tag, type, task, request, dropTag, hint);
    WakeIdleWorkers();
    return {};
}

void CRecordSetWorkQueue::RequestWorkLocked(quint8 tag, ERecordType type, ETask task,
                                            const CRecordSetWorkRequestPtr& request, quint8 dropTag,
                                            const CRecordSetWorkPriorityHintPtr& hint)
{
    // Dropping comes before the search for a duplicate. An equal item of the dropped tag is
    // therefore removed and queued anew, while one that had to stay for its dependents is found
    // below and used. A drop tag of 0 drops nothing.
    if (dropTag != 0)
        RemoveWorkInList(type, 0, RemovalScope{1u << type, dropTag, false});
    // A duplicate is not queued again, but its requester's hint still goes in, so that it is notified too.
    try {
        bool queued = false;
        for (CRecordSetQueuedWorkItem* item = FirstInWorkList(type, 0); item && !queued; item = item->recordNext)
            queued = item->task == task && SameWorkRequest(item->request, request);
        const CRecordSetQueuedWorkItem* item =
            queued ? nullptr : EnqueueWork(tag, type, 0, task, request, TaskUsesWorkBuffer(task));
        const bool added = item;
        if (added) {
            // The snapshot is the total that TryStatusTick reports beside the units still
            // outstanding, so it is taken again when the amount of work grows.
            outstandingSnapshot = OutstandingUnitsLocked();
            runnableUnits += item->units;
        }
        // New work joins the block of the unchanged hint without making running work give way.
        if (hint && !SetWorkPriorityHintLocked(tag, hint) && added)
            ApplyPriorityHints(false);
    } catch (const std::bad_alloc&) {
        // The requester asks again when it repaints; until then the work is not queued.
        qWarning("Out of memory: a request was not queued");
    }
}

// False means only that the lock was busy and nothing was done, so the caller may try again. True
// is also returned when the hint was merely held, or was already installed.
bool CRecordSetWorkQueue::SetWorkPriorityHint(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint, bool wait)
{
    CWorkEngineLocker locker(mutex, std::defer_lock);
    if (wait)
        locker.lock();
    else if (!locker.try_lock())
        return false;
    // Held hints share one list with held requests, which keeps their order when they are
    // replayed. Removing a hint is not held but takes effect at once.
    if (holdDepth > 0 && hint) {
        try {
            heldCalls.append(HeldCall{false, tag, 0, RecordTypeNone, TaskNone, {}, hint});
        } catch (const std::bad_alloc&) {
            qWarning("Out of memory: a priority hint was not installed");
        }
        return true;
    }
    // A removed hint never reaches its receiver again, not even through a held call.
    if (!hint) {
        // Walks backwards, so that removing an entry does not shift those still to be visited.
        for (int i = heldCalls.size() - 1; i >= 0; --i) {
            HeldCall& call = heldCalls[i];
            if (call.tag != tag)
                continue;
            // A held request still stands without its hint, but a held hint has no other purpose
            // and goes.
            if (call.isRequest)
                call.hint.reset();
            else
                heldCalls.removeAt(i);
        }
    }
    SetWorkPriorityHintLocked(tag, hint);
    return true;
}

void CRecordSetWorkQueue::BeginHoldingRequests()
{
    CWorkEngineLocker locker(mutex);
    // Holds nest: requests are replayed only when the outermost one ends.
    ++holdDepth;
}

void CRecordSetWorkQueue::EndHoldingRequests()
{
    CWorkEngineLocker locker(mutex);
    // From depth 2 the first call leaves 1 and returns, and the second reaches 0 and goes on to
    // the replay. A call without a matching begin returns before the depth could fall below 0.
    if (holdDepth == 0 || --holdDepth > 0)
        return;
    // The depth is now 0 and the lock stays held during the replay, so the calls take effect in
    // their recorded order with no new request in between.
    const QVector<HeldCall> calls = std::move(heldCalls);
    heldCalls.clear();
    for (const HeldCall& call : calls) {
        if (!call.isRequest) {
            SetWorkPriorityHintLocked(call.tag, call.hint);
            continue;
        }
        // The requester was told to wait: if the answer is at hand after all, it hears so as from finished work.
        if (cache.Find(call.type, 0, call.task, call.request)) {
            // Installed before the notification, so that the receiver named by this very hint can
            // be told.
            if (call.hint)
                SetWorkPriorityHintLocked(call.tag, call.hint);
            NotifyRequesters(call.type, 0, call.task, call.request, nullptr);
        } else {
            RequestWorkLocked(call.tag, call.type, call.task, call.request, call.dropTag, call.hint);
        }
    }
    WakeIdleWorkers();
}

bool CRecordSetWorkQueue::DropHeldRequests(const RemovalScope& scope, ETask task,
                                           const CRecordSetWorkRequestPtr* request)
{
    bool dropped = false;
    for (int i = heldCalls.size() - 1; i >= 0; --i) {
        const HeldCall& call = heldCalls.at(i);
        // Without a request every held request in the scope goes and the task is ignored; with
        // one, only equal requests do. Held hints stay in either case.
        if (call.isRequest && Covers(scope, call.type, call.tag)
            && (!request || (call.task == task && SameWorkRequest(call.request, *request)))) {
            heldCalls.removeAt(i);
            dropped = true;
        }
    }
    return dropped;
}

bool CRecordSetWorkQueue::RemoveRequestedWork(quint8 tag, ERecordType type, ETask task,
                                              const CRecordSetWorkRequestPtr& request)
{
    if (!IsValidRecordType(type))
        return false;
    CWorkEngineLocker locker(mutex);
    const RemovalScope scope{1u << type, tag, false};
    const bool held = DropHeldRequests(scope, task, &request);
    for (CRecordSetQueuedWorkItem* item = FirstInWorkList(type, 0); item; item = item->recordNext) {
        if (item->task == task && Covers(scope, item) && SameWorkRequest(item->request, request)) {
            // The walk must end here, as the item may now be back in the pool and its recordNext
            // must not be followed.
            const bool removed = RemoveWorkItem(item, scope);
            EndRoundWhenIdle();
            // False when the item had to stay for other work that waits for it, unless a held
            // request was dropped as well.
            return removed || held;
        }
    }
    return held;
}

void CRecordSetWorkQueue::RemoveWorkItemsOfKind(ERecordType type, quint8 tag)
{
    // Tag 0 removes nothing here, whereas in RemoveAllWorkItems it widens the scope to everything.
    if (tag == 0 || !IsValidRecordType(type))
        return;
    CWorkEngineLocker locker(mutex);
    const RemovalScope scope{1u << type, tag, false};
    DropHeldRequests(scope);
    RemoveWorkOfKind(type, scope);
    EndRoundWhenIdle();
}

void CRecordSetWorkQueue::RemoveAllWorkItems(quint8 tag)
{
    CWorkEngineLocker locker(mutex);
    // One bit per record type: with three types, (1 << 3) - 1 is 7, which sets bits 0 to 2.
    const RemovalScope scope{(1u << RecordTypeCount) - 1, tag, tag == 0};
    DropHeldRequests(scope);
    for (ERecordType type : AllKinds)
        RemoveWorkOfKind(type, scope);
    EndRoundWhenIdle();
}

CRecordSetWorkPriorityHintPtr CRecordSetWorkQueue::WorkPriorityHint(quint8 tag) const
{
    CWorkEngineLocker locker(mutex);
    for (const HintNode& node : hints) {
        if (node.tag == tag)
            return node.hint;
    }
    return CRecordSetWorkPriorityHintPtr();
}

qint64 CRecordSetWorkQueue::OutstandingWorkUnits() const
{
    CWorkEngineLocker locker(mutex);
    return OutstandingUnitsLocked();
}

qint64 CRecordSetWorkQueue::RecordArrayBytes() const
{
    CWorkEngineLocker locker(mutex);
    qint64 bytes = 0;
    for (ERecordType type : AllKinds) {
        bytes += qint64(workLists[type].Capacity() * sizeof(CRecordSetQueuedWorkItem*) +
                        deferredWork[type].Capacity() * sizeof(DeferredWork) +
                        deferredHeads[type].Capacity() * sizeof(quint32));
    }
    return bytes;
}

qint64 CRecordSetWorkQueue::TotalWorkUnits() const
{
    // This is the total as of the last snapshot, not the current amount, which
    // OutstandingWorkUnits gives.
    CWorkEngineLocker locker(mutex);
    return outstandingSnapshot;
}

void CRecordSetWorkQueue::TrimFreeLists(int divisor)
{
    CWorkEngineLocker locker(mutex);
    FreeFromPool(itemPool, TrimCount(itemPool.count, divisor));
    FreeFromPool(linkPool, TrimCount(linkPool.count, divisor));
}

bool CRecordSetWorkQueue::TryStatusTick(qint64* total, qint64* outstanding, int trimDivisor)
{
    // Does not wait: when the lock is taken, the call returns false and leaves both outputs
    // untouched. Reading both numbers under one lock keeps them consistent with each other.
    CWorkEngineLocker locker(mutex, std::try_to_lock);
    if (!locker.owns_lock())
        return false;
    *total = outstandingSnapshot;
    *outstanding = OutstandingUnitsLocked();
    FreeFromPool(itemPool, TrimCount(itemPool.count, trimDivisor));
    FreeFromPool(linkPool, TrimCount(linkPool.count, trimDivisor));
    return true;
}

int CRecordSetWorkQueue::SpareItemCount() const
{
    CWorkEngineLocker locker(mutex);
    return itemPool.count;
}

int CRecordSetWorkQueue::SpareLinkCount() const
{
    CWorkEngineLocker locker(mutex);
    return linkPool.count;
}

QVector<qint32> CRecordSetWorkQueue::AcquireIdVector(int n)
{
    // One element more than asked for, so that indices 0 to n are valid; a negative n counts as 0.
    const int size = qMax(0, n) + 1;
    QVector<qint32> vector;
    {
        // The vector pool has a mutex of its own, so neither taking nor returning a vector needs
        // the engine lock.
        std::lock_guard<std::mutex> locker(idVectorMutex);
        // The first that fits without wasting half of it, else the smallest larger one.
        int chosen = -1;
        for (int i = 0; i < idVectorPool.size(); ++i) {
            const int capacity = idVectorPool.at(i).capacity();
            // For n = 4999 the size is 5000, and the first capacity from 5000 to 9999 is taken at
            // once. One of 12000 is used only when none of those exists and no smaller one is
            // large enough.
            if (capacity >= size && capacity <= 2 * size - 1) {
                chosen = i;
                break;
            }
            if (capacity >= size && (chosen < 0 || capacity < idVectorPool.at(chosen).capacity()))
                chosen = i;
        }
        if (chosen >= 0)
            vector = idVectorPool.takeAt(chosen);
    }
    // Done outside the mutex since it may allocate. A recycled vector keeps its old values, and
    // only elements beyond its former size are zeroed, so a caller that needs zeroes must fill it.
    vector.resize(size);
    return vector;
}

void CRecordSetWorkQueue::ReleaseIdVector(QVector<qint32>&& vector)
{
    if (vector.capacity() < RecycledIdVectorCapacity)
        return;
    std::lock_guard<std::mutex> locker(idVectorMutex);
    idVectorPool.append(std::move(vector));
}

void CRecordSetWorkQueue::RegisterAllWorkCompleteListener(QObject* listener)
{
    CWorkEngineLocker locker(mutex);
    // Null and repeated registrations are ignored, so a listener is in the list once at most and
    // one removal is enough.
    if (listener && !listeners.contains(listener))
        listeners.append(listener);
}

void CRecordSetWorkQueue::UnregisterAllWorkCompleteListener(QObject* listener)
{
    CWorkEngineLocker locker(mutex);
    listeners.removeAll(listener);
}

void CRecordSetWorkQueue::ClearCachedResults()
{
    CWorkEngineLocker locker(mutex);
    cache.Clear();
}

void CRecordSetWorkQueue::RemoveCachedResultsOfType(ERecordType type)
{
    CWorkEngineLocker locker(mutex);
    cache.RemoveRecordType(type);
}

int CRecordSetWorkQueue::CachedResultsCount() const
{
    CWorkEngineLocker locker(mutex);
    return cache.Count();
}

void CRecordSetWorkQueue::SetWorkBuffer(void* buffer, qint64 size)
{
    CWorkEngineLocker locker(mutex);
    workBuffer = buffer;
    // A null buffer forces the size to 0, so the stored size cannot promise memory that is not
    // there.
    workBufferSize = buffer ? size : 0;
}

quint64 CRecordSetWorkQueue::PeakWorkBufferUse() const
{
    CWorkEngineLocker locker(mutex);
    return peakWorkBufferUse;
}

QVector<quint32> CRecordSetWorkQueue::StatisticCodesOfGroup(ERecordType type, quint32 group) const
{
    // The leading colons reach the free function, which the member of the same name would
    // otherwise hide.
    return ::StatisticCodesOfGroup(recordSet, type, group, recordSet.ComputeSettings().enabledStatistics);
}

void CRecordSetWorkQueue::ClearWork()
{
    CWorkEngineLocker locker(mutex);
    const RemovalScope everything{(1u << RecordTypeCount) - 1, 0, true};
    DropHeldRequests(everything);
    for (ERecordType type : AllKinds) {
        RemoveWorkOfKind(type, everything);
        // Replaced only after the removal, which finds the items through this array. With a scope
        // of everything no item is kept for its dependents, so no list is left behind.
        workLists[type] = CmnMappedArray<CRecordSetQueuedWorkItem*>();
    }
    cache.Clear();
    outstandingSnapshot = 0;
    EndRoundWhenIdle();
}

// ---------------------------------------------------------------------------------------------------------
// Removal (lock held)

bool CRecordSetWorkQueue::Covers(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const
{
    return Covers(scope, item->recordType, item->tag);
}

bool CRecordSetWorkQueue::Covers(const RemovalScope& scope, int recordType, quint8 tag) const
{
    if (scope.everything)
        return true;
    // The type's bit and the tag must both fit: a scope with kinds 2 covers type 1 only. The
    // match-any tag lifts the condition on the tag but not the one on the type.
    return (scope.kinds & (1u << recordType)) && (scope.tag == recordSet.MatchAnyTag() || tag == scope.tag);
}

bool CRecordSetWorkQueue::DependentsCovered(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const
{
    if (scope.everything)
        return true;
    // Deferred work waits for the item without a link, so the walk over the links would not see
    // it.
    if (!DeferredWorkCovered(scope, item))
        return false;
    for (const CWorkPrerequisiteLink* link = item->dependents; link; link = link->dependentNext) {
        // Follows the waiters of waiters to the end, because removing the item would remove them
        // all. A single one outside the scope is enough to keep the item.
        if (!Covers(scope, link->waiter) || !DependentsCovered(scope, link->waiter))
            return false;
    }
    return true;
}

bool CRecordSetWorkQueue::RemoveWorkItem(CRecordSetQueuedWorkItem* item, const RemovalScope& scope)
{
    // Another requester's work still waits for it: keep it as the engine's own work.
    if (!DependentsCovered(scope, item)) {
        // Under this tag the item is no longer reached by removals that name only its former
        // requester.
        item->tag = recordSet.MissingRolesTag();
        return false;
    }
    RemoveItemAndDependents(item);
    outstandingSnapshot = OutstandingUnitsLocked();
    // The removed work may have held the work buffer.
    WakeIdleWorkers();
    return true;
}

void CRecordSetWorkQueue::RemoveItemAndDependents(CRecordSetQueuedWorkItem* item)
{
    if (item->place == CRecordSetQueuedWorkItem::Running) {
        // The running entry is found through the item, and its workers are detached before it is
        // retired, while it still exists.
        CRecordSetRunningWorkItem* runningItem = RunningItemOf(item);
        DetachWorkers(runningItem, true);
        RetireRunningWorkItem(runningItem);
    }
    while (item->prerequisites)
        UnlinkPrerequisite(item->prerequisites);
    // The loop ends because each waiter, when removed, first unlinks its own prerequisites and so
    // leaves this list. If B and C wait for A, removing A removes B, then C, and only then A
    // itself.
    while (item->dependents)
        RemoveItemAndDependents(item->dependents->waiter);
    // The units leave the counter of the place the item was in. If they stayed, the outstanding
    // work would be overstated and EndRoundWhenIdle would not see the counters reach 0.
    if (item->place == CRecordSetQueuedWorkItem::Waiting) {
        waitingUnits -= item->units;
    } else if (item->place == CRecordSetQueuedWorkItem::Queued) {
        queue.Remove(item);
        queuedUnits -= item->units;
        ClearHinted(item);
    }
    RecycleQueuedWorkItem(item);
}

void CRecordSetWorkQueue::RemoveWorkOfKind(ERecordType type, const RemovalScope& scope)
{
    // Deferred work is the missing work's; a view removing its own work skips it at once.
    if (Covers(scope, type, recordSet.MissingRolesTag())) {
        for (qint32 number = 0; number < qint32(deferredWork[type].Capacity()); ++number)
            DropDeferredWorkOf(type, number);
    }
    // Starts at number 0, the list of the requests that are not tied to a record.
    for (qint32 number = 0; number < qint32(workLists[type].Capacity()); ++number)
        RemoveWorkInList(type, number, scope);
}

void CRecordSetWorkQueue::RemoveWorkInList(ERecordType type, qint32 recordNumber, const RemovalScope& scope)
{
    CRecordSetQueuedWorkItem* first = FirstInWorkList(type, recordNumber);
    if (!first)
        return;
    // Collected first, because a removal changes the chain that this walk follows.
    ItemPointers matching;
    for (CRecordSetQueuedWorkItem* item = first; item; item = item->recordNext) {
        if (Covers(scope, item))
            matching.append(item);
    }
    // Removing one item may remove others of the list as its dependents; those are back in the pool.
    for (CRecordSetQueuedWorkItem* item : matching) {
        // The place of an item already removed can still be read, because removal puts the node in
        // the pool and does not free its memory.
        if (item->place != CRecordSetQueuedWorkItem::InPool)
            RemoveWorkItem(item, scope);
    }
}

CRecordSetRunningWorkItem* CRecordSetWorkQueue::RunningItemOf(const CRecordSetQueuedWorkItem* item) const
{
    // A plain walk over the running entries. RemoveItemAndDependents uses the result without
    // testing it, so an item whose place is Running must have an entry here.
    for (CRecordSetRunningWorkItem* runningItem = running.head; runningItem; runningItem = runningItem->next) {
        if (runningItem->item == item)
            return runningItem;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Priority hints (lock held)

bool CRecordSetWorkQueue::SetWorkPriorityHintLocked(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint)
{
    // The result tells whether the installed hints changed. RequestWorkLocked relies on it: after
    // true the hints have already been applied, and after false it applies them itself for newly
    // added work.
    int found = -1;
    for (int i = 0; i < hints.size() && found < 0; ++i) {
        if (hints.at(i).tag == tag)
            found = i;
    }
    if (!hint) {
        if (found >= 0)
            hints.removeAt(found);
        cache.ReleasePins(tag);
        return found >= 0;
    }
    if (found >= 0) {
        // Views reinstall their hint on every repaint: the same hint again changes nothing.
        const CRecordSetWorkPriorityHintPtr& installed = hints.at(found).hint;
        // Comparing the pointers first spares the comparison of the lists when the same object is
        // handed in again.
        if (installed == hint || *installed == *hint)
            return false;
        hints.removeAt(found);
        // Results the requester no longer looks at need not wait for it.
        cache.ReleasePins(tag, [&hint](const CRecordSetResultsCacheEntry& entry) {
            return !hint->Matches(entry.recordType, entry.recordNumber, entry.task, entry.request);
        });
    }
    // The earlier hint of the tag was taken out above, so each tag has one node at most, and the
    // latest change stands first.
    hints.prepend(HintNode{tag, hint});
    ApplyPriorityHints(true);
    return true;
}

void CRecordSetWorkQueue::CollectMatchingQueuedWork(const CRecordSetWorkPriorityHint& hint,
                                                    QVector<HintMatch>& matches) const
{
    const ERecordType type = hint.RecordType();
    if (!IsValidRecordType(type))
        return;
    const CmnMappedArray<DeferredWork>& deferred = deferredWork[type];
    for (const CWorkIdPair& pair : hint.IdPairs()) {
        // A negative number would turn into a huge index in the conversion to size_t below.
        if (pair.first < 0)
            continue;
        for (CRecordSetQueuedWorkItem* item = FirstInWorkList(type, pair.first); item; item = item->recordNext) {
            if (hint.MatchesTaskAndRequest(item->task, item->request))
                matches.append(HintMatch{item, 0, pair.second});
        }
        if (size_t(pair.first) < deferred.Capacity()) {
            const DeferredWork& work = deferred[size_t(pair.first)];
            // Deferred work is matched without a request, so a hint that lists discriminators does
            // not pick it. The reference packs the type above bit 30 and the number below it: type
            // 2 with number 5 gives 2147483653.
            if (work.on && hint.MatchesTaskAndRequest(work.task, {}))
                matches.append(HintMatch{nullptr, (quint32(type) << 30) | quint32(pair.first), pair.second});
        }
    }
}

void CRecordSetWorkQueue::ApplyPriorityHints(bool mayAbandon)
{
    QVector<HintMatch> matches;
    for (const HintNode& node : qAsConst(hints))
        CollectMatchingQueuedWork(*node.hint, matches);
    if (matches.isEmpty())
        return;
    // One entry per item or deferred work, with its smallest value; then smallest values first.
    const auto key = [](const HintMatch& match) { return std::make_pair(match.item, match.deferred); };
    // Sorting by key and then value puts the smallest value of an item first, which is the entry
    // that unique keeps. If item A has values 5 and 2 and item B has 1, the entries become A2, A5,
    // B1, then A2, B1, and finally B1, A2.
    std::sort(matches.begin(), matches.end(), [&key](const HintMatch& a, const HintMatch& b) {
        return std::make_pair(key(a), a.value) < std::make_pair(key(b), b.value);
    });
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [&key](const HintMatch& a, const HintMatch& b) { return key(a) == key(b); }),
                  matches.end());
    std::stable_sort(matches.begin(), matches.end(),
                     [](const HintMatch& a, const HintMatch& b) { return a.value < b.value; });

    bool moved = false;
    // Null stands for the front of the queue. Each moved item goes behind the one moved before it,
    // so the hinted items form a block at the front in the order of this walk.
    CRecordSetQueuedWorkItem* lastMoved = nullptr;
    QVector<CRecordSetQueuedWorkItem*> handled;
    // Entries appended for prerequisites are walked after the sorted ones, in the order appended.
    for (int i = 0; i < matches.size(); ++i) {
        // Copied out, as is the reference below, because appending to the list may move its
        // entries.
        CRecordSetQueuedWorkItem* item = matches.at(i).item;
        if (!item) {
            // Deferred work is as a waiting item with one prerequisite: released first, its item run first.
            const quint32 ref = matches.at(i).deferred;
            CRecordSetQueuedWorkItem* on = DeferredAt(ref).on;
            quint32& head = *DeferredHead(on);
            UnchainDeferred(head, ref);
            ChainDeferred(head, ref, true);
            // The value 2 has no effect on the order here, since the sorting is done and only the
            // position in the list counts.
            matches.append(HintMatch{on, 0, 2});
            continue;
        }
        // An item can come up again as the prerequisite of several waiters. Handling it once keeps
        // its earliest position and keeps the list from growing without end.
        if (item->flags & CRecordSetQueuedWorkItem::Handled)
            continue;
        item->flags |= CRecordSetQueuedWorkItem::Handled;
        handled.append(item);
        switch (item->place) {
        case CRecordSetQueuedWorkItem::Waiting:
            // Its prerequisites run first, and release it first.
            for (CWorkPrerequisiteLink* link = item->prerequisites; link; link = link->waiterNext) {
                // Only the prerequisite's chain of dependents is changed; the walk follows the
                // waiter's own chain and is not disturbed.
                DependentChain::Remove(link->prerequisite->dependents, link);
                DependentChain::PushFront(link->prerequisite->dependents, link);
                // Suppose A, value 0, waits for P, and B, value 1, is queued: A's turn appends P,
                // B is moved to the front, and P then goes behind B.
                matches.append(HintMatch{link->prerequisite, 0, 2});
            }
            break;
        case CRecordSetQueuedWorkItem::Queued:
            queue.Remove(item);
            queue.InsertAfter(lastMoved, item);
            lastMoved = item;
            // Counted once per item, however often later hints move it; the flag remembers that it
            // is already in the count.
            hintedQueued += (item->flags & CRecordSetQueuedWorkItem::Hinted) ? 0 : 1;
            item->flags |= CRecordSetQueuedWorkItem::Hinted;
            moved = true;
            break;
        default:
            break;
        }
    }
    // When no worker is idle or standing back (its short batches would soon reach the hinted work), running
    // work that no hint matches gives way to the hinted work and queues behind it; only work that started
    // moments ago and holds no work buffer, so that little is lost and a long analysis is not restarted over
    // and over.
    if (moved && mayAbandon && idleWorkers == 0 && standingBack == 0) {
        const qint64 now = SteadyNanoseconds();
        CRecordSetRunningWorkItem* runningItem = running.head;
        while (runningItem) {
            // Read before the item may be abandoned, since that can take the entry out of the
            // running list.
            CRecordSetRunningWorkItem* next = runningItem->next;
            CRecordSetQueuedWorkItem* item = runningItem->item;
            // Work that has run for 150 ms is given up, while work at 200 ms or more goes on. The
            // Handled flag marks running work that a hint matched, which stays.
            if (!(item->flags & (CRecordSetQueuedWorkItem::Handled | CRecordSetQueuedWorkItem::UsesWorkBuffer)) &&
                ElapsedMilliseconds(runningItem, now) < AbandonableMilliseconds) {
                AbandonRunningItem(runningItem, lastMoved);
                // The next abandoned item queues behind this one, so all of them follow the hinted
                // block.
                lastMoved = item;
            }
            runningItem = next;
        }
    }
    // Cleared only now because the choice of work to abandon reads the flag. Left set, it would
    // make the next call skip these items.
    for (CRecordSetQueuedWorkItem* item : qAsConst(handled))
        item->flags &= ~CRecordSetQueuedWorkItem::Handled;
    if (moved)
        WakeIdleWorkers();
}

// ---------------------------------------------------------------------------------------------------------
// The outstanding work and its round (lock held)

qint64 CRecordSetWorkQueue::OutstandingUnitsLocked() const
{
    // With 5 units waiting, 20 queued, none deferred, 10 running of which 4 are finished, and
    // missing work left, the result is 32. The extra 1 keeps the result above 0 while missing work
    // is still to be queued.
    return waitingUnits + queuedUnits + deferredUnits + runningUnits - runningFinishedUnits + (missingWorkLeft ? 1 : 0);
}

void CRecordSetWorkQueue::EndRoundWhenIdle()
{
    // The round lasts as long as an item waits, is queued or runs. The public removals call this
    // last, when their counters have settled, because they may have taken away the final item.
    if (waitingUnits != 0 || queuedUnits != 0 || runningUnits != 0)
        return;
    // No item is left for work to be deferred onto.
    for (ERecordType type : AllKinds) {
        deferredWork[type] = CmnMappedArray<DeferredWork>();
        deferredHeads[type] = CmnMappedArray<quint32>();
    }
    // Steps still holding the data keep it until they are deleted; it is let go of outside the round's lock.
    std::vector<RoundEntry> ended;
    {
        std::lock_guard<std::mutex> locker(roundMutex);
        ended.swap(roundShared);
    }
}

CWorkRequestHold::CWorkRequestHold(const CRecordSet& recordSet)
    : queue(WorkQueueOf(recordSet))
{
    // Without a work queue on the record set the hold does nothing.
    if (queue)
        queue->BeginHoldingRequests();
}

CWorkRequestHold::~CWorkRequestHold()
{
    // Uses the pointer taken at construction, so the queue must not be replaced or destroyed while
    // a hold exists.
    if (queue)
        queue->EndHoldingRequests();
}

CRecordSetWorkQueue* WorkQueueOf(const CRecordSet& recordSet)
{
    // Null when the record set has no engine or one of another type; callers must test for it.
    return dynamic_cast<CRecordSetWorkQueue*>(recordSet.WorkEngine());
}

CRecordSetWorkQueue& InstallWorkQueue(CRecordSet& recordSet)
{
    auto* queue = new CRecordSetWorkQueue(recordSet);
    // The record set owns the queue from here on, so the returned reference is valid only until
    // its engine is replaced or destroyed.
    recordSet.SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine>(queue));
    return *queue;
}
