#include "RecordsInspectorCompoundPaneWidget.h"

#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "RecordGroupSummaryModel.h"
#include "RecordSetPropertyModel.h"
#include "RecordTableViews.h"
#include "ViewPropertyCodes.h"

#include "StandInMatrixResults.h"
#include "ViewTestFixture.h"
#include "inspector/analysis/StandInNextResults.h"

#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"

#include "PropertyCodeNames.h"
#include "PropertyCodes.h"
#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"

#include <QAbstractItemModelTester>
#include <QBoxLayout>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Widget = CRecordsInspectorCompoundPaneWidget;

// A matrix that also lists records, as mate recommendations do.
class CStandInCompoundResults : public CStandInMatrix
{
public:
    using CStandInMatrix::CStandInMatrix;
    // Null when the results carry no list; ClearPlot passes it on as it is, and a null empties the
    // pane's list.
    QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup> list;
};

// Builds a matrix of the given row and column identifiers whose values follow from their
// positions: the transposing test reads 21 at row 2, column 1. An empty listed leaves the list
// pointer null rather than pointing to an empty group, so the two-argument call stands for a
// matrix without a list.
QSharedPointer<CStandInCompoundResults> MakeResults(const QVector<qint32>& rowIds, const QVector<qint32>& columnIds,
                                                    const QVector<qint32>& listed = {})
{
    auto results = QSharedPointer<CStandInCompoundResults>::create(rowIds, columnIds);
    results->FillWithPositions();
    if (!listed.isEmpty()) {
        results->list = QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>::create();
        CTypedRecordGroup& group = *results->list->typedGroup;
        group.recordType = RecordTypeIndividual;
        // The numbers go in before BuildRecordGroup is called on the group. Their order is kept up
        // to the list view: for 7, 5, 9 the first row is record 7.
        group.group.RecordNumbers() = listed;
        BuildRecordGroup(group.group);
        group.columns = QSharedPointer<CRecordPropertyTable>::create();
        ComputePropertyLayout(*group.columns);
    }
    return results;
}

// The frame under its own words: a "Kind:" control, the relationship matrix task, the list from the results.
class CStandInCompound : public CRecordsInspectorCompoundPaneWidget
{
public:
    // The words and the starting page are set before BuildCompoundLayout, which creates the
    // controls that show them. The layout is built here, not in the base constructor, so the
    // caller's row with "Kind:" can be handed to it.
    CStandInCompound(int flags, const QString& name, const QSharedPointer<CRecordSet>& set,
                     const QString& columnPlural = QStringLiteral("Columns"), bool startOnMatrix = true)
        : CRecordsInspectorCompoundPaneWidget(flags, name, RecordTypeIndividual, set, DocumentGeneralSettings())
    {
        // The default plural leaves the frame's own words alone. With "Dams" the controls read
        // "Order dams:", "Order sires:" and "Dams in columns".
        if (columnPlural != QLatin1String("Columns"))
            SetItemWords(QStringLiteral("Sire"), QStringLiteral("Sires"), QStringLiteral("Dam"), columnPlural);
        SetStartOnMatrix(startOnMatrix);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Kind:")));
        BuildCompoundLayout(row);
    }

    using CRecordsInspectorCompoundPaneWidget::TaskParameters;

protected:
    ETask TaskCode(int) const override { return TaskRelationshipMatrices; }
    // The frame's hook through which the list follows the results. The cast gives null both when
    // there are no results and when they are of another type, and the null then clears the list
    // instead of leaving the old rows.
    void ClearPlot() override
    {
        const auto results = Results(0).dynamicCast<CStandInCompoundResults>();
        SetListResults(results ? results->list : nullptr);
    }
};

// Collects the texts of all labels below the widget at any depth, shown or not, the status label
// and "Kind:" among them. Callers therefore test for single texts and do not compare the whole
// list.
QStringList LabelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

