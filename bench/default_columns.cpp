// The engine's view of a breeder's first hour: simulates 1,000,000 individuals with the simulation's default
// settings (about 150 birth years deep), configures the record set as the main window does for a new simulated
// document with the default document settings, queues the missing work as the window does when it starts the
// work threads, and runs the engine on the default number of threads until no value awaits computation. Prints
// the seconds of the configuration pass, of the engine and of both, then where the engine's time went: per
// analysis and kind of record, the steps, the time of their work (summed over the threads) and of their
// deliveries under the engine lock; last, the walks of a sample of families (see SampleWalks). With --quick the
// simulation is of 50,000 individuals, with --size N of N; --sample runs only the sampled walks, not the engine.
//
// A checksum of every value of the families, individuals and litters goes to stderr, so that changes to the
// analyses can be checked for unchanged results.

#include "BenchValueChecksum.h"
#include "ColumnSetMasks.h"
#include "ConfigureRecordSet.h"
#include "PropertyCodes.h"
#include "DocumentSettings.h"
#include "MainWindow.h"
#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordAnalyses.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"
#include "StatsRecords.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

#include <sys/resource.h>

namespace {

// One slot per value of a task's top seven bits and kind of record (families, individuals, litters, others).
constexpr int TaskSlots = 128;
constexpr int KindSlots = 4;

struct CTaskTimes
{
    std::atomic<qint64> steps{0};
    std::atomic<qint64> workNs{0};
    std::atomic<qint64> workCpuNs{0};
    std::atomic<qint64> deliveryNs{0};
};

CTaskTimes taskTimes[TaskSlots][KindSlots];
CWorkItemStateCreator originalCreators[TaskSlots] = {};

int KindSlot(ERecordType type)
{
    return type == RecordTypeFamily ? 0 : type == RecordTypeIndividual ? 1 : type == RecordTypeLitter ? 2 : 3;
}

qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs an analysis's step and times its work and its delivery.
class CTimedStep : public CRecordSetWorkItemStep
{
public:
    CTimedStep(CRecordSetWorkItemStep* step, CTaskTimes& times)
        : inner(step)
        , slot(times)
    {
        ++slot.steps;
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu = ThreadCpuNs();
        inner->Work(recordSet, abandon, stop, workBuffer, workBufferSize, peakUse);
        slot.workCpuNs += ThreadCpuNs() - cpu;
        slot.workNs += clock.nsecsElapsed();
    }
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override
    {
        QElapsedTimer clock;
        clock.start();
        inner->DeliverResults(InnerOf(state), type, recordNumber, task, request, elapsedMilliseconds, workBuffer,
                              workBufferSize, peakUse);
        slot.deliveryNs += clock.nsecsElapsed();
    }
    void ReleaseBuffers(CRecordSet* recordSet) override { inner->ReleaseBuffers(recordSet); }
    void PrefetchForDelivery(const CRecordSet* recordSet) const override { inner->PrefetchForDelivery(recordSet); }

    static CRecordSetWorkItemState* InnerOf(CRecordSetWorkItemState* state);

private:
    std::unique_ptr<CRecordSetWorkItemStep> inner;
    CTaskTimes& slot;
};

// The analysis's own state, whose steps are timed.
class CTimedState : public CRecordSetWorkItemState
{
public:
    CTimedState(CRecordSet* recordSet, CRecordSetWorkItemState* state)
        : CRecordSetWorkItemState(recordSet)
        , inner(state)
    {
    }
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override
    {
        CRecordSetWorkItemStep* step = inner->CreateStep(task, type, recordNumber, request, stage, subStep);
        return step ? new CTimedStep(step, taskTimes[task >> 25][KindSlot(type)]) : nullptr;
    }
    void ResultsReady(ERecordType type, qint32 recordNumber, ETask task, const CRecordSetWorkRequestPtr& request,
                      qint64 elapsedMilliseconds, void* workBuffer, qint64 workBufferSize, quint64* peakUse) override
    {
        inner->ResultsReady(type, recordNumber, task, request, elapsedMilliseconds, workBuffer, workBufferSize,
                            peakUse);
        results = inner->results;
    }

