// Measures the work engine over a herdbook-sized record set (individuals in sibships of five with their
// families and litters, every pedigree-analysis property awaiting computation): queueing the missing
// property work, the engine's memory per queued item, a results-cache hit among 1000 entries and the
// installation of a priority hint of 200 identifier pairs while a million items are queued; then the run
// loop: its overhead per sub-step, tiny items (no work) and small items (about 10 microseconds of work each)
// per second on one and on seven work threads, and how long stopping the threads takes while their steps run.
//
// The run-loop rates are the best of several runs, one thread and seven threads taking turns, so that both see
// the same load on a shared machine; each run is timed from the threads' start to the engine's all-work-complete
// call, not by polling the engine (whose lock the poll would take). Every run's rate and the cores the process
// got meanwhile go to stderr. The same small items on seven plain threads, without the engine, give the
// machine's ceiling for the seven-thread figure at the time of the runs.

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "SystemSettings.h"

#include "CmnDate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int Founders = 100;
constexpr int SibshipSize = 5;

// Heap bytes in use, mapped blocks and the engine's node arenas included.
qint64 HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd) + WorkNodeArenaBytes();
}

// Stands in for the analyses: the benchmark measures the engine, not what the steps compute.
class CBenchStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        results = CRecordSetExtendedWorkResultsPtr(new CRecordSetExtendedWorkResults_Bool);
    }
};

class CBenchState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CBenchStep;
    }
};

CRecordSetWorkItemState* CreateBenchState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                          const CRecordSetWorkRequestPtr&)
{
    return new CBenchState(recordSet);
}

// A tiny item: a step that computes nothing and leaves no results, so that only the run loop is measured.
// The property stays awaiting, so that the same work can be queued again.
class CTinyStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override {}
};

class CTinyState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CTinyStep;
    }
};

CRecordSetWorkItemState* CreateTinyState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                         const CRecordSetWorkRequestPtr&)
{
    return new CTinyState(recordSet);
}

// A small item: about 10 microseconds of arithmetic on the step's own data, as the pedigree analysis of one
// family of a herdbook takes.
int smallItemIterations = 1000;

class CSmallStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        quint64 value = 88172645463325252ull;
        for (int i = 0; i < smallItemIterations; ++i) {
            value ^= value << 13;
            value ^= value >> 7;
            value ^= value << 17;
        }
        sink = value;
    }

    volatile quint64 sink = 0;
};

class CSmallState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CSmallStep;
    }
};

CRecordSetWorkItemState* CreateSmallState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                          const CRecordSetWorkRequestPtr&)
{
    return new CSmallState(recordSet);
}

// Sets the iterations of a small item so that one takes about 10 microseconds here: the fastest of several
// passes, since a pass during which the thread was preempted would make the items too short.
void CalibrateSmallItems()
{
    CSmallStep step;
    constexpr int Passes = 9;
    constexpr int Runs = 2000;
    double microseconds = std::numeric_limits<double>::max();
    for (int pass = 0; pass < Passes; ++pass) {
        QElapsedTimer timer;
        timer.start();
        for (int run = 0; run < Runs; ++run)
            step.Work(nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        microseconds = std::min(microseconds, timer.nsecsElapsed() / 1e3 / Runs);
    }
    smallItemIterations = qMax(1, int(smallItemIterations * 10.0 / qMax(microseconds, 1e-3)));
}

// Steps that run until they are stopped, as long analyses do, polling the flags.
std::atomic<int> pollingSteps{0};

class CPollingStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void*, qint64,
              quint64*) override
    {
        ++pollingSteps;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!*abandon && !*stop && std::chrono::steady_clock::now() < end) {
        }
        --pollingSteps;
    }
};

class CPollingState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CPollingStep;
    }
};

CRecordSetWorkItemState* CreatePollingState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                            const CRecordSetWorkRequestPtr&)
{
    return new CPollingState(recordSet);
}

} // namespace

// Notes when the engine reports that no work is left.
class CWorkCompleteTimer : public QObject
{
    Q_OBJECT

public:
    void Start()
    {
        timer.start();
        nanoseconds = -1;
    }
    // Runs the event loop until the engine's call came; the nanoseconds from the start to the call.
    qint64 Wait()
    {
        while (nanoseconds < 0)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        return nanoseconds;
    }

public slots:
    void Slot_AllWorkComplete() { nanoseconds = timer.nsecsElapsed(); }

private:
    QElapsedTimer timer;
    QEventLoop loop;
    qint64 nanoseconds = -1;
};

