#include "AppTestMessageBoxes.h"
#include "AppTestSetup.h"
#include "../cmn/app/CmnModalAnswerer.h"

#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"
#include "SimulationEngine.h"
#include "SimulationSettingsDialog.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWorkQueue.h"
#include "RecordTableViews.h"
#include "RecordsInspectorAssociatedRecordsPane.h"
#include "RecordsInspectorWidget.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnLabel.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "CmnPushButton.h"
#include "CmnSetup.h"
#include "CmnTextUtils.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordFilter.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int kAnimals = 2000;
// What the status bar says when an operation must wait for the document.
const QString kBusyNotice = QStringLiteral("Please wait: the document is busy.");

SimulationSettings SmallSimulation()
{
    SimulationSettings settings;
    settings.populationSize = kAnimals;
    return settings;
}

// Simulates the small pedigree and waits until its background work is done; whether both happened.
bool SimulateAndSettle(CMainWindow& window)
{
    if (!window.SimulatePedigree(SmallSimulation()))
        return false;
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    return QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000);
}

// Simulates again and acts once, as soon as the new record set is being installed (its configuration pass
// processes events before the progress dialog holds the window's input); whether both happened.
bool SimulateAgainActingDuringSetup(CMainWindow& window, const std::function<void()>& action)
{
    const CRecordSet* first = window.RecordSet().data();
    bool acted = false;
    QTimer poller;
    poller.setInterval(0);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        if (acted || !window.RecordSet() || window.RecordSet().data() == first)
            return;
        acted = true;
        action();
    });
    poller.start();
    const bool simulated = window.SimulatePedigree(SmallSimulation());
    poller.stop();
    return simulated && acted;
}


} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void simulatedDocumentIsListed_data();
    void simulatedDocumentIsListed();
    void simulatedInbreedingIsInstalled();
    void statusText_data();
    void statusText();
    void recordMenuEnabling_data();
    void recordMenuEnabling();
    void largeSimulationAsksFirst_data();
    void largeSimulationAsksFirst();
    void answeringNoKeepsTheSettings();
    void simulationDialogRoundTrip();
    void computeLists_data();
    void computeLists();
    void computeSettingsCopyTheGeneDrop();
    void groupingChangesDuringRebuildGiveOneFurtherPass();
    void statsRebuildDuringWorkLeavesNothingUndone();
    void saveDuringStatsRebuildWaits();
    void statsTabDuringNewDocumentWaits();
    void closeDuringNewDocumentIsRefused();
    void closeDuringSaveIsRefused();
    void statsRebuildDuringSaveWaits();
    void dialogCommandsRefusedWhileBusy_data();
    void dialogCommandsRefusedWhileBusy();
    void secondSimulationDuringFirstIsRefused();
    void closingWindowDuringFirstSimulationIsRefused();
    void failedSimulationKeepsTheDocument_data();
    void failedSimulationKeepsTheDocument();
    void cancelActsOnTheFirstClick_data();
    void cancelActsOnTheFirstClick();
    void listingActionsThroughTheWidgets();
    void emptyRecordSetDisablesEveryTab();
    void sidePaneTogglesTheInspector();
    void tagResultsTagsThemInTheirListing();
    void tagRecordsDropsNumbersOutsideTheListing();

private:
    QTemporaryDir settingsDir;
    QStringList questions;
    int answer = QMessageBox::No;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    SetUpProgramForTest(settingsDir.path());
}

void TestMainWindow::init()
{
    QSettings().clear();
    questions.clear();
    answer = QMessageBox::No;
    CreateProcessRecords();
    AnswerMessageBoxes(&questions, &answer);
}

void TestMainWindow::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

void TestMainWindow::simulatedDocumentIsListed_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("first document") << false;
    // The panes let go of the first before any of them takes the second.
    QTest::newRow("replacing a document") << true;
}

void TestMainWindow::simulatedDocumentIsListed()
{
    QFETCH(bool, replacing);
    CMainWindow window;
    if (replacing) {
        SimulationSettings first = SmallSimulation();
        first.populationSize = kAnimals / 2;
        QVERIFY(window.SimulatePedigree(first));
    }
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QCOMPARE(window.RecordSet()->IndividualCount(), kAnimals);
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats})
        QVERIFY(window.ListingPaneOfType(type)->TableWidget()->RecordSet() == window.RecordSet());
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
    QVERIFY(window.windowTitle().contains(QStringLiteral("Simulated Pedigree")));
    QVERIFY(window.DocumentPath().isEmpty());
    QStringList tabs;
    for (int i = 0; i < window.TabWidget()->count(); ++i) {
        tabs.append(window.TabWidget()->tabText(i));
        QVERIFY2(window.TabWidget()->isTabEnabled(i), qPrintable(tabs.last()));
    }
    QCOMPARE(tabs, QStringList({"Animals", "Families", "Litters", "Stats"}));
    QCOMPARE(window.TabWidget()->currentIndex(), 0);

    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    CRecordSetSummaryModel* model = animals->Model();
    const int nameColumn = model->ColumnOfProperty(PropertyCodeRecordName);
    QVERIFY(nameColumn >= 0);
    QCOMPARE(model->index(0, nameColumn).data().toString(), QStringLiteral("Founding Sire 1/10"));
    QCOMPARE(animals->CurrentRecord(), model->RecordNumberAt(0));
    QCOMPARE(animals->OrderedRecords().size(), window.RecordSet()->IndividualCount());

    window.UpdateStatusBar();
    QCOMPARE(window.statusBar()->currentMessage(),
             CmnFormatIntGrouped(window.RecordSet()->IndividualCount()) + QStringLiteral(" animals"));
    QVERIFY(WorkQueueOf(*window.RecordSet()));
    QVERIFY(WorkQueueOf(*window.RecordSet())->StartedWorkThreadCount() > 0);
    QVERIFY(window.RecordSet()->StatsCount() > 0);
}

