// The main window with a simulated document: what it lists and shows, the simulation's questions, settings and
// failures, and closing the document.

#include "MainWindowTestFixture.h"
#include "../cmn/app/CmnModalAnswerer.h"

#include "MainWindowPanes.h"
#include "SimulationSettingsDialog.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"

#include "CmnDataExchange.h"
#include "CmnProgressDialog.h"
#include "CmnTextUtils.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyValues.h"

#include <QPushButton>
#include <QStatusBar>

#include <limits>
#include <vector>

// Each test builds its own CMainWindow and gets its document from SimulatePedigree, which returns
// once the document is installed or given up, so the checks that follow can read the window at
// once. An empty questions list is the proof that no message box came up.
class TestMainWindow : public CMainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so every row gets its own BeginTest() and EndTest().
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void simulatedDocumentIsListed_data();
    void simulatedDocumentIsListed();
    void simulatedInbreedingIsInstalled();
    void statusText_data();
    void statusText();
    void largeSimulationAsksFirst_data();
    void largeSimulationAsksFirst();
    void answeringNoKeepsTheSettings();
    void simulationDialogRoundTrip();
    void computeLists_data();
    void computeLists();
    void computeSettingsCopyTheGeneDrop();
    void failedSimulationKeepsTheDocument_data();
    void failedSimulationKeepsTheDocument();
    void cancelActsOnTheFirstClick_data();
    void cancelActsOnTheFirstClick();
    void emptyRecordSetDisablesEveryTab();
};

void TestMainWindow::simulatedDocumentIsListed_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("first document") << false;
    // The panes let go of the first before any of them takes the second.
    QTest::newRow("replacing a document") << true;
}

// Both rows end with the same small document and must pass the same checks, so anything left over
// from a replaced document shows up as a difference.
void TestMainWindow::simulatedDocumentIsListed()
{
    QFETCH(bool, replacing);
    CMainWindow window;
    if (replacing) {
        SimulationSettings first = SmallSimulation();
        // Half the animals, so that a count still taken from the first document cannot match
        // kAnimals below.
        first.populationSize = kAnimals / 2;
        QVERIFY(window.SimulatePedigree(first));
    }
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QCOMPARE(window.RecordSet()->IndividualCount(), kAnimals);
    // The four panes must point at the very record set the window holds; one still on the replaced
    // set fails here.
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats})
        QVERIFY(window.ListingPaneOfType(type)->TableWidget()->RecordSet() == window.RecordSet());
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
    QVERIFY(window.windowTitle().contains(QStringLiteral("Simulated Pedigree")));
    // A simulated pedigree comes from no file, so it has a title but an empty path.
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
    // The column is looked up by property code, and checked first, so that a missing name column
    // fails here and not as an empty name two lines down.
    const int nameColumn = model->ColumnOfProperty(PropertyCodeRecordName);
    QVERIFY(nameColumn >= 0);
    QCOMPARE(model->index(0, nameColumn).data().toString(), QStringLiteral("Founding Sire 1/10"));
    // CurrentRecord() gives a record number, not a row, so row 0 is translated by the model before
    // the two are compared.
    QCOMPARE(animals->CurrentRecord(), model->RecordNumberAt(0));
    QCOMPARE(animals->OrderedRecords().size(), window.RecordSet()->IndividualCount());

    // Called directly, so that the text is up to date without waiting for the status timer.
    window.UpdateStatusBar();
    QCOMPARE(window.statusBar()->currentMessage(),
             CmnFormatIntGrouped(window.RecordSet()->IndividualCount()) + QStringLiteral(" animals"));
    // Checked for null before the next line dereferences it.
    QVERIFY(WorkQueueOf(*window.RecordSet()));
    QVERIFY(WorkQueueOf(*window.RecordSet())->StartedWorkThreadCount() > 0);
    QVERIFY(window.RecordSet()->StatsCount() > 0);
}

// The type column holds ERecordType values as ints: in these rows 1 gives animals, 0 families and
// 2 litters.
void TestMainWindow::statusText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("tagged");
    QTest::addColumn<int>("unlisted");
    QTest::addColumn<QString>("text");
    // The noun follows the listed count and not the total: 1 of 5 gives "1/5 animal", while 0 of 7
    // below gives "0/7 families".
    QTest::newRow("one of five") << 1 << 1 << 5 << 0 << 0 << "1/5 animal";
    // When listed and total are equal, the count is given once, without a slash.
    QTest::newRow("all five") << 1 << 5 << 5 << 0 << 0 << "5 animals";
    QTest::newRow("one of one") << 1 << 1 << 1 << 0 << 0 << "1 animal";
    QTest::newRow("grouped with tags") << 1 << 1234 << 50000 << 3 << 0 << "1,234/50,000 animals, 3 tagged";
    // The tagged total is the listed tags plus the unlisted ones: 2 + 3 = 5, hence "2/5 tagged".
    // With none unlisted, as in the row above, the total is left out.
    QTest::newRow("tags not listed") << 1 << 10 << 20 << 2 << 3 << "10/20 animals, 2/5 tagged";
    // No listed record is tagged here, yet the tagged part still appears because 4 unlisted ones
    // are: 0 of 0 + 4.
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
    // The function is called on the class, so neither a window nor a document is needed.
    QCOMPARE(CMainWindow::StatusRecordCountsText(ERecordType(type), listed, total, tagged, unlisted), text);
}

