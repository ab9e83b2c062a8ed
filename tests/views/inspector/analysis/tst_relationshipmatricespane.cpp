#include "RecordsInspectorRelationshipMatricesPaneWidget.h"

#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "RecordSetPropertyModel.h"

#include "StandInMatrixResults.h"
#include "ViewTestFixture.h"
#include "inspector/analysis/StandInNextResults.h"

#include "CoefficientMatrixResults.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "RelationshipMatrices.h"

#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnSettingsGroup.h"

#include <QBrush>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

using Widget = CRecordsInspectorRelationshipMatricesPaneWidget;

// Without stand-in results set, the engine's own relationship matrix is computed.
class CStandInOrRealState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int) override
    {
        if (NextStandInResults())
            return new CNextResultsStep;
        return new CRecordSetWorkItemStep_RelationshipMatrices(request);
    }
};

CRecordSetWorkItemState* CreateStandInOrRealState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                  const CRecordSetWorkRequestPtr&)
{
    return new CStandInOrRealState(recordSet);
}

// A relationship matrix whose memory use the test fixes.
class CStandInRelationshipMatrix : public CRecordSetExtendedWorkResults_RelationshipMatrices
{
public:
    explicit CStandInRelationshipMatrix(qint64 bytes)
        : CRecordSetExtendedWorkResults_RelationshipMatrices(0, false)
        , bytes(bytes)
    {
    }
    // Replaces the real measurement so that the megabyte figure in the status line is known
    // exactly, whatever the platform or the size of the matrix.
    qint64 MemoryUsage() const override { return bytes; }

private:
    qint64 bytes;
};

// The texts keep the combo's order, so comparing the list checks the position of each entry as
// well as its wording.
QStringList ItemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The match is exact, including the leading and trailing spaces that the pane puts round its
// captions. Returns the first match at any depth below the widget, or null, so callers must check
// the pointer before using it.
const CCmnLabel* LabelReading(const QWidget& widget, const QString& text)
{
    for (const CCmnLabel* label : widget.findChildren<CCmnLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// The text is inserted as it is, so a caller expecting markup characters must pass them already
// escaped, as the "message" row of statusTexts_data does with &lt; and &gt;.
QString Red(const QString& text)
{
    return QStringLiteral("<font color='red'>%1</font>").arg(text);
}

} // namespace

// Lets the pointer travel through QVariant, which QTest::addColumn and QFETCH need in statusTexts.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CRecordSetExtendedWorkResultsPtr)

class TestRelationshipMatricesPane : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats the private slots as tests, apart from a few reserved names. This one runs
    // once before the rest, init and cleanup run round every test and every data row, and a slot
    // ending in _data supplies the rows for the slot it is named after.
    void initTestCase();
    void init();
    void cleanup();
    void defaults();
    void withoutRecordSetTheOptionsAreDisabled();
    void parametersFollowTheChoices_data();
    void parametersFollowTheChoices();
    void choosingRequestsNothing();
    void statusTexts_data();
    void statusTexts();
    void noSourceComesFirst();
    void memoryText_data();
    void memoryText();
    void additiveMatrixOfFullSibsAndTheirDaughter();

private:
    // Dereferences the set, so it may be called only between init and cleanup.
    CRecordSetWorkQueue& Queue() { return *WorkQueueOf(*set); }
    // Runs what the widget queued and delivers it.
    void RunAndDeliver(Widget& widget)
    {
        // A count above zero proves that the widget really had queued something. The results then
        // reach the widget through the event loop, so events must be processed before Results(0)
        // is checked.
        QVERIFY(Queue().RunQueuedWork() > 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(widget.Results(0));
    }

    QSharedPointer<CRecordSet> set;
    // Memory lent to the queue by raw pointer. It must not be resized while the queue may still
    // use it, because reallocation would leave the queue with a stale address.
    std::vector<double> workBuffer;
};

void TestRelationshipMatricesPane::initTestCase()
{
    RegisterWorkMetaTypes();
    // Routes this task through the state above. Without it statusTexts would have no means of
    // putting its own results in place of computed ones.
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateStandInOrRealState);
    CmnCreatePreferenceHiddenSettings();
}

