#include "RecordsInspectorFounderAnalysesPaneWidget.h"

#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "RecordGroupSummaryModel.h"
#include "RecordSetPropertyModel.h"
#include "RecordTableExportHooks.h"
#include "RecordTableViews.h"

#include "../ChooseComboItem.h"
#include "../../../work/analyses/PopulationTestFixture.h"
#include "ViewTestFixture.h"
#include "inspector/analysis/StandInNextResults.h"

#include "CoefficientStore.h"
#include "MateRecommendations.h"
#include "PopulationAnalyses.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"

#include "PropertyCodeNames.h"
#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnPushButton.h"
#include "CmnLabel.h"
#include "CmnSettingsGroup.h"
#include "CmnTextUtils.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// Lets a results pointer travel through the QVariant columns of the statusTexts table. It has to
// stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(CRecordSetExtendedWorkResultsPtr)

namespace {

using Widget = CRecordsInspectorFounderAnalysesPaneWidget;

// Stands for a figure that could not be computed; the status text must leave such a figure out.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const ETask AllTasks[] = {TaskMateRecommendations,    TaskFounderMetricsContributionDetail,
                          TaskFounderMetricsGenomeUniquenessDetail, TaskFounderMetricsSummary,
                          TaskInfluentialAncestors,   TaskUnknownFounders,
                          TaskGeneDiversityMetrics};

// Takes the part that the different results types have in common, so one helper fills them all in.
// The values are stored unchecked, which lets a test pass NaN or infinity.
void SetFigures(PopulationFounderSummary& summary, double fe, double fg, double fa, qint32 N)
{
    summary.fe = fe;
    summary.fg = fg;
    summary.fa = fa;
    summary.N = N;
}

// Unknown founders holding a round five megabytes.
class CFiveMegabyteUnknownFounders : public CRecordSetExtendedWorkResults_UnknownFounders
{
public:
    // 5 << 20 is 5,242,880 bytes, shown as 5.0Mb. A fixed amount allows the memory text to be
    // checked literally, whatever the object really takes.
    qint64 MemoryUsage() const override { return 5 << 20; }
};

// A markedAncestor of 0 means none, and the status text then has no ancestor part. The counts are
// set by hand and must agree with the ranking: two sires, one dam, two pairs.
QSharedPointer<CRecordSetExtendedWorkResults_MateRecommendations> MakeMates(qint32 markedAncestor)
{
    // The pedigree size of 1500 set below is large enough to show the thousands separator in
    // "N=1,500".
    auto mates = QSharedPointer<CRecordSetExtendedWorkResults_MateRecommendations>::create(CoefficientDouble, false);
    mates->males = 2;
    mates->females = 1;
    mates->pedigreeSize = 1500;
    mates->markedAncestor = markedAncestor;
    // Sires 5 and 9 with dam 10, ranked 9 first.
    mates->ranking = {{0.75f, 9, 10, 1}, {0.5f, 5, 10, 0}};
    // Has to match the number of entries in ranking; the list tests expect this many rows.
    mates->rankingCount = 2;
    return mates;
}

