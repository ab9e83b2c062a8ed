// Pedigree walks at a million animals, one thread through the work engine unless said otherwise: the
// pedigree analysis of every family, individual and litter of the herdbook (generation limit 16), the same
// on seven work threads, the youngest family of a deep pedigree (100 birth years of 10,000 births, sires aged
// 1 to 2, dams 1 to 3) without a limit and with limit 16 and its ancestors with their paths per generation
// (CollectAncestors) without a limit, and the descendants over all generations of the
// herdbook's busiest first-year sire; then the bytes per descendant row and the longest stretch a walk went
// without looking at its flags. With --quick the sizes are a tenth; --deep times only the deep family, --families
// only the herdbook's all-families figures, --threaded only the seven threads' one, --descendants only the
// descendants' figures (on a record set no analysis ran on before). Last, the analyses of a sample of families of
// the last cohort of the deep and wide herdbook (BenchDeepWide.h) at 600,000 animals (400,000 with --quick), limit
// 16, with F and ancestral F; --deep-wide times only those. Then the mean time of one family's step of the default
// columns over a sample of the deep and wide million's last cohort (400,000 animals with --quick), one thread;
// --deep-wide-family times only that.

#include "BenchDeepWide.h"
#include "BenchHerdbook.h"
#include "BenchValueChecksum.h"
#include "ConfigureRecordSet.h"
#include "Descendants.h"
#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "InbreedingAheadWorker.h"
#include "PedigreeAnalysis.h"
#include "PedigreeWalks.h"
#include "RecordAnalyses.h"
#include "RecordPositionIndex.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const QVector<quint32> AnalysisCodes{PedigreeInbreedingCode, PedigreeAncestralInbreedingCode, GenerationsSeenCode,
                                     FullGenerationsCode, AncestorsSeenCode, UniqueAncestorsCode, CompletenessCode};

// A record set of the herdbook with families and litters, its engine and work buffer, configured with the
// inbreeding to maximum depth and the pedigree analysis columns awaiting computation in every kind.
struct BenchRecordSet
{
    CRecordSet set;
    CRecordSetWorkBuffer buffer;
    CRecordSetWorkQueue* queue = nullptr;
};

std::unique_ptr<BenchRecordSet> MakeRecordSet(const Herdbook& book, qint32 limit, bool ancestral = true)
{
    auto bench = std::make_unique<BenchRecordSet>();
    CRecordSet& set = bench->set;
    const QString error = BuildHerdbookRecordSet(set, book);
    if (!error.isEmpty())
        std::fprintf(stderr, "building the pedigree failed: %s\n", qPrintable(error));
    // The inbreeding on every core, as after an import, rather than on the configuration pass's one.
    CInbreedingAheadWorker(set).Finish(set, nullptr, [](qint32 individual) { return individual; });
    bench->queue = &InstallWorkQueue(set);
    CConfigureRecordSetOptions options;
    options.full = true;
    options.showMessages = false;
    options.workBuffer = &bench->buffer;
    for (int type = 0; type <= RecordTypeLitter; ++type) {
        for (quint32 code : AnalysisCodes + QVector<quint32>{InbreedingCode, AncestralInbreedingCode}) {
            if (ancestral || (code != PedigreeAncestralInbreedingCode && code != AncestralInbreedingCode))
                options.enabled.append(CRecordCodePair(type, code));
        }
    }
    DocumentGeneralSettings general;
    general.InbreedingGens = limit;
    general.AncestralInbreeding = ancestral;
    general.LargeBufferSize = 16;
    ConfigureRecordSet(set, general, options);
    return bench;
}

// Leaves nothing awaiting the pedigree analysis, so that single families can be timed.
void ClearAwaiting(CRecordSet& set)
{
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
        for (qint32 r = 1; r <= set.RecordCount(type); ++r)
            SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(), AnalysisCodes, PropertyStateNone);
    }
}

// A checksum of the analysis values and states of every record of a kind.
quint64 KindChecksum(const CRecordSet& set, ERecordType type)
{
    quint64 sum = 0;
    const CRecordPropertyTable& table = set.PropertyTable(type);
    for (qint32 number = 1; number <= set.RecordCount(type); ++number) {
        const CRecordPropertyValues& values = set.Record(type, number)->PropertyValues();
        for (quint32 code : AnalysisCodes) {
            const int index = table.IndexOfCode(code);
            if (index < 0)
                continue;
            const quint64 bits = PropertyValueBits(table, values, index);
            sum = (sum ^ bits) * 0x100000001B3ULL + quint64(number);
        }
    }
    return sum;
}