QStringList ItemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Gives the point in the header's viewport coordinates, which already allow for scrolling, so
// clicks must be sent to header->viewport(). A section starting at 100 and 60 wide gives 130 along
// the header. The middle keeps the click off the section edges, where a header starts a resize.
QPoint SectionCentre(const QHeaderView* header, int section)
{
    const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    return header->orientation() == Qt::Horizontal ? QPoint(middle, header->height() / 2)
                                                   : QPoint(header->width() / 2, middle);
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each test function and each of its
// data rows, so a test starts with its own record set. The hidden settings outlast a test; the
// name given to a widget forms its settings keys and keeps the tests apart.
class TestCompoundPaneWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listModelPassesTheTesterAsTheCompoundFillsIt();
    void controls_data();
    void controls();
    void withoutRecordSetEverythingIsDisabled();
    void statusTexts();
    void orderCombosListDefaultKeysThenProperties();
    void choosingAnOrderSortsThroughTheModel();
    void namedEntriesSortFirstByAProperty();
    void transposingKeepsTheSelectedValue();
    void transposeComboShowsRowsTransposed();
    void headerClickMarksAndUnmarks();
    void colourCodingIsAnnouncedEachTime();
    void fitsOnlySmallMatrices_data();
    void fitsOnlySmallMatrices();
    void wrongWidthBlockLeavesDefaultWidths();
    void detailsWidthsRoundTrip();
    void detailsShowTheTwoRecordsOfACell();
    void destroyedWhileQueuedGetsNoCall();
    void settingsKeepTheChoicesAndReachTheViews();

private:
    // Looked up through the current set at each call, because init replaces the set; valid only
    // between init and cleanup.
    CRecordSetWorkQueue& Queue() { return *WorkQueueOf(*set); }
    // Requests results for a source and delivers them.
    void Deliver(CStandInCompound& widget, const CRecordSetExtendedWorkResultsPtr& results)
    {
        // A new source each time: the same one would be answered from the cache.
        static int source = 100;
        NextStandInResults() = results;
        // The static counter goes on across tests: the first call asks for 1, 2, 101, the next for
        // 1, 2, 102.
        widget.SetSourceRecords(QString(), {1, 2, ++source}, 0, 0);
        // A count above zero proves that the request really queued work and was not answered some
        // other way.
        QVERIFY(Queue().RunQueuedWork() > 0);
        // Finished work reaches the widget through the event loop. The second pass takes up events
        // that were posted while the first was handled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Compares pointers: the widget must hold the very object the test made, so later checks
        // can rely on its contents.
        QVERIFY(widget.Results(0) == results);
    }

    QSharedPointer<CRecordSet> set;
};

void TestCompoundPaneWidget::initTestCase()
{
    RegisterWorkMetaTypes();
    // Every request of CStandInCompound now creates a CNextResultsState, so no real relationship
    // matrix is computed. This has to happen before the first widget makes a request.
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateNextResultsState);
    // Creates the settings table that the two width tests dereference through
    // CmnGetPreferenceHiddenSettings.
    CmnCreatePreferenceHiddenSettings();
}

void TestCompoundPaneWidget::init()
{
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestCompoundPaneWidget::cleanup()
{
    // The holder is static, so without this the results of one test would still be there for the
    // next.
    NextStandInResults().reset();
    set.reset();
}

void TestCompoundPaneWidget::listModelPassesTheTesterAsTheCompoundFillsIt()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionResultsList | Widget::OptionDetails,
                            QStringLiteral("tester"), set);
    // Attached before the first delivery, so the tester watches the model being filled, emptied
    // and emptied again, and reports a breach of the model rules as a test failure.
    QAbstractItemModelTester tester(widget.ListModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Deliver(widget, MakeResults({1, 2}, {3, 4}, {7, 5, 9}));
    QCOMPARE(widget.ListModel()->rowCount(), 3);
    QCOMPARE(widget.ListModel()->ColumnPropertyCode(0), ResultNumberCode);
    // Row 0 is selected; the matrix page shows, so the details stay empty.
    QCOMPARE(widget.ListView()->selectionModel()->selectedRows().value(0).row(), 0);
    // The selected list row does not count while the matrix page is up, and no cell of the matrix
    // is current yet.
    QVERIFY(widget.DetailsModel()->Records().isEmpty());
    // Switching to the list shows the details of its current row at once.
    QCOMPARE(ItemTexts(widget.ViewCombo()), (QStringList{"Matrix", "List"}));
    widget.show();
    // The key press goes through the combo's own handling and so emits activated, as a user's
    // choice does; setCurrentIndex alone would not. Down moves from "Matrix" at 0 to "List" at 1,
    // which is also the index of the stack page.
    widget.ViewCombo()->setFocus();
    QTest::keyClick(widget.ViewCombo(), Qt::Key_Down);
    QCOMPARE(widget.Stack()->currentIndex(), 1);
    QCOMPARE(widget.DetailsModel()->Records(), QVector<qint32>{7});
    // Results without a list empty it, and the details with it.
    Deliver(widget, MakeResults({1}, {2}));
    QCOMPARE(widget.ListModel()->rowCount(), 0);
    QVERIFY(widget.DetailsModel()->Records().isEmpty());
    // An empty source takes the results away altogether, which is a different path from results
    // that come without a list.
    widget.SetSourceRecords(QString(), {}, 0, 0);
    QCOMPARE(widget.ListModel()->rowCount(), 0);
    QVERIFY(!widget.ExportResultsButton()->isEnabled());
}