QStringList LabelTexts(const QWidget& widget)
{
    QStringList texts;
    // The search goes through all levels of children, so labels inside nested containers are found
    // as well, and the status labels too.
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestFounderAnalysesPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusTexts_data();
    void statusTexts();
    void statusBeforeResults();
    void requestParameters_data();
    void requestParameters();
    void layoutPerTask_data();
    void layoutPerTask();
    void mateListShowsThePairsAndTheirParents();
    void mateListCanBeExportedWhileItHasRows();
    void founderSummaryThroughTheEngine();

private:
    // Requests results for a new source and delivers them.
    void Deliver(Widget& widget, const CRecordSetExtendedWorkResultsPtr& results)
    {
        // A new source each time: the same one would be answered from the cache.
        static int source = 100;
        NextStandInResults() = results;
        // The counter starts at 100 and lives as long as the process, so the first source is {1,
        // 2, 101}, the next {1, 2, 102}, also across tests.
        widget.SetSourceRecords(QString(), {1, 2, ++source}, 0, 0);
        QVERIFY(WorkQueueOf(*set)->RunQueuedWork() > 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Compares the pointers, so the widget must hold the very object passed in and not one
        // from an earlier delivery. A failing QVERIFY returns from this helper only, not from the
        // calling test.
        QVERIFY(widget.Results(0) == results);
    }

    QSharedPointer<CRecordSet> set;
};

void TestFounderAnalysesPane::initTestCase()
{
    RegisterWorkMetaTypes();
    // The hidden settings are created once for the whole run, before the first pane is built.
    CmnCreatePreferenceHiddenSettings();
}

void TestFounderAnalysesPane::init()
{
    // Every test starts on stand-in work; the engine's own analyses come in where a test asks for them.
    for (ETask task : AllTasks)
        RegisterWorkItemStateCreator(task, &CreateNextResultsState);
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestFounderAnalysesPane::cleanup()
{
    // The stored results outlive a test, so they are dropped here; otherwise the next one could be
    // served with them.
    NextStandInResults().reset();
    set.reset();
}

void TestFounderAnalysesPane::statusTexts_data()
{
    QTest::addColumn<ETask>("task");
    QTest::addColumn<CRecordSetExtendedWorkResultsPtr>("results");
    // The text before the memory part, split at ";" into the two status lines; empty: the memory part alone.
    QTest::addColumn<QString>("first");
    // Empty means that the whole text belongs on the first line, which also decides where
    // statusTexts appends the memory part.
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("error");

    {
        auto detail = QSharedPointer<CRecordSetExtendedWorkResults_FounderMetricsContributionDetail>::create(
            CoefficientDouble, false);
        detail->realFounderCount = 3;
        detail->nonFounderCount = 1;
        // The counts choose the wording: 3 gives "3 founders", 1 gives "1 descendant". The figures
        // get two decimals and N a thousands separator, so 1234 reads "1,234".
        SetFigures(*detail, 2.5, 1.25, 2.0, 1234);
        QTest::newRow("contribution detail")
            << TaskFounderMetricsContributionDetail << CRecordSetExtendedWorkResultsPtr(detail)
            << "3 founders, 1 descendant, fe=2.50, fg=1.25, fa=2.00, N=1,234" << QString() << false;
    }
    {
        auto detail = QSharedPointer<CRecordSetExtendedWorkResults_FounderMetricsGenomeUniquenessDetail>::create(
            CoefficientDouble, false);
        // The opposite of the row above: a singular founder and a plural, four-digit number of
        // descendants.
        detail->realFounderCount = 1;
        detail->nonFounderCount = 1200;
        // A gene drop that ran no round leaves fg unset.
        SetFigures(*detail, 1.0, NaN, 1.0, 1201);
        QTest::newRow("genome uniqueness detail, fg not a number")
            << TaskFounderMetricsGenomeUniquenessDetail << CRecordSetExtendedWorkResultsPtr(detail)
            << "1 founder, 1,200 descendants, fe=1.00, fa=1.00, N=1,201" << QString() << false;
    }
    {
        auto summary = QSharedPointer<CRecordSetExtendedWorkResults_FounderMetricsSummary>::create();
        summary->realFounderCount = 2;
        // "unknown" has no plural form; this row and the next, with 1 and 3, pin that down.
        summary->unknownParentCount = 1;
        SetFigures(*summary, 2.0, 1.5, 2.0, 5);
        QTest::newRow("founder summary, 1 unknown")
            << TaskFounderMetricsSummary << CRecordSetExtendedWorkResultsPtr(summary)
            << "2 founders, 1 unknown, fe=2.00, fg=1.50, fa=2.00, N=5" << QString() << false;
    }
    {
        auto summary = QSharedPointer<CRecordSetExtendedWorkResults_FounderMetricsSummary>::create();
        summary->realFounderCount = 4;
        summary->unknownParentCount = 3;
        SetFigures(*summary, 3.2, 2.8, 3.0, 11);
        QTest::newRow("founder summary, 3 unknown")
            << TaskFounderMetricsSummary << CRecordSetExtendedWorkResultsPtr(summary)
            << "4 founders, 3 unknown, fe=3.20, fg=2.80, fa=3.00, N=11" << QString() << false;
    }
    {
        auto ancestors = QSharedPointer<CRecordSetExtendedWorkResults_InfluentialAncestors>::create();
        ancestors->influentialAncestorCount = 1;
        // An infinite fe is dropped just like one that is not a number, so the text goes from "1
        // ancestor" straight to fg.
        SetFigures(*ancestors, std::numeric_limits<double>::infinity(), 1.0, 1.0, 3);
        QTest::newRow("influential ancestors, fe infinite")
            << TaskInfluentialAncestors << CRecordSetExtendedWorkResultsPtr(ancestors)
            << "1 ancestor, fg=1.00, fa=1.00, N=3" << QString() << false;
    }
    {
        auto current = QSharedPointer<CRecordSetExtendedWorkResults_CurrentPopulationMetrics>::create();
        current->referenceCount = 3;
        current->GD = 0.75;
        // GV is left out of the expected line because it is not a number. meanGU of 0.0 is a valid
        // figure and must appear as "mean GU=0.0%". The shares are shown as percentages, so 0.125
        // reads "12.5%".
        current->GV = NaN;
        current->meanMK = 0.25;
        current->meanKV = 0.125;
        current->meanGU = 0.0;
        current->meanPU = 0.5;
        // These figures make up the second line; the status text separates it from the first with
        // a semicolon.
        SetFigures(*current, 2.0, 1.5, 2.0, 7);
        QTest::newRow("gene diversity on two lines")
            << TaskGeneDiversityMetrics << CRecordSetExtendedWorkResultsPtr(current)
            << "3 animals, GD=75.0%, mean MK=25.0%, mean KV=12.5%, mean GU=0.0%, mean PU=50.0%"
            << "fe=2.00, fg=1.50, fa=2.00, N=7" << false;
    }
    QTest::newRow("mates without significant ancestor")
        << TaskMateRecommendations << CRecordSetExtendedWorkResultsPtr(MakeMates(0)) << "2 sires, 1 dam, N=1,500"
        << QString() << false;
    // Record 1 is marked here, and the text names it as 'I1' rather than by its number.
    QTest::newRow("mates with significant ancestor")
        << TaskMateRecommendations << CRecordSetExtendedWorkResultsPtr(MakeMates(1))
        << "2 sires, 1 dam, N=1,500, significant ancestor 'I1'" << QString() << false;
    {
        // No summary of its own; the additional memory is the work buffer it used.
        auto unknown = QSharedPointer<CFiveMegabyteUnknownFounders>::create();
        // Work buffer memory is shown in brackets after the memory of the results, here "
        // (+3.0Mb)". A value of 0 leaves the brackets out.
        unknown->workBufferUsed = 3 << 20;
        QTest::newRow("unknown founders, memory alone")
            << TaskUnknownFounders << CRecordSetExtendedWorkResultsPtr(unknown) << QString() << QString() << false;
    }
    {
        auto failed = QSharedPointer<CRecordSetExtendedWorkResults_FounderMetricsSummary>::create();
        // A message takes the place of the figures and is reported as an error. Its text has no
        // semicolon, so it stays on the first line.
        failed->message = QStringLiteral("The analysed pedigree has no known founder");
        QTest::newRow("message") << TaskFounderMetricsSummary << CRecordSetExtendedWorkResultsPtr(failed)
                                 << "The analysed pedigree has no known founder" << QString() << true;
    }
    {
        auto failed = QSharedPointer<CRecordSetExtendedWorkResults_InfluentialAncestors>::create();
        // The flag alone is enough: no message is set, and the pane supplies the wording itself.
        failed->insufficientMemory = true;
        QTest::newRow("insufficient memory")
            << TaskInfluentialAncestors << CRecordSetExtendedWorkResultsPtr(failed)
            << "Insufficient memory (try altering buffer/matrix settings in Preferences)" << QString() << true;
    }
}

void TestFounderAnalysesPane::statusTexts()
{
    QFETCH(ETask, task);
    QFETCH(CRecordSetExtendedWorkResultsPtr, results);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, error);
    // The flag gives each row a second status label, also those that expect it to be empty.
    Widget widget(task, QStringLiteral("status"), RecordTypeIndividual, set, DocumentGeneralSettings(), nullptr,
                  Widget::FrameSecondStatusLine);
    Deliver(widget, results);

    QString memory;
    // Failed results show no memory part, so nothing is appended for them. For the others the
    // expectation is built with the same formatter as the pane's text; the unknown founders row
    // checks that formatter against a literal.
    if (!error) {
        memory = QStringLiteral("memory ") + CmnFormatMegabytes(quint64(results->MemoryUsage()));
        if (results->workBufferUsed > 0)
            memory += QStringLiteral(" (+%1)").arg(CmnFormatMegabytes(quint64(results->workBufferUsed)));
    }
    // Five and three mebibytes, to the nearest tenth.
    if (task == TaskUnknownFounders)
        QCOMPARE(memory, QStringLiteral("memory 5.0Mb (+3.0Mb)"));
    // The memory part ends the text, on the second line when there is one.
    QString& last = second.isEmpty() ? first : second;
    // last refers to one of the two expected strings, so this changes first or second itself. An
    // empty first line becomes "memory 5.0Mb (+3.0Mb)" without a leading comma.
    if (!memory.isEmpty())
        last += (last.isEmpty() ? QString() : QStringLiteral(", ")) + memory;

    bool reported = false;
    const QString text = widget.StatusText(&reported);
    QCOMPARE(reported, error);
    // StatusText returns both lines as one string with a semicolon between them; the labels
    // checked below show the two halves.
    QCOMPARE(text, second.isEmpty() ? first : first + QLatin1Char(';') + second);
    // Guards against unset figures slipping in under any spelling. The search covers the whole
    // text, so a row with a word such as "information" would fail as well.
    QVERIFY(!text.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QLatin1String("inf"), Qt::CaseInsensitive));
    if (error) {
        QVERIFY(widget.StatusLabel()->text().contains(QLatin1String("red")));
        // Error labels are rich text, so the message is looked for in its escaped form.
        QVERIFY(widget.StatusLabel()->text().contains(first.toHtmlEscaped()));
    } else {
        QCOMPARE(widget.StatusLabel()->text(), first);
        QCOMPARE(widget.SecondStatusLabel()->text(), second);
    }
}

