// The main window's statistics rebuilds: the passes that grouping changes and tags give, and rebuilds asked for
// while the work threads compute, while a document is saved or a new one installed.

#include "MainWindowTestFixture.h"

#include "MainWindowPanes.h"

#include "RecordSetTableWidget.h"

#include "CmnControls.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordPropertyValues.h"

#include <QAbstractButton>
#include <QFile>

#include <vector>

class TestMainWindowStats : public CMainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void groupingChangesDuringRebuildGiveOneFurtherPass();
    void statsRebuildDuringWorkLeavesNothingUndone();
    void saveDuringStatsRebuildWaits();
    void statsTabDuringNewDocumentWaits();
    void statsRebuildDuringSaveWaits();
};

void TestMainWindowStats::groupingChangesDuringRebuildGiveOneFurtherPass()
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
void TestMainWindowStats::statsRebuildDuringWorkLeavesNothingUndone()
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
void TestMainWindowStats::saveDuringStatsRebuildWaits()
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
void TestMainWindowStats::statsTabDuringNewDocumentWaits()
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

// A statistics rebuild asked for while the document is being written (the window processes events meanwhile)
// waits until the save is done: it would free the statistics records being written and start the work threads
// computing on the records beside the writing.
void TestMainWindowStats::statsRebuildDuringSaveWaits()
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

QTEST_MAIN(TestMainWindowStats)
#include "tst_mainwindowstats.moc"
