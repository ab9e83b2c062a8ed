/*
 * Tests the main window base class: recent files, titles, saving, closing, menus, messages and the
 * stored window state. TestWindow replaces the document calls with ones that note what they were
 * given and answer from flags the tests set, so the logic under test runs without real documents.
 * Message boxes go to the responder that init installs and saveAs replaces; real modal dialogs go
 * to a CmnModalAnswerer. Settings live in a temporary directory and are cleared before each test,
 * because windows read what earlier ones have stored.
 */
#include "CmnModalAnswerer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnMainWindowEx.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnViewStates.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class TestWindow : public CCmnMainWindowEx
{
public:
    TestWindow()
    {
        CreateOpenAction(QStringLiteral("Open..."), QString(), QString(), QString());
        AddFileAction(new QAction(QStringLiteral("Examples..."), this), QStringLiteral("Open a sample"));
        // Close is created before Save, yet menusAndMessages finds it below Save As: the order of
        // these calls is not the order of the File menu.
        CreateCloseAction(QStringLiteral("Close..."), QString());
        CreateSaveActions(QStringLiteral("Save..."), QString(), QStringLiteral("Save As..."), QString(), QString(),
                          QString());
        FinishFileMenu();
        BuildHelpMenu();
        CreateMessagesDock();
    }

    bool IsDocumentOpen() const override { return open; }
    bool OpenDocument(const QString& path, unsigned) override
    {
        // Notes the path as it was passed in, which lets a test see whether a menu action hands
        // over an absolute one. The open flag stays as it is.
        opened.append(path);
        AddToRecentFiles(path);
        return true;
    }
    bool SaveDocument(const QString& path) override
    {
        saved.append(path);
        return true;
    }
    // Returning false means that the user cancelled; only after true does the value in save count.
    bool QuerySaveChanges(bool* save) override
    {
        ++queries;
        *save = wantSave;
        return !cancelQuery;
    }

    // Set by the tests themselves, since OpenDocument does not change it.
    bool open = false;
    bool wantSave = false;
    bool cancelQuery = false;
    // Makes AskSaveFileName show the base class's dialog instead of taking the next of
    // saveAnswers.
    bool realSaveDialog = false;
    int queries = 0;
    int saveQuestions = 0;
    // Names given in turn, one for each question. When they have run out the answer is an empty
    // name, which stands for a cancelled dialog.
    QStringList saveAnswers;
    QStringList opened;
    QStringList saved;

protected:
    QString AskSaveFileName() override
    {
        // Counted before the choice below, so questions that go to the real dialog count too.
        ++saveQuestions;
        if (realSaveDialog)
            return CCmnMainWindowEx::AskSaveFileName();
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

// The visible entries of a menu from top to bottom, with "-" for a separator. Hidden actions are
// left out, but a separator is listed whether visible or not.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts.append(QStringLiteral("-"));
        else if (action->isVisible())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

class TestCmnMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recentFilesKeepNewestFiveAbsolute();
    void recentFilesPersist();
    void title_data();
    void title();
    void saveAs_data();
    void saveAs();
    void saveDialogAsksBeforeOverwritingSuffixedName();
    void canCloseDocument_data();
    void canCloseDocument();
    void documentActions_data();
    void documentActions();
    void saveCommand_data();
    void saveCommand();
    void menusAndMessages();
    void windowStateStoredOnClose();
    void damagedWindowStatePlacesTheWindowAsNew();

private:
    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    QStringList messages;
};

void TestCmnMainWindow::initTestCase()
{
    QVERIFY(settingsDir.isValid() && workDir.isValid());
    // Has to come before the first QSettings object, so that the tests neither read nor change the
    // user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    CmnAppInfo info;
    // This name and the extension set below appear in the titles, file names and messages that the
    // tests expect.
    info.SetProductName(QStringLiteral("Brindlow"));
    info.AddTextFileType();
    info.AddDocumentFileType(QStringLiteral("brw"));
    info.SetDocumentExtension(QStringLiteral("brw"));
    CmnSetupApplication(info);
    CmnCreateAppSettings();
    // Relative names in the tests are made absolute against this directory, away from the place
    // the tests were started in.
    QDir::setCurrent(workDir.path());
}

void TestCmnMainWindow::init()
{
    QSettings().clear();
    messages.clear();
    // Notes the text and closes the box without pressing a button, so a question counts as not
    // agreed to.
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        messages.append(box->text());
        box->close();
    });
}

