/*
 * Checks that printing from the preview, or through CmnPrintToFile and CmnPrintAsChosen, ends
 * either in a complete new file or with the old one untouched. Where the dialog is tested,
 * RunPrint shows it, which paints the preview, and triggers its print action; TestPreviewDialog
 * supplies the file name, PrintTestOwner paints the pages and notes whether a pass was a preview,
 * and the responder set by Answer records and ends the message boxes. PathOverride decides which
 * PostScript converter can be found. Several tests list the whole shared folder, so a test removes
 * the files it made there.
 */
#include "NotAFileTarget.h"
#include "PrintTestOwner.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnMessageBox.h"
#include "CmnPrintFile.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewWidgetEx.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Answers the export file dialog with a preset name (empty: Cancel) and remembers what it was asked.
class TestPreviewDialog : public CCmnPrintPreviewDialogEx
{
public:
    using CCmnPrintPreviewDialogEx::CCmnPrintPreviewDialogEx;

    QString answer;
    QStringList asked; // title, suffix, start name

protected:
    QString AskExportFileName(const QString& title, const QString& suffix, const QString& startName) override
    {
        asked = QStringList{title, suffix, startName};
        return answer;
    }
};

// A file that cannot be opened reads like an empty one; the tests compare with known contents, so
// either fails them.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A void function because QVERIFY and QCOMPARE return without a value. A failure here ends only
// this helper, though QtTest still marks the test as failed.
void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Closing flushes the buffer, so a converter script is complete before it becomes executable.
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// Asks pdfinfo for the count, so the PDF is judged by an independent program. A line such as
// "Pages:   4" gives 4; a program that cannot start, runs over 20 seconds, exits with an error or
// prints no such line gives -1, which matches no expected count.
int PdfPageCount(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return -1;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Sets PATH for its lifetime.
class PathOverride
{
public:
    // The old value is taken in the initializer, before the body replaces it. The destructor
    // restores it even when a failed check returns early from the test.
    explicit PathOverride(const QString& path) : saved(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~PathOverride() { qputenv("PATH", saved); }

private:
    QByteArray saved;
};

} // namespace

class TestCmnPrintFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs init and cleanup around every test function and every data row.
    void init();
    void cleanup();
    void pdfHasEveryPage();
    void cancelLeavesTheFileAndThePreview();
    void nameWithoutSuffixAsksBeforeReplacing_data();
    void nameWithoutSuffixAsksBeforeReplacing();
    void incompleteOutputKeepsTheOldFile();
    void unwritableFolder();
    void notAFileIsLeftAlone_data();
    void notAFileIsLeftAlone();
    void postScriptWithPdftops();
    void postScriptWithGhostscript();
    void postScriptWithoutConverter();
    void failingConverterKeepsTheOldFile();
    void converterTimeLimit();

private:
    void Answer(bool replace);
    void RunPrint(TestPreviewDialog& dialog);

    QTemporaryDir dir;
    QStringList messages;
};

void TestCmnPrintFile::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("BrindlowTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cmnprintfile"));
    CmnCreateAppSettings();
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
    QVERIFY(dir.isValid());
    // A failure in initTestCase keeps QtTest from running the tests, so the absence is reported
    // once and not as wrong page counts.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdfinfo (poppler-utils) is missing: run scripts/deps.sh");
}

void TestCmnPrintFile::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnPrintFile::init()
{
    messages.clear();
    CmnGetAppSettings()->dontAskAgainResults.clear();
    Answer(false);
}

void TestCmnPrintFile::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
}

