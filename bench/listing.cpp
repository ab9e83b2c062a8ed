// Lists a simulated pedigree of a million individuals in the record listing's model and view, offscreen, and
// measures what the user waits for: a model reset until the view has painted, sorting by identifier and by
// date of birth until the new rows are in place, the longest pause of the GUI thread meanwhile (the largest gap
// between the ticks of a 5 ms timer) and while a filter is applied, one page down with its paint and priority
// hint, a click on the inbreeding's heading with a record far down selected until its row, sorted, is selected
// and painted in view, and tagging every record. --quick lists 20,000 individuals.

#include "BenchEventWait.h"
#include "BenchGuiPauseMeter.h"
#include "BenchPaintWatch.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"

#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordFilter.h"
#include "RecordPropertyValues.h"
#include "RecordRelayout.h"
#include "RecordSet.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"
#include "Terminology.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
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

// Gives the individuals their inbreeding as a column of values, as the work threads leave it.
bool FillInbreeding(CRecordSet& set)
{
    QString error;
    if (!RelayRecords(set, RecordTypeIndividual, RebuiltPropertyTable(set, RecordTypeIndividual, {}, {InbreedingCode},
                                                                      nullptr),
                      {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const qint32 count = set.IndividualCount();
    std::vector<double> inbreeding(size_t(count) + 1);
    if (!ComputeAllInbreeding(set.ParentsTable().constData(), count, inbreeding.data(), nullptr, nullptr, nullptr,
                              nullptr))
        return false;
    for (qint32 number = 1; number <= count; ++number)
        SetPropertyFloatByCode(set.IndividualRecord(number)->PropertyValues(), InbreedingCode,
                               float(inbreeding[size_t(number)]));
    return true;
}

// Whether a row is selected and wholly in the view's height.
bool SelectedRowInView(const QTableView& view, int row)
{
    const int top = view.rowViewportPosition(row);
    return row >= 0 && view.selectionModel()->isRowSelected(row, QModelIndex()) && top >= 0
        && top + view.rowHeight(row) <= view.viewport()->height();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateGlobalTerminology();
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
    if (!FillInbreeding(*set))
        return 1;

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

    // In the listing itself, a record far down selected, then a click on the inbreeding's heading: until its row,
    // sorted, is selected and painted in view.
    {
        CRecordSetTableWidget listing(RecordTypeIndividual, QStringLiteral("bench_listing"),
                                      CRecordSetTableWidget::OptionTagging | CRecordSetTableWidget::OptionFilterBar
                                          | CRecordSetTableWidget::OptionFindBar,
                                      {});
        listing.resize(1000, 700);
        listing.show();
        DocumentSettings settings;
        settings.general.InbreedingGens = -1;
        listing.SetRecordSet(set, settings);
        CRecordSetSummaryModel& rows = *listing.Model();
        QTableView& table = *listing.View();
        while (rows.IsBuildingRows())
            BenchWaitForEvents(5);
        const int farRow = rows.RecordCount() * 7 / 10;
        const qint32 selected = rows.RecordNumberAt(farRow);
        table.selectRow(farRow);
        table.scrollTo(rows.index(farRow, 0));
        QHeaderView* header = table.horizontalHeader();
        const int inbreedingColumn = rows.ColumnOfProperty(InbreedingCode);
        if (inbreedingColumn < 0) {
            std::fprintf(stderr, "no inbreeding column\n");
            return 1;
        }
        table.horizontalScrollBar()->setValue(header->sectionPosition(inbreedingColumn));
        table.viewport()->repaint();
        const QPoint headerPoint(header->sectionViewportPosition(inbreedingColumn)
                                     + header->sectionSize(inbreedingColumn) / 2,
                                 header->height() / 2);
        meter.Start();
        timer.restart();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerPoint);
        // Not for ever: a listing that loses the selection or leaves its row out of view says so.
        while (rows.IsBuildingRows()
               || (!SelectedRowInView(table, rows.RowOfRecord(selected)) && timer.elapsed() < 10000))
            BenchWaitForEvents(5);
        if (!SelectedRowInView(table, rows.RowOfRecord(selected)))
            std::fprintf(stderr, "the selected record's row is not selected in view after the sort\n");
        // Painted once more, whether or not the events just processed painted it: the figure errs on the long side.
        table.viewport()->repaint();
        std::printf("listing_sort_keeps_selection_%s_ms=%.1f\n", label, timer.nsecsElapsed() / 1e6);
        std::printf("listing_sort_keeps_selection_gui_max_block_ms=%lld\n", meter.Stop());
    }

    const QVector<qint32> all = model.RecordNumbers();
    timer.restart();
    model.SetTaggedList(all, true);
    view.viewport()->repaint();
    std::printf("listing_tag_all_%s_ms=%.1f\n", label, timer.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    return 0;
}
