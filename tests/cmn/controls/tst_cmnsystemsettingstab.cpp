/*
 * Checks the system settings tab without its dialog: how its rows are laid out, how values travel
 * between controls and settings, and what the reset button clears. Exchange moves the data in
 * either direction, and a tab has to be built and loaded before its controls mean anything. Each
 * test runs against a fresh process-wide settings record made in init and dropped in cleanup,
 * while the tabs edit a separate settings object.
 */
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnDatePatterns.h"
#include "CmnPageTestHelpers.h"
#include "CmnPushButton.h"
#include "CmnSystemSettingsTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QtTest>

namespace {

// A program tab that continues the framework's grid with a row of its own.
class DerivedTab : public CCmnSystemSettingsTab
{
public:
    using CCmnSystemSettingsTab::CCmnSystemSettingsTab;

    // AddSystemSettingsRows takes nextRow by reference and moves it past the rows it adds. The own
    // row must therefore come after that call, or it would land on row 0.
    void BuildTab() override
    {
        grid = new QGridLayout;
        AddSystemSettingsRows(grid, nextRow);
        grid->addWidget(new QLabel(QStringLiteral("Own row")), nextRow, 0);
        MainLayout()->addLayout(grid);
        FinishLayout(true);
    }

    // Null until BuildTab has run; from then on the tab's layout owns it.
    QGridLayout* grid = nullptr;
    int nextRow = 0;
};

int GridRow(QGridLayout* grid, QWidget* widget)
{
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(widget);
    // A widget outside the grid has index -1, so the lookup is skipped and the row stays -1, which
    // matches no expected row.
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return row;
}

// With save false the settings are loaded into the controls; with true the controls are written
// back.
bool Exchange(CCmnSystemSettingsTab& tab, bool save)
{
    CCmnDataExchange dx(save);
    return tab.ExchangeData(dx);
}

} // namespace

class TestCmnSystemSettingsTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void derivedTabContinuesTheGrid();
    void exchangesPatternAndUnits_data();
    void exchangesPatternAndUnits();
    void resetForgetsAnswersAtOnceEverywhere();
};

void TestCmnSystemSettingsTab::init()
{
    // Runs before every test function and every data row, so no stored answer leaks from one into
    // the next.
    CmnCreateAppSettings();
}

void TestCmnSystemSettingsTab::cleanup()
{
    CmnDeleteAppSettings();
}

void TestCmnSystemSettingsTab::derivedTabContinuesTheGrid()
{
    CmnAppSettings settings;
    DerivedTab tab(&settings);
    tab.BuildTab();
    // The framework fills rows 0 to 2, so the next free row is 3 and the derived tab's label
    // brings the total to 4.
    QCOMPARE(tab.nextRow, 3);
    QCOMPARE(GridRow(tab.grid, tab.DateFormatComboBox()), 0);
    QCOMPARE(GridRow(tab.grid, tab.MeasurementUnitsComboBox()), 1);
    QCOMPARE(GridRow(tab.grid, tab.ResetMessagePromptsButton()), 2);
    QCOMPARE(tab.grid->rowCount(), 4);
    auto* dateLabel = qobject_cast<QLabel*>(tab.grid->itemAtPosition(0, 0)->widget());
    QVERIFY(dateLabel);
    // Ampersands only mark the keyboard shortcut, so they are removed and a shortcut can move
    // without breaking the test.
    QCOMPARE(dateLabel->text().remove(QLatin1Char('&')), QStringLiteral("Date format:"));
    QCOMPARE(dateLabel->buddy(), tab.DateFormatComboBox());
    QCOMPARE(tab.ResetMessagePromptsButton()->text().remove(QLatin1Char('&')), QStringLiteral("Reset \"Don't Ask Again\" Prompts"));
}

