#include "../cmn/app/CmnModalAnswerer.h"

#include "AppTestSetup.h"
#include "../cmn/base/CmnScratchMount.h"

#include <unistd.h>

#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "PedigreeImport.h"
#include "RunMain.h"
#include "SimulationEngine.h"

#include "RecordAnalyses.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "WorkTasks.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDate.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "DocumentFile.h"
#include "ImportColumns.h"
#include "RecordSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

const QByteArray kPedigree = "Name,Sire,Dam,Sex,Born\n"
                             "Ash,,,M,2001/02/03\n"
                             "Bree,,,F,2001/05/06\n"
                             "Cole,Ash,Bree,M,2003/04/05\n"
                             "Dawn,Ash,Bree,F,2003/04/05\n";
const QString kColumns = QStringLiteral(
    "0;1:1,1,Name;2:2,1,Sire;3:3,1,Dam;4:4,1,Sex;5:5,2,Born;cs:0;nullid:;male:M;female:F;dateformat:yyyy/mm/dd");

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Companion(const QString& extra = QString())
{
    return ("showwizard:0\ncolumns:" + kColumns + "\n" + extra).toUtf8();
}

QStringList MessageLines(const CMainWindow& window)
{
    QStringList lines;
    for (int i = 0; i < window.MessagesList()->count(); ++i)
        lines.append(window.MessagesList()->item(i)->text());
    return lines;
}

// Watches a record set being freed: the thread that frees it, and whether a timer of the GUI thread fired
// meanwhile, which it can only when the freeing runs elsewhere.
struct FreeWatch
{
    std::atomic<int> ticks{0};
    bool waitForTicks = true;
    std::atomic<bool> freed{false};
    std::atomic<bool> onGuiThread{false};
    std::atomic<bool> ticked{false};
};

// A small simulated pedigree, installed in the window with its work threads running, whose deleter reports
// to the watch.
void InstallWatchedDocument(CMainWindow& window, FreeWatch& watch)
{
    QSharedPointer<CRecordSet> watched(new CRecordSet, [&watch](CRecordSet* set) {
        watch.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        const int from = watch.ticks;
        QElapsedTimer waited;
        waited.start();
        while (watch.waitForTicks && watch.ticks < from + 3 && waited.elapsed() < 5000)
            QThread::msleep(1);
        watch.ticked = watch.ticks >= from + 3;
        delete set;
        watch.freed = true;
    });
    SimulationSettings settings;
    settings.populationSize = 300;
    QString errorText, warningText;
    QStringList messages;
    const QString result = GenerateSimulatedPopulation(*watched, errorText, nullptr, warningText, messages, settings);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    window.SetRecordSet(watched, nullptr, true, true);
    watched->StartWorkThreads(true, true, nullptr);
    QVERIFY(window.IsDocumentOpen());
}

} // namespace

class TestDocumentRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void companionImportsWithoutWizard();
    void dayShift_data();
    void dayShift();
    void unparsableDateAdjustWarns();
    void suffixes_data();
    void suffixes();
    void failedOpenKeepsTheDocument();
    void openDocumentWaitsWhileImporting();
    void cancelledWizardKeepsTheDocument();
    void importWarnings();
    void cancelledSaveKeepsTheFile();
    void failedSaveKeepsTheFile();
    void unwritableFolder();
    void closeQuestionParagraph_data();
    void closeQuestionParagraph();
    void closeQuestionTexts();
    void samplesOpen();
    void documentFreedWhileWindowRuns_data();
    void documentFreedWhileWindowRuns();
    void destroyedWindowFreesItsDocument();

private:
    QString Herd(const QString& name, const QByteArray& companion = Companion());

    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    QStringList questions;
    QStringList informative;
    QString answerText;
    int answer = QMessageBox::No;
};

void TestDocumentRoad::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QVERIFY(dir.isValid());
    SetUpProgramForTest(settingsDir.path());
    RegisterRecordAnalyses();
}

void TestDocumentRoad::init()
{
    QSettings().clear();
    questions.clear();
    informative.clear();
    answerText.clear();
    answer = QMessageBox::No;
    CreateProcessRecords();
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        questions.append(box->text());
        informative.append(box->informativeText());
        for (QAbstractButton* button : box->buttons()) {
            if (!answerText.isEmpty() && button->text() == answerText) {
                button->click();
                return;
            }
        }
        if (QAbstractButton* button = box->button(QMessageBox::StandardButton(answer)))
            button->click();
        else
            box->close();
    });
}

