/*
 * Checks the combo boxes built for date formats, precisions, units and groupings, and the function
 * that reads a grouping back. An item's text is for the user, while its data holds the format or
 * code. Passing an empty list of codes gives the default choices.
 */
#include "CmnControls.h"
#include "CmnDate.h"
#include "CmnDateCombos.h"

#include <QtTest>

class TestCmnDateCombos : public QObject
{
    Q_OBJECT

private slots:
    void formatComboTexts();
    void codeCombos();
    void groupingValue();
};

void TestCmnDateCombos::formatComboTexts()
{
    CCmnDate example;
    QVERIFY(example.SetGregorian(7, 3, 2012));
    // Brackets mark parts that may be left out. They are removed from the shown text but stay in
    // the item data.
    QScopedPointer<CCmnComboBox> plain(
        CreateCmnDateFormatCombo({"[[dd/]mm/]yyyy", "[mmm/[d/]]yy"}, false, false, example, nullptr));
    QCOMPARE(plain->count(), 2);
    QCOMPARE(plain->itemText(0), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(plain->itemData(1).toString(), QStringLiteral("[mmm/[d/]]yy"));

    QScopedPointer<CCmnComboBox> examples(
        CreateCmnDateFormatCombo({"[[dd/]mm/]yyyy"}, true, true, example, nullptr));
    // The examples drop one optional part at a time: first the day, then the month.
    QCOMPARE(examples->itemText(0), QStringLiteral("dd/mm/yyyy E.g. '07/03/2012' or '03/2012' or '2012'"));
}

void TestCmnDateCombos::codeCombos()
{
    QScopedPointer<CCmnComboBox> precisions(CreateCmnDatePrecisionCombo({}, nullptr));
    QCOMPARE(precisions->count(), 3);
    QCOMPARE(precisions->itemText(0), QStringLiteral("Year, Month, Day"));
    QCOMPARE(precisions->maxVisibleItems(), 3);

    // The list sets both choice and order, so code 2 comes before code 0.
    QScopedPointer<CCmnComboBox> units(CreateCmnDateUnitCombo({2, 0}, true, nullptr));
    QCOMPARE(units->count(), 2);
    QCOMPARE(units->itemText(0), QStringLiteral("Years"));
    QCOMPARE(units->itemData(1).toInt(), 0);
    QScopedPointer<CCmnComboBox> singular(CreateCmnDateUnitCombo({}, false, nullptr));
    QCOMPARE(singular->itemText(1), QStringLiteral("Month"));

    QScopedPointer<CCmnComboBox> groupings(CreateCmnDateGroupingCombo({}, true, nullptr));
    QCOMPARE(groupings->count(), 6);
    QCOMPARE(groupings->itemText(0), QStringLiteral("Centuries"));
    QCOMPARE(groupings->itemData(5).toInt(), 5);
}

void TestCmnDateCombos::groupingValue()
{
    QComboBox combo;
    QCOMPARE(CmnDateGroupingComboValue(&combo), 0);
    combo.addItem("Months", 5);
    // Codes outside 0 to 5 are brought to the nearest limit: 9 reads as 5 and -3 as 0.
    combo.addItem("Bad", 9);
    combo.addItem("Worse", -3);
    combo.setCurrentIndex(0);
    QCOMPARE(CmnDateGroupingComboValue(&combo), 5);
    combo.setCurrentIndex(1);
    QCOMPARE(CmnDateGroupingComboValue(&combo), 5);
    combo.setCurrentIndex(2);
    QCOMPARE(CmnDateGroupingComboValue(&combo), 0);
}

QTEST_MAIN(TestCmnDateCombos)
#include "tst_cmndatecombos.moc"