// Each row gives the option flags and what they must produce. An empty transposeText means that
// there is no transpose check box, and labels names only the texts the options add.
void TestCompoundPaneWidget::controls_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("columnPlural");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("transposeText");
    QTest::addColumn<bool>("viewCombo");

    const int matrix = Widget::OptionMatrix;
    QTest::newRow("matrix alone") << matrix << "Columns" << QStringList{} << QString() << false;
    QTest::newRow("ordered") << (matrix | Widget::OptionOrderCombos) << "Columns"
                             << QStringList{"Order columns:", "Order rows:"} << QString() << false;
    QTest::newRow("transpose") << (matrix | Widget::OptionTransposeCheckBox) << "Columns" << QStringList{}
                               << "Transpose" << false;
    // With the item words changed, the order labels and the check box must take them up: "Order
    // dams:" in place of "Order columns:".
    QTest::newRow("dams in columns") << (matrix | Widget::OptionTransposeCheckBox | Widget::OptionOrderCombos)
                                     << "Dams" << QStringList{"Order dams:", "Order sires:"} << "Dams in columns"
                                     << false;
    QTest::newRow("dams in") << (matrix | Widget::OptionTransposeCombo) << "Dams" << QStringList{"Dams in:"}
                             << QString() << false;
    // The view combo is expected only where there are both a matrix and a list to choose between.
    // The space at the end of "Ancestors: " is part of the text, as the labels are compared
    // exactly.
    QTest::newRow("matrix and list") << (matrix | Widget::OptionResultsList | Widget::OptionAncestryGenerations)
                                     << "Columns" << QStringList{"View:", "Ancestors: "} << QString() << true;
    QTest::newRow("list and details") << (Widget::OptionResultsList | Widget::OptionDetails) << "Columns"
                                      << QStringList{} << QString() << false;
}

void TestCompoundPaneWidget::controls()
{
    QFETCH(int, flags);
    QFETCH(QString, columnPlural);
    QFETCH(QStringList, labels);
    QFETCH(QString, transposeText);
    QFETCH(bool, viewCombo);
    CStandInCompound widget(flags, QStringLiteral("controls"), set, columnPlural);
    const QStringList shown = LabelTexts(widget);
    for (const QString& label : labels)
        QVERIFY2(shown.contains(label), qPrintable(label));
    // One label stands for each optional control and must be missing unless the row lists it. In
    // the "dams in columns" row this also proves that "Order columns:" was replaced, not kept
    // beside "Order dams:".
    for (const char* absent : {"Order columns:", "View:", "Ancestors: ", "Dams in:"}) {
        if (!labels.contains(absent))
            QVERIFY2(!shown.contains(absent), qPrintable(absent));
    }
    const bool hasMatrix = flags & Widget::OptionMatrix;
    // The accessors return null for parts the flags leave out, so turning the pointer into a bool
    // tells whether the part was built.
    QCOMPARE(bool(widget.MatrixView()), hasMatrix);
    QCOMPARE(bool(widget.ListView()), bool(flags & Widget::OptionResultsList));
    QCOMPARE(bool(widget.DetailsView()), bool(flags & Widget::OptionDetails));
    QCOMPARE(bool(widget.Splitter()), bool(flags & Widget::OptionDetails));
    QCOMPARE(bool(widget.ViewCombo()), viewCombo);
    if (hasMatrix) {
        QCOMPARE(widget.ColorCodedCheckBox()->text(), QStringLiteral("Color coded"));
        QVERIFY(widget.ColorCodedCheckBox()->isChecked());
        QVERIFY(widget.ColorCodedCheckBox()->isEnabled());
        // The hue stands for the state of the check box: 240 while colour coding is on, -1 once it
        // is switched off.
        QCOMPARE(widget.MatrixModel()->Hue(), 240);
        QCOMPARE(widget.ExportMatrixButton()->text(), QStringLiteral("Export Matrix"));
        QVERIFY(!widget.ExportMatrixButton()->isEnabled());
    }
    QCOMPARE(bool(widget.TransposeCheckBox()), !transposeText.isEmpty());
    if (widget.TransposeCheckBox()) {
        QCOMPARE(widget.TransposeCheckBox()->text(), transposeText);
        // Checked is the untransposed state; clearing the box is what transposes the matrix.
        QVERIFY(widget.TransposeCheckBox()->isChecked());
        QVERIFY(widget.TransposeCheckBox()->isEnabled());
    }
    // The combo's counterpart of the checked box: "Columns" is the untransposed choice and "Rows"
    // transposes.
    if (widget.TransposeCombo()) {
        QCOMPARE(ItemTexts(widget.TransposeCombo()), (QStringList{"Rows", "Columns"}));
        QCOMPARE(widget.TransposeCombo()->currentText(), QStringLiteral("Columns"));
    }
    // The argument picks the combo: false for the order of the columns, true for the order of the
    // rows.
    for (bool rows : {false, true}) {
        QCOMPARE(bool(widget.OrderCombo(rows)), bool(flags & Widget::OptionOrderCombos));
        if (widget.OrderCombo(rows)) {
            QCOMPARE(widget.OrderCombo(rows)->currentText(), QStringLiteral("Default"));
            QVERIFY(widget.OrderCombo(rows)->isEnabled());
        }
    }
    if (widget.ViewCombo()) {
        QCOMPARE(widget.ViewCombo()->currentText(), QStringLiteral("Matrix"));
        QCOMPARE(widget.Stack()->currentIndex(), 0);
    }
    // The generations are a task parameter only where the combo exists; the other flag sets must
    // send no parameters at all. Item 0 is "None", yet the combo starts at six generations.
    if (widget.AncestryCombo()) {
        QCOMPARE(widget.AncestryCombo()->itemText(0), QStringLiteral("None"));
        QCOMPARE(widget.AncestryCombo()->currentText(), QStringLiteral("6 G"));
        QCOMPARE(widget.TaskParameters().value("ANCESTORGENERATIONS").toInt(), 6);
    } else {
        QVERIFY(widget.TaskParameters().isEmpty());
    }
    if (widget.ExportResultsButton())
        QVERIFY(!widget.ExportResultsButton()->isEnabled());
    if (widget.ExportDetailsButton())
        QVERIFY(!widget.ExportDetailsButton()->isEnabled());
    // With results the matrix and the list can be exported, and the list printed.
    Deliver(widget, MakeResults({1, 2}, {3}, {4}));
    if (widget.ExportMatrixButton())
        QVERIFY(widget.ExportMatrixButton()->isEnabled());
    if (widget.ExportResultsButton())
        QVERIFY(widget.ExportResultsButton()->isEnabled());
    // The print button has no accessor here, so it is found by its text; with flags that build
    // none, the loop checks nothing.
    for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Print Results"))
            QVERIFY(button->isEnabled());
    }
    // Without a source record (the tagged records, none tagged) the tables are empty: nothing of them can be
    // exported or printed.
    widget.SetSourceRecords(QString(), {}, 0, 0);
    // Matching the start of the text takes in every export and print button the flags built,
    // whichever table it belongs to.
    for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
        if (button->text().startsWith(QLatin1String("Export")) || button->text().startsWith(QLatin1String("Print")))
            QVERIFY2(!button->isEnabled(), qPrintable(button->text() + QStringLiteral(" stays on with no rows")));
    }
}