void TestDocumentRoad::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

// A pedigree file of the test folder and its companion settings file (none when empty).
QString TestDocumentRoad::Herd(const QString& name, const QByteArray& companion)
{
    const QString path = dir.filePath(name);
    WriteFile(path, kPedigree);
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    const QString companionPath = base + QStringLiteral("-pop.txt");
    QFile::remove(companionPath);
    if (!companion.isEmpty())
        WriteFile(companionPath, companion);
    return path;
}

void TestDocumentRoad::companionImportsWithoutWizard()
{
    const QString path = Herd(QStringLiteral("herd.csv"));
    WriteFile(dir.filePath(QStringLiteral("herd-kvweights.txt")), "1.0\n0.5\n");
    CMainWindow window;
    CmnModalAnswerer answerer;
    QVERIFY(window.OpenDocument(path, 0));
    QVERIFY2(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")), qPrintable(answerer.seen.join(',')));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet()->IndividualCount(), 4);
    QCOMPARE(window.DocumentPath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window.RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window.CurrentDocumentSettings().matingValues.kvWeightsText, QStringLiteral("1.0\n0.5"));
    ImportColumnSpec expected;
    QVERIFY(ReadImportColumnSpec(expected, kColumns));
    const QVariant stored =
        GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), path, QStringLiteral("columns"));
    QCOMPARE(stored.toString(), WriteImportColumnSpec(expected));
    QVERIFY(WorkQueueOf(*window.RecordSet())->StartedWorkThreadCount() > 0);
}

void TestDocumentRoad::dayShift_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("warns");
    QTest::newRow("past") << "2020/03/01" << 10 << false;
    QTest::newRow("future") << "2020/03/21" << -10 << false;
    QTest::newRow("today") << "2020/03/11" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("unparsable") << "11 March" << 0 << true;
}

void TestDocumentRoad::dayShift()
{
    QFETCH(QString, value);
    QFETCH(int, shift);
    QFETCH(bool, warns);
    CCmnDate today;
    QVERIFY(today.Set(1, 11, 3, 2020));
    QString warning;
    QCOMPARE(CPedigreeImport::DayShiftOf(value, today, &warning), shift);
    QCOMPARE(!warning.isEmpty(), warns);
    if (warns) {
        QVERIFY2(warning.contains(value) && warning.contains(QStringLiteral("yyyy/mm/dd")), qPrintable(warning));
    }
}

// An unparsable "dateadjust" moves no date and says so once in the Messages dock.
void TestDocumentRoad::unparsableDateAdjustWarns()
{
    const QString path = Herd(QStringLiteral("shifted.csv"), Companion(QStringLiteral("dateadjust:someday\n")));
    CMainWindow window;
    CPedigreeImport probe(path, false, &window);
    QString error;
    QVERIFY(probe.Prepare(&error));
    QCOMPARE(probe.DayShift(), 0);
    QVERIFY(window.OpenDocument(path, 0));
    const QStringList lines = MessageLines(window);
    QCOMPARE(lines.filter(QStringLiteral("someday")).size(), 1);
    QVERIFY(lines.filter(QStringLiteral("someday")).first().contains(QStringLiteral("yyyy/mm/dd")));
}

void TestDocumentRoad::suffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("document");
    QTest::newRow("upper-case document") << "saved.BRW" << true;
    QTest::newRow("text file") << "herd.txt" << false;
    QTest::newRow("no suffix") << "herd" << false;
}

void TestDocumentRoad::suffixes()
{
    QFETCH(QString, name);
    QFETCH(bool, document);
    QString path;
    if (document) {
        CMainWindow writer;
        QVERIFY(writer.OpenDocument(Herd(QStringLiteral("source.csv")), 0));
        writer.RecordSet()->StopWorkThreads();
        path = dir.filePath(name);
        CRecordSet& set = *writer.RecordSet();
        QVERIFY(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    } else {
        path = Herd(name);
    }
    CMainWindow window;
    CmnModalAnswerer answerer;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet()->IndividualCount(), 4);
    QVERIFY(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")));
    // An imported file is no document: Save asks for a name then.
    QVERIFY(window.SaveAction()->isEnabled());
    QCOMPARE(window.DocumentSuffix() == QStringLiteral("brw"), document);
}

// A file that cannot be loaded leaves the open document, its settings and its threads as they were.
void TestDocumentRoad::failedOpenKeepsTheDocument()
{
    const QString path = Herd(QStringLiteral("kept.csv"));
    WriteFile(dir.filePath(QStringLiteral("kept-kvweights.txt")), "0.25\n");
    CMainWindow window;
    QVERIFY(window.OpenDocument(path, 0));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.brw"));
    WriteFile(corrupt, "not a document at all");
    QVERIFY(!window.OpenDocument(corrupt, 0));
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QStringLiteral("corrupt.brw")), qPrintable(questions.first()));
    QCOMPARE(window.RecordSet(), before);
    QCOMPARE(window.DocumentPath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window.CurrentDocumentSettings().matingValues.kvWeightsText, QStringLiteral("0.25"));
    QVERIFY(WorkQueueOf(*before)->StartedWorkThreadCount() > 0);

    QVERIFY(!window.OpenDocument(dir.filePath(QStringLiteral("absent.brw")), 0));
    QCOMPARE(questions.size(), 2);
    QCOMPARE(window.RecordSet(), before);
}

