/*
 * Checks the combo boxes that offer terminology filters and presets, and the helpers that read a
 * value back from the selected entry. QtTest calls init and cleanup around each test function and
 * each data row, so every check runs against a newly created global terminology. Widgets are built
 * here, so the program starts through QTEST_MAIN, which supplies the application object they need.
 */
#include "CmnControls.h"
#include "Terminology.h"
#include "TerminologyCombos.h"

// The offscreen platform's own leaks, shared with the framework control tests.

#include <QtTest>

#include <memory>

class TestRecordsTermCombos : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filterTexts_data();
    void filterTexts();
    void filterCombo();
    void presetCombo();
    void values();
};

void TestRecordsTermCombos::init()
{
    CreateGlobalTerminology();
}

void TestRecordsTermCombos::cleanup()
{
    DestroyGlobalTerminology();
}

void TestRecordsTermCombos::filterTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("show all") << 0 << 1 << "Show All";
    QTest::newRow("any sex") << 0 << 0 << "Any Sex";
    QTest::newRow("show males") << 1 << 1 << "Show Males Only";
    QTest::newRow("females") << 2 << 2 << "Females";
    QTest::newRow("show unknown") << 3 << 1 << "Show Unknown Sex Only";
    QTest::newRow("unknown") << 3 << 0 << "Unknown Sex";
    // An unknown value such as 9 yields a visible placeholder, not an empty string.
    QTest::newRow("other") << 9 << 1 << "??";
}

void TestRecordsTermCombos::filterTexts()
{
    QFETCH(int, value);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QCOMPARE(TermFilterText(value, mode), text);
}

void TestRecordsTermCombos::filterCombo()
{
    // The null parent leaves ownership with the unique_ptr. Item data holds the filter value, not
    // the position: index 1 carries 2.
    std::unique_ptr<CCmnComboBox> pair(CreateTermFilterCombo({1, 2}, 0, nullptr));
    QCOMPARE(pair->count(), 2);
    QCOMPARE(pair->itemData(1).toInt(), 2);
    QCOMPARE(pair->maxVisibleItems(), 2);

    // An empty list asks for the full set of filters, hence four entries.
    std::unique_ptr<CCmnComboBox> all(CreateTermFilterCombo({}, 1, nullptr));
    QCOMPARE(all->count(), 4);
    QCOMPARE(all->itemText(0), QString("Show All"));

    std::unique_ptr<CCmnComboBox> odd(CreateTermFilterCombo({9}, 1, nullptr));
    QCOMPARE(odd->itemText(0), QString("??"));
}

void TestRecordsTermCombos::presetCombo()
{
    std::unique_ptr<CCmnComboBox> combo(CreateTerminologyPresetCombo({}, nullptr));
    QCOMPARE(combo->count(), 8);
    QCOMPARE(combo->itemText(6), QString("General Purpose Animals"));
    // Presets run from 0 to 7 with position equal to value, so 8 is the first one without a text.
    QCOMPARE(combo->itemData(7).toInt(), 7);
    QCOMPARE(TerminologyPresetText(8), QString("??"));
}

void TestRecordsTermCombos::values()
{
    QComboBox combo;
    // With no entries there is no current data, and the result falls back to 0.
    QCOMPARE(TermFilterComboValue(&combo), 0);
    combo.addItem("a", 2);
    combo.addItem("b", 12);
    combo.addItem("c", -4);
    // Index 3 is one past the end of three entries, so the call is ignored and the selection stays
    // at 0, where Qt put it when the first item was added.
    SetComboIndexIfValid(&combo, 3);
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(TermFilterComboValue(&combo), 2);
    SetComboIndexIfValid(&combo, 1);
    // The stored 12 is limited differently by each reader: 3 for a filter, 7 for the general enum
    // value. The -4 below is raised to 0.
    QCOMPARE(TermFilterComboValue(&combo), 3);
    QCOMPARE(CurrentComboEnumValue(&combo), 7);
    SetComboIndexIfValid(&combo, 2);
    QCOMPARE(CurrentComboEnumValue(&combo), 0);
    // A negative index is refused too, so the selection is kept, not cleared.
    SetComboIndexIfValid(&combo, -1);
    QCOMPARE(combo.currentIndex(), 2);
}

QTEST_MAIN(TestRecordsTermCombos)
#include "tst_recordstermcombos.moc"