void TestCompoundPaneWidget::withoutRecordSetEverythingIsDisabled()
{
    // The mask sets the low seven option bits, so the optional controls below all exist and can be
    // checked for being disabled. The set is a null pointer.
    CStandInCompound widget(0x7F, QStringLiteral("empty"), {});
    for (QWidget* control : std::initializer_list<QWidget*>{
             widget.ViewCombo(), widget.AncestryCombo(), widget.OrderCombo(false), widget.OrderCombo(true),
             widget.TransposeCheckBox(), widget.ColorCodedCheckBox()}) {
        QVERIFY(control);
        QVERIFY(!control->isEnabled());
    }
    // Not even "Default" is listed, whereas with a record set the combo holds that entry and one
    // more for each property.
    QCOMPARE(widget.OrderCombo(true)->count(), 0);
    // A request without a record set must be accepted and simply leave the widget without results.
    widget.SetSourceRecords(QString(), {1}, 0, 0);
    QVERIFY(!widget.Results(0));
}

void TestCompoundPaneWidget::statusTexts()
{
    CStandInCompound widget(Widget::OptionMatrix, QStringLiteral("status"), set);
    QCOMPARE(widget.StatusLabel()->text(),
             QStringLiteral("<font color='red'>No source record(s) selected/tagged</font>"));
    NextStandInResults() = MakeResults({1}, {2});
    widget.SetSourceRecords(QString(), {1}, 0, 0);
    // The queue has not run yet, so this is the state between request and delivery.
    QCOMPARE(widget.StatusLabel()->text(), QStringLiteral("Working..."));
    auto failed = MakeResults({1}, {2});
    // A message in the results takes the place of the status text and is shown in red, even though
    // the matrix itself is filled.
    failed->message = QStringLiteral("Too many records");
    Deliver(widget, failed);
    QCOMPARE(widget.StatusLabel()->text(), QStringLiteral("<font color='red'>Too many records</font>"));
    auto starved = MakeResults({1}, {3});
    // The flag alone, without a message, must bring up the memory text. Only its beginning is
    // compared, so the rest may change freely.
    starved->insufficientMemory = true;
    Deliver(widget, starved);
    QVERIFY(widget.StatusLabel()->text().startsWith(QStringLiteral("<font color='red'>Insufficient memory")));
}