void TestMainWindow::statusText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("tagged");
    QTest::addColumn<int>("unlisted");
    QTest::addColumn<QString>("text");
    QTest::newRow("one of five") << 1 << 1 << 5 << 0 << 0 << "1/5 animal";
    QTest::newRow("all five") << 1 << 5 << 5 << 0 << 0 << "5 animals";
    QTest::newRow("one of one") << 1 << 1 << 1 << 0 << 0 << "1 animal";
    QTest::newRow("grouped with tags") << 1 << 1234 << 50000 << 3 << 0 << "1,234/50,000 animals, 3 tagged";
    QTest::newRow("tags not listed") << 1 << 10 << 20 << 2 << 3 << "10/20 animals, 2/5 tagged";
    QTest::newRow("only unlisted tags") << 0 << 0 << 7 << 0 << 4 << "0/7 families, 0/4 tagged";
    QTest::newRow("litters") << 2 << 3 << 3 << 1 << 0 << "3 litters, 1 tagged";
}

void TestMainWindow::statusText()
{
    QFETCH(int, type);
    QFETCH(int, listed);
    QFETCH(int, total);
    QFETCH(int, tagged);
    QFETCH(int, unlisted);
    QFETCH(QString, text);
    QCOMPARE(CMainWindow::StatusRecordCountsText(ERecordType(type), listed, total, tagged, unlisted), text);
}

void TestMainWindow::recordMenuEnabling_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("tags");
    QTest::addColumn<bool>("statsTab");
    // Tag, untag, tag all, untag all, tag to marker, untag to marker, set marker, remove marker, find, next.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no document") << false << false << false << false << false << "0000000000";
    QTest::newRow("listing without current record") << true << false << false << false << false << "0010000010";
    QTest::newRow("current record") << true << true << false << false << false << "1110001010";
    QTest::newRow("current record and marker") << true << true << true << false << false << "1110111110";
    QTest::newRow("tags") << true << true << false << true << false << "1111001010";
    QTest::newRow("statistics tab") << true << true << true << true << true << "0000000000";
}

void TestMainWindow::recordMenuEnabling()
{
    QFETCH(bool, document);
    QFETCH(bool, current);
    QFETCH(bool, marker);
    QFETCH(bool, tags);
    QFETCH(bool, statsTab);
    QFETCH(QString, enabled);
    CMainWindow window;
    if (document) {
        QVERIFY(window.SimulatePedigree(SmallSimulation()));
        CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
        animals->View()->selectRow(3);
        if (marker)
            window.RecordAction(CMainWindow::ActionSetMarker)->trigger();
        if (tags)
            window.RecordAction(CMainWindow::ActionTagSelection)->trigger();
        if (!current)
            animals->View()->clearSelection();
        if (statsTab)
            window.TabWidget()->setCurrentIndex(3);
    }
    QString actual;
    for (int i = 0; i < CMainWindow::ActionCount; ++i)
        actual += window.RecordAction(CMainWindow::ERecordAction(i))->isEnabled() ? '1' : '0';
    QCOMPARE(actual, enabled);
    // Every listing has its inspector beside it once a document is open.
    QCOMPARE(window.SidePaneAction()->isEnabled(), document);
    const QList<QAction*> menu = window.RecordMenu()->actions();
    QCOMPARE(menu.size(), 13);
    QCOMPARE(menu.at(0)->text().remove(QLatin1Char('&')), QStringLiteral("Find"));
    QCOMPARE(menu.at(6)->text().remove(QLatin1Char('&')), QStringLiteral("Set Marker"));
    QCOMPARE(menu.last()->text().remove(QLatin1Char('&')), QStringLiteral("Untag All Listed Records"));
    QCOMPARE(window.RecordAction(CMainWindow::ActionTagToMarker)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    QCOMPARE(window.RecordAction(CMainWindow::ActionSetMarker)->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
}

void TestMainWindow::largeSimulationAsksFirst_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("proceed");
    QTest::newRow("200,000 runs without asking") << 200000 << int(QMessageBox::No) << false << true;
    QTest::newRow("200,001 asks: No") << 200001 << int(QMessageBox::No) << true << false;
    QTest::newRow("200,001 asks: Yes") << 200001 << int(QMessageBox::Yes) << true << true;
}

void TestMainWindow::largeSimulationAsksFirst()
{
    QFETCH(int, size);
    QFETCH(int, reply);
    QFETCH(bool, asked);
    QFETCH(bool, proceed);
    answer = reply;
    CMainWindow window;
    SimulationSettings settings;
    settings.populationSize = size;
    QCOMPARE(window.ConfirmSimulationSize(settings), proceed);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(questions.first().contains(QStringLiteral("200,001 animals")));
}

void TestMainWindow::answeringNoKeepsTheSettings()
{
    CMainWindow window;
    const SimulationSettings before = window.CurrentSimulationSettings();
    CmnModalAnswerer answerer({[](QWidget* modal) {
        auto* dialog = qobject_cast<CSimulationSettingsDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->populationSizeBox->value(), 50000);
        QCOMPARE(dialog->foundingSiresBox->value(), 8);
        QCOMPARE(dialog->startingYearBox->value(), 1950);
        QCOMPARE(dialog->sexRatioBox->text(), QStringLiteral("50.0%"));
        dialog->populationSizeBox->setValue(300000);
        dialog->accept();
    }});
    window.Action_App_Simulate_Triggered();
    QCOMPARE(answerer.seen, QStringList{"CSimulationSettingsDialog"});
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().contains(QStringLiteral("300,000 animals")));
    QVERIFY(window.CurrentSimulationSettings() == before);
    QVERIFY(!window.IsDocumentOpen());
}

