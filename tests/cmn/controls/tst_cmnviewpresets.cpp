/*
 * Checks small view helpers and the slots of the named items control. The helpers are applied to
 * fresh widgets whose properties are then read back. For the control, RecordingItemsCtrl overrides
 * the handlers and logs each call, so the test can fire the slots by hand and compare the order
 * and row numbers of what arrives.
 */
#include "CmnNamedItemsCtrl.h"
#include "CmnViewPresets.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

namespace {

class RecordingItemsCtrl : public CCmnNamedItemsCtrl
{
public:
    RecordingItemsCtrl() : CCmnNamedItemsCtrl(nullptr, nullptr, QString()) {}
    // Filled by the overrides below in the order they are called; row numbers are part of the
    // text.
    QStringList calls;

protected:
    void OnAdd() override { calls << QStringLiteral("add"); }
    void OnDelete() override { calls << QStringLiteral("delete"); }
    void OnRename() override { calls << QStringLiteral("rename"); }
    void OnUpdate() override { calls << QStringLiteral("update"); }
    void OnCurrentRowChanged(int row) override { calls << QStringLiteral("row %1").arg(row); }
    void OnItemDoubleClicked(int row) override { calls << QStringLiteral("double %1").arg(row); }
    void OnMoveUp() override { calls << QStringLiteral("up"); }
    void OnMoveDown() override { calls << QStringLiteral("down"); }
    void OnToggleTag() override { calls << QStringLiteral("tag"); }
};

} // namespace

class TestCmnViewPresets : public QObject
{
    Q_OBJECT

private slots:
    void tableSelection_data();
    void tableSelection();
    void fixedHeightInLines();
    void namedItemsSlots();
};

void TestCmnViewPresets::tableSelection_data()
{
    QTest::addColumn<bool>("rows");
    QTest::newRow("items") << false;
    QTest::newRow("rows") << true;
}

void TestCmnViewPresets::tableSelection()
{
    QFETCH(bool, rows);
    QTableView view;
    rows ? CmnSetTableSingleRowSelection(&view) : CmnSetTableSingleItemSelection(&view);
    QCOMPARE(view.selectionBehavior(), rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

void TestCmnViewPresets::fixedHeightInLines()
{
    QTextEdit edit;
    CmnSetFixedHeightInLines(&edit, 4);
    // Four lines are asked for, but the height is five line spacings: the helper adds one.
    QCOMPARE(edit.minimumHeight(), 5 * edit.fontMetrics().lineSpacing());
    QCOMPARE(edit.maximumHeight(), edit.minimumHeight());
}

void TestCmnViewPresets::namedItemsSlots()
{
    RecordingItemsCtrl ctrl;
    QListWidget list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    ctrl.Slot_clicked_Add();
    ctrl.Slot_currentRowChanged(1);
    ctrl.Slot_itemDoubleClicked(list.item(1));
    // Belongs to no list and so has no row. Its double click must not reach the handler, and the
    // log below holds only "double 1".
    QListWidgetItem loose(QStringLiteral("c"));
    ctrl.Slot_itemDoubleClicked(&loose);
    ctrl.Slot_clicked_ToggleTag();
    QCOMPARE(ctrl.calls, (QStringList{QStringLiteral("add"), QStringLiteral("row 1"), QStringLiteral("double 1"),
                                      QStringLiteral("tag")}));
}

QTEST_MAIN(TestCmnViewPresets)
#include "tst_cmnviewpresets.moc"