// While a file is imported under the modal dialog the open document's work threads are stopped, leaving the
// cores to the import; a failed import starts them again, and the document is kept.
void TestDocumentRoad::openDocumentWaitsWhileImporting()
{
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("open.csv")), 0));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    QVERIFY(WorkQueueOf(*before)->StartedWorkThreadCount() > 0);
    const QString cycle = dir.filePath(QStringLiteral("cycle.csv"));
    WriteFile(cycle, QByteArray(kPedigree) + "Ely,Fox,,M,2004/01/01\nFox,Ely,,M,2004/01/01\n");
    WriteFile(dir.filePath(QStringLiteral("cycle-pop.txt")), Companion());
    QList<int> threadsAtQuestion;
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        questions.append(box->text());
        threadsAtQuestion.append(WorkQueueOf(*before)->StartedWorkThreadCount());
        if (QAbstractButton* button = box->button(QMessageBox::No))
            button->click();
        else
            box->close();
    });
    QVERIFY(!window.OpenDocument(cycle, 0));
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions.first().contains(QStringLiteral("A self parenting cycle")), qPrintable(questions.first()));
    QVERIFY2(questions.last().contains(QStringLiteral("Self parenting error")), qPrintable(questions.last()));
    QCOMPARE(threadsAtQuestion.first(), 0);
    QCOMPARE(window.RecordSet(), before);
    QVERIFY(WorkQueueOf(*before)->StartedWorkThreadCount() > 0);
}

void TestDocumentRoad::cancelledWizardKeepsTheDocument()
{
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("first.csv")), 0));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    const QString path = Herd(QStringLiteral("wizard.csv"), QByteArray());
    CmnModalAnswerer answerer; // rejects the wizard
    QVERIFY(!window.OpenDocument(path, 0));
    QCOMPARE(answerer.seen, QStringList({QStringLiteral("CCmnImportCSVWizard")}));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet(), before);
    QVERIFY(!GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), path, QStringLiteral("columns"))
                 .isValid());
}

// An animal named both as a sire and as a dam, and a parent with no line of its own.
void TestDocumentRoad::importWarnings()
{
    const QString path = dir.filePath(QStringLiteral("warnings.csv"));
    WriteFile(path, "Name,Sire,Dam,Sex,Born\n"
                    "Ash,,,M,2001/02/03\n"
                    "Bree,,,F,2001/05/06\n"
                    "Cole,Ash,Bree,M,2003/04/05\n"
                    "Dawn,Bree,Ghost,F,2003/04/05\n");
    WriteFile(dir.filePath(QStringLiteral("warnings-pop.txt")), Companion());
    CMainWindow window;
    QVERIFY(window.OpenDocument(path, 0));
    // The parent without a line becomes a founder without a warning.
    const QStringList expected{QStringLiteral("Line 3, animal BREE is given as female but is the sire of line 5"),
                               QStringLiteral("BREE: appears as both Sire (once) and Dam (once)")};
    QCOMPARE(MessageLines(window), expected);
    QVERIFY(window.MessagesDock()->isVisibleTo(&window));
}

