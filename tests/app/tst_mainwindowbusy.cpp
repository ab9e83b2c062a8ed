// Commands refused while the main window's document is busy: closing the document or the window, and the commands
// that open a dialog, while a document is simulated, installed, saved or its statistics rebuilt.

#include "MainWindowTestFixture.h"

#include "MainWindowPanes.h"

#include "RecordSetTableWidget.h"

#include "CmnControls.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QStatusBar>

class TestMainWindowBusy : public CMainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void closeDuringNewDocumentIsRefused();
    void closeDuringSaveIsRefused();
    void dialogCommandsRefusedWhileBusy_data();
    void dialogCommandsRefusedWhileBusy();
    void secondSimulationDuringFirstIsRefused();
    void closingWindowDuringFirstSimulationIsRefused();
};

// Closing the document while a new one is being set up (its configuration pass processes events, before the
// progress dialog shows and holds the window's input) is refused: the setup would go on with no record set.
void TestMainWindowBusy::closeDuringNewDocumentIsRefused()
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
void TestMainWindowBusy::closeDuringSaveIsRefused()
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

// The window's commands that open a modal dialog (opening, saving as, simulating, opening an example, About) are
// refused before their dialog shows while the document is simulated, installed, written or its statistics
// rebuilt (the window processes events meanwhile): the operation's progress dialog would show over that dialog and
// hold its input while the operation waited under it, and the window would be stuck until it was cancelled.
void TestMainWindowBusy::dialogCommandsRefusedWhileBusy_data()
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

void TestMainWindowBusy::dialogCommandsRefusedWhileBusy()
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
void TestMainWindowBusy::secondSimulationDuringFirstIsRefused()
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
void TestMainWindowBusy::closingWindowDuringFirstSimulationIsRefused()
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

QTEST_MAIN(TestMainWindowBusy)
#include "tst_mainwindowbusy.moc"