void TestCmnSystemSettingsTab::exchangesPatternAndUnits_data()
{
    QTest::addColumn<QString>("storedPattern");
    QTest::addColumn<int>("chosenPatternIndex"); // -1: leave the combo as loaded
    QTest::addColumn<QString>("savedPattern");

    const QStringList& patterns = CmnDatePatterns();
    QTest::newRow("offered pattern kept") << patterns.at(4) << -1 << patterns.at(4);
    QTest::newRow("other pattern chosen") << patterns.at(4) << 7 << patterns.at(7);
    // A pattern the combo does not offer leaves it without a selection, and saving must then keep
    // the stored text and not blank it.
    QTest::newRow("unknown pattern kept") << QStringLiteral("[d] q yyyy") << -1 << QStringLiteral("[d] q yyyy");
    QTest::newRow("unknown pattern replaced") << QStringLiteral("[d] q yyyy") << 2 << patterns.at(2);
}

void TestCmnSystemSettingsTab::exchangesPatternAndUnits()
{
    QFETCH(QString, storedPattern);
    QFETCH(int, chosenPatternIndex);
    QFETCH(QString, savedPattern);

    CmnAppSettings settings;
    settings.inputDatePattern = storedPattern;
    // Loaded as 2 and saved as 1 further down, so both directions of the exchange show a visible
    // change.
    settings.measurementUnits = 2;
    CCmnSystemSettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));

    const bool offered = CmnDatePatterns().contains(storedPattern);
    QCOMPARE(tab.DateFormatComboBox()->currentIndex() >= 0, offered);
    if (offered)
        QCOMPARE(tab.DateFormatComboBox()->currentData().toString(), storedPattern);
    QCOMPARE(tab.MeasurementUnitsComboBox()->currentData().toInt(), 2);

    if (chosenPatternIndex >= 0)
        tab.DateFormatComboBox()->setCurrentIndex(chosenPatternIndex);
    // Looks the unit up by its stored value, because its position in the combo need not equal that
    // value.
    tab.MeasurementUnitsComboBox()->setCurrentIndex(tab.MeasurementUnitsComboBox()->findData(1));
    QVERIFY(Exchange(tab, true));
    QCOMPARE(settings.inputDatePattern, savedPattern);
    QCOMPARE(settings.measurementUnits, 1);
}

void TestCmnSystemSettingsTab::resetForgetsAnswersAtOnceEverywhere()
{
    const int id = 4711;
    // Two answers are stored before the copy is made, so both records have something to lose and
    // clearing just one answer would show.
    CmnGetAppSettings()->SetDontAskAgainResult(id, QMessageBox::Ok);
    CmnGetAppSettings()->SetDontAskAgainResult(12, QMessageBox::Yes);
    // The options dialog edits a copy of the process-wide record.
    CmnAppSettings edited = *CmnGetAppSettings();
    QStringList seen;
    {
        CmnMessageRecorder recorder;
        CCmnSystemSettingsTab tab(&edited);
        tab.BuildTab();
        QVERIFY(Exchange(tab, false));
        tab.ResetMessagePromptsButton()->click();
        // Taken before the block ends, because the recorder is gone after it.
        seen = recorder.texts;
        // The dialog is cancelled: the copy goes unsaved.
    }
    QCOMPARE(seen, QStringList{QStringLiteral("The \"Don't Ask Again\" preferences will now be reset to their defaults.")});
    QVERIFY(edited.dontAskAgainResults.isEmpty());
    // The process-wide record is empty although the tab was never saved: the reset takes effect on
    // the click and cannot be cancelled.
    QVERIFY(CmnGetAppSettings()->dontAskAgainResults.isEmpty());

    // A message that was suppressed is shown again.
    CmnMessageRecorder recorder;
    CmnMessageBoxOptions options;
    options.dontAskAgainId = id;
    // With the answer for this id forgotten, the message has to reach the recorder again.
    ShowMessageDontAskAgain(false, nullptr, QString(), QStringLiteral("Suppressed before"), &options);
    QCOMPARE(recorder.texts, QStringList{QStringLiteral("Suppressed before")});
}

QTEST_MAIN(TestCmnSystemSettingsTab)
#include "tst_cmnsystemsettingstab.moc"