void TestCmnMainWindow::cleanup()
{
    // The responder holds a pointer to this object, so it is taken off after every test.
    CmnSetMessageBoxResponder(nullptr);
}

void TestCmnMainWindow::recentFilesKeepNewestFiveAbsolute()
{
    const QString dir = QDir::currentPath() + QLatin1Char('/');
    {
        // The block ends this window before the settings are set by hand below; otherwise its own
        // list, still waiting to be written, could replace that entry.
        TestWindow window;
        // Six files for five places: a.csv, the oldest, drops out, and the rest are listed newest
        // first.
        for (const char* name : {"a.csv", "b.csv", "c.csv", "d.csv", "e.csv", "f.csv"})
            window.OpenDocument(QString::fromLatin1(name), 0);
        const QStringList newestFive{dir + "f.csv", dir + "e.csv", dir + "d.csv", dir + "c.csv", dir + "b.csv"};
        QCOMPARE(window.RecentFiles(), newestFive);
        QCOMPARE(window.MostRecentFile(), dir + "f.csv");

        // Reopening the fourth entry through its menu action moves it to the front without a duplicate.
        QAction* fourth = window.RecentFileActions().at(3);
        // The text is the place in the list, marked as the shortcut key, and the file name without
        // its folder.
        QCOMPARE(fourth->text(), QStringLiteral("&4 c.csv"));
        fourth->trigger();
        QCOMPARE(window.opened.last(), dir + "c.csv");
        QCOMPARE(window.RecentFiles(), (QStringList{dir + "c.csv", dir + "f.csv", dir + "e.csv", dir + "d.csv",
                                                    dir + "b.csv"}));

        // Paths that differ only in letter case are two files on Linux.
        window.OpenDocument(QStringLiteral("C.csv"), 0);
        // C.csv joins c.csv at the front instead of replacing it.
        QCOMPARE(window.RecentFiles().mid(0, 2), (QStringList{dir + "C.csv", dir + "c.csv"}));
        QCOMPARE(window.RecentFileActions().first()->text(), QStringLiteral("&1 C.csv"));
        QCOMPARE(window.RecentFileActions().first()->data().toString(), dir + "C.csv");
    }

    // A one-entry list reads back from the settings file as a plain text.
    QSettings().setValue(QStringLiteral("mainwindow/mru"), QStringList{dir + "only.csv"});
    QCOMPARE(TestWindow().RecentFiles(), QStringList{dir + "only.csv"});
}

void TestCmnMainWindow::recentFilesPersist()
{
    // Newest first, so the second one is added first. Neither file exists, and both are listed all
    // the same.
    const QStringList files{QStringLiteral("/data/b.brw"), QStringLiteral("/data/a.brw")};
    {
        // The window must be gone before the file is read below, as the list may reach the disk
        // only then.
        TestWindow window;
        window.AddToRecentFiles(files.at(1));
        window.AddToRecentFiles(files.at(0));
        // The menu shows the list at once, while the settings file is written meanwhile.
        QCOMPARE(window.RecentFiles(), files);
        QCOMPARE(window.RecentFileActions().first()->data().toString(), files.at(0));
    }
    // Once the window is gone the file on the disk holds the last list, which the next window reads.
    QFile file(QSettings().fileName());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray text = file.readAll();
    // QSettings writes a list of texts on one line, with a comma and a blank between the entries.
    QVERIFY2(text.contains("/data/b.brw, /data/a.brw"), text.constData());
    TestWindow next;
    QCOMPARE(next.RecentFiles(), files);
    QCOMPARE(next.RecentFileActions().at(1)->text(), QStringLiteral("&2 a.brw"));
}

void TestCmnMainWindow::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("documentPath");

    const QString dir = QDir::currentPath() + QLatin1Char('/');
    // The title shows the file name alone, while the document path is made absolute.
    QTest::newRow("document") << "herds/herd.brw" << "" << true << "herd.brw - Brindlow" << dir + "herds/herd.brw";
    QTest::newRow("untitled") << "" << "" << true << "untitled.brw - Brindlow" << "";
    QTest::newRow("nothing open") << "" << "" << false << "Brindlow" << "";
    // A given title follows the product name, whereas a file name comes before it.
    QTest::newRow("given title") << "" << "Example" << true << "Brindlow - Example" << "";
}