void TestCmnPrintFile::Answer(bool replace)
{
    // Every box is ended here, as an unanswered one could hold up the test. The text is noted
    // first, then Yes is clicked where that was asked for and the box has such a button; a box
    // without one is closed. The order in messages is the order of the boxes.
    CmnSetMessageBoxResponder([this, replace](CCmnMessageBoxEx* box) {
        messages.append(box->text());
        if (replace && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            box->close();
    });
}

void TestCmnPrintFile::RunPrint(TestPreviewDialog& dialog)
{
    dialog.show();
    // The trigger runs the print to its end before it returns, so the callers can check files and
    // messages straight away.
    dialog.findChild<QAction*>(QStringLiteral("m_pAction_Print"))->trigger();
}

void TestCmnPrintFile::pdfHasEveryPage()
{
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    // The path is taken on purpose: the page count below can only come from a file that replaced
    // this one.
    WriteFile(path, "old contents");
    PrintTestOwner owner(4);
    CCmnPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(dir.filePath(QStringLiteral("start.pdf")));
    TestPreviewDialog dialog(15, &printer);
    dialog.SetDocumentName(QStringLiteral("Pedigree"));
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.answer = path;
    RunPrint(dialog);
    QCOMPARE(dialog.asked, (QStringList{"Export to PDF", "pdf", dir.filePath(QStringLiteral("start.pdf"))}));
    // One pass with the preview flag and one without: the output is painted anew, not copied from
    // the preview.
    QCOMPARE(owner.previewModes, (QList<bool>{true, false}));
    QCOMPARE(PdfPageCount(path), 4);
    QCOMPARE(printer.outputFileName(), path);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Only the offer to view the file; no temporary file is left behind.
    QCOMPARE(messages, QStringList(QStringLiteral("Would you like to view the file you just created?")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("pages.pdf")));
    QFile::remove(path);
}

void TestCmnPrintFile::cancelLeavesTheFileAndThePreview()
{
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    WriteFile(path, "old contents");
    PrintTestOwner owner(2);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(path);
    TestPreviewDialog dialog(15, &printer);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    RunPrint(dialog);
    QCOMPARE(dialog.asked.value(2), path);
    QCOMPARE(ReadFile(path), QByteArray("old contents"));
    // Only the preview pass: a cancelled name ends the print before the owner is asked again.
    QCOMPARE(owner.previewModes, QList<bool>{true});
    QVERIFY(dialog.isVisible());
    QVERIFY(messages.isEmpty());
    QFile::remove(path);
}

void TestCmnPrintFile::nameWithoutSuffixAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("keep") << false;
    QTest::newRow("replace") << true;
}