void TestFounderAnalysesPane::statusBeforeResults()
{
    Widget widget(TaskFounderMetricsSummary, QStringLiteral("before"), RecordTypeIndividual, set,
                  DocumentGeneralSettings());
    bool error = false;
    // A pane without a source reports an error of its own. The label already shows it in red,
    // although nothing has asked for an update since construction.
    QCOMPARE(widget.StatusText(&error), QStringLiteral("No source record(s) selected/tagged"));
    QVERIFY(error);
    QVERIFY(widget.StatusLabel()->text().contains(QLatin1String("red")));
    widget.SetSourceRecords(QString(), {3}, 0, 0);
    // The request is queued but never run in this test, so the pane stays in the state between
    // request and results. This is no error.
    QCOMPARE(widget.StatusText(&error), QStringLiteral("Working..."));
    QVERIFY(!error);
    QCOMPARE(widget.StatusLabel()->text(), QStringLiteral("Working..."));
}

void TestFounderAnalysesPane::requestParameters_data()
{
    QTest::addColumn<ETask>("task");
    // The row is named after the task's code in eight hexadecimal digits, which keeps the names
    // distinct.
    for (ETask task : AllTasks)
        QTest::newRow(qPrintable(QStringLiteral("0x%1").arg(quint32(task), 8, 16, QLatin1Char('0')))) << task;
}

