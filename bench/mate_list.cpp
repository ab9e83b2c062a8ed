// Fills the mate recommendations list of the inspector with 100,000 recommended pairs of a simulated population
// (the rows built from the results, the group summary model reset onto them and its view shown, offscreen, until
// it has painted with every row in place) and reports the time. --quick lists 10,000 pairs.

#include "BenchEventWait.h"
#include "BenchPaintWatch.h"
#include "MateRecommendationRows.h"
#include "RecordGroupSummaryModel.h"
#include "RecordTableViews.h"

#include "MateRecommendations.h"
#include "PropertyCodeNames.h"
#include "RecordSet.h"
#include "RecordSetExtendedWorkResults.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Pairs of the first males and females of the set, scored at random and ranked, with the criteria and parent
// values of a composite ranking.
void StandInResults(const CRecordSet& set, int pairs, CRecordSetExtendedWorkResults_MateRecommendations& r)
{
    QVector<qint32> males, females;
    for (qint32 id = 1; id <= set.IndividualCount(); ++id)
        (id % 2 ? males : females).append(id);
    const int side = int(std::ceil(std::sqrt(double(pairs))));
    males.resize(qMin(side, males.size()));
    females.resize(qMin(side, females.size()));
    QRandomGenerator random(7);
    r.valueCode = OffspringInbreedingCode;
    const quint32 criteria[3][2] = {{OffspringGDDeltaCode, 1}, {ParentalMKDeltaCode, 0}, {CompositeParentalMKCode, 0}};
    for (const auto& criterion : criteria) {
        MateExtraValues extra;
        extra.code = criterion[0];
        extra.displayFormat = 2;
        extra.offspring = quint8(criterion[1]);
        extra.values.resize(size_t(pairs));
        for (double& v : extra.values)
            v = random.generateDouble();
        r.extraValues.push_back(std::move(extra));
    }
    for (int k = 0; k < pairs; ++k)
        r.ranking.push_back({float(random.generateDouble()), males.at(k % males.size()),
                             females.at(k / males.size() % females.size()), k});
    std::sort(r.ranking.begin(), r.ranking.end(),
              [](const MateRankingEntry& a, const MateRankingEntry& b) { return a.value < b.value; });
    r.rankingCount = pairs;
    r.sireInformationCodes[1] = SireMarkedKinshipCode;
    r.damInformationCodes[1] = DamMarkedKinshipCode;
    r.informationFormats[1] = 2;
    for (qint32 id : males)
        r.maleInformation.push_back({{0, random.generateDouble()}, id});
    for (qint32 id : females)
        r.femaleInformation.push_back({{0, random.generateDouble()}, id});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int pairs = quick ? 10000 : 100000;
    const char* label = quick ? "1e4" : "1e5";

    QSharedPointer<CRecordSet> set(new CRecordSet);
    SimulationSettings settings;
    settings.populationSize = 20000;
    QString error, warning;
    QStringList messages;
    GenerateSimulatedPopulation(*set, error, nullptr, warning, messages, settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    CRecordSetExtendedWorkResults_MateRecommendations results(1, false);
    StandInResults(*set, pairs, results);

    CRecordGroupSummaryModel model;
    model.SetRecordSet(set);
    CRecordSummaryModelTableView view(QStringLiteral("bench_mate_list"));
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    CPaintWatch watch;
    view.viewport()->installEventFilter(&watch);

    QElapsedTimer timer;
    timer.start();
    model.SetResults(MateRecommendationRows(results));
    view.SetRecordSet(set);
    // Asking for the rows starts their build; a long list is built in slices and handed to the view in ranges.
    model.rowCount();
    while (model.IsBuildingRows())
        BenchWaitForEvents(5);
    // Until the view has painted with every row in place.
    watch.painted = false;
    view.viewport()->update();
    watch.WaitForPaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (model.rowCount() != pairs) {
        std::fprintf(stderr, "listed %d of %d pairs\n", model.rowCount(), pairs);
        return 1;
    }
    std::printf("mate_list_%s_rows_fill_ms=%.1f\n", label, ms);
    std::fflush(stdout);
    return 0;
}
