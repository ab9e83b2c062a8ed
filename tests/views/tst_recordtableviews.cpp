#include "RecordAssociatedRecordsSummaryModel.h"
#include "RecordSetExtendedWorkResultsPropertyModel.h"
#include "RecordSetPropertyModel.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableViews.h"

#include "ViewTestFixture.h"

#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"

#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPaintEvent>
#include <QtTest>

namespace {

// Marked pending in init(), so the views have work to hint at and the queue has something to run.
// The other test column is never marked pending.
constexpr quint32 kComputedCode = 0x540000;
// Exists only in the table of the descendants result, so a value under this code can come only
// from the result rows and not from a record.
constexpr quint32 kResultCode = 0x20000;
// A stored column on which the combined records agree.
constexpr quint32 kAgreedCode = 0x400000;

// Stand-in analyses: pedigree work marks the computed column present in its record, descendants are 5 and 6
// with one result column, and the combined values of records differ for the computed column and agree on sex.
class CStandInStep : public CRecordSetWorkItemStep
{
public:
    // The discriminator is the property code whose combined value is asked for. It is 0 when the
    // step was made without a request, and only the last branch of DeliverResults() reads it.
    CStandInStep(ETask task, quint32 discriminator)
        : task(task)
        , discriminator(discriminator)
    {
    }

    // Nothing is computed here; DeliverResults() produces the whole outcome, so the results don't
    // depend on any input of the work.
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override {}

    // Pedigree work writes straight into the record and sets no results object. The other tasks
    // leave the record alone and hand a new results object to the state.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 number, ETask,
                        const CRecordSetWorkRequestPtr&, qint64, void*, qint64, quint64*) override
    {
        if (task == TaskPedigreeAnalysis) {
            CRecordPropertyValues& values = state->recordSet->Record(type, number)->PropertyValues();
            SetPropertyStatesOfCodes(values, {kComputedCode}, PropertyStatePresent);
            return;
        }
        if (task == TaskDescendants) {
            auto results = QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>::create();
            CTypedRecordGroup& group = *results->typedGroup;
            group.recordType = RecordTypeIndividual;
            // Deliberately out of numerical order, so that tests can tell the order of the result
            // (6, 5) from the order by record number (5, 6).
            group.group.RecordNumbers() = {6, 5};
            BuildRecordGroup(group.group);
            group.columns = QSharedPointer<CRecordPropertyTable>::create();
            AddPropertyDefinition(*group.columns, kResultCode, PropertyTypeInt32, "Depth", 4, 0);
            // The layout is computed after the last column is added and before rows are allocated
            // from the table. A column added later needs the same order.
            ComputePropertyLayout(*group.columns);
            // Rows run parallel to the record numbers above: row 0 belongs to record 6 and row 1
            // to record 5. The count must match the length of that list.
            group.rows = QSharedPointer<CRecordPropertyRows>::create(2);
            for (int i = 0; i < 2; ++i) {
                CRecordPropertyValues& row = group.rows->at(size_t(i));
                row.Allocate(group.columns.data());
                // Record 6 gets 1000 and record 5 gets 2000, so ascending order by this column is
                // 6, 5 and descending order is 5, 6.
                SetPropertyInt32(row, 0, 1000 * (i + 1));
            }
            state->results = results;
            return;
        }
        // What is left is the combined value of several records: a single row with a single
        // column, whose code is the requested one.
        auto row = QSharedPointer<CRecordSetExtendedWorkResults_Row>::create();
        AddPropertyDefinition(row->table, discriminator, PropertyTypeInt32, QString(), 0, 0);
        ComputePropertyLayout(row->table);
        row->values.Allocate(&row->table);
        if (discriminator == kComputedCode) {
            // The error state is how this result says that the records differ;
            // combinedModeShowsMultiValued() expects it to read "Multi Valued".
            SetPropertyState(row->values, 0, PropertyStateError);
        } else {
            SetPropertyInt32(row->values, 0, 77);
        }
        state->results = row;
    }

    ETask task;
    quint32 discriminator;
};

class CStandInState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int) override
    {
        // The task is mapped through TaskAnalysis() first, so the step compares analyses and not
        // the raw task. The request may be null, hence the fallback to 0.
        return new CStandInStep(TaskAnalysis(task), request ? request->discriminator : 0);
    }
};

