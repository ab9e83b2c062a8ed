#include "RecordSetWorkQueue.h"

#include "PropertyCodes.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkRequest.h"
#include "RecordSetWorkThread.h"
#include "StatisticCodes.h"
#include "SystemSettings.h"
#include "WorkNodeArena.h"

#include "CmnProgressDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using RecordChain = TWorkChain<CRecordSetQueuedWorkItem, &CRecordSetQueuedWorkItem::recordNext,
                               &CRecordSetQueuedWorkItem::recordPrev>;
using WaiterChain = TWorkChain<CWorkPrerequisiteLink, &CWorkPrerequisiteLink::waiterNext,
                               &CWorkPrerequisiteLink::waiterPrev>;
using DependentChain = TWorkChain<CWorkPrerequisiteLink, &CWorkPrerequisiteLink::dependentNext,
                                  &CWorkPrerequisiteLink::dependentPrev>;

// Spare nodes kept when the pools are trimmed gently.
constexpr int KeptSpareNodes = 1000;
// Recycled record-number vectors are at least this long; shorter ones are cheap to allocate.
constexpr int RecycledIdVectorCapacity = 4000;
// Running work younger than this gives way to hinted work; older work has too much to lose.
constexpr qint64 AbandonableMilliseconds = 200;
// A task waiting for more prerequisites than this is queued and linked in slices of the queueing's time budget;
// the clock is read every SliceCheckKeys keys. Linked at once, 20,000 held the GUI thread for tens of
// milliseconds on a busy machine.
constexpr int SlicedPrerequisiteCount = 4096;
constexpr int SliceCheckKeys = 64;
// Records' work lists made between two looks at the clock when the lists are sized.
constexpr int WorkListsPerStep = 4096;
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

qint64 SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 ElapsedMilliseconds(const CRecordSetRunningWorkItem* runningItem, qint64 now)
{
    return (now - runningItem->startedNanoseconds) / 1000000;
}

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

const ERecordType AllKinds[RecordTypeCount] = {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter,
                                               RecordTypeStats};

// Frees nodes from the head of a pool chained through next, a batch at a time: freeing a whole queue then takes
// the arena's lock once a batch, not once a node.
template <typename List>
void FreeFromPool(List& pool, int count)
{
    using Node = std::remove_pointer_t<decltype(pool.head)>;
    constexpr int Batch = 256;
    void* nodes[Batch];
    while (count > 0 && pool.head) {
        int n = 0;
        for (; n < Batch && count > 0 && pool.head; ++n, --count) {
            Node* node = pool.head;
            pool.Remove(node);
            node->~Node();
            nodes[n] = node;
        }
        Node::FreeMany(nodes, n);
    }
}

int TrimCount(int spare, int divisor)
{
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

// The clock of one slice of queueing the missing work. Slices end by the clock, not after so many records or
// keys: the same count takes many times longer when it page-faults fresh memory or the machine is loaded.
class CQueueingSlice
{
public:
    explicit CQueueingSlice(qint64 budgetNanoseconds)
        : budget(budgetNanoseconds)
    {
        clock.start();
    }
    bool Spent() const { return clock.nsecsElapsed() >= budget; }
    void Restart() { clock.restart(); }

private:
    QElapsedTimer clock;
    qint64 budget;
};

} // namespace

// Which members of a statistics record await the individual properties its statistics wait for. The animals'
// states are read in one pass over the animals, in slices, for all statistics records, not through the members of
// each, which was a pass over up to a million scattered records per record under one hold of the lock. Work done
// meanwhile only turns awaiting states present, which the look-up of each key still sees.
class CAwaitingMembers
{
public:
    // Reads the animals' states of every member property that a statistic of the statistics table waits for,
    // from the given animal on until the slice is spent; returns the first animal of the next slice, or 0 after
    // the last.
    qint32 ReadAnimals(const CRecordSet& recordSet, qint32 first, const CQueueingSlice& slice)
    {
        const CRecordPropertyTable& table = recordSet.PropertyTable(RecordTypeIndividual);
        if (first <= 1) {
            codes.clear();
            const CRecordPropertyTable& statsTable = recordSet.PropertyTable(RecordTypeStats);
            for (int index = 0; index < statsTable.Count() && codes.size() < MaxCodes; ++index) {
                const ETask task = ETask(PropertyGroupOfCode(RecordTypeStats, statsTable.DefinitionAt(index).code));
                if (TaskAnalysis(task) == TaskStatsRecordData && !codes.contains(MemberCode(task)))
                    codes.append(MemberCode(task));
            }
            animalBits.assign(codes.isEmpty() ? 0 : size_t(recordSet.RecordCount(RecordTypeIndividual)) + 1, 0);
            build = {};
        }
        int indexes[MaxCodes];
        for (int j = 0; j < codes.size(); ++j)
            indexes[j] = table.IndexOfCode(codes.at(j));
        const qint32 end = qint32(animalBits.size());
        qint32 animal = qMax(first, 1);
        for (; animal < end; ++animal) {
            // A slice reads at least MembersPerClockCheck animals, so that it always gets on.
            if (animal % MembersPerClockCheck == 0 && animal > first && slice.Spent())
                break;
            const CRecord* animalRecord = recordSet.Record(RecordTypeIndividual, animal);
            if (!animalRecord)
                continue;
            const CRecordPropertyValues& values = animalRecord->PropertyValues();
            quint32 bits = 0;
            for (int j = 0; j < codes.size(); ++j) {
                if (indexes[j] >= 0 && GetPropertyState(values, indexes[j]) == PropertyStateAwaiting)
                    bits |= 1u << j;
            }
            animalBits[size_t(animal)] = bits;
        }
        return animal < end ? animal : 0;
    }

    // Whether the awaiting states of the member property that a statistic waits for are known.
    bool Covers(ETask task) const { return codes.contains(MemberCode(task)); }

