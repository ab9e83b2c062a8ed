// A pedigree file's road into the main window: imports with and without the wizard, their dates, suffixes and
// warnings, opening while importing, failed opens and cancelled wizards, and the sample documents.

#include "DocumentRoadTestFixture.h"

class TestDocumentRoad : public CDocumentRoadTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void companionImportsWithoutWizard();
    void overlongCompanionWeightsWarn();
    void dayShift_data();
    void dayShift();
    void unparsableDateAdjustWarns();
    void suffixes_data();
    void suffixes();
    void failedOpenKeepsTheDocument();
    void openDocumentWaitsWhileImporting();
    void cancelledWizardKeepsTheDocument();
    void importWarnings();
    void samplesOpen();
};

void TestDocumentRoad::companionImportsWithoutWizard()
{
    const QString path = Herd(QStringLiteral("herd.csv"));
    // Companion files are found by the pedigree's base name: herd.csv goes with
    // herd-kvweights.txt.
    WriteFile(dir.filePath(QStringLiteral("herd-kvweights.txt")), "1.0\n0.5\n");
    CMainWindow window;
    // In place before the file is opened, so that an unexpected wizard would be recorded and
    // dismissed instead of blocking the test.
    CmnModalAnswerer answerer;
    QVERIFY(window.OpenDocument(path, 0));
    QVERIFY2(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")), qPrintable(answerer.seen.join(',')));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet()->IndividualCount(), 4);
    QCOMPARE(window.DocumentPath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window.RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    // The stored text lacks the line break that ends the file.
    QCOMPARE(window.CurrentDocumentSettings().matingValues.kvWeightsText, QStringLiteral("1.0\n0.5"));
    // The expected columns are parsed and written out again, so the comparison is between two
    // texts in the written form and does not depend on how kColumns happens to be spelled.
    ImportColumnSpec expected;
    QVERIFY(ReadImportColumnSpec(expected, kColumns));
    const QVariant stored =
        GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), path, QStringLiteral("columns"));
    QCOMPARE(stored.toString(), WriteImportColumnSpec(expected));
    QVERIFY(WorkQueueOf(*window.RecordSet())->StartedWorkThreadCount() > 0);
}

// A KV weightings file far longer than a table is read no further: the import goes on with the default weights
// and a warning that names the file.
void TestDocumentRoad::overlongCompanionWeightsWarn()
{
    const QString path = Herd(QStringLiteral("herd.csv"));
    const QString weights = dir.filePath(QStringLiteral("herd-kvweights.txt"));
    // 1,500,000 lines of 6 bytes, about 9 MB, are 150 times the 10,000 lines named in the warning.
    WriteFile(weights, QByteArray("M,1,1\n").repeated(1500000));
    CMainWindow window;
    QVERIFY(window.OpenDocument(path, 0));
    QCOMPARE(window.RecordSet()->IndividualCount(), 4);
    // An empty text stands for the default weights, so nothing of the part already read may be
    // kept.
    QVERIFY(window.CurrentDocumentSettings().matingValues.kvWeightsText.isEmpty());
    QCOMPARE(MessageLines(window),
             QStringList(QStringLiteral("File %1 has more than 10000 lines: is this the right file?").arg(weights)));
}

// The shift is the number of days from the value to a today of 11 March 2020: 1 March gives 10, 21
// March gives -10. Today's date, an empty value and an unparsable one all give 0, and only the
// last also gives a warning.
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
    // Today is passed in, so the expected shifts do not depend on the day the test runs. The
    // second argument is the day and the third the month.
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
    // The shift is read from an import object of its own, prepared but not carried through,
    // because the window is only asked for its messages. Prepare() comes before DayShift().
    CPedigreeImport probe(path, false, &window);
    QString error;
    QVERIFY(probe.Prepare(&error));
    QCOMPARE(probe.DayShift(), 0);
    QVERIFY(window.OpenDocument(path, 0));
    const QStringList lines = MessageLines(window);
    // One line in all, although both the probe and the window have read the value by now.
    QCOMPARE(lines.filter(QStringLiteral("someday")).size(), 1);
    QVERIFY(lines.filter(QStringLiteral("someday")).first().contains(QStringLiteral("yyyy/mm/dd")));
}

// The second column decides how the file is made: true saves a real document under the name, false
// writes pedigree text.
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
        // The writing window lives only in this block, so it is gone before the second window
        // opens what it saved.
        CMainWindow writer;
        QVERIFY(writer.OpenDocument(Herd(QStringLiteral("source.csv")), 0));
        writer.RecordSet()->StopWorkThreads();
        path = dir.filePath(name);
        CRecordSet& set = *writer.RecordSet();
        // An empty result means that the save succeeded.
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
    // The comparison is case-sensitive, so "saved.BRW" has to be reported as "brw" in lower case,
    // while the two imported files must report something else.
    QCOMPARE(window.DocumentSuffix() == QStringLiteral("brw"), document);
}