void TestMainWindow::simulationDialogRoundTrip()
{
    CSimulationSettingsDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Simulate Pedigree"));
    dialog.settings.sexRatio = 0.125;
    dialog.settings.deathRate = 0.0;
    dialog.settings.superSireFactor = 250.5;
    dialog.settings.allowHalfSibs = true;
    dialog.settings.minAgeOfSire = 120;
    const SimulationSettings shown = dialog.settings;
    CCmnDataExchange load(false, &dialog);
    QVERIFY(dialog.ExchangeData(load));
    QCOMPARE(dialog.sexRatioBox->text(), QStringLiteral("12.5%"));
    QCOMPARE(dialog.deathRateBox->text(), QStringLiteral("1.0%"));
    QCOMPARE(dialog.minAgeOfSireBox->value(), 110);
    dialog.settings = SimulationSettings();
    CCmnDataExchange save(true, &dialog);
    QVERIFY(dialog.ExchangeData(save));
    QCOMPARE(dialog.settings.sexRatio, 0.125);
    QCOMPARE(dialog.settings.deathRate, 0.01);
    QCOMPARE(dialog.settings.minAgeOfSire, qint8(110));
    QCOMPARE(dialog.settings.superSireFactor, 250.5);
    QVERIFY(dialog.settings.allowHalfSibs);
    QCOMPARE(dialog.settings.populationSize, shown.populationSize);
    QCOMPARE(dialog.settings.birthRate, shown.birthRate);
}

void TestMainWindow::computeLists_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("inbreedingGens");
    QTest::addColumn<QVector<quint32>>("computedIndividualCodes");
    QTest::addColumn<QVector<quint32>>("skippedFamilyCodes");
    const QVector<quint32> pedigree{0x540000, 0x550000, 0x560000, 0x570000, 0x580000};
    QTest::newRow("no offspring counts: families still count")
        << quint32(0x10000) << 16 << (QVector<quint32>{0x520000} + pedigree)
        << QVector<quint32>{0x460000, 0x480000, 0x530000};
    QTest::newRow("all generations skip 0x520000 and 0x530000")
        << quint32(0x10010) << -1 << (QVector<quint32>{0x400000, 0x410000, 0x420000, 0x430000} + pedigree)
        << QVector<quint32>{0x460000, 0x480000, 0x520000, 0x530000};
}

void TestMainWindow::computeLists()
{
    QFETCH(quint32, mask);
    QFETCH(int, inbreedingGens);
    QFETCH(QVector<quint32>, computedIndividualCodes);
    QFETCH(QVector<quint32>, skippedFamilyCodes);
    DocumentGeneralSettings general;
    general.InbreedingGens = inbreedingGens;
    CRecordCodePairs compute, skip;
    CMainWindow::BuildComputeLists(general, mask, false, &compute, &skip);
    QCOMPARE(compute.size() + skip.size(), 57);
    QVector<quint32> individual, family;
    for (const CRecordCodePair& pair : compute) {
        if (pair.first == RecordTypeIndividual)
            individual.append(pair.second);
    }
    for (const CRecordCodePair& pair : skip) {
        if (pair.first == RecordTypeFamily)
            family.append(pair.second);
    }
    QCOMPARE(individual, computedIndividualCodes);
    QCOMPARE(family, skippedFamilyCodes);
    QVERIFY(compute.contains(CRecordCodePair(RecordTypeFamily, 0x400000)));
    QVERIFY(compute.contains(CRecordCodePair(RecordTypeLitter, 0x400000)));
}

void TestMainWindow::computeSettingsCopyTheGeneDrop()
{
    CRecordSet set;
    DocumentSettings settings;
    settings.general.GeneDropAnalysis = 12000;
    settings.general.GenomeUniquenessThreshold = 3;
    CMainWindow::SetComputeSettings(set, settings);
    QCOMPARE(set.ComputeSettings().geneDropRounds, 12000);
    QCOMPARE(set.ComputeSettings().genomeUniquenessThreshold, 3);
    // An open document's record set reads its document's.
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const DocumentGeneralSettings& general = window.CurrentDocumentSettings().general;
    QCOMPARE(window.RecordSet()->ComputeSettings().geneDropRounds, general.GeneDropAnalysis);
    QCOMPARE(window.RecordSet()->ComputeSettings().genomeUniquenessThreshold, general.GenomeUniquenessThreshold);
}