void TestRelationshipMatricesPane::init()
{
    QString error;
    // A new set for every test keeps queued work and results from carrying over. It must exist
    // before Queue() is called below.
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    workBuffer.assign(1 << 17, 0.0);
    // The size is passed in bytes, not elements: 1 << 17 doubles of 8 bytes make 1,048,576 bytes.
    Queue().SetWorkBuffer(workBuffer.data(), qint64(workBuffer.size() * sizeof(double)));
}

void TestRelationshipMatricesPane::cleanup()
{
    NextStandInResults().reset();
    set.reset();
}

void TestRelationshipMatricesPane::defaults()
{
    Widget widget(QStringLiteral("defaults"), RecordTypeIndividual, set, DocumentGeneralSettings());
    QCOMPARE(ItemTexts(widget.MatrixTypeCombo()), (QStringList{"Choose...", "Additive", "Dominance", "Genomic"}));
    QCOMPARE(widget.MatrixTypeCombo()->currentText(), QStringLiteral("Additive"));
    QCOMPARE(widget.MatrixType(), int(Widget::MatrixAdditive));
    QCOMPARE(widget.DescendantsCombo()->itemText(0), QStringLiteral("None"));
    QCOMPARE(widget.DescendantsCombo()->currentText(), QStringLiteral("None"));
    QCOMPARE(widget.DescendantsCombo()->itemText(widget.DescendantsCombo()->count() - 1), QStringLiteral("All"));
    QCOMPARE(widget.AncestryCombo()->currentText(), QStringLiteral("6 G"));
    QCOMPARE(widget.ShowAncestorsCheckBox()->text(), QStringLiteral("Show ancestors"));
    QVERIFY(widget.ShowAncestorsCheckBox()->isChecked());
    // The list type is spelled out because the controls are pointers to different classes, from
    // which no common element type could be deduced.
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             widget.MatrixTypeCombo(), widget.DescendantsCombo(), widget.ShowAncestorsCheckBox()})
        QVERIFY(control->isEnabled());
    // The matrix alone, with the transpose check box and both order combos.
    QVERIFY(widget.MatrixView());
    QVERIFY(!widget.ListView());
    QVERIFY(widget.DetailsView());
    QCOMPARE(widget.TransposeCheckBox()->text(), QStringLiteral("Transpose"));
    QVERIFY(widget.OrderCombo(false) && widget.OrderCombo(true));
    // Left to right: ancestors, descendants, matrix type, the check box.
    widget.resize(1400, 500);
    // The layout has to be applied before positions mean anything, hence showing the widget and
    // waiting for it. The x() values are relative to each control's parent, so the comparisons
    // below express left-to-right order only while the controls share one parent.
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const CCmnLabel* ancestors = LabelReading(widget, QStringLiteral("Ancestors: "));
    const CCmnLabel* descendants = LabelReading(widget, QStringLiteral(" Descendants: "));
    const CCmnLabel* matrix = LabelReading(widget, QStringLiteral(" Matrix: "));
    QVERIFY(ancestors && descendants && matrix);
    QVERIFY(ancestors->x() < widget.AncestryCombo()->x());
    QVERIFY(widget.AncestryCombo()->x() < descendants->x());
    QVERIFY(descendants->x() < widget.DescendantsCombo()->x());
    QVERIFY(widget.DescendantsCombo()->x() < matrix->x());
    QVERIFY(matrix->x() < widget.MatrixTypeCombo()->x());
    QVERIFY(widget.MatrixTypeCombo()->x() < widget.ShowAncestorsCheckBox()->x());
    // Setting up requested nothing: there is no source yet.
    QVERIFY(!widget.Request(0));
    QCOMPARE(widget.StatusLabel()->text(), Red(QStringLiteral("No source record(s) selected/tagged")));
}

void TestRelationshipMatricesPane::withoutRecordSetTheOptionsAreDisabled()
{
    // A null record set is a supported state: the combos stay empty and disabled, and even a
    // non-empty source list leads to no request.
    Widget widget(QStringLiteral("none"), RecordTypeIndividual, QSharedPointer<CRecordSet>(),
                  DocumentGeneralSettings());
    for (const QComboBox* combo : {static_cast<const QComboBox*>(widget.MatrixTypeCombo()),
                                   static_cast<const QComboBox*>(widget.DescendantsCombo())}) {
        QCOMPARE(combo->count(), 0);
        QVERIFY(!combo->isEnabled());
    }
    QVERIFY(!widget.ShowAncestorsCheckBox()->isChecked());
    QVERIFY(!widget.ShowAncestorsCheckBox()->isEnabled());
    widget.SetSourceRecords(QString(), {1}, 0, 0);
    QVERIFY(!widget.Request(0));
}

