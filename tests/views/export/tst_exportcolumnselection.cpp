// The remembered column choice of exports and prints, and the dialog and wizard page that edit it.

#include "ExportColsPanel.h"
#include "ExportColumnSelection.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "CmnWizardEx.h"

#include <QApplication>
#include <QDataStream>
#include <QFontMetrics>
#include <QListWidget>
#include <QTest>
#include <QVariant>

namespace {

// Shared by the tests of this class; init() empties the settings before each test and each data
// row, so nothing stored under it carries over.
const QString kKey = QStringLiteral("test_exportcols");

// Builds the stored bytes by hand: a 32-bit count, then one 32-bit code per column, so
// StoredForm(2, {30, 10}) is 12 bytes long. The count is a parameter of its own so that a row can
// store one that disagrees with the codes that follow.
QByteArray StoredForm(quint32 count, const QVector<quint32>& codes)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << count;
    for (quint32 code : codes)
        out << code;
    return block;
}

// Returns the texts in row order, so a comparison also checks which rows are ticked and not just
// how many.
QStringList CheckedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            texts.append(list->item(row)->text());
    }
    return texts;
}

} // namespace

class TestExportColumnSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CmnCreatePreferenceHiddenSettings(); }
    void cleanupTestCase() { CmnDeletePreferenceHiddenSettings(); }
    void init() { CmnGetPreferenceHiddenSettings()->clear(); }

    void restore_data();
    void restore();
    void storeWritesTheSelectedCodes();
    void storeUnderAnEmptyKeyWritesNothing();
    void dialogSetAllAndClearAll();
    void pageBacksUpTheSelection();
    void dialogIsWideEnoughForItsTitle_data();
    void dialogIsWideEnoughForItsTitle();
};

void TestExportColumnSelection::restore_data()
{
    QTest::addColumn<QVector<quint32>>("available");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVector<qint32>>("selected");

    // Code 20 stands at positions 1 and 3, which makes a stored 20 ambiguous. The expected
    // selections are positions in this list, not codes.
    const QVector<quint32> codes{10, 20, 30, 20};
    // With nothing usable stored, every column is selected in its own order; the rows for an empty
    // value, an empty choice and codes that are all gone expect the same.
    QTest::newRow("nothing stored") << codes << QVariant() << QVector<qint32>{0, 1, 2, 3};
    QTest::newRow("empty value") << codes << QVariant(QByteArray()) << QVector<qint32>{0, 1, 2, 3};
    QTest::newRow("stored order") << codes << QVariant(StoredForm(2, {30, 10})) << QVector<qint32>{2, 0};
    // One stored 20 selects position 1 alone, not its twin at position 3.
    QTest::newRow("first of twins") << codes << QVariant(StoredForm(1, {20})) << QVector<qint32>{1};
    QTest::newRow("gone columns dropped") << codes << QVariant(StoredForm(3, {99, 30, 98}))
                                          << QVector<qint32>{2};
    QTest::newRow("all gone") << codes << QVariant(StoredForm(2, {99, 98})) << QVector<qint32>{0, 1, 2, 3};
    QTest::newRow("stored empty choice") << codes << QVariant(StoredForm(0, {})) << QVector<qint32>{0, 1, 2, 3};
    // The count promises five codes and two follow: the two that can be read are kept, in stored
    // order.
    QTest::newRow("truncated") << codes << QVariant(StoredForm(5, {30, 20})) << QVector<qint32>{2, 1};
    // Ten bytes hold the count (4), the code 30 (4) and half of the code 20 (2). The half code
    // must be dropped rather than read as some other number.
    QTest::newRow("cut code") << codes << QVariant(StoredForm(2, {30, 20}).left(10)) << QVector<qint32>{2};
    // The count can't be trusted as a size to reserve or to loop to; reading has to end with the
    // data.
    QTest::newRow("huge count") << codes << QVariant(StoredForm(std::numeric_limits<quint32>::max(), {10}))
                                << QVector<qint32>{0};
    QTest::newRow("huge count, no codes")
        << codes << QVariant(StoredForm(std::numeric_limits<quint32>::max(), {})) << QVector<qint32>{0, 1, 2, 3};
    QTest::newRow("no columns") << QVector<quint32>() << QVariant(StoredForm(1, {10})) << QVector<qint32>();
}

void TestExportColumnSelection::restore()
{
    QFETCH(QVector<quint32>, available);
    QFETCH(QVariant, stored);
    QFETCH(QVector<qint32>, selected);
    // An invalid variant stands for a missing entry, which is a different case from an entry
    // holding an empty value.
    if (stored.isValid())
        CmnGetPreferenceHiddenSettings()->insert(kKey, stored);
    ExportColumnSelection selection;
    selection.SetColumns(available);
    // Leaves an old selection behind, with a repeated position that doesn't even exist in the row
    // without columns. Setting the columns again has to empty it, though the columns are the same.
    selection.selectedColumns = {3, 3};
    selection.SetColumns(available);
    QVERIFY(selection.selectedColumns.isEmpty());
    selection.Restore(kKey);
    QCOMPARE(selection.availableColumns, available);
    QCOMPARE(selection.selectedColumns, selected);
}