// Checksums of every family's, individual's and litter's analysis values and states, written to stderr, so that
// changes to the walks and their delivery can be checked for unchanged results.
void PrintChecksum(const CRecordSet& set)
{
    std::fprintf(stderr, "analysis checksum %016llx over %d families\n",
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeFamily)), set.FamilyCount());
    std::fprintf(stderr, "analysis checksum %016llx over %d individuals, %016llx over %d litters\n",
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeIndividual)), set.IndividualCount(),
                 static_cast<unsigned long long>(KindChecksum(set, RecordTypeLitter)),
                 set.RecordCount(RecordTypeLitter));
}

// A checksum of one result row's states and values, texts included.
quint64 RowChecksum(const CRecordPropertyTable& table, const CRecordPropertyValues& row)
{
    quint64 sum = 0;
    for (int index = 0; index < table.Count(); ++index) {
        const quint64 bits = PropertyValueBits(table, row, index);
        sum = (sum ^ bits) * 0x100000001B3ULL + quint64(index);
    }
    return sum;
}

double Seconds(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e9; }

// Runs every queued item on the calling thread.
double RunAllOnOneThread(CRecordSetWorkQueue& queue)
{
    queue.QueueMissingPropertyWork(nullptr);
    QElapsedTimer clock;
    clock.start();
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    queue.RunQueuedWork();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // On a loaded machine the thread's own time says more than the clock.
    std::fprintf(stderr, "all families: %.3f s of processor time\n",
                 (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9);
    return Seconds(clock);
}

// Runs every queued item on so many work threads; queued before the clock starts, as on one thread.
double RunAllOnThreads(BenchRecordSet& bench, int threads)
{
    SystemSettings::SetInstance(threads, 0);
    bench.queue->QueueMissingPropertyWork(nullptr);
    QElapsedTimer clock;
    clock.start();
    bench.queue->StartWorkThreads(false, nullptr);
    while (bench.queue->OutstandingWorkUnits() > 0)
        QThread::msleep(5);
    const double seconds = Seconds(clock);
    bench.queue->StopWorkThreads();
    return seconds;
}

// A checksum of the ancestors' path counts per generation for the benchmark's log.
quint64 PathCountsChecksum(const QVector<AncestorGenerationCounts>& paths)
{
    quint64 sum = 0;
    for (const AncestorGenerationCounts& counts : paths) {
        for (qint32 g = counts.firstGeneration; g <= counts.lastGeneration; ++g)
            sum = (sum * 31 + quint64(g)) * 31 + quint64(counts.counts.at(g).first) * 7 +
                  quint64(counts.counts.at(g).second);
    }
    return sum;
}

// The average number of (ancestor, generation) pairs of a family within the limit, over a sample; a checksum of
// their counts goes to the log.
double PairsPerFamily(const CRecordSet& set, qint32 limit)
{
    CWorkProgressPacer pacer(nullptr);
    qint64 pairs = 0;
    quint64 sum = 0;
    int families = 0;
    const int step = qMax(1, set.FamilyCount() / 2000);
    for (qint32 family = 1; family <= set.FamilyCount(); family += step) {
        RecordPositionIndex map(set, set.IndividualCount());
        QVector<AncestorGenerationCounts> paths;
        CollectAncestors(set, pacer, limit, set.FamilyRecord(family)->SireNumber(), set.FamilyRecord(family)->DamNumber(),
                         &paths, nullptr, map);
        for (const AncestorGenerationCounts& counts : qAsConst(paths)) {
            for (qint32 g = counts.firstGeneration; g <= counts.lastGeneration; ++g)
                pairs += counts.counts.at(g).first + counts.counts.at(g).second > 0 ? 1 : 0;
        }
        sum = sum * 31 + PathCountsChecksum(paths);
        ++families;
    }
    std::fprintf(stderr, "ancestor paths of the sample: checksum %016llx\n", static_cast<unsigned long long>(sum));
    return families ? double(pairs) / families : 0.0;
}

// The ancestors of one family with their paths per generation, without a limit: the best of five, milliseconds.
double CollectAncestorPathsMs(const CRecordSet& set, qint32 family)
{
    CWorkProgressPacer pacer(nullptr);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        RecordPositionIndex map(set, set.IndividualCount());
        QVector<AncestorGenerationCounts> paths;
        QElapsedTimer clock;
        clock.start();
        CollectAncestors(set, pacer, -1, set.FamilyRecord(family)->SireNumber(), set.FamilyRecord(family)->DamNumber(),
                         &paths, nullptr, map);
        best = qMin(best, Seconds(clock) * 1000);
        if (run == 0)
            std::fprintf(stderr, "family %d: %d ancestors, path counts checksum %016llx\n", family, paths.size(),
                         static_cast<unsigned long long>(PathCountsChecksum(paths)));
    }
    return best;
}