void TestMainWindow::groupingChangesDuringRebuildGiveOneFurtherPass()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const int statsBefore = window.RecordSet()->StatsCount();
    // A rebuild waits while another tab is current.
    window.StatsDateGroupingCombo()->setCurrentIndex(1);
    QCOMPARE(window.StatsRebuildPasses(), 0);
    CRecordSetTableWidget* stats = window.ListingPaneOfType(RecordTypeStats)->TableWidget();
    bool changedDuringRebuild = false;
    QMetaObject::Connection connection =
        connect(stats, &CRecordSetTableWidget::SignalOrderedIDsChanged, [&] {
            if (changedDuringRebuild)
                return;
            changedDuringRebuild = true;
            window.StatsDateGroupingCombo()->setCurrentIndex(5);
            window.StatsDateGroupingCombo()->setCurrentIndex(0);
        });
    window.TabWidget()->setCurrentIndex(3);
    disconnect(connection);
    QVERIFY(changedDuringRebuild);
    QCOMPARE(window.StatsRebuildPasses(), 2);
    // Centuries in place of years.
    QCOMPARE(window.CurrentDocumentSettings().statsRecordsDateGrouping, quint8(0));
    QVERIFY(window.RecordSet()->StatsCount() < statsBefore);
    QCOMPARE(stats->OrderedRecords().size(), window.RecordSet()->StatsCount());
    // Switching to the tab again with nothing pending does nothing.
    window.TabWidget()->setCurrentIndex(0);
    window.TabWidget()->setCurrentIndex(3);
    QCOMPARE(window.StatsRebuildPasses(), 2);
    // With "Tagged only", tagging animals rebuilds the statistics of the tagged ones.
    window.StatsTaggedOnlyCheckBox()->setChecked(true);
    QCOMPARE(window.StatsRebuildPasses(), 3);
    window.TabWidget()->setCurrentIndex(0);
    window.RecordAction(CMainWindow::ActionTagSelection)->trigger();
    QCOMPARE(window.StatsRebuildPasses(), 3);
    window.TabWidget()->setCurrentIndex(3);
    QCOMPARE(window.StatsRebuildPasses(), 4);
}

// A statistics rebuild while the work threads compute stops them (the window processing events meanwhile) and
// starts them again: the work they had left is done all the same, and what they had computed stays.
void TestMainWindow::statsRebuildDuringWorkLeavesNothingUndone()
{
    CMainWindow window;
    SimulationSettings settings = SmallSimulation();
    settings.populationSize = 5 * kAnimals;
    QVERIFY(window.SimulatePedigree(settings));
    CRecordSet& set = *window.RecordSet();
    CRecordSetWorkQueue* queue = WorkQueueOf(set);
    QVERIFY(queue->OutstandingWorkUnits() > 0);
    window.StatsDateGroupingCombo()->setCurrentIndex(1);
    window.TabWidget()->setCurrentIndex(3);
    QCOMPARE(window.StatsRebuildPasses(), 1);
    QVERIFY(queue->StartedWorkThreadCount() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(queue->OutstandingWorkUnits() == 0, 120000);
    set.StopWorkThreads();
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
        for (qint32 number = 1; number <= set.RecordCount(type); ++number) {
            const CRecordPropertyValues& values = set.Record(type, number)->PropertyValues();
            QVERIFY2(values.IndexesInState(PropertyStateAwaiting).isEmpty() &&
                         values.IndexesInState(PropertyStateError).isEmpty(),
                     qPrintable(QStringLiteral("record %1 of kind %2").arg(number).arg(type)));
        }
    }
    const int n = set.IndividualCount();
    std::vector<double> F(size_t(n) + 1);
    QVERIFY(ComputeAllInbreeding(set.ParentsTable().constData(), n, F.data(), nullptr, nullptr, nullptr, nullptr));
    const int index = set.IndividualPropertyTable().IndexOfCode(0x500000);
    for (int i = 1; i <= n; ++i)
        QCOMPARE(GetPropertyFloat(set.IndividualRecord(i)->PropertyValues(), index), float(F[size_t(i)]));
    QCOMPARE(window.ListingPaneOfType(RecordTypeStats)->TableWidget()->OrderedRecords().size(), set.StatsCount());
}

// A save that events start while a statistics rebuild waits for the work threads to stop is refused: it would
// stop the same threads beside the rebuild's stop and start them again before the rebuild. The rebuild runs
// with no thread computing on its records, and the document saves afterwards.
void TestMainWindow::saveDuringStatsRebuildWaits()
{
    CMainWindow window;
    SimulationSettings settings = SmallSimulation();
    settings.populationSize = 5 * kAnimals;
    QVERIFY(window.SimulatePedigree(settings));
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    QVERIFY(queue->OutstandingWorkUnits() > 0);
    QVERIFY(queue->StartedWorkThreadCount() > 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.brw"));
    window.StatsDateGroupingCombo()->setCurrentIndex(1);
    CRecordSetTableWidget* stats = window.ListingPaneOfType(RecordTypeStats)->TableWidget();
    int threadsWhileListed = -1;
    QMetaObject::Connection connection = connect(stats, &CRecordSetTableWidget::SignalOrderedIDsChanged, [&] {
        threadsWhileListed = qMax(threadsWhileListed, queue->StartedWorkThreadCount());
    });
    // Saved without waiting for the calculations: the first events the rebuild processes are in its stop.
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        questions.append(box->text());
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Proceed Without Waiting"))
                button->click();
        }
    });
    bool saved = false;
    QTimer::singleShot(0, &window, [&] { saved = window.SaveDocument(path); });
    window.TabWidget()->setCurrentIndex(3);
    disconnect(connection);
    QVERIFY(!saved);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(window.StatsRebuildPasses(), 1);
    QCOMPARE(threadsWhileListed, 0);
    QVERIFY(queue->StartedWorkThreadCount() > 0);
    QCOMPARE(stats->OrderedRecords().size(), window.RecordSet()->StatsCount());
    QVERIFY2(window.SaveDocument(path), qPrintable(questions.join(QLatin1Char('|'))));
    QVERIFY(QFile::exists(path));
}

