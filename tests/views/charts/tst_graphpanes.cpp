/*
 * Drives the frequency chart, the date plot and the correlation chart through their own combos,
 * boxes and buttons, and checks the plots they build and the files they save. A test makes a
 * record set, puts a pane on it, hands over the source records, picks a column with Choose() and
 * then calls Settle(). Without Settle() the plot may not exist yet, as the data is worked out from
 * a queue and the plot is built after that. A failed check inside a helper leaves just that
 * helper, so callers that cannot go on ask QTest::currentTestFailed(). Saving and printing run
 * through CSavingGraph, which answers the dialogs.
 */
#include "RecordsInspectorCorrelationGraphPaneWidget.h"
#include "RecordsInspectorFrequencyGraphPaneWidget.h"
#include "RecordsInspectorRoleGraphPaneWidget.h"

#include "ChartTestRecordSet.h"
#include "ChartValues.h"
#include "TextBoxes.h"
#include "NotAFileTarget.h"
#include "SvgPrintedSize.h"

#include "RecordAnalyses.h"

#include "CmnControls.h"
#include "CmnDateSpan.h"
#include "CmnDrawingFile.h"
#include "CmnLabel.h"
#include "CmnMessageBox.h"
#include "CmnPrintFile.h"
#include "CmnPushButton.h"
#include "CmnSaveImageParamsDialog.h"
#include "CmnThreadStart.h"

#include <QAction>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_histogram.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Selects the combo entry of a text as a user would: the activated signal follows.
void Choose(CCmnComboBox* combo, const QString& text)
{
    // findText() matches the whole text by default, so a heading that goes on after the given text
    // is not found. The check below then stops before index -1 could empty the combo.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so it has to be sent
    // by hand.
    emit combo->activated(index);
}