void TestFounderAnalysesPane::requestParameters()
{
    QFETCH(ETask, task);
    DocumentGeneralSettings settings;
    // These two values belong to the document's settings; they must turn up unchanged as
    // GENEDROPROUNDS and the uniqueness threshold in the request.
    settings.GeneDropAnalysis = 7000;
    settings.GenomeUniquenessThreshold = 3;
    Widget widget(task, QStringLiteral("parameters"), RecordTypeIndividual, set, settings);
    widget.SetSourceRecords(QString(), {9, 10}, 0, 0);
    QVERIFY(widget.Request(0));
    QMap<QString, QVariant> expected{{"ANCESTORGENERATIONS", 6},
                                     {"GENEDROPROUNDS", 7000},
                                     {"GENEDROPGENOMEUNIQUENESSTHRESHOLD", 3}};
    const bool mates = task == TaskMateRecommendations;
    if (mates)
        expected.insert(QStringLiteral("MATERANKING"), 0);
    // The whole map is compared, so a parameter too many fails as much as a missing one.
    // MATERANKING in particular may appear for mate recommendations only.
    QCOMPARE(widget.Request(0)->parameters, expected);
    QCOMPARE(widget.CurrentTask(0), task);
    QCOMPARE(widget.TaskCount(), 1);

    // The user's choices are requested at once.
    QCOMPARE(widget.AncestryCombo()->currentText(), QStringLiteral("6 G"));
    QVERIFY(ChooseComboItem(widget.AncestryCombo(), -1));
    // The text "6 G" stood for 6 generations; the item now chosen carries -1, and that value is
    // passed on as it is.
    expected.insert(QStringLiteral("ANCESTORGENERATIONS"), -1);
    QCOMPARE(widget.Request(0)->parameters, expected);
    // The ranking combo is null for the other six tasks, so code using it has to check first.
    QCOMPARE(bool(widget.MateRankingCombo()), mates);
    if (mates) {
        QVERIFY(ChooseComboItem(widget.MateRankingCombo(), 7));
        expected.insert(QStringLiteral("MATERANKING"), 7);
        QCOMPARE(widget.Request(0)->parameters, expected);
        // Nothing chosen asks for the composite ranking.
        widget.MateRankingCombo()->setCurrentIndex(-1);
        // Choosing an ancestry makes the pane put its parameters together anew. With index -1 the
        // ranking combo has no current item, and the request must then carry 0.
        QVERIFY(ChooseComboItem(widget.AncestryCombo(), 6));
        QCOMPARE(widget.Request(0)->parameters.value(QStringLiteral("MATERANKING")), QVariant(0));
    }
}