// A statistics rebuild asked for while a new document is being set up (its configuration pass processes
// events) waits: it would start the new record set's work threads before its records have their layouts.
void TestMainWindow::statsTabDuringNewDocumentWaits()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    // A rebuild is pending while another tab is current.
    window.StatsDateGroupingCombo()->setCurrentIndex(1);
    QCOMPARE(window.StatsRebuildPasses(), 0);
    answer = QMessageBox::No;
    int passesDuringSetup = -1;
    QVERIFY(SimulateAgainActingDuringSetup(window, [&] {
        window.TabWidget()->setCurrentIndex(3);
        passesDuringSetup = window.StatsRebuildPasses();
    }));
    QCOMPARE(passesDuringSetup, 0);
    QCOMPARE(window.ListingPaneOfType(RecordTypeStats)->TableWidget()->OrderedRecords().size(),
             window.RecordSet()->StatsCount());
}

// Closing the document while a new one is being set up (its configuration pass processes events, before the
// progress dialog shows and holds the window's input) is refused: the setup would go on with no record set.
void TestMainWindow::closeDuringNewDocumentIsRefused()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    answer = QMessageBox::No;
    QString notice;
    QVERIFY(SimulateAgainActingDuringSetup(window, [&] {
        window.CloseDocument();
        notice = window.statusBar()->currentMessage();
    }));
    QCOMPARE(notice, kBusyNotice);
    QVERIFY(window.RecordSet());
    QCOMPARE(window.RecordSet()->IndividualCount(), kAnimals);
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->OrderedRecords().size(), kAnimals);
    // Afterwards it closes.
    window.CloseDocument();
    QVERIFY(!window.RecordSet());
}

// Closing the document while it is being written (the window processes events meanwhile) is refused: the
// writing reads the record set to the end.
void TestMainWindow::closeDuringSaveIsRefused()
{
    CMainWindow window;
    QVERIFY(SimulateAndSettle(window));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.brw"));
    answer = QMessageBox::No;
    bool closed = false;
    QString notice;
    QTimer::singleShot(0, &window, [&] {
        closed = true;
        window.CloseDocument();
        notice = window.statusBar()->currentMessage();
    });
    QVERIFY(window.SaveDocument(path));
    QVERIFY(closed);
    QCOMPARE(notice, kBusyNotice);
    // The notice stays a while, over the ticks of the status timer.
    window.UpdateStatusBar();
    QCOMPARE(window.statusBar()->currentMessage(), kBusyNotice);
    QVERIFY(window.RecordSet());
    QVERIFY(QFile::exists(path));
    window.CloseDocument();
    QVERIFY(!window.RecordSet());
}

// A statistics rebuild asked for while the document is being written (the window processes events meanwhile)
// waits until the save is done: it would free the statistics records being written and start the work threads
// computing on the records beside the writing.
void TestMainWindow::statsRebuildDuringSaveWaits()
{
    CMainWindow window;
    QVERIFY(SimulateAndSettle(window));
    window.TabWidget()->setCurrentIndex(3);
    QCOMPARE(window.StatsRebuildPasses(), 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.brw"));
    int passesDuringSave = -1;
    QTimer::singleShot(0, &window, [&] {
        window.StatsDateGroupingCombo()->setCurrentIndex(1);
        passesDuringSave = window.StatsRebuildPasses();
    });
    QVERIFY(window.SaveDocument(path));
    QCOMPARE(passesDuringSave, 0);
    // Then it runs, in the grouping asked for.
    QTRY_COMPARE(window.StatsRebuildPasses(), 1);
    QCOMPARE(window.RecordSet()->ComputeSettings().statsDateGrouping,
             window.CurrentDocumentSettings().statsRecordsDateGrouping);
    QCOMPARE(window.CurrentDocumentSettings().statsRecordsDateGrouping, quint8(1));
    QCOMPARE(window.ListingPaneOfType(RecordTypeStats)->TableWidget()->OrderedRecords().size(),
             window.RecordSet()->StatsCount());
}

// The window's commands that open a modal dialog (opening, saving as, simulating, opening an example, About) are
// refused before their dialog shows while the document is simulated, installed, written or its statistics
// rebuilt (the window processes events meanwhile): the operation's progress dialog would show over that dialog and
// hold its input while the operation waited under it, and the window would be stuck until it was cancelled.
void TestMainWindow::dialogCommandsRefusedWhileBusy_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("operation");
    for (const char* command : {"Open", "Simulate", "Examples", "About"})
        QTest::addRow("%s during a simulation", command) << QString::fromLatin1(command) << "simulation";
    QTest::newRow("Save As during a save") << "Save As" << "save";
    QTest::newRow("About during a save") << "About" << "save";
    QTest::newRow("About during an installation") << "About" << "installation";
    QTest::newRow("About during a statistics rebuild") << "About" << "statistics rebuild";
}

