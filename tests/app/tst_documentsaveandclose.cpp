// A document's road out of the main window: cancelled and failed saves, unwritable folders, the questions asked
// before closing, and the freeing of a closed document away from the window's thread.

#include "DocumentRoadTestFixture.h"
#include "SaveFileDialogAnswer.h"

class TestDocumentSaveAndClose : public CDocumentRoadTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void cancelledSaveKeepsTheFile();
    void failedSaveKeepsTheFile();
    void unwritableFolder();
    void closeQuestionParagraph_data();
    void closeQuestionParagraph();
    void closeQuestionTexts();
    void documentFreedWhileWindowRuns_data();
    void documentFreedWhileWindowRuns();
    void destroyedWindowFreesItsDocument();
    void saveProposesANameAndFolder_data();
    void saveProposesANameAndFolder();
};

void TestDocumentSaveAndClose::cancelledSaveKeepsTheFile()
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
void TestDocumentSaveAndClose::failedSaveKeepsTheFile()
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

void TestDocumentSaveAndClose::unwritableFolder()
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

void TestDocumentSaveAndClose::closeQuestionParagraph_data()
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

void TestDocumentSaveAndClose::closeQuestionParagraph()
{
    QFETCH(bool, modified);
    QFETCH(bool, computed);
    QFETCH(int, individuals);
    QFETCH(QString, paragraph);
    QCOMPARE(CMainWindow::CloseQuestionParagraph(modified, computed, individuals), paragraph);
}

// The question of a changed document; Cancel keeps it, No closes it unsaved.
void TestDocumentSaveAndClose::closeQuestionTexts()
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

void TestDocumentSaveAndClose::documentFreedWhileWindowRuns_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("simulate") << QStringLiteral("simulate");
}

// Closing or replacing a document frees its records, its engine and the work buffer on another thread while
// the window goes on handling events; nothing of the window keeps them, and the next document opens as usual.
void TestDocumentSaveAndClose::documentFreedWhileWindowRuns()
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
void TestDocumentSaveAndClose::destroyedWindowFreesItsDocument()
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

void TestDocumentSaveAndClose::saveProposesANameAndFolder_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("imported") << true << QStringLiteral("herd.brw");
    QTest::newRow("simulated") << false << QStringLiteral("Simulated Pedigree.brw");
}

// A document without a file of its own is saved under a name the user is offered: an imported pedigree's own name
// as a document, beside the file it came from; a simulated one's title, in the folder a document was saved in last.
void TestDocumentSaveAndClose::saveProposesANameAndFolder()
{
    QFETCH(bool, imported);
    QFETCH(QString, proposed);
    QTemporaryDir last;
    QVERIFY(last.isValid());
    SimulationSettings small;
    small.populationSize = 100;
    answerText = QStringLiteral("Proceed Without Waiting");
    CMainWindow window;
    window.show();
    QVERIFY(window.SimulatePedigree(small));
    {
        SaveFileDialogAnswer saveAs(0, QDir(last.path()).filePath(QStringLiteral("first")));
        window.SaveAsAction()->trigger();
        QVERIFY2(saveAs.seen, "Save As asked for no name");
        QCOMPARE(window.DocumentPath(), QDir(last.path()).filePath(QStringLiteral("first.brw")));
    }

    QVERIFY(imported ? window.OpenDocument(Herd(QStringLiteral("herd.csv")), 0) : window.SimulatePedigree(small));
    // The shortcut reaches the window it is pressed in.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString folder = QDir(imported ? dir.path() : last.path()).absolutePath();
    SaveFileDialogAnswer save(0, QDir(folder).filePath(QStringLiteral("second")));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(save.seen, "Ctrl+S asked for no name");
    QCOMPARE(save.name, proposed);
    QCOMPARE(save.folder, folder);
    QCOMPARE(window.DocumentPath(), QDir(folder).filePath(QStringLiteral("second.brw")));
    QVERIFY(QFileInfo::exists(window.DocumentPath()));
}

QTEST_MAIN(TestDocumentSaveAndClose)
#include "tst_documentsaveandclose.moc"
