#include "../../cmn/app/CmnModalAnswerer.h"
#include "../AppTestSetup.h"

#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "PreferencesDialog.h"
#include "RunMain.h"
#include "SystemSettingsTab.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "RecordSetWorkThread.h"
#include "RecordTableViews.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnThreadStart.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Record.h"
#include "Terminology.h"
#include "WorkTasks.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Work stays queued for a while after the simulation: every accepted change below meets running threads.
constexpr int kAnimals = 6000;
constexpr int kAccepts = 12;
constexpr int kRequestsPerAccept = 40;

SimulationSettings Simulation()
{
    SimulationSettings settings;
    settings.populationSize = kAnimals;
    return settings;
}

// Accepts the preferences command with the edit applied to the dialog's copies, without showing it.
void AcceptPreferences(CMainWindow& window, const std::function<void(CPreferencesDialog&)>& edit)
{
    CPreferencesDialog::SetRunHook([&edit](CPreferencesDialog& dialog) {
        edit(dialog);
        return int(QDialog::Accepted);
    });
    window.PreferencesAction()->trigger();
    CPreferencesDialog::SetRunHook(nullptr);
}

// Made after the window, joins its work threads before it goes. Closing lets them end on their own while it hands
// their engine away, which ThreadSanitizer reports as a race of the close itself; the tests here are about the
// command.
struct JoinWorkThreadsAtEnd
{
    ~JoinWorkThreadsAtEnd()
    {
        if (window.RecordSet())
            window.RecordSet()->StopWorkThreads();
    }
    CMainWindow& window;
};

int ExpectedThreads(int setting)
{
    return WorkThreadCount(setting, QThread::idealThreadCount());
}

} // namespace

class TestPreferencesCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogShowsItsTabs();
    void threadChoiceLimitsThePools_data();
    void threadChoiceLimitsThePools();
    void acceptedChangesReachThePanes();
    void cancelLeavesEverythingAlone();
    void withoutDocument();
    void acceptedRepeatedlyWhileWorkRuns();

private:
    QTemporaryDir settingsDir;
    QStringList messages;
};

void TestPreferencesCommand::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    SetUpProgramForTest(settingsDir.path());
}

void TestPreferencesCommand::init()
{
    QSettings().clear();
    messages.clear();
    CreateProcessRecords();
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        messages.append(box->text());
        box->close();
    });
}