// A file that cannot be loaded leaves the open document, its settings and its threads as they were.
void TestDocumentRoad::failedOpenKeepsTheDocument()
{
    const QString path = Herd(QStringLiteral("kept.csv"));
    // A weight set by this file shows later whether the settings survived; default settings would
    // not contain it.
    WriteFile(dir.filePath(QStringLiteral("kept-kvweights.txt")), "0.25\n");
    CMainWindow window;
    QVERIFY(window.OpenDocument(path, 0));
    // Compared by pointer below, so a document loaded again with the same content would not pass
    // for the kept one.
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

    // A second failure in the same window, this time for a file that does not exist. The questions
    // add up, hence 2 in the next check.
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
    // Ely has Fox as sire and Fox has Ely, so each is its own grandsire. The two lines follow a
    // sound pedigree, and the companion file keeps the wizard away, so the cycle is the only
    // obstacle.
    WriteFile(cycle, QByteArray(kPedigree) + "Ely,Fox,,M,2004/01/01\nFox,Ely,,M,2004/01/01\n");
    WriteFile(dir.filePath(QStringLiteral("cycle-pop.txt")), Companion());
    QList<int> threadsAtQuestion;
    // Replaces the fixture's responder to count the threads while a box is up, that is, in the
    // middle of the import; once OpenDocument returns they run again. It still fills questions,
    // which the checks below read.
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        questions.append(box->text());
        threadsAtQuestion.append(WorkQueueOf(*before)->StartedWorkThreadCount());
        // Answers No where that is offered, which refuses to go on with the cycle, and closes a
        // box that has no such button. The import then fails with a second box that reports the
        // error.
        if (QAbstractButton* button = box->button(QMessageBox::No))
            button->click();
        else
            box->close();
    });
    QVERIFY(!window.OpenDocument(cycle, 0));
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions.first().contains(QStringLiteral("A self parenting cycle")), qPrintable(questions.first()));
    QVERIFY2(questions.last().contains(QStringLiteral("Self parenting error")), qPrintable(questions.last()));
    // Only the count at the first box is checked, since that one appears while the import is still
    // under way.
    QCOMPARE(threadsAtQuestion.first(), 0);
    QCOMPARE(window.RecordSet(), before);
    QVERIFY(WorkQueueOf(*before)->StartedWorkThreadCount() > 0);
}

void TestDocumentRoad::cancelledWizardKeepsTheDocument()
{
    CMainWindow window;
    QVERIFY(window.OpenDocument(Herd(QStringLiteral("first.csv")), 0));
    const QSharedPointer<CRecordSet> before = window.RecordSet();
    // The empty companion text leaves the import without settings, so the wizard has to ask for
    // them.
    const QString path = Herd(QStringLiteral("wizard.csv"), QByteArray());
    CmnModalAnswerer answerer; // rejects the wizard
    QVERIFY(!window.OpenDocument(path, 0));
    QCOMPARE(answerer.seen, QStringList({QStringLiteral("CCmnImportCSVWizard")}));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet(), before);
    // Columns are remembered per file, and only for an import that went through: a cancelled
    // wizard must leave no entry for this path.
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
    // The whole list is compared, so an additional message about Ghost would fail the test, and so
    // would a change of order.
    QCOMPARE(MessageLines(window), expected);
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the dock would appear along with the window.
    QVERIFY(window.MessagesDock()->isVisibleTo(&window));
}

void TestDocumentRoad::samplesOpen()
{
    for (const QString& name : {QStringLiteral("smallkennel"), QStringLiteral("closedflock"),
                               QStringLiteral("horsestud")}) {
        // Each sample gets a new window, so title, messages and path cannot come from the sample
        // before.
        CMainWindow window;
        CmnModalAnswerer answerer;
        QVERIFY2(window.OpenDocument(QStringLiteral(":/inbuiltsample/%1.csv").arg(name), CMainWindow::kOpenSample),
                 qPrintable(name + ": " + questions.join('\n')));
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
        QVERIFY2(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")), qPrintable(name));
        QVERIFY2(MessageLines(window).isEmpty(), qPrintable(MessageLines(window).join('\n')));
        QVERIFY(window.RecordSet()->IndividualCount() > 30);
        QCOMPARE(window.windowTitle(), QStringLiteral("Brindlow - Example"));
        // A sample is opened from the program's resources, so it must leave neither a document
        // path nor an entry among the recent files.
        QVERIFY(window.DocumentPath().isEmpty());
        QVERIFY(window.RecentFiles().isEmpty());
    }
}

QTEST_MAIN(TestDocumentRoad)
#include "tst_documentroad.moc"