// Runs the work the graph asked for, delivers its completions and waits until the plot is built.
void Settle(const CRecordSet& set, const CRecordsInspectorGraphPaneWidget& graph)
{
    // Delivering a completion may queue more work, so running and delivering alternate until a
    // round finds nothing to run. The limit of ten rounds lets a graph that keeps asking fail the
    // test instead of hanging it.
    for (int i = 0; i < 10 && WorkQueueOf(set)->RunQueuedWork() > 0; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The plot may be built on a thread, so this waits while handling events: 1000 turns of 10 ms,
    // about ten seconds at most. The check after the loop tells a finished plot from one that ran
    // out of time.
    for (int i = 0; i < 1000 && graph.IsBuilding(); ++i) {
        QTest::qWait(10);
    }
    QVERIFY(!graph.IsBuilding());
}

QVector<qint32> AllRecords(const CRecordSet& set, ERecordType type)
{
    // Record numbers start at 1, so a set of three gives 1, 2, 3; 0 is the number of no record.
    QVector<qint32> records(set.RecordCount(type));
    std::iota(records.begin(), records.end(), 1);
    return records;
}

// Goes through the test tables as an int and is cast back by the test, so the type need not be
// known to Qt's meta-object system.
enum EChartKind { FrequencyChart, DatePlotHistogram, CorrelationChart };

CCmnDate Born(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// A herd of 16: 5 born in 2001 (3 in February, 2 in November), 3 in June 2005 and 8 in 2010 (4 in January, 4 in
// December).
QVector<CCmnDate> SixteenBirths()
{
    QVector<CCmnDate> births;
    const auto add = [&births](int count, int month, int year) {
        // Animals of one group are born five days apart from the 3rd: four of them on the 3rd,
        // 8th, 13th and 18th. Up to six stay within day 28 and so within any month.
        for (int i = 0; i < count; ++i)
            births.append(Born(3 + 5 * i, month, year));
    };
    // The groups are added from the oldest to the youngest. By months and by quarters they make
    // five periods with animals, by years three, and by decades two of 8 animals each (5 + 3 and 4
    // + 4).
    add(3, 2, 2001);
    add(2, 11, 2001);
    add(3, 6, 2005);
    add(4, 1, 2010);
    add(4, 12, 2010);
    return births;
}

// One birth every so many months from the first, the 15th.
QVector<CCmnDate> EveryFewMonths(int count, int stepMonths, int firstMonth, int firstYear)
{
    QVector<CCmnDate> births;
    for (int i = 0; i < count; ++i) {
        // Months are counted from 0 for January of the first year, so that division and remainder
        // give year and month. From November 2000 in steps of one, the third birth has 10 + 2 =
        // 12: month 12 % 12 + 1 = 1 of 2000 + 1, which is January 2001.
        const int month = firstMonth - 1 + i * stepMonths;
        births.append(Born(15, month % 12 + 1, firstYear + month / 12));
    }
    return births;
}

// Shows the date plot of the count of each period's animals, 600 x 400, as a line or as bars, the first
// period current.
void ShowCountPlot(CRecordsInspectorRoleGraphPaneWidget& plot, const CRecordSet& set, bool histogram)
{
    // The size is fixed and the window exposed before anything is plotted, as the callers measure
    // labels and bars in pixels of the laid-out plot.
    plot.resize(600, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // The statistics records must exist by now: AllRecords() counts them, and without
    // AddStatistics() the list would lack the periods.
    plot.SetSourceRecords(QStringLiteral("All Records"), AllRecords(set, RecordTypeStats), 0, 0);
    plot.SetCurrentRecord(1);
    Choose(plot.RoleCombo(0), QStringLiteral("Count"));
    // The role comes first, because the check box of a plot without a column is disabled, as
    // datePlotOfStatistics() checks.
    plot.HistogramCheckBox(0)->setChecked(histogram);
    Settle(set, plot);
    QVERIFY(plot.HasPlot());
    // The new scales are laid out.
    QCoreApplication::processEvents();
}

// The x of each point of the plot's first series: the curve's points, or the middles of the bars.
QVector<double> PlottedPoints(const QwtPlot& plot)
{
    // A plot shown as a line has a curve and no histogram, and one shown as bars the reverse, so
    // for a single plot one of the two loops adds nothing.
    QVector<double> points;
    for (const QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve)) {
        const auto* curve = static_cast<const QwtPlotCurve*>(item);
        for (size_t i = 0; i < curve->dataSize(); ++i)
            points.append(curve->sample(int(i)).x());
    }
    for (const QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotHistogram)) {
        const auto* bars = static_cast<const QwtPlotHistogram*>(item);
        for (size_t i = 0; i < bars->dataSize(); ++i) {
            const QwtInterval interval = bars->sample(int(i)).interval;
            // The middle of the bar stands for its period: a bar from 2001 to 2002 gives 2001.5,
            // which can be compared with a curve's point.
            points.append((interval.minValue() + interval.maxValue()) / 2);
        }
    }
    return points;
}

// The names of the dated statistics records, in their order.
QStringList PeriodNames(const CRecordSet& set)
{
    QStringList names;
    for (qint32 i = 1; i <= set.StatsCount(); ++i) {
        // The record of all animals has no place on a date axis. Leaving it out lets the names
        // pair up by index with the points of PlottedPoints().
        if (set.StatsRecord(i)->HasGraphPosition())
            names << set.StatsRecord(i)->IdText(set);
    }
    return names;
}

// The label of the date axis's tick nearest to x, as the reader finds it below the point.
QString NearestTickLabel(const QwtPlot& plot, double x)
{
    const QList<double> ticks = plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    // min_element() on an empty list returns the end, which must not be dereferenced. The text
    // returned here equals no period's name, so the caller's comparison fails and shows it.
    if (ticks.isEmpty())
        return QStringLiteral("(no tick)");
    // Of two ticks equally far from x the left one wins, as min_element() keeps the first
    // smallest.
    const double nearest = *std::min_element(ticks.cbegin(), ticks.cend(), [x](double a, double b) {
        return std::fabs(a - x) < std::fabs(b - x);
    });
    return plot.axisScaleDraw(QwtPlot::xBottom)->label(nearest).text();
}

// Every bar and dot of the plot as drawn lies inside its canvas, within the canvas frame.
void VerifyDrawnWhole(const QwtPlot& plot)
{
    // QwtPlot::canvas() returns a plain QWidget; the cast relies on the canvas being a QFrame. Its
    // contents rectangle leaves out the frame, which would cover a bar or dot drawn beneath it.
    const QRectF inside = static_cast<const QFrame*>(plot.canvas())->contentsRect();
    int drawn = 0;
    for (const QwtPlotItem* item : plot.itemList()) {
        // A curve's bounding rectangle spans the sample points alone. Its dots are drawn with the
        // pen centred on them and reach half a pen width further, while bars need no such margin.
        double half = 0.0;
        if (item->rtti() == QwtPlotItem::Rtti_PlotCurve)
            half = static_cast<const QwtPlotCurve*>(item)->pen().widthF() / 2;
        else if (item->rtti() != QwtPlotItem::Rtti_PlotHistogram)
            continue;
        const QRectF extent = item->boundingRect();
        // Each item is mapped with the axes it is attached to. The result is in canvas pixels, the
        // units of the contents rectangle and the pen width, so the margin can be added after the
        // mapping but not before it.
        const QRectF pixels = QwtScaleMap::transform(plot.canvasMap(item->xAxis()), plot.canvasMap(item->yAxis()),
                                                     extent)
                                  .adjusted(-half, -half, half, half);
        QVERIFY2(inside.contains(pixels),
                 qPrintable(QStringLiteral("%1 x %2 .. %3 x %4 is drawn over (%5, %6) .. (%7, %8) of a canvas of "
                                           "(%9, %10) .. (%11, %12)")
                                .arg(extent.left()).arg(extent.top()).arg(extent.right()).arg(extent.bottom())
                                .arg(pixels.left()).arg(pixels.top()).arg(pixels.right()).arg(pixels.bottom())
                                .arg(inside.left()).arg(inside.top()).arg(inside.right()).arg(inside.bottom())));
        ++drawn;
    }
    // Without this a plot with neither curve nor histogram would pass, as the loop would have
    // nothing to check.
    QVERIFY(drawn > 0);
}

// Shows a graph 600 x 400 of the scores (and the weights, a fifth of them, on a correlation chart's y axis): a
// frequency chart of at most so many bars, a date plot of the yearly mean scores as bars, or a correlation chart.
std::unique_ptr<CRecordsInspectorGraphPaneWidget> ShowScoreGraph(EChartKind kind, const QVector<QVariant>& scores,
                                                                 int bars, QSharedPointer<CRecordSet>* setOut)
{
    // A fifth of the score puts the weights on the line y = x / 5: scores 0, 5 and 10 give 0, 1
    // and 2, with dots in two opposite corners of the chart.
    QVector<QVariant> weights;
    for (const QVariant& score : scores)
        weights.append(score.toDouble() / 5);
    // The caller gets the set even when no graph comes of it. Callers declare their set before the
    // graph, so the graph is destroyed first.
    const auto set = ChartTestRecordSet(scores, weights);
    *setOut = set;
    std::unique_ptr<CRecordsInspectorGraphPaneWidget> graph;
    CCmnComboBox* combos[2] = {};
    if (kind == FrequencyChart) {
        auto* chart = new CRecordsInspectorFrequencyGraphPaneWidget(QStringLiteral("test_freq"), RecordTypeIndividual,
                                                                    set, DocumentGeneralSettings());
        graph.reset(chart);
        // Set before the column is chosen, so that the first request already asks for this number
        // of bars.
        chart->BarsSpinBox()->setValue(bars);
        combos[0] = chart->RoleCombo();
    } else if (kind == CorrelationChart) {
        auto* chart = new CRecordsInspectorCorrelationGraphPaneWidget(QStringLiteral("test_corr"),
                                                                      RecordTypeIndividual, set,
                                                                      DocumentGeneralSettings());
        graph.reset(chart);
        combos[0] = chart->RoleCombo(0);
        combos[1] = chart->RoleCombo(1);
    } else {
        // The periods exist as records only after this, and both the plot and AllRecords() below
        // work on them.
        if (!AddStatistics(*set))
            return nullptr;
        auto* plot = new CRecordsInspectorRoleGraphPaneWidget(QStringLiteral("test_date"), RecordTypeStats, set,
                                                              DocumentGeneralSettings());
        graph.reset(plot);
        combos[0] = plot->RoleCombo(0);
    }
    graph->resize(600, 400);
    graph->show();
    if (!QTest::qWaitForWindowExposed(graph.get()))
        return nullptr;
    if (kind == DatePlotHistogram) {
        graph->SetSourceRecords(QStringLiteral("All Records"), AllRecords(*set, RecordTypeStats), 0, 0);
        const int mean = combos[0]->findText(QStringLiteral("Score, Mean"));
        // -1 means that the column is missing and 0 is the "Choose..." entry, so neither can be
        // plotted.
        if (mean <= 0)
            return nullptr;
        Choose(combos[0], combos[0]->itemText(mean));
        // The cast holds because the branch above made a role graph for this kind.
        static_cast<CRecordsInspectorRoleGraphPaneWidget*>(graph.get())->HistogramCheckBox(0)->setChecked(true);
    } else {
        graph->SetSourceRecords(QStringLiteral("Listed Records"), AllRecords(*set, RecordTypeIndividual),
                                RecordTypeIndividual, 0);
        Choose(combos[0], QStringLiteral("Score"));
        // The second combo is set for the correlation chart alone, which draws nothing until both
        // axes have a column.
        if (combos[1])
            Choose(combos[1], QStringLiteral("Body Weight"));
    }
    Settle(*set, *graph);
    // Choose() and Settle() return early on a failure without stopping this function, so a failure
    // inside them is caught here and becomes a null graph.
    if (QTest::currentTestFailed() || !graph->HasPlot())
        return nullptr;
    // The new scales are laid out.
    QCoreApplication::processEvents();
    return graph;
}

// A graph whose save dialogs answer as the test says.
template <class Graph>
class CSavingGraph : public Graph
{
public:
    using Graph::Graph;

    // Left empty, it makes AskSaveFileName() return false, as if the user had cancelled.
    QString typedName;
    QString filter;
    QStringList offeredFilters;
    unsigned paramsKind = 0;
    // What the graph offered before the test's own size replaced it.
    CmnSaveImageParams proposal;
    // The file the print dialog chooses.
    QString printFile;
    QStringList warnings;
    int resolution = 100;

protected:
    bool AskSaveFileName(const QString&, const QString&, const QStringList& filters, QString* fileName,
                         QString* selectedFilter) override
    {
        // The offered filters are kept before the answer is given, so a test can look at them
        // afterwards. An empty filter answers with the first one offered.
        offeredFilters = filters;
        *fileName = typedName;
        *selectedFilter = filter.isEmpty() ? filters.first() : filter;
        return !typedName.isEmpty();
    }
    int RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params) override
    {
        paramsKind = kind;
        // Copied before the fields are overwritten below; afterwards the graph's own proposal
        // would be lost.
        proposal = *params;
        // A small picture: 80 x 60 millimetres at 100 dots per inch, unless the test says.
        params->unit = QPrinter::Millimeter;
        // At 100 dots per inch, 80 mm is 80 / 25.4 * 100 = 315 pixels and 60 mm is 236, the size
        // saveBySuffix() expects.
        params->width = 80;
        params->height = 60;
        params->resolution = resolution;
        return QDialog::Accepted;
    }
    int RunPrintDialog(QPrinter* printer) override
    {
        // Printing to a PDF file needs no real printer and leaves a target whose path the test
        // knows.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printFile);
        return QDialog::Accepted;
    }
    // Collected instead of shown, so a test can count the messages and read their text.
    void Warn(const QString& text) override { warnings << text; }
};

using CSavingChart = CSavingGraph<CRecordsInspectorFrequencyGraphPaneWidget>;