void TestCompoundPaneWidget::orderCombosListDefaultKeysThenProperties()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionOrderCombos, QStringLiteral("orders"), set);
    // Collects the codes the combo should offer. Their order matters: identity, stored, then
    // computed, so item 1 of the combo is the heading of codes[0].
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(*set, DocumentGeneralSettings(), RecordTypeIndividual, ViewContextMainList, identity,
                             stored, computed);
    const QVector<quint32> codes = identity + stored + computed;
    QVERIFY(!codes.isEmpty());
    QCOMPARE(widget.OrderCombo(true)->count(), 1 + codes.size());
    QCOMPARE(widget.OrderCombo(true)->itemText(1), ReplaceCaretWithSpace(set->GetPropertyHeading(codes[0])));
    // A named column ("Total") orders the rows; the columns have no named row to go by.
    auto results = MakeResults({1, 2, 3}, {4, -1, 5});
    // The label is keyed by the identifier -1, not by position. That column is at position 1 of 4,
    // -1, 5, which is the value SortChoices reports below.
    results->columnLabels.insert(-1, QStringLiteral("Total"));
    Deliver(widget, results);
    const QStringList rowItems = ItemTexts(widget.OrderCombo(true));
    QCOMPARE(rowItems.mid(0, 2), (QStringList{"Default", "Total"}));
    QCOMPARE(rowItems.size(), 2 + codes.size());
    QCOMPARE(widget.SortChoices(true).at(1).value, 1);
    QCOMPARE(widget.OrderCombo(false)->count(), 1 + codes.size());
    // A choice kept by new results stays; one they no longer offer falls back to "Default".
    widget.OrderCombo(true)->setCurrentIndex(1);
    Deliver(widget, results);
    QCOMPARE(widget.OrderCombo(true)->currentText(), QStringLiteral("Total"));
    // These results have no named column, so "Total" is gone from the combo, and both the combo
    // and the sort key must be back at the default.
    Deliver(widget, MakeResults({1, 2}, {4, 5}));
    QCOMPARE(widget.OrderCombo(true)->currentText(), QStringLiteral("Default"));
    QCOMPARE(widget.MatrixModel()->RowSortKey(), CMatrixSortKey());
}

void TestCompoundPaneWidget::choosingAnOrderSortsThroughTheModel()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionOrderCombos, QStringLiteral("sort"), set);
    auto results = MakeResults({1, 2, 3}, {4, -1});
    results->columnLabels.insert(-1, QStringLiteral("Total"));
    // Row values in the "Total" column: 3, 1, 2.
    results->SetValue(0, 1, 3.0);
    results->SetValue(1, 1, 1.0);
    results->SetValue(2, 1, 2.0);
    Deliver(widget, results);
    widget.show();
    QComboBox* combo = widget.OrderCombo(true);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    // The key holds the kind of the choice and its value: kind 0 with value 1 sorts by the results
    // column at position 1.
    QCOMPARE(widget.MatrixModel()->RowSortKey(), (CMatrixSortKey{0, 1}));
    CRecordSetMatrixTableModel* model = widget.MatrixModel();
    QCOMPARE(model->index(0, 1).data(Qt::EditRole).toDouble(), 1.0);
    QCOMPARE(model->index(2, 1).data(Qt::EditRole).toDouble(), 3.0);
    // The number after the name is the place in the view, not in the results: I2 is the second row
    // of the results but is shown as 1.
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("I2 - 1"));
    // Back to "Default".
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(model->RowSortKey(), CMatrixSortKey());
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("I1 - 1"));
}

void TestCompoundPaneWidget::namedEntriesSortFirstByAProperty()
{
    // Entries of identifier 0 or below are no records: ordered by a property they come first, and no record is
    // read for them.
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionOrderCombos, QStringLiteral("named"), set);
    // The two named rows are at positions 1 and 3, between the records, so they can come first
    // only if sorting moves them.
    auto results = MakeResults({12, 0, 5, -3}, {1});
    results->rowLabels.insert(0, QStringLiteral("Mean"));
    results->rowLabels.insert(-3, QStringLiteral("Total"));
    Deliver(widget, results);
    const QVector<CRecordsInspectorCompoundPaneWidget::SortChoice>& choices = widget.SortChoices(true);
    // Starts past "Default" and skips choices with a value of 0 or more, which are named columns;
    // a negative value marks a property. The bound ends the search if no property is offered.
    int property = 1;
    while (property < choices.size() && choices[property].value >= 0)
        ++property;
    QVERIFY(property < choices.size());
    widget.OrderCombo(true)->setCurrentIndex(property);
    // Called directly because setCurrentIndex does not emit activated.
    widget.Slot_activated_ComboBox_MatrixModelSortRole(property);
    CRecordSetMatrixTableModel* model = widget.MatrixModel();
    QCOMPARE(model->RowSortKey(), (CMatrixSortKey{choices[property].kind, -1}));
    // The named rows keep their order among themselves, "Mean" before "Total". For the two records
    // only the leading "I" is checked, as their order depends on the property's values.
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("Mean - 1"));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("Total - 2"));
    QVERIFY(model->headerData(2, Qt::Vertical).toString().startsWith(QLatin1String("I")));
    QVERIFY(model->headerData(3, Qt::Vertical).toString().startsWith(QLatin1String("I")));
}