void TestDocumentRoad::cancelledSaveKeepsTheFile()
{
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("pending.csv")), 0));
    // Work that stays outstanding while the threads are stopped.
    window.RecordSet()->StopWorkThreads();
    CRecordSetWorkQueue& queue = *WorkQueueOf(*window.RecordSet());
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = {1};
    const quint8 tag = quint8(window.RecordSet()->RegisterRequesterTag(QStringLiteral("test")));
    QVERIFY(!queue.RequestWork(tag, RecordTypeIndividual, TaskDescendants, CRecordSetWorkRequestPtr(request), 0, {}));
    QVERIFY(queue.OutstandingWorkUnits() > 0);
    const QString path = dir.filePath(QStringLiteral("cancelled.brw"));
    WriteFile(path, "the previous version");
    answer = QMessageBox::Cancel;
    QVERIFY(!window.SaveDocument(path));
    QVERIFY(questions.size() >= 1);
    QVERIFY2(questions.first().contains(QStringLiteral("calculations still being performed")),
             qPrintable(questions.first()));
    QCOMPARE(FileBytes(path), QByteArray("the previous version"));
    QCOMPARE(window.DocumentPath(), QFileInfo(dir.filePath(QStringLiteral("pending.csv"))).absoluteFilePath());

    // Proceeding without waiting writes the document.
    questions.clear();
    answerText = QStringLiteral("Proceed Without Waiting");
    QVERIFY(window.SaveDocument(path));
    QCOMPARE(questions.size(), 1);
    QVERIFY(FileBytes(path) != QByteArray("the previous version"));
    QCOMPARE(window.DocumentPath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window.RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
}

// Saving over a file on a full disk keeps the old file, and the warning names the file once.
void TestDocumentRoad::failedSaveKeepsTheFile()
{
    QTemporaryDir small;
    QVERIFY(small.isValid());
    CmnScratchMount disk(small.path(), "size=64k");
    if (!disk.IsMounted())
        QSKIP("no file system of its own can be mounted here");
    const QString path = small.filePath(QStringLiteral("full.brw"));
    WriteFile(path, "the previous version");
    CMainWindow window;
    SimulationSettings settings;
    settings.populationSize = 2000;
    QVERIFY(window.SimulatePedigree(settings));
    answerText = QStringLiteral("Proceed Without Waiting");
    QVERIFY(!window.SaveDocument(path));
    QCOMPARE(questions.last().count(path), 1);
    QCOMPARE(FileBytes(path), QByteArray("the previous version"));
    QVERIFY(window.DocumentPath().isEmpty());
}

void TestDocumentRoad::unwritableFolder()
{
    QTemporaryDir locked;
    QVERIFY(locked.isValid());
    CmnScratchMount disk(locked.path(), "size=1m");
    if (disk.IsMounted())
        QVERIFY(disk.RemountReadOnly());
    else if (::geteuid() == 0)
        QSKIP("as root without a file system of its own, no folder refuses a write");
    else
        QVERIFY(QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString path = locked.filePath(QStringLiteral("herd.brw"));
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("tosave.csv")), 0));
    answerText = QStringLiteral("Proceed Without Waiting");
    QVERIFY(!window.SaveDocument(path));
    if (!disk.IsMounted())
        QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(questions.last().contains(path), qPrintable(questions.last()));
    QVERIFY(QDir(locked.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestDocumentRoad::closeQuestionParagraph_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("computed");
    QTest::addColumn<int>("individuals");
    QTest::addColumn<QString>("paragraph");
    const QString both = QStringLiteral("<p>You have changed the document settings, and results of background "
                                        "calculations have been stored in memory.</p>");
    const QString results = QStringLiteral("<p>The results of background calculations have been stored in memory.</p>");
    const QString changed = QStringLiteral("<p>You have changed the document settings.</p>");
    QTest::newRow("nothing") << false << false << 10000 << QString();
    QTest::newRow("computed 9,999") << false << true << 9999 << QString();
    QTest::newRow("computed 10,000") << false << true << 10000 << results;
    QTest::newRow("modified") << true << false << 10 << changed;
    QTest::newRow("both 9,999") << true << true << 9999 << changed;
    QTest::newRow("both 10,000") << true << true << 10000 << both;
}

void TestDocumentRoad::closeQuestionParagraph()
{
    QFETCH(bool, modified);
    QFETCH(bool, computed);
    QFETCH(int, individuals);
    QFETCH(QString, paragraph);
    QCOMPARE(CMainWindow::CloseQuestionParagraph(modified, computed, individuals), paragraph);
}

// The question of a changed document; Cancel keeps it, No closes it unsaved.
void TestDocumentRoad::closeQuestionTexts()
{
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("question.csv")), 0));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    window.CloseDocument();
    QVERIFY(questions.isEmpty());
    QVERIFY(window.RecordSet().isNull());

    QVERIFY(window.OpenDocument(Herd(QStringLiteral("question.csv")), 0));
    window.RecordSet()->SetModified(true);
    answer = QMessageBox::Cancel;
    window.CloseDocument();
    QCOMPARE(questions, QStringList({QStringLiteral("<p><p>You have changed the document settings.</p></p>"
                                                    "<p><p>Do you want to save these changes?</p></p>")}));
    // An imported file is not written to: the note says so.
    QVERIFY2(informative.first().startsWith(QStringLiteral("<p>NOTE: Brindlow can save these changes")),
             qPrintable(informative.first()));
    QVERIFY(informative.first().contains(QStringLiteral("imported from an external text file")));
    QVERIFY(!window.RecordSet().isNull());

    answer = QMessageBox::No;
    window.CloseDocument();
    QVERIFY(window.RecordSet().isNull());
    QVERIFY(!window.IsDocumentOpen());

    // Without a file the note explains the document files.
    SimulationSettings settings;
    settings.populationSize = 100;
    QVERIFY(window.SimulatePedigree(settings));
    window.RecordSet()->SetModified(true);
    questions.clear();
    informative.clear();
    answer = QMessageBox::Cancel;
    window.CloseDocument();
    QCOMPARE(informative.size(), 1);
    QVERIFY2(informative.first().contains(
                 QStringLiteral("to a file with the extension 'brw' which you then reopen later")),
             qPrintable(informative.first()));
    // The export buttons are where the note says.
    QVERIFY(informative.first().endsWith(QStringLiteral("use the <b>Export</b> button below each list.</p>")));
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->ExportButton()->text(),
             QStringLiteral("Export"));
}