void TestCmnMainWindow::title()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(bool, open);
    TestWindow window;
    // Set before SetDocumentFile, because the title depends on it: with no path and no title it is
    // "untitled.brw - Brindlow" when open and "Brindlow" when not.
    window.open = open;
    window.SetDocumentFile(path, title);
    QTEST(window.windowTitle(), "windowTitle");
    QTEST(window.DocumentPath(), "documentPath");
}

void TestCmnMainWindow::saveAs_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<int>("extensionMessages");
    // How the question about replacing a file is answered: true presses Yes, false closes the box.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("replaceQuestions");

    QTest::newRow("no extension") << QStringList{"herd"} << true << QStringList{"herd.brw"} << 0 << false << 0;
    // The extension is matched in any letter case and kept as typed, so no second one is added.
    QTest::newRow("upper-case extension") << QStringList{"herd.BRW"} << true << QStringList{"herd.BRW"} << 0
                                          << false << 0;
    // The wrong extension brings one message, and then the name is asked for again.
    QTest::newRow("wrong extension asks again") << QStringList{"herd.txt", "herd2.brw"} << true
                                                << QStringList{"herd2.brw"} << 1 << false << 0;
    QTest::newRow("cancelled") << QStringList{} << false << QStringList{} << 0 << false << 0;
    // A dialog that ignores its default suffix gives back the bare name of an existing document.
    QTest::newRow("existing document kept") << QStringList{"kept", "other"} << true << QStringList{"other.brw"} << 0
                                            << false << 1;
    // The same bare name as above, but answered with Yes: the suffixed name is saved without
    // asking for another.
    QTest::newRow("existing document replaced") << QStringList{"kept"} << true << QStringList{"kept.brw"} << 0
                                                << true << 1;
    // No question for a name given with its extension; only a name completed with the suffix is
    // checked here.
    QTest::newRow("existing document named in full") << QStringList{"kept.brw"} << true
                                                     << QStringList{"kept.brw"} << 0 << false << 0;
}

void TestCmnMainWindow::saveAs()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, replace);
    // A fresh directory for each row, so that kept.brw is the one file that exists.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Runs on every way out, including a failed check, which returns early. Declared after dir, it
    // runs before dir is destroyed, so the current directory has been left by the time it is
    // deleted.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    QFile kept(QStringLiteral("kept.brw"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    // Takes the place of the responder from init until cleanup. A box without a Yes button, such
    // as a plain message, is closed in both cases.
    CmnSetMessageBoxResponder([this, replace](CCmnMessageBoxEx* box) {
        messages.append(box->text());
        if (replace && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else
            box->close();
    });

    TestWindow window;
    window.open = true;
    window.saveAnswers = answers;
    QTEST(window.SaveAs(), "result");
    QTEST(window.saved, "saved");
    QFETCH(int, extensionMessages);
    // Compares the whole text, so a change in the wording shows up here as a count of 0.
    QCOMPARE(messages.count(QStringLiteral("<p>You must use the file extension 'brw' when saving.</p>")),
             extensionMessages);
    // QTEST needs exactly the column's type, and count() does not return int in every Qt version.
    QTEST(int(messages.count(QStringLiteral("<p>kept.brw already exists.</p><p>Do you want to replace it?</p>"))),
          "replaceQuestions");
}

