// Population metrics on the herdbook of a million animals (and of a hundred thousand), the reference being the
// births of the last two years, all generations: the gene drop of 5000 rounds, the whole current population
// item, fa alone, the contribution detail, the peak work buffer per analysed animal and how soon a run notices
// its abandon flag. One thread. With --quick only the hundred thousand.

#include "BenchHerdbook.h"
#include "Inbreeding.h"
#include "PopulationAnalyses.h"
#include "PopulationMetrics.h"
#include "RecordSetWorkRequest.h"
#include "WorkBufferArena.h"
#include "WorkTasks.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Each measurement reuses the one work buffer that main allocates, so the runs must follow one
// another and never overlap. RunEngine lays an arena over it and calls the metrics engine directly
// with chosen flags, while RunTask drives the work item step on the calling thread, with no queue
// wait in its time. main builds a record set, takes its reference ids and prints name=value lines,
// failures going to stderr. The cast keeps the shift in 64 bits: 3 GiB does not fit an int.
constexpr quint64 BufferBytes = quint64(3) << 30;

double Seconds(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e9;
}

std::unique_ptr<CRecordSet> MakeRecordSet(int n)
{
    auto set = MakeInbredHerdbookRecordSet(MakeHerdbook(n, 0));
    set->ComputeSettings().matrixDataRepresentation = 0;
    return set;
}

// The births of the last two of thirty years.
QVector<qint32> Reference(const CRecordSet& set)
{
    // Ids count from 1 and the newest births are taken to have the highest. Two years of thirty is
    // one fifteenth: for n = 100000, n / 15 is 6666 and the ids run from 93335 to 100000. Below 15
    // animals the list is empty.
    QVector<qint32> ids;
    const qint32 n = set.IndividualCount();
    for (qint32 r = n - n / 15 + 1; r <= n; ++r)
        ids.append(r);
    return ids;
}

// Figures copied out of the context and the arena, which both end with RunEngine.
struct EngineRun
{
    double seconds = 0.0;
    quint64 peak = 0;
    qint32 N = 0;
    qint32 collected = 0;
    qint32 realFounders = 0;
    double fa = 0.0, faLower = 0.0, faUpper = 0.0;
    qint32 influential = 0;
};

EngineRun RunEngine(const CRecordSet& set, const QVector<qint32>& ids, quint32 flags, char* buffer,
                    const std::atomic<bool>* abandon = nullptr)
{
    EngineRun run;
    // A new arena for each run keeps its peak apart from that of earlier runs in the same buffer.
    WorkBufferArena arena(buffer, BufferBytes);
    PopulationAnalysisContext context;
    QElapsedTimer clock;
    clock.start();
    // A false return is reported only without an abandon flag, because an abandoned run is
    // expected to stop early. The flags are passed by address, but of this function's own copy, so
    // the caller's value cannot change. The 5000 is repeated as GENEDROPROUNDS in RunTask; keep
    // the two equal or their times stop being comparable.
    if (!RunPopulationMetrics(context, set, abandon, nullptr, arena, ids, -1, 5000, 1, &flags) && !abandon)
        std::fprintf(stderr, "run failed (flags %x)\n", flags);
    run.seconds = Seconds(clock);
    run.peak = arena.PeakBytes();
    run.N = context.N;
    run.collected = context.collectedCount;
    run.realFounders = context.realFounderCount;
    run.fa = context.fa;
    run.faLower = context.faLowerBound;
    run.faUpper = context.faUpperBound;
    run.influential = context.influentialAncestorCount;
    return run;
}