// The width in millimetres of the dot of the colour nearest the middle of a picture of so many dots per inch:
// the run of pixels of about that colour through it. -1 without one.
double DotWidthMm(const QImage& picture, const QColor& colour, double dotsPerInch)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const auto isDot = [&](int x, int y) {
        const QColor pixel = QColor::fromRgba(image.pixel(x, y));
        // Half covered at least, over a light canvas.
        return pixel.alpha() > 127 && std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                                              + std::abs(pixel.blue() - colour.blue()) < 180;
    };
    // The charts measured this way have their one dot near the middle, but titles and axes in a
    // saved picture shift it, so the search has to spread out from there.
    const QPoint middle(image.width() / 2, image.height() / 2);
    QPoint found(-1, -1);
    // The square around the middle grows by one pixel on each side per round and stops short of a
    // quarter of the height: in a picture 236 pixels high it reaches up to 58 pixels away.
    for (int radius = 0; radius < image.height() / 4 && found.x() < 0; ++radius) {
        for (int y = middle.y() - radius; y <= middle.y() + radius && found.x() < 0; ++y) {
            for (int x = middle.x() - radius; x <= middle.x() + radius; ++x) {
                if (isDot(x, y)) {
                    found = QPoint(x, y);
                    // This leaves the innermost loop alone; the two outer ones end because
                    // found.x() is no longer negative.
                    break;
                }
            }
        }
    }
    if (found.x() < 0)
        return -1.0;
    // The widest run across the dot, row by row over its height.
    int widest = 0;
    // The pixel found may lie on the rim, where a row is shorter than the dot is wide. Any column
    // through a round dot also crosses its middle row, so going up and then down this column meets
    // the full width.
    for (int y = found.y(); y >= 0 && isDot(found.x(), y); --y) {
        int left = found.x(), right = found.x();
        while (left > 0 && isDot(left - 1, y))
            --left;
        while (right + 1 < image.width() && isDot(right + 1, y))
            ++right;
        widest = std::max(widest, right - left + 1);
    }
    for (int y = found.y(); y < image.height() && isDot(found.x(), y); ++y) {
        int left = found.x(), right = found.x();
        while (left > 0 && isDot(left - 1, y))
            --left;
        while (right + 1 < image.width() && isDot(right + 1, y))
            ++right;
        widest = std::max(widest, right - left + 1);
    }
    // For example, 19 pixels at 300 dots per inch are 19 / 300 * 25.4 = 1.61 mm, and 6 pixels at
    // 96 are 1.59 mm.
    return widest / dotsPerInch * 25.4;
}

} // namespace

// Qt Test runs initTestCase() first, cleanupTestCase() last and the other slots in the order
// declared, a slot with a _data() partner once for each row. The tests build their own record
// sets. The message box responder and the thread failure switch are shared by the whole process,
// so a test that changes one puts it back with a scope guard.
class TestGraphPanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void choicesListTheNumericColumns();
    void frequencyChartCountsTheSamples_data();
    void frequencyChartCountsTheSamples();
    void frequencyChartSkipsValuesThatAreNoNumbers();
    void columnsReadInSlicesAsRecordByRecord();
    void moreBarsRequestAgain();
    void correlationStatus_data();
    void correlationStatus();
    void datePlotOfStatistics();
    void datePlotSecondPlotAlone();
    void datePlotPointsStandOverTheirPeriods_data();
    void datePlotPointsStandOverTheirPeriods();
    void datePlotLabelsStayReadable_data();
    void datePlotLabelsStayReadable();
    void datePlotLabelsEveryPeriodThatFits_data();
    void datePlotLabelsEveryPeriodThatFits();
    void datePlotMarkerLabelsInsideTheCanvas_data();
    void datePlotMarkerLabelsInsideTheCanvas();
    void everyBarAndDotWhole_data();
    void everyBarAndDotWhole();
    void countsFromZeroInWholeNumbers_data();
    void countsFromZeroInWholeNumbers();
    void correlationDotsOfOneSize_data();
    void correlationDotsOfOneSize();
    void clearedPlotCannotBeSaved();
    void newDocumentSettingsKeepTheChoices();
    void saveBySuffix_data();
    void saveBySuffix();
    void failedSaveKeepsTheOldFile();
    void notAFileIsRefused_data();
    void notAFileIsRefused();
    void printJobNameJoinsTitleLines();
};

void TestGraphPanes::initTestCase()
{
    // The statistics records' figures come from the analyses.
    RegisterRecordAnalyses();
    // Offers to open a saved file are declined.
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) { box->close(); });
}

void TestGraphPanes::cleanupTestCase()
{
    CmnSetMessageBoxResponder(nullptr);
}

void TestGraphPanes::choicesListTheNumericColumns()
{
    const auto set = ChartTestRecordSet({1, 2}, {1.5, 2.5});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    QCOMPARE(chart.RoleCombo()->itemText(0), QStringLiteral("Choose..."));
    // Above 0 and not just found, as entry 0 is the "Choose..." text, which stands for no column.
    QVERIFY(chart.RoleCombo()->findText(QStringLiteral("Score")) > 0);
    // "^" breaks a heading in a table; in a chart it is a blank.
    QVERIFY(chart.RoleCombo()->findText(QStringLiteral("Body Weight")) > 0);
    for (const auto& choice : chart.PropertyChoices()) {
        QVERIFY2(choice.second != QStringLiteral("Sex"), "a text column is no quantity");
        QVERIFY2(choice.second != QStringLiteral("Rec#"), "the record number is no value of the records");
    }
    QCOMPARE(chart.BarsSpinBox()->minimum(), 5);
    QCOMPARE(chart.BarsSpinBox()->maximum(), 100);
    QCOMPARE(chart.BarsSpinBox()->value(), 50);
    // "Choose..." asks for nothing.
    chart.SetSourceRecords(QStringLiteral("Listed Records"), {1, 2}, RecordTypeIndividual, 0);
    QCOMPARE(chart.CurrentTask(0), TaskNone);
    QVERIFY(!chart.Request(0));
}

void TestGraphPanes::frequencyChartCountsTheSamples_data()
{
    QTest::addColumn<bool>("threadsFail");
    QTest::newRow("on a thread") << false;
    // The system could start no thread: the chart is computed in place.
    QTest::newRow("without threads") << true;
}

