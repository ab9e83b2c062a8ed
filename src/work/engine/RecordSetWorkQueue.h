#pragma once

#include "RecordSetExtendedWorkResults.h"
#include "RecordSetResultsCache.h"
#include "RecordSetWorkEngine.h"
#include "RecordSetWorkPriorityHint.h"
#include "WorkChain.h"
#include "WorkEngineMutex.h"
#include "WorkTasks.h"

#include "CmnMappedArray.h"

#include <QObject>
#include <QPair>
#include <QSet>
#include <QVarLengthArray>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

class CAwaitingMembers;
class CRecordPropertyValues;
class CRecordSet;
class CRecordSetWorkThread;
class CWorkMemoryAhead;
// The engine's nodes and workers, which only its own files see (RecordSetWorkQueuePrivate.h).
struct CRecordSetQueuedWorkItem;
struct CRecordSetRunningWorkItem;
struct CRecordSetWorker;
struct CRecordSetWorkerSlot;
struct CWorkPrerequisiteLink;

// The work engine of one record set: requests answered from the results cache or queued behind the
// per-record property work they need, priority hints, removal, and the run loop's steps. Everything is
// guarded by the record set's engine mutex; every public call takes it itself (none may be called with it
// held), except where noted. The run loop's steps are private: RunQueuedWork and the work threads use them.
class CRecordSetWorkQueue : public CRecordSetWorkEngine
{
public:
    explicit CRecordSetWorkQueue(CRecordSet& recordSet);
    ~CRecordSetWorkQueue() override;
    CRecordSetWorkQueue(const CRecordSetWorkQueue&) = delete;
    CRecordSetWorkQueue& operator=(const CRecordSetWorkQueue&) = delete;

    CRecordSet& RecordSet() const { return recordSet; }

    // The cached results of a request, or null after queueing it (or finding it queued or running). A drop tag
    // first removes that requester's earlier requests of the record type ("_matchany": everybody's). The hint
    // is installed for the requester's tag, also when the request was already queued.
    CRecordSetExtendedWorkResultsPtr RequestWork(quint8 tag, ERecordType type, ETask task,
                                                 const CRecordSetWorkRequestPtr& request, quint8 dropTag,
                                                 const CRecordSetWorkPriorityHintPtr& hint);
    // Installs or replaces the requester's hint (null removes it) and moves matching work ahead. Without wait it
    // does nothing and returns false while another thread holds the lock (a view's hint as it paints).
    bool SetWorkPriorityHint(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint, bool wait = true);
    // The requester's installed hint, or null (requesters and tests check that a withdrawal took).
    CRecordSetWorkPriorityHintPtr WorkPriorityHint(quint8 tag) const;
    // Holds requests and hint changes while the records are being re-laid (the configuration pass processes
    // events, so queued completion calls ask again meanwhile): they are only noted, without reading records,
    // and replayed in their order when the last hold ends. Requests the cache answers are still answered at
    // once; a removed hint is removed at once, so that its receiver is never called afterwards; removals drop
    // the held requests they cover as they drop queued work. Holds nest; see CWorkRequestHold.
    void BeginHoldingRequests();
    void EndHoldingRequests();
    // Removes the requester's queued or running request of a record type with that task and request; the tag
    // "_matchany" matches any requester. Returns whether there was one.
    bool RemoveRequestedWork(quint8 tag, ERecordType type, ETask task, const CRecordSetWorkRequestPtr& request);
    // Removes the tag's work on records of a kind ("_matchany": all of it; 0: none). Work that another
    // requester's remaining work waits for stays, as engine work (tag "_missingroles").
    void RemoveWorkItemsOfKind(ERecordType type, quint8 tag);
    // The same over the four kinds, except that tag 0 removes every item.
    void RemoveAllWorkItems(quint8 tag);
    // Queues the work of every property awaiting computation (state 1), records from the last down, with
    // progress when a dialog is given.
    void QueueMissingPropertyWork(CCmnProgressDialog* progress);
    // How long one slice of that queueing may hold the engine lock or go without processing events (10 ms by
    // default). Tests make it tiny, so that slices end at every look at the clock.
    void SetQueueingSliceNanoseconds(qint64 nanoseconds) { queueingSliceNs = nanoseconds; }
    // From how many records on a start without threads leaves the queueing of the missing work to its first work
    // thread (65,536 by default). Tests make it small.
    void SetBackgroundQueueingRecords(int records) { backgroundQueueingRecords = records; }