double RunTask(CRecordSet& set, ETask task, const QVector<qint32>& ids, char* buffer,
               const std::atomic<bool>* abandon = nullptr)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), -1);
    request->parameters.insert(QStringLiteral("GENEDROPROUNDS"), 5000);
    request->parameters.insert(QStringLiteral("GENEDROPGENOMEUNIQUENESSTHRESHOLD"), 1);
    CRecordSetWorkItemStep_PopulationMetrics step(set, task, CRecordSetWorkRequestPtr(request));
    QElapsedTimer clock;
    clock.start();
    quint64 peak = 0;
    step.Work(&set, abandon, nullptr, buffer, qint64(BufferBytes), &peak);
    // The results pointer is tested first, so the tests after it never go through null.
    if (!abandon && (!step.results || step.results->insufficientMemory || !step.results->message.isEmpty()))
        std::fprintf(stderr, "task %x failed\n", unsigned(task));
    return Seconds(clock);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    char* buffer = static_cast<char*>(std::malloc(BufferBytes));
    if (!buffer)
        return 1;
    {
        // The enclosing block destroys this set before the million animals are built, so the two
        // are never in memory together.
        auto set = MakeRecordSet(100000);
        const QVector<qint32> ids = Reference(*set);
        const EngineRun all = RunEngine(*set, ids, 0xF384, buffer);
        std::printf("reference_1e5=%d\ncollected_1e5=%d\nN_1e5=%d\nreal_founders_1e5=%d\n", ids.size(),
                    all.collected, all.N, all.realFounders);
        std::printf("current_population_metrics_1e5_seconds=%.3f\n",
                    RunTask(*set, TaskGeneDiversityMetrics, ids, buffer));
        std::printf("contribution_detail_1e5_seconds=%.3f\n",
                    RunTask(*set, TaskFounderMetricsContributionDetail, ids, buffer));
        // The full run prints this same name from the million animals, so one invocation gives the
        // figure once.
        if (quick)
            std::printf("population_bytes_per_analysed_animal=%.1f\n", double(all.peak) / all.N);
    }
    if (quick) {
        std::free(buffer);
        return 0;
    }
    auto set = MakeRecordSet(1000000);
    const QVector<qint32> ids = Reference(*set);
    const EngineRun all = RunEngine(*set, ids, 0xF384, buffer);
    // The preparation alone, at its best of two, is taken off the single computations below.
    const double prepare = std::min(RunEngine(*set, ids, 0, buffer).seconds, RunEngine(*set, ids, 0, buffer).seconds);
    std::printf("reference_1e6=%d\ncollected_1e6=%d\nN_1e6=%d\nreal_founders_1e6=%d\n", ids.size(), all.collected,
                all.N, all.realFounders);
    std::printf("population_bytes_per_analysed_animal=%.1f\n", double(all.peak) / all.N);
    std::printf("population_prepare_1e6_seconds=%.3f\n", prepare);
    // A run of 12.0 s with a preparation of 4.5 s would print 7.5. Timing noise in either part
    // goes straight into the difference.
    std::printf("gene_drop_5000_rounds_1e6_seconds=%.3f\n",
                RunEngine(*set, ids, PopulationAlleleRetention, buffer).seconds - prepare);
    // Both flags are computed in this run, so the seconds printed for it cover the founder
    // contributions too.
    const EngineRun fa = RunEngine(*set, ids, PopulationFa | PopulationFounderContributions, buffer);
    std::printf("fa_1e6_seconds=%.3f\n", fa.seconds - prepare);
    std::printf("fa_1e6=%.3f\nfa_lower_1e6=%.3f\nfa_upper_1e6=%.3f\nfa_picks_1e6=%d\n", fa.fa, fa.faLower, fa.faUpper,
                fa.influential);
    std::printf("current_population_metrics_1e6_seconds=%.3f\n",
                RunTask(*set, TaskGeneDiversityMetrics, ids, buffer));
    // The abandon flag raised at several moments of the whole item: the longest wait until the run ends.
    double worst = 0.0;
    // If the item ends before the delay is over, join waits for the flag to be raised and the
    // clock is read just afterwards. That adds almost nothing, so a delay beyond the item's length
    // does not distort the maximum.
    for (int delay : {20, 300, 900, 1800, 3000, 4500}) {
        std::atomic<bool> abandon{false};
        QElapsedTimer raised;
        std::thread raiser([&]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // Started before the flag is stored, so the wait is never counted short.
            raised.start();
            abandon.store(true);
        });
        RunTask(*set, TaskGeneDiversityMetrics, ids, buffer, &abandon);
        // The thread writes the clock and the flag through references to this pass's locals;
        // joining makes the clock readable here and must come before they are destroyed.
        raiser.join();
        if (raised.isValid())
            worst = std::max(worst, raised.nsecsElapsed() / 1e6);
    }
    std::printf("population_max_poll_gap_ms=%.1f\n", worst);
    std::free(buffer);
    return 0;
}