void TestRelationshipMatricesPane::parametersFollowTheChoices_data()
{
    // Steps down each combo from its default by the keyboard, and clicks the check box or not.
    QTest::addColumn<int>("typeSteps");
    QTest::addColumn<int>("descendantSteps");
    QTest::addColumn<int>("ancestorSteps");
    QTest::addColumn<bool>("clickShowAncestors");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("descendants");
    QTest::addColumn<int>("ancestors");
    QTest::addColumn<int>("include");
    // The first four values are the actions, the last four the expected parameters. For example,
    // "seven generations up, two down" leaves the type at 1, moves descendants from "None" two
    // steps to 2 and ancestors from 6 one step to 7.
    QTest::newRow("defaults") << 0 << 0 << 0 << false << 1 << 0 << 6 << 1;
    QTest::newRow("dominance") << 1 << 0 << 0 << false << 2 << 0 << 6 << 1;
    // Two steps down from "Additive" at index 1 reach "Genomic" at index 3, and the request
    // carries that same 3 as its matrix type.
    QTest::newRow("genomic, one generation down") << 2 << 1 << 0 << false << 3 << 1 << 6 << 1;
    QTest::newRow("ancestors left out") << 0 << 0 << 0 << true << 1 << 0 << 6 << 0;
    QTest::newRow("seven generations up, two down") << 0 << 2 << 1 << false << 1 << 2 << 7 << 1;
}

void TestRelationshipMatricesPane::parametersFollowTheChoices()
{
    QFETCH(int, typeSteps);
    QFETCH(int, descendantSteps);
    QFETCH(int, ancestorSteps);
    QFETCH(bool, clickShowAncestors);
    QFETCH(int, type);
    QFETCH(int, descendants);
    QFETCH(int, ancestors);
    QFETCH(int, include);
    Widget widget(QStringLiteral("parameters"), RecordTypeIndividual, set, DocumentGeneralSettings());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Gives the widget a source, without which no request exists and the comparisons with the
    // previous request below would have no starting point.
    widget.SetSourceRecords(QString(), {9, 10}, 0, 0);
    QVERIFY(widget.Request(0));
    // Each change re-requests at once.
    const auto steps = {std::make_pair(static_cast<QComboBox*>(widget.MatrixTypeCombo()), typeSteps),
                        std::make_pair(static_cast<QComboBox*>(widget.DescendantsCombo()), descendantSteps),
                        std::make_pair(static_cast<QComboBox*>(widget.AncestryCombo()), ancestorSteps)};
    for (const auto& step : steps) {
        for (int i = 0; i < step.second; ++i) {
            // The earlier request is kept so that each single key press can be shown to replace
            // it. Comparing only after the last step would miss a change that was ignored on the
            // way.
            const CRecordSetWorkRequestPtr before = widget.Request(0);
            step.first->setFocus();
            QTest::keyClick(step.first, Qt::Key_Down);
            QVERIFY(widget.Request(0) != before);
        }
    }
    if (clickShowAncestors) {
        const CRecordSetWorkRequestPtr before = widget.Request(0);
        QTest::mouseClick(widget.ShowAncestorsCheckBox(), Qt::LeftButton);
        QVERIFY(!widget.ShowAncestorsCheckBox()->isChecked());
        QVERIFY(widget.Request(0) != before);
    }
    QCOMPARE(widget.CurrentTask(0), TaskRelationshipMatrices);
    const QMap<QString, QVariant>& parameters = widget.Request(0)->parameters;
    QCOMPARE(parameters.value("RELATIONSHIPMATRIXTYPE").toInt(), type);
    QCOMPARE(parameters.value("DESCENDANTGENERATIONS").toInt(), descendants);
    QCOMPARE(parameters.value("ANCESTORGENERATIONS").toInt(), ancestors);
    QCOMPARE(parameters.value("INCLUDEANCESTORS").toInt(), include);
    // Pins the parameter set to exactly the four checked above, so a new parameter in the request
    // needs a matching check here.
    QCOMPARE(parameters.size(), 4);
    QCOMPARE(widget.Request(0)->recordIds, (QVector<qint32>{9, 10}));
}