void TestFounderAnalysesPane::layoutPerTask_data()
{
    QTest::addColumn<ETask>("task");
    QTest::addColumn<bool>("matrix");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QStringList>("labels");

    // Labels are compared as whole strings, so the trailing space in "Ancestors: " counts.
    const QStringList founderMatrix{"Ancestors: ", "Order founders:", "Order descendants:", "Founders in:"};
    QTest::newRow("mates") << TaskMateRecommendations << true << true
                           << QStringList{"Rank: ", "View:", "Ancestors: ", "Order sires:", "Order dams:",
                                          "Sires in:"};
    QTest::newRow("contribution detail") << TaskFounderMetricsContributionDetail << true << false << founderMatrix;
    QTest::newRow("genome uniqueness detail")
        << TaskFounderMetricsGenomeUniquenessDetail << true << false << founderMatrix;
    // These four tasks have a list and no matrix, hence no ordering labels and no view to choose.
    for (ETask task : {TaskFounderMetricsSummary, TaskInfluentialAncestors, TaskUnknownFounders,
                       TaskGeneDiversityMetrics})
        QTest::newRow(qPrintable(QStringLiteral("list 0x%1").arg(quint32(task), 8, 16, QLatin1Char('0'))))
            << task << false << true << QStringList{"Ancestors: "};
}

void TestFounderAnalysesPane::layoutPerTask()
{
    QFETCH(ETask, task);
    QFETCH(bool, matrix);
    QFETCH(bool, list);
    QFETCH(QStringList, labels);
    Widget widget(task, QStringLiteral("layout"), RecordTypeIndividual, set, DocumentGeneralSettings());
    QCOMPARE(bool(widget.MatrixView()), matrix);
    QCOMPARE(bool(widget.ListView()), list);
    QVERIFY(widget.DetailsView());
    // Switching views makes sense only where there are two, which among these rows is the mate
    // recommendations alone.
    QCOMPARE(bool(widget.ViewCombo()), matrix && list);
    QCOMPARE(bool(widget.TransposeCombo()), matrix);
    QVERIFY(!widget.TransposeCheckBox());
    const QStringList shown = LabelTexts(widget);
    for (const QString& label : labels)
        QVERIFY2(shown.contains(label), qPrintable(label));
    // Checks the reverse of the loop above: a label that the row does not expect must not appear.
    // "Order founders:" is thus wrong for mates, and "Order sires:" for the founder matrices.
    for (const char* absent : {"Rank: ", "View:", "Order founders:", "Order sires:"}) {
        if (!labels.contains(absent))
            QVERIFY2(!shown.contains(absent), absent);
    }
    if (matrix) {
        QCOMPARE(widget.MatrixModel()->Hue(), 240);
        QVERIFY(widget.ColorCodedCheckBox()->isEnabled());
    }
    if (task == TaskMateRecommendations) {
        // The ranked pairs show first.
        QCOMPARE(widget.ViewCombo()->currentText(), QStringLiteral("List"));
        // Page 1 of the stack is the list, matching the "List" entry in the view combo.
        QCOMPARE(widget.Stack()->currentIndex(), 1);
        // The positions 0 and 7 checked here agree with the ranking values that requestParameters
        // expects, with 0 as the composite ranking.
        QCOMPARE(widget.MateRankingCombo()->count(), 8);
        QCOMPARE(widget.MateRankingCombo()->itemText(0), QStringLiteral("Composite"));
        QCOMPARE(widget.MateRankingCombo()->itemText(7), QStringLiteral("Parental KV"));
        QVERIFY(widget.MateRankingCombo()->isEnabled());
    }

    // Without a record set nothing can be chosen.
    Widget bare(task, QStringLiteral("layoutbare"), RecordTypeIndividual, {}, DocumentGeneralSettings());
    // The null record set passed above must be tolerated by the constructor: the controls are
    // built, but disabled.
    QVERIFY(!bare.AncestryCombo()->isEnabled());
    if (bare.MateRankingCombo())
        QVERIFY(!bare.MateRankingCombo()->isEnabled());
}