namespace {

constexpr int Repeats = 7;
constexpr int QuickRepeats = 3;

// A run's items per second, and the cores the process used meanwhile (CPU time over the elapsed time).
struct CRate
{
    double itemsPerSecond = 0.0;
    double cores = 0.0;
};

double CpuSeconds()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

CRate Rate(qint64 items, double seconds, double cpuSeconds)
{
    return seconds > 0 ? CRate{double(items) / seconds, cpuSeconds / seconds} : CRate{};
}

// Items per second of the queued property work on so many work threads, timed from the threads' start.
CRate ItemsPerSecond(CRecordSetWorkQueue& queue, int threads)
{
    queue.QueueMissingPropertyWork(nullptr);
    const qint64 items = queue.OutstandingWorkUnits();
    SystemSettings::SetInstance(threads, 0);
    CWorkCompleteTimer complete;
    queue.RegisterAllWorkCompleteListener(&complete);
    const double cpu = CpuSeconds();
    complete.Start();
    queue.StartWorkThreads(false, nullptr);
    const double seconds = complete.Wait() / 1e9;
    const CRate rate = Rate(items, seconds, CpuSeconds() - cpu);
    queue.StopWorkThreads();
    queue.UnregisterAllWorkCompleteListener(&complete);
    return rate;
}

// The same small items on so many plain threads at the work threads' priority, each a fixed share, without
// the engine: what the machine gave at the time.
CRate PlainItemsPerSecond(qint64 items, int threadCount)
{
    std::vector<std::thread> threads;
    const double cpu = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (int thread = 0; thread < threadCount; ++thread) {
        const qint64 share = items / threadCount + (thread < items % threadCount ? 1 : 0);
        threads.emplace_back([share] {
            // As the work threads do: ten steps below the process's nice value.
            const auto self = id_t(syscall(SYS_gettid));
            setpriority(PRIO_PROCESS, self, qMin(getpriority(PRIO_PROCESS, self) + 10, 19));
            CSmallStep step;
            for (qint64 item = 0; item < share; ++item)
                step.Work(nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return Rate(items, timer.nsecsElapsed() / 1e9, CpuSeconds() - cpu);
}

// The best of several runs of each way, taking turns; prints every run to stderr.
template <typename Measure>
QVector<double> BestOfTurns(const char* label, const QVector<int>& ways, int repeats, Measure measure)
{
    QVector<double> best(ways.size(), 0.0);
    for (int repeat = 0; repeat < repeats; ++repeat) {
        std::fprintf(stderr, "%s run %d:", label, repeat + 1);
        for (int way = 0; way < ways.size(); ++way) {
            const CRate rate = measure(ways.at(way));
            best[way] = std::max(best.at(way), rate.itemsPerSecond);
            std::fprintf(stderr, " %.0f (%.2f cores)", rate.itemsPerSecond, rate.cores);
        }
        std::fprintf(stderr, "\n");
    }
    return best;
}

void AddPedigreeProperties(CRecordSet& set, ERecordType type)
{
    CRecordPropertyTable& table = set.PropertyTable(type);
    for (quint32 code = PedigreeInbreedingCode; code <= CompletenessCode; code += PropertyCodeGroupStep)
        AddPropertyDefinition(table, code, PropertyTypeFloat, "P", 0, 0);
    ComputePropertyLayout(table);
}

void Append(CRecordSet& set, CRecord* record)
{
    set.AppendRecord(record);
    CRecordPropertyValues& values = record->PropertyValues();
    values.Allocate(&set.PropertyTable(record->RecordType()));
    for (int index = 0; index < values.Count(); ++index)
        SetPropertyState(values, index, PropertyStateAwaiting);
}

// Founders in family 1 (unknown parents), then sibships of five born together to an earlier sire and dam.
void BuildPedigree(CRecordSet& set, int count)
{
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter})
        AddPedigreeProperties(set, type);
    set.SetHasLitters(true);
    set.ReserveRecords(RecordTypeIndividual, count);
    QVector<CParentsEntry>& parents = set.ParentsTable();
    parents.reserve(count + 1);
    parents.append(CParentsEntry());
    Append(set, new CRecordFamily);
    for (int n = 1; n <= count; ++n) {
        auto* individual = new CRecordIndividual;
        qint32 sire = 0;
        qint32 dam = 0;
        if (n > Founders) {
            const int sibship = (n - Founders - 1) / SibshipSize;
            if ((n - Founders - 1) % SibshipSize == 0) {
                // Parents from the earlier half of the pedigree: odd numbers sire, even numbers dam.
                const int pool = qMax(Founders, (n - 1) / 2);
                sire = 1 + 2 * ((sibship * 7919) % (pool / 2));
                dam = 2 + 2 * ((sibship * 104729) % (pool / 2));
                auto* family = new CRecordFamily;
                family->SetSireNumber(sire);
                family->SetDamNumber(dam);
                Append(set, family);
                auto* litter = new CRecordLitter;
                litter->SetSireNumber(sire);
                litter->SetDamNumber(dam);
                litter->SetFamilyNumber(set.FamilyCount());
                Append(set, litter);
            } else {
                sire = parents.last().sire;
                dam = parents.last().dam;
            }
            individual->SetLitterNumber(set.LitterCount());
        }
        individual->SetSireNumber(sire);
        individual->SetDamNumber(dam);
        individual->SetFamilyNumber(n > Founders ? set.FamilyCount() : 1);
        individual->AddFlags(n % 2 ? IndividualMaleGiven : IndividualFemaleGiven);
        Append(set, individual);
        parents.append(CParentsEntry{sire, dam});
    }
}

CRecordSetWorkRequestPtr Request(int first, int count)
{
    auto* request = new CRecordSetWorkRequest;
    for (int i = 0; i < count; ++i)
        request->recordIds.append(first + i);
    return CRecordSetWorkRequestPtr(request);
}

} // namespace

// Runs the queued tiny work: the run loop on the calling thread, then on one and on seven work threads; then
// small work on one and seven work threads and on seven plain threads; last, how long stopping seven threads
// takes while their steps run.
void MeasureRunLoop(int tinyCount, int smallCount, int repeats)
{
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateTinyState);
    RegisterWorkItemStateCreator(TaskDescendants, &CreatePollingState);
    SystemSettings::CreateInstance();
    {
        CRecordSet set;
        BuildPedigree(set, tinyCount);
        CRecordSetWorkQueue& queue = InstallWorkQueue(set);
        queue.QueueMissingPropertyWork(nullptr);
        QElapsedTimer timer;
        timer.start();
        std::printf("tiny_items=%lld\n", queue.OutstandingWorkUnits());
        const int subSteps = queue.RunQueuedWork();
        std::printf("substep_overhead_microseconds=%.3f\n", subSteps ? timer.nsecsElapsed() / 1e3 / subSteps : 0.0);
        const auto onThreads = [&queue](int threads) { return ItemsPerSecond(queue, threads); };
        const QVector<double> tiny = BestOfTurns("tiny items per second on 1, 7 threads", {1, 7}, repeats, onThreads);
        std::printf("tiny_items_per_second_1_thread=%.0f\n", tiny.at(0));
        std::printf("tiny_items_per_second_7_threads=%.0f\n", tiny.at(1));
    }
    {
        // Items of the same kind doing some 10 microseconds of work each.
        CRecordSet set;
        BuildPedigree(set, smallCount);
        CRecordSetWorkQueue& queue = InstallWorkQueue(set);
        RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateSmallState);
        CalibrateSmallItems();
        queue.QueueMissingPropertyWork(nullptr);
        const qint64 items = queue.OutstandingWorkUnits();
        std::printf("small_items=%lld\n", items);
        queue.RemoveAllWorkItems(0);
        // Way 0 is the plain threads.
        const auto smallOnThreads = [&queue, items](int threads) {
            return threads ? ItemsPerSecond(queue, threads) : PlainItemsPerSecond(items, 7);
        };
        const QVector<double> small = BestOfTurns("small items per second on 1, 7 threads, 7 plain threads",
                                                  {1, 7, 0}, repeats, smallOnThreads);
        std::printf("small_items_per_second_1_thread=%.0f\n", small.at(0));
        std::printf("small_items_per_second_7_threads=%.0f\n", small.at(1));
        std::printf("small_items_per_second_7_plain_threads=%.0f\n", small.at(2));
    }
    CRecordSet set;
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    SystemSettings::SetInstance(7, 0);
    queue.StartWorkThreads(false, nullptr);
    const int threads = queue.StartedWorkThreadCount();
    // Seven sub-steps of one item, and more items behind them.
    for (int item = 0; item < 20; ++item) {
        auto* request = new CRecordSetWorkRequest;
        request->recordIds.fill(1, 7);
        request->discriminator = quint32(item);
        queue.RequestWork(0, RecordTypeIndividual, TaskDescendants, CRecordSetWorkRequestPtr(request), 0, {});
    }
    while (pollingSteps < threads)
        QThread::usleep(100);
    QElapsedTimer timer;
    timer.start();
    queue.StopWorkThreads();
    std::printf("stop_with_work_in_flight_ms=%.3f\n", timer.nsecsElapsed() / 1e6);
    SystemSettings::DestroyInstance();
}