void TestCmnMainWindow::saveDialogAsksBeforeOverwritingSuffixedName()
{
    // The name typed below has no extension, so the dialog meets this file only once it has added
    // the default suffix.
    QFile existing(workDir.filePath(QStringLiteral("herd.brw")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    TestWindow window;
    window.open = true;
    window.realSaveDialog = true;
    QString question;
    CmnModalAnswerer answerer({[this](QWidget* modal) {
                                   auto* dialog = qobject_cast<QFileDialog*>(modal);
                                   QVERIFY(dialog);
                                   dialog->setDirectory(workDir.path());
                                   // The object name of the name field in Qt's own file dialog.
                                   auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                   QVERIFY(edit);
                                   edit->setText(QStringLiteral("herd"));
                                   // Queued, so that the answerer's Check has returned before
                                   // accept opens the question in an event loop of its own. Called
                                   // directly, the question would open inside Check, which has to
                                   // run again to answer it.
                                   QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                               },
                               [&question](QWidget* modal) {
                                   auto* box = qobject_cast<QMessageBox*>(modal);
                                   QVERIFY(box);
                                   question = box->text();
                                   // Ends the question with No, which leads back to the file
                                   // dialog, still open.
                                   box->done(QMessageBox::No);
                               }});
    QVERIFY(!window.SaveAs());
    // Once the question is gone the file dialog is the active modal window again and is seen a
    // second time. No answer is left for it, so it is rejected and SaveAs returns false.
    QCOMPARE(answerer.seen, (QStringList{"QFileDialog", "QMessageBox", "QFileDialog"}));
    QVERIFY2(question.contains(QStringLiteral("herd.brw")), qPrintable(question));
    QVERIFY(window.saved.isEmpty());
}

void TestCmnMainWindow::canCloseDocument_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("queries");
    QTest::addColumn<QStringList>("saved");

    // With nothing open the window may close without a query.
    QTest::newRow("nothing open") << false << false << false << true << 0 << QStringList{};
    // A cancelled query is the one case here that keeps the document open, and it saves nothing.
    QTest::newRow("cancelled") << true << true << false << false << 1 << QStringList{};
    QTest::newRow("discard") << true << false << false << true << 1 << QStringList{};
    // The document has a file of its own, so it is saved there, under its absolute path, with no
    // question about the name.
    QTest::newRow("save") << true << false << true << true << 1
                          << QStringList{QDir::currentPath() + QStringLiteral("/open.brw")};
}

void TestCmnMainWindow::canCloseDocument()
{
    QFETCH(bool, open);
    QFETCH(bool, cancel);
    QFETCH(bool, save);
    TestWindow window;
    window.open = open;
    window.cancelQuery = cancel;
    window.wantSave = save;
    window.SetDocumentFile(QStringLiteral("open.brw"));
    QTEST(window.CanCloseDocument(), "result");
    QTEST(window.queries, "queries");
    QTEST(window.saved, "saved");
    QVERIFY(messages.isEmpty());
}

void TestCmnMainWindow::documentActions_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("saveEnabled");

    QTest::newRow("closed") << false << "herd.brw" << false;
    // The upper-case extension still counts as the document's own.
    QTest::newRow("document") << true << "herd.BRW" << true;
    // Save asks for a file where the document has none of its own yet.
    QTest::newRow("imported") << true << "herd.csv" << true;
    QTest::newRow("untitled") << true << "" << true;
}

void TestCmnMainWindow::documentActions()
{
    QFETCH(bool, open);
    QFETCH(QString, path);
    TestWindow window;
    window.open = open;
    window.SetDocumentFile(path);
    // The test sets the flag directly, so the actions have to be brought up to date by hand.
    window.UpdateDocumentActions();
    QTEST(window.SaveAction()->isEnabled(), "saveEnabled");
    // These two depend on the open document alone, whatever its path.
    QCOMPARE(window.SaveAsAction()->isEnabled(), open);
    QCOMPARE(window.CloseAction()->isEnabled(), open);
}

void TestCmnMainWindow::saveCommand_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<int>("questions");

    QTest::newRow("untitled asks for a name") << "" << QStringList{"flock"} << QStringList{"flock.brw"} << 1;
    QTest::newRow("untitled, cancelled") << "" << QStringList{} << QStringList{} << 1;
    // A .csv file can be opened but is not a document, so Save behaves like Save As.
    QTest::newRow("imported asks for a name") << "herd.csv" << QStringList{"flock.brw"} << QStringList{"flock.brw"}
                                              << 1;
    // The answer offered must remain unused: Save writes to the document's own file and asks
    // nothing.
    QTest::newRow("document saves in place") << "herd.brw" << QStringList{"other.brw"}
                                             << QStringList{"@herd.brw"} << 0;
}

void TestCmnMainWindow::saveCommand()
{
    QFETCH(QString, path);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, saved);
    TestWindow window;
    window.open = true;
    window.SetDocumentFile(path);
    window.UpdateDocumentActions();
    window.saveAnswers = answers;
    // Triggering a disabled action does nothing, so this check separates a disabled action from a
    // failed save.
    QVERIFY(window.SaveAction()->isEnabled());
    window.SaveAction()->trigger();
    // "@" marks the document's own file, made absolute.
    for (QString& name : saved) {
        if (name.startsWith(QLatin1Char('@')))
            name = QFileInfo(name.mid(1)).absoluteFilePath();
    }
    QCOMPARE(window.saved, saved);
    QTEST(window.saveQuestions, "questions");
    QVERIFY(messages.isEmpty());
}