void TestGraphPanes::frequencyChartCountsTheSamples()
{
    QFETCH(bool, threadsFail);
    CmnSetThreadStartFailureForTest(threadsFail ? 0 : -1, -1);
    // A failed check returns from the test at once. The guard still switches thread starts back to
    // normal, so the failure of one row cannot reach the tests after it.
    const auto restore = qScopeGuard([] { CmnSetThreadStartFailureForTest(-1); });
    // Six animals, of which the fifth has no score, so five samples are expected.
    const auto set = ChartTestRecordSet({1, 2, 2, 3, QVariant(), 7}, {});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    chart.resize(600, 400);
    chart.SetSourceRecords(QStringLiteral("Listed Records"), AllRecords(*set, RecordTypeIndividual),
                           RecordTypeIndividual, 0);
    QVERIFY(!chart.SaveButton()->isEnabled());
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    // Read before Settle(), while the request is still open: the task carries the waiting flag
    // together with the code of the chosen column.
    QCOMPARE(chart.CurrentTask(0), ETask(TaskWaitForData | ScoreCode));
    Settle(*set, chart);
    QVERIFY(chart.HasPlot());
    QCOMPARE(chart.SampleCount(), 5);
    QCOMPARE(chart.StatusLabel()->text(), QStringLiteral("5 samples"));
    QCOMPARE(chart.Plot()->title().text(), QStringLiteral("Listed Records: Score"));
    QCOMPARE(chart.Plot()->axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Frequency"));
    QCOMPARE(chart.Plot()->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Score"));
    QVERIFY(chart.SaveButton()->isEnabled());
    QVERIFY(chart.PrintButtons().button->isEnabled());
    QCOMPARE(chart.SaveButton()->text(), QStringLiteral("Save Chart"));

    // New source records alone make the chart ask again for the column already chosen. One record
    // also tries the singular of "samples".
    chart.SetSourceRecords(QStringLiteral("Selected Record"), {1}, RecordTypeIndividual, 0);
    Settle(*set, chart);
    QCOMPARE(chart.StatusLabel()->text(), QStringLiteral("1 sample"));
}

void TestGraphPanes::frequencyChartSkipsValuesThatAreNoNumbers()
{
    // Of the four weights just 10 and 12 are finite, so two samples count and the scale has to
    // cover those two.
    const auto set = ChartTestRecordSet({1, 2, 3, 4}, {10.0, NaN, std::numeric_limits<double>::infinity(), 12.0});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), AllRecords(*set, RecordTypeIndividual), RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Body Weight"));
    Settle(*set, chart);
    QCOMPARE(chart.SampleCount(), 2);
    const QwtScaleDiv& scale = chart.Plot()->axisScaleDiv(QwtPlot::xBottom);
    // One infinite or undefined value let into the range would spoil the bounds of the whole axis,
    // so the bounds are checked as well as the count.
    QVERIFY(std::isfinite(scale.lowerBound()) && std::isfinite(scale.upperBound()));
    QVERIFY(scale.lowerBound() <= 10.0 && scale.upperBound() >= 12.0);
}

void TestGraphPanes::columnsReadInSlicesAsRecordByRecord()
{
    // More records than two slices of a lock hold, listed backwards and then with numbers of no record and one
    // again, a few bound to a table of their own: the columns hold what each record reads, in list order, only
    // where both properties read.
    const int count = 2 * ChartRecordsPerLock + 3;
    QVector<QVariant> scores, weights;
    for (int i = 0; i < count; ++i) {
        // The gaps of the two columns fall on different animals: a score is absent at every
        // seventh index, a weight at every fifth, and a further weight at multiples of 11 is not a
        // number. Index 5 thus has a score and no weight, which tells reading one column from
        // reading two.
        scores.append(i % 7 == 0 ? QVariant() : QVariant(i % 50 - 10));
        weights.append(i % 5 == 0 ? QVariant() : i % 11 == 0 ? QVariant(NaN) : QVariant(i * 0.125));
    }
    // Outlives the set, whose values it binds.
    CRecordPropertyTable own;
    const auto set = ChartTestRecordSet(scores, weights);
    // The copy has the same columns in the same places, so a record bound to it must read the same
    // values, though its table is not the one the cursors below were made from.
    own = set->PropertyTable(RecordTypeIndividual);
    // Takes records 1, 1001, 2001 and so on, spread over the list so that they stand among records
    // of the set's own table.
    for (qint32 number = 1; number <= count; number += 1000)
        set->Record(RecordTypeIndividual, number)->PropertyValues().Rebind(&own);
    QVector<qint32> records = AllRecords(*set, RecordTypeIndividual);
    std::reverse(records.begin(), records.end());
    // 0 and count + 1 lie just outside the valid numbers at either end. Record 3 is in the list
    // already and comes a second time, so its values are expected twice.
    records << 0 << count + 1 << 3;
    const QVector<CRecordSetPropertyCursor> cursors{CRecordSetPropertyCursor(*set, RecordTypeIndividual, ScoreCode),
                                                    CRecordSetPropertyCursor(*set, RecordTypeIndividual, WeightCode)};
    // One column is what a frequency chart reads, two are what a correlation chart reads.
    for (int columnCount : {1, 2}) {
        QVector<QVector<double>> expected(columnCount);
        // The slow way to the expected columns, one record at a time. Both values are read before
        // either is stored, so a record lacking one of them adds to neither column and the columns
        // stay equally long.
        VisitChartRecords(*set, RecordTypeIndividual, records, [&](const CRecord& record) {
            double values[2] = {};
            for (int k = 0; k < columnCount; ++k) {
                if (!ChartValue(record, cursors.at(k), &values[k]))
                    return;
            }
            for (int k = 0; k < columnCount; ++k)
                expected[k].append(values[k]);
        });
        // Makes sure that enough values are left after the gaps to fill more than one slice; with
        // fewer the comparison would say little about slices.
        QVERIFY(expected.at(0).size() > ChartRecordsPerLock);
        // In turns as the graph reads them, each ending inside a slice.
        QVector<QVector<double>> columns;
        // Three quarters of a slice: with slices of 1000 records the turns would end at 750, 1500
        // and 2250, inside a slice each time. The columns grow from turn to turn, and the last
        // turn may name an end beyond the list.
        const int turn = ChartRecordsPerLock * 3 / 4;
        for (int first = 0; first < records.size(); first += turn)
            ReadChartColumns(*set, RecordTypeIndividual, records, cursors.mid(0, columnCount), columns, first,
                             first + turn);
        QCOMPARE(columns, expected);
    }
}

void TestGraphPanes::moreBarsRequestAgain()
{
    QVector<QVariant> scores;
    // 7 and 101 have no common factor, so the scores run through 0 to 100 once in the first 101
    // animals and almost a second time in the other 99. No part of the range is empty, even with
    // many bars.
    for (int i = 0; i < 200; ++i)
        scores.append(i * 7 % 101);
    const auto set = ChartTestRecordSet(scores, {});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), AllRecords(*set, RecordTypeIndividual), RecordTypeIndividual, 0);
    chart.BarsSpinBox()->setValue(5);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    QVERIFY(chart.HasPlot());
    // Gives -1 unless there is exactly one histogram, so bars left over from an earlier plot would
    // show up as a failure.
    const auto bars = [&chart] {
        const QwtPlotItemList items = chart.Plot()->itemList(QwtPlotItem::Rtti_PlotHistogram);
        return items.size() == 1 ? int(static_cast<QwtPlotHistogram*>(items.first())->dataSize()) : -1;
    };
    const int few = bars();
    // Five bars are asked for, but their width is a round number, so the count may come out a
    // little lower or higher.
    QVERIFY2(few >= 3 && few <= 7, qPrintable(QString::number(few)));
    // The new value asks again at once; the cache answers.
    QTest::keyClick(chart.BarsSpinBox(), Qt::Key_A, Qt::ControlModifier);
    // The old value was selected just before, so the digits replace it instead of being added to
    // the 5. They pass through 1, which is below the minimum, and 10 before they reach 100.
    QTest::keyClicks(chart.BarsSpinBox(), QStringLiteral("100"));
    QCOMPARE(chart.BarsSpinBox()->value(), 100);
    Settle(*set, chart);
    QCOMPARE(chart.SampleCount(), 200);
    QVERIFY2(bars() > 5 * few, qPrintable(QString::number(bars())));
}

void TestGraphPanes::correlationStatus_data()
{
    QTest::addColumn<QVector<QVariant>>("scores");
    QTest::addColumn<QVector<QVariant>>("weights");
    QTest::addColumn<QString>("status");
    // By hand: the products of the deviations add up to 6.5, their squares to 5 and 8.75, so r =
    // 6.5 / sqrt(43.75) = 0.98. The weights rise with the scores throughout, so rs is 1.
    QTest::newRow("rising") << QVector<QVariant>{1, 2, 3, 4} << QVector<QVariant>{1.0, 2.0, 3.0, 5.0}
                            << "4 samples, r=0.98, rs=1.00";
    // Without any spread in x there is no correlation to give, so the status stops after the
    // count. Two samples, below, are too few for one.
    QTest::newRow("all x equal") << QVector<QVariant>{2, 2, 2} << QVector<QVariant>{1.0, 2.0, 3.0} << "3 samples";
    QTest::newRow("two samples") << QVector<QVariant>{1, 2} << QVector<QVariant>{1.0, 2.0} << "2 samples";
    // The third pair lacks a score and the fourth has a weight that is not a number. The pairs
    // left are (1, 2), (2, 4) and (4, 8), which lie on y = 2x, so both coefficients are 1.
    QTest::newRow("missing and not a number skipped")
        << QVector<QVariant>{1, 2, QVariant(), 3, 4} << QVector<QVariant>{2.0, 4.0, 5.0, NaN, 8.0}
        << "3 samples, r=1.00, rs=1.00";
}

void TestGraphPanes::correlationStatus()
{
    QFETCH(QVector<QVariant>, scores);
    QFETCH(QVector<QVariant>, weights);
    QFETCH(QString, status);
    const auto set = ChartTestRecordSet(scores, weights);
    CRecordsInspectorCorrelationGraphPaneWidget chart(QStringLiteral("test_corr"), RecordTypeIndividual, set,
                                                      DocumentGeneralSettings());
    chart.SetSourceRecords(QStringLiteral("Tagged Record(s)"), AllRecords(*set, RecordTypeIndividual),
                           RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(0), QStringLiteral("Score"));
    // One axis alone draws nothing.
    Settle(*set, chart);
    QVERIFY(!chart.HasPlot());
    Choose(chart.RoleCombo(1), QStringLiteral("Body Weight"));
    Settle(*set, chart);
    QCOMPARE(chart.StatusLabel()->text(), status);
    // The first combo is the x axis and comes first in the title, the second is the y axis.
    QCOMPARE(chart.Plot()->title().text(), QStringLiteral("Tagged Record(s): Score x Body Weight"));
    QVERIFY(chart.Plot()->axisEnabled(QwtPlot::xBottom));
    QVERIFY(chart.Plot()->axisEnabled(QwtPlot::yLeft));
}