int main(int argc, char** argv)
{
    // The engine's completion calls arrive through the event loop.
    QCoreApplication application(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // Only the run loop's figures, for repeated runs on a busy machine.
    const bool runLoopOnly = argc > 1 && std::strcmp(argv[1], "--run-loop") == 0;
    const int count = quick ? 10000 : 1000000;
    const char* label = quick ? "1e4" : "1e6";
    // About a million tiny items, so that a run lasts long enough to average the machine's ups and downs, and
    // 100,000 small items (the property work of a pedigree of 72,000); a tenth of each with --quick.
    MeasureRunLoop(quick ? 72000 : 720000, quick ? 7200 : 72000, quick ? QuickRepeats : Repeats);
    if (runLoopOnly)
        return 0;
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateBenchState);
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateBenchState);

    CRecordSet set;
    BuildPedigree(set, count);
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);

    const qint64 heapBefore = HeapBytes();
    QElapsedTimer timer;
    timer.start();
    queue.QueueMissingPropertyWork(nullptr);
    const double queueSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 items = queue.OutstandingWorkUnits();
    // The records' work lists and deferred work lie in memory of their own, beside the heap.
    const qint64 engineBytes = HeapBytes() - heapBefore + queue.RecordArrayBytes();
    std::printf("queued_items_%s=%lld\n", label, items);
    std::printf("queue_missing_work_%s_seconds=%.3f\n", label, queueSeconds);
    std::printf("engine_bytes_per_queued_item=%.1f\n", items ? double(engineBytes) / double(items) : 0.0);

    // Hints of 200 visible rows over the queued individuals, each set a different one; the worst counts.
    const quint8 tag = quint8(set.RegisterRequesterTag(QStringLiteral("bench")));
    qint64 worstHint = 0;
    for (int round = 0; round < 20; ++round) {
        auto* hint = new CRecordSetWorkPriorityHint;
        hint->SetRecordType(RecordTypeIndividual);
        hint->SetTask(TaskPedigreeAnalysis);
        QVector<CWorkIdPair> pairs;
        const int first = 1 + (round * 40009) % qMax(1, count - 200);
        for (int row = 0; row < 200; ++row)
            pairs.append(CWorkIdPair(first + row, row));
        hint->SetIdPairs(pairs);
        timer.restart();
        queue.SetWorkPriorityHint(tag, CRecordSetWorkPriorityHintPtr(hint));
        worstHint = std::max(worstHint, timer.nsecsElapsed());
    }
    std::printf("hint_install_milliseconds=%.3f\n", worstHint / 1e6);
    queue.SetWorkPriorityHint(tag, {});

    // 1000 cached results of requests that differ only in their last identifier.
    queue.RemoveAllWorkItems(0);
    const int entries = 1000;
    for (int i = 0; i < entries; ++i)
        queue.RequestWork(tag, RecordTypeIndividual, TaskRelationshipMatrices, Request(1 + i, 200), 0, {});
    queue.RunQueuedWork();
    // Always the least recently used entry, so every look-up walks the whole list.
    const int lookups = 2000;
    QVector<CRecordSetWorkRequestPtr> requests;
    for (int i = 0; i < entries; ++i)
        requests.append(Request(1 + i, 200));
    int hits = 0;
    timer.restart();
    for (int i = 0; i < lookups; ++i)
        hits += queue.RequestWork(tag, RecordTypeIndividual, TaskRelationshipMatrices, requests.at(i % entries), 0, {})
                    ? 1
                    : 0;
    const double hitMicroseconds = timer.nsecsElapsed() / 1e3 / lookups;
    if (hits != lookups || queue.CachedResultsCount() != entries) {
        std::fprintf(stderr, "the cache held %d of %d results, %d hits\n", queue.CachedResultsCount(), entries, hits);
        return 1;
    }
    std::printf("cache_hit_microseconds=%.2f\n", hitMicroseconds);
    return 0;
}

#include "engine.moc"
