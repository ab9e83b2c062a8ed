/*
 * Follows an application's start from the command line through the welcome window to the file
 * dialog, and also checks the exit code and the loading of help definitions. TestWindow notes each
 * overridden call in a list and CmnModalAnswerer notes and answers the modal windows, so the tests
 * compare lists of what happened. Settings go to a temporary folder chosen in initTestCase().
 * Around each test, init() creates empty settings and cleanup() deletes them and runs the setup
 * again, because tests change both the settings and the application info.
 */
#include "CmnModalAnswerer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnEnumSelectDialog.h"
#include "CmnMainWindowEx.h"
#include "CmnMessageBox.h"
#include "CmnRunApplication.h"
#include "CmnSetup.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The constructor's flags decide which actions exist, and through them which choices the welcome
// window can offer.
class TestWindow : public CCmnMainWindowEx
{
public:
    explicit TestWindow(bool withOpen = true, bool withExamples = true)
    {
        if (withOpen)
            CreateOpenAction(QStringLiteral("Open..."), QString(), QString(), QString());
        if (!withExamples)
            return;
        auto* examples = new QAction(QStringLiteral("Examples..."), this);
        connect(examples, &QAction::triggered, [this] { calls.append(QStringLiteral("examples")); });
        AddFileAction(examples, QStringLiteral("Open a sample (inbuilt) pedigree file"));
        // Has no description, and so gets no line in the welcome window: welcomeChoices() expects
        // the list without it.
        AddFileAction(new QAction(QStringLiteral("Quiet..."), this), QString());
    }

    bool OpenDocument(const QString& path, unsigned flags) override
    {
        calls.append(QStringLiteral("open ") + path);
        return openSucceeds;
    }
    void SaveWindowSettings() override { calls.append(QStringLiteral("save settings")); }

    // False from the start, so a recorded open counts as failed and the tests see what the start
    // does next.
    bool openSucceeds = false;
    QStringList calls;

protected:
    // The empty name is what a cancelled file dialog gives; no real dialog opens to hold up the
    // test.
    QString AskOpenFileName() override
    {
        calls.append(QStringLiteral("ask open"));
        return QString();
    }
};

// The welcome window's choices, then picks the choice and ticks the check box as told.
CmnModalAnswerer::Answer WelcomeAnswer(QStringList* choices, int pick, bool dontShow)
{
    // Copies the pointer, not the list, so the caller's list must outlive the answerer that holds
    // this function.
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<CCmnEnumRadioSelectDialog*>(modal);
        // On failure this leaves only the lambda, before the dialog is accepted.
        QVERIFY(dialog);
        choices->clear();
        for (const CmnEnumChoice& choice : dialog->Choices())
            choices->append(choice.text);
        // The title goes in last, so one comparison covers it too: with three choices it is the
        // fourth entry.
        choices->append(dialog->windowTitle());
        // Counts from zero in the order of the choices, and must lie within them.
        dialog->RadioButtons().at(pick)->setChecked(true);
        if (auto* box = dialog->findChild<CCmnCheckBox*>())
            box->setChecked(dontShow);
        dialog->accept();
    };
}

} // namespace

class TestCmnRunApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void welcomeChoices();
    void newDocumentChoice();
    void rememberedAnswerSkipsWelcome();
    void failingLastFileShowsWelcomeAgain();
    void nothingToOfferAsksForFile();
    void exitCode_data();
    void exitCode();
    void whatsThisFile();

private:
    QTemporaryDir settingsDir;
    // Kept as a member because cleanup() needs it again after each test.
    CmnAppInfo info;
};

void TestCmnRunApplication::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    // Has to precede the first QSettings object, as existing ones keep the path they were made
    // with.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    info.SetProductName(QStringLiteral("Brindlow"));
    info.AddTextFileType();
    info.AddDocumentFileType(QStringLiteral("brw"));
    info.SetDocumentExtension(QStringLiteral("brw"));
    info.welcome = 1;
    // Becomes part of the choices' wording, as in "Open an existing pedigree file".
    info.documentWord = QStringLiteral("pedigree file");
    CmnSetupApplication(info);
}

void TestCmnRunApplication::init()
{
    // Cleared before the settings object is made, so that it cannot pick up an answer remembered
    // by an earlier test.
    QSettings().clear();
    CmnCreateAppSettings();
    // A message box, for instance after a failed open, is closed at once and does not wait for a
    // user.
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) { box->close(); });
}