void TestCompoundPaneWidget::transposingKeepsTheSelectedValue()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionTransposeCheckBox, QStringLiteral("transpose"),
                            set);
    Deliver(widget, MakeResults({1, 2, 3}, {4, 5}));
    widget.resize(600, 400);
    widget.show();
    // Mouse events need a window that is really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    CRecordSetMatrixTableView* view = widget.MatrixView();
    view->setCurrentIndex(view->model()->index(2, 1));
    const double value = view->currentIndex().data(Qt::EditRole).toDouble();
    QCOMPARE(value, 21.0);
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    QVERIFY(!widget.TransposeCheckBox()->isChecked());
    QVERIFY(widget.MatrixModel()->IsTransposed());
    // The selection follows the value, not the place: row 2, column 1 becomes row 1, column 2, and
    // both read 21.
    QCOMPARE(view->currentIndex(), view->model()->index(1, 2));
    QCOMPARE(view->currentIndex().data(Qt::EditRole).toDouble(), value);
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    QVERIFY(!widget.MatrixModel()->IsTransposed());
    QCOMPARE(view->currentIndex().data(Qt::EditRole).toDouble(), value);
}

void TestCompoundPaneWidget::transposeComboShowsRowsTransposed()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionTransposeCombo, QStringLiteral("in"), set);
    Deliver(widget, MakeResults({1, 2, 3}, {4, 5}));
    widget.show();
    widget.TransposeCombo()->setFocus();
    // "Rows" is item 0 and "Columns" item 1, so Up goes to "Rows". The matrix of 3 by 2 then shows
    // 2 rows.
    QTest::keyClick(widget.TransposeCombo(), Qt::Key_Up);
    QCOMPARE(widget.TransposeCombo()->currentText(), QStringLiteral("Rows"));
    QVERIFY(widget.MatrixModel()->IsTransposed());
    QCOMPARE(widget.MatrixModel()->rowCount(), 2);
    QTest::keyClick(widget.TransposeCombo(), Qt::Key_Down);
    QVERIFY(!widget.MatrixModel()->IsTransposed());
}

void TestCompoundPaneWidget::headerClickMarksAndUnmarks()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionTransposeCheckBox, QStringLiteral("marks"), set);
    Deliver(widget, MakeResults({1, 2, 3}, {4, 5}));
    widget.resize(600, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    CRecordSetMatrixTableModel* model = widget.MatrixModel();
    QHeaderView* horizontal = widget.MatrixView()->horizontalHeader();
    QHeaderView* vertical = widget.MatrixView()->verticalHeader();
    // A click on a header section toggles the mark: the first sets it for column 1, and the second
    // one below takes it away.
    QTest::mouseClick(horizontal->viewport(), Qt::LeftButton, {}, SectionCentre(horizontal, 1));
    QVERIFY(model->IsColumnMarked(1));
    QVERIFY(!model->IsColumnMarked(0));
    QTest::mouseClick(vertical->viewport(), Qt::LeftButton, {}, SectionCentre(vertical, 2));
    QVERIFY(model->IsRowMarked(2));
    QTest::mouseClick(horizontal->viewport(), Qt::LeftButton, {}, SectionCentre(horizontal, 1));
    QVERIFY(!model->IsColumnMarked(1));
    // Transposed, a horizontal section is a results row.
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    // Marks belong to the rows and columns of the results, not to the screen. Row 2 was marked
    // through the vertical header, so this click on horizontal section 2 takes that mark off.
    QTest::mouseClick(horizontal->viewport(), Qt::LeftButton, {}, SectionCentre(horizontal, 2));
    QVERIFY(!model->IsRowMarked(2));
}

void TestCompoundPaneWidget::colourCodingIsAnnouncedEachTime()
{
    CStandInCompound widget(Widget::OptionMatrix, QStringLiteral("colours"), set);
    Deliver(widget, MakeResults({1, 2}, {3}));
    QSignalSpy layout(widget.MatrixModel(), &QAbstractItemModel::layoutChanged);
    QSignalSpy complete(widget.MatrixModel(), &COurModel::SignalLayoutChangeComplete);
    widget.ColorCodedCheckBox()->setChecked(false);
    QCOMPARE(widget.MatrixModel()->Hue(), -1);
    QVERIFY(!widget.MatrixModel()->index(1, 0).data(Qt::BackgroundRole).isValid());
    // The state has not changed since setChecked, but the slot must announce the layout once more.
    // That makes two of each signal: one from the check box and one from this call.
    widget.Slot_stateChanged_CheckBox_MatrixModelColorCoding(Qt::Unchecked);
    QCOMPARE(layout.count(), 2);
    QCOMPARE(complete.count(), 2);
    widget.ColorCodedCheckBox()->setChecked(true);
    QCOMPARE(widget.MatrixModel()->Hue(), 240);
    QVERIFY(widget.MatrixModel()->index(1, 0).data(Qt::BackgroundRole).isValid());
}