void TestCmnMainWindow::menusAndMessages()
{
    TestWindow window;
    // Opening one file gives the menu its "&1 herd.csv" entry.
    window.OpenDocument(QStringLiteral("herd.csv"), 0);
    QCOMPARE(MenuTexts(window.FileMenu()), (QStringList{"Open...", "Examples...", "-", "Save...", "Save As...", "-",
                                                        "Close...", "-", "&1 herd.csv", "-", "Exit"}));
    QVERIFY(window.HelpMenu()->actions().contains(window.WhatsThisAction()));
    QCOMPARE(window.WhatsThisAction()->shortcut(), QKeySequence(Qt::SHIFT + Qt::Key_F1));
    QVERIFY(window.ViewMenu()->actions().contains(window.MessagesDock()->toggleViewAction()));

    // isHidden rather than isVisible: the window is not shown in this test, and a child of a
    // window that is not shown never counts as visible.
    QVERIFY(window.MessagesDock()->isHidden());
    // An empty list must not bring up the dock.
    window.AddMessages({}, true);
    QVERIFY(window.MessagesDock()->isHidden());
    window.AddMessages({QStringLiteral("Rowan is named both as a sire and as a dam")}, true);
    QVERIFY(!window.MessagesDock()->isHidden());
    QCOMPARE(window.MessagesList()->count(), 1);
    window.ClearMessages();
    QCOMPARE(window.MessagesList()->count(), 0);
    // Empty, the dock gives its room back to the window; the next message shows it again.
    QVERIFY(window.MessagesDock()->isHidden());
    window.AddMessages({QStringLiteral("Hazel has no date of birth")}, true);
    QVERIFY(!window.MessagesDock()->isHidden());
}

void TestCmnMainWindow::windowStateStoredOnClose()
{
    {
        TestWindow window;
        window.RestoreWindowState();
        // With no state stored, a window starts maximized.
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QCloseEvent event;
        // Delivered at once, without an event loop. A close event starts out accepted, so the
        // check below shows that the window did not refuse it.
        QApplication::sendEvent(&window, &event);
        QVERIFY(event.isAccepted());
    }
    QVERIFY(!QSettings().value(QStringLiteral("mainwindow/windowstate")).toByteArray().isEmpty());
    QVERIFY(!QSettings().value(QStringLiteral("mainwindow/geometry")).toByteArray().isEmpty());

    // A window whose document may not be closed stays open and stores nothing.
    QSettings().clear();
    TestWindow window;
    window.open = true;
    window.cancelQuery = true;
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    QVERIFY(!event.isAccepted());
    // The settings were cleared above, so a stored state could only come from the refused close.
    QVERIFY(!QSettings().contains(QStringLiteral("mainwindow/windowstate")));
}

// A stored geometry of a frame 0x66666666 wide and a stored state whose dock area has the number 0x66666666 (a
// damaged settings file): the window is placed as on a first start.
void TestCmnMainWindow::damagedWindowStatePlacesTheWindowAsNew()
{
    {
        // Stores a sound geometry and state first, so that only the bytes changed below are wrong.
        TestWindow window;
        window.RestoreWindowState();
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
    }
    const QString geometryKey = QStringLiteral("mainwindow/geometry");
    const QString stateKey = QStringLiteral("mainwindow/windowstate");
    // After the marker and the version: the frame's left, top and right.
    QByteArray geometry = QSettings().value(geometryKey).toByteArray();
    // The marker and the version take 8 bytes, left and top 4 each, so the right edge is at 16 to
    // 19. The length stays the same and the fields after it do not move.
    geometry.replace(16, 4, QByteArray(4, '\x66'));
    // After the marker, the version, the docks' marker and their count: the first dock area's number.
    QByteArray state = QSettings().value(stateKey).toByteArray();
    // Here 4 bytes of marker, 4 of version, 1 for the docks' marker and 4 for their count come
    // first, which makes 13.
    state.replace(13, 4, QByteArray(4, '\x66'));
    QSettings().setValue(geometryKey, geometry);
    QSettings().setValue(stateKey, state);
    TestWindow window;
    window.RestoreWindowState();
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    // Maximized alone would not prove it: a window could be maximized and still have taken its
    // size from the damaged values.
    QVERIFY(window.width() <= CmnLargestViewExtent() && window.height() <= CmnLargestViewExtent());
}

QTEST_MAIN(TestCmnMainWindow)
#include "tst_cmnmainwindow.moc"
