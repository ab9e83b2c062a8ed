// Lists a simulated pedigree of a million individuals in the record listing's model and view, offscreen, and
// measures what the user waits for: a model reset until the view has painted, sorting by identifier and by
// date of birth until the new rows are in place, the longest pause of the GUI thread meanwhile (the largest gap
// between the ticks of a 5 ms timer) and while a filter is applied, one page down with its paint and priority
// hint, and tagging every record. --quick lists 20,000 individuals.

#include "BenchEventWait.h"
#include "BenchGuiPauseMeter.h"
#include "BenchPaintWatch.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableViews.h"

#include "PropertyCodes.h"
#include "RecordFilter.h"
#include "RecordSet.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <cstring>

namespace {

// Waits for the model's new rows; returns the seconds taken.
double WaitForRows(CRecordSetSummaryModel& model, const std::function<void()>& change)
{
    QElapsedTimer timer;
    timer.start();
    change();
    while (model.IsBuildingRows())
        BenchWaitForEvents(5);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;
    const char* label = quick ? "2e4" : "1e6";

    QSharedPointer<CRecordSet> set(new CRecordSet);
    SimulationSettings settings;
    settings.populationSize = count;
    QString error;
    QString warning;
    QStringList messages;
    GenerateSimulatedPopulation(*set, error, nullptr, warning, messages, settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("listing_individuals=%d\n", set->IndividualCount());

    CRecordSetSummaryModel model;
    CRecordSummaryModelTableView view(QStringLiteral("bench_table"));
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    CPaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    const QVector<quint32> columns{PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSex,
                                   PropertyCodeDateOfBirth, PropertyCodeSire, PropertyCodeDam, PropertyCodeLiving,
                                   PropertyCodeDateOfDeath};

    // A model reset onto the records until the view has painted once.
    QElapsedTimer timer;
    timer.start();
    model.SetRecordSet(set, RecordTypeIndividual);
    model.SetColumnPropertyCodes(columns);
    view.SetRecordSet(set);
    watch.painted = false;
    watch.WaitForPaint();
    std::printf("listing_reset_%s_ms=%.1f\n", label, timer.nsecsElapsed() / 1e6);

    CGuiPauseMeter meter;
    meter.Start();
    const double byId = WaitForRows(model, [&] { model.sort(1, Qt::AscendingOrder); });
    qint64 sortBlock = meter.Stop();
    std::printf("listing_sort_by_id_%s_seconds=%.3f\n", label, byId);
    meter.Start();
    const double byBirth = WaitForRows(model, [&] { model.sort(3, Qt::DescendingOrder); });
    sortBlock = qMax(sortBlock, meter.Stop());
    std::printf("listing_sort_by_birth_%s_seconds=%.3f\n", label, byBirth);
    std::printf("listing_sort_gui_max_block_ms=%lld\n", sortBlock);

    meter.Start();
    const double filtered = WaitForRows(model, [&] {
        model.SetFilterWord(RecordFilterMale | RecordFilterNonFounders);
        model.Reorder();
        model.InvalidateRows();
        model.Refresh();
    });
    std::printf("listing_filter_%s_seconds=%.3f\n", label, filtered);
    std::printf("listing_filter_gui_max_block_ms=%lld\n", meter.Stop());
    WaitForRows(model, [&] {
        model.SetFilterWord(0);
        model.Reorder();
        model.InvalidateRows();
        model.Refresh();
    });

    // One page down, paint and hint included, averaged over several pages from the middle of the list.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    constexpr int kPages = 50;
    timer.restart();
    for (int page = 0; page < kPages; ++page) {
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view.viewport()->repaint();
    }
    std::printf("listing_scroll_page_%s_ms=%.2f\n", label, timer.nsecsElapsed() / 1e6 / kPages);

    const QVector<qint32> all = model.RecordNumbers();
    timer.restart();
    model.SetTaggedList(all, true);
    view.viewport()->repaint();
    std::printf("listing_tag_all_%s_ms=%.1f\n", label, timer.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    return 0;
}