void TestGraphPanes::datePlotOfStatistics()
{
    const auto set = ChartTestRecordSet({1, 2, 3, 4, 5, 6}, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    QVERIFY(AddStatistics(*set));
    // Six animals born one a year from 2000 give six yearly records, and the record of all animals
    // makes seven.
    QCOMPARE(set->StatsCount(), 7);
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    QVERIFY(plot.HasIntervals());
    QVERIFY(!plot.HistogramCheckBox(0)->isEnabled());
    const QStringList choices = [&] {
        QStringList texts;
        for (int i = 0; i < plot.RoleCombo(0)->count(); ++i)
            texts << plot.RoleCombo(0)->itemText(i);
        return texts;
    }();
    // Just the start of the heading is fixed here, so the full text is taken from the combo for
    // the choice and the title below.
    const int mean = choices.indexOf(QRegularExpression(QStringLiteral("^Score, Mean")));
    QVERIFY2(mean > 0, qPrintable(choices.join(QStringLiteral(" | "))));
    plot.SetSourceRecords(QStringLiteral("All Records"), AllRecords(*set, RecordTypeStats), 0, 0);
    plot.SetCurrentRecord(2);
    Choose(plot.RoleCombo(0), choices.at(mean));
    // Each check box follows its own combo: choosing the first column frees the first box and
    // leaves the second disabled.
    QVERIFY(plot.HistogramCheckBox(0)->isEnabled());
    QVERIFY(!plot.HistogramCheckBox(1)->isEnabled());
    Settle(*set, plot);
    QVERIFY(plot.HasPlot());
    QCOMPARE(plot.Plot()->title().text(), QStringLiteral("All Records: ") + choices.at(mean));
    QCOMPARE(plot.Plot()->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Date"));
    // Years by the year a tick stands in, from its first day to its last.
    QCOMPARE(plot.Plot()->axisScaleDraw(QwtPlot::xBottom)->label(1999.5).text(), QStringLiteral("1999"));
    QCOMPARE(plot.Plot()->axisScaleDraw(QwtPlot::xBottom)->label(2000.0).text(), QStringLiteral("2000"));
    QCOMPARE(plot.Plot()->axisScaleDraw(QwtPlot::xBottom)->label(2000.999).text(), QStringLiteral("2000"));
    // The first plot is read on the left axis and the second on the right, so with the first alone
    // the right one stays hidden.
    QVERIFY(plot.Plot()->axisEnabled(QwtPlot::yLeft));
    QVERIFY(!plot.Plot()->axisEnabled(QwtPlot::yRight));
    // The current record's lines: one across at its value, one upright at its date.
    const QwtPlotItemList markers = plot.Plot()->itemList(QwtPlotItem::Rtti_PlotMarker);
    QCOMPARE(markers.size(), 2);
    // Switching to bars has to replace the curve. If both were kept the plot would show the same
    // values twice.
    plot.HistogramCheckBox(0)->setChecked(true);
    Settle(*set, plot);
    QCOMPARE(plot.Plot()->itemList(QwtPlotItem::Rtti_PlotHistogram).size(), 1);
    QCOMPARE(plot.Plot()->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 0);
}

void TestGraphPanes::datePlotSecondPlotAlone()
{
    const auto set = ChartTestRecordSet({1, 2, 3, 4}, {1.0, 2.0, 3.0, 4.0});
    QVERIFY(AddStatistics(*set));
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    plot.SetSourceRecords(QStringLiteral("All Records"), AllRecords(*set, RecordTypeStats), 0, 0);
    const int index = plot.RoleCombo(1)->findText(QStringLiteral("Body Weight, Mean"), Qt::MatchStartsWith);
    QVERIFY(index > 0);
    const QString name = plot.RoleCombo(1)->itemText(index);
    Choose(plot.RoleCombo(1), name);
    Settle(*set, plot);
    QCOMPARE(plot.Plot()->title().text(), QStringLiteral("All Records: ") + name);
    // The second plot keeps to the right axis even when it is alone, so the left one must not
    // appear with nothing to read on it.
    QVERIFY(!plot.Plot()->axisEnabled(QwtPlot::yLeft));
    QVERIFY(plot.Plot()->axisEnabled(QwtPlot::yRight));
    QCOMPARE(plot.Plot()->axisTitle(QwtPlot::yRight).text(), name);
}

void TestGraphPanes::datePlotPointsStandOverTheirPeriods_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<bool>("histogram");
    // Goes through the groupings by their number from century to month and gives each two rows,
    // one for the line and one for the bars.
    for (int grouping = eCmnDateGroupingCentury; grouping <= eCmnDateGroupingMonth; ++grouping) {
        const QByteArray name = CmnDateGroupingName(grouping, true).toUtf8();
        QTest::newRow(name + ", line") << grouping << false;
        QTest::newRow(name + ", bars") << grouping << true;
    }
}

void TestGraphPanes::datePlotPointsStandOverTheirPeriods()
{
    QFETCH(int, grouping);
    QFETCH(bool, histogram);
    // The scores only set the number of animals. What is plotted is the count per period, which
    // depends on the births.
    const auto set = ChartTestRecordSet(QVector<QVariant>(16, 1), {}, SixteenBirths());
    QVERIFY(AddStatistics(*set, grouping));
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    ShowCountPlot(plot, *set, histogram);
    if (QTest::currentTestFailed())
        return;
    const QStringList periods = PeriodNames(*set);
    const QVector<double> points = PlottedPoints(*plot.Plot());
    // Compared first, as the loop uses one index for both lists.
    QCOMPARE(points.size(), periods.size());
    for (int i = 0; i < points.size(); ++i) {
        // A point near the edge of its period could be closest to the neighbour's tick and would
        // be read as the wrong period, which is what this catches.
        const QString label = NearestTickLabel(*plot.Plot(), points.at(i));
        QVERIFY2(label == periods.at(i), qPrintable(QStringLiteral("the point of %1 (at %2) stands over \"%3\"")
                                                        .arg(periods.at(i)).arg(points.at(i), 0, 'f', 3).arg(label)));
    }
}

void TestGraphPanes::datePlotLabelsStayReadable_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QVector<CCmnDate>>("births");
    // The step matches the grouping, so the births fall into successive periods without a gap: 121
    // Junes from 1900 to 2020, 14 months from November 2000, or 50 decades from 1600 to 2090 at
    // 120 months each.
    QTest::newRow("121 years") << int(eCmnDateGroupingYear) << EveryFewMonths(121, 12, 6, 1900);
    QTest::newRow("14 months") << int(eCmnDateGroupingMonth) << EveryFewMonths(14, 1, 11, 2000);
    QTest::newRow("12 years of months") << int(eCmnDateGroupingMonth) << EveryFewMonths(144, 1, 1, 2000);
    QTest::newRow("30 years of quarters") << int(eCmnDateGroupingQuarter) << EveryFewMonths(120, 3, 2, 1980);
    QTest::newRow("5 centuries of decades") << int(eCmnDateGroupingDecade) << EveryFewMonths(50, 120, 1, 1600);
}

// Periods too many to label each: the labels that are shown stand on periods of their own name, and none runs
// into another or is left out.
void TestGraphPanes::datePlotLabelsStayReadable()
{
    QFETCH(int, grouping);
    QFETCH(QVector<CCmnDate>, births);
    const auto set = ChartTestRecordSet(QVector<QVariant>(births.size(), 1), {}, births);
    QVERIFY(AddStatistics(*set, grouping));
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    ShowCountPlot(plot, *set, false);
    if (QTest::currentTestFailed())
        return;
    const QStringList periods = PeriodNames(*set);
    const QVector<double> points = PlottedPoints(*plot.Plot());
    QCOMPARE(points.size(), periods.size());
    const QwtPlot& graph = *plot.Plot();
    const QList<double> ticks = graph.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    // With fewer than three labels an axis could hardly be read, and the checks in the loop would
    // pass almost by themselves.
    QVERIFY2(ticks.size() >= 3, qPrintable(QString::number(ticks.size())));
    const QwtScaleDraw* draw = graph.axisScaleDraw(QwtPlot::xBottom);
    QRect previous;
    for (double tick : ticks) {
        const QString label = draw->label(tick).text();
        // A millionth of a year is about half a minute, enough for rounding and far less than the
        // shortest period, a month.
        const auto point = std::find_if(points.cbegin(), points.cend(),
                                        [tick](double x) { return std::fabs(x - tick) < 1e-6; });
        QVERIFY2(point != points.cend(), qPrintable(QStringLiteral("\"%1\" stands on no point").arg(label)));
        QCOMPARE(label, periods.at(int(point - points.cbegin())));
        // The rectangle is measured with the axis's own font, in pixels, at the tick's place on
        // the laid-out axis. The first label has no neighbour, so previous is still null there.
        const QRect rect = draw->boundingLabelRect(graph.axisWidget(QwtPlot::xBottom)->font(), tick);
        QVERIFY2(previous.isNull() || rect.left() > previous.right(),
                 qPrintable(QStringLiteral("\"%1\" runs into the label before it").arg(label)));
        previous = rect;
    }
}

