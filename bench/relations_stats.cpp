// General relations and statistics on the herdbook of bench_pedigree_walks at a million animals, one thread,
// each item run through its state and steps as a work thread runs it (best of three): the cousins of the
// youngest animal with both parents known within three generations, its relatives within two generations and
// (searched once, for information) within all, the siblings of the hundred youngest animals merged, the
// statistics of an int32 and a float field over the whole-population statistics record with every statistic,
// median and mode for all and each sex, and the role statistics of 100,000 animals; then the longest stretch a
// search went without looking at its flags. With --quick the sizes are a tenth.

#include "BenchHerdbook.h"
#include "DerivedRecords.h"
#include "GeneralRelations.h"
#include "RecordAnalyses.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "StatisticCodes.h"
#include "StatsRecords.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr quint32 ScoreField = FirstUserFieldCode;
constexpr quint32 WeightField = FirstUserFieldCode + PropertyCodeGroupStep;

// The herdbook's animals with their sexes and birth years, an int32 score and a float weight, families and
// litters, the work engine and the statistics records by year with every statistic of both fields.
void BuildRecordSet(CRecordSet& set, const Herdbook& book)
{
    std::mt19937 random(7);
    const QString error = BuildHerdbookRecordSet(
        set, book, 1900,
        [](CRecordPropertyTable& table) {
            AddPropertyDefinition(table, ScoreField, PropertyTypeInt32, QStringLiteral("Score"), 0, 0);
            AddPropertyDefinition(table, WeightField, PropertyTypeFloat, QStringLiteral("Weight"), 0, 0);
        },
        [&random](CRecordPropertyValues& values) {
            SetPropertyInt32(values, 0, int(random() % 1000));
            SetPropertyFloat(values, 1, 20.0f + float(random() % 40000) / 1000.0f);
        });
    if (!error.isEmpty())
        std::fprintf(stderr, "building the pedigree failed: %s\n", qPrintable(error));
    InstallWorkQueue(set);

    set.ComputeSettings().enabledStatistics = StatisticAll;
    CRecordPropertyTable& statsTable = set.PropertyTable(RecordTypeStats);
    for (quint32 code = StatsCountCode; code <= StatsUnknownSexCountCode; ++code)
        AddPropertyDefinition(statsTable, code, PropertyTypeInt32, QString(), 0, 0);
    for (quint32 field : {ScoreField, WeightField}) {
        for (quint32 code : set.PropertyCodesOfGroup(RecordTypeStats, TaskStatsRecordData | field))
            AddPropertyDefinition(statsTable, code, set.PropertyValueTypeOfCode(code), QString(), 0, 0);
    }
    ComputePropertyLayout(statsTable);
    CWorkProgressPacer pacer(nullptr);
    BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer);
}

CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, qint32 generations, quint32 discriminator = 0)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("GENERATIONS"), generations);
    request->discriminator = discriminator;
    return CRecordSetWorkRequestPtr(request);
}