    std::unique_ptr<CRecordSetWorkItemState> inner;
};

CRecordSetWorkItemState* CTimedStep::InnerOf(CRecordSetWorkItemState* state)
{
    return static_cast<CTimedState*>(state)->inner.get();
}

CRecordSetWorkItemState* CreateTimedState(CRecordSet* recordSet, ETask task, ERecordType type, qint32 recordNumber,
                                          const CRecordSetWorkRequestPtr& request)
{
    CRecordSetWorkItemState* state = originalCreators[task >> 25](recordSet, task, type, recordNumber, request);
    return state ? new (std::nothrow) CTimedState(recordSet, state) : nullptr;
}

// Wraps every registered analysis.
void TimeEveryAnalysis()
{
    for (int slot = 0; slot < TaskSlots; ++slot) {
        const ETask task = ETask(quint32(slot) << 25);
        originalCreators[slot] = WorkItemStateCreatorOf(task);
    }
    for (int slot = 0; slot < TaskSlots; ++slot) {
        const ETask task = ETask(quint32(slot) << 25);
        if (originalCreators[slot] && TaskAnalysis(task) != TaskNone)
            RegisterWorkItemStateCreator(task, &CreateTimedState, WorkItemSatisfiedCheckOf(task));
    }
}

const char* AnalysisName(ETask analysis)
{
    switch (analysis) {
    case TaskPedigreeAnalysis: return "pedigree_analysis";
    case TaskAncestorsFirst: return "ancestors";
    case TaskDescendants: return "descendants";
    case TaskGeneralRelationsFirst: return "general_relations";
    case TaskFamilies: return "families";
    case TaskLitters: return "litters";
    case TaskStatsRecordIndividuals: return "stats_record_individuals";
    case TaskStatsRecordData: return "stats_record_data";
    case TaskMultiRecRoleValuesIdentical: return "multi_record_role_values_identical";
    case TaskMultiRecRoleStats: return "multi_record_role_stats";
    case TaskWaitForData: return "wait_for_data";
    default: return "other";
    }
}

const char* KindName(int kind)
{
    static const char* const names[KindSlots] = {"families", "individuals", "litters", "other"};
    return names[kind];
}

void PrintTaskTimes()
{
    for (int slot = 0; slot < TaskSlots; ++slot) {
        for (int kind = 0; kind < KindSlots; ++kind) {
            const CTaskTimes& times = taskTimes[slot][kind];
            if (times.steps == 0)
                continue;
            const char* name = AnalysisName(TaskAnalysis(ETask(quint32(slot) << 25)));
            std::printf("task_%s_%02x_%s_steps=%lld\n", name, slot, KindName(kind),
                        static_cast<long long>(times.steps.load()));
            std::printf("task_%s_%02x_%s_work_seconds=%.3f\n", name, slot, KindName(kind), times.workNs / 1e9);
            std::printf("task_%s_%02x_%s_work_cpu_seconds=%.3f\n", name, slot, KindName(kind), times.workCpuNs / 1e9);
            std::printf("task_%s_%02x_%s_delivery_seconds=%.3f\n", name, slot, KindName(kind),
                        times.deliveryNs / 1e9);
        }
    }
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The values still awaiting computation in every kind.
qint64 AwaitingValues(const CRecordSet& set)
{
    qint64 awaiting = 0;
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter, RecordTypeStats}) {
        for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
            const CRecordPropertyValues& values = set.Record(type, r)->PropertyValues();
            for (int index = 0; index < values.Count(); ++index)
                awaiting += GetPropertyState(values, index) == PropertyStateAwaiting ? 1 : 0;
        }
    }
    return awaiting;
}

// A checksum of every state and value of a kind's records.
quint64 KindChecksum(const CRecordSet& set, ERecordType type)
{
    quint64 sum = 0;
    const CRecordPropertyTable& table = set.PropertyTable(type);
    for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
        const CRecordPropertyValues& values = set.Record(type, r)->PropertyValues();
        for (int index = 0; index < values.Count(); ++index) {
            const quint64 bits = PropertyValueBits(table, values, index);
            sum = (sum ^ bits) * 0x100000001B3ULL + quint64(index);
        }
        sum = sum * 31 + quint64(r);
    }
    return sum;
}