void TestGraphPanes::datePlotLabelsEveryPeriodThatFits_data()
{
    QTest::addColumn<int>("grouping");
    for (int grouping : {int(eCmnDateGroupingQuarter), int(eCmnDateGroupingMonth), int(eCmnDateGroupingYear)})
        QTest::newRow(CmnDateGroupingName(grouping, true).toUtf8()) << grouping;
}

// Few periods, some close together (Jan-Mar and Oct-Dec 2001, Jan and Dec 2010): at every width each plotted
// period's label is drawn under its point unless it would run into the label drawn before it, and on a wide plot
// every one is drawn.
void TestGraphPanes::datePlotLabelsEveryPeriodThatFits()
{
    QFETCH(int, grouping);
    const auto set = ChartTestRecordSet(QVector<QVariant>(16, 1), {}, SixteenBirths());
    QVERIFY(AddStatistics(*set, grouping));
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    ShowCountPlot(plot, *set, false);
    if (QTest::currentTestFailed())
        return;
    const QwtPlot& graph = *plot.Plot();
    const QStringList periods = PeriodNames(*set);
    const QVector<double> points = PlottedPoints(graph);
    QCOMPARE(points.size(), periods.size());
    const QwtScaleWidget* axis = graph.axisWidget(QwtPlot::xBottom);
    const QwtScaleDraw* draw = axis->scaleDraw();
    constexpr int Widest = 2000;
    for (int width = plot.minimumSizeHint().width(); width <= Widest; width += 60) {
        plot.resize(std::min(width, Widest), 400);
        QCoreApplication::processEvents();
        CTextBoxes boxes;
        QPainter painter(&boxes);
        // A new painter has a default font. The axis's font is needed for the labels drawn here to
        // take the same room as boundingLabelRect() reports below.
        painter.setFont(axis->font());
        draw->draw(&painter, axis->palette());
        painter.end();
        QStringList drawn;
        for (const auto& text : qAsConst(boxes.texts))
            drawn << text.first;
        QRect previous;
        for (int i = 0; i < points.size(); ++i) {
            // Worked out for each period whether or not its label was drawn, as the question is
            // whether it would have had room.
            const QRect rect = draw->boundingLabelRect(axis->font(), points.at(i));
            const bool shown = drawn.contains(periods.at(i));
            // Three pixels apart are apart.
            const bool fits = previous.isNull() || rect.left() > previous.right() + 3;
            QVERIFY2(shown || !fits,
                     qPrintable(QStringLiteral("at %1 pixels \"%2\" (%3 .. %4) is left out, though the label "
                                               "before it ends at %5")
                                    .arg(axis->width()).arg(periods.at(i)).arg(rect.left()).arg(rect.right())
                                    .arg(previous.right())));
            // A label left out takes no room, so the next one is measured from the last label
            // drawn. If the second of three is missing, the third is compared with the first.
            if (shown)
                previous = rect;
        }
        if (width >= Widest)
            QCOMPARE(drawn, periods);
    }
}

void TestGraphPanes::datePlotMarkerLabelsInsideTheCanvas_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<bool>("last");
    QTest::addColumn<bool>("histogram");
    // By years the last period holds the most animals (8), the first neither the most nor the fewest.
    QTest::newRow("first month") << int(eCmnDateGroupingMonth) << false << false;
    QTest::newRow("last month") << int(eCmnDateGroupingMonth) << true << false;
    QTest::newRow("first year") << int(eCmnDateGroupingYear) << false << false;
    QTest::newRow("last year") << int(eCmnDateGroupingYear) << true << false;
    QTest::newRow("last year, bars") << int(eCmnDateGroupingYear) << true << true;
}

// The current period's name beside its upright line and its value beside its level line are drawn whole, at the
// ends of the plot and at its highest value.
void TestGraphPanes::datePlotMarkerLabelsInsideTheCanvas()
{
    QFETCH(int, grouping);
    QFETCH(bool, last);
    QFETCH(bool, histogram);
    const auto set = ChartTestRecordSet(QVector<QVariant>(16, 1), {}, SixteenBirths());
    QVERIFY(AddStatistics(*set, grouping));
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("test_date"), RecordTypeStats, set,
                                              DocumentGeneralSettings());
    ShowCountPlot(plot, *set, histogram);
    if (QTest::currentTestFailed())
        return;
    // The last dated period comes before "All Records".
    const qint32 current = last ? set->StatsCount() - 1 : 1;
    // The plot was first built with record 1 current, so for the last period the two lines and
    // their labels have to move. Settling again makes sure that they have before they are
    // measured.
    plot.SetCurrentRecord(current);
    Settle(*set, plot);
    QCoreApplication::processEvents();
    const QwtPlot& graph = *plot.Plot();
    const QwtPlotItemList markers = graph.itemList(QwtPlotItem::Rtti_PlotMarker);
    QCOMPARE(markers.size(), 2);
    const QRectF canvas = static_cast<const QFrame*>(graph.canvas())->contentsRect();
    for (const QwtPlotItem* item : markers) {
        const auto* marker = static_cast<const QwtPlotMarker*>(item);
        // The two markers may come in either order, so the line style tells them apart: the
        // upright line carries the period's name, the level line the value.
        if (marker->lineStyle() == QwtPlotMarker::VLine)
            QCOMPARE(marker->label().text(), set->StatsRecord(current)->IdText(*set));
        else
            QVERIFY2(!marker->label().text().isEmpty(), "the level line has no value");
        // Drawn where nothing clips it, the label stays within the canvas.
        CTextBoxes boxes;
        QPainter painter(&boxes);
        // The labels have to be measured in the canvas's font, as the device's painter starts with
        // another.
        painter.setFont(graph.canvas()->font());
        // The marker places its label using the canvas rectangle it is given, so this is the same
        // rectangle that the label is checked against.
        marker->draw(&painter, graph.canvasMap(marker->xAxis()), graph.canvasMap(marker->yAxis()), canvas);
        painter.end();
        QCOMPARE(boxes.texts.size(), 1);
        const QRectF drawn = boxes.texts.first().second;
        QCOMPARE(boxes.texts.first().first, marker->label().text());
        // Half a pixel each way allows for rounding between font metrics and canvas pixels.
        QVERIFY2(canvas.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn),
                 qPrintable(QStringLiteral("\"%1\" is drawn over (%2, %3) .. (%4, %5) of a canvas of (%6, %7) .. "
                                           "(%8, %9)")
                                .arg(marker->label().text()).arg(drawn.left()).arg(drawn.top()).arg(drawn.right())
                                .arg(drawn.bottom()).arg(canvas.left()).arg(canvas.top()).arg(canvas.right())
                                .arg(canvas.bottom())));
    }
}

void TestGraphPanes::everyBarAndDotWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVector<QVariant>>("scores");
    // Used by the frequency chart alone; the other kinds have no limit on bars, so their rows pass
    // 0.
    QTest::addColumn<int>("bars");
    // The top score starts the last bar, which reaches a bar past it.
    QTest::newRow("frequency, few bars") << int(FrequencyChart) << QVector<QVariant>{0, 5, 10} << 5;
    QTest::newRow("frequency, many bars") << int(FrequencyChart) << QVector<QVariant>{0, 5, 10} << 50;
    // Equal values span a range of no width, which the axis has to widen before a bar or dot can
    // be shown whole.
    QTest::newRow("frequency, one value") << int(FrequencyChart) << QVector<QVariant>{7, 7} << 50;
    // A year's mean stands on zero: the lowest is a bar as tall as the others are above zero.
    QTest::newRow("date plot histogram") << int(DatePlotHistogram) << QVector<QVariant>{2, 3, 5, 8} << 0;
    // Dots at both ends of both axes.
    QTest::newRow("correlation") << int(CorrelationChart) << QVector<QVariant>{0, 5, 10} << 0;
    QTest::newRow("correlation, one value") << int(CorrelationChart) << QVector<QVariant>{4, 4} << 0;
}

void TestGraphPanes::everyBarAndDotWhole()
{
    QFETCH(int, kind);
    QFETCH(QVector<QVariant>, scores);
    QFETCH(int, bars);
    QSharedPointer<CRecordSet> set;
    const auto graph = ShowScoreGraph(EChartKind(kind), scores, bars, &set);
    QVERIFY2(graph, "no plot");
    VerifyDrawnWhole(*graph->Plot());
}