    // Builds the keys that the statistics record's listed statistics (all covered) wait for together: for each
    // member whose property of one of them is awaiting, one key per item computing them, so that a million
    // members cost a million keys however many statistics wait for them. Builds until the slice is spent
    // (false: call again after events, for the same property with the same keys, to go on) or the keys are
    // complete (true). A call for another property or other statistics, or for a record rebuilt meanwhile,
    // starts again from the first member.
    bool MemberKeys(const CRecordSet& recordSet, qint32 number, int property, const QVector<ETask>& tasks,
                    CWorkPropertyKeys& keys, const CQueueingSlice& slice)
    {
        quint32 wanted = 0;
        for (ETask task : tasks)
            wanted |= 1u << codes.indexOf(MemberCode(task));
        const CRecordStats* stats = recordSet.StatsRecord(number);
        const QVector<qint32>& members = stats->MemberList(OffspringAll);
        if (number != build.recordNumber || property != build.property || stats != build.record ||
            members.constData() != build.memberData || members.size() != build.memberCount ||
            wanted != build.wanted || build.next < 0) {
            build = {number, property, stats, members.constData(), members.size(), wanted, 0};
            keys.clear();
            keys.reserve(members.size());
        }
        // The wanted codes by the individual task computing them.
        QVarLengthArray<QPair<quint32, quint32>, MaxCodes> groupMasks;
        for (int j = 0; j < codes.size(); ++j) {
            if (!((wanted >> j) & 1u))
                continue;
            const quint32 group = PropertyGroupOfCode(RecordTypeIndividual, codes.at(j));
            auto found = std::find_if(groupMasks.begin(), groupMasks.end(),
                                      [group](const QPair<quint32, quint32>& entry) { return entry.first == group; });
            if (found == groupMasks.end())
                groupMasks.append({group, 1u << j});
            else
                found->second |= 1u << j;
        }
        const qint32 first = build.next;
        for (qint32 i = first; i < build.memberCount; ++i) {
            // At least MembersPerClockCheck members a call, so that the keys always get on.
            if (i % MembersPerClockCheck == 0 && i > first && slice.Spent()) {
                build.next = i;
                return false;
            }
            const qint32 member = members.at(i);
            const quint32 bits =
                member >= 1 && size_t(member) < animalBits.size() ? animalBits[size_t(member)] & wanted : 0;
            if (!bits)
                continue;
            for (const QPair<quint32, quint32>& entry : groupMasks) {
                if (const quint32 group = bits & entry.second)
                    keys.append({RecordTypeIndividual, member, codes.at(qCountTrailingZeroBits(group))});
            }
        }
        build.next = -1;
        return true;
    }

private:
    static constexpr int MaxCodes = 32;
    // Animals or members gone through between two looks at the clock.
    static constexpr qint32 MembersPerClockCheck = 256;

    static quint32 MemberCode(ETask task) { return task & TaskParameterMask & PropertyCodeGroupMask; }

    // The keys under way: whose they are, and the next member to look at (-1 once complete).
    struct KeysBuild
    {
        qint32 recordNumber = 0;
        int property = -1;
        const CRecordStats* record = nullptr;
        const qint32* memberData = nullptr;
        qint32 memberCount = 0;
        quint32 wanted = 0;
        qint32 next = -1;
    };

    // The member codes of the statistics table, by bit.
    QVector<quint32> codes;
    // By animal number, the bits of its awaiting properties.
    std::vector<quint32> animalBits;
    KeysBuild build;
};