void TestCmnRunApplication::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
    CmnDeleteAppSettings();
    // nothingToOfferAsksForFile() changes the application info in place, so the setup is repeated
    // before the next test.
    CmnSetupApplication(info);
}

void TestCmnRunApplication::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("handled");

    // Extensions match whatever their case, for text files here and for documents in the next row.
    QTest::newRow("upper-case csv") << QStringList{"brindlow", "herd.CSV"} << true;
    QTest::newRow("document") << QStringList{"brindlow", "/data/herd.Brw"} << true;
    // Only the last suffix counts, and here that is "bak".
    QTest::newRow("backup of a document") << QStringList{"brindlow", "herd.brw.bak"} << false;
    QTest::newRow("no argument") << QStringList{"brindlow"} << false;
    // The first entry is the program's name, so "notes" is the one examined; the text file after
    // it is not looked at.
    QTest::newRow("only the second argument counts") << QStringList{"brindlow", "notes", "herd.txt"} << false;
}

void TestCmnRunApplication::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, handled);
    TestWindow window;
    QCOMPARE(CmnOpenCommandLineDocument(window, arguments), handled);
    // A document that fails to open still counts as handled.
    QCOMPARE(window.calls, handled ? QStringList{"open " + arguments.at(1)} : QStringList{});

    // The whole start: a handled argument is all there is, anything else gets the welcome window (here
    // cancelled, which opens nothing).
    TestWindow starting;
    CmnModalAnswerer answerer;
    CmnOpenStartDocument(starting, arguments);
    QCOMPARE(answerer.seen, handled ? QStringList{} : QStringList{"CCmnEnumRadioSelectDialog"});
    // A handled document is opened once and nothing follows it, even though the open failed.
    QCOMPARE(starting.calls, window.calls);
}

void TestCmnRunApplication::welcomeChoices()
{
    TestWindow window;
    // Makes the last file the first choice, shown by its name without the folder.
    window.AddToRecentFiles(QStringLiteral("/data/old herd.brw"));
    QStringList choices;
    // Choice 1 is the sample, whose action is triggered. The tick is then stored as Ok, which the
    // next start finds.
    CmnModalAnswerer answerer({WelcomeAnswer(&choices, 1, true)});
    CmnRunWelcomeSequence(window);
    QCOMPARE(choices, (QStringList{"Open the file you used last [old herd.brw]",
                                   "Open a sample (inbuilt) pedigree file", "Open an existing pedigree file",
                                   "Brindlow - Welcome"}));
    QCOMPARE(window.calls, QStringList{"examples"});
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(kCmnWelcomeMessageId), int(QMessageBox::Ok));

    // The next start goes straight to the fallback, which asks for a file.
    TestWindow next;
    CmnModalAnswerer none;
    CmnRunWelcomeSequence(next);
    QCOMPARE(none.seen, QStringList{});
    QCOMPARE(next.calls, QStringList{"ask open"});
}

void TestCmnRunApplication::newDocumentChoice()
{
    // Built without the examples action, so New and Open are the only choices left.
    struct NewWindow : TestWindow
    {
        NewWindow() : TestWindow(true, false) { SetNewAction(new QAction(QStringLiteral("New"), this)); }
        bool NewDocument() override
        {
            calls.append(QStringLiteral("new"));
            return true;
        }
    } window;
    QStringList choices;
    // The New choice is the one selected at first; the answer keeps it.
    CmnModalAnswerer answerer({[&choices](QWidget* modal) {
        auto* dialog = qobject_cast<CCmnEnumRadioSelectDialog*>(modal);
        QVERIFY(dialog);
        for (const CmnEnumChoice& choice : dialog->Choices())
            choices.append(choice.text);
        QVERIFY(dialog->RadioButtons().first()->isChecked());
        dialog->accept();
    }});
    CmnRunWelcomeSequence(window);
    QCOMPARE(choices, (QStringList{"Create a new pedigree file", "Open an existing pedigree file"}));
    QCOMPARE(window.calls, QStringList{"new"});
    // The action given to SetNewAction() leads to the same NewDocument() as the welcome choice,
    // hence the second entry.
    window.NewAction()->trigger();
    QCOMPARE(window.calls, (QStringList{"new", "new"}));
}