void TestCompoundPaneWidget::fitsOnlySmallMatrices_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("fitted");
    // The two rows lie on either side of the limit for fitting column widths. The larger one must
    // also stay unfitted when transposed to 300 x 400.
    QTest::newRow("300 x 300") << 300 << 300 << true;
    QTest::newRow("400 x 300") << 400 << 300 << false;
}

void TestCompoundPaneWidget::fitsOnlySmallMatrices()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, fitted);
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionTransposeCheckBox, QStringLiteral("fit"), set);
    constexpr int kWide = 300;
    // Set before the delivery and far wider than a fitted column should be, so a width below 300
    // means that fitting took place and an unchanged 300 that it was skipped.
    widget.MatrixView()->horizontalHeader()->setDefaultSectionSize(kWide);
    QVector<qint32> rowIds(rows), columnIds(columns);
    // Identifiers run from 1 to 12 over and over: row 11 gets 12 and row 12 gets 1 again. A large
    // matrix thus needs no more than twelve different records, and repeated ones are allowed.
    for (int i = 0; i < rows; ++i)
        rowIds[i] = i % 12 + 1;
    for (int i = 0; i < columns; ++i)
        columnIds[i] = i % 12 + 1;
    Deliver(widget, MakeResults(rowIds, columnIds));
    QCOMPARE(widget.MatrixView()->horizontalHeader()->sectionSize(0) < kWide, fitted);
    // Transposing fits again, under the same limit.
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    QCOMPARE(widget.MatrixView()->horizontalHeader()->sectionSize(0) < kWide, fitted);
}

void TestCompoundPaneWidget::wrongWidthBlockLeavesDefaultWidths()
{
    QHash<QString, QVariant>& hidden = *CmnGetPreferenceHiddenSettings();
    const QString key = Widget::ListWidthsKey(QStringLiteral("wrong"));
    QCOMPARE(key, QStringLiteral("wrong_groupsummaryview_settings"));
    CColumnWidths widths{{ResultNumberCode, 333}};
    QByteArray block = WriteColumnWidths(widths);
    // Changes only the first byte. The width of 333 is still in the block, so it would show up in
    // the list if the block were read regardless.
    block[0] = char(147);
    hidden.insert(key, block);
    {
        // Stored widths are read during construction, so the block must be in the settings before
        // this line. Leaving the inner scope destroys the widget, which writes its own table under
        // the same key.
        CStandInCompound widget(Widget::OptionResultsList, QStringLiteral("wrong"), set);
        QVERIFY(widget.ListWidths().isEmpty());
        Deliver(widget, MakeResults({1}, {2}, {3, 4}));
        QVERIFY(widget.ListView()->columnWidth(0) != 333);
    }
    // The whole (empty) table is written back in the right form.
    CColumnWidths written{{1, 1}};
    QVERIFY(RestoreListingViewState(&written, hidden.value(key).toByteArray()));
    QVERIFY(written.isEmpty());
    // The right form is read.
    hidden.insert(key, WriteColumnWidths(widths));
    CStandInCompound widget(Widget::OptionResultsList, QStringLiteral("wrong"), set);
    Deliver(widget, MakeResults({1}, {2}, {3, 4}));
    QCOMPARE(widget.ListView()->columnWidth(0), 333);
}

void TestCompoundPaneWidget::detailsWidthsRoundTrip()
{
    QHash<QString, QVariant>& hidden = *CmnGetPreferenceHiddenSettings();
    const QString key = Widget::DetailsWidthsKey(QStringLiteral("details"));
    QCOMPARE(key, QStringLiteral("details_propertyview_settings"));
    // Removes any earlier value, so that the block found after the inner scope must have been
    // written by this widget.
    hidden.remove(key);
    {
        CStandInCompound widget(Widget::OptionMatrix | Widget::OptionDetails, QStringLiteral("details"), set);
        Deliver(widget, MakeResults({1, 2}, {3}));
        // The details get their record columns only once a cell is current; without it there would
        // be no section 1 to resize.
        widget.MatrixView()->setCurrentIndex(widget.MatrixModel()->index(0, 0));
        QVERIFY(widget.DetailsModel()->columnCount() > 1);
        widget.DetailsView()->horizontalHeader()->resizeSection(1, 77);
        QCOMPARE(widget.DetailsWidths().value(1), qint16(77));
    }
    // Filled by the destruction of the widget at the end of the scope; the resize itself only
    // changed the widget's own table.
    QVERIFY(!hidden.value(key).toByteArray().isEmpty());
    CStandInCompound again(Widget::OptionMatrix | Widget::OptionDetails, QStringLiteral("details"), set);
    QCOMPARE(again.DetailsWidths().value(1), qint16(77));
    // Without a list nothing is written for it.
    QVERIFY(!hidden.contains(Widget::ListWidthsKey(QStringLiteral("details"))));
}

