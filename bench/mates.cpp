// Mate recommendations on the herdbook of a million animals: the youngest 200 males and 5,000 females (a million
// pairs), all generations, one thread, a work buffer of 200 MiB: the offspring inbreeding (ranking 1), the
// composite with its gene drop of 5000 rounds (ranking 0) and the GD delta (ranking 2); the peak work buffer and
// heap per pair, and the longest wait from a raised abandon flag to the end of the step. With --quick the herdbook
// has a hundred thousand animals and the candidates are a tenth.

#include "BenchHerdbook.h"
#include "Inbreeding.h"
#include "MateRecommendations.h"
#include "RecordSetWorkRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr quint64 BufferBytes = quint64(200) << 20;

using Results = CRecordSetExtendedWorkResults_MateRecommendations;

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

// The youngest males and females, from the highest record number down.
QVector<qint32> Candidates(const CRecordSet& set, int males, int females)
{
    QVector<qint32> ids;
    int m = 0, f = 0;
    for (qint32 r = set.IndividualCount(); r >= 1 && (m < males || f < females); --r) {
        const int sex = set.IndividualRecord(r)->Sex();
        if (sex == 1 && m < males) {
            ids.append(r);
            ++m;
        } else if (sex == 2 && f < females) {
            ids.append(r);
            ++f;
        }
    }
    return ids;
}

struct StepRun
{
    double seconds = 0.0;
    QSharedPointer<Results> results;
    quint64 peak = 0;
};

StepRun RunStep(CRecordSet& set, const QVector<qint32>& ids, int ranking, char* buffer,
                const std::atomic<bool>* abandon = nullptr)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), -1);
    request->parameters.insert(QStringLiteral("GENEDROPROUNDS"), 5000);
    request->parameters.insert(QStringLiteral("GENEDROPGENOMEUNIQUENESSTHRESHOLD"), 1);
    request->parameters.insert(QStringLiteral("MATERANKING"), ranking);
    CRecordSetWorkItemStep_MateRecommendations step(set, CRecordSetWorkRequestPtr(request));
    StepRun run;
    QElapsedTimer clock;
    clock.start();
    step.Work(&set, abandon, nullptr, buffer, qint64(BufferBytes), &run.peak);
    run.seconds = Seconds(clock);
    run.results = step.results.dynamicCast<Results>();
    if (!abandon && (!run.results || run.results->insufficientMemory || !run.results->message.isEmpty() ||
                     run.results->rankingCount == 0))
        std::fprintf(stderr, "ranking %d failed\n", ranking);
    return run;
}

// The best of a few runs.
StepRun Best(CRecordSet& set, const QVector<qint32>& ids, int ranking, char* buffer, int runs)
{
    StepRun best = RunStep(set, ids, ranking, buffer);
    for (int k = 1; k < runs; ++k) {
        StepRun next = RunStep(set, ids, ranking, buffer);
        if (next.seconds < best.seconds)
            best = next;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    char* buffer = static_cast<char*>(std::malloc(BufferBytes));
    if (!buffer)
        return 1;
    auto set = MakeRecordSet(quick ? 100000 : 1000000);
    const QVector<qint32> ids = Candidates(*set, quick ? 20 : 200, quick ? 500 : 5000);
    const char* size = quick ? "1e4" : "1e6";

    const StepRun inbreeding = Best(*set, ids, 1, buffer, 2);
    std::printf("mates_pairs=%d\nmates_inbreeding_pedigree_size=%d\n", inbreeding.results->rankingCount,
                inbreeding.results->pedigreeSize);
    std::printf("mates_inbreeding_%s_pairs_seconds=%.3f\n", size, inbreeding.seconds);
    std::fflush(stdout);
    const StepRun gd = Best(*set, ids, 2, buffer, 2);
    std::printf("mates_analysed_animals=%d\n", gd.results->pedigreeSize);
    std::printf("mates_gd_delta_%s_pairs_seconds=%.3f\n", size, gd.seconds);
    std::fflush(stdout);
    const StepRun composite = Best(*set, ids, 0, buffer, 2);
    std::printf("mates_composite_%s_pairs_seconds=%.3f\n", size, composite.seconds);
    // The work buffer's peak and what the results keep on the heap (matrix, ranking, extra values).
    const qint64 pairs = qMax(composite.results->rankingCount, 1);
    std::printf("mates_bytes_per_pair=%.1f\n",
                double(composite.peak + quint64(composite.results->MemoryUsage())) / double(pairs));
    std::fflush(stdout);

    // The abandon flag raised at several moments of each ranking: the longest wait until the step ends.
    double worst = 0.0;
    for (int ranking : {1, 2, 0}) {
        const double length = ranking == 0 ? composite.seconds : ranking == 1 ? inbreeding.seconds : gd.seconds;
        for (double share : {0.05, 0.3, 0.6, 0.85, 0.97}) {
            std::atomic<bool> abandon{false};
            QElapsedTimer raised;
            std::atomic<bool> started{false};
            std::thread raiser([&]() {
                std::this_thread::sleep_for(std::chrono::microseconds(qint64(length * share * 1e6)));
                raised.start();
                started.store(true);
                abandon.store(true);
            });
            RunStep(*set, ids, ranking, buffer, &abandon);
            const double waited = started.load() ? raised.nsecsElapsed() / 1e6 : 0.0;
            raiser.join();
            worst = std::max(worst, waited);
        }
    }
    std::printf("mates_max_poll_gap_ms=%.1f\n", worst);
    std::free(buffer);
    return 0;
}