// The walks of a sample of families on the calling thread, as the work item asks for them, with and without the
// inbreeding: the records walked per family, the processor time of a walk, and the share of the walked records whose
// ancestors among the walked ones are their own pedigree within the generations the limit leaves them (every parent
// walked one generation further, and so on up): only such a record's values could be shared between the walks of
// different families. Per generation to stderr.
void SampleWalks(const CRecordSet& set, qint32 limit)
{
    CWorkProgressPacer pacer(nullptr);
    CPedigreeAnalysis analysis;
    const CWantedAncestor everyAncestor = [](qint32) { return true; };
    qint64 entries = 0;
    qint64 withF = 0;
    qint64 withoutF = 0;
    int sampled = 0;
    const size_t generations = size_t(qMax(limit, 0)) + 1;
    std::vector<qint64> walked(generations, 0);
    std::vector<qint64> own(generations, 0);
    std::vector<char> isOwn;
    const int step = qMax(1, set.FamilyCount() / 500);
    for (qint32 family = 1; family <= set.FamilyCount(); family += step) {
        const CRecordFamily* record = set.FamilyRecord(family);
        const qint32 twin = record->OffspringList(OffspringAll).value(0);
        // Processor time: the machine may be shared.
        qint64 start = ThreadCpuNs();
        AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, false, false, analysis,
                        everyAncestor);
        withoutF += ThreadCpuNs() - start;
        start = ThreadCpuNs();
        AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, false, analysis,
                        everyAncestor);
        withF += ThreadCpuNs() - start;
        entries += qint64(analysis.entries.size());
        ++sampled;
        if (limit < 0)
            continue;
        // Entries come parents first.
        isOwn.assign(analysis.entries.size(), 0);
        for (size_t e = 0; e + 1 < analysis.entries.size(); ++e) {
            const CPedigreeWalkEntry& entry = analysis.entries[e];
            const CParentsEntry parents = set.ParentsTable().at(entry.node);
            bool ownPedigree = true;
            for (int side = 0; side < 2; ++side) {
                const qint32 link = side ? analysis.links[e].dam : analysis.links[e].sire;
                if (!(side ? parents.dam : parents.sire))
                    continue;
                if (entry.generation >= limit)
                    ownPedigree = ownPedigree && link < 0;
                else
                    ownPedigree = ownPedigree && link >= 0 && isOwn[size_t(link)] &&
                                  analysis.entries[size_t(link)].generation == entry.generation + 1;
            }
            isOwn[e] = ownPedigree;
            const size_t g = std::min(size_t(entry.generation), generations - 1);
            walked[g] += 1;
            own[g] += ownPedigree ? 1 : 0;
        }
    }
    if (sampled == 0)
        return;
    std::printf("sample_families=%d\n", sampled);
    std::printf("sample_walked_records_per_family=%.1f\n", double(entries) / sampled);
    std::printf("sample_walk_without_f_cpu_ms_per_family=%.3f\n", withoutF / 1e6 / sampled);
    std::printf("sample_walk_with_f_cpu_ms_per_family=%.3f\n", withF / 1e6 / sampled);
    if (limit < 0)
        return;
    std::printf("sample_own_pedigree_share=%.3f\n",
                double(std::accumulate(own.begin(), own.end(), qint64(0))) / double(qMax(entries, qint64(1))));
    for (size_t g = 1; g < generations; ++g)
        std::fprintf(stderr, "generation %zu: %.1f records per family, %.3f with their own pedigree\n", g,
                     double(walked[g]) / sampled, walked[g] ? double(own[g]) / double(walked[g]) : 0.0);
}

} // namespace

// Notes the engine's call that no work is left, so that the wait does not take the engine's lock to poll it.
class CWorkCompleteWait : public QObject
{
    Q_OBJECT

public:
    // Processes events until the call came.
    void Wait()
    {
        QEventLoop loop;
        while (!complete)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }

public slots:
    void Slot_AllWorkComplete() { complete = true; }

private:
    bool complete = false;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CreateGlobalTerminology();
    SystemSettings::CreateInstance();
    RegisterRecordAnalyses();
    TimeEveryAnalysis();
    bool quick = false;
    bool sampleOnly = false;
    int size = 0;
    for (int a = 1; a < argc; ++a) {
        quick = quick || std::strcmp(argv[a], "--quick") == 0;
        sampleOnly = sampleOnly || std::strcmp(argv[a], "--sample") == 0;
        if (std::strcmp(argv[a], "--size") == 0 && a + 1 < argc)
            size = std::atoi(argv[++a]);
    }
    if (size <= 0)
        size = quick ? 50000 : 1000000;
    const QByteArray sizeLabel = size == 1000000 ? QByteArray("1e6")
                                 : size == 50000 ? QByteArray("5e4")
                                                 : QByteArray::number(size);
    const char* label = sizeLabel.constData();