void TestRelationshipMatricesPane::choosingRequestsNothing()
{
    Widget widget(QStringLiteral("choose"), RecordTypeIndividual, set, DocumentGeneralSettings());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Uses the default options, so ancestors are shown: 2 sibs, 2 parents and 4 grandparents give
    // the 8 rows expected below.
    widget.SetSourceRecords(QString(), {9, 10}, 0, 0);
    RunAndDeliver(widget);
    // The sibs, their parents and grandparents.
    QCOMPARE(widget.MatrixModel()->rowCount(), 8);
    // Up from "Additive" to "Choose...": the display empties and nothing is queued.
    widget.MatrixTypeCombo()->setFocus();
    QTest::keyClick(widget.MatrixTypeCombo(), Qt::Key_Up);
    QCOMPARE(widget.MatrixTypeCombo()->currentText(), QStringLiteral("Choose..."));
    QCOMPARE(widget.CurrentTask(0), TaskNone);
    QVERIFY(!widget.Request(0));
    QVERIFY(!widget.Results(0));
    QCOMPARE(widget.MatrixModel()->rowCount(), 0);
    // Zero shows that clearing the type did not leave a request waiting in the queue, which
    // Request(0) alone would not prove.
    QCOMPARE(Queue().RunQueuedWork(), 0);
    bool error = false;
    QCOMPARE(widget.StatusText(&error), QStringLiteral("Select matrix type"));
    QVERIFY(error);
    QCOMPARE(widget.StatusLabel()->text(), Red(QStringLiteral("Select matrix type")));
    // A new source still requests nothing.
    widget.SetSourceRecords(QString(), {13}, 0, 0);
    QVERIFY(!widget.Request(0));
    QCOMPARE(Queue().RunQueuedWork(), 0);
    QCOMPARE(widget.StatusLabel()->text(), Red(QStringLiteral("Select matrix type")));
}

void TestRelationshipMatricesPane::statusTexts_data()
{
    QTest::addColumn<CRecordSetExtendedWorkResultsPtr>("results");
    QTest::addColumn<QString>("label");

    // Builds a result from its record count, its memory in bytes and the work buffer used. A
    // buffer of 0 or -1 leaves out the bracketed part of the label, while a positive one shows it,
    // however small.
    const auto matrix = [](qint32 n, qint64 bytes, qint64 buffer) {
        auto results = QSharedPointer<CStandInRelationshipMatrix>::create(bytes);
        results->N = n;
        results->workBufferUsed = buffer;
        return CRecordSetExtendedWorkResultsPtr(results);
    };
    // 12897485 / 1048576 is just over 12.3, and a buffer of 1048576 bytes is exactly 1.0. The
    // count is grouped with commas.
    QTest::newRow("with work buffer") << matrix(1234, 12897485, 1048576)
                                      << QStringLiteral("N=1,234, memory 12.3Mb (+1.0Mb)");
    QTest::newRow("work buffer 0") << matrix(1234567, 12897485, 0)
                                   << QStringLiteral("N=1,234,567, memory 12.3Mb");
    QTest::newRow("no work buffer") << matrix(3, 0, -1) << QStringLiteral("N=3, memory 0.0Mb");
    // The two values lie on either side of a twentieth of a megabyte, 52428.8 bytes: 52429 rounds
    // up to 0.1 and 52428 down to 0.0. The bracket still appears because the buffer is above zero.
    QTest::newRow("tiny work buffer") << matrix(3, 52429, 52428) << QStringLiteral("N=3, memory 0.1Mb (+0.0Mb)");

    // N and the memory are filled in here too, which shows that the failure text replaces the
    // summary instead of being added to it.
    auto lacking = matrix(3, 0, -1);
    lacking->insufficientMemory = true;
    QTest::newRow("insufficient memory")
        << lacking << Red(QStringLiteral("Insufficient memory (try altering buffer/matrix settings in Preferences)"));
    auto failed = matrix(3, 0, -1);
    // The angle brackets check that a message is escaped before it goes into the red markup;
    // otherwise the label would take "<many>" for a tag.
    failed->message = QStringLiteral("Too <many> records");
    QTest::newRow("message") << failed << Red(QStringLiteral("Too &lt;many&gt; records"));
    // Another kind of matrix has no summary.
    QTest::newRow("other kind") << CRecordSetExtendedWorkResultsPtr(
        QSharedPointer<CStandInMatrix>::create(QVector<qint32>{9}, QVector<qint32>{9}))
                                << QString();
}