void TestCmnPrintFile::nameWithoutSuffixAsksBeforeReplacing()
{
    QFETCH(bool, replace);
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    WriteFile(path, "old contents");
    Answer(replace);
    PrintTestOwner owner(3);
    TestPreviewDialog dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    // The suffix is added after the name has been answered, so the question is about chart.pdf, a
    // name AskExportFileName never returned.
    dialog.answer = dir.filePath(QStringLiteral("chart"));
    RunPrint(dialog);
    QVERIFY(!messages.isEmpty());
    QVERIFY2(messages.first().contains(QStringLiteral("chart.pdf already exists")), qPrintable(messages.first()));
    if (replace) {
        QCOMPARE(PdfPageCount(path), 3);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(ReadFile(path), QByteArray("old contents"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(dialog.isVisible());
    }
    QFile::remove(path);
}

void TestCmnPrintFile::incompleteOutputKeepsTheOldFile()
{
    const QString path = dir.filePath(QStringLiteral("broken.pdf"));
    WriteFile(path, "old contents");
    PrintTestOwner owner(2);
    TestPreviewDialog dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.answer = path;
    // Shown here while the owner still has two pages; the show in RunPrint then paints no second
    // preview.
    dialog.show();
    // The owner fails to paint anything for the real output.
    owner.pages = 0;
    RunPrint(dialog);
    QCOMPARE(ReadFile(path), QByteArray("old contents"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("Failed to save to '%1'").arg(path)), qPrintable(messages.first()));
    QVERIFY(dialog.isVisible());
    // Hidden files are listed as well, so a leftover temporary file would be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("broken.pdf")));
    QFile::remove(path);
}

void TestCmnPrintFile::unwritableFolder()
{
    if (geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    QTemporaryDir locked;
    const QString path = locked.filePath(QStringLiteral("locked.pdf"));
    WriteFile(path, "old contents");
    // The folder loses its write permission while the file keeps its own, so the refusal has to
    // come from the folder, where no new file can be made.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    PrintTestOwner owner(1);
    TestPreviewDialog dialog(15, nullptr);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.answer = path;
    RunPrint(dialog);
    // Restored before the checks: a failed one returns at once, and the folder could then not be
    // emptied when QTemporaryDir deletes it.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(ReadFile(path), QByteArray("old contents"));
    QCOMPARE(owner.previewModes, QList<bool>{true});
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith(QStringLiteral("Failed to save to")));
}

void TestCmnPrintFile::notAFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chosenInPrintDialog"); // else saved as PDF or PostScript
    QTest::addColumn<ENotAFile>("notAFile");
    // Each kind gives three rows: PDF and PostScript through CmnPrintToFile, and the file chosen
    // in the print dialog through CmnPrintAsChosen.
    for (const auto& kind : NotAFileKinds()) {
        QTest::addRow("pdf, %s", kind.second) << "taken.pdf" << false << kind.first;
        QTest::addRow("PostScript, %s", kind.second) << "taken.ps" << false << kind.first;
        QTest::addRow("print dialog's file, %s", kind.second) << "taken.pdf" << true << kind.first;
    }
}

// A name taken by a FIFO, a device or a folder is refused before anything is painted, and stays as it was: the
// file would replace it.
void TestCmnPrintFile::notAFileIsLeftAlone()
{
    QFETCH(QString, name);
    QFETCH(bool, chosenInPrintDialog);
    QFETCH(ENotAFile, notAFile);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    MAKE_NOT_A_FILE(notAFile, path);
    PrintTestOwner owner(1);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    QString error;
    // CmnPrintAsChosen reads the file name from the printer, while CmnPrintToFile is given the
    // path and whether to write PostScript, here taken from the .ps ending.
    if (chosenInPrintDialog) {
        printer.setOutputFileName(path);
        error = CmnPrintAsChosen(&printer, [&owner](QPrinter* p) {
            owner.Paint(p);
            return true;
        });
    } else {
        error = CmnPrintToFile(&printer, path, name.endsWith(QLatin1String(".ps")),
                               [&owner](QPrinter* p) { owner.Paint(p); });
    }
    // arg() replaces every %1, so the path appears twice in the message.
    QCOMPARE(error, QStringLiteral("Failed to save to '%1': %1 is not a file").arg(QDir::toNativeSeparators(path)));
    QVERIFY2(owner.previewModes.isEmpty(), "painted for a file that cannot be made");
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // QDir::System is needed to list FIFOs and devices; without it they would be left out.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

void TestCmnPrintFile::postScriptWithPdftops()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftops")).isEmpty())
        QFAIL("pdftops (poppler-utils) is missing: run scripts/deps.sh");
    const QString path = dir.filePath(QStringLiteral("pages.ps"));
    PrintTestOwner owner(3);
    CCmnPrinter printer(QPrinter::HighResolution);
    // The flag on the printer is what turns the dialog's title and suffix to PostScript.
    printer.SetPostScriptOutput(true);
    TestPreviewDialog dialog(15, &printer);
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog, [&owner](QPrinter* p) { owner.Paint(p); });
    dialog.answer = path;
    RunPrint(dialog);
    QCOMPARE(dialog.asked.mid(0, 2), (QStringList{"Export to PostScript", "ps"}));
    const QByteArray bytes = ReadFile(path);
    QVERIFY(bytes.startsWith("%!PS"));
    QVERIFY(bytes.contains("%%Pages: 3"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(messages, QStringList(QStringLiteral("Would you like to view the file you just created?")));
    QFile::remove(path);
}

void TestCmnPrintFile::postScriptWithGhostscript()
{
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        QFAIL("gs (ghostscript) is missing: run scripts/deps.sh");
    QTemporaryDir bin;
    // The folder holds nothing but a link to gs, so a pdftops on the system cannot be chosen.
    QVERIFY(QFile::link(gs, bin.filePath(QStringLiteral("gs"))));
    // Declared after the folder, so PATH is restored before the folder is deleted.
    PathOverride path(bin.path());
    QCOMPARE(CmnFindPostScriptConverter(), bin.filePath(QStringLiteral("gs")));

    const QString target = dir.filePath(QStringLiteral("ghost.ps"));
    PrintTestOwner owner(2);
    CCmnPrinter printer(QPrinter::ScreenResolution);
    printer.SetPostScriptOutput(true);
    // An empty string reports success.
    QCOMPARE(CmnPrintToFile(&printer, target, true, [&owner](QPrinter* p) { owner.Paint(p); }), QString());
    const QByteArray bytes = ReadFile(target);
    QVERIFY(bytes.startsWith("%!PS"));
    QVERIFY(bytes.contains("%%Pages: 2"));
    QFile::remove(target);
}

void TestCmnPrintFile::postScriptWithoutConverter()
{
    QTemporaryDir empty;
    PathOverride path(empty.path());
    const QString target = dir.filePath(QStringLiteral("none.ps"));
    const QString existing = dir.filePath(QStringLiteral("existing.ps"));
    WriteFile(existing, "old contents");
    const QString expected = QStringLiteral(
        "PostScript needs pdftops (poppler-utils) or Ghostscript; neither was found. Save as PDF instead.");
    // Once for a free name and once for a taken one. Both runs lie in one test, so init does not
    // clear the messages in between.
    for (const QString& name : {target, existing}) {
        messages.clear();
        PrintTestOwner owner(2);
        CCmnPrinter printer(QPrinter::ScreenResolution);
        printer.SetPostScriptOutput(true);
        TestPreviewDialog dialog(15, &printer);
        connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog,
                [&owner](QPrinter* p) { owner.Paint(p); });
        dialog.answer = name;
        RunPrint(dialog);
        // Exactly one box, so a taken name raises no question about replacing when nothing can be
        // written.
        QCOMPARE(messages, QStringList(expected));
        // The lack of a converter is noticed before the real output is painted.
        QCOMPARE(owner.previewModes, QList<bool>{true});
        QVERIFY(dialog.isVisible());
    }
    QVERIFY(!QFile::exists(target));
    QCOMPARE(ReadFile(existing), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("existing.ps")));
    QFile::remove(existing);
}