    SimulationSettings simulation;
    simulation.populationSize = size;
    CRecordSet set;
    QString error;
    QString warning;
    QStringList messages;
    QElapsedTimer clock;
    clock.start();
    if (!GenerateSimulatedPopulation(set, error, nullptr, warning, messages, simulation).isEmpty() ||
        !error.isEmpty()) {
        std::fprintf(stderr, "simulation failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("simulate_deep_%s_seconds=%.3f\n", label, clock.nsecsElapsed() / 1e9);
    std::fprintf(stderr, "%d individuals, %d families, %d litters\n", set.IndividualCount(), set.FamilyCount(),
                 set.RecordCount(RecordTypeLitter));
    std::fflush(stdout);

    // As the main window sets a new simulated document up with the default document settings.
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    const DocumentSettings settings;
    CMainWindow::SetComputeSettings(set, settings);
    CRecordSetWorkBuffer buffer;
    CConfigureRecordSetOptions options;
    options.workBuffer = &buffer;
    options.showMessages = false;
    options.full = true;
    options.dropCache = true;
    options.unseen = true;
    options.matingValues = &settings.matingValues;
    options.groups = {CRecordCodePair(RecordTypeIndividual, PropertyGroupLivingStatus),
                      CRecordCodePair(RecordTypeIndividual, PropertyGroupAgeIfLiving)};
    CMainWindow::BuildComputeLists(settings.general, ColumnSetMask(set, ColumnSetAllRoles), set.HasLitters(),
                                   &options.enabled, &options.disabled);
    const double cpuBefore = ProcessCpuSeconds();
    clock.restart();
    ConfigureRecordSet(set, settings.general, options);
    queue.SetWorkBuffer(buffer.Data(), qint64(buffer.Size()));
    CWorkProgressPacer pacer(nullptr);
    BuildStatsRecords(set, settings.statsRecordsDateGrouping, settings.tags[RecordTypeIndividual],
                      settings.statsRecordsTagFilter, pacer);
    const double configureSeconds = clock.nsecsElapsed() / 1e9;
    const qint64 awaitingBefore = AwaitingValues(set);

    if (sampleOnly) {
        SampleWalks(set, settings.general.InbreedingGens);
        return 0;
    }
    // The work threads start with the missing work queued, on the default number of threads.
    QElapsedTimer engineClock;
    engineClock.start();
    const double engineCpuBefore = ProcessCpuSeconds();
    CWorkCompleteWait complete;
    queue.RegisterAllWorkCompleteListener(&complete);
    set.StartWorkThreads(true, true, nullptr);
    complete.Wait();
    const double engineSeconds = engineClock.nsecsElapsed() / 1e9;
    const double engineCpu = ProcessCpuSeconds() - engineCpuBefore;
    const double totalSeconds = clock.nsecsElapsed() / 1e9;
    const double totalCpu = ProcessCpuSeconds() - cpuBefore;
    set.StopWorkThreads();
    queue.UnregisterAllWorkCompleteListener(&complete);

    std::printf("default_columns_deep_%s_seconds=%.3f\n", label, totalSeconds);
    std::printf("configure_deep_%s_seconds=%.3f\n", label, configureSeconds);
    std::printf("engine_deep_%s_seconds=%.3f\n", label, engineSeconds);
    std::printf("engine_cores_used=%.2f\n", engineSeconds > 0 ? engineCpu / engineSeconds : 0.0);
    std::printf("total_cores_used=%.2f\n", totalSeconds > 0 ? totalCpu / totalSeconds : 0.0);
    std::printf("awaiting_values_before_engine=%lld\n", static_cast<long long>(awaitingBefore));
    std::printf("awaiting_values_left=%lld\n", static_cast<long long>(AwaitingValues(set)));
    PrintTaskTimes();
    SampleWalks(set, settings.general.InbreedingGens);
    std::fprintf(stderr, "values checksum: families %016llx, individuals %016llx, litters %016llx\n",
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeFamily)),
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeIndividual)),
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeLitter)));
    SystemSettings::DestroyInstance();
    DestroyGlobalTerminology();
    return 0;
}

#include "default_columns.moc"