void TestPreferencesCommand::cleanup()
{
    CPreferencesDialog::SetRunHook(nullptr);
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

// The File menu command shows the four tabs on the current settings; OK takes the edited ones.
void TestPreferencesCommand::dialogShowsItsTabs()
{
    CMainWindow window;
    QCOMPARE(window.PreferencesAction()->text().remove(QLatin1Char('&')), QStringLiteral("Preferences..."));
    SystemSettings::SetInstance(1, 30);
    QStringList tabs;
    QString threadsShown;
    CmnModalAnswerer answerer({[&](QWidget* modal) {
        auto* dialog = qobject_cast<CPreferencesDialog*>(modal);
        QVERIFY(dialog);
        for (int i = 0; i < dialog->TabWidget()->count(); ++i)
            tabs.append(dialog->TabWidget()->tabText(i));
        threadsShown = dialog->SystemTab()->WorkerThreadsComboBox()->currentText();
        dialog->SystemTab()->WorkerThreadsComboBox()->setCurrentIndex(1);
        dialog->accept();
    }});
    window.PreferencesAction()->trigger();
    QCOMPARE(answerer.seen, QStringList{"CPreferencesDialog"});
    QCOMPARE(tabs, (QStringList{"General", "Highlighting", "Terminology", "System"}));
    QCOMPARE(threadsShown, QStringLiteral("1"));
    QCOMPARE(SystemSettings::Instance()->workerThreadCount, 2);
    QCOMPARE(SystemSettings::Instance()->resultsCacheSize, 30);
    QVERIFY(messages.isEmpty());
}

void TestPreferencesCommand::threadChoiceLimitsThePools_data()
{
    // Keys from the first item ("1") and the limit they choose; -1: the machine's cores.
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<int>("limit");
    QTest::newRow("3") << QVector<int>{Qt::Key_Down, Qt::Key_Down} << 3;
    QTest::newRow("Auto") << QVector<int>{Qt::Key_End} << -1;
}

// The "#Worker threads" chosen on the System tab bounds every pool of helper threads once OK is clicked.
void TestPreferencesCommand::threadChoiceLimitsThePools()
{
    QFETCH(QVector<int>, keys);
    QFETCH(int, limit);
    const int cores = QThread::idealThreadCount();
    if (limit > cores)
        QSKIP("The machine has fewer cores than the choice");
    CMainWindow window;
    SystemSettings::SetInstance(1, 0);
    QCOMPARE(CmnWorkerThreadLimit(), 1);
    CmnModalAnswerer answerer({[&](QWidget* modal) {
        auto* dialog = qobject_cast<CPreferencesDialog*>(modal);
        QVERIFY(dialog);
        dialog->TabWidget()->setCurrentWidget(dialog->SystemTab());
        QWidget* combo = dialog->SystemTab()->WorkerThreadsComboBox();
        combo->setFocus();
        for (int key : keys)
            QTest::keyClick(combo, Qt::Key(key));
        QTest::mouseClick(dialog->ButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }});
    window.PreferencesAction()->trigger();
    QCOMPARE(answerer.seen, QStringList{"CPreferencesDialog"});
    QCOMPARE(CmnWorkerThreadLimit(), limit < 0 ? cores : limit);
}

void TestPreferencesCommand::acceptedChangesReachThePanes()
{
    CMainWindow window;
    const JoinWorkThreadsAtEnd join{window};
    QVERIFY(window.SimulatePedigree(Simulation()));
    CRecordSet& set = *window.RecordSet();
    set.SetModified(true);
    CRecordSetWorkQueue* queue = WorkQueueOf(set);
    CRecordSetTableWidget* individuals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    QCOMPARE(individuals->Model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    const QString font = QStringLiteral("%1;17;").arg(QApplication::font().family());
    AcceptPreferences(window, [&font](CPreferencesDialog& dialog) {
        dialog.preferences.preferences.screenFont = font;
        dialog.preferences.preferences.recordNamesInHorizontalHeader = true;
        dialog.preferences.preferences.percentageDecimals = 4;
        dialog.appSettings.inputDatePattern = QStringLiteral("yyyy-MM-dd");
        dialog.terminology.ApplyPreset(TerminologyDogs);
        dialog.systemSettings.workerThreadCount = 1;
        dialog.systemSettings.resultsCacheSize = 12;
    });
    QCOMPARE(window.Preferences().preferences.percentageDecimals, 4);
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
        CRecordSetTableWidget* listing = window.ListingPaneOfType(type)->TableWidget();
        QCOMPARE(listing->View()->font().toString(), window.Preferences().preferences.ScreenFont().toString());
    }
    // The rows of the listings are headed by the records' names from now on.
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    const qint32 first = animals->Model()->RecordNumberAt(0);
    QCOMPARE(animals->Model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
             set.Record(RecordTypeIndividual, first)->IdText(set));
    QCOMPARE(CmnGetAppSettings()->inputDatePattern, QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(GlobalTerminology().Preset(), int(TerminologyDogs));
    QCOMPARE(TermWord(TermAnimal), QStringLiteral("Dog"));
    QCOMPARE(SystemSettings::Instance()->resultsCacheSize, 12);
    // The threads ran again, as many as asked for; the document stays modified.
    QCOMPARE(queue->StartedWorkThreadCount(), ExpectedThreads(1));
    QVERIFY(set.IsModified());
    QVERIFY(messages.isEmpty());
}

void TestPreferencesCommand::cancelLeavesEverythingAlone()
{
    CMainWindow window;
    const JoinWorkThreadsAtEnd join{window};
    QVERIFY(window.SimulatePedigree(Simulation()));
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    const int threads = queue->StartedWorkThreadCount();
    QVERIFY(threads > 0);
    const PreferenceAndHighlightSettings before = window.Preferences();
    CPreferencesDialog::SetRunHook([](CPreferencesDialog& dialog) {
        dialog.preferences.preferences.percentageDecimals = 7;
        dialog.systemSettings.workerThreadCount = 1;
        dialog.terminology.ApplyPreset(TerminologyCats);
        return int(QDialog::Rejected);
    });
    window.PreferencesAction()->trigger();
    QVERIFY(window.Preferences() == before);
    QCOMPARE(SystemSettings::Instance()->workerThreadCount, 0);
    QCOMPARE(GlobalTerminology().Preset(), int(TerminologyGeneralPurpose));
    QCOMPARE(queue->StartedWorkThreadCount(), threads);
}

void TestPreferencesCommand::withoutDocument()
{
    CMainWindow window;
    AcceptPreferences(window, [](CPreferencesDialog& dialog) {
        dialog.preferences.preferences.floatingPointDecimals = 5;
        dialog.systemSettings.workerThreadCount = 3;
    });
    QCOMPARE(window.Preferences().preferences.floatingPointDecimals, 5);
    QCOMPARE(SystemSettings::Instance()->workerThreadCount, 3);
    QVERIFY(!window.RecordSet());
}

// Each acceptance stops the threads before anything they read changes (the cache size, the words, the label
// styles) and starts as many as the new setting asks for; the threads never shrink while they run, so the count
// shows the stop. At the end nothing was left undone.
void TestPreferencesCommand::acceptedRepeatedlyWhileWorkRuns()
{
    CMainWindow window;
    const JoinWorkThreadsAtEnd join{window};
    QVERIFY(window.SimulatePedigree(Simulation()));
    CRecordSet& set = *window.RecordSet();
    CRecordSetWorkQueue* queue = WorkQueueOf(set);
    QVERIFY(queue->OutstandingWorkUnits() > 0);
    const quint8 tag = quint8(set.RegisterRequesterTag(QStringLiteral("stress")));
    int acceptedWithWork = 0;
    for (int i = 0; i < kAccepts; ++i) {
        const int threads = i % 3 == 0 ? 0 : i % 3; // Auto, 1, 2, Auto, ...
        // Results that the threads keep in the cache, whose size they read as they do.
        for (int k = 0; k < kRequestsPerAccept; ++k) {
            auto* request = new CRecordSetWorkRequest;
            request->recordIds.append(1 + (i * kRequestsPerAccept + k) % set.IndividualCount());
            queue->RequestWork(tag, RecordTypeIndividual, TaskDescendants, CRecordSetWorkRequestPtr(request), 0, {});
        }
        if (queue->OutstandingWorkUnits() > 0)
            ++acceptedWithWork;
        AcceptPreferences(window, [i, threads](CPreferencesDialog& dialog) {
            dialog.systemSettings.workerThreadCount = threads;
            dialog.systemSettings.resultsCacheSize = 1 + i % 4;
            dialog.terminology.ApplyPreset(i % 2 ? TerminologyHorses : TerminologyCustom);
            dialog.terminology.SetWord(TermAnimal, false, QStringLiteral("Beast%1").arg(i), false);
            dialog.preferences.preferences.symbolicLabels = i % 2;
            dialog.preferences.preferences.conciseLabels = i % 3;
        });
        QCOMPARE(queue->StartedWorkThreadCount(), ExpectedThreads(threads));
        QCOMPARE(SystemSettings::Instance()->resultsCacheSize, 1 + i % 4);
        // Let the threads get on for a moment before the next change.
        QTest::qWait(20);
    }
    QVERIFY(acceptedWithWork > 0);
    QTRY_VERIFY_WITH_TIMEOUT(queue->OutstandingWorkUnits() == 0, 120000);
    set.StopWorkThreads();
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter}) {
        for (qint32 number = 1; number <= set.RecordCount(type); ++number) {
            const CRecordPropertyValues& values = set.Record(type, number)->PropertyValues();
            QVERIFY2(values.IndexesInState(PropertyStateAwaiting).isEmpty()
                         && values.IndexesInState(PropertyStateError).isEmpty(),
                     qPrintable(QStringLiteral("record %1 of kind %2").arg(number).arg(type)));
        }
    }
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(TestPreferencesCommand)
#include "tst_preferencescommand.moc"