void TestMainWindow::dialogCommandsRefusedWhileBusy()
{
    QFETCH(QString, command);
    QFETCH(QString, operation);
    CMainWindow window;
    QList<QAction*> commands = {window.OpenAction(), window.SaveAsAction(), window.SimulateAction(),
                                window.ExamplesAction()};
    commands += window.HelpMenu()->actions();
    QAction* action = nullptr;
    for (QAction* candidate : qAsConst(commands)) {
        if (candidate->text().remove(QLatin1Char('&')).startsWith(command))
            action = candidate;
    }
    QVERIFY(action);
    // Any dialog but the operation's progress is closed at once, and counted.
    QStringList dialogs;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QProgressDialog*>(modal)) {
            dialogs.append(QString::fromLatin1(modal->metaObject()->className()));
            modal->close();
        }
    });
    QString notice;
    bool triggered = false;
    const auto trigger = [&] {
        triggered = true;
        window.statusBar()->clearMessage();
        action->trigger();
        notice = window.statusBar()->currentMessage();
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.brw"));
    int expectedAnimals = kAnimals;
    if (operation == QLatin1String("simulation")) {
        closer.start();
        QTimer::singleShot(0, &window, trigger);
        QVERIFY(window.SimulatePedigree(SmallSimulation()));
    } else if (operation == QLatin1String("installation")) {
        QVERIFY(window.SimulatePedigree(SmallSimulation()));
        closer.start();
        QVERIFY(SimulateAgainActingDuringSetup(window, trigger));
    } else if (operation == QLatin1String("save")) {
        QVERIFY(SimulateAndSettle(window));
        closer.start();
        QTimer::singleShot(0, &window, trigger);
        QVERIFY(window.SaveDocument(path));
        QVERIFY(QFile::exists(path));
    } else {
        // With the work threads computing, the rebuild processes events while they stop.
        SimulationSettings settings = SmallSimulation();
        expectedAnimals = settings.populationSize = 5 * kAnimals;
        QVERIFY(window.SimulatePedigree(settings));
        window.StatsDateGroupingCombo()->setCurrentIndex(1);
        closer.start();
        QTimer::singleShot(0, &window, trigger);
        window.TabWidget()->setCurrentIndex(3);
        QCOMPARE(window.StatsRebuildPasses(), 1);
    }
    closer.stop();
    QVERIFY(triggered);
    QCOMPARE(dialogs, QStringList());
    QCOMPARE(notice, kBusyNotice);
    QCOMPARE(window.RecordSet()->IndividualCount(), expectedAnimals);
    // Once the document is idle, the command opens its dialog.
    closer.start();
    action->trigger();
    closer.stop();
    QCOMPARE(dialogs.size(), 1);
}

// A second simulation started while the first document is simulated, with none open before (so nothing asks
// whether to close one), is refused: the first document is installed whole.
void TestMainWindow::secondSimulationDuringFirstIsRefused()
{
    CMainWindow window;
    bool second = true;
    bool tried = false;
    QString notice;
    QTimer::singleShot(0, &window, [&] {
        tried = true;
        SimulationSettings settings = SmallSimulation();
        settings.populationSize = kAnimals / 2;
        second = window.SimulatePedigree(settings);
        notice = window.statusBar()->currentMessage();
    });
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QVERIFY(tried);
    QVERIFY(!second);
    QCOMPARE(notice, kBusyNotice);
    QCOMPARE(window.RecordSet()->IndividualCount(), kAnimals);
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->OrderedRecords().size(), kAnimals);
}

// Closing the window while the first document is simulated, with none open before (so nothing asks whether to
// close one), is refused: the window would close under the simulation, and the application would quit in its events.
void TestMainWindow::closingWindowDuringFirstSimulationIsRefused()
{
    CMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool tried = false;
    bool closed = true;
    QString notice;
    QTimer::singleShot(0, &window, [&] {
        tried = true;
        closed = window.close();
        notice = window.statusBar()->currentMessage();
    });
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QVERIFY(tried);
    QVERIFY(!closed);
    QVERIFY(window.isVisible());
    QCOMPARE(notice, kBusyNotice);
    QCOMPARE(window.RecordSet()->IndividualCount(), kAnimals);
}

// The inbreeding that the simulation works out beside its derived records is what the installation shows:
// every animal's value, as a computation over the installed pedigree gives it.
void TestMainWindow::simulatedInbreedingIsInstalled()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CRecordSet& set = *window.RecordSet();
    set.StopWorkThreads();
    QVERIFY(set.InbreedingAhead().F.isEmpty());
    const int n = set.IndividualCount();
    std::vector<double> F(size_t(n) + 1);
    QVERIFY(ComputeAllInbreeding(set.ParentsTable().constData(), n, F.data(), nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(set.FullDepthInbreeding().size(), n + 1);
    const int index = set.IndividualPropertyTable().IndexOfCode(0x500000);
    QVERIFY(index >= 0);
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        QVERIFY(set.FullDepthInbreeding().at(i) == F[size_t(i)]);
        const CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        QCOMPARE(GetPropertyState(values, index), PropertyStatePresent);
        QCOMPARE(GetPropertyFloat(values, index), float(F[size_t(i)]));
        largest = qMax(largest, F[size_t(i)]);
    }
    QVERIFY(largest > 0.0);
}

void TestMainWindow::failedSimulationKeepsTheDocument_data()
{
    // Founders beyond what the memory check allows, or a record that cannot be allocated (-1: none).
    QTest::addColumn<bool>("hugeFounders");
    QTest::addColumn<int>("recordsBefore");
    QTest::newRow("founders beyond the memory") << true << -1;
    QTest::newRow("the first record not allocated") << false << 0;
    QTest::newRow("a record of the main population not allocated") << false << kAnimals / 2;
}

void TestMainWindow::failedSimulationKeepsTheDocument()
{
    QFETCH(bool, hugeFounders);
    QFETCH(int, recordsBefore);
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    const int threads = WorkQueueOf(*before)->StartedWorkThreadCount();
    QVERIFY(threads > 0);
    const QString title = window.windowTitle();
    SimulationSettings huge = SmallSimulation();
    if (hugeFounders) {
        huge.foundingSires = std::numeric_limits<qint32>::max();
        huge.foundingDams = std::numeric_limits<qint32>::max();
    }
    SetSimulationRecordFailureForTest(recordsBefore);
    const bool simulated = window.SimulatePedigree(huge);
    SetSimulationRecordFailureForTest(-1);
    QVERIFY(!simulated);
    QCOMPARE(questions, QStringList{"Out of memory"});
    QCOMPARE(window.RecordSet(), before);
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(WorkQueueOf(*before)->StartedWorkThreadCount(), threads);
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->OrderedIDs().size(), before->IndividualCount());
}