// Analyses one family through the engine; milliseconds. The pacer's gap of the same walk is reported too.
double AnalyseFamily(BenchRecordSet& bench, qint32 family, qint32 limit, qint64& maxGapMs)
{
    CRecordSet& set = bench.set;
    set.ComputeSettings().inbreedingGens = limit;
    CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
    for (quint32 code : AnalysisCodes)
        SetPropertyState(values, set.FamilyPropertyTable().IndexOfCode(code), PropertyStateAwaiting);
    bench.queue->QueueMissingPropertyWork(nullptr);
    QElapsedTimer clock;
    clock.start();
    bench.queue->RunQueuedWork();
    const double ms = clock.nsecsElapsed() / 1e6;
    CWorkProgressPacer pacer(nullptr);
    CPedigreeAnalysis analysis;
    AnalysePedigree(set, pacer, limit, set.FamilyRecord(family)->SireNumber(), set.FamilyRecord(family)->DamNumber(),
                    0, true, true, analysis);
    maxGapMs = qMax(maxGapMs, pacer.MaxGapMs());
    std::fprintf(stderr, "family %d, limit %d: %zu ancestors\n", family, limit, analysis.entries.size() - 1);
    return ms;
}

// Times the descendants of the herdbook's busiest first-year sire and measures their rows.
void MeasureDescendants(BenchRecordSet& bench, const char* size, qint64& maxGapMs)
{
    // The busiest sire born in the first year.
    const CRecordSet& set = bench.set;
    qint32 busiest = 0;
    int most = -1;
    for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
        const CRecordIndividual* individual = set.IndividualRecord(i);
        if (individual->DateOfBirth().Year(0) != 1900)
            continue;
        if (individual->OffspringList(OffspringAll).size() > most && individual->Sex() == 1) {
            most = individual->OffspringList(OffspringAll).size();
            busiest = i;
        }
    }
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = {busiest};
    request->parameters.insert(QStringLiteral("GENERATIONS"), -1);
    const CRecordSetWorkRequestPtr shared(request);
    const quint8 tag = quint8(bench.set.RegisterRequesterTag(QStringLiteral("bench")));
    bench.queue->RequestWork(tag, RecordTypeIndividual, TaskDescendants, shared, 0, {});
    QElapsedTimer clock;
    clock.start();
    bench.queue->RunQueuedWork();
    std::printf("descendants_top_founder_%s_seconds=%.3f\n", size, Seconds(clock));
    const CRecordSetExtendedWorkResultsPtr results =
        bench.queue->RequestWork(tag, RecordTypeIndividual, TaskDescendants, shared, 0, {});
    auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(results.data());
    if (group && group->typedGroup->group.Count() > 0) {
        const CTypedRecordGroup& typed = *group->typedGroup;
        // The rows and the group's index, plus the texts of the "Where" column.
        qint64 bytes = results->MemoryUsage();
        const int where = typed.columns->IndexOfCode(ResultWhereCode);
        for (const CRecordPropertyValues& row : *typed.rows)
            bytes += 24 + 2 * qint64(GetPropertyString(row, where).capacity());
        std::fprintf(stderr, "%d descendants\n", typed.group.Count());
        std::printf("descendants_bytes_per_row=%.1f\n", double(bytes) / typed.group.Count());
        // So that changes to the descendants' walk can be checked for unchanged rows, in unchanged order.
        quint64 sum = 0;
        for (int k = 0; k < typed.group.Count(); ++k)
            sum = (sum ^ RowChecksum(*typed.columns, (*typed.rows)[size_t(k)])) * 0x100000001B3ULL +
                  quint64(typed.group.RecordNumbers().at(k));
        std::fprintf(stderr, "descendants checksum %016llx\n", static_cast<unsigned long long>(sum));
    }
    CWorkProgressPacer pacer(nullptr);
    RecordPositionIndex index(bench.set, bench.set.IndividualCount());
    QVector<GenerationHistogram> histograms;
    QVector<qint32> descendants;
    CollectDescendants(bench.set, pacer, -1, bench.set.IndividualRecord(busiest)->OffspringList(OffspringAll),
                       histograms, descendants, index);
    maxGapMs = qMax(maxGapMs, pacer.MaxGapMs());
    std::fflush(stdout);
}