// Runs an item's state and steps on this thread; milliseconds. The results are kept for a look at them.
double RunItem(CRecordSet& set, ETask task, ERecordType type, qint32 recordNumber,
               const CRecordSetWorkRequestPtr& request, CRecordSetExtendedWorkResultsPtr* results = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<CRecordSetWorkItemState> state(CreateWorkItemState(&set, task, type, recordNumber, request));
    std::atomic<bool> flag{false};
    const int units = WorkUnitsForTask(task, type, recordNumber, request);
    for (int k = 0; k < units; ++k) {
        std::unique_ptr<CRecordSetWorkItemStep> step(state->CreateStep(task, type, recordNumber, request, 0, k));
        step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
        step->DeliverResults(state.get(), type, recordNumber, task, request, 0, nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
    }
    state->ResultsReady(type, recordNumber, task, request, 0, nullptr, 0, nullptr);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (results)
        *results = state->results;
    return ms;
}

double BestOfThree(CRecordSet& set, ETask task, ERecordType type, qint32 recordNumber,
                   const CRecordSetWorkRequestPtr& request, CRecordSetExtendedWorkResultsPtr* results = nullptr)
{
    double best = RunItem(set, task, type, recordNumber, request, results);
    for (int run = 0; run < 2; ++run)
        best = qMin(best, RunItem(set, task, type, recordNumber, request));
    return best;
}

int RowCount(const CRecordSetExtendedWorkResultsPtr& results)
{
    auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(results.data());
    return group ? group->typedGroup->group.Count() : -1;
}

// A search on its own, for its pacer's longest gap; seconds.
double Search(const CRecordSet& set, ETask task, qint32 subject, qint32 generations, int& found, qint64& maxGapMs)
{
    QVector<Relationship> relationships;
    QVector<qint32> records;
    RecordPositionIndex index(set, set.IndividualCount());
    // The pacer's clock starts with the search, not with the index's allocation.
    CWorkProgressPacer pacer(nullptr);
    QElapsedTimer clock;
    clock.start();
    FindGeneralRelations(pacer, generations, set, task, subject, relationships, records, index);
    const double seconds = clock.nsecsElapsed() / 1e9;
    pacer.PollNow(0);
    std::fprintf(stderr, "task %x, generations %d: %.3f s, longest gap %lld ms\n", unsigned(task), generations, seconds,
                 static_cast<long long>(pacer.MaxGapMs()));
    maxGapMs = qMax(maxGapMs, pacer.MaxGapMs());
    found = records.size();
    index.ReleaseTo(set);
    return seconds;
}

// Makes the statistics of a field in the whole-population record await computation again.
void AwaitStatistics(CRecordSet& set, qint32 record, quint32 field)
{
    const QVector<quint32> codes = set.PropertyCodesOfGroup(RecordTypeStats, TaskStatsRecordData | field);
    SetPropertyStatesOfCodes(set.StatsRecord(record)->PropertyValues(), codes, PropertyStateAwaiting);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Each figure as soon as it is measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CreateGlobalTerminology();
    RegisterRecordAnalyses();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int n = quick ? 100000 : 1000000;
    const char* size = quick ? "1e5" : "1e6";

    CRecordSet set;
    BuildRecordSet(set, MakeHerdbook(n, 0));
    qint32 youngest = set.IndividualCount();
    while (youngest > 1 && (!set.SireNumber(youngest) || !set.DamNumber(youngest)))
        --youngest;
    std::fprintf(stderr, "%d animals, youngest with both parents %d, %d statistics records\n",
                 set.IndividualCount(), youngest, set.StatsCount());
    qint64 maxGapMs = 0;
    int found = 0;

    CRecordSetExtendedWorkResultsPtr results;
    std::printf("relations_cousins_gen3_ms=%.2f\n",
                BestOfThree(set, ETask(0x32000000), RecordTypeIndividual, 0, Request({youngest}, 3), &results));
    std::fprintf(stderr, "%d cousins\n", RowCount(results));
    Search(set, ETask(0x32000000), youngest, 3, found, maxGapMs);

    std::printf("relations_all_relatives_gen2_seconds=%.3f\n",
                BestOfThree(set, ETask(0x3C000000), RecordTypeIndividual, 0, Request({youngest}, 2), &results) /
                    1000.0);
    std::fprintf(stderr, "%d relatives within two generations\n", RowCount(results));
    Search(set, ETask(0x3C000000), youngest, 2, found, maxGapMs);

    QVector<qint32> hundred;
    for (qint32 r = set.IndividualCount(); r > set.IndividualCount() - 100; --r)
        hundred.append(r);
    std::printf("relations_multiple_100_ms=%.2f\n",
                BestOfThree(set, ETask(0x16000000), RecordTypeIndividual, 0, Request(hundred, 1), &results));
    std::fprintf(stderr, "%d siblings of the hundred\n", RowCount(results));

    const qint32 whole = set.StatsCount();
    double statsMs = 0;
    for (quint32 field : {ScoreField, WeightField}) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            AwaitStatistics(set, whole, field);
            best = qMin(best, RunItem(set, ETask(TaskStatsRecordData | field), RecordTypeStats, whole,
                                      CRecordSetWorkRequestPtr(new CRecordSetWorkRequest)));
        }
        std::printf("stats_record_data_%s_%s_ms=%.2f\n", size, field == ScoreField ? "int32" : "float", best);
        statsMs = qMax(statsMs, best);
    }
    std::printf("stats_record_data_%s_ms=%.2f\n", size, statsMs);

    const int idCount = quick ? 10000 : 100000;
    QVector<qint32> ids;
    for (qint32 r = set.IndividualCount(); r > set.IndividualCount() - idCount; --r)
        ids.append(r);
    std::printf("role_stats_%s_ids_ms=%.2f\n", quick ? "1e4" : "1e5",
                BestOfThree(set, TaskMultiRecRoleStats, RecordTypeIndividual, 0, Request(ids, 0, ScoreField)));

    const double allSeconds = Search(set, ETask(0x3C000000), youngest, -1, found, maxGapMs);
    std::printf("relations_all_relatives_all_gens_seconds=%.3f\n", allSeconds);
    std::printf("relations_all_relatives_all_gens_rows=%d\n", found);
    std::printf("relations_max_poll_gap_ms=%lld\n", static_cast<long long>(maxGapMs));
    DestroyGlobalTerminology();
    return 0;
}
