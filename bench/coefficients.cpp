// Relationship coefficients at herdbook scale, one thread: dense additive, gametic and dominance tables of
// local pedigrees cut from the herdbook of bench_pedigree_walks, the relationship matrices task, an animal's
// kinship with each of its ancestors and its partial inbreeding through each founder, the ancestor listings
// of the deep pedigree's youngest animal and of the herdbook's 100 youngest merged, and the longest time a
// computation took to notice its abandon flag. With --quick the herdbooks are a tenth and the tables smaller.

#include "Ancestors.h"
#include "BenchHerdbook.h"
#include "CoefficientCalculations.h"
#include "CoefficientMatrixResults.h"
#include "CoefficientStore.h"
#include "Inbreeding.h"
#include "PedigreeWalks.h"
#include "RecordAnalyses.h"
#include "RecordPositionIndex.h"
#include "RecordSetWorkRequest.h"
#include "RelationshipMatrices.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

double Seconds(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e9;
}
double Milliseconds(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// A herdbook's record set with the inbreeding to maximum depth that the configuration pass keeps.
std::unique_ptr<CRecordSet> MakeRecordSet(const Herdbook& book)
{
    return MakeInbredHerdbookRecordSet(book);
}

// The first count relatives (all ancestors) of the youngest animals, as a local pedigree.
CLocalPedigree CutPedigree(const CRecordSet& set, qint32 count)
{
    QVector<qint32> sources;
    // Counts down from the highest record number, so the youngest come first. In a herdbook
    // smaller than count it ends at record 1.
    for (qint32 r = set.IndividualCount(); r >= 1 && sources.size() < count; --r)
        sources.append(r);
    // One slot for each animal of the herdbook, since the ancestors of count sources can number
    // far more than count.
    std::vector<qint32> output(size_t(set.IndividualCount()));
    qint32 collected = 0;
    RecordPositionIndex index(set, set.IndividualCount());
    CollectRelatedIndividuals(set, nullptr, nullptr, sources, -1, 0, output.data(), qint64(output.size()), &collected,
                              index);
    // The walk may collect more than was asked for; with count 10000 and 40000 collected, the
    // first 10000 are kept. With fewer collected, all of them are.
    const QVector<qint32> members(output.data(), output.data() + qMin(collected, count));
    CLocalPedigree pedigree;
    CWorkProgressPacer pacer(nullptr);
    BuildLocalPedigree(set, pedigree, pacer, members, false, index);
    // The index is handed back only now because BuildLocalPedigree still uses it after the walk.
    index.ReleaseTo(set);
    return pedigree;
}

// The fewest youngest animals whose relatives over all generations number at least count: the relatives of
// the first k sources are the first entries of those of more, so k is found by bisection.
QVector<qint32> SourcesForCount(const CRecordSet& set, qint32 count)
{
    // Shared by all probes of the bisection. Each one overwrites it, as only the number found
    // matters.
    std::vector<qint32> output(size_t(set.IndividualCount()));
    const auto collected = [&](qint32 k) {
        QVector<qint32> sources;
        for (qint32 r = set.IndividualCount(); r > set.IndividualCount() - k; --r)
            sources.append(r);
        qint32 found = 0;
        RecordPositionIndex index(set, set.IndividualCount());
        CollectRelatedIndividuals(set, nullptr, nullptr, sources, -1, 0, output.data(), qint64(output.size()), &found,
                                  index);
        index.ReleaseTo(set);
        return found;
    };
    // Looks for the smallest k that reaches count. For count 10 with 12 relatives at k = 5, 8 at k
    // = 3 and 10 at k = 4, the range goes 1..10, 1..5, 4..5, 4..4 and the answer is 4. If no probe
    // reaches count, low climbs to the starting high, which is never probed itself.
    qint32 low = 1, high = qMin(set.IndividualCount(), count);
    while (low < high) {
        // Rounds down, so middle stays below high and each pass shrinks the range; rounding up
        // could loop forever on high = middle.
        const qint32 middle = low + (high - low) / 2;
        if (collected(middle) >= count)
            high = middle;
        else
            low = middle + 1;
    }
    QVector<qint32> sources;
    for (qint32 r = set.IndividualCount(); r > set.IndividualCount() - low; --r)
        sources.append(r);
    return sources;
}

// Working memory for the calculations, held as doubles so that it is aligned for them. The vector
// fills it with zeros on construction, which keeps that cost outside the clocks started
// afterwards.
struct Buffer
{
    // Rounds up with at least one byte to spare: 20 bytes give 3 doubles (24 bytes), and 24 bytes
    // give 4 (32 bytes). Size() therefore reports more than was asked for.
    explicit Buffer(quint64 bytes) : data(size_t(bytes / 8 + 1)) {}
    void* Data() { return data.data(); }
    qint64 Size() const { return qint64(data.size() * 8); }
    std::vector<double> data;
};

quint64 TableBytes(quint32 kind, qint64 n)
{
    // Besides the triangular block this leaves 32 eight-byte values for each of n + 1 rows and 64
    // bytes more: for n = 10000 that is 2,560,320 bytes on top of the table.
    return TriangularBlockBytes(kind, n) + 32 * quint64(n + 1) * 8 + 64;
}

// Runs the computation on a thread, raises the abandon flag after the delay and returns how long it took to
// end from then; a computation that ends first counts 0.
double AbandonLatencyMs(const std::function<void(const std::atomic<bool>*)>& compute, int delayMs)
{
    // Both flags are captured by reference in the worker, so they must outlive it; the join below
    // sees to that.
    std::atomic<bool> abandon{false};
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    std::thread worker([&]() {
        compute(&abandon);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    clock.start();
    // Read before the flag is raised, so that a computation which had already ended is not
    // mistaken for one that reacted to it.
    const bool finishedEarly = done;
    abandon = true;
    // The time runs until the thread has ended, so it covers noticing the flag and whatever the
    // computation still does before it returns.
    worker.join();
    return finishedEarly ? 0.0 : Milliseconds(clock);
}

CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, const QMap<QString, QVariant>& parameters)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters = parameters;
    return CRecordSetWorkRequestPtr(request);
}

// Runs a request's state and steps on this thread; the rows of the result.
int RunListing(CRecordSet& set, ETask task, const CRecordSetWorkRequestPtr& request, Buffer& buffer)
{
    std::unique_ptr<CRecordSetWorkItemState> state(CreateWorkItemState(&set, task, RecordTypeIndividual, 0, request));
    for (int k = 0; k < request->recordIds.size(); ++k) {
        // All steps share one buffer, so each step's results are delivered to the state before the
        // next step's Work overwrites them. There is one step for each source, chosen by k.
        std::unique_ptr<CRecordSetWorkItemStep> step(state->CreateStep(task, RecordTypeIndividual, 0, request, 0, k));
        quint64 peak = 0;
        step->Work(&set, nullptr, nullptr, buffer.Data(), buffer.Size(), &peak);
        step->DeliverResults(state.get(), RecordTypeIndividual, 0, task, request, 0, buffer.Data(), buffer.Size(),
                             &peak);
    }
    // Comes after the last delivery, since the state then holds what every source contributed; its
    // results are read just below.
    state->ResultsReady(RecordTypeIndividual, 0, task, request, 0, buffer.Data(), buffer.Size(), nullptr);
    auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(state->results.data());
    // -1 tells a result of another kind, or one without a group, from an empty listing, which
    // gives 0.
    return group && group->typedGroup ? group->typedGroup->group.Count() : -1;
}

// Times one source's coefficients over its ancestors (all generations); the ancestors found are reported.
double CoefficientsMs(const CRecordSet& set, qint32 source, bool kinship, bool partial, Buffer& buffer,
                      const std::atomic<bool>* abandon = nullptr)
{
    const CRecordIndividual* record = set.IndividualRecord(source);
    CWorkProgressPacer pacer(nullptr);
    RecordPositionIndex index(set, set.IndividualCount());
    QVector<qint32> ancestors;
    // The walk starts from the parents, so the source itself is not a starting point. It is done
    // before the clock starts: the figure covers the coefficients alone.
    CollectAncestors(set, pacer, -1, record->SireNumber(), record->DamNumber(), nullptr, &ancestors, index);
    QElapsedTimer clock;
    clock.start();
    AncestorCoefficients coefficients;
    ComputeAncestorCoefficients(set, record->SireNumber(), record->DamNumber(), ancestors, kinship, partial, abandon,
                                nullptr, buffer.Data(), buffer.Size(), nullptr, index, coefficients);
    const double ms = Milliseconds(clock);
    index.ReleaseTo(set);
    // Runs with an abandon flag report nothing, since their coefficients may be incomplete.
    if (!abandon) {
        // Partial inbreeding over the founders adds up to F where no ancestor lacks just one parent.
        double partialSum = 0.0;
        int founders = 0;
        // A negative entry is not counted as a founder, while a zero is: the values -1, 0 and
        // 0.125 give 2 founders and a sum of 0.125.
        for (double v : coefficients.partial) {
            if (v >= 0.0) {
                partialSum += v;
                ++founders;
            }
        }
        std::fprintf(stderr, "animal %d: %d ancestors, kinship %s, partial %s (%d founders, sum %.6f, F %.6f) %s\n",
                     source, ancestors.size(), coefficients.kinshipComputed ? "computed" : "missing",
                     coefficients.partialComputed ? "computed" : "missing", founders, partialSum,
                     set.FullDepthInbreeding().value(source), qPrintable(coefficients.note));
    }
    return ms;
}

} // namespace