// The rows sit on both sides of the limit: 200,000 passes and 200,001 asks.
void TestMainWindow::largeSimulationAsksFirst_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("proceed");
    // The reply is No although no question is expected: if one were asked, the simulation would be
    // refused and the row would fail on both columns.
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
    // Just the confirmation is called, so no pedigree of 200,001 animals is ever built.
    QCOMPARE(window.ConfirmSimulationSize(settings), proceed);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(questions.first().contains(QStringLiteral("200,001 animals")));
}

// The settings dialog is accepted with a size above the limit, and the size question that follows
// is answered No. Neither the window's settings nor its document may have changed afterwards.
void TestMainWindow::answeringNoKeepsTheSettings()
{
    CMainWindow window;
    // A copy, so that a later change to the window's settings cannot reach the value they are
    // compared with.
    const SimulationSettings before = window.CurrentSimulationSettings();
    // The answerer has to exist before the action is triggered, because the dialog is modal and
    // the trigger does not return until it is closed.
    CmnModalAnswerer answerer({[](QWidget* modal) {
        auto* dialog = qobject_cast<CSimulationSettingsDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->populationSizeBox->value(), 50000);
        QCOMPARE(dialog->foundingSiresBox->value(), 8);
        QCOMPARE(dialog->startingYearBox->value(), 1950);
        QCOMPARE(dialog->sexRatioBox->text(), QStringLiteral("50.0%"));
        // Above the 200,000 limit, so that accepting the dialog leads to the question.
        dialog->populationSizeBox->setValue(300000);
        dialog->accept();
    }});
    window.Action_App_Simulate_Triggered();
    // One dialog in all: the refusal does not bring the settings dialog up again.
    QCOMPARE(answerer.seen, QStringList{"CSimulationSettingsDialog"});
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().contains(QStringLiteral("300,000 animals")));
    QVERIFY(window.CurrentSimulationSettings() == before);
    QVERIFY(!window.IsDocumentOpen());
}

// Loads settings into the controls, resets the settings, then saves them back from the controls.
// What comes back has therefore passed through the controls, including their limits and their
// percent display.
void TestMainWindow::simulationDialogRoundTrip()
{
    CSimulationSettingsDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Simulate Pedigree"));
    dialog.settings.sexRatio = 0.125;
    // Below the least the box takes: 0.0 is shown as 1.0% and comes back as 0.01.
    dialog.settings.deathRate = 0.0;
    dialog.settings.superSireFactor = 250.5;
    dialog.settings.allowHalfSibs = true;
    // Above the most the box takes, so 120 becomes 110 both on screen and in the saved settings.
    dialog.settings.minAgeOfSire = 120;
    const SimulationSettings shown = dialog.settings;
    // The first argument gives the direction: false fills the controls from the settings, true
    // reads them back.
    CCmnDataExchange load(false, &dialog);
    QVERIFY(dialog.ExchangeData(load));
    QCOMPARE(dialog.sexRatioBox->text(), QStringLiteral("12.5%"));
    QCOMPARE(dialog.deathRateBox->text(), QStringLiteral("1.0%"));
    QCOMPARE(dialog.minAgeOfSireBox->value(), 110);
    // Back to the defaults, so that the values checked after the save can have come from nowhere
    // but the controls.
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
    // These five codes are computed in both rows. The vectors are compared in order, so
    // BuildComputeLists must also give the codes in this order.
    const QVector<quint32> pedigree{0x540000, 0x550000, 0x560000, 0x570000, 0x580000};
    QTest::newRow("no offspring counts: families still count")
        << quint32(0x10000) << 16 << (QVector<quint32>{0x520000} + pedigree)
        << QVector<quint32>{0x460000, 0x480000, 0x530000};
    // The mask is the first row's with 0x10 added, and the individual codes 0x400000 to 0x430000
    // join the computed ones. With -1 generations 0x520000 leaves them, and appears among the
    // skipped family codes.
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
    // The sum is the same for both rows: a code that is no longer computed has to move to the
    // skipped list and not vanish from both.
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
    // Holds in both rows, also in the first, where 0x400000 is not computed for individuals.
    QVERIFY(compute.contains(CRecordCodePair(RecordTypeFamily, 0x400000)));
    QVERIFY(compute.contains(CRecordCodePair(RecordTypeLitter, 0x400000)));
}

// First the static function is tried on a bare record set with chosen values, then an installed
// document's set is compared with that document's own settings, whatever they are.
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