void TestGraphPanes::countsFromZeroInWholeNumbers_data()
{
    // The rows use different columns: a date plot takes the grouping and the births, a frequency
    // chart the scores, and the rest are left at 0 or empty.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QVector<CCmnDate>>("births");
    QTest::addColumn<QVector<QVariant>>("scores");
    // 8 animals in each of two decades: bars of one height.
    QTest::newRow("date plot, decades, bars") << int(DatePlotHistogram) << int(eCmnDateGroupingDecade)
                                              << SixteenBirths() << QVector<QVariant>();
    QTest::newRow("date plot, years, bars") << int(DatePlotHistogram) << int(eCmnDateGroupingYear)
                                            << SixteenBirths() << QVector<QVariant>();
    // Counts of 1 to 3, and bars all of one height.
    QTest::newRow("frequency, few values") << int(FrequencyChart) << 0 << QVector<CCmnDate>()
                                           << QVector<QVariant>{1, 2, 2, 3, 3, 3};
    // Two values twice each make two bars of height 2, so the lowest bar is also the tallest. An
    // axis fitted to the heights alone would have no range to show.
    QTest::newRow("frequency, even bars") << int(FrequencyChart) << 0 << QVector<CCmnDate>()
                                          << QVector<QVariant>{1, 1, 4, 4};
    QTest::newRow("frequency, one value") << int(FrequencyChart) << 0 << QVector<CCmnDate>()
                                          << QVector<QVariant>{7};
}

// Bars rise from zero, and counts are ticked in whole numbers: 0, 1, 2, 3, never "0.5" or "2.5".
void TestGraphPanes::countsFromZeroInWholeNumbers()
{
    QFETCH(int, kind);
    QFETCH(int, grouping);
    QFETCH(QVector<CCmnDate>, births);
    QFETCH(QVector<QVariant>, scores);
    QSharedPointer<CRecordSet> set;
    std::unique_ptr<CRecordsInspectorGraphPaneWidget> graph;
    // ShowScoreGraph() plots yearly means, which need not be whole numbers, so the counts per
    // period are set up here instead.
    if (kind == DatePlotHistogram) {
        set = ChartTestRecordSet(QVector<QVariant>(births.size(), 1), {}, births);
        QVERIFY(AddStatistics(*set, grouping));
        auto* plot = new CRecordsInspectorRoleGraphPaneWidget(QStringLiteral("test_date"), RecordTypeStats, set,
                                                              DocumentGeneralSettings());
        // The graph owns the plot before the steps that can fail, so an early return deletes it.
        graph.reset(plot);
        ShowCountPlot(*plot, *set, true);
        if (QTest::currentTestFailed())
            return;
    } else {
        graph = ShowScoreGraph(EChartKind(kind), scores, 50, &set);
        QVERIFY2(graph, "no plot");
    }
    const QwtPlot& plot = *graph->Plot();
    const QwtScaleDiv& scale = plot.axisScaleDiv(QwtPlot::yLeft);
    QVERIFY2(scale.lowerBound() == 0.0,
             qPrintable(QStringLiteral("the bars rise from %1, not from 0").arg(scale.lowerBound())));
    const QwtPlotItemList histograms = plot.itemList(QwtPlotItem::Rtti_PlotHistogram);
    QCOMPARE(histograms.size(), 1);
    // The rectangle is in plot units, where y grows upwards, so QRectF's bottom(), its largest y,
    // is the height of the tallest bar.
    const QRectF bars = histograms.first()->boundingRect();
    QVERIFY2(scale.upperBound() >= bars.bottom(),
             qPrintable(QStringLiteral("the tallest bar of %1 ends above the scale's %2")
                            .arg(bars.bottom()).arg(scale.upperBound())));
    QStringList labels;
    for (double tick : scale.ticks(QwtScaleDiv::MajorTick))
        labels << plot.axisScaleDraw(QwtPlot::yLeft)->label(tick).text();
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QStringLiteral(", "))));
    // The small ticks are checked too: an axis labelled 0, 1, 2 with small ticks at the halves
    // would still point at half an animal.
    for (int type = QwtScaleDiv::MinorTick; type <= QwtScaleDiv::MajorTick; ++type) {
        for (double tick : scale.ticks(type))
            QVERIFY2(tick == std::round(tick),
                     qPrintable(QStringLiteral("a count axis reading %1 has a %2 tick at %3")
                                    .arg(labels.join(QStringLiteral(", ")),
                                         type == QwtScaleDiv::MajorTick ? QStringLiteral("labelled")
                                                                        : QStringLiteral("small"))
                                    .arg(tick)));
    }
}

void TestGraphPanes::correlationDotsOfOneSize_data()
{
    QTest::addColumn<int>("dotsPerInch");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("300 dpi") << 300;
}

// A dot of the correlation chart is about a millimetre and a half across on the screen and in a picture of any
// resolution.
void TestGraphPanes::correlationDotsOfOneSize()
{
    QFETCH(int, dotsPerInch);
    // One dot, in the middle of the canvas.
    const auto set = ChartTestRecordSet({4, 4}, {0.8, 0.8});
    CSavingGraph<CRecordsInspectorCorrelationGraphPaneWidget> chart(QStringLiteral("test_corr"), RecordTypeIndividual,
                                                                    set, DocumentGeneralSettings());
    chart.resize(600, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.SetSourceRecords(QString(), {1, 2}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(0), QStringLiteral("Score"));
    Choose(chart.RoleCombo(1), QStringLiteral("Body Weight"));
    Settle(*set, chart);
    QVERIFY(chart.HasPlot());
    QCoreApplication::processEvents();
    // The dot's colour is taken from the curve's pen, so the measurement does not depend on which
    // colour the chart uses.
    const QwtPlotItemList curves = chart.Plot()->itemList(QwtPlotItem::Rtti_PlotCurve);
    QCOMPARE(curves.size(), 1);
    const QColor colour = static_cast<const QwtPlotCurve*>(curves.first())->pen().color();
    QWidget* canvas = chart.Plot()->canvas();
    // A grab holds the screen's own pixels, so the canvas's logical resolution turns them into
    // millimetres; the saved picture below uses the resolution it was saved with.
    const double onScreen = DotWidthMm(canvas->grab().toImage(), colour, canvas->logicalDpiX());

    QTemporaryDir dir;
    chart.typedName = dir.filePath(QStringLiteral("chart.png"));
    chart.resolution = dotsPerInch;
    // The click runs the whole way of saving. The overridden dialogs give the name and a picture
    // of 80 x 60 mm at the row's resolution.
    QTest::mouseClick(chart.SaveButton(), Qt::LeftButton);
    QVERIFY2(chart.warnings.isEmpty(), qPrintable(chart.warnings.join(QLatin1Char('\n'))));
    const QImage saved(chart.typedName);
    QVERIFY(!saved.isNull());
    const double inFile = DotWidthMm(saved, colour, dotsPerInch);
    // At 96 dots per inch a pixel is 0.26 mm, so a dot of 5 pixels (1.32 mm) or 6 (1.59 mm) is
    // within the limits. The third condition catches a dot whose size changes with the resolution
    // while both sizes are still allowed.
    QVERIFY2(onScreen >= 1.3 && onScreen <= 1.8 && inFile >= 1.3 && inFile <= 1.8
                 && std::fabs(inFile - onScreen) < 0.25,
             qPrintable(QStringLiteral("a dot is %1 mm on the screen and %2 mm in a picture of %3 dpi")
                            .arg(onScreen, 0, 'f', 2).arg(inFile, 0, 'f', 2).arg(dotsPerInch)));
}

void TestGraphPanes::clearedPlotCannotBeSaved()
{
    const auto set = ChartTestRecordSet({1, 2, 3}, {});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    QVERIFY(chart.SaveButton()->isEnabled());
    // There is no Settle() after this: with no records there is nothing to work out, and the old
    // plot has to be gone at once, along with its title and the buttons that would save or print
    // it.
    chart.SetSourceRecords(QString(), {}, RecordTypeIndividual, 0);
    QVERIFY(!chart.HasPlot());
    QVERIFY(!chart.SaveButton()->isEnabled());
    QVERIFY(!chart.PrintButtons().button->isEnabled());
    QCOMPARE(chart.Plot()->title().text(), QString());
}

void TestGraphPanes::newDocumentSettingsKeepTheChoices()
{
    const auto set = ChartTestRecordSet({1, 2, 3}, {1.0, 2.0, 4.0});
    CRecordsInspectorCorrelationGraphPaneWidget chart(QStringLiteral("test_corr"), RecordTypeIndividual, set,
                                                      DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(0), QStringLiteral("Body Weight"));
    Choose(chart.RoleCombo(1), QStringLiteral("Score"));
    Settle(*set, chart);
    QVERIFY(chart.HasPlot());
    chart.ApplyDocumentSettings(DocumentGeneralSettings());
    // Compared by text, which stays meaningful even if the new settings fill the combos again in
    // another order.
    QCOMPARE(chart.RoleCombo(0)->currentText(), QStringLiteral("Body Weight"));
    QCOMPARE(chart.RoleCombo(1)->currentText(), QStringLiteral("Score"));
    Settle(*set, chart);
    // The same figures after the settings show that the plot was built again for both axes: with x
    // 1, 2, 4 and y 1, 2, 3, r = 3 / sqrt(14 / 3 * 2) = 0.98.
    QCOMPARE(chart.StatusLabel()->text(), QStringLiteral("3 samples, r=0.98, rs=1.00"));
}

void TestGraphPanes::saveBySuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<unsigned>("kind");
    // A name without a suffix gets that of the chosen filter. The row's empty filter makes the
    // dialog answer with the first one, which is PDF.
    QTest::newRow("no suffix") << "chart" << "" << "chart.pdf" << unsigned(CmnSaveImageParams::Pdf);
    QTest::newRow("PNG") << "chart.PNG" << "" << "chart.PNG" << unsigned(CmnSaveImageParams::Raster);
    QTest::newRow("svg") << "chart.svg" << "" << "chart.svg" << unsigned(CmnSaveImageParams::Svg);
    // The format is found whatever the case of the suffix, and the file keeps the name as typed.
    QTest::newRow("PostScript in capitals") << "chart.Ps" << "" << "chart.Ps"
                                            << unsigned(CmnSaveImageParams::PostScript);
}