// Each measurement has its own block, so its buffer and pedigree are freed before the next one
// allocates. Figures go to stdout and remarks to stderr, and stdout is flushed between blocks so
// that finished figures are out before the next long run. The largest abandon latency is carried
// through all blocks and printed last.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CreateGlobalTerminology();
    RegisterRecordAnalyses();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int n = quick ? 100000 : 1000000;
    // The cells grow with the square of the animals: a fifth of them, as with --quick, means about
    // a 25th of the table.
    const qint32 additiveN = quick ? 2000 : 10000;
    const qint32 gameticN = quick ? 1000 : 5000;
    double maxLatencyMs = 0;

    const Herdbook book = MakeHerdbook(n, 0);
    std::unique_ptr<CRecordSet> herdbook = MakeRecordSet(book);
    CRecordSet& set = *herdbook;
    // The setting belongs to this record set, so the deep one further down is given it again.
    set.ComputeSettings().matrixDataRepresentation = CoefficientDouble;
    {
        // The pedigree is cut and the buffer filled before the clock starts, so neither is part of
        // the figure.
        const CLocalPedigree pedigree = CutPedigree(set, additiveN);
        Buffer buffer(TableBytes(CoefficientDouble, pedigree.Count()));
        CoefficientCalculator calculator(CoefficientDouble, false);
        QElapsedTimer clock;
        clock.start();
        const bool done =
            CalculateAdditiveRelationships(calculator, pedigree.parents.constData(), pedigree.Count(), 0, nullptr,
                                           nullptr, buffer.Data(), quint64(buffer.Size()), nullptr);
        std::printf("additive_matrix_%s_seconds=%.3f\n", quick ? "2e3" : "1e4", Seconds(clock));
        if (!done)
            std::fprintf(stderr, "additive matrix failed\n");
        // Computes the same table again into the same buffer, which is free now that the timed run
        // is over. If the run ends within the 200 ms it counts 0 and leaves the maximum as it was.
        maxLatencyMs = qMax(maxLatencyMs, AbandonLatencyMs(
                                              [&](const std::atomic<bool>* abandon) {
                                                  // A calculator of its own, made on the worker
                                                  // thread, so the interrupted run shares no
                                                  // calculator state with the timed one.
                                                  CoefficientCalculator c(CoefficientDouble, false);
                                                  CalculateAdditiveRelationships(
                                                      c, pedigree.parents.constData(), pedigree.Count(), 0, abandon,
                                                      nullptr, buffer.Data(), quint64(buffer.Size()), nullptr);
                                              },
                                              200));
    }
    std::fflush(stdout);
    {
        const CLocalPedigree pedigree = CutPedigree(set, gameticN);
        // Sized for two rows per animal, as each has two gametes: 5000 animals need a table of
        // 10000. A further triangle of one row per animal is added, and the same buffer then
        // serves the dominance runs.
        Buffer buffer(TableBytes(CoefficientDouble, 2 * pedigree.Count()) +
                      TriangularBlockBytes(CoefficientDouble, pedigree.Count()));
        CoefficientCalculator calculator(CoefficientDouble, false);
        QElapsedTimer clock;
        clock.start();
        CalculateGameticRelationships(calculator, pedigree.parents.constData(), pedigree.Count(), nullptr, nullptr,
                                      buffer.Data(), quint64(buffer.Size()), nullptr);
        std::printf("gametic_matrix_%s_seconds=%.3f\n", quick ? "1e3" : "5e3", Seconds(clock));
        // Restarted, so that the dominance figure leaves out the gametic run before it.
        clock.start();
        const bool done =
            CalculateDominanceRelationships(calculator, pedigree.parents.constData(), pedigree.Count(), nullptr,
                                            nullptr, buffer.Data(), quint64(buffer.Size()), nullptr);
        std::printf("dominance_matrix_%s_seconds=%.3f\n", quick ? "1e3" : "5e3", Seconds(clock));
        if (!done)
            std::fprintf(stderr, "dominance matrix failed\n");
        maxLatencyMs = qMax(maxLatencyMs, AbandonLatencyMs(
                                              [&](const std::atomic<bool>* abandon) {
                                                  CoefficientCalculator c(CoefficientDouble, false);
                                                  CalculateDominanceRelationships(
                                                      c, pedigree.parents.constData(), pedigree.Count(), abandon,
                                                      nullptr, buffer.Data(), quint64(buffer.Size()), nullptr);
                                              },
                                              300));
    }
    std::fflush(stdout);
    {
        // The bisection walks the herdbook many times, so it is done ahead of the clock.
        const QVector<qint32> sources = SourcesForCount(set, additiveN);
        // The last source added can bring several new ancestors, so the matrix may pass additiveN;
        // there is room for 200 more. The last term adds four bytes for each animal of the
        // herdbook, 4,000,000 for a million.
        Buffer buffer(TableBytes(CoefficientDouble, additiveN + 200) + quint64(set.IndividualCount()) * 4);
        CRecordSetWorkItemStep_RelationshipMatrices step(Request(sources, {{"ANCESTORGENERATIONS", -1},
                                                                           {"DESCENDANTGENERATIONS", 0},
                                                                           {"RELATIONSHIPMATRIXTYPE", 1},
                                                                           {"INCLUDEANCESTORS", true}}));
        quint64 peak = 0;
        QElapsedTimer clock;
        clock.start();
        step.Work(&set, nullptr, nullptr, buffer.Data(), buffer.Size(), &peak);
        std::printf("relationship_matrix_task_%s_seconds=%.3f\n", quick ? "2e3" : "1e4", Seconds(clock));
        // The cast gives null for a result of another kind, and then only the figure is printed.
        const auto* result =
            dynamic_cast<const CRecordSetExtendedWorkResults_RelationshipMatrices*>(step.results.data());
        if (result)
            std::fprintf(stderr, "relationship matrix: %d sources, N=%d, %s\n", sources.size(), result->N,
                         result->insufficientMemory ? "insufficient memory" : "done");
    }
    std::fflush(stdout);
    {
        Buffer buffer(quint64(200) << 20);
        const qint32 youngest = set.IndividualCount();
        // Starts above any likely time; the fastest of five runs is kept, which leaves out pauses
        // caused by the rest of the system.
        double best = 1e9;
        for (int run = 0; run < 5; ++run)
            best = qMin(best, CoefficientsMs(set, youngest, true, false, buffer));
        std::printf("kinship_with_source_ms=%.2f\n", best);
        std::printf("partial_inbreeding_youngest_%s_seconds=%.3f\n", quick ? "1e5" : "1e6",
                    CoefficientsMs(set, youngest, false, true, buffer) / 1000);
        // CoefficientsMs hands the flag to the coefficients but not to the ancestor walk before
        // them. If the delay ended during the walk, the latency would include the rest of it.
        maxLatencyMs = qMax(maxLatencyMs, AbandonLatencyMs(
                                              [&](const std::atomic<bool>* abandon) {
                                                  CoefficientsMs(set, youngest, false, true, buffer, abandon);
                                              },
                                              50));

        QVector<qint32> youngest100;
        // Both herdbook sizes hold far more than 100 animals, so the record numbers stay positive.
        for (qint32 r = set.IndividualCount(); r > set.IndividualCount() - 100; --r)
            youngest100.append(r);
        QElapsedTimer clock;
        clock.start();
        // Runs 100 steps one after another, whose deliveries the state merges into one group; the
        // time covers all of them.
        const int rows =
            RunListing(set, TaskAncestorsFirst,
                       Request(youngest100, {{"GENERATIONS", -1}, {"INCLUDEKINSHIPCOEFFICIENTS", true}}), buffer);
        std::printf("ancestors_merge_100_sources_ms=%.1f\n", Milliseconds(clock));
        std::fprintf(stderr, "merged listing: %d rows\n", rows);
    }
    std::fflush(stdout);
    // Frees the first record set before the second herdbook is built, so that the two are not in
    // memory together. The reference set dangles from here on and must not be used below.
    herdbook.reset();
    {
        const Herdbook deep = MakeHerdbook(n, 0, 100, 2, 3);
        std::unique_ptr<CRecordSet> deepSet = MakeRecordSet(deep);
        deepSet->ComputeSettings().matrixDataRepresentation = CoefficientDouble;
        Buffer buffer(quint64(200) << 20);
        const qint32 youngest = deepSet->IndividualCount();
        double best = 1e9;
        for (int run = 0; run < 3; ++run)
            best = qMin(best, CoefficientsMs(*deepSet, youngest, true, false, buffer));
        std::printf("kinship_with_source_deep_ms=%.2f\n", best);
        QElapsedTimer clock;
        clock.start();
        const int rows = RunListing(*deepSet, TaskAncestorsFirst, Request({youngest}, {{"GENERATIONS", -1}}), buffer);
        std::printf("ancestors_deep_all_generations_ms=%.1f\n", Milliseconds(clock));
        std::fprintf(stderr, "deep listing: %d rows\n", rows);
        // The flag goes up after 100 ms here, against 50 ms for the first herdbook's youngest
        // animal.
        maxLatencyMs = qMax(maxLatencyMs, AbandonLatencyMs(
                                              [&](const std::atomic<bool>* abandon) {
                                                  CoefficientsMs(*deepSet, youngest, false, true, buffer, abandon);
                                              },
                                              100));
    }
    // The largest of the four abandon runs; it is 0 if each computation ended before its flag was
    // raised.
    std::printf("coefficient_max_poll_gap_ms=%.1f\n", maxLatencyMs);
    // Comes after both record sets are gone: the first was reset above and the deep one ended with
    // its block.
    DestroyGlobalTerminology();
    return 0;
}