// The inbreeding that the simulation works out beside its derived records is what the installation shows:
// every animal's value, as a computation over the installed pedigree gives it.
void TestMainWindow::simulatedInbreedingIsInstalled()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CRecordSet& set = *window.RecordSet();
    // Stopped before the records are read, so that no work thread changes them during the
    // comparison.
    set.StopWorkThreads();
    QVERIFY(set.InbreedingAhead().F.isEmpty());
    const int n = set.IndividualCount();
    // Record numbers start at 1 and slot 0 is left over, so n animals need n + 1 slots.
    std::vector<double> F(size_t(n) + 1);
    QVERIFY(ComputeAllInbreeding(set.ParentsTable().constData(), n, F.data(), nullptr, nullptr, nullptr, nullptr));
    QCOMPARE(set.FullDepthInbreeding().size(), n + 1);
    const int index = set.IndividualPropertyTable().IndexOfCode(0x500000);
    QVERIFY(index >= 0);
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        // Compared with == because QCOMPARE lets doubles differ slightly, and here the installed
        // value must be exactly the computed one.
        QVERIFY(set.FullDepthInbreeding().at(i) == F[size_t(i)]);
        const CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        QCOMPARE(GetPropertyState(values, index), PropertyStatePresent);
        // The property holds a float, so the computed double is narrowed the same way before the
        // comparison.
        QCOMPARE(GetPropertyFloat(values, index), float(F[size_t(i)]));
        largest = qMax(largest, F[size_t(i)]);
    }
    // Without an inbred animal the loop would compare nothing but zeros and prove little.
    QVERIFY(largest > 0.0);
}

void TestMainWindow::failedSimulationKeepsTheDocument_data()
{
    // Founders beyond what the memory check allows, or a record that cannot be allocated (-1: none).
    QTest::addColumn<bool>("hugeFounders");
    QTest::addColumn<int>("recordsBefore");
    // The -1 switches the simulated allocation failure off, so the refusal has to come from the
    // founder numbers alone.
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
    // The shared pointer keeps the first record set alive, so the checks below can read it even if
    // the window had let go of it.
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    const int threads = WorkQueueOf(*before)->StartedWorkThreadCount();
    QVERIFY(threads > 0);
    const QString title = window.windowTitle();
    SimulationSettings huge = SmallSimulation();
    if (hugeFounders) {
        // Both at the maximum: their sum, 4,294,967,294, does not fit a signed 32-bit integer, so
        // the check must hold up against that too.
        huge.foundingSires = std::numeric_limits<qint32>::max();
        huge.foundingDams = std::numeric_limits<qint32>::max();
    }
    // Set after the first document is in place, so that only the second simulation meets the
    // failure.
    SetSimulationRecordFailureForTest(recordsBefore);
    const bool simulated = window.SimulatePedigree(huge);
    // Reset before the first check, because a failing QVERIFY returns at once and would leave the
    // failure set for the tests that follow.
    SetSimulationRecordFailureForTest(-1);
    QVERIFY(!simulated);
    QCOMPARE(questions, QStringList{"Out of memory"});
    QCOMPARE(window.RecordSet(), before);
    QCOMPARE(window.windowTitle(), title);
    // The first document must have as many work threads as before, and not be left with its work
    // stopped.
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

// A timer that runs inside SimulatePedigree's own event processing finds the progress dialog and
// clicks Cancel once, in the phase the row names. Afterwards the dialog must have stayed hidden,
// and the window must show the first document or none.
void TestMainWindow::cancelActsOnTheFirstClick()
{
    QFETCH(bool, duringInstall);
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> first = window.RecordSet();
    SimulationSettings settings = SmallSimulation();
    settings.populationSize = 20000;
    // Becomes null when the dialog is deleted. The search then starts over, so a second dialog in
    // the same phase would be clicked as well and make clicks 2.
    QPointer<CCmnProgressDialog> clicked;
    int clicks = 0;
    bool shownAfterClick = false;
    // Clicks at the first events processed in the phase: the simulation's first (or the stop of the first
    // document's work before it), or those processed as soon as the label says "Thinking...", which the queueing
    // processes at any speed.
    QTimer poller;
    // With an interval of 0 the timer fires whenever events are processed, so the click comes as
    // early in the phase as it can.
    poller.setInterval(0);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        if (clicked) {
            // Stays true once set, so a dialog that shows again only briefly after the click is
            // still noticed.
            shownAfterClick = shownAfterClick || clicked->isVisible();
            return;
        }
        // The window takes the new record set when installing begins, so a set other than the
        // first one tells the two phases apart.
        const bool installing = window.RecordSet() != first;
        auto* dialog = window.findChild<CCmnProgressDialog*>();
        if (!dialog || installing != duringInstall
            || (duringInstall && dialog->labelText() != QLatin1String("Thinking...")))
            return;
        // A fast machine may finish the phase before the dialog's delay has passed: the user sees it then.
        if (!dialog->isVisible())
            dialog->show();
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel && cancel->isVisible());
        // Set before the click, so that a timer tick during the click's own events does not click
        // again.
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

void TestMainWindow::emptyRecordSetDisablesEveryTab()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    // Held past CloseDocument(), so that the record set can still be asked for its engine.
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
    // isHidden() and not !isVisible(): the window is never shown here, so the bar would count as
    // not visible in any case.
    QVERIFY(window.StatusProgressBar()->isHidden());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