void TestRelationshipMatricesPane::statusTexts()
{
    QFETCH(CRecordSetExtendedWorkResultsPtr, results);
    QFETCH(QString, label);
    Widget widget(QStringLiteral("status"), RecordTypeIndividual, set, DocumentGeneralSettings());
    widget.SetSourceRecords(QString(), {9, 10}, 0, 0);
    QCOMPARE(widget.StatusLabel()->text(), QStringLiteral("Working..."));
    // Set after the request was queued but before the queue runs, which is when the step that
    // delivers it is created. Until then the label reads "Working...".
    NextStandInResults() = results;
    RunAndDeliver(widget);
    QCOMPARE(widget.StatusLabel()->text(), label);
    // One status line: nothing was split off.
    QVERIFY(!widget.SecondStatusLabel());
}

void TestRelationshipMatricesPane::noSourceComesFirst()
{
    Widget widget(QStringLiteral("nosource"), RecordTypeIndividual, set, DocumentGeneralSettings());
    // Makes both conditions fail at once, no matrix type and no source, to fix which message wins.
    // With a source present the same combo entry gives "Select matrix type" instead, as
    // choosingRequestsNothing checks.
    widget.MatrixTypeCombo()->setCurrentIndex(0);
    widget.SetSourceRecords(QString(), {}, 0, 0);
    QVERIFY(!widget.Request(0));
    bool error = false;
    QCOMPARE(widget.StatusText(&error), QStringLiteral("No source record(s) selected/tagged"));
    QVERIFY(error);
}

void TestRelationshipMatricesPane::memoryText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("additional");
    QTest::addColumn<QString>("text");
    // An additional amount of 0 or below is left out altogether, so -1 and 0 give the same form of
    // text.
    QTest::newRow("none") << qint64(0) << qint64(-1) << QStringLiteral("0.0Mb");
    QTest::newRow("one MiB, not 1.1") << qint64(1048576) << qint64(0) << QStringLiteral("1.0Mb");
    // 1048576 + 52428 bytes is just under 1.05 megabytes and gives 1.0; one byte more, in the next
    // row, passes the halfway point and gives 1.1.
    QTest::newRow("rounded down") << qint64(1048576 + 52428) << qint64(0) << QStringLiteral("1.0Mb");
    QTest::newRow("rounded up") << qint64(1048576 + 52429) << qint64(0) << QStringLiteral("1.1Mb");
    QTest::newRow("with additional") << qint64(12897485) << qint64(2097152) << QStringLiteral("12.3Mb (+2.0Mb)");
    QTest::newRow("additional below a twentieth") << qint64(0) << qint64(1) << QStringLiteral("0.0Mb (+0.0Mb)");
    // Clamping matters for the sign as well: -5 bytes formatted directly to one decimal could read
    // "-0.0".
    QTest::newRow("negative bytes read as none") << qint64(-5) << qint64(0) << QStringLiteral("0.0Mb");
}

void TestRelationshipMatricesPane::memoryText()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, additional);
    QFETCH(QString, text);
    // MemoryText is static, so the formatting is checked without a widget, a record set or any
    // queued work.
    QCOMPARE(Widget::MemoryText(bytes, additional), text);
}