void TestCmnPrintFile::failingConverterKeepsTheOldFile()
{
    QTemporaryDir bin;
    // A pdftops that fails. It uses only the absolute /bin/sh and the shell's built-in echo and
    // exit, as PATH is about to hold just this folder. The exit code and the text on stderr both
    // have to reach the message.
    WriteFile(bin.filePath(QStringLiteral("pdftops")), "#!/bin/sh\necho 'Syntax Error: broken' >&2\nexit 3\n", true);
    PathOverride path(bin.path());
    const QString target = dir.filePath(QStringLiteral("failed.ps"));
    WriteFile(target, "old contents");
    CCmnPrinter printer(QPrinter::ScreenResolution);
    PrintTestOwner owner(1);
    const QString error = CmnPrintToFile(&printer, target, true, [&owner](QPrinter* p) { owner.Paint(p); });
    QVERIFY2(error.startsWith(QStringLiteral("Failed to save to '%1'").arg(target)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("exit code 3")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Syntax Error: broken")), qPrintable(error));
    QCOMPARE(ReadFile(target), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("failed.ps")));
    QFile::remove(target);
}

void TestCmnPrintFile::converterTimeLimit()
{
    QTemporaryDir bin;
    // The absolute path is needed as PATH is replaced below. exec puts sleep in the place of the
    // shell, so ending the process ends the sleep and leaves no child behind.
    WriteFile(bin.filePath(QStringLiteral("pdftops")), "#!/bin/sh\nexec /bin/sleep 30\n", true);
    PathOverride path(bin.path());
    QElapsedTimer timer;
    timer.start();
    // The script ignores its arguments, so no in.pdf has to be made. The limit is 1000 ms.
    const QString error = CmnConvertPdfToPostScript(dir.filePath(QStringLiteral("in.pdf")),
                                                    dir.filePath(QStringLiteral("out.ps")), 1000);
    QVERIFY2(error.contains(QStringLiteral("did not finish")), qPrintable(error));
    // Well above the one second limit for slow machines, yet below the script's 30 seconds, so
    // waiting for the script to end would fail.
    QVERIFY(timer.elapsed() < 20000);
}

QTEST_MAIN(TestCmnPrintFile)
#include "tst_cmnprintfile.moc"