// Adds a value's bits to a checksum.
void AddToChecksum(quint64& sum, quint64 bits) { sum = (sum ^ bits) * 0x100000001B3ULL; }
void AddToChecksum(quint64& sum, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AddToChecksum(sum, bits);
}

// The analyses of families of the last cohort of the deep and wide herdbook, every family's pedigree cut by the
// limit, one thread, with F and ancestral F and every ancestor wanted, as a family's step of the default columns
// asks; a checksum of every entry's values goes to stderr.
void MeasureDeepWideFamilies(int n, int sample, const char* size)
{
    const DeepWideHerdbook deepWide = MakeDeepWideHerdbook(n);
    Herdbook book;
    book.parents = deepWide.parents;
    book.male = deepWide.male;
    book.year = deepWide.year;
    const std::unique_ptr<CRecordSet> set = MakeInbredHerdbookRecordSet(book);
    // Families by their first offspring, the last cohort's those whose first offspring was born in the last year.
    const int lastYear = 1900 + deepWide.year.back();
    std::vector<qint32> families;
    for (qint32 family = 1; family <= set->FamilyCount(); ++family) {
        const CRecordFamily* record = set->FamilyRecord(family);
        const qint32 twin = record->OffspringList(OffspringAll).value(0);
        if (twin >= 1 && set->IndividualRecord(twin)->DateOfBirth().Year(0) == lastYear)
            families.push_back(family);
    }
    const size_t step = qMax<size_t>(1, families.size() / size_t(sample));
    const CWantedAncestor everyAncestor = [](qint32) { return true; };
    CWorkProgressPacer pacer(nullptr);
    CPedigreeAnalysis analysis;
    const auto analyse = [&](qint32 family) {
        const CRecordFamily* record = set->FamilyRecord(family);
        return AnalysePedigree(*set, pacer, 16, record->SireNumber(), record->DamNumber(),
                               record->OffspringList(OffspringAll).value(0), true, true, analysis, everyAncestor);
    };
    // The whole-pedigree values are made by the first analysis that asks for them, outside the figure.
    if (!families.empty())
        analyse(families.front());
    quint64 sum = 0;
    qint64 entries = 0;
    int analysed = 0;
    int failed = 0;
    // How the walks worked out their F.
    EWalkInbreedingWay taken = EWalkInbreedingWay::Cheaper;
    int ways[5] = {};
    SetWalkInbreedingWay(EWalkInbreedingWay::Cheaper, &taken);
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    QElapsedTimer clock;
    clock.start();
    for (size_t k = 0; k < families.size() && analysed < sample; k += step, ++analysed) {
        taken = EWalkInbreedingWay::Cheaper;
        failed += analyse(families[k]) == EPedigreeAnalysisOutcome::Done ? 0 : 1;
        ++ways[int(taken)];
        entries += qint64(analysis.entries.size());
        for (size_t e = 0; e < analysis.entries.size(); ++e) {
            const CPedigreeWalkEntry& entry = analysis.entries[e];
            AddToChecksum(sum, quint64(quint32(entry.node)) << 32 | quint32(entry.generation));
            AddToChecksum(sum, quint64(quint32(entry.deepest)) << 32 | quint32(entry.missingDepth));
            AddToChecksum(sum, quint64(entry.occurrences));
            AddToChecksum(sum, quint64(quint32(analysis.links[e].sire)) << 32 | quint32(analysis.links[e].dam));
            if (e < analysis.F.size())
                AddToChecksum(sum, analysis.F[e]);
            if (e < analysis.ancestralF.size())
                AddToChecksum(sum, analysis.ancestralF[e]);
        }
        AddToChecksum(sum, quint64(analysis.ancestors) << 1 | (analysis.cut ? 1 : 0));
    }
    const double seconds = Seconds(clock);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    SetWalkInbreedingWay(EWalkInbreedingWay::Cheaper);
    const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    std::printf("pedigree_analysis_deep_wide_%s_families_per_second=%.1f\n", size, analysed / qMax(cpu, 1e-9));
    std::fflush(stdout);
    std::fprintf(stderr, "deep and wide: F of the walks none/traced/side by side/sire by sire/over all sires: "
                 "%d/%d/%d/%d/%d\n", ways[0], ways[1], ways[2], ways[3], ways[4]);
    std::fprintf(stderr, "deep and wide: %d families of %zu in the last cohort, %.1f entries each, %.3f s (%.3f s of "
                 "processor time), %d failed, checksum %016llx\n",
                 analysed, families.size(), analysed ? double(entries) / analysed : 0.0, seconds, cpu, failed,
                 static_cast<unsigned long long>(sum));
}