void TestCmnRunApplication::rememberedAnswerSkipsWelcome()
{
    // The same value that a ticked check box stores, set here without showing the window.
    CmnGetAppSettings()->SetDontAskAgainResult(kCmnWelcomeMessageId, QMessageBox::Ok);
    TestWindow window;
    CmnModalAnswerer answerer;
    CmnRunWelcomeSequence(window);
    QCOMPARE(answerer.seen, QStringList{});
    QCOMPARE(window.calls, QStringList{"ask open"});
}

void TestCmnRunApplication::failingLastFileShowsWelcomeAgain()
{
    TestWindow window;
    window.AddToRecentFiles(QStringLiteral("/data/gone.brw"));
    QStringList first;
    QStringList second;
    // The first pass picks the last file, which fails to open, and so the window comes back. The
    // second picks index 2, after the last file and the sample: the existing file.
    CmnModalAnswerer answerer({WelcomeAnswer(&first, 0, true), WelcomeAnswer(&second, 2, false)});
    CmnRunWelcomeSequence(window);
    // There is no third window: the empty name from the file dialog ends the sequence.
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(window.calls, (QStringList{"open /data/gone.brw", "ask open"}));
    // The check box of the failed pass is not evaluated.
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(kCmnWelcomeMessageId), 0);
}

void TestCmnRunApplication::nothingToOfferAsksForFile()
{
    // Has no actions and no recent file, so there is no choice to show and the call must return
    // without a modal window.
    CCmnMainWindowEx window;
    CmnModalAnswerer answerer;
    CmnRunWelcomeSequence(window);
    QCOMPARE(answerer.seen, QStringList{});

    // Reopening the last file is tried once; a file that keeps failing falls through to the file dialog.
    CmnGetAppInfo()->reopenLast = true;
    TestWindow reopening(false, false);
    // The root folder exists but is no document, and OpenDocument() reports failure for it anyway.
    reopening.AddToRecentFiles(QStringLiteral("/"));
    CmnModalAnswerer noDialog;
    CmnRunWelcomeSequence(reopening);
    // Counts this one entry, so other calls in the list do not matter.
    QCOMPARE(reopening.calls.count(QStringLiteral("open /")), 1);
}

void TestCmnRunApplication::exitCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("clean exit saves the window settings") << 0 << QStringList{"save settings"};
    QTest::newRow("other exit codes skip them") << 3 << QStringList{};
}

void TestCmnRunApplication::exitCode()
{
    QFETCH(int, code);
    // Keeps the welcome window away, which would otherwise need an answer.
    CmnGetAppSettings()->SetDontAskAgainResult(kCmnWelcomeMessageId, QMessageBox::Ok);
    // Without an Open action the fallback asks for no file, so the expected lists hold nothing but
    // the saving of settings.
    TestWindow window(false);
    // Queued ahead because the next call blocks. Exit only acts on a running event loop, and the
    // timer cannot fire before there is one.
    QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
    QCOMPARE(CmnRunApplication(*qApp, window), code);
    QTEST(window.calls, "calls");
    // The window was shown by the run and is still open after it: leaving the loop does not close
    // it.
    QVERIFY(window.isVisible());
}

void TestCmnRunApplication::whatsThisFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defs.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The key runs up to the comma. The text after the comma is put behind the body, each piece
    // led by a space, which gives " <p>body</p> <p>more</p>".
    file.write("{begin Page.html:List,<p>more</p>}\n<p>body</p>\n{end}\n");
    // Closing writes out the buffered text before the loader opens the file.
    file.close();
    // The table is shared by the whole process; emptied here so that the size checked at the end
    // counts this one entry.
    CmnWhatsThisDefinitions().clear();
    CmnLoadWhatsThisDefinitions(path);
    QCOMPARE(CmnWhatsThisDefinitions().value(QStringLiteral("Page.html:List")),
             QStringLiteral(" <p>body</p> <p>more</p>"));
    // A missing file leaves the table as it was.
    CmnLoadWhatsThisDefinitions(dir.filePath(QStringLiteral("missing.txt")));
    QCOMPARE(CmnWhatsThisDefinitions().size(), 1);
}

QTEST_MAIN(TestCmnRunApplication)
#include "tst_cmnrunapplication.moc"