void TestFounderAnalysesPane::mateListShowsThePairsAndTheirParents()
{
    Widget widget(TaskMateRecommendations, QStringLiteral("mates"), RecordTypeIndividual, set,
                  DocumentGeneralSettings());
    // Attached before the results arrive, so the model's signals and row counts are checked during
    // the change from empty to filled.
    QAbstractItemModelTester tester(widget.ListModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Deliver(widget, MakeMates(0));
    QCOMPARE(widget.ListModel()->rowCount(), 2);
    // The column is looked up by property code, so the test does not depend on the order of
    // columns. A missing property gives a negative number.
    const int sireColumn = widget.ListModel()->ColumnOfProperty(MateSireCode);
    QVERIFY(sireColumn >= 0);
    // Row 0 is the pair ranked first, with the value 0.75 and sire 9, although sire 5 has the
    // smaller id.
    QCOMPARE(widget.ListModel()->index(0, sireColumn).data().toString(), QStringLiteral("I9"));
    // Row 0 is selected and the list shows: its sire and dam are the details' two records.
    QCOMPARE(widget.DetailsModel()->Records(), (QVector<qint32>{9, 10}));
    widget.show();
    // Row positions and mouse clicks need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QRect second = widget.ListView()->visualRect(widget.ListModel()->index(1, sireColumn));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view
    // itself.
    QTest::mouseClick(widget.ListView()->viewport(), Qt::LeftButton, {}, second.center());
    // The dam stays the same and only the sire changes, from 9 to 5: the details follow the
    // selected pair.
    QCOMPARE(widget.DetailsModel()->Records(), (QVector<qint32>{5, 10}));
}

// The pairs of all records are too many to list at once: their rows are built after the results came. Once they
// are listed, the first is chosen and they can be exported and printed (the buttons stayed off, as they do while
// no row is listed, and again once the rows are gone).
void TestFounderAnalysesPane::mateListCanBeExportedWhileItHasRows()
{
    Widget widget(TaskMateRecommendations, QStringLiteral("matesall"), RecordTypeIndividual, set,
                  DocumentGeneralSettings());
    QAbstractItemModelTester tester(widget.ListModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With a limit of one row, two pairs are already too many to list at once, which brings about
    // the late building without a large pedigree.
    widget.ListModel()->SetForegroundRows(1);
    // The print button is found by its object name, which starts with the name the widget was
    // built with.
    const QWidget* print = widget.findChild<QWidget*>(QStringLiteral("matesall_PrintResults"));
    QVERIFY(print);
    Deliver(widget, MakeMates(0));
    // Keeps the event loop running until the rows are there or the time is up. Checking the row
    // count alone could hit a moment when building is still under way.
    QTRY_VERIFY2(!widget.ListModel()->IsBuildingRows() && widget.ListModel()->rowCount() == 2,
                 "the pairs' rows were never listed");
    QVERIFY2(widget.ExportResultsButton()->isEnabled(), "Export Results is off with the pairs listed");
    QVERIFY2(print->isEnabled(), "Print Results is off with the pairs listed");
    // The first pair was selected without a click, although there was no row to select when the
    // results came.
    QCOMPARE(widget.DetailsModel()->Records(), (QVector<qint32>{9, 10}));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("mates.htm"));
    // Answers the question for a file name without a dialog, which would block the test. The
    // lambda refers to the local path, so it has to be taken out again before this function ends.
    SetExportFileNameAsker([&path](QWidget*, const QString&, const QString&) { return path; });
    // Accepts the export dialog unseen, with its settings as they are.
    SetRecordTableDialogRunner([](QDialog*) { return int(QDialog::Accepted); });
    QTest::mouseClick(widget.ExportResultsButton(), Qt::LeftButton);
    SetExportFileNameAsker(nullptr);
    SetRecordTableDialogRunner(nullptr);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "nothing was exported");
    const QString written = QString::fromUtf8(file.readAll());
    // The names of both sires must be in the file, so both rows were exported and not just the
    // selected one.
    QVERIFY2(written.contains(QLatin1String("I9")) && written.contains(QLatin1String("I5")),
             qPrintable(written.left(2000)));

    // The source switched to the tagged records with none tagged: no pair is listed, and none can be exported or
    // printed.
    widget.SetSourceRecords(QString(), {}, 0, 0);
    // Rows from the earlier delivery must go, although the empty source brings no new results to
    // replace them.
    QCOMPARE(widget.ListModel()->rowCount(), 0);
    bool error = false;
    QVERIFY2(widget.StatusText(&error).contains(QLatin1String("No source record(s) selected/tagged")),
             "the pane does not say that it has no source");
    QVERIFY2(!widget.ExportResultsButton()->isEnabled(), "Export Results stays on with no pair listed");
    QVERIFY2(!print->isEnabled(), "Print Results stays on with no pair listed");
}