// One creator serves all three registered tasks, since the step itself chooses its behaviour by
// task.
CRecordSetWorkItemState* CreateStandInState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                            const CRecordSetWorkRequestPtr&)
{
    return new CStandInState(recordSet);
}

// Collects the regions a widget is asked to paint.
class CPaintRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Regions are united over all paint events and never cleared, so a check that nothing was
        // painted has to come before the first expected repaint.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
    QRegion painted;
};

} // namespace

class TestRecordTableViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hintFollowsTheVisibleBlock();
    void completionRepaintsTheFilledCells();
    void destroyedReceiverGetsNoCall();
    void associatedRecordsArriveWithTheirColumns();
    void propertyModelKeepsItsRow();
    void combinedModeShowsMultiValued();
    void restoreColumnWidths();
    void propertyHintPairsTheColumnsInView_data();
    void propertyHintPairsTheColumnsInView();
    void restoringWidthsByIndexTouchesOnlyStoredColumns();
    void sortIndicatorStaysOnTheSortedProperty_data();
    void sortIndicatorStaysOnTheSortedProperty();

private:
    // Looks the queue up from the current record set on each call, so it needs a set that init()
    // has filled.
    CRecordSetWorkQueue& Queue() { return *WorkQueueOf(*set); }
    // Call this after running work or changing a view and before comparing. The second pass picks
    // up events that handlers in the first pass gave rise to.
    void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The models and views under test are given this same set, so work run on its queue shows up
    // in all of them.
    QSharedPointer<CRecordSet> set;
    // Model and view have no parent: init() creates them and cleanup() deletes them.
    CRecordSetSummaryModel* model = nullptr;
    CRecordSummaryModelTableView* view = nullptr;
};

void TestRecordTableViews::initTestCase()
{
    RegisterWorkMetaTypes();
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskDescendants, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskMultiRecRoleValuesIdentical, &CreateStandInState);
}