void TestDocumentRoad::samplesOpen()
{
    for (const QString& name : {QStringLiteral("smallkennel"), QStringLiteral("closedflock"),
                               QStringLiteral("horsestud")}) {
        CMainWindow window;
        CmnModalAnswerer answerer;
        QVERIFY2(window.OpenDocument(QStringLiteral(":/inbuiltsample/%1.csv").arg(name), CMainWindow::kOpenSample),
                 qPrintable(name + ": " + questions.join('\n')));
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
        QVERIFY2(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")), qPrintable(name));
        QVERIFY2(MessageLines(window).isEmpty(), qPrintable(MessageLines(window).join('\n')));
        QVERIFY(window.RecordSet()->IndividualCount() > 30);
        QCOMPARE(window.windowTitle(), QStringLiteral("Brindlow - Example"));
        QVERIFY(window.DocumentPath().isEmpty());
        QVERIFY(window.RecentFiles().isEmpty());
    }
}

void TestDocumentRoad::documentFreedWhileWindowRuns_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("simulate") << QStringLiteral("simulate");
}

// Closing or replacing a document frees its records, its engine and the work buffer on another thread while
// the window goes on handling events; nothing of the window keeps them, and the next document opens as usual.
void TestDocumentRoad::documentFreedWhileWindowRuns()
{
    QFETCH(QString, step);
    FreeWatch watch;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&watch] { ++watch.ticks; });
    timer.start(1);
    CMainWindow window;
    InstallWatchedDocument(window, watch);
    if (QTest::currentTestFailed())
        return;
    if (step == QLatin1String("close")) {
        window.CloseDocument();
        QVERIFY(!window.IsDocumentOpen());
    } else if (step == QLatin1String("open")) {
        QVERIFY(window.OpenDocument(Herd(QStringLiteral("replacing.csv")), 0));
    } else {
        SimulationSettings settings;
        settings.populationSize = 100;
        QVERIFY(window.SimulatePedigree(settings));
    }
    QTRY_VERIFY_WITH_TIMEOUT(watch.freed, 30000);
    QVERIFY(!watch.onGuiThread);
    QVERIFY(watch.ticked);
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));

    QVERIFY(window.OpenDocument(Herd(QStringLiteral("next.csv")), 0));
    QCOMPARE(window.RecordSet()->IndividualCount(), 4);
    QVERIFY(WorkQueueOf(*window.RecordSet())->StartedWorkThreadCount() > 0);
    window.CloseDocument();
    QVERIFY(!window.IsDocumentOpen());
}

// At the end of the program the window frees its document, in order, before it is gone.
void TestDocumentRoad::destroyedWindowFreesItsDocument()
{
    FreeWatch watch;
    watch.waitForTicks = false;
    {
        CMainWindow window;
        InstallWatchedDocument(window, watch);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(watch.freed);
}

QTEST_MAIN(TestDocumentRoad)
#include "tst_documentroad.moc"
