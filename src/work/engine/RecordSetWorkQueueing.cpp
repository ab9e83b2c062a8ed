#include "RecordSetWorkQueuePrivate.h"

#include "ChunkThreads.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"

#include "CmnMappedArray.h"
#include "CmnProgressDialog.h"

#include <QCoreApplication>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <time.h>

namespace {

// A task waiting for more prerequisites than this is queued and linked in slices of the queueing's time budget;
// the clock is read every SliceCheckKeys keys. Linked at once, 20,000 held the GUI thread for tens of
// milliseconds on a busy machine.
constexpr int SlicedPrerequisiteCount = 4096;
constexpr int SliceCheckKeys = 64;
// Records queued under one hold of the lock, at most.
constexpr int RecordsPerLock = 64;
// From this many records on, the work's memory is faulted in ahead while the missing work is queued.
constexpr int MemoryAheadRecords = 65536;
// Between two slices of the queueing on a work thread, the lock is left to its waiters for a pause, and for more
// while one still sleeps for it, up to so many pauses.
constexpr int HandOverPauseMicroseconds = 100;
constexpr int MaxHandOverPauses = 20;
// A slice of the queueing on a work thread holds the lock at most so long (to the coarse clock's next tick): the
// window's thread may wait for it.
constexpr qint64 WorkThreadSliceNanoseconds = 1000000;

// The clock of one slice of queueing the missing work. Slices end by the clock, not after so many records or
// keys: the same count takes many times longer when it page-faults fresh memory or the machine is loaded. The
// clock is the system's coarse one (a few milliseconds' resolution, a slice ends that much later): the queueing
// looks at it after every record, and the precise clock, at 30 ns a read, took a sixth of its time.
class CQueueingSlice
{
public:
    explicit CQueueingSlice(qint64 budgetNanoseconds)
        : budget(budgetNanoseconds), start(Now())
    {
    }
    bool Spent() const { return Now() - start >= budget; }
    void Restart() { start = Now(); }

private:
    static qint64 Now()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    qint64 budget;
    qint64 start;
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
            // Fresh room that reads as zeros: written with zeros first, its fresh pages held the GUI thread.
            animalBits = CmnMappedArray<quint32>();
            animalCount = codes.isEmpty() ? 0 : recordSet.RecordCount(RecordTypeIndividual) + 1;
            animalBits.Reserve(size_t(animalCount));
            build = {};
        }
        int indexes[MaxCodes];
        for (int j = 0; j < codes.size(); ++j)
            indexes[j] = table.IndexOfCode(codes.at(j));
        const qint32 end = animalCount;
        const QVector<CRecord*>& animals = recordSet.RecordVector(RecordTypeIndividual);
        const int codeCount = codes.size();
        // A block of animals at a time, in chunks on a few threads, each animal's bits written by one: the reads
        // wait for scattered records, which several cores wait for side by side. The caller's hold of the lock
        // covers the helpers' reads. At least one block a slice, so that it always gets on.
        qint32 animal = qMax(first, 1);
        while (animal < end) {
            const qint32 base = animal - 1;
            const int block = qMin(end - animal, AnimalsPerBlock);
            CChunkThreads chunks(block, AnimalsPerChunk);
            const bool read = chunks.Run(ChunkThreadCount(block, AnimalsPerChunk, MaxReadThreads), nullptr,
                                         [&](int, int from, int to, CWorkProgressPacer*) {
                for (qint32 number = base + from; number <= base + to; ++number) {
                    PrefetchRecordsAhead(animals, number, true);
                    const CRecord* animalRecord = animals.at(number);
                    if (!animalRecord)
                        continue;
                    const CRecordPropertyValues& values = animalRecord->PropertyValues();
                    quint32 bits = 0;
                    for (int j = 0; j < codeCount; ++j) {
                        if (indexes[j] >= 0 && GetPropertyState(values, indexes[j]) == PropertyStateAwaiting)
                            bits |= 1u << j;
                    }
                    animalBits[size_t(number)] = bits;
                }
            });
            if (!read)
                throw std::bad_alloc();
            animal += block;
            if (slice.Spent())
                break;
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
                member >= 1 && member < animalCount ? animalBits[size_t(member)] & wanted : 0;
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
    // Members gone through between two looks at the clock.
    static constexpr qint32 MembersPerClockCheck = 256;
    // Animals whose states are read between two looks at the clock, in chunks of so many on at most so many
    // threads.
    static constexpr int AnimalsPerBlock = 65536;
    static constexpr int AnimalsPerChunk = 8192;
    static constexpr int MaxReadThreads = 4;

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
    // By animal number (below animalCount), the bits of its awaiting properties.
    CmnMappedArray<quint32> animalBits;
    qint32 animalCount = 0;
    KeysBuild build;
};

// ---------------------------------------------------------------------------------------------------------
// Queueing the missing work (GUI thread, or the first work thread of a start)

int CRecordSetWorkQueue::RecordTotal() const
{
    int total = 0;
    for (ERecordType type : AllKinds)
        total += recordSet.RecordCount(type);
    return total;
}

void CRecordSetWorkQueue::QueueMissingPropertyWork(CCmnProgressDialog* progress)
{
    QueueMissingWork(progress, nullptr);
}

void CRecordSetWorkQueue::QueueMissingWork(CCmnProgressDialog* progress, const std::atomic<bool>* stop)
{
    const int total = RecordTotal();
    if (progress) {
        progress->setRange(0, total);
        QCoreApplication::processEvents();
        progress->setLabelText(QStringLiteral("Thinking..."));
    }
    // The first slice's clock starts here: whatever the caller did without processing events is not added to it.
    if (!stop)
        QCoreApplication::processEvents();
    const quint8 tag = recordSet.MissingRolesTag();
    bool computed = false;
    bool whole = false;
    std::optional<CWorkMemoryAhead> ahead;
    if (total >= MemoryAheadRecords) {
        ahead.emplace();
        CWorkEngineLocker locker(mutex);
        memoryAhead = &*ahead;
    }
    try {
        whole = QueueMissingPropertyWorkOfKinds(progress, tag, computed, stop);
    } catch (const std::bad_alloc&) {
        // What was queued stays queued; the rest is computed when the threads start again.
        qWarning("Out of memory: the work of missing properties was queued only in part");
    }
    {
        CWorkEngineLocker locker(mutex);
        memoryAhead = nullptr;
    }
    ahead.reset();
    if (progress) {
        progress->setValue(total);
        QCoreApplication::processEvents();
    }
    CWorkEngineLocker locker(mutex);
    // What a stop left is queued at the next start; after running out of memory, as before, only when asked.
    missingWorkLeft = !whole && stop && *stop;
    if (computed)
        computedResults = true;
    outstandingSnapshot = OutstandingUnitsLocked();
    // On a work thread the missing work counted as outstanding until now: nothing left is the end of the work.
    if ((completeWhileQueueing || stop) && OutstandingUnitsLocked() == 0)
        TellAllWorkComplete();
    // Threads left running from an earlier start may be waiting.
    runnableUnits += queuedUnits;
    WakeIdleWorkers();
}

void CRecordSetWorkQueue::QueueMissingWorkOfWorker(CRecordSetWorker& worker)
{
    {
        CWorkEngineLocker locker(mutex);
        if (queueingWorker != &worker)
            return;
    }
    {
        const CWorkEngineReadingScope reading;
        QueueMissingWork(nullptr, &worker.stop);
        CWorkEngineLocker locker(mutex);
        queueingWorker = nullptr;
    }
    // Held requests are replayed under both locks.
    EndHoldingRequests();
}

qint64 CRecordSetWorkQueue::QueueingSliceNanoseconds(const std::atomic<bool>* stop) const
{
    return stop ? qMin(queueingSliceNs, WorkThreadSliceNanoseconds) : queueingSliceNs;
}

bool CRecordSetWorkQueue::EndQueueingSlice(const std::atomic<bool>* stop) const
{
    if (!stop) {
        QCoreApplication::processEvents();
        return true;
    }
    // The queueing takes the lock again at once: a waiter woken by its release, the window's thread asking for
    // work, would find it taken again, slice after slice. It gets in while the queueing sleeps.
    for (int paused = 0; paused < MaxHandOverPauses && (paused == 0 || mutex.HasBlockedWaiters()); ++paused)
        std::this_thread::sleep_for(std::chrono::microseconds(HandOverPauseMicroseconds));
    return !*stop;
}

bool CRecordSetWorkQueue::QueueMissingPropertyWorkOfKinds(CCmnProgressDialog* progress, quint8 tag, bool& computed,
                                                          const std::atomic<bool>* stop)
{
    int done = 0;
    CWorkPropertyKeys keys;
    ItemPointers prerequisites;
    QVector<ETask> tasks;
    CAwaitingMembers awaitingMembers;
    CQueueingSlice sinceEvents(QueueingSliceNanoseconds(stop));
    // The progress moves on where events are processed anyway: setting it every hundred records made the modal
    // dialog lay its text out and process events thousands of times.
    const auto endSlice = [&] {
        if (progress)
            progress->setValue(done);
        const bool goOn = EndQueueingSlice(stop);
        sinceEvents.Restart();
        return goOn;
    };
    for (ERecordType type : AllKinds) {
        {
            CWorkEngineLocker locker(mutex);
            SizeWorkLists(type);
        }
        // The animals' states that the statistics records' statistics wait for, in slices.
        for (qint32 animal = type == RecordTypeStats && recordSet.RecordCount(type) > 0 ? 1 : 0; animal > 0;) {
            {
                CWorkEngineLocker locker(mutex);
                animal = awaitingMembers.ReadAnimals(recordSet, animal, sinceEvents);
            }
            if (sinceEvents.Spent() && !endSlice())
                return false;
        }
        const CRecordPropertyTable& table = recordSet.PropertyTable(type);
        // The task of each property, decided once for the table instead of once per record.
        QVector<ETask> tasksOfIndexes(table.Count());
        for (int index = 0; index < table.Count(); ++index)
            tasksOfIndexes[index] = ETask(PropertyGroupOfCode(type, table.DefinitionAt(index).code));
        const QVector<CRecord*>& records = recordSet.RecordVector(type);
        // The lock is let go of every few records, and for events whenever it was held for a while: records
        // whose properties wait for many others (the statistics records over a million animals) take that long
        // in a few records, or even in one property, which is then queued in slices. Taken for each record, it
        // cost a tenth of the queueing's time.
        CWorkEngineLocker locker(mutex);
        for (qint32 number = recordSet.RecordCount(type); number >= 1; --number) {
            ++done;
            // From the last record down: the records and their values lie scattered in memory.
            PrefetchRecordsAhead(records, number, true, false, -1);
            if (number % RecordsPerLock == 0) {
                locker.unlock();
                locker.lock();
            }
            QVector<ETask> slicedTasks;
            for (int index = 0, properties = 0;;) {
                {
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
                        if (task == TaskNone || QueuedWork(type, number, task) ||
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
                        prerequisites.clear();
                        EnqueuePrerequisiteWork(tag, keys, prerequisites);
                        // Work that waits for one item alone (an animal's copy of its family's values) is
                        // deferred onto it, without an item of its own.
                        if (tasks.size() > 1 || prerequisites.size() != 1 ||
                            !DeferWork(type, number, task, prerequisites.first()))
                            EnqueueWorkBehind(tag, type, number, tasks,
                                              EnqueueWorkOfPrerequisites(tag, type, number, task, {}, false,
                                                                         prerequisites));
                        if (sinceEvents.Spent()) {
                            ++index;
                            break;
                        }
                    }
                    if (index < 0)
                        index = properties;
                }
                if (!slicedTasks.isEmpty()) {
                    locker.unlock();
                    // Events first: the slice that built the keys may be spent, and the first linking slice
                    // takes a slice of its own (it sees what the events changed).
                    if (!EndQueueingSlice(stop) || !EnqueueWorkInSlices(tag, type, number, slicedTasks, keys, stop))
                        return false;
                    slicedTasks.clear();
                    keys.clear();
                    keys.squeeze();
                    sinceEvents.Restart();
                    locker.lock();
                }
                if (sinceEvents.Spent()) {
                    locker.unlock();
                    if (!endSlice())
                        return false;
                    locker.lock();
                }
                if (index >= properties)
                    break;
            }
        }
        // Under the hold that queued the last record: the work is never counted twice.
        if (type == AllKinds[RecordTypeCount - 1])
            missingWorkLeft = false;
    }
    return true;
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
    CmnMappedArray<CRecordSetQueuedWorkItem*>& lists = workLists[type];
    lists.Reserve(size_t(qMax(recordNumber, recordSet.RecordCount(type))) + 1);
    return lists[size_t(recordNumber)];
}

void CRecordSetWorkQueue::SizeWorkLists(ERecordType type)
{
    workLists[type].Reserve(size_t(recordSet.RecordCount(type)) + 1);
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::FindInWorkList(ERecordType type, qint32 recordNumber,
                                                              ETask task) const
{
    for (CRecordSetQueuedWorkItem* item = FirstInWorkList(type, recordNumber); item; item = item->recordNext) {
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
    return EnqueueWorkOfPrerequisites(tag, type, recordNumber, task, request, usesBuffer, prerequisites);
}

CRecordSetQueuedWorkItem* CRecordSetWorkQueue::EnqueueWorkOfPrerequisites(quint8 tag, ERecordType type,
                                                                          qint32 recordNumber, ETask task,
                                                                          const CRecordSetWorkRequestPtr& request,
                                                                          bool usesBuffer,
                                                                          const ItemPointers& prerequisites)
{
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
            !QueuedWork(RecordTypeStats, number, task) && HasWorkItemState(task, RecordTypeStats, number, {}))
            tasks.append(task);
    }
}

bool CRecordSetWorkQueue::EnqueueWorkInSlices(quint8 tag, ERecordType type, qint32 recordNumber,
                                              const QVector<ETask>& tasks, const CWorkPropertyKeys& keys,
                                              const std::atomic<bool>* stop)
{
    CRecordSetQueuedWorkItem* item = nullptr;
    int depth = 0;
    {
        CWorkEngineLocker locker(mutex);
        const ETask task = tasks.constFirst();
        // Events processed since the keys were built may have queued it or changed the records.
        if (recordNumber > recordSet.RecordCount(type) || QueuedWork(type, recordNumber, task) ||
            !HasWorkItemState(task, type, recordNumber, {}))
            return true;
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
    // A half-linked item could run before its prerequisites: it is dropped, so that the lists stay whole.
    const auto dropHalfLinked = [&] {
        CWorkEngineLocker locker(mutex);
        if (linkingItems.at(depth - 1))
            RemoveItemAndDependents(item);
        linkingItems.removeLast();
    };
    bool stopped = false;
    try {
        for (int first = 0; first < keys.size() && !stopped;) {
            {
                CWorkEngineLocker locker(mutex);
                // Removed meanwhile (with everything, or as the dependent of removed work): nothing to link.
                if (!linkingItems.at(depth - 1))
                    break;
                // At least SliceCheckKeys keys a slice, so that it always gets on.
                const CQueueingSlice held(QueueingSliceNanoseconds(stop));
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
            stopped = !EndQueueingSlice(stop) && first < keys.size();
        }
    } catch (const std::bad_alloc&) {
        dropHalfLinked();
        throw;
    }
    if (stopped) {
        dropHalfLinked();
        return false;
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
    return true;
}

void CRecordSetWorkQueue::EnqueueWorkBehind(quint8 tag, ERecordType type, qint32 recordNumber,
                                            const QVector<ETask>& tasks, CRecordSetQueuedWorkItem* first)
{
    const ItemPointers prerequisites{first};
    for (int i = 1; i < tasks.size(); ++i) {
        const ETask task = tasks.at(i);
        if (QueuedWork(type, recordNumber, task) || !HasWorkItemState(task, type, recordNumber, {}))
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
    if (CRecordSetQueuedWorkItem* item = QueuedWork(type, recordNumber, task))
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