    // Work units waiting, queued or running, less the finished sub-steps of running items.
    qint64 OutstandingWorkUnits() const;
    // The outstanding units as of the last queueing: the progress maximum of the status bar.
    qint64 TotalWorkUnits() const;
    // Bytes of the room mapped for the records' work lists and deferred work, which the heap does not count.
    qint64 RecordArrayBytes() const;
    // Frees a share of the spare nodes beyond 1000 (all of them with a divisor of 1 or less).
    void TrimFreeLists(int divisor);
    // The status bar's tick: the total and outstanding units and a trim of the spare nodes, without waiting for
    // the lock; false, with nothing read or freed, while another thread holds it.
    bool TryStatusTick(qint64* total, qint64* outstanding, int trimDivisor);
    int SpareItemCount() const;
    int SpareLinkCount() const;

    // What the steps of one task share over a round of work, the work queued together: made by make() for the
    // first step that asks (null when make() returns null or throws std::bad_alloc), kept by the engine until no
    // work is left or all of it is removed, so that the next round starts afresh and none outlives the engine.
    // Any thread may ask, with or without the engine lock (it takes a lock of its own).
    template <typename Shared, typename Make>
    std::shared_ptr<Shared> RoundShared(ETask task, Make&& make)
    {
        std::lock_guard<std::mutex> locker(roundMutex);
        for (const RoundEntry& entry : roundShared) {
            if (entry.task == task)
                return std::static_pointer_cast<Shared>(entry.shared);
        }
        try {
            std::shared_ptr<Shared> made = make();
            if (made)
                roundShared.push_back(RoundEntry{task, made});
            return made;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // Calls read() under the engine lock without its value lock, for a step's Work that reads other records'
    // values a slice at a time: values change only under both locks, so they hold still, and the views, which
    // read values under the value lock alone, do not wait for it. read() must not call the engine.
    template <typename Read>
    void ReadValuesAside(Read&& read) const
    {
        const CWorkEngineReadingScope reading;
        const CWorkEngineLocker locker(mutex);
        read();
    }

    // Record-number vectors of n + 1 elements for states and steps, recycled when large. They take a lock of
    // their own, so that any thread may call them with or without the engine lock.
    QVector<qint32> AcquireIdVector(int n);
    void ReleaseIdVector(QVector<qint32>&& vector);

    // Receivers of "Slot_AllWorkComplete()" when no work is left.
    void RegisterAllWorkCompleteListener(QObject* listener);
    void UnregisterAllWorkCompleteListener(QObject* listener);

    // Empties the results cache (the configuration pass), or drops one record type's results.
    void ClearCachedResults();
    void RemoveCachedResultsOfType(ERecordType type);
    int CachedResultsCount() const;

    // The large work buffer of the record set (not owned) that buffer-using items receive while they run.
    void SetWorkBuffer(void* buffer, qint64 size);
    quint64 PeakWorkBufferUse() const;

    // Runs queued work on the calling thread, sub-step by sub-step, through the same steps as the work
    // threads, until no work can run or the given number of sub-steps (all when negative) has run. Returns the
    // number of sub-steps run. Completion calls are queued; the caller's event loop delivers them.
    int RunQueuedWork(int maxSubSteps = -1);

    // CRecordSetWorkEngine. Starting queues the missing work when asked, then tops the threads up to
    // WorkThreadCount; stopping joins them and puts running work back at the queue head. A large record set's
    // missing work is queued by the first work thread when none ran, with requests held until it is (the window
    // lists the records meanwhile); a stop before its end leaves the rest to the next start, asked or not, which
    // queues it on the calling thread.
    void StartWorkThreads(bool queueMissingWork, CCmnProgressDialog* progress) override;
    void StopWorkThreads() override;
    void AskWorkThreadsToStop() override;
    // The work threads started (0 while stopped).
    int StartedWorkThreadCount() const;
    bool HasComputedResults() const override { return computedResults; }
    void ClearComputedResults() override { computedResults = false; }
    QVector<quint32> StatisticCodesOfGroup(ERecordType type, quint32 group) const override;
    void ClearWork() override;

private:
    // The work threads run the loop's steps below.
    friend class CRecordSetWorkThread;

    // The lists' chains, defined beside the nodes: the lists stay members, with no pointer to follow on the
    // per-item paths, while the nodes stay private to the engine.
    struct QueueChain;
    struct RunningChain;
    struct WaiterChain;
    using ItemList = TWorkList<CRecordSetQueuedWorkItem, QueueChain>;
    using RunningList = TWorkList<CRecordSetRunningWorkItem, RunningChain>;
    using LinkPool = TWorkList<CWorkPrerequisiteLink, WaiterChain>;
    using ItemPointers = QVarLengthArray<CRecordSetQueuedWorkItem*, 16>;
    struct HintNode
    {
        quint8 tag = 0;
        CRecordSetWorkPriorityHintPtr hint;
    };
    // A record's work of the missing-work pass that waits for one item alone (an animal's copy of its family's
    // values) has no item or link of its own: it is noted by record and chained from that item's record, in the
    // order noted, and completes or is queued when that item finishes (see ReleaseDeferredWork). Chains hold
    // DeferredRef values: the kind in the top two bits, the record number below; 0 ends a chain. As in
    // TWorkChain, a chain's first entry's previous entry is its last.
    struct DeferredWork
    {
        CRecordSetQueuedWorkItem* on = nullptr;
        ETask task = TaskNone;
        quint32 next = 0;
        quint32 prev = 0;
    };
    // A priority hint's match: a queued item, or work deferred onto one.
    struct HintMatch
    {
        CRecordSetQueuedWorkItem* item = nullptr;
        quint32 deferred = 0;
        qint32 value = 0;
    };
    // Which items a removal may drop: those of the kinds whose tag matches.
    struct RemovalScope
    {
        quint32 kinds = 0;
        quint8 tag = 0;
        bool everything = false;
    };

    // A request or a hint change noted while requests are held.
    struct HeldCall
    {
        bool isRequest = false;
        quint8 tag = 0;
        quint8 dropTag = 0;
        ERecordType type = RecordTypeNone;
        ETask task = TaskNone;
        CRecordSetWorkRequestPtr request;
        CRecordSetWorkPriorityHintPtr hint;
    };

    // Takes the lock once per record. A statistics record's statistics over its members are queued together:
    // the first waits for the members' work, the others for the first (see EnqueueWorkInSlices).
    // With a stop flag it runs on a work thread: no events, and it returns false once the flag is set.
    bool QueueMissingPropertyWorkOfKinds(CCmnProgressDialog* progress, quint8 tag, bool& computed,
                                         const std::atomic<bool>* stop);
    // QueueMissingPropertyWork on the GUI thread (no stop flag) or on a work thread; what a stop leaves unqueued
    // is queued at the next start.
    void QueueMissingWork(CCmnProgressDialog* progress, const std::atomic<bool>* stop);
    // The records of every kind, whose missing work the queueing goes through.
    int RecordTotal() const;
    // Run by each work thread before its loop: the worker that the start chose queues the missing work, then
    // ends the hold of requests that the start began.
    void QueueMissingWorkOfWorker(CRecordSetWorker& worker);
    // Where a slice of the queueing ends, the lock let go of: events on the GUI thread; on a work thread a pause
    // for the threads waiting for the lock, and whether to go on.
    bool EndQueueingSlice(const std::atomic<bool>* stop) const;
    // The budget of a slice: shorter on a work thread, where the window's thread may wait for the lock.
    qint64 QueueingSliceNanoseconds(const std::atomic<bool>* stop) const;
    // Queues a task whose prerequisites are too many for one hold of the lock (a statistics record over a
    // million animals): the item waits from the start, marked as being linked, and its prerequisites are
    // queued and linked in slices with events processed between them. Only keys are kept across slices; the
    // item itself is known to be alive through linkingItems. The further tasks (the record's other statistics
    // over the same members, whose prerequisites the keys cover too) are queued at once behind the first, so
    // that the members' work is linked once, not once per statistic. Takes the lock itself. False when stopped
    // (see EndQueueingSlice) before the item was linked whole: it is dropped then.
    bool EnqueueWorkInSlices(quint8 tag, ERecordType type, qint32 recordNumber, const QVector<ETask>& tasks,
                             const CWorkPropertyKeys& keys, const std::atomic<bool>* stop);
    // Appends the statistics over members of a statistics record's awaiting properties from an index on that
    // wait for the members read last and are not queued yet. Lock held.
    void GatherMemberStatistics(const CAwaitingMembers& awaitingMembers, const CRecordPropertyValues& values,
                                int from, qint32 number, QVector<ETask>& tasks) const;
    // Queues the work of a key's property if it awaits computation; the item computing it, or null.
    CRecordSetQueuedWorkItem* EnqueueKeyWork(quint8 tag, const CWorkPropertyKey& key);

    // Below, the caller holds the engine lock.
    void RequestWorkLocked(quint8 tag, ERecordType type, ETask task, const CRecordSetWorkRequestPtr& request,
                           quint8 dropTag, const CRecordSetWorkPriorityHintPtr& hint);
    // Forgets the held requests that a removal covers; returns whether there were any.
    bool DropHeldRequests(const RemovalScope& scope, ETask task = TaskNone,
                          const CRecordSetWorkRequestPtr* request = nullptr);
    // Queues calls to the receivers of the hints that match finished work; pins the entry for them if given.
    void NotifyRequesters(ERecordType type, qint32 recordNumber, ETask task, const CRecordSetWorkRequestPtr& request,
                          CRecordSetResultsCacheEntry* entry);
    CRecordSetQueuedWorkItem*& WorkList(ERecordType type, qint32 recordNumber);
    // The first item of a record's list, without making room for the lists: the window's requests look at list 0
    // before the document's work is queued.
    CRecordSetQueuedWorkItem* FirstInWorkList(ERecordType type, qint32 recordNumber) const
    {
        const CmnMappedArray<CRecordSetQueuedWorkItem*>& lists = workLists[type];
        return recordNumber >= 0 && size_t(recordNumber) < lists.Capacity() ? lists[size_t(recordNumber)] : nullptr;
    }
    // Makes room for as many lists as the type has records. Throws std::bad_alloc.
    void SizeWorkLists(ERecordType type);
    CRecordSetQueuedWorkItem* FindInWorkList(ERecordType type, qint32 recordNumber, ETask task) const;
    // The item that computes the task of the record: its own, or the one its deferred work waits for; or null.
    CRecordSetQueuedWorkItem* QueuedWork(ERecordType type, qint32 recordNumber, ETask task) const;
    // Notes the missing work of a record as waiting for the one item, in place of an item and a link of its
    // own; false where it cannot be (the record has deferred work already). Throws std::bad_alloc.
    bool DeferWork(ERecordType type, qint32 recordNumber, ETask task, CRecordSetQueuedWorkItem* on);
    // Room for count elements; the pages of new room are faulted in ahead while the missing work is queued.
    template <typename T>
    void ReserveFaultedAhead(CmnMappedArray<T>& array, size_t count);
    // At the finish of an item, its deferred work in the order noted: complete at once when the item's work
    // left it nothing to compute (its requesters are told), else queued after lastReleased (which it becomes)
    // with the item's dependents waiting for it too, as they would have waited for its own item.
    void ReleaseDeferredWork(CRecordSetQueuedWorkItem* finished, CRecordSetQueuedWorkItem*& lastReleased);
    // Forgets the work deferred onto an item, which goes with it.
    void DropDeferredWork(const CRecordSetQueuedWorkItem* item);
    // Forgets the record's deferred work.
    void DropDeferredWorkOf(ERecordType type, qint32 recordNumber);
    // Whether the scope covers all the work deferred onto the item.
    bool DeferredWorkCovered(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const;
    DeferredWork& DeferredAt(quint32 ref) { return deferredWork[ref >> 30][ref & DeferredNumberMask]; }
    const DeferredWork& DeferredAt(quint32 ref) const { return deferredWork[ref >> 30][ref & DeferredNumberMask]; }
    // The chain head of the work deferred onto the items of a record; null when there is none.
    quint32* DeferredHead(const CRecordSetQueuedWorkItem* item);
    void UnchainDeferred(quint32& head, quint32 ref);
    void ChainDeferred(quint32& head, quint32 ref, bool front);
    // Queues a task behind the property work it needs; null when the task has no state or sub-steps.
    CRecordSetQueuedWorkItem* EnqueueWork(quint8 tag, ERecordType type, qint32 recordNumber, ETask task,
                                          const CRecordSetWorkRequestPtr& request, bool usesBuffer);
    CRecordSetQueuedWorkItem* EnqueueWorkOfKeys(quint8 tag, ERecordType type, qint32 recordNumber, ETask task,
                                                const CRecordSetWorkRequestPtr& request, bool usesBuffer,
                                                const CWorkPropertyKeys& keys);
    // The same behind prerequisites already queued.
    CRecordSetQueuedWorkItem* EnqueueWorkOfPrerequisites(quint8 tag, ERecordType type, qint32 recordNumber, ETask task,
                                                         const CRecordSetWorkRequestPtr& request, bool usesBuffer,
                                                         const ItemPointers& prerequisites);
    // Queues the tasks after the first, those not queued yet, each waiting for the first's item alone.
    void EnqueueWorkBehind(quint8 tag, ERecordType type, qint32 recordNumber, const QVector<ETask>& tasks,
                           CRecordSetQueuedWorkItem* first);
    void EnqueuePrerequisiteWork(quint8 tag, const CWorkPropertyKeys& keys, ItemPointers& prerequisites);
    CRecordSetQueuedWorkItem* EnqueuePropertyWork(quint8 tag, ERecordType type, qint32 recordNumber, quint32 code);
    CRecordSetQueuedWorkItem* EnqueueWorkItem(quint8 tag, ERecordType type, qint32 recordNumber, ETask task,
                                              const CRecordSetWorkRequestPtr& request, bool usesBuffer, int units);
    // Fills the pools with at least so many spare nodes; throws std::bad_alloc.
    void ReserveNodes(int items, int links);
    // Links item to wait for prerequisite, with a link from the pool the caller reserved.
    void LinkPrerequisite(CRecordSetQueuedWorkItem* item, CRecordSetQueuedWorkItem* prerequisite);
    void LinkWorkPrerequisites(CRecordSetQueuedWorkItem* item, const ItemPointers& prerequisites);
    void ReleaseDependentWork(CRecordSetQueuedWorkItem* finished);
    bool Covers(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const;
    bool Covers(const RemovalScope& scope, int recordType, quint8 tag) const;
    bool DependentsCovered(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const;
    // Removes an item with its dependents, unless a dependent outside the scope needs it: then it stays as
    // engine work. Returns whether it was removed.
    bool RemoveWorkItem(CRecordSetQueuedWorkItem* item, const RemovalScope& scope);
    void RemoveItemAndDependents(CRecordSetQueuedWorkItem* item);
    void RemoveWorkOfKind(ERecordType type, const RemovalScope& scope);
    void RemoveWorkInList(ERecordType type, qint32 recordNumber, const RemovalScope& scope);
    void RecycleQueuedWorkItem(CRecordSetQueuedWorkItem* item);
    void UnlinkPrerequisite(CWorkPrerequisiteLink* link);
    // Returns whether the hints changed; reinstalling an equal hint changes nothing.
    bool SetWorkPriorityHintLocked(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint);
    // Moves hinted work ahead, in the order of the hint values; running work may have to give way.
    void ApplyPriorityHints(bool mayAbandon);
    void CollectMatchingQueuedWork(const CRecordSetWorkPriorityHint& hint, QVector<HintMatch>& matches) const;
    CRecordSetRunningWorkItem* RunningItemOf(const CRecordSetQueuedWorkItem* item) const;
    CRecordSetQueuedWorkItem* RetireRunningWorkItem(CRecordSetRunningWorkItem* running);
    void PushQueueFront(CRecordSetQueuedWorkItem* item);
    // Takes a running item from every worker that runs one of its sub-steps (their results are dropped) and
    // queues it again after the given item (at the head when null); it reruns from its first sub-step.
    void AbandonRunningItem(CRecordSetRunningWorkItem* runningItem, CRecordSetQueuedWorkItem* after);
    // Wakes as many waiting workers as sub-steps became runnable.
    void WakeIdleWorkers();
    // A work thread's loop: sub-steps until its stop flag is set.
    void RunWorkLoop(CRecordSetWorker& worker);
    // Waits, without the engine lock, while the short runners finish batches: returns true when they finished
    // none for a moment (one may have been preempted, or their sub-steps became long) and this worker is the one
    // to take over, false after a few moments (to look again whether more runners fit) or on the stop. Updates
    // the finished batches seen.
    bool StandBack(const CRecordSetWorker& worker, quint64& batchesSeen);
    // Whether a worker that runs short sub-steps should stand back for a moment before its next batch (and
    // again while the others finish batches): the others already run as many short batches as can overlap,
    // given how long their Work takes beside how long each holds the lock. More would only queue at the lock
    // (and take the holder's core).
    bool StandsBack(const CRecordSetWorker& worker) const;
    // How many workers may run short batches at once (all of them while the times are unknown); fewer while long
    // sub-steps run, whose runners need the lock too.
    qint64 ShortRunnersThatFit() const;
    // Notes a worker's batch: the lock time per sub-step (finishing and taking) and, for short batches, the
    // Work time per sub-step.
    void NoteBatch(CRecordSetWorker& worker, qint64 heldNanoseconds, int handled);
    qint64 OutstandingUnitsLocked() const;
    // Ends the round (see RoundShared) and lets go of the deferred work's entries when no work is left; lock held.
    void EndRoundWhenIdle();
    // Counts a queued item as hinted no more, when it leaves the queue; lock held.
    void ClearHinted(CRecordSetQueuedWorkItem* item);
    void LogRefusedTask(ETask task);

    // The run loop's steps, lock held: choose and create the next sub-step in a slot (false when none can
    // run), finish the one run (deliver, and complete the item after its last sub-step). Work runs without
    // the lock. TakeSubSteps fills the worker's batch: one sub-step, or several short ones while plenty are
    // queued, none of them holding the work buffer but the last. The time given is the steady clock read once
    // for the whole batch: reading it per sub-step cost more than an empty sub-step's bookkeeping.
    // With oneFromHead, the one sub-step at the queue's head (a worker helping the long ones, see RunWorkLoop).
    bool TakeSubSteps(CRecordSetWorker& worker, qint64 now, bool oneFromHead = false);
    bool TakeNextSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot, qint64 now, bool fromBack = false);
    static bool HandOutSubStep(CRecordSetRunningWorkItem* running, int& stage, int& subStep);
    static bool CanHandOutSubStep(const CRecordSetRunningWorkItem* running);
    void RunSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot);
    void FinishSubStep(CRecordSetWorker& worker, CRecordSetWorkerSlot& slot, qint64 now);
    // Touches the records of the next queued items, so that their steps, created one after the other under
    // the lock, do not each wait for memory.
    void PrefetchQueuedRecords(int count, bool fromBack) const;
    // Touches the memory of the next few queued items ahead of their turn on a single worker (RunQueuedWork),
    // a step further for each sub-step.
    void PrefetchQueueAhead() const;
    // Touches the items that the worker's batch will release when it finishes, before it does.
    void PrefetchDependents(const CRecordSetWorker& worker) const;
    // Takes a running item from the workers' slots, telling their steps to give up when asked.
    void DetachWorkers(CRecordSetRunningWorkItem* runningItem, bool abandon);
    void CompleteRunningItem(CRecordSetWorker& worker, CRecordSetRunningWorkItem* running, qint64 now);
    // Queued calls to the GUI thread; a refused call is logged.
    static void InvokeQueued(QObject* receiver, const char* slot);
    // Tells the listeners that no work is left, unless missing work is still being queued. Lock held.
    void TellAllWorkComplete();

    CRecordSet& recordSet;
    mutable CWorkEngineMutex mutex;
    std::condition_variable_any workAvailable;
    int idleWorkers = 0;
    // Workers standing back (see StandsBack), counted under the engine lock. They wait without it, on a mutex
    // of their own, and look at the finished batches every moment, so that they never make the runners wait
    // for the engine lock; the stop wakes them.
    std::mutex standBackMutex;
    std::condition_variable standBackEnded;
    int standingBack = 0;
    // Workers running batches of several short sub-steps, the batches they finished (changed under the engine
    // lock, read without it by the workers standing back), and the running means of those sub-steps' Work and
    // lock time (-1 unknown).
    int shortRunners = 0;
    // Workers running a long sub-step, or one from the head in place of standing back: while there are any, short
    // batches come from the queue's far end (see TakeSubSteps), unless hinted items are queued (so many).
    int longRunners = 0;
    // The long runners that help at the head: only the others keep more workers helping, so that helpers do not
    // keep each other at single sub-steps once no long ones are left.
    int helpingRunners = 0;
    int hintedQueued = 0;
    std::atomic<quint64> shortBatchesFinished{0};
    // The finished batches at which a worker standing back last took over from the runners.
    std::atomic<quint64> stallTakenOver{std::numeric_limits<quint64>::max()};
    qint64 shortWorkNanoseconds = -1;
    qint64 shortHeldNanoseconds = -1;
    // Sub-steps that became runnable since idle workers were last woken.
    qint64 runnableUnits = 0;
    // Touched on the GUI thread, and once the engine is handed over (see CRecordSet::TakeWorkEngine) by the
    // thread that frees it, whose destructor joins them.
    std::vector<std::unique_ptr<CRecordSetWorkThread>> threads;
    ItemList queue;
    ItemList itemPool;
    RunningList running;
    RunningList runningPool;
    qint64 waitingUnits = 0;
    qint64 queuedUnits = 0;
    qint64 runningUnits = 0;
    // The finished sub-steps of the running items, so that the outstanding units are known without walking
    // them (the status bar asks often, under the lock).
    qint64 runningFinishedUnits = 0;
    // By record, its work list. The room reads as empty lists until written: a million records' lists written
    // with nulls first (fresh pages) held the GUI thread for tens of milliseconds, and most stay empty (their
    // work is deferred).
    CmnMappedArray<CRecordSetQueuedWorkItem*> workLists[RecordTypeCount];
    // By record, its deferred work (room for the kind's count made when first needed, let go of when no work is
    // left), and the chain of the work deferred onto its items (likewise); the units of all deferred work. The
    // room reads as no work until written: a million entries written with zeros first (fresh pages) took a
    // tenth of the queueing's time.
    static constexpr quint32 DeferredNumberMask = (1u << 30) - 1;
    CmnMappedArray<DeferredWork> deferredWork[RecordTypeCount];
    CmnMappedArray<quint32> deferredHeads[RecordTypeCount];
    // While the missing work of a large record set is queued: what faults its memory in ahead.
    CWorkMemoryAhead* memoryAhead = nullptr;
    qint64 deferredUnits = 0;
    qint64 outstandingSnapshot = 0;
    qint64 queueingSliceNs = 10000000;
    int backgroundQueueingRecords = 65536;
    // The worker that queues the missing work before it runs any (null: none); whether some of it is not queued
    // yet (being queued on that worker, or left by a stop), which counts as an outstanding unit; and whether all
    // the queued work was complete meanwhile, which the queueing tells at its end when still so.
    const CRecordSetWorker* queueingWorker = nullptr;
    bool missingWorkLeft = false;
    bool completeWhileQueueing = false;
    LinkPool linkPool;
    // The items being linked in slices, innermost last; recycling one nulls its entry.
    QVarLengthArray<CRecordSetQueuedWorkItem*, 4> linkingItems;
    QVector<HintNode> hints;
    int holdDepth = 0;
    QVector<HeldCall> heldCalls;
    QVector<CRecordSetWorker*> workers;
    QList<QObject*> listeners;
    CRecordSetResultsCache cache;
    QSet<quint32> refusedTasks;
    void* workBuffer = nullptr;
    qint64 workBufferSize = 0;
    quint64 peakWorkBufferUse = 0;
    bool workBufferInUse = false;
    std::atomic<bool> computedResults{false};
    std::mutex idVectorMutex;
    QVector<QVector<qint32>> idVectorPool;
    struct RoundEntry
    {
        ETask task = TaskNone;
        std::shared_ptr<void> shared;
    };
    std::mutex roundMutex;
    std::vector<RoundEntry> roundShared;
};

// Holds the requests of a record set's engine (if it has one of this kind) for its lifetime.
class CWorkRequestHold
{
public:
    explicit CWorkRequestHold(const CRecordSet& recordSet);
    ~CWorkRequestHold();
    CWorkRequestHold(const CWorkRequestHold&) = delete;
    CWorkRequestHold& operator=(const CWorkRequestHold&) = delete;

private:
    CRecordSetWorkQueue* queue;
};

// The engine of a record set, or null when it has none of this kind.
CRecordSetWorkQueue* WorkQueueOf(const CRecordSet& recordSet);
// Gives the record set a new engine (replacing any) and returns it.
CRecordSetWorkQueue& InstallWorkQueue(CRecordSet& recordSet);
// Bytes held by the node arenas of all engines' queued items and prerequisite links.
qint64 WorkNodeArenaBytes();