// The mean processor time of one family's step of the default columns (F within limit 16 without ancestral F, the
// counts and the distinct ancestors, delivered to the family and its members) over a sample of the families of the
// last cohort of the deep and wide herdbook of n animals, one at a time on the calling thread, each with nothing
// else awaiting; milliseconds. The values the first step makes for all the others are made before the clock starts.
// A checksum of the sample's values goes to stderr.
double DeepWideFamilyMs(int n, int sample)
{
    const DeepWideHerdbook deepWide = MakeDeepWideHerdbook(n);
    Herdbook book;
    book.parents = deepWide.parents;
    book.male = deepWide.male;
    book.year = deepWide.year;
    std::unique_ptr<BenchRecordSet> bench = MakeRecordSet(book, 16, false);
    CRecordSet& set = bench->set;
    ClearAwaiting(set);
    const int lastYear = 1900 + deepWide.year.back();
    std::vector<qint32> families;
    for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
        const qint32 twin = set.FamilyRecord(family)->OffspringList(OffspringAll).value(0);
        if (twin >= 1 && set.IndividualRecord(twin)->DateOfBirth().Year(0) == lastYear)
            families.push_back(family);
    }
    if (families.empty())
        return 0.0;
    const size_t step = qMax<size_t>(1, families.size() / size_t(sample));
    const CRecordPropertyTable& table = set.FamilyPropertyTable();
    // The step as a work thread runs it: made and delivered under the engine lock, its work without.
    CRecordSetWorkItemState_PedigreeAnalysis state(&set);
    const auto analyse = [&](qint32 family) {
        CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
        for (quint32 code : AnalysisCodes) {
            if (table.IndexOfCode(code) >= 0)
                SetPropertyState(values, table.IndexOfCode(code), PropertyStateAwaiting);
        }
        QMutexLocker locker(&set.EngineMutex());
        std::unique_ptr<CRecordSetWorkItemStep> step(
            state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, family, CRecordSetWorkRequestPtr(), 0, 0));
        locker.unlock();
        const std::atomic<bool> flag{false};
        step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
        locker.relock();
        step->DeliverResults(&state, RecordTypeFamily, family, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0,
                             nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
    };
    const auto cpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec + now.tv_nsec / 1e9;
    };
    const double before = cpuSeconds();
    analyse(families.back());
    std::fprintf(stderr, "deep and wide family: the first step, %.3f s of processor time\n", cpuSeconds() - before);
    ClearAwaiting(set);
    int analysed = 0;
    quint64 sum = 0;
    QElapsedTimer clock;
    clock.start();
    const double start = cpuSeconds();
    for (size_t k = 0; k < families.size() && analysed < sample; k += step, ++analysed)
        analyse(families[k]);
    const double cpu = cpuSeconds() - start;
    const double seconds = Seconds(clock);
    for (size_t k = 0, counted = 0; k < families.size() && counted < size_t(analysed); k += step, ++counted) {
        const CRecordPropertyValues& values = set.FamilyRecord(families[k])->PropertyValues();
        for (quint32 code : AnalysisCodes) {
            if (table.IndexOfCode(code) >= 0)
                sum = (sum ^ PropertyValueBits(table, values, table.IndexOfCode(code))) * 0x100000001B3ULL;
        }
    }
    std::fprintf(stderr, "deep and wide family: %d families of %zu in the last cohort, %.3f s (%.3f s of processor "
                 "time), values checksum %016llx\n",
                 analysed, families.size(), seconds, cpu, static_cast<unsigned long long>(sum));
    return analysed ? 1000 * cpu / analysed : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CreateGlobalTerminology();
    SystemSettings::CreateInstance();
    RegisterRecordAnalyses();
    bool quick = false;
    bool deepOnly = false;     // --deep: only the deep family's figures
    bool familiesOnly = false; // --families: only the all-families figures
    bool threadedOnly = false; // --threaded: only the all-families figure on seven threads
    bool descendantsOnly = false; // --descendants: only the descendants' figures
    bool deepWideOnly = false;    // --deep-wide: only the deep and wide herdbook's families
    bool deepWideFamilyOnly = false; // --deep-wide-family: only the deep and wide million's family step
    for (int a = 1; a < argc; ++a) {
        quick = quick || std::strcmp(argv[a], "--quick") == 0;
        deepOnly = deepOnly || std::strcmp(argv[a], "--deep") == 0;
        familiesOnly = familiesOnly || std::strcmp(argv[a], "--families") == 0;
        threadedOnly = threadedOnly || std::strcmp(argv[a], "--threaded") == 0;
        descendantsOnly = descendantsOnly || std::strcmp(argv[a], "--descendants") == 0;
        deepWideOnly = deepWideOnly || std::strcmp(argv[a], "--deep-wide") == 0;
        deepWideFamilyOnly = deepWideFamilyOnly || std::strcmp(argv[a], "--deep-wide-family") == 0;
    }
    const auto printDeepWideFamily = [quick] {
        std::printf("pedigree_analysis_deep_wide%s_family_ms=%.2f\n", quick ? "_4e5" : "",
                    DeepWideFamilyMs(quick ? 400000 : 1000000, quick ? 500 : 300));
        std::fflush(stdout);
    };
    if (deepWideFamilyOnly) {
        printDeepWideFamily();
        return 0;
    }
    if (deepWideOnly) {
        MeasureDeepWideFamilies(quick ? 400000 : 600000, quick ? 300 : 2000, quick ? "4e5" : "6e5");
        return 0;
    }
    familiesOnly = familiesOnly || threadedOnly;
    const int n = quick ? 100000 : 1000000;
    const char* size = quick ? "1e5" : "1e6";
    qint64 maxGapMs = 0;

    if (descendantsOnly) {
        std::unique_ptr<BenchRecordSet> bench = MakeRecordSet(MakeHerdbook(n, 0), 16);
        MeasureDescendants(*bench, size, maxGapMs);
        deepOnly = familiesOnly = true;
    }
    if (!deepOnly) {
        const Herdbook book = MakeHerdbook(n, 0);
        if (!threadedOnly) {
            std::unique_ptr<BenchRecordSet> bench = MakeRecordSet(book, 16);
            std::printf("pedigree_analysis_all_families_%s_seconds=%.3f\n", size, RunAllOnOneThread(*bench->queue));
            std::fflush(stdout);
            PrintChecksum(bench->set);
            if (!familiesOnly) {
                std::printf("pedigree_analysis_pairs_per_family=%.1f\n", PairsPerFamily(bench->set, 16));
                std::fflush(stdout);
                MeasureDescendants(*bench, size, maxGapMs);
            }
        }
        std::unique_ptr<BenchRecordSet> threaded = MakeRecordSet(book, 16);
        std::printf("pedigree_analysis_all_families_%s_7_threads_seconds=%.3f\n", size, RunAllOnThreads(*threaded, 7));
        std::fflush(stdout);
        PrintChecksum(threaded->set);
    }
    if (!familiesOnly) {
        const Herdbook deep = MakeHerdbook(quick ? 100000 : 1000000, 0, 100, 2, 3);
        std::unique_ptr<BenchRecordSet> bench = MakeRecordSet(deep, -1);
        ClearAwaiting(bench->set);
        const qint32 family = bench->set.IndividualRecord(bench->set.IndividualCount())->FamilyNumber();
        std::printf("pedigree_analysis_deep_family_ms=%.2f\n", AnalyseFamily(*bench, family, -1, maxGapMs));
        std::printf("pedigree_analysis_deep_family_limit16_ms=%.2f\n", AnalyseFamily(*bench, family, 16, maxGapMs));
        std::printf("collect_ancestor_paths_deep_family_ms=%.2f\n", CollectAncestorPathsMs(bench->set, family));
        std::printf("walk_max_poll_gap_ms=%lld\n", static_cast<long long>(maxGapMs));
    }
    if (!familiesOnly && !deepOnly) {
        MeasureDeepWideFamilies(quick ? 400000 : 600000, quick ? 300 : 2000, quick ? "4e5" : "6e5");
        printDeepWideFamily();
    }
    SystemSettings::DestroyInstance();
    DestroyGlobalTerminology();
    return 0;
}