void TestMainWindow::cancelActsOnTheFirstClick_data()
{
    QTest::addColumn<bool>("duringInstall");
    // The first document stays.
    QTest::newRow("while simulating") << false;
    // The new document goes again, and with it the first, which the user had agreed to close.
    QTest::newRow("while queueing the work (Thinking...)") << true;
}

void TestMainWindow::cancelActsOnTheFirstClick()
{
    QFETCH(bool, duringInstall);
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> first = window.RecordSet();
    // Large enough to be still running when the poller clicks.
    SimulationSettings settings = SmallSimulation();
    settings.populationSize = 20000;
    QPointer<CCmnProgressDialog> clicked;
    int clicks = 0;
    bool shownAfterClick = false;
    QTimer poller;
    poller.setInterval(0);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        if (clicked) {
            shownAfterClick = shownAfterClick || clicked->isVisible();
            return;
        }
        const bool installing = window.RecordSet() != first;
        auto* dialog = window.findChild<CCmnProgressDialog*>();
        if (!dialog)
            return;
        // A fast machine may finish the simulation before the dialog's delay has passed: the user sees it then.
        if (!installing && !duringInstall && !dialog->isVisible())
            dialog->show();
        if (!dialog->isVisible())
            return;
        if (installing != duringInstall
            || (duringInstall && dialog->labelText() != QLatin1String("Thinking...")))
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel && cancel->isVisible());
        clicked = dialog;
        ++clicks;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poller.start();
    const bool simulated = window.SimulatePedigree(settings);
    poller.stop();
    QCOMPARE(clicks, 1);
    QVERIFY(!simulated);
    QVERIFY(!shownAfterClick);
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
    if (duringInstall) {
        QVERIFY(!window.IsDocumentOpen());
        QVERIFY(window.DocumentPath().isEmpty());
        QVERIFY(!window.windowTitle().contains(QStringLiteral("Simulated Pedigree")));
        QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->OrderedIDs().size(), 0);
    } else {
        QCOMPARE(window.RecordSet(), first);
        QVERIFY(WorkQueueOf(*first)->StartedWorkThreadCount() > 0);
        QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->OrderedIDs().size(), first->IndividualCount());
    }
}

// The filter combos, "Tagged only", a click on a heading and a click on a tab, through the widgets, with every
// listing built in slices and in the background as a million animals' are: the rows are the right ones once they
// are in place.
void TestMainWindow::listingActionsThroughTheWidgets()
{
    CMainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats})
        window.ListingPaneOfType(type)->TableWidget()->Model()->SetForegroundRows(10);
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> set = window.RecordSet();
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    CRecordSetSummaryModel* model = animals->Model();
    const auto settled = [&] {
        return QTest::qWaitFor([&] {
            for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
                if (window.ListingPaneOfType(type)->TableWidget()->Model()->IsBuildingRows())
                    return false;
            }
            return true;
        }, 60000);
    };
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), kAnimals);
    const auto listedMales = [&] {
        QVector<qint32> males;
        for (qint32 number = 1; number <= set->IndividualCount(); ++number) {
            if (RecordPassesFilter(RecordFilterMale, *set, RecordTypeIndividual, number))
                males.append(number);
        }
        return males;
    };

    // "Males": the first choice after "Any Sex".
    CCmnComboBox* sex = animals->FilterCombos().at(0);
    QTest::keyClick(sex, Qt::Key_Down);
    QCOMPARE(sex->currentText(), QStringLiteral("Males"));
    QVERIFY(settled());
    const QVector<qint32> males = listedMales();
    QVERIFY(!males.isEmpty() && males.size() < kAnimals);
    QCOMPARE(animals->OrderedRecords(), males);
    QCOMPARE(model->rowCount(), males.size());
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->OrderedIDs(), males);

    // A click on the name's heading sorts the males by name.
    const int nameColumn = model->ColumnOfProperty(PropertyCodeRecordName);
    QVERIFY(nameColumn >= 0);
    QHeaderView* header = animals->View()->horizontalHeader();
    animals->View()->horizontalScrollBar()->setValue(header->sectionPosition(nameColumn));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2,
                             header->height() / 2));
    QVERIFY(settled());
    QCOMPARE(model->SortPropertyCode(), quint32(PropertyCodeRecordName));
    QCOMPARE(animals->OrderedRecords().size(), males.size());
    QVector<qint32> sorted = animals->OrderedRecords();
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, males);
    // In the order of a listing built at once.
    CRecordSetSummaryModel reference;
    reference.SetForegroundRows(kAnimals);
    reference.SetColumnPropertyCodes(model->ColumnPropertyCodes());
    reference.SetSortKey(PropertyCodeRecordName, model->SortOrder());
    reference.SetFilterWord(model->FilterWord());
    reference.SetRecordSet(set, RecordTypeIndividual);
    QCOMPARE(animals->OrderedRecords(), reference.RecordNumbers());

    // Tag the first two listed, then "Tagged only" lists them alone, in the listing's order.
    const QVector<qint32> two{animals->OrderedRecords().at(0), animals->OrderedRecords().at(1)};
    animals->TagRecords(two, true);
    QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton);
    QVERIFY(animals->TaggedOnlyCheckBox()->isChecked());
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords(), two);
    QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton);
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), males.size());

    // Back to "Any Sex": every animal again.
    QTest::keyClick(sex, Qt::Key_Home);
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), kAnimals);

    // A click on each tab brings its listing, whole, to the front.
    QTabBar* tabs = window.TabWidget()->tabBar();
    for (int tab : {1, 2, 3, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        QCOMPARE(window.TabWidget()->currentIndex(), tab);
        QVERIFY(settled());
        auto* pane = qobject_cast<CMainWindowRecordListingPane*>(window.TabWidget()->currentWidget());
        QVERIFY(pane);
        QCOMPARE(pane->OrderedIDs().size(), set->RecordCount(pane->RecordType()));
        window.UpdateStatusBar();
        QVERIFY2(window.statusBar()->currentMessage().startsWith(CmnFormatIntGrouped(pane->OrderedIDs().size())),
                 qPrintable(window.statusBar()->currentMessage()));
    }
}