void TestFounderAnalysesPane::founderSummaryThroughTheEngine()
{
    RegisterPopulationAnalyses();
    // 3 = 1 x 2: two unrelated founders with equal contributions give fe = fa = 2; each founder passes exactly one of
    // its two alleles to the only descendant, so each keeps half its genome and fg = 1 / (2 x 0.5^2 / 0.5) = 1.
    // The large buffer the analyses work in, as the document provides it; it outlives the record set's queue.
    std::vector<char> buffer(16u << 20);
    QSharedPointer<CRecordSet> population(new CRecordSet);
    BuildPopulationTestSet(*population, {Male(), Female(), Male(1, 2)});
    InstallWorkQueue(*population);
    // The queue receives only a pointer and a size; the vector keeps the memory and must not be
    // resized while work may run.
    WorkQueueOf(*population)->SetWorkBuffer(buffer.data(), qint64(buffer.size()));
    Widget widget(TaskFounderMetricsSummary, QStringLiteral("engine"), RecordTypeIndividual, population,
                  DocumentGeneralSettings());
    // Only the descendant is named as source. The analysis takes in its parents as well, hence N=3
    // in the text below.
    widget.SetSourceRecords(QString(), {3}, 0, 0);
    QVERIFY(WorkQueueOf(*population)->RunQueuedWork() > 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(widget.Results(0));
    // Starts as true, so the check below also fails if StatusText leaves the flag untouched.
    bool error = true;
    const QString text = widget.StatusText(&error);
    QVERIFY2(!error, qPrintable(text));
    // The comparison stops after "memory " because the size of the results is not fixed. "0
    // unknown" is written out, as both parents of record 3 are known.
    QVERIFY2(text.startsWith(QLatin1String("2 founders, 0 unknown, fe=2.00, fg=1.00, fa=2.00, N=3, memory ")),
             qPrintable(text));
    // The two founders are listed with their contributions.
    QCOMPARE(widget.ListModel()->rowCount(), 2);
    QVERIFY(widget.ListModel()->ColumnOfProperty(ContributionCode) >= 0);
    // The details show one record for the selected founder, where a mate pair shows two.
    QCOMPARE(widget.DetailsModel()->Records().size(), 1);
    // The buffer the analysis used is the memory beside its results.
    QVERIFY(widget.Results(0)->workBufferUsed > 0);
    const QString used = CmnFormatMegabytes(quint64(widget.Results(0)->workBufferUsed));
    // The amount comes from the run itself, so the test checks that the text agrees with it and
    // not how much the engine needs.
    QVERIFY(text.endsWith(QStringLiteral(" (+%1)").arg(used)));
}

QTEST_MAIN(TestFounderAnalysesPane)
#include "tst_founderanalysespane.moc"