void* CRecordSetQueuedWorkItem::operator new(std::size_t)
{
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

qint64 WorkNodeArenaBytes()
{
    return ItemArena().Bytes() + LinkArena().Bytes();
}

bool SpinToLock(std::mutex& mutex)
{
    // Up to a millisecond or so (a pause takes 10 to 50 ns): a batch of short sub-steps holds the lock for 50 to
    // 100 microseconds, and a waiter that gave up sleeps until the holder's wake-up reaches it, the lock idle
    // meanwhile. Over a million short items, waiters that gave up after some 50 microseconds left the lock idle
    // 40% of the time.
    constexpr int Tries = 1024;
    constexpr int PausesPerTry = 16;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (mutex.try_lock())
            return true;
        for (int pause = 0; pause < PausesPerTry; ++pause) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    return false;
}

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

CRecordSetWorkQueue::CRecordSetWorkQueue(CRecordSet& newRecordSet)
    : recordSet(newRecordSet)
    , mutex(newRecordSet.EngineMutex())
{
    // Without them every queued completion call fails at run time.
    RegisterWorkMetaTypes();
}

CRecordSetWorkQueue::~CRecordSetWorkQueue()
{
    StopWorkThreads();
    ClearWork();
    TrimFreeLists(1);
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
    if (dropTag != 0)
        RemoveWorkInList(type, 0, RemovalScope{1u << type, dropTag, false});
    // A duplicate is not queued again, but its requester's hint still goes in, so that it is notified too.
    try {
        bool queued = false;
        for (CRecordSetQueuedWorkItem* item = WorkList(type, 0); item && !queued; item = item->recordNext)
            queued = item->task == task && SameWorkRequest(item->request, request);
        const CRecordSetQueuedWorkItem* item =
            queued ? nullptr : EnqueueWork(tag, type, 0, task, request, TaskUsesWorkBuffer(task));
        const bool added = item;
        if (added) {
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

void CRecordSetWorkQueue::SetWorkPriorityHint(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint)
{
    CWorkEngineLocker locker(mutex);
    if (holdDepth > 0 && hint) {
        try {
            heldCalls.append(HeldCall{false, tag, 0, RecordTypeNone, TaskNone, {}, hint});
        } catch (const std::bad_alloc&) {
            qWarning("Out of memory: a priority hint was not installed");
        }
        return;
    }
    // A removed hint never reaches its receiver again, not even through a held call.
    if (!hint) {
        for (int i = heldCalls.size() - 1; i >= 0; --i) {
            HeldCall& call = heldCalls[i];
            if (call.tag != tag)
                continue;
            if (call.isRequest)
                call.hint.reset();
            else
                heldCalls.removeAt(i);
        }
    }
    SetWorkPriorityHintLocked(tag, hint);
}

void CRecordSetWorkQueue::BeginHoldingRequests()
{
    CWorkEngineLocker locker(mutex);
    ++holdDepth;
}

void CRecordSetWorkQueue::EndHoldingRequests()
{
    CWorkEngineLocker locker(mutex);
    if (holdDepth == 0 || --holdDepth > 0)
        return;
    const QVector<HeldCall> calls = std::move(heldCalls);
    heldCalls.clear();
    for (const HeldCall& call : calls) {
        if (!call.isRequest) {
            SetWorkPriorityHintLocked(call.tag, call.hint);
            continue;
        }
        // The requester was told to wait: if the answer is at hand after all, it hears so as from finished work.
        if (cache.Find(call.type, 0, call.task, call.request)) {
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
    for (CRecordSetQueuedWorkItem* item = WorkList(type, 0); item; item = item->recordNext) {
        if (item->task == task && Covers(scope, item) && SameWorkRequest(item->request, request)) {
            const bool removed = RemoveWorkItem(item, scope);
            EndRoundWhenIdle();
            return removed || held;
        }
    }
    return held;
}

void CRecordSetWorkQueue::RemoveWorkItemsOfKind(ERecordType type, quint8 tag)
{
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
    const RemovalScope scope{(1u << RecordTypeCount) - 1, tag, tag == 0};
    DropHeldRequests(scope);
    for (ERecordType type : AllKinds)
        RemoveWorkOfKind(type, scope);
    EndRoundWhenIdle();
}

void CRecordSetWorkQueue::QueueMissingPropertyWork(CCmnProgressDialog* progress)
{
    int total = 0;
    for (ERecordType type : AllKinds)
        total += recordSet.RecordCount(type);
    if (progress) {
        progress->setRange(0, total);
        QCoreApplication::processEvents();
        progress->setLabelText(QStringLiteral("Thinking..."));
    }
    // The first slice's clock starts here: whatever the caller did without processing events is not added to it.
    QCoreApplication::processEvents();
    const quint8 tag = recordSet.MissingRolesTag();
    bool computed = false;
    try {
        QueueMissingPropertyWorkOfKinds(progress, tag, computed);
    } catch (const std::bad_alloc&) {
        // What was queued stays queued; the rest is computed when the threads start again.
        qWarning("Out of memory: the work of missing properties was queued only in part");
    }
    if (progress) {
        progress->setValue(total);
        QCoreApplication::processEvents();
    }
    CWorkEngineLocker locker(mutex);
    if (computed)
        computedResults = true;
    outstandingSnapshot = OutstandingUnitsLocked();
    // Threads left running from an earlier start may be waiting.
    runnableUnits += queuedUnits;
    WakeIdleWorkers();
}

void CRecordSetWorkQueue::QueueMissingPropertyWorkOfKinds(CCmnProgressDialog* progress, quint8 tag, bool& computed)
{
    int done = 0;
    CWorkPropertyKeys keys;
    QVector<ETask> tasks;
    CAwaitingMembers awaitingMembers;
    CQueueingSlice sinceEvents(queueingSliceNs);
    // The progress moves on where events are processed anyway: setting it every hundred records made the modal
    // dialog lay its text out and process events thousands of times.
    const auto passEvents = [&] {
        if (progress)
            progress->setValue(done);
        QCoreApplication::processEvents();
        sinceEvents.Restart();
    };
    for (ERecordType type : AllKinds) {
        // Sized in steps: zeroing a million records' lists (fresh pages) at once held the GUI thread for 30-40 ms.
        for (bool sized = false; !sized;) {
            {
                CWorkEngineLocker locker(mutex);
                sized = SizeWorkLists(type, WorkListsPerStep);
            }
            if (sinceEvents.Spent())
                passEvents();
        }
        // The animals' states that the statistics records' statistics wait for, in slices.
        for (qint32 animal = type == RecordTypeStats && recordSet.RecordCount(type) > 0 ? 1 : 0; animal > 0;) {
            {
                CWorkEngineLocker locker(mutex);
                animal = awaitingMembers.ReadAnimals(recordSet, animal, sinceEvents);
            }
            if (sinceEvents.Spent())
                passEvents();
        }
        const CRecordPropertyTable& table = recordSet.PropertyTable(type);
        // The task of each property, decided once for the table instead of once per record.
        QVector<ETask> tasksOfIndexes(table.Count());
        for (int index = 0; index < table.Count(); ++index)
            tasksOfIndexes[index] = ETask(PropertyGroupOfCode(type, table.DefinitionAt(index).code));
        for (qint32 number = recordSet.RecordCount(type); number >= 1; --number) {
            ++done;
            // One lock per record, and events whenever the lock was held for a while: records whose properties
            // wait for many others (the statistics records over a million animals) take that long in a few
            // records, or even in one property, which is then queued in slices.
            QVector<ETask> slicedTasks;
            for (int index = 0, properties = 0;;) {
                {
                    CWorkEngineLocker locker(mutex);
                    const CRecord* record = recordSet.Record(type, number);
                    if (!record)
                        break;
                    const CRecordPropertyValues& values = record->PropertyValues();
                    properties = values.Count();
                    // The clock is read only after queueing: most properties cost a look at their state.
                    for (; (index = NextPropertyInState(values, PropertyStateAwaiting, index)) >= 0; ++index) {
                        computed = computed || type != RecordTypeStats;
                        const ETask task = index < tasksOfIndexes.size()
                                               ? tasksOfIndexes.at(index)
                                               : ETask(PropertyGroupOfCode(type, table.DefinitionAt(index).code));
                        if (task == TaskNone || FindInWorkList(type, number, task) ||
                            !HasWorkItemState(task, type, number, {}))
                            continue;
                        tasks.resize(0);
                        tasks.append(task);
                        if (type == RecordTypeStats && TaskAnalysis(task) == TaskStatsRecordData &&
                            awaitingMembers.Covers(task)) {
                            // Only the awaiting members' keys: not a key per member first, then filtered, which
                            // held the GUI thread for a million members. Built in slices with events between:
                            // after them this property is looked at again, and its keys go on where they were.
                            GatherMemberStatistics(awaitingMembers, values, index + 1, number, tasks);
                            if (!awaitingMembers.MemberKeys(recordSet, number, index, tasks, keys, sinceEvents))
                                break;
                        } else {
                            keys.clear();
                            WorkKindsForProperty(recordSet, type, number, task, {}, keys);
                        }
                        if (keys.size() > SlicedPrerequisiteCount) {
                            slicedTasks = tasks;
                            ++index;
                            break;
                        }
                        EnqueueWorkBehind(tag, type, number, tasks,
                                          EnqueueWorkOfKeys(tag, type, number, task, {}, false, keys));
                        if (sinceEvents.Spent()) {
                            ++index;
                            break;
                        }
                    }
                    if (index < 0)
                        index = properties;
                }
                if (!slicedTasks.isEmpty()) {
                    // Events first: the slice that built the keys may be spent, and the first linking slice
                    // takes a slice of its own (it sees what the events changed).
                    QCoreApplication::processEvents();
                    EnqueueWorkInSlices(tag, type, number, slicedTasks, keys);
                    slicedTasks.clear();
                    keys.clear();
                    keys.squeeze();
                    sinceEvents.Restart();
                }
                if (sinceEvents.Spent())
                    passEvents();
                if (index >= properties)
                    break;
            }
        }
    }
}

qint64 CRecordSetWorkQueue::OutstandingWorkUnits() const
{
    CWorkEngineLocker locker(mutex);
    return OutstandingUnitsLocked();
}

qint64 CRecordSetWorkQueue::TotalWorkUnits() const
{
    CWorkEngineLocker locker(mutex);
    return outstandingSnapshot;
}

void CRecordSetWorkQueue::TrimFreeLists(int divisor)
{
    CWorkEngineLocker locker(mutex);
    FreeFromPool(itemPool, TrimCount(itemPool.count, divisor));
    FreeFromPool(linkPool, TrimCount(linkPool.count, divisor));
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
    const int size = qMax(0, n) + 1;
    QVector<qint32> vector;
    {
        std::lock_guard<std::mutex> locker(idVectorMutex);
        // The first that fits without wasting half of it, else the smallest larger one.
        int chosen = -1;
        for (int i = 0; i < idVectorPool.size(); ++i) {
            const int capacity = idVectorPool.at(i).capacity();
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
    workBufferSize = buffer ? size : 0;
}

quint64 CRecordSetWorkQueue::PeakWorkBufferUse() const
{
    CWorkEngineLocker locker(mutex);
    return peakWorkBufferUse;
}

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
    if (queueMissingWork)
        QueueMissingPropertyWork(progress);
    const SystemSettings* settings = SystemSettings::Instance();
    const int count = ::WorkThreadCount(settings ? settings->workerThreadCount : 0, QThread::idealThreadCount());
    // Existing threads stay; the count never shrinks here.
    try {
        threads.reserve(size_t(count));
        while (int(threads.size()) < count) {
            auto thread = std::make_unique<CRecordSetWorkThread>(*this, int(threads.size()));
            {
                // Registered before it runs, so that a stop right after the start reaches it.
                CWorkEngineLocker locker(mutex);
                workers.append(&thread->Worker());
            }
            try {
                thread->Start();
            } catch (...) {
                CWorkEngineLocker locker(mutex);
                workers.removeOne(&thread->Worker());
                throw;
            }
            threads.push_back(std::move(thread));
        }
    } catch (const std::exception&) {
        qWarning("Only %d work threads could be started", int(threads.size()));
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
    bool stoodBack = false;
    quint64 batchesSeen = 0;
    while (!worker.stop) {
        // Again only while the runners get on: one whose batch turns out long must not hold the others back. While
        // long sub-steps run from the queue's head, the short ones have their runners at the far end, and a worker
        // that would stand back takes the next sub-step from the head instead: young families' walks waited there
        // while idle workers slept, and the old families' items were left to the end (see ShortRunnersThatFit).
        const bool standsBack = (!stoodBack || shortBatchesFinished != batchesSeen) && StandsBack(worker);
        const bool helpsHead = standsBack && longRunners > helpingRunners && queue.head;
        if (standsBack && !helpsHead) {
            batchesSeen = shortBatchesFinished;
            ++standingBack;
            locker.unlock();
            const bool stalled = StandBack(worker, batchesSeen);
            locker.lock();
            --standingBack;
            stoodBack = stalled;
            locked = SteadyNanoseconds();
            finished = 0;
            continue;
        }
        stoodBack = false;
        if (!TakeSubSteps(worker, locked, helpsHead)) {
            if (!worker.spentSteps.empty() || !worker.spentStates.empty()) {
                // Then it looks for work again: some may have come meanwhile, with nobody idle to wake.
                locker.unlock();
                worker.DeleteSpent();
                locker.lock();
                continue;
            }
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
    if (shortWorkNanoseconds < 0 || shortHeldNanoseconds <= 0)
        return workers.size();
    // While one batch's Work runs, so many others can pass through the lock, each also paying for the engine's
    // data that moves to its core at the hand-over, and one more: a runner whose batch is over waits for the
    // lock in turn, so that it is never idle (without that one, over the million short family items Work of 2.5
    // times the lock time left two runners, and the lock idle a fifth of the time).
    const qint64 perSubStep = shortHeldNanoseconds + HandOverNanoseconds / CRecordSetWorker::MaxBatch;
    // Beside long sub-steps the short runners keep to half the lock's time: the long ones' runners need it too
    // between their sub-steps, and over the million families they waited a third of their time behind the far
    // end's batches; the others help at the head (see RunWorkLoop).
    if (longRunners > 0)
        return qBound<qint64>(1, (shortWorkNanoseconds + perSubStep) / (2 * perSubStep), workers.size());
    return qMin<qint64>(workers.size(), 2 + shortWorkNanoseconds / perSubStep);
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
        __builtin_prefetch(workLists[waiters[i]->recordType].constData() + waiters[i]->recordNumber);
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

void CRecordSetWorkQueue::WakeIdleWorkers()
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

QVector<quint32> CRecordSetWorkQueue::StatisticCodesOfGroup(ERecordType type, quint32 group) const
{
    return ::StatisticCodesOfGroup(recordSet, type, group, recordSet.ComputeSettings().enabledStatistics);
}

void CRecordSetWorkQueue::ClearWork()
{
    CWorkEngineLocker locker(mutex);
    const RemovalScope everything{(1u << RecordTypeCount) - 1, 0, true};
    DropHeldRequests(everything);
    for (ERecordType type : AllKinds) {
        RemoveWorkOfKind(type, everything);
        workLists[type] = QVector<CRecordSetQueuedWorkItem*>();
    }
    cache.Clear();
    outstandingSnapshot = 0;
    EndRoundWhenIdle();
}

// ---------------------------------------------------------------------------------------------------------
// Queueing (lock held)

namespace {

// Drops the repeated entries of a list, keeping the first of each in its place: one sort of the entries with
// their positions, without an allocation per entry.
template <typename List>
void KeepFirstOfEach(List& items)
{
    const int count = int(items.size());
    std::vector<std::pair<quintptr, int>> sorted;
    sorted.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        sorted.emplace_back(quintptr(items[i]), i);
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> keep(size_t(count), false);
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i == 0 || sorted[i].first != sorted[i - 1].first)
            keep[size_t(sorted[i].second)] = true;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (keep[size_t(i)])
            items[kept++] = items[i];
    }
    items.resize(kept);
}

} // namespace

CRecordSetQueuedWorkItem*& CRecordSetWorkQueue::WorkList(ERecordType type, qint32 recordNumber)
{
    QVector<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    if (recordNumber >= lists.size())
        lists.resize(qMax(recordNumber, recordSet.RecordCount(type)) + 1);
    return lists[recordNumber];
}

bool CRecordSetWorkQueue::SizeWorkLists(ERecordType type, int mostAdded)
{
    // Reserved at the exact size first: growing allocates more, and squeezing that copied a million lists again.
    QVector<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    const int size = recordSet.RecordCount(type) + 1;
    if (lists.capacity() < size)
        lists.reserve(size);
    if (lists.size() < size) {
        lists.resize(lists.size() + qMin(size - lists.size(), qMax(mostAdded, 1)));
        if (lists.size() < size)
            return false;
    }
    lists.squeeze();
    return true;
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::FindInWorkList(ERecordType type, qint32 recordNumber,
                                                              ETask task) const
{
    const QVector<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    if (recordNumber >= lists.size())
        return nullptr;
    for (CRecordSetQueuedWorkItem* item = lists.at(recordNumber); item; item = item->recordNext) {
        if (item->task == task)
            return item;
    }
    return nullptr;
}

void CRecordSetWorkQueue::LogRefusedTask(ETask task)
{
    if (refusedTasks.contains(task))
        return;
    refusedTasks.insert(task);
    qWarning("Work of task 0x%08X was not queued: no analysis computes it, or it has nothing to compute",
             unsigned(task));
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueueWork(quint8 tag, ERecordType type, qint32 recordNumber,
                                                           ETask task, const CRecordSetWorkRequestPtr& request,
                                                           bool usesBuffer)
{
    if (recordNumber < 0 || recordNumber > recordSet.RecordCount(type))
        return nullptr;
    // A task without a state would leave the run loop nothing to run, and its item would never finish.
    if (!HasWorkItemState(task, type, recordNumber, request)) {
        LogRefusedTask(task);
        return nullptr;
    }
    CWorkPropertyKeys keys;
    WorkKindsForProperty(recordSet, type, recordNumber, task, request, keys);
    return EnqueueWorkOfKeys(tag, type, recordNumber, task, request, usesBuffer, keys);
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueueWorkOfKeys(quint8 tag, ERecordType type, qint32 recordNumber,
                                                                 ETask task, const CRecordSetWorkRequestPtr& request,
                                                                 bool usesBuffer, const CWorkPropertyKeys& keys)
{
    ItemPointers prerequisites;
    EnqueuePrerequisiteWork(tag, keys, prerequisites);
    const int units = WorkUnitsForTask(task, type, recordNumber, request);
    // Nothing is linked before every node is at hand, so that running out of memory leaves the lists whole.
    ReserveNodes(1, prerequisites.size());
    CRecordSetQueuedWorkItem* item = EnqueueWorkItem(tag, type, recordNumber, task, request, usesBuffer, units);
    LinkWorkPrerequisites(item, prerequisites);
    return item;
}

void CRecordSetWorkQueue::EnqueuePrerequisiteWork(quint8 tag, const CWorkPropertyKeys& keys,
                                                  ItemPointers& prerequisites)
{
    // Several properties of one record are usually computed by one item: wait for it once. A statistics record
    // waits for the items of thousands of individuals, so that beyond a few items the repeats are dropped at
    // the end in one sort: searching the list for each would take minutes at a million animals, and a set of
    // them costs an allocation and a scattered look-up for each.
    constexpr int kPrerequisitesSearched = 16;
    bool repeats = false;
    const CRecordSetQueuedWorkItem* last = nullptr;
    for (const CWorkPropertyKey& key : keys) {
        // The next property of the record that the last item computes (the family's pedigree figures of an
        // animal) needs no look at its state: it would only find that item again.
        if (last && last->recordNumber == key.recordNumber && last->recordType == key.type &&
            last->task == ETask(PropertyGroupOfCode(key.type, key.code)))
            continue;
        CRecordSetQueuedWorkItem* item = EnqueueKeyWork(tag, key);
        last = item;
        if (!item)
            continue;
        if (prerequisites.size() < kPrerequisitesSearched) {
            if (!std::count(prerequisites.cbegin(), prerequisites.cend(), item))
                prerequisites.append(item);
            continue;
        }
        prerequisites.append(item);
        repeats = true;
    }
    if (repeats)
        KeepFirstOfEach(prerequisites);
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueueKeyWork(quint8 tag, const CWorkPropertyKey& key)
{
    if (!IsValidRecordType(key.type) || key.recordNumber < 1 || key.recordNumber > recordSet.RecordCount(key.type))
        return nullptr;
    const int index = recordSet.PropertyTable(key.type).IndexOfCode(key.code);
    const CRecord* record = recordSet.Record(key.type, key.recordNumber);
    if (index < 0 || !record || GetPropertyState(record->PropertyValues(), index) != PropertyStateAwaiting)
        return nullptr;
    return EnqueuePropertyWork(tag, key.type, key.recordNumber, key.code);
}

void CRecordSetWorkQueue::GatherMemberStatistics(const CAwaitingMembers& awaitingMembers,
                                                 const CRecordPropertyValues& values, int from, qint32 number,
                                                 QVector<ETask>& tasks) const
{
    const CRecordPropertyTable& table = recordSet.PropertyTable(RecordTypeStats);
    for (int index = from; index < values.Count(); ++index) {
        if (GetPropertyState(values, index) != PropertyStateAwaiting)
            continue;
        const ETask task = ETask(PropertyGroupOfCode(RecordTypeStats, table.DefinitionAt(index).code));
        if (TaskAnalysis(task) == TaskStatsRecordData && !tasks.contains(task) && awaitingMembers.Covers(task) &&
            !FindInWorkList(RecordTypeStats, number, task) && HasWorkItemState(task, RecordTypeStats, number, {}))
            tasks.append(task);
    }
}

void CRecordSetWorkQueue::EnqueueWorkInSlices(quint8 tag, ERecordType type, qint32 recordNumber,
                                              const QVector<ETask>& tasks, const CWorkPropertyKeys& keys)
{
    CRecordSetQueuedWorkItem* item = nullptr;
    int depth = 0;
    {
        CWorkEngineLocker locker(mutex);
        const ETask task = tasks.constFirst();
        // Events processed since the keys were built may have queued it or changed the records.
        if (recordNumber > recordSet.RecordCount(type) || FindInWorkList(type, recordNumber, task) ||
            !HasWorkItemState(task, type, recordNumber, {}))
            return;
        const int units = WorkUnitsForTask(task, type, recordNumber, {});
        ReserveNodes(1, 0);
        item = EnqueueWorkItem(tag, type, recordNumber, task, {}, false, units);
        item->flags |= CRecordSetQueuedWorkItem::Linking;
        item->place = CRecordSetQueuedWorkItem::Waiting;
        waitingUnits += units;
        linkingItems.append(item);
        depth = linkingItems.size();
        EnqueueWorkBehind(tag, type, recordNumber, tasks, item);
    }
    try {
        for (int first = 0; first < keys.size();) {
            {
                CWorkEngineLocker locker(mutex);
                // Removed meanwhile (with everything, or as the dependent of removed work): nothing to link.
                if (!linkingItems.at(depth - 1))
                    break;
                // At least SliceCheckKeys keys a slice, so that it always gets on.
                const CQueueingSlice held(queueingSliceNs);
                do {
                    const int last = qMin<int>(keys.size(), first + SliceCheckKeys);
                    ReserveNodes(0, last - first);
                    for (; first < last; ++first) {
                        CRecordSetQueuedWorkItem* prerequisite = EnqueueKeyWork(tag, keys.at(first));
                        if (!prerequisite)
                            continue;
                        // Several keys of one record are usually computed by one item: link it once.
                        const CWorkPrerequisiteLink* tail = DependentChain::Tail(prerequisite->dependents);
                        if (tail && tail->waiter == item)
                            continue;
                        LinkPrerequisite(item, prerequisite);
                    }
                } while (first < keys.size() && !held.Spent());
            }
            QCoreApplication::processEvents();
        }
    } catch (const std::bad_alloc&) {
        // A half-linked item could run before its prerequisites: drop it, so that the lists stay whole.
        CWorkEngineLocker locker(mutex);
        if (linkingItems.at(depth - 1))
            RemoveItemAndDependents(item);
        linkingItems.removeLast();
        throw;
    }
    CWorkEngineLocker locker(mutex);
    if (linkingItems.at(depth - 1)) {
        item->flags &= ~CRecordSetQueuedWorkItem::Linking;
        // Every prerequisite may have finished meanwhile.
        if (!item->prerequisites) {
            waitingUnits -= item->units;
            queue.PushBack(item);
            queuedUnits += item->units;
            item->place = CRecordSetQueuedWorkItem::Queued;
        }
    }
    linkingItems.removeLast();
}

void CRecordSetWorkQueue::EnqueueWorkBehind(quint8 tag, ERecordType type, qint32 recordNumber,
                                            const QVector<ETask>& tasks, CRecordSetQueuedWorkItem* first)
{
    const ItemPointers prerequisites{first};
    for (int i = 1; i < tasks.size(); ++i) {
        const ETask task = tasks.at(i);
        if (FindInWorkList(type, recordNumber, task) || !HasWorkItemState(task, type, recordNumber, {}))
            continue;
        ReserveNodes(1, 1);
        LinkWorkPrerequisites(EnqueueWorkItem(tag, type, recordNumber, task, {}, false,
                                              WorkUnitsForTask(task, type, recordNumber, {})),
                              prerequisites);
    }
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueuePropertyWork(quint8 tag, ERecordType type, qint32 recordNumber,
                                                                   quint32 code)
{
    const ETask task = ETask(PropertyGroupOfCode(type, code));
    if (task == TaskNone)
        return nullptr;
    if (CRecordSetQueuedWorkItem* item = FindInWorkList(type, recordNumber, task))
        return item;
    return EnqueueWork(tag, type, recordNumber, task, {}, false);
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueueWorkItem(quint8 tag, ERecordType type, qint32 recordNumber,
                                                               ETask task, const CRecordSetWorkRequestPtr& request,
                                                               bool usesBuffer, int units)
{
    CRecordSetQueuedWorkItem* item = itemPool.head;
    itemPool.Remove(item);
    item->task = task;
    item->recordNumber = recordNumber;
    item->tag = tag;
    item->recordType = quint8(type);
    item->units = units;
    item->request = request;
    item->flags = usesBuffer ? CRecordSetQueuedWorkItem::UsesWorkBuffer : 0;
    item->place = CRecordSetQueuedWorkItem::Detached;
    RecordChain::PushFront(WorkList(type, recordNumber), item);
    return item;
}

void CRecordSetWorkQueue::ReserveNodes(int items, int links)
{
    while (itemPool.count < items)
        itemPool.PushFront(new CRecordSetQueuedWorkItem);
    while (linkPool.count < links)
        linkPool.PushFront(new CWorkPrerequisiteLink);
}

void CRecordSetWorkQueue::LinkPrerequisite(CRecordSetQueuedWorkItem* item, CRecordSetQueuedWorkItem* prerequisite)
{
    CWorkPrerequisiteLink* link = linkPool.head;
    linkPool.Remove(link);
    link->waiter = item;
    link->prerequisite = prerequisite;
    WaiterChain::PushBack(item->prerequisites, link);
    DependentChain::PushBack(prerequisite->dependents, link);
}

void CRecordSetWorkQueue::LinkWorkPrerequisites(CRecordSetQueuedWorkItem* item, const ItemPointers& prerequisites)
{
    if (prerequisites.isEmpty()) {
        queue.PushBack(item);
        queuedUnits += item->units;
        item->place = CRecordSetQueuedWorkItem::Queued;
        return;
    }
    for (CRecordSetQueuedWorkItem* prerequisite : prerequisites)
        LinkPrerequisite(item, prerequisite);
    waitingUnits += item->units;
    item->place = CRecordSetQueuedWorkItem::Waiting;
}

void CRecordSetWorkQueue::UnlinkPrerequisite(CWorkPrerequisiteLink* link)
{
    WaiterChain::Remove(link->waiter->prerequisites, link);
    DependentChain::Remove(link->prerequisite->dependents, link);
    link->waiter = nullptr;
    link->prerequisite = nullptr;
    linkPool.PushFront(link);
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

bool CRecordSetWorkQueue::Covers(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const
{
    return Covers(scope, item->recordType, item->tag);
}

bool CRecordSetWorkQueue::Covers(const RemovalScope& scope, int recordType, quint8 tag) const
{
    if (scope.everything)
        return true;
    return (scope.kinds & (1u << recordType)) && (scope.tag == recordSet.MatchAnyTag() || tag == scope.tag);
}

bool CRecordSetWorkQueue::DependentsCovered(const RemovalScope& scope, const CRecordSetQueuedWorkItem* item) const
{
    if (scope.everything)
        return true;
    for (const CWorkPrerequisiteLink* link = item->dependents; link; link = link->dependentNext) {
        if (!Covers(scope, link->waiter) || !DependentsCovered(scope, link->waiter))
            return false;
    }
    return true;
}

bool CRecordSetWorkQueue::RemoveWorkItem(CRecordSetQueuedWorkItem* item, const RemovalScope& scope)
{
    // Another requester's work still waits for it: keep it as the engine's own work.
    if (!DependentsCovered(scope, item)) {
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
        CRecordSetRunningWorkItem* runningItem = RunningItemOf(item);
        DetachWorkers(runningItem, true);
        RetireRunningWorkItem(runningItem);
    }
    while (item->prerequisites)
        UnlinkPrerequisite(item->prerequisites);
    while (item->dependents)
        RemoveItemAndDependents(item->dependents->waiter);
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
    for (int number = 0; number < workLists[type].size(); ++number)
        RemoveWorkInList(type, number, scope);
}

void CRecordSetWorkQueue::RemoveWorkInList(ERecordType type, qint32 recordNumber, const RemovalScope& scope)
{
    const QVector<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    if (recordNumber >= lists.size() || !lists.at(recordNumber))
        return;
    ItemPointers matching;
    for (CRecordSetQueuedWorkItem* item = lists.at(recordNumber); item; item = item->recordNext) {
        if (Covers(scope, item))
            matching.append(item);
    }
    // Removing one item may remove others of the list as its dependents; those are back in the pool.
    for (CRecordSetQueuedWorkItem* item : matching) {
        if (item->place != CRecordSetQueuedWorkItem::InPool)
            RemoveWorkItem(item, scope);
    }
}

void CRecordSetWorkQueue::RecycleQueuedWorkItem(CRecordSetQueuedWorkItem* item)
{
    RecordChain::Remove(workLists[item->recordType][item->recordNumber], item);
    while (item->prerequisites)
        UnlinkPrerequisite(item->prerequisites);
    item->request.reset();
    item->place = CRecordSetQueuedWorkItem::InPool;
    if (item->flags & CRecordSetQueuedWorkItem::Linking)
        std::replace(linkingItems.begin(), linkingItems.end(), item, static_cast<CRecordSetQueuedWorkItem*>(nullptr));
    item->flags = 0;
    itemPool.PushFront(item);
}

// ---------------------------------------------------------------------------------------------------------
// Priority hints (lock held)

bool CRecordSetWorkQueue::SetWorkPriorityHintLocked(quint8 tag, const CRecordSetWorkPriorityHintPtr& hint)
{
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
        if (installed == hint || *installed == *hint)
            return false;
        hints.removeAt(found);
        // Results the requester no longer looks at need not wait for it.
        cache.ReleasePins(tag, [&hint](const CRecordSetResultsCacheEntry& entry) {
            return !hint->Matches(entry.recordType, entry.recordNumber, entry.task, entry.request);
        });
    }
    hints.prepend(HintNode{tag, hint});
    ApplyPriorityHints(true);
    return true;
}

void CRecordSetWorkQueue::CollectMatchingQueuedWork(const CRecordSetWorkPriorityHint& hint,
                                                    QVector<QPair<CRecordSetQueuedWorkItem*, qint32>>& matches) const
{
    const ERecordType type = hint.RecordType();
    if (!IsValidRecordType(type))
        return;
    const QVector<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    for (const CWorkIdPair& pair : hint.IdPairs()) {
        if (pair.first < 0 || pair.first >= lists.size())
            continue;
        for (CRecordSetQueuedWorkItem* item = lists.at(pair.first); item; item = item->recordNext) {
            if (hint.MatchesTaskAndRequest(item->task, item->request))
                matches.append(qMakePair(item, pair.second));
        }
    }
}

void CRecordSetWorkQueue::ApplyPriorityHints(bool mayAbandon)
{
    using Match = QPair<CRecordSetQueuedWorkItem*, qint32>;
    QVector<Match> matches;
    for (const HintNode& node : qAsConst(hints))
        CollectMatchingQueuedWork(*node.hint, matches);
    if (matches.isEmpty())
        return;
    // One entry per item, with its smallest value; then smallest values first.
    std::sort(matches.begin(), matches.end());
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [](const Match& a, const Match& b) { return a.first == b.first; }),
                  matches.end());
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.second < b.second; });

    bool moved = false;
    CRecordSetQueuedWorkItem* lastMoved = nullptr;
    QVector<CRecordSetQueuedWorkItem*> handled;
    // Entries appended for prerequisites are walked after the sorted ones, in the order appended.
    for (int i = 0; i < matches.size(); ++i) {
        CRecordSetQueuedWorkItem* item = matches.at(i).first;
        if (item->flags & CRecordSetQueuedWorkItem::Handled)
            continue;
        item->flags |= CRecordSetQueuedWorkItem::Handled;
        handled.append(item);
        switch (item->place) {
        case CRecordSetQueuedWorkItem::Waiting:
            // Its prerequisites run first, and release it first.
            for (CWorkPrerequisiteLink* link = item->prerequisites; link; link = link->waiterNext) {
                DependentChain::Remove(link->prerequisite->dependents, link);
                DependentChain::PushFront(link->prerequisite->dependents, link);
                matches.append(qMakePair(link->prerequisite, 2));
            }
            break;
        case CRecordSetQueuedWorkItem::Queued:
            queue.Remove(item);
            queue.InsertAfter(lastMoved, item);
            lastMoved = item;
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
            CRecordSetRunningWorkItem* next = runningItem->next;
            CRecordSetQueuedWorkItem* item = runningItem->item;
            if (!(item->flags & (CRecordSetQueuedWorkItem::Handled | CRecordSetQueuedWorkItem::UsesWorkBuffer)) &&
                ElapsedMilliseconds(runningItem, now) < AbandonableMilliseconds) {
                AbandonRunningItem(runningItem, lastMoved);
                lastMoved = item;
            }
            runningItem = next;
        }
    }
    for (CRecordSetQueuedWorkItem* item : qAsConst(handled))
        item->flags &= ~CRecordSetQueuedWorkItem::Handled;
    if (moved)
        WakeIdleWorkers();
}

// ---------------------------------------------------------------------------------------------------------
// Running work (lock held)

CRecordSetRunningWorkItem* CRecordSetWorkQueue::RunningItemOf(const CRecordSetQueuedWorkItem* item) const
{
    for (CRecordSetRunningWorkItem* runningItem = running.head; runningItem; runningItem = runningItem->next) {
        if (runningItem->item == item)
            return runningItem;
    }
    return nullptr;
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

qint64 CRecordSetWorkQueue::OutstandingUnitsLocked() const
{
    return waitingUnits + queuedUnits + runningUnits - runningFinishedUnits;
}

void CRecordSetWorkQueue::EndRoundWhenIdle()
{
    if (waitingUnits != 0 || queuedUnits != 0 || runningUnits != 0)
        return;
    // Steps still holding the data keep it until they are deleted; it is let go of outside the round's lock.
    std::vector<RoundEntry> ended;
    {
        std::lock_guard<std::mutex> locker(roundMutex);
        ended.swap(roundShared);
    }
}

void CRecordSetWorkQueue::ClearHinted(CRecordSetQueuedWorkItem* item)
{
    if (item->flags & CRecordSetQueuedWorkItem::Hinted) {
        item->flags &= ~CRecordSetQueuedWorkItem::Hinted;
        --hintedQueued;
    }
}

bool CRecordSetWorkQueue::CanHandOutSubStep(const CRecordSetRunningWorkItem* runningItem)
{
    const int stages = runningItem->stagePlan.size();
    const int current = runningItem->currentStage;
    if (current >= stages)
        return false;
    return runningItem->nextSubStep < runningItem->stagePlan.at(current)
        || (current + 1 < stages && runningItem->finishedPerStage.at(current) == runningItem->stagePlan.at(current));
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
    __builtin_prefetch(workLists[chosen->item->recordType].constData() + chosen->item->recordNumber);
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
        for (QObject* listener : qAsConst(listeners))
            InvokeQueued(listener, "Slot_AllWorkComplete");
    }
}

void CRecordSetWorkQueue::NotifyRequesters(ERecordType type, qint32 recordNumber, ETask task,
                                           const CRecordSetWorkRequestPtr& request, CRecordSetResultsCacheEntry* entry)
{
    for (const HintNode& node : qAsConst(hints)) {
        // A notified requester will ask again: its result stays until it does.
        if (node.hint->NotifyWorkCompleted(type, recordNumber, task, request) && entry)
            CRecordSetResultsCache::Pin(entry, node.tag);
    }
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

CWorkRequestHold::CWorkRequestHold(const CRecordSet& recordSet)
    : queue(WorkQueueOf(recordSet))
{
    if (queue)
        queue->BeginHoldingRequests();
}

CWorkRequestHold::~CWorkRequestHold()
{
    if (queue)
        queue->EndHoldingRequests();
}

CRecordSetWorkQueue* WorkQueueOf(const CRecordSet& recordSet)
{
    return dynamic_cast<CRecordSetWorkQueue*>(recordSet.WorkEngine());
}

CRecordSetWorkQueue& InstallWorkQueue(CRecordSet& recordSet)
{
    auto* queue = new CRecordSetWorkQueue(recordSet);
    recordSet.SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine>(queue));
    return *queue;
}