void TestGraphPanes::saveBySuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(unsigned, kind);
    const auto set = ChartTestRecordSet({1, 2, 3}, {});
    CSavingChart chart(QStringLiteral("test_freq"), RecordTypeIndividual, set, DocumentGeneralSettings());
    // Twice as wide as high, so that the long side of the paper, 297 mm for A4 or 11 inches for
    // Letter, is expected as the proposed width.
    chart.resize(800, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.SetSourceRecords(QString(), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    QTemporaryDir dir;
    chart.typedName = dir.filePath(typed);
    chart.filter = filter;
    QTest::mouseClick(chart.SaveButton(), Qt::LeftButton);
    QCOMPARE(chart.offeredFilters.first(), QStringLiteral("PDF files (*.pdf)"));
    QCOMPARE(chart.offeredFilters.last(), QStringLiteral("PostScript files (*.ps)"));
    QCOMPARE(chart.paramsKind, kind);
    // The long side of a wide plot is proposed as its width.
    QVERIFY(chart.proposal.width == 297.0 || chart.proposal.width == 11.0);
    const QString path = dir.filePath(written);
    // PostScript needs an outside converter. On a machine without one the save has to end in a
    // single warning and leave no file behind, and there is nothing more to check.
    if (kind == CmnSaveImageParams::PostScript && CmnFindPostScriptConverter().isEmpty()) {
        QCOMPARE(chart.warnings.size(), 1);
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(chart.warnings.isEmpty(), qPrintable(chart.warnings.join(QLatin1Char('\n'))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first four bytes show which format was really written, whatever the name says; they are
    // compared for PDF and PostScript.
    const QByteArray head = file.read(4);
    switch (kind) {
    case CmnSaveImageParams::Pdf: QCOMPARE(head, QByteArray("%PDF")); break;
    case CmnSaveImageParams::PostScript: QCOMPARE(head, QByteArray("%!PS")); break;
    case CmnSaveImageParams::Svg: {
        QVERIFY(QSvgRenderer(path).isValid());
        // 80 x 60 millimetres, as chosen.
        QString message;
        QVERIFY2(SvgPrintedAt(path, QSizeF(315, 236), 100, &message), qPrintable(message));
        break;
    }
    default: {
        // 80 x 60 millimetres at 100 dots per inch.
        const QImage image(path);
        QCOMPARE(image.size(), QSize(315, 236));
    }
    }
}

void TestGraphPanes::failedSaveKeepsTheOldFile()
{
    const auto set = ChartTestRecordSet({1, 2, 3}, {});
    CSavingChart chart(QStringLiteral("test_freq"), RecordTypeIndividual, set, DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    QTemporaryDir dir;
    // A folder that is a file cannot take the temporary file, whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("notafolder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("old");
    blocker.close();
    // The path goes through a plain file as if it were a folder, so creating anything there fails.
    chart.typedName = dir.filePath(QStringLiteral("notafolder/chart.png"));
    QTest::mouseClick(chart.SaveButton(), Qt::LeftButton);
    QCOMPARE(chart.warnings.size(), 1);
    // The message has to name the file that could not be saved. The old content, read back below,
    // shows that the attempt did not touch what was there.
    QVERIFY2(chart.warnings.first().contains(QStringLiteral("chart.png")), qPrintable(chart.warnings.first()));
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), QByteArray("old"));
}

void TestGraphPanes::notAFileIsRefused_data()
{
    AddDrawingNotAFileRows();
}

// A chart saved or printed under a name taken by a FIFO, a device or a folder is refused with a message that names
// it, which stays as it was: the file would replace it.
void TestGraphPanes::notAFileIsRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, print);
    QFETCH(ENotAFile, notAFile);
    // Without a writer for this image format the save would fail for that reason, and the message
    // would say nothing about the target.
    if (CmnDrawingFileKindOf(name) == ECmnDrawingFileKind::Raster
        && !QImageWriter::supportedImageFormats().contains(QFileInfo(name).suffix().toLatin1()))
        QSKIP("the image format is not installed");
    const auto set = ChartTestRecordSet({1, 2, 3}, {});
    CSavingChart chart(QStringLiteral("test_freq"), RecordTypeIndividual, set, DocumentGeneralSettings());
    chart.SetSourceRecords(QString(), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    MAKE_NOT_A_FILE(notAFile, path);
    // The user agrees to replace what is there.
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) {
        // The question whether to replace what is there is answered with Yes, so the refusal has
        // to come from the graph itself. A box without a Yes button is just closed.
        if (box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            box->close();
    });
    // Puts back the responder of initTestCase(), which closes each box, even when a check below
    // ends the test early.
    const auto restore = qScopeGuard([] { CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) { box->close(); }); });
    if (print) {
        chart.printFile = path;
        // Printing takes its target from RunPrintDialog(), saving from AskSaveFileName(), so each
        // way gets the path through its own member.
        chart.PrintButtons().printAction->trigger();
    } else {
        chart.typedName = path;
        QTest::mouseClick(chart.SaveButton(), Qt::LeftButton);
    }
    QCOMPARE(chart.warnings.size(), 1);
    const QString refusal = QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(path));
    // The message shows the path with the platform's separators, so the expected text is converted
    // in the same way.
    QVERIFY2(chart.warnings.first().endsWith(refusal), qPrintable(chart.warnings.first()));
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // The entry must be alone in the folder, so a temporary file left behind fails the test.
    // QDir::System is needed to list a FIFO or device, and QDir::Hidden to list a file whose name
    // starts with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

void TestGraphPanes::printJobNameJoinsTitleLines()
{
    const auto set = ChartTestRecordSet({1, 2, 3}, {});
    CRecordsInspectorFrequencyGraphPaneWidget chart(QStringLiteral("test_freq"), RecordTypeIndividual, set,
                                                    DocumentGeneralSettings());
    chart.SetSourceRecords(QStringLiteral("Two\nLines"), {1, 2, 3}, RecordTypeIndividual, 0);
    Choose(chart.RoleCombo(), QStringLiteral("Score"));
    Settle(*set, chart);
    // The line break in the title becomes " -- ", so the print job has a name of one line.
    QCOMPARE(chart.PrintJobName(), QStringLiteral("Two -- Lines: Score"));
}

QTEST_MAIN(TestGraphPanes)
#include "tst_graphpanes.moc"