void TestCompoundPaneWidget::detailsShowTheTwoRecordsOfACell()
{
    CStandInCompound widget(Widget::OptionMatrix | Widget::OptionTransposeCheckBox | Widget::OptionDetails,
                            QStringLiteral("cell"), set);
    Deliver(widget, MakeResults({3, 4}, {5, 6, -1}));
    widget.resize(800, 500);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    CRecordSetMatrixTableView* view = widget.MatrixView();
    // View row 1, column 0 crosses record 4 with record 5.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    CRecordSetPropertyModel* details = widget.DetailsModel();
    // The column's record first, then the row's.
    QCOMPARE(details->Records(), (QVector<qint32>{5, 4}));
    // Section 0 is not a record's column, so the first record is at 1 and the second at 2.
    QCOMPARE(details->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I5"));
    QCOMPARE(details->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I4"));
    QVERIFY(details->rowCount() > 0);
    // A cell of two records can be exported and printed.
    QVERIFY(widget.ExportDetailsButton()->isEnabled());
    // Transposed, the same cell shows the same records.
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    QCOMPARE(details->Records(), (QVector<qint32>{5, 4}));
    // A named column stands for no record: the cell's details are not for export.
    QTest::mouseClick(widget.TransposeCheckBox(), Qt::LeftButton);
    // The matrix is untransposed again after two more clicks. Row 0, column 2 crosses record 3
    // with the named column -1, which leaves one record in the details.
    view->setCurrentIndex(view->model()->index(0, 2));
    QCOMPARE(details->Records(), QVector<qint32>{3});
    QVERIFY(!widget.ExportDetailsButton()->isEnabled());
}

void TestCompoundPaneWidget::destroyedWhileQueuedGetsNoCall()
{
    NextStandInResults() = MakeResults({1, 2}, {3, 4}, {5});
    // On the heap so that the test decides when it goes, here between the request and the work.
    auto* doomed = new CStandInCompound(0x7F, QStringLiteral("doomed"), set);
    CStandInCompound survivor(0x7F, QStringLiteral("survivor"), set);
    doomed->SetSourceRecords(QString(), {1, 2}, 0, 0);
    // A different source from the doomed widget's, so the survivor's results come from its own
    // request. That they arrive shows that the queue goes on working after the other widget is
    // gone.
    survivor.SetSourceRecords(QString(), {1, 2, 3}, 0, 0);
    delete doomed;
    QVERIFY(Queue().RunQueuedWork() > 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(survivor.Results(0) == NextStandInResults());
    QCOMPARE(survivor.MatrixModel()->rowCount(), 2);
    // Finished but not yet delivered.
    auto* late = new CStandInCompound(0x7F, QStringLiteral("late"), set);
    late->SetSourceRecords(QString(), {4}, 0, 0);
    QVERIFY(Queue().RunQueuedWork() > 0);
    // The work is done but its delivery still waits in the event loop. Nothing is compared
    // afterwards: the test is that processing the events makes no call into the deleted widget.
    delete late;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void TestCompoundPaneWidget::settingsKeepTheChoicesAndReachTheViews()
{
    CStandInCompound widget(0x7F, QStringLiteral("settings"), set);
    auto results = MakeResults({1, 2, 3}, {4, -1}, {6});
    results->columnLabels.insert(-1, QStringLiteral("Total"));
    Deliver(widget, results);
    // Item 1 is "Total". The combo and the slot are both needed, as setting the index alone does
    // not sort the model.
    widget.OrderCombo(true)->setCurrentIndex(1);
    widget.Slot_activated_ComboBox_MatrixModelSortRole(1);
    widget.ApplyDocumentSettings(DocumentGeneralSettings());
    QCOMPARE(widget.OrderCombo(true)->currentText(), QStringLiteral("Total"));
    QCOMPARE(widget.MatrixModel()->RowSortKey(), (CMatrixSortKey{0, 1}));
    // The same object is still held, so applying the settings neither dropped the results nor put
    // others in their place.
    QVERIFY(widget.Results(0) == results);
    PreferenceAndHighlightSettings settings;
    QFont font = widget.MatrixView()->font();
    // Makes the size differ from the current one, so the views can match only if the new font
    // really reached them.
    font.setPointSize(font.pointSize() + 5);
    settings.preferences.screenFont = font.toString();
    widget.ApplyPreferences(settings);
    const QFont screen = settings.preferences.ScreenFont();
    QCOMPARE(widget.MatrixView()->font().toString(), screen.toString());
    QCOMPARE(widget.ListView()->font().toString(), screen.toString());
    QCOMPARE(widget.DetailsView()->font().toString(), screen.toString());
    QCOMPARE(widget.Preferences(), settings);
    QVERIFY(widget.Results(0) == results);
    QCOMPARE(widget.MatrixModel()->rowCount(), 3);
}

// Supplies main with the application object that widgets need. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCompoundPaneWidget)
#include "tst_compoundpanewidget.moc"