// Runs before every test function and every data row, so no test sees values computed by an
// earlier one.
void TestRecordTableViews::init()
{
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(AddTestCodes(*set, RecordTypeIndividual, {kComputedCode, kAgreedCode}));
    // The code must already be in the table, so this follows AddTestCodes(). Without pending
    // values there would be no missing work to hint at or queue.
    set->MarkPropertiesPending(RecordTypeIndividual, {kComputedCode});
    model = new CRecordSetSummaryModel;
    model->SetRecordSet(set, RecordTypeIndividual);
    // Tests address these columns by position: 1 is the name and 2 is the computed column.
    model->SetColumnPropertyCodes({PropertyCodeRecordNumber, PropertyCodeRecordName, kComputedCode});
    view = new CRecordSummaryModelTableView(QStringLiteral("test_table"));
    view->setModel(model);
    view->SetRecordSet(set);
    // Kept low so that only some of the rows fit; hintFollowsTheVisibleBlock() relies on rows
    // remaining below the visible block.
    view->resize(400, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    Settle();
}

// The view goes first, while the model it shows and the record set still exist.
void TestRecordTableViews::cleanup()
{
    delete view;
    delete model;
    set.reset();
}

void TestRecordTableViews::hintFollowsTheVisibleBlock()
{
    QVERIFY(view->CurrentHint());
    // Holding this pointer keeps the first hint alive, so a later hint can't be created at the
    // same address and be taken for it in the comparisons below.
    const CRecordSetWorkPriorityHintPtr first = view->CurrentHint();
    QCOMPARE(first->RecordType(), RecordTypeIndividual);
    QCOMPARE(first->Tasks(), QVector<ETask>{TaskPedigreeAnalysis});
    QCOMPARE(first->Receiver(), view);
    // The last pixel line of the viewport finds the lowest row in view, even if it is cut off.
    // rowAt() gives -1 when no row lies there, which the next check rules out.
    const int lastRow = view->rowAt(view->viewport()->height() - 1);
    QVERIFY(lastRow > 0 && lastRow < 11);
    // One pair for each visible row: rows 0 to lastRow make lastRow + 1.
    QCOMPARE(first->IdPairs().size(), lastRow + 1);
    QCOMPARE(first->IdPairs().first(), qMakePair(1, 2));
    // A repaint of the same block keeps the hint.
    view->viewport()->repaint();
    QCOMPARE(view->CurrentHint(), first);
    // Selecting a record puts it first.
    view->selectRow(1);
    Settle();
    QVERIFY(view->CurrentHint() != first);
    QVERIFY(view->CurrentHint()->IdPairs().contains(qMakePair(2, 0)));
    // Without a visible column of a computed property there is no hint.
    view->setColumnHidden(2, true);
    // At 600 pixels in a view 400 wide the name column runs past the right edge, which also makes
    // the view lay out its columns anew.
    view->horizontalHeader()->resizeSection(1, 600);
    Settle();
    QVERIFY(!view->CurrentHint());
}

void TestRecordTableViews::completionRepaintsTheFilledCells()
{
    CPaintRecorder recorder;
    view->viewport()->installEventFilter(&recorder);
    // Another record type, and a record that is not listed, repaint nothing.
    view->Slot_WorkCompleted(RecordTypeFamily, 1, TaskPedigreeAnalysis, 0);
    // The type and task match here, but no row lists record 99.
    view->Slot_WorkCompleted(RecordTypeIndividual, 99, TaskPedigreeAnalysis, 0);
    Settle();
    QVERIFY(recorder.painted.isEmpty());
    // The engine reports the visible records as their work finishes: only their computed cells repaint.
    Queue().QueueMissingPropertyWork(nullptr);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QVERIFY(!recorder.painted.isEmpty());
    // The union covers all rows of column 2, including those scrolled out of view, whose
    // rectangles lie outside the viewport.
    QRegion computedCells;
    for (int row = 0; row < model->rowCount(); ++row)
        computedCells += view->visualRect(model->index(row, 2));
    // Whatever was painted outside the computed cells would be left over by the subtraction. The
    // check runs one way only: it does not demand that each computed cell was painted.
    QCOMPARE(recorder.painted.subtracted(computedCells), QRegion());
    QVariant state;
    QCOMPARE(GetPropertyState(set->Record(RecordTypeIndividual, 1)->PropertyValues(),
                              set->IndividualPropertyTable().IndexOfCode(kComputedCode)),
             PropertyStatePresent);
    view->viewport()->removeEventFilter(&recorder);
}

// A view destroyed while its work is queued has withdrawn its hint with it: the finished work calls nobody,
// and a view that gets another record set withdraws from the old one.
void TestRecordTableViews::destroyedReceiverGetsNoCall()
{
    auto* second = new CRecordSummaryModelTableView(QStringLiteral("second_table"));
    second->setModel(model);
    second->SetRecordSet(set);
    second->resize(300, 100);
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    Settle();
    QVERIFY(second->CurrentHint());
    // The order matters: work is queued while the second view still has its hint, and the view is
    // deleted before the work runs.
    Queue().QueueMissingPropertyWork(nullptr);
    delete second;
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    // Taking a null record set must leave the view without a hint.
    view->SetRecordSet(QSharedPointer<CRecordSet>());
    QVERIFY(!view->CurrentHint());
}

void TestRecordTableViews::associatedRecordsArriveWithTheirColumns()
{
    CRecordAssociatedRecordsSummaryModel associated(QStringLiteral("associated"));
    // The tester follows the model's signals for the rest of the test and reports any
    // inconsistency as a test failure.
    QAbstractItemModelTester tester(&associated, QAbstractItemModelTester::FailureReportingMode::QtTest);
    associated.SetRecordSet(set);
    associated.SetColumnCodeLists({PropertyCodeRecordNumber, PropertyCodeRecordName}, {PropertyCodeSex},
                                  {kResultCode, 0x4B0000});
    QSignalSpy changed(&associated, &CRecordGroupSummaryModel::SignalResultsChanged);
    CRecordSetWorkRequest request;
    request.recordIds = {1};
    associated.SetRequest(TaskDescendants, RecordTypeIndividual, request);
    // Setting the request only queues work; rows appear once it has run and its completion has
    // been delivered.
    QCOMPARE(associated.rowCount(), 0);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(changed.count(), 1);
    // Sorted by the record number column it keeps.
    QCOMPARE(associated.RecordNumbers(), (QVector<qint32>{5, 6}));
    QCOMPARE(associated.ColumnPropertyCodes(),
             (QVector<quint32>{0x500, PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSex, kResultCode}));
    QCOMPARE(associated.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Result#"));
    QCOMPARE(associated.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Depth"));
    QCOMPARE(associated.PropertyDisplayFormat(kResultCode), 4);
    // "Result#" is the result's own order.
    associated.sort(0, Qt::AscendingOrder);
    QCOMPARE(associated.RecordNumbers(), (QVector<qint32>{6, 5}));
    // "Result#" counts from 1. Record 6 is first in the result, so it shows 1 next to its depth of
    // 1000.
    QCOMPARE(associated.data(associated.index(0, 0), Qt::DisplayRole).toInt(), 1);
    QCOMPARE(associated.data(associated.index(0, 4), Qt::DisplayRole).toInt(), 1000);
    associated.sort(0, Qt::DescendingOrder);
    QCOMPARE(associated.RecordNumbers(), (QVector<qint32>{5, 6}));
    // Sorting by a result column sorts by the result rows.
    associated.sort(4, Qt::AscendingOrder);
    QCOMPARE(associated.RecordNumbers(), (QVector<qint32>{6, 5}));
    associated.sort(4, Qt::DescendingOrder);
    QCOMPARE(associated.RecordNumbers(), (QVector<qint32>{5, 6}));
    QCOMPARE(associated.data(associated.index(0, 4), Qt::DisplayRole).toInt(), 2000);

    // One record's row of the result, property by property.
    CRecordSetExtendedWorkResultsPropertyModel row;
    QAbstractItemModelTester rowTester(&row, QAbstractItemModelTester::FailureReportingMode::QtTest);
    row.SetRecordSet(set);
    row.SetResults(associated.Results(), TaskDescendants, 6);
    QCOMPARE(row.RecordType(), RecordTypeIndividual);
    // One row for each column of the result, here just "Depth"; the two columns are the property's
    // name and the record's value.
    QCOMPARE(row.rowCount(), 1);
    QCOMPARE(row.columnCount(), 2);
    QCOMPARE(row.data(row.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Depth"));
    QCOMPARE(row.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I6"));
    QCOMPARE(row.data(row.index(0, 1), Qt::DisplayRole).toInt(), 1000);
    QCOMPARE(row.PropertyDisplayFormat(kResultCode), 4);
    // The selection is made on record 6 and must survive the switch to record 5, as both show the
    // same property.
    QItemSelectionModel rowSelection(&row);
    rowSelection.select(row.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    row.SetResults(associated.Results(), TaskDescendants, 5);
    QCOMPARE(row.data(row.index(0, 1), Qt::DisplayRole).toInt(), 2000);
    QCOMPARE(rowSelection.selectedRows().size(), 1);
    QSharedPointer<CRecordSetWorkPriorityHint> hint;
    // The numbers are first row, first column, last row and last column. The call returns true
    // when it builds a new hint; given that hint as the previous one for the same block, it
    // returns false.
    QVERIFY(row.BuildPriorityHint(hint, CRecordSetWorkPriorityHintPtr(), 0, 0, 0, 1));
    QVERIFY(hint);
    QCOMPARE(hint->Tasks(), QVector<ETask>{TaskDescendants});
    QCOMPARE(hint->IdPairs(), (QVector<CWorkIdPair>{{5, 0}}));
    QVERIFY(!row.BuildPriorityHint(hint, hint, 0, 0, 0, 1));

    // A model destroyed while its request is queued is called by nobody.
    auto* doomed = new CRecordAssociatedRecordsSummaryModel(QStringLiteral("doomed"));
    doomed->SetRecordSet(set);
    request.recordIds = {2};
    doomed->SetRequest(TaskDescendants, RecordTypeIndividual, request);
    delete doomed;
    // Nothing is compared here: the test passes if the work runs to its end without calling the
    // deleted model.
    Queue().RunQueuedWork();
    Settle();
}

void TestRecordTableViews::propertyModelKeepsItsRow()
{
    CRecordSetPropertyModel properties(QStringLiteral("properties"));
    QAbstractItemModelTester tester(&properties, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(properties.rowCount(), 0);
    properties.SetRecordSet(set);
    const QVector<quint32> codes{PropertyCodeRecordName, PropertyCodeSex, PropertyCodeDateOfBirth, kComputedCode};
    properties.SetRecords(RecordTypeIndividual, {5}, codes);
    QCOMPARE(properties.rowCount(), 4);
    QCOMPARE(properties.columnCount(), 2);
    QCOMPARE(properties.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Field"));
    QCOMPARE(properties.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I5"));
    QCOMPARE(properties.data(properties.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("I5"));
    QItemSelectionModel selection(&properties);
    // Row 2 is the date of birth. The next list puts that property in row 0, so the selection has
    // to move from 2 to 0; the list after that drops it and the selection empties.
    selection.select(properties.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Two records: a column each; the selected property stays selected on its row.
    properties.SetRecords(RecordTypeIndividual, {9, 2}, {PropertyCodeDateOfBirth, PropertyCodeSex});
    QCOMPARE(properties.columnCount(), 3);
    QCOMPARE(properties.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I9"));
    QCOMPARE(properties.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I2"));
    QVERIFY(!selection.selectedIndexes().isEmpty());
    for (const QModelIndex& selected : selection.selectedIndexes())
        QCOMPARE(selected.row(), 0);
    properties.SetRecords(RecordTypeIndividual, {9}, {PropertyCodeSex});
    QVERIFY(selection.selectedIndexes().isEmpty());

    // Declared after the model, so it is destroyed before it.
    CRecordPropertyModelTableView propertyView(QStringLiteral("property_view"));
    propertyView.setModel(&properties);
    propertyView.SetRecordSet(set);
    properties.SetRecords(RecordTypeIndividual, {9, 2}, codes);
    propertyView.resize(600, 200);
    propertyView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&propertyView));
    Settle();
    QVERIFY(propertyView.CurrentHint());
    // The columns show 9 before 2, yet the pairs come in ascending record order.
    QCOMPARE(propertyView.CurrentHint()->IdPairs(), (QVector<CWorkIdPair>{{2, 0}, {9, 0}}));
    QCOMPARE(propertyView.CurrentHint()->Tasks(), QVector<ETask>{TaskPedigreeAnalysis});
    QVERIFY(propertyView.verticalHeader()->isHidden());
}

void TestRecordTableViews::combinedModeShowsMultiValued()
{
    CRecordSetPropertyModel properties(QStringLiteral("combined"));
    QAbstractItemModelTester tester(&properties, QAbstractItemModelTester::FailureReportingMode::QtTest);
    properties.SetRecordSet(set);
    // Combined mode gives one value column for both records; without it the two records would take
    // two columns and the count below would be 3.
    properties.SetCombined(true);
    properties.SetRecords(RecordTypeIndividual, {9, 2}, {PropertyCodeSex, kComputedCode, kAgreedCode});
    QCOMPARE(properties.columnCount(), 2);
    // Awaiting: the highlight of data awaiting computation.
    QVariant awaiting;
    // The expected font is built with the model's own settings and base font, so the check holds
    // whatever the highlight is set to.
    properties.Settings().Highlight(HighlightDataNotReadyField).ApplyToItemData(awaiting, Qt::FontRole,
                                                                              properties.Font());
    QCOMPARE(properties.data(properties.index(1, 1), Qt::FontRole), awaiting);
    QSignalSpy changed(&properties, &QAbstractItemModel::dataChanged);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    // At least one change for each of the two combined values, the computed column and the agreed
    // one.
    QVERIFY(changed.count() >= 2);
    QCOMPARE(properties.data(properties.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Multi Valued"));
    QCOMPARE(properties.data(properties.index(1, 1), RecordPlainTextRole).toString(), QStringLiteral("Multi Valued"));
    QCOMPARE(properties.data(properties.index(2, 1), Qt::DisplayRole).toInt(), 77);
    // The records' fixed fields have no combined value.
    QVERIFY(!properties.data(properties.index(0, 1), Qt::DisplayRole).isValid());
    // With one record combined mode shows the record itself.
    properties.SetRecords(RecordTypeIndividual, {9}, {PropertyCodeRecordName});
    QCOMPARE(properties.data(properties.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("I9"));
}

void TestRecordTableViews::restoreColumnWidths()
{
    // The middle column carries code 0, which names no property. The width of 55 stored under 0
    // must therefore not reach it.
    model->SetColumnPropertyCodes({PropertyCodeRecordNumber, 0, PropertyCodeRecordName});
    // Raised by hand so that the view takes up the new columns before widths are restored.
    model->layoutChanged();
    // Widths are looked up by property code here: the name has moved to column 2, and its 123 goes
    // there.
    CRecordModelTableView::RestoreColumnWidths(view, {{int(PropertyCodeRecordName), 123}, {0, 55}});
    QCOMPARE(view->columnWidth(2), 123);
    QVERIFY(view->columnWidth(1) != 55);
    // By index, column 1 can be given a width although its code is 0.
    CRecordModelTableView::RestoreColumnWidthsByIndex(view, {{1, 77}, {0, 0}});
    QCOMPARE(view->columnWidth(1), 77);
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

// The test shows records 9, 2, 5, 7, 7 in columns 1 to 5, with the field names in column 0.
// Columns 2 to 3 thus hold records 2 and 5, and columns 4 to 5 both hold record 7, which is paired
// once.
void TestRecordTableViews::propertyHintPairsTheColumnsInView_data()
{
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<QVector<CWorkIdPair>>("pairs");
    QTest::newRow("field and the first two") << 0 << 2 << QVector<CWorkIdPair>{{2, 0}, {9, 0}};
    QTest::newRow("the middle two") << 2 << 3 << QVector<CWorkIdPair>{{2, 0}, {5, 0}};
    QTest::newRow("the last, twice") << 4 << 5 << QVector<CWorkIdPair>{{7, 0}};
    QTest::newRow("past the end") << 5 << 9 << QVector<CWorkIdPair>{{7, 0}};
}

// With a column per record only the records of the columns in view are paired, and headings come from them.
void TestRecordTableViews::propertyHintPairsTheColumnsInView()
{
    QFETCH(int, firstColumn);
    QFETCH(int, lastColumn);
    QFETCH(QVector<CWorkIdPair>, pairs);
    CRecordSetPropertyModel properties(QStringLiteral("columns_in_view"));
    properties.SetRecordSet(set);
    properties.SetRecords(RecordTypeIndividual, {9, 2, 5, 7, 7}, {PropertyCodeRecordName, kComputedCode});
    // The repeated record 7 keeps a column for each mention, so there are five record columns and
    // the field column.
    QCOMPARE(properties.columnCount(), 6);
    QCOMPARE(properties.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("I7"));
    QCOMPARE(properties.headerData(3, Qt::Horizontal, RecordPlainTextRole).toString(), QStringLiteral("I5"));
    QSharedPointer<CRecordSetWorkPriorityHint> hint;
    QVERIFY(properties.BuildPriorityHint(hint, CRecordSetWorkPriorityHintPtr(), 0, firstColumn, 1, lastColumn));
    QVERIFY(hint);
    QCOMPARE(hint->IdPairs(), pairs);
    QCOMPARE(hint->Tasks(), QVector<ETask>{TaskPedigreeAnalysis});
    QVERIFY(!properties.BuildPriorityHint(hint, hint, 0, firstColumn, 1, lastColumn));
    // A completion names the cells of those columns only.
    const int last = qMin(lastColumn, 5);
    QCOMPARE(properties.IndexesOfCode(kComputedCode, firstColumn, lastColumn).size(),
             last - qMax(1, firstColumn) + 1);
}

void TestRecordTableViews::restoringWidthsByIndexTouchesOnlyStoredColumns()
{
    CRecordSetPropertyModel properties(QStringLiteral("widths"));
    properties.SetRecordSet(set);
    properties.SetRecords(RecordTypeIndividual, {9, 2, 5}, {PropertyCodeRecordName});
    CRecordPropertyModelTableView propertyView(QStringLiteral("widths_view"));
    propertyView.setModel(&properties);
    QHeaderView* header = propertyView.horizontalHeader();
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Interactive);
    // A mode the header was given stays: restoring sets no mode of its own on any column.
    header->setSectionResizeMode(QHeaderView::Fixed);
    const int defaultWidth = propertyView.columnWidth(1);
    // Only the entry for column 2 applies. A width of 0 leaves column 1 as it was, and -1, 4 and
    // 99 lie outside the four columns 0 to 3.
    CRecordModelTableView::RestoreColumnWidthsByIndex(&propertyView, {{2, 81}, {1, 0}, {-1, 50}, {4, 60}, {99, 70}});
    QCOMPARE(propertyView.columnWidth(2), 81);
    QCOMPARE(propertyView.columnWidth(1), defaultWidth);
    QCOMPARE(propertyView.columnWidth(3), defaultWidth);
    for (int column = 0; column < properties.columnCount(); ++column)
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Fixed);
}

// Each row is a new column list for a listing sorted by date of birth, which starts in column 3.
// It ends up in column 4, 3, 2, 2 and 0 in the first five rows, and is gone in the last.
void TestRecordTableViews::sortIndicatorStaysOnTheSortedProperty_data()
{
    QTest::addColumn<QVector<quint32>>("columns");
    const quint32 number = PropertyCodeRecordNumber;
    const quint32 name = PropertyCodeRecordName;
    const quint32 sex = PropertyCodeSex;
    const quint32 born = PropertyCodeDateOfBirth;
    const quint32 sire = PropertyCodeSire;
    const quint32 living = PropertyCodeLiving;
    QTest::newRow("added before") << QVector<quint32>{number, name, sex, living, born, sire};
    QTest::newRow("added after") << QVector<quint32>{number, name, sex, born, sire, living};
    QTest::newRow("removed before") << QVector<quint32>{number, sex, born, sire};
    QTest::newRow("moved before") << QVector<quint32>{number, name, born, sex, sire};
    QTest::newRow("moved itself") << QVector<quint32>{born, number, name, sex, sire};
    QTest::newRow("sorted one removed") << QVector<quint32>{number, name, sex, sire, living};
}

// The listed columns change as the document's settings do: the rows stay sorted by their property, whose heading
// keeps the arrow wherever it goes; without it the rows are in record order and no heading has an arrow.
void TestRecordTableViews::sortIndicatorStaysOnTheSortedProperty()
{
    QFETCH(QVector<quint32>, columns);
    CRecordSetSummaryModel listing;
    QAbstractItemModelTester tester(&listing, QAbstractItemModelTester::FailureReportingMode::QtTest);
    listing.SetColumnPropertyCodes(
        {PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSex, PropertyCodeDateOfBirth, PropertyCodeSire});
    listing.SetRecordSet(set, RecordTypeIndividual);
    CRecordSummaryModelTableView sorted(QStringLiteral("sorted_table"));
    sorted.setModel(&listing);
    sorted.setSortingEnabled(true);
    sorted.resize(600, 300);
    sorted.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sorted));
    QHeaderView* header = sorted.horizontalHeader();
    // Youngest first, by clicks on the heading.
    const auto clickHeading = [&](int column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    };
    const int bornColumn = listing.ColumnOfProperty(PropertyCodeDateOfBirth);
    clickHeading(bornColumn);
    // The first click may sort ascending; a second click on the same heading turns the order
    // round.
    if (listing.SortOrder() != Qt::DescendingOrder)
        clickHeading(bornColumn);
    QCOMPARE(listing.SortPropertyCode(), quint32(PropertyCodeDateOfBirth));
    QCOMPARE(listing.SortOrder(), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorSection(), bornColumn);

    // As the listing takes new columns from the document's settings.
    listing.RaiseLayoutChangeCounter();
    emit listing.layoutAboutToBeChanged();
    listing.SetColumnPropertyCodes(columns);
    emit listing.layoutChanged();
    emit listing.SignalLayoutChangeComplete();
    listing.LowerLayoutChangeCounter();
    listing.Reorder();
    listing.InvalidateRows();
    listing.Refresh();

    // A second model, given the same columns and the sort key directly, supplies the expected row
    // order. Without a key it stays in record order, which is what the listing must return to when
    // its sorted column is removed.
    CRecordSetSummaryModel expected;
    expected.SetColumnPropertyCodes(columns);
    const bool kept = columns.contains(PropertyCodeDateOfBirth);
    if (kept)
        expected.SetSortKey(PropertyCodeDateOfBirth, Qt::DescendingOrder);
    expected.SetRecordSet(set, RecordTypeIndividual);
    // A section of -1 means that no heading has the arrow; the heading text is fetched only for
    // the failure message.
    const int arrow = header->sortIndicatorSection();
    const QString arrowHeading = arrow < 0 ? QStringLiteral("none")
                                           : listing.headerData(arrow, Qt::Horizontal, Qt::DisplayRole).toString();
    QVERIFY2(arrow == (kept ? listing.ColumnOfProperty(PropertyCodeDateOfBirth) : -1),
             qPrintable(QStringLiteral("the arrow is on %1").arg(arrowHeading)));
    if (kept)
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(listing.RecordNumbers(), expected.RecordNumbers());
}

// Provides a main() with a GUI application, which the widgets need. The moc output is included
// below because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestRecordTableViews)
#include "tst_recordtableviews.moc"