void TestExportColumnSelection::storeWritesTheSelectedCodes()
{
    ExportColumnSelection selection;
    selection.SetColumns({10, 20, 30});
    // Positions out of column order: 2 is code 30 and 0 is code 10, so the stored codes must be
    // 30, 10.
    selection.selectedColumns = {2, 0};
    selection.Store(kKey);
    QCOMPARE(CmnGetPreferenceHiddenSettings()->value(kKey).toByteArray(), StoredForm(2, {30, 10}));

    // Reordered columns keep the choice by code.
    ExportColumnSelection later;
    // Code 30 has moved from position 2 to 0 and code 10 from 0 to 2. The new code 40 was not in
    // the stored choice and stays unselected.
    later.SetColumns({30, 40, 10});
    later.Restore(kKey);
    QCOMPARE(later.selectedColumns, (QVector<qint32>{0, 2}));

    // An empty choice is stored and restores as every column.
    later.selectedColumns.clear();
    later.Store(kKey);
    QCOMPARE(CmnGetPreferenceHiddenSettings()->value(kKey).toByteArray(), StoredForm(0, {}));
    later.Restore(kKey);
    QCOMPARE(later.selectedColumns, (QVector<qint32>{0, 1, 2}));
}

void TestExportColumnSelection::storeUnderAnEmptyKeyWritesNothing()
{
    ExportColumnSelection selection;
    selection.SetColumns({10});
    selection.selectedColumns = {0};
    selection.Store(QString());
    QVERIFY(CmnGetPreferenceHiddenSettings()->isEmpty());
}

void TestExportColumnSelection::dialogSetAllAndClearAll()
{
    ExportColumnSelection selection;
    selection.SetColumns({10, 20, 30});
    selection.selectedColumns = {2};
    CExportColsDialog dialog(&selection, {QStringLiteral("Name"), QStringLiteral("Sire"), QStringLiteral("Dam")});
    // An exchange made with false fills the list from the selection; the one made with true below
    // writes the ticks back.
    CCmnDataExchange load(false, &dialog);
    QVERIFY(dialog.ExchangeData(load));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ColumnList"));
    auto* setAll = dialog.findChild<CCmnPushButton*>(QStringLiteral("SetAll"));
    auto* clearAll = dialog.findChild<CCmnPushButton*>(QStringLiteral("ClearAll"));
    // Stops here when a child was renamed, before the pointers are used.
    QVERIFY(list && setAll && clearAll);
    QCOMPARE(setAll->text(), QStringLiteral("Set All"));
    QCOMPARE(clearAll->text(), QStringLiteral("Clear All"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(CheckedTexts(list), QStringList{QStringLiteral("Dam")});

    QTest::mouseClick(setAll, Qt::LeftButton);
    QCOMPARE(CheckedTexts(list).size(), 3);
    QCOMPARE(selection.selectedColumns, QVector<qint32>{2}); // only the exchange saves
    CCmnDataExchange save(true, &dialog);
    QVERIFY(dialog.ExchangeData(save));
    QCOMPARE(selection.selectedColumns, (QVector<qint32>{0, 1, 2}));

    QTest::mouseClick(clearAll, Qt::LeftButton);
    QVERIFY(CheckedTexts(list).isEmpty());
    // Ticks one row after clearing, so the save must replace the earlier three positions with {1}
    // instead of adding to them.
    list->item(1)->setCheckState(Qt::Checked);
    QVERIFY(dialog.ExchangeData(save));
    QCOMPARE(selection.selectedColumns, QVector<qint32>{1});
    QTest::mouseClick(clearAll, Qt::LeftButton);
    QVERIFY(dialog.ExchangeData(save));
    QVERIFY(selection.selectedColumns.isEmpty()); // an empty choice is accepted
}

void TestExportColumnSelection::pageBacksUpTheSelection()
{
    ExportColumnSelection selection;
    selection.SetColumns({10, 20});
    selection.selectedColumns = {1};
    // Declared after the selection, so it is destroyed first, while the selection that the page
    // points to still exists.
    CCmnWizardEx wizard;
    auto* page = new CExportColsPage(&selection, {QStringLiteral("A"), QStringLiteral("B")}, &wizard);
    wizard.AddTrackedPage(page);
    QCOMPARE(page->title(), QStringLiteral("Columns"));
    QCOMPARE(page->HelpPageName(), QStringLiteral("CExportColsPanel.html"));
    page->SaveOriginalData();
    // Changes the selection behind the page's back; restoring must bring back the value saved just
    // before, not the one now in the selection.
    selection.selectedColumns = {0, 1};
    page->RestoreOriginalData();
    QCOMPARE(selection.selectedColumns, QVector<qint32>{1});
}

void TestExportColumnSelection::dialogIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("print") << QStringLiteral("Print Results");
    QTest::newRow("listing as odt") << QStringLiteral("Export Listed Records - Open Document Format");
    QTest::newRow("tagged as xml") << QStringLiteral("Export Tagged Records - XML (for Excel)");
}

// A window manager elides a title that its window is too narrow for ("Export Liste...ment Format").
void TestExportColumnSelection::dialogIsWideEnoughForItsTitle()
{
    QFETCH(QString, title);
    ExportColumnSelection selection;
    selection.SetColumns({1, 2});
    CExportColsDialog dialog(&selection, {QStringLiteral("Sire"), QStringLiteral("Dam")});
    // The constructor doesn't receive the title, so the dialog can't have chosen its width there
    // for this text.
    dialog.setWindowTitle(title);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Measured in the font Qt uses for the title bars of its own subwindows, since the window
    // manager's font isn't available here.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
    QVERIFY2(dialog.width() > titleWidth,
             qPrintable(QStringLiteral("%1 px wide for a title of %2 px").arg(dialog.width()).arg(titleWidth)));
}

QTEST_MAIN(TestExportColumnSelection)
#include "tst_exportcolumnselection.moc"