void TestMainWindow::emptyRecordSetDisablesEveryTab()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> simulated = window.RecordSet();
    window.CloseDocument();
    QVERIFY(!window.IsDocumentOpen());
    // Its engine, threads asked to stop, was taken away to be freed with it (which joins them).
    QVERIFY(!simulated->WorkEngine());
    for (int i = 0; i < window.TabWidget()->count(); ++i)
        QVERIFY(!window.TabWidget()->isTabEnabled(i));
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->UnlistedTaggedCount(), 0);
    window.UpdateStatusBar();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(window.StatusProgressBar()->isHidden());
}

void TestMainWindow::sidePaneTogglesTheInspector()
{
    CMainWindow window;
    window.show();
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    window.TabWidget()->setCurrentWidget(animals);
    QVERIFY(window.SidePaneAction()->isEnabled());
    QVERIFY(window.SidePaneAction()->isChecked());
    QVERIFY(animals->Inspector()->isVisible());
    QVERIFY(!animals->Inspector()->PaneCombo()->currentText().isEmpty());

    window.SidePaneAction()->trigger();
    QVERIFY(!animals->Inspector()->isVisible());
    QVERIFY(!window.SidePaneAction()->isChecked());
    // Each listing has its own side pane: the families' is still shown.
    window.TabWidget()->setCurrentWidget(window.ListingPaneOfType(RecordTypeFamily));
    QVERIFY(window.SidePaneAction()->isChecked());
    window.TabWidget()->setCurrentWidget(animals);
    QVERIFY(!window.SidePaneAction()->isChecked());

    window.SidePaneAction()->trigger();
    QVERIFY(animals->Inspector()->isVisible());
    QVERIFY(window.SidePaneAction()->isChecked());
}

void TestMainWindow::tagResultsTagsThemInTheirListing()
{
    CMainWindow window;
    window.show();
    QVERIFY(SimulateAndSettle(window));
    const CRecordSet& set = *window.RecordSet();
    qint32 parent = 0;
    qint32 childless = 0;
    for (qint32 number = 1; number <= set.IndividualCount() && (!parent || !childless); ++number) {
        const bool families = !set.IndividualRecord(number)->FamilyList().isEmpty();
        (families ? parent : childless) = number;
    }
    QVERIFY(parent && childless);

    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    window.TabWidget()->setCurrentWidget(animals);
    CRecordsInspectorWidget* inspector = animals->Inspector();
    const int familiesPane = inspector->PaneKeys().indexOf(QStringLiteral("individualfamilies"));
    QVERIFY(familiesPane >= 0);
    inspector->PaneCombo()->setCurrentIndex(familiesPane);
    emit inspector->PaneCombo()->activated(familiesPane);
    auto* pane = qobject_cast<CRecordsInspectorAssociatedRecordsPane*>(inspector->CurrentPane());
    QVERIFY(pane);
    CRecordSetTableWidget* listing = animals->TableWidget();

    // No results: the button is disabled and the command tags nothing.
    listing->View()->selectRow(listing->Model()->RowOfRecord(childless));
    QTRY_VERIFY(pane->CaptionLabel()->text().endsWith(QStringLiteral(": 0 found")));
    QVERIFY(!pane->TagResultsButton()->isEnabled());
    emit pane->SignalTagResults();
    QCOMPARE(window.TabWidget()->currentWidget(), animals);

    listing->View()->selectRow(listing->Model()->RowOfRecord(parent));
    QTRY_VERIFY(pane->TagResultsButton()->isEnabled());
    QVector<qint32> expected = set.IndividualRecord(parent)->FamilyList().ToVector();
    QVector<qint32> results = inspector->CurrentResultsIds();
    std::sort(expected.begin(), expected.end());
    std::sort(results.begin(), results.end());
    QCOMPARE(results, expected);
    QCOMPARE(inspector->CurrentResultsRecordType(), RecordTypeFamily);

    QTest::mouseClick(pane->TagResultsButton(), Qt::LeftButton);
    CMainWindowRecordListingPane* families = window.ListingPaneOfType(RecordTypeFamily);
    QCOMPARE(window.TabWidget()->currentWidget(), families);
    QCOMPARE(families->TaggedSet().SetCount(), expected.size());
    for (qint32 family : expected)
        QVERIFY(families->TaggedSet().TestBit(family));
}

void TestMainWindow::tagRecordsDropsNumbersOutsideTheListing()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    const qint32 count = window.RecordSet()->IndividualCount();
    animals->TagRecords({0, -7, count + 1, std::numeric_limits<qint32>::max(), 1, count}, true);
    QCOMPARE(animals->TaggedSet().SetCount(), 2);
    QCOMPARE(animals->TaggedIDs().size(), 2);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
