// The records inspector over a simulated pedigree of a million individuals, offscreen, beside the listing of all
// of them: what the user waits for when "Record Details" shows "All Records", and whether the GUI thread keeps
// ticking meanwhile (the largest gap between the ticks of a 5 ms timer). Each figure is measured by a function
// of its own over the shared CInspectorBench. --quick uses 20,000 individuals.
//
// Figures:
//   details_all_<n>_open_ms         a details pane made, shown with all records as its source, until painted
//   inspector_hint_pairs_max        the most records the details view's priority hint paired while it opened
//                                   and scrolled (goal: the visible columns + 1)
//   inspector_visible_columns_max   the most columns in view meanwhile, for the figure above
//   inspector_source_change_<n>_ms  the longest single SetSourceRecords, from one record to all and back, until
//                                   painted
//   inspector_gui_max_block_ms      the longest pause of the GUI thread over all of the above
//   pedigree_chart_6g_populate_ms   the slowest six-generation pedigree chart with repeat ancestors coloured

#include "BenchEventWait.h"
#include "BenchGuiPauseMeter.h"
#include "BenchPaintWatch.h"
#include "BenchPedigreeChart.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableViews.h"
#include "RecordsInspectorDetailsPane.h"

#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSplitter>

#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

// What the figures share: the record set with its engine, the listing of every individual beside the
// inspector's place, and what is noted across figures.
struct CInspectorBench
{
    QSharedPointer<CRecordSet> set;
    QVector<qint32> all;
    const char* label = "";
    QSplitter window;
    CRecordSetSummaryModel listingModel;
    CRecordSummaryModelTableView* listingView = nullptr;
    std::unique_ptr<CRecordsInspectorDetailsPane> details;
    CPaintWatch watch;
    int hintPairsMax = 0;
    int visibleColumnsMax = 0;

    // The details view's hint and the columns in view after a paint.
    void NoteHint()
    {
        const CRecordModelTableView& view = *details->View();
        if (view.CurrentHint())
            hintPairsMax = qMax(hintPairsMax, view.CurrentHint()->IdPairs().size());
        const int last = view.columnAt(view.viewport()->width() - 1);
        const int first = view.columnAt(0);
        if (first >= 0)
            visibleColumnsMax = qMax(visibleColumnsMax, (last >= 0 ? last : view.model()->columnCount() - 1) - first + 1);
    }
    // Asks for a paint too: a scroll that moves nothing paints nothing.
    void WaitForDetailsPaint()
    {
        watch.painted = false;
        details->View()->viewport()->update();
        watch.WaitForPaint();
        NoteHint();
    }
};

double ElapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The listing of all individuals, its rows built, beside where the inspector goes.
void ListAllRecords(CInspectorBench& bench)
{
    bench.listingView = new CRecordSummaryModelTableView(QStringLiteral("bench_listing"));
    bench.listingView->setModel(&bench.listingModel);
    bench.window.addWidget(bench.listingView);
    bench.window.resize(1400, 700);
    bench.window.show();
    bench.listingModel.SetRecordSet(bench.set, RecordTypeIndividual);
    bench.listingModel.SetColumnPropertyCodes({PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSex,
                                               PropertyCodeDateOfBirth, PropertyCodeSire, PropertyCodeDam});
    bench.listingView->SetRecordSet(bench.set);
    while (bench.listingModel.IsBuildingRows())
        BenchWaitForEvents(5);
    QCoreApplication::processEvents();
}

void OpenDetailsOfAllRecords(CInspectorBench& bench)
{
    QElapsedTimer timer;
    timer.start();
    bench.details = std::make_unique<CRecordsInspectorDetailsPane>(
        QStringLiteral("bench_inspector_details"), RecordTypeIndividual, bench.set, DocumentGeneralSettings(), true);
    bench.details->View()->viewport()->installEventFilter(&bench.watch);
    bench.details->SetSourceRecords(QStringLiteral("All Records"), bench.all, 0);
    bench.window.addWidget(bench.details.get());
    bench.WaitForDetailsPaint();
    std::printf("details_all_%s_open_ms=%.1f\n", bench.label, ElapsedMs(timer));
}

// Page by page to the right, then a jump to the middle and one to the end, each painted.
void ScrollDetails(CInspectorBench& bench)
{
    QScrollBar* bar = bench.details->View()->horizontalScrollBar();
    for (int page = 0; page < 20; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        bench.WaitForDetailsPaint();
    }
    bar->setValue(bar->maximum() / 2);
    bench.WaitForDetailsPaint();
    bar->setValue(bar->maximum());
    bench.WaitForDetailsPaint();
}

void ChangeSource(CInspectorBench& bench)
{
    const QVector<qint32> one{bench.all.at(bench.all.size() / 2)};
    const QVector<qint32>& everything = bench.all;
    double longest = 0.0;
    for (int round = 0; round < 5; ++round) {
        for (const QVector<qint32>* source : {&one, &everything}) {
            QElapsedTimer timer;
            timer.start();
            bench.details->SetSourceRecords(source == &one ? QStringLiteral("Selected Record")
                                                           : QStringLiteral("All Records"),
                                            *source, 0);
            bench.WaitForDetailsPaint();
            longest = qMax(longest, ElapsedMs(timer));
        }
    }
    std::printf("inspector_source_change_%s_ms=%.1f\n", bench.label, longest);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;

    CInspectorBench bench;
    bench.label = quick ? "2e4" : "1e6";
    bench.set.reset(new CRecordSet);
    SimulationSettings settings;
    settings.populationSize = count;
    QString error;
    QString warning;
    QStringList messages;
    GenerateSimulatedPopulation(*bench.set, error, nullptr, warning, messages, settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The views register their hints with the engine, which matches its queue against them under its lock.
    InstallWorkQueue(*bench.set);
    bench.all.resize(bench.set->IndividualCount());
    std::iota(bench.all.begin(), bench.all.end(), 1);
    std::printf("inspector_individuals=%d\n", bench.set->IndividualCount());
    ListAllRecords(bench);

    CGuiPauseMeter meter;
    meter.Start();
    OpenDetailsOfAllRecords(bench);
    ScrollDetails(bench);
    ChangeSource(bench);
    const qint64 guiBlock = meter.Stop();
    std::printf("inspector_hint_pairs_max=%d\n", bench.hintPairsMax);
    std::printf("inspector_visible_columns_max=%d\n", bench.visibleColumnsMax);
    std::printf("inspector_gui_max_block_ms=%lld\n", guiBlock);
    std::fflush(stdout);
    bench.details.reset();
    ReportPedigreeChartFigures(bench.set, quick);
    return 0;
}