// 9 and 10 are full sibs of the unrelated, non-inbred 5 and 7; 13 is their daughter:
// a(9,10) = (a(5,5) + a(5,7) + a(7,5) + a(7,7)) / 4 = 1/2; a(9,13) = (a(9,9) + a(9,10)) / 2 = 3/4, and so a(10,13);
// a(13,13) = 1 + a(9,10) / 2 = 5/4.
void TestRelationshipMatricesPane::additiveMatrixOfFullSibsAndTheirDaughter()
{
    Widget widget(QStringLiteral("engine"), RecordTypeIndividual, set, DocumentGeneralSettings());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The chosen animals alone.
    QTest::mouseClick(widget.ShowAncestorsCheckBox(), Qt::LeftButton);
    widget.SetSourceRecords(QString(), {9, 10, 13}, 0, 0);
    RunAndDeliver(widget);
    // The cast gives null for any other kind of result, so the check below also confirms which
    // kind was delivered.
    const auto results = widget.Results(0).dynamicCast<CRecordSetExtendedWorkResults_RelationshipMatrices>();
    QVERIFY(results);
    QVERIFY(!results->insufficientMemory);
    const CRecordSetMatrixTableModel& model = *widget.MatrixModel();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    // Cells are named by animal id, not by position, so the expected values do not depend on how
    // the engine orders its rows.
    struct Cell
    {
        qint32 row;
        qint32 column;
        double value;
    };
    // Both (9,10) and (10,9) are listed, and 13 appears once as a column and once as a row, so
    // values on both sides of the diagonal are checked.
    for (const Cell& cell : {Cell{9, 9, 1.0}, Cell{10, 10, 1.0}, Cell{13, 13, 1.25}, Cell{9, 10, 0.5},
                             Cell{10, 9, 0.5}, Cell{9, 13, 0.75}, Cell{13, 10, 0.75}}) {
        const QString where = QStringLiteral("a(%1,%2)").arg(cell.row).arg(cell.column);
        const double value = results->Value(results->RowIndexOfId(cell.row), results->ColumnIndexOfId(cell.column));
        QVERIFY2(std::fabs(value - cell.value) < 1e-9, qPrintable(where));
    }
    // Colour coded with the diagonal less 1: a non-inbred animal's own cell is white, her sib's is not.
    const int nine = results->RowIndexOfId(9);
    // The results' indices are used below as model positions, which presumes that the model shows
    // rows and columns in the results' own order.
    const int ten = results->RowIndexOfId(10);
    const QColor own = model.index(nine, nine).data(Qt::BackgroundRole).value<QBrush>().color();
    const QColor sibs = model.index(nine, ten).data(Qt::BackgroundRole).value<QBrush>().color();
    // The own cell holds 1.0, which less 1 is 0 and gives a colour without saturation. The sibs'
    // 0.5 is off the diagonal, is not reduced, and so must be tinted.
    QCOMPARE(own.hsvSaturation(), 0);
    QVERIFY(sibs.hsvSaturation() > 0);
    // Clicking the sibs' cell shows the two of them: the column's animal first.
    const QModelIndex sibsCell = model.index(nine, ten);
    // The click goes to the viewport because visualRect gives its coordinates relative to that,
    // not to the view with its headers.
    QTest::mouseClick(widget.MatrixView()->viewport(), Qt::LeftButton, {},
                      widget.MatrixView()->visualRect(sibsCell).center());
    QCOMPARE(widget.DetailsModel()->Records(), (QVector<qint32>{10, 9}));
    // Up to six generations of ancestors: 1 to 5 and 7 beside the three.
    QCOMPARE(results->N, 9);
    // A positive amount is what makes the bracketed part of the status line appear, which the last
    // check on the label relies on.
    QVERIFY(results->workBufferUsed > 0);
    // The expected text is built from the results' own byte counts, since the engine's memory use
    // is not a fixed figure. Only N is written out.
    QCOMPARE(widget.StatusLabel()->text(),
             QStringLiteral("N=9, memory %1").arg(Widget::MemoryText(results->MemoryUsage(), results->workBufferUsed)));
    QVERIFY(widget.StatusLabel()->text().contains(QStringLiteral(" (+")));

    // Showing the ancestors re-requests at once: the whole local pedigree, in the same figures.
    QTest::mouseClick(widget.ShowAncestorsCheckBox(), Qt::LeftButton);
    // The click only queues the new request, so the queue must run again before the larger matrix
    // can be read. All 9 animals counted in N now have a row.
    RunAndDeliver(widget);
    const auto all = widget.Results(0).dynamicCast<CRecordSetExtendedWorkResults_RelationshipMatrices>();
    QVERIFY(all);
    QCOMPARE(widget.MatrixModel()->rowCount(), 9);
    QCOMPARE(all->Value(all->RowIndexOfId(13), all->ColumnIndexOfId(13)), 1.25);
    // Parent and grandchild through both sibs: a(5,9) = (a(5,5) + a(5,7)) / 2 = 1/2, likewise
    // a(5,10), so a(5,13) = (1/2 + 1/2) / 2 = 1/2.
    QCOMPARE(all->Value(all->RowIndexOfId(5), all->ColumnIndexOfId(13)), 0.5);
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRelationshipMatricesPane)
#include "tst_relationshipmatricespane.moc"
