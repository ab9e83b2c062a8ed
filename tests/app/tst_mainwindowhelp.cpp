/*
 * Checks that help reaches the user from the program's windows, through F1, Help buttons, links
 * and What's This, and that the figures its texts state match the program's own. Two further tests
 * cover Save on an untitled document and the build date. The help pages are laid out beside the
 * program once; before each test the desktop's opener is replaced by a recorder, whose result
 * decides whether the program's own viewer appears. Dialogs are modal, so a test sets up a
 * CmnModalAnswerer before it triggers the action, works inside the answerer, and checks the
 * results it carried out in local variables afterwards.
 */
#include "AppTestMessageBoxes.h"
#include "AppTestSetup.h"
#include "../cmn/app/CmnModalAnswerer.h"
#include "../cmn/controls/CmnHelpKeyTestHelpers.h"
#include "../work/WorkTestPedigree.h"

#include "MainWindow.h"
#include "RunMain.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnHelpViewer.h"
#include "CmnHighlightCtrl.h"
#include "CmnPrintMarginsDialog.h"
#include "CmnRunApplication.h"
#include "CmnSetup.h"
#include "DerivedProperties.h"
#include "KVWeightTable.h"
#include "PreferenceSettings.h"
#include "PropertyCodes.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "RecordsInspectorPane.h"
#include "RecordsInspectorPedigreePane.h"
#include "RecordsInspectorWidget.h"
#include "StandInUrlOpener.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QWhatsThisClickedEvent>
#include <QWizard>
#include <QtTest>

#include <memory>

namespace {

SimulationSettings SmallSimulation()
{
    SimulationSettings settings;
    // Only the size is changed, to keep repeated simulations short; the rest stays at the
    // program's defaults.
    settings.populationSize = 300;
    return settings;
}

// The generation numbers the program gives, by average (or else by larger) parent: a founder's, its offspring's by
// another founder, and that of an offspring of a founder and an unknown parent.
QStringList ComputedGenerations(bool average)
{
    CRecordSet set;
    // Each row begins with sire and dam by record number, counted from 1, with 0 for unknown.
    // Records 1 and 2 are the founders, 3 is their offspring, and 4 has sire 1 and no known dam.
    const QString error = BuildTestPedigree(set, {{0, 0, IndividualMaleGiven, CCmnDate(), CCmnDate()},
                                                  {0, 0, IndividualFemaleGiven, CCmnDate(), CCmnDate()},
                                                  {1, 2, 0, CCmnDate(), CCmnDate()},
                                                  {1, 0, 0, CCmnDate(), CCmnDate()}});
    const quint32 code = average ? GenerationAvgCode : GenerationMaxCode;
    CWorkProgressPacer pacer(nullptr);
    // The order matters: the code has to be in the set's property table before it can be computed.
    // On failure a single text comes back, which matches no figure, and the callers read the list
    // with value(), so the missing entries are just empty.
    if (!error.isEmpty() || !AddTestCodes(set, RecordTypeIndividual, {code})
        || !ComputeDerivedProperty(set, RecordTypeIndividual, code, pacer))
        return {QStringLiteral("(not computed)")};
    const int index = set.IndividualPropertyTable().IndexOfCode(code);
    QStringList generations;
    // Record 2 is left out, being a founder like record 1.
    for (int individual : {1, 3, 4}) {
        const CRecordPropertyValues& values = set.IndividualRecord(individual)->PropertyValues();
        // The average is kept as a float and the larger-parent number as an integer, so each is
        // read with the getter of its own type.
        generations.append(average ? QString::number(double(GetPropertyFloat(values, index)))
                                   : QString::number(GetPropertyInt32(values, index)));
    }
    return generations;
}

// The text of a help page ("Page.html") or of a What's-This definition ("Page.html:Control"), its blanks and line
// breaks made single spaces.
QString HelpText(const QString& source)
{
    // A colon marks a definition's key. An unknown key gives an empty text, as does a page that
    // cannot be opened below, and the caller reports both as missing help.
    if (source.contains(QLatin1Char(':')))
        return CmnWhatsThisDefinitions().value(source).simplified();
    QFile file(CmnCompiledHelpFolder() + source);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).simplified() : QString();
}

// Whether the widget is a control the user works with: a button, a combo, a spin box, an edit or a view; the
// parts Qt builds into such controls (a view's headers and corner button, a combo's or spin box's edit) are not.
bool IsUserControl(const QWidget* widget)
{
    // The walk goes up through all ancestors, since Qt may nest a part several levels deep, as
    // with a line edit inside a combo.
    for (const QWidget* owner = widget->parentWidget(); owner; owner = owner->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(owner) || qobject_cast<const QComboBox*>(owner)
            || qobject_cast<const QAbstractSpinBox*>(owner))
            return false;
    }
    // A header is itself an item view, so the scroll area test below would accept it. Headers
    // inside a view are already out by the loop; this catches one standing elsewhere.
    if (qobject_cast<const QHeaderView*>(widget))
        return false;
    // The scroll area test takes in lists, tables and text views, which share that base class.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractScrollArea*>(widget);
}

// The visible controls of the inspector, or the visible named widgets of the window, that have no What's-This
// text: their names (or classes) and classes.
QStringList ControlsWithoutWhatsThis(QWidget* window, QWidget* inspector)
{
    QStringList missing;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Hidden widgets are passed over, so a caller has to bring up each pane or page before it
        // asks.
        if (!widget->isVisible() || !widget->whatsThis().isEmpty())
            continue;
        const QString name = widget->objectName();
        // Names beginning with "qt_" are those Qt gives its own parts.
        const bool named = !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
        // A named widget counts anywhere in the window, an unnamed one only if it is a user
        // control inside the inspector.
        if (named || (inspector->isAncestorOf(widget) && IsUserControl(widget)))
            missing.append(name + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className()));
    }
    // Unnamed controls of one class give the same entry, which is reported once.
    missing.removeDuplicates();
    return missing;
}

// The main window whose file dialogs a test answers.
class TestWindow : public CMainWindow
{
public:
    // Used from the front, one per question; when the list is empty, the question counts as
    // cancelled.
    QStringList saveAnswers;
    int saveQuestions = 0;

protected:
    QString AskSaveFileName() override
    {
        // Counted even when cancelled, so a test can tell a cancelled question from one that was
        // never asked.
        ++saveQuestions;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

} // namespace

// The two temporary folders last for the whole run while the other members are reset in init(), so
// files one test writes are still there for the next and each test uses file names of its own.
class TestMainWindowHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void helpKeyOpensThePage_data();
    void helpKeyOpensThePage();
    void helpAppearsWhateverTheDesktop_data();
    void helpAppearsWhateverTheDesktop();
    void viewerFollowsLinksBetweenPages();
    void viewerSaysWhenThereIsNoSuchPage();
    void importWizardHelpOpensInTheProgram();
    void everyHelpPageIsCompiledIn();
    void everyNamedControlHasWhatsThis();
    void everyInspectorControlHasWhatsThis();
    void whatsThisLinkOpensItsPage();
    void framedDialogsHaveTheirHelp_data();
    void framedDialogsHaveTheirHelp();
    void helpStatesTheProgramsFigures_data();
    void helpStatesTheProgramsFigures();
    void whatsThisKeyThenClickInEveryWindow_data();
    void whatsThisKeyThenClickInEveryWindow();
    void helpKeyInAFailureMessageShowsThePage();
    void saveOnUntitledAsksForAName();
    void aboutShowsTheBuildDate();

private:
    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    QStringList questions;
    int answer = QMessageBox::No;
    // Filled by the opener set in init(): the addresses handed to the desktop, whether or not it
    // is said to have opened them.
    QList<QUrl> opened;
    bool desktopOpens = false;
};

void TestMainWindowHelp::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QVERIFY(workDir.isValid());
    SetUpProgramForTest(settingsDir.path());
    // Loaded once, before any window is built; the tests that look up a definition read the same
    // table.
    CmnLoadWhatsThisDefinitions(QStringLiteral(":/WhatsThisDefs.txt"));
    CmnInstallHelpPageViewer();
    // The pages beside the program, as the build lays them out, so that the desktop is asked first.
    const QString folder = CmnHelpFolderPath();
    QVERIFY(QDir().mkpath(folder));
    for (const QString& page : QDir(CmnCompiledHelpFolder()).entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so a page left by an earlier run has to go first.
        QFile::remove(folder + page);
        QVERIFY(QFile::copy(CmnCompiledHelpFolder() + page, folder + page));
    }
}

// Runs before each data row: clears the stored settings and the recorded calls, so that no row
// sees what another left behind.
void TestMainWindowHelp::init()
{
    QSettings().clear();
    questions.clear();
    opened.clear();
    desktopOpens = false;
    answer = QMessageBox::No;
    // The result is read at the moment of the call, so a test can still set desktopOpens after
    // init(). False means that nothing opened the page.
    CmnSetUrlOpener([this](const QUrl& url) {
        opened.append(url);
        return desktopOpens;
    });
    CreateProcessRecords();
    // Takes the addresses of the members, so a test can change the answer at any time before a box
    // appears.
    AnswerMessageBoxes(&questions, &answer);
}

void TestMainWindowHelp::cleanup()
{
    // A viewer left open would be found by the next test's OpenViewer() and taken for its own. It
    // is deleted while the process records still exist.
    if (CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer())
        delete viewer;
    // Also takes away a responder that a test put in place of the usual one, whose captured local
    // variables are gone by now.
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

void TestMainWindowHelp::helpKeyOpensThePage_data()
{
    QTest::addColumn<bool>("browser");
    QTest::newRow("no browser") << false;
    QTest::newRow("browser") << true;
}

// F1 hands the help index to the desktop; where nothing opens it, the program shows it itself.
void TestMainWindowHelp::helpKeyOpensThePage()
{
    QFETCH(bool, browser);
    desktopOpens = browser;
    CMainWindow window;
    window.show();
    // The key reaches the window's shortcut only while the window is active, so it is activated
    // and waited for first.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    // The same in both rows: the desktop is asked first, and once, even when it opens nothing.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(CmnHelpFolderPath() + QStringLiteral("index.html"))});
    CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer();
    // The viewer must be there exactly when the desktop opened nothing.
    QCOMPARE(viewer != nullptr, !browser);
    if (browser)
        return;
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->Browser()->documentTitle(), QStringLiteral("Brindlow Help"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Brindlow Help"));
    QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("Brindlow analyses the pedigrees")));
}

void TestMainWindowHelp::helpAppearsWhateverTheDesktop_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QString>("page");
    const QByteArray noBrowser = "exit 3";
    const QByteArray browser = "exit 0";
    QTest::newRow("main window, no browser") << "main" << true << noBrowser << "index.html";
    QTest::newRow("main window, browser") << "main" << true << browser << "index.html";
    QTest::newRow("Preferences, F1, no browser") << "Preferences" << true << noBrowser
                                                 << "CPreferenceGeneralSettingsTab.html";
    QTest::newRow("Preferences, Help, no browser") << "Preferences" << false << noBrowser
                                                   << "CPreferenceGeneralSettingsTab.html";
    QTest::newRow("Preferences, F1, browser") << "Preferences" << true << browser
                                              << "CPreferenceGeneralSettingsTab.html";
    QTest::newRow("Document Settings, F1, no browser") << "Document Settings" << true << noBrowser
                                                       << "CDocumentGeneralSettingsTab.html";
    QTest::newRow("Examples, F1, no browser") << "Examples" << true << noBrowser
                                              << "CCmnInbuiltSampleSelectDialog.html";
    QTest::newRow("import wizard, F1, no browser") << "import" << true << noBrowser
                                                   << "CCmnImportTextEncodingPage.html";
    QTest::newRow("import wizard, Help, no browser") << "import" << false << noBrowser
                                                     << "CCmnImportTextEncodingPage.html";
    QTest::newRow("import wizard, F1, browser") << "import" << true << browser << "CCmnImportTextEncodingPage.html";
}

// F1 in the main window or in a dialog, and a dialog's Help button, start the desktop's opener with the window's
// page; where the opener ends saying it found no browser, the program's viewer shows the page over the window.
void TestMainWindowHelp::helpAppearsWhateverTheDesktop()
{
    QFETCH(QString, window);
    QFETCH(bool, key);
    QFETCH(QByteArray, ending);
    QFETCH(QString, page);
    CmnSetUrlOpener(nullptr);
    StandInUrlOpener standIn(ending);
    QVERIFY(standIn.IsValid());
    // Needed by the import rows alone, where opening the file brings up the wizard.
    const QString csv = workDir.filePath(QStringLiteral("help.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Name,Sire,Dam,Sex\nRowan,,,M\nHazel,,,F\n");
    file.close();

    CMainWindow mainWindow;
    // Document Settings needs an open document; the other windows are opened without one.
    if (window == QLatin1String("Document Settings"))
        QVERIFY(mainWindow.SimulatePedigree(SmallSimulation()));
    mainWindow.show();
    // A check that fails inside a lambda leaves just the lambda, so the answerer notes its failure
    // and findings here and they are checked after the dialog has closed.
    QString failure;
    QString helped;
    QString viewerPage;
    QString viewerParent;
    const auto askForHelp = [&](QWidget* target) {
        // Noted first, so that an empty name afterwards means that no window came up at all.
        helped = QString::fromLatin1(target->metaObject()->className());
        QApplication::setActiveWindow(target);
        if (!QTest::qWaitForWindowActive(target)) {
            failure = QStringLiteral("the window never became active");
            return;
        }
        if (key) {
            QWidget* focus = QApplication::focusWidget();
            // The key goes to the widget with the focus, as a user's key press would, but only if
            // that widget belongs to the target; otherwise the target gets it.
            QTest::keyClick(focus && target->isAncestorOf(focus) ? focus : target, Qt::Key_F1);
        } else {
            // A wizard gives its Help button through its own function, other dialogs through their
            // button box.
            auto* wizard = qobject_cast<QWizard*>(target);
            auto* buttons = target->findChild<QDialogButtonBox*>();
            QAbstractButton* button = nullptr;
            if (wizard)
                button = wizard->button(QWizard::HelpButton);
            else if (buttons)
                button = buttons->button(QDialogButtonBox::Help);
            if (!button) {
                failure = QStringLiteral("no Help button");
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The opener is a separate process, and the viewer can come only after it has ended
        // without a browser. Waiting for the end also makes a missing viewer a sure result and not
        // one read too early.
        if (!QTest::qWaitFor([] { return !StandInUrlOpener::Running(); }, 20000))
            failure = QStringLiteral("the opener never ended");
        if (CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer()) {
            // A viewer that exists but is not on screen is noted as "(hidden)", which matches no
            // page name and fails the comparison.
            viewerPage = viewer->isVisible() ? viewer->Browser()->source().fileName() : QStringLiteral("(hidden)");
            if (QWidget* parent = viewer->parentWidget())
                viewerParent = QString::fromLatin1(parent->metaObject()->className());
        }
    };
    if (window == QLatin1String("main")) {
        askForHelp(&mainWindow);
    } else {
        CmnModalAnswerer answerer({[&](QWidget* modal) {
            askForHelp(modal);
            // Closes the dialog, without which the trigger below would never return.
            qobject_cast<QDialog*>(modal)->reject();
        }});
        if (window == QLatin1String("Preferences"))
            mainWindow.PreferencesAction()->trigger();
        else if (window == QLatin1String("Document Settings"))
            mainWindow.DocumentSettingsAction()->trigger();
        else if (window == QLatin1String("Examples"))
            mainWindow.ExamplesAction()->trigger();
        else
            QVERIFY(!mainWindow.OpenDocument(csv, 0));
        // Exactly one modal window: a second dialog or an unexpected message would change the
        // count.
        QCOMPARE(answerer.seen.size(), 1);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!helped.isEmpty(), "no window to ask for help in");
    QCOMPARE(standIn.Urls(), QList<QUrl>{QUrl::fromLocalFile(CmnHelpFolderPath() + page)});
    // With a browser the program must not show its own viewer as well, and nothing is left to
    // compare.
    if (ending == "exit 0") {
        QVERIFY2(viewerPage.isEmpty(), qPrintable(viewerPage));
        return;
    }
    QCOMPARE(viewerPage, page);
    // The viewer has to belong to the window that asked. While a dialog is modal, a viewer that
    // was not its child would get no input.
    QCOMPARE(viewerParent, helped);
}

// A link of a page opens the page it names, in the same window; Back returns.
void TestMainWindowHelp::viewerFollowsLinksBetweenPages()
{
    // The recorder from init() reports that nothing was opened, so the program's viewer comes up.
    CmnShowHelpPage(QStringLiteral("index.html"));
    CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer();
    QVERIFY(viewer);
    QTextBrowser* browser = viewer->Browser();
    // Key presses and focus need the viewer on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    browser->setFocus();
    // The first link of the index is "Examples"; Tab reaches it and Enter follows it.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Examples"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Examples - Brindlow Help"));
    QCOMPARE(browser->source().fileName(), QStringLiteral("CCmnInbuiltSampleSelectDialog.html"));
    browser->backward();
    QCOMPARE(browser->documentTitle(), QStringLiteral("Brindlow Help"));

    // A second page goes to the same window.
    CmnShowHelpPage(QStringLiteral("CMainWindow.html"));
    // The same pointer: the second page replaced the first in the open viewer and no new window
    // was made.
    QCOMPARE(CCmnHelpViewer::OpenViewer(), viewer);
    QCOMPARE(browser->documentTitle(), QStringLiteral("The Main Window"));
}

// Asks the program's viewer directly, without going through the desktop. An unknown page gives a
// sentence with its name, and the title falls back to that of the help as a whole.
void TestMainWindowHelp::viewerSaysWhenThereIsNoSuchPage()
{
    CmnShowHelpPageInProgram(QStringLiteral("faq.html"));
    CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->Browser()->toPlainText(), QStringLiteral("This program has no help page named \"faq.html\"."));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Brindlow Help"));
}

// The wizard's Help button shows its page over the wizard, which stays usable.
void TestMainWindowHelp::importWizardHelpOpensInTheProgram()
{
    const QString path = workDir.filePath(QStringLiteral("herd.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A header line and three animals, the last with both parents given by name.
    file.write("Name,Sire,Dam,Sex,Born\nRowan,,,M,2001/02/03\nHazel,,,F,2001/05/06\nAsh,Rowan,Hazel,M,2004/01/01\n");
    file.close();
    CMainWindow window;
    QString title;
    QString parentClass;
    int previewRows = 0;
    bool previewShown = false;
    CmnModalAnswerer answerer({[&](QWidget* modal) {
        auto* wizard = qobject_cast<QWizard*>(modal);
        if (!wizard)
            return;
        QTest::mouseClick(wizard->button(QWizard::HelpButton), Qt::LeftButton);
        // Read while the wizard is still open, since the viewer is its child and goes with it.
        if (CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer()) {
            title = viewer->windowTitle();
            parentClass = QString::fromLatin1(viewer->parentWidget()->metaObject()->className());
        }
        // The Columns page shows every row of its preview without scrolling, as the wizard opened.
        wizard->next();
        // Two steps lead from the encoding page, where the wizard opens, to the Columns page.
        wizard->next();
        if (auto* table = wizard->currentPage()->findChild<QTableWidget*>(QStringLiteral("TableWidget"))) {
            const int last = table->rowCount() - 1;
            previewRows = table->rowCount();
            // With the 7 rows expected below, last is 6, and that row's rectangle must lie wholly
            // within the viewport. The test for last > 0 keeps an empty table from passing.
            previewShown = last > 0 && table->viewport()->rect().contains(table->visualRect(table->model()->index(last, 0)));
        }
        wizard->reject();
    }});
    // The wizard was rejected, so no document is opened.
    QVERIFY(!window.OpenDocument(path, 0));
    // value(0) gives an empty string if no dialog was seen, so the comparison fails where an index
    // would go out of range.
    QCOMPARE(answerer.seen.value(0), QStringLiteral("CCmnImportCSVWizard"));
    QCOMPARE(title, QStringLiteral("Character Encoding (import) - Brindlow Help"));
    QCOMPARE(parentClass, QStringLiteral("CCmnImportCSVWizard"));
    QVERIFY(opened.size() == 1 && opened.first().fileName() == QStringLiteral("CCmnImportTextEncodingPage.html"));
    // The field, type and label rows, the header line and the three animals.
    QCOMPARE(previewRows, 7);
    QVERIFY(previewShown);
}

void TestMainWindowHelp::everyHelpPageIsCompiledIn()
{
    const QStringList sources = QDir(QStringLiteral(BRINDLOW_HELP_SOURCE_DIR)).entryList(QDir::Files);
    // Guards the comparison below: a wrong folder would give an empty list, which could equal
    // another empty one.
    QVERIFY(sources.contains(QStringLiteral("index.html")));
    // Compares whole lists, so a page missing from the program and a leftover one not in the
    // sources both fail.
    QCOMPARE(QDir(CmnCompiledHelpFolder()).entryList(QDir::Files), sources);
}

// What's This? tells something about every control of the main window that has a name, those of a document's
// listings and inspectors included.
void TestMainWindowHelp::everyNamedControlHasWhatsThis()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    window.show();
    QStringList missing;
    int named = 0;
    // Goes through all widgets, shown or not, so the pages of tabs that are not in front are
    // checked as well.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        ++named;
        if (widget->whatsThis().isEmpty())
            missing.append(name + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className()));
    }
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    // Keeps the test from passing on a window in which hardly anything was found.
    QVERIFY(named > 30);
    for (const char* name : {"RecordTabs", "Listing", "FilterSex", "Export", "dw-messages"}) {
        QWidget* widget = window.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget, name);
        QVERIFY2(widget->whatsThis().contains(QStringLiteral("<a href=\"CMainWindow.html\">")), name);
    }
}

// Every pane of every list's inspector, as the user picks it in the inspector's combo, shows What's-This texts on
// all its controls (and every named control of the window has one). Each control the window names inside the
// panes has a name of its own there.
void TestMainWindowHelp::everyInspectorControlHasWhatsThis()
{
    CMainWindow window;
    // The size gives the listing and its inspector room side by side, as the test needs the
    // controls to be visible.
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("RecordTabs"));
    QVERIFY(tabs);
    QStringList paneControlNames;
    int panesShown = 0;
    int pagesShown = 0;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // A disabled tab cannot be chosen by the user, so it is passed over.
        if (!tabs->isTabEnabled(tab))
            continue;
        tabs->setCurrentIndex(tab);
        auto* inspector = tabs->widget(tab)->findChild<CRecordsInspectorWidget*>();
        QVERIFY(inspector);
        QVERIFY(inspector->isVisible());
        QComboBox* paneCombo = inspector->PaneCombo();
        QVERIFY(paneCombo->count() > 1);
        for (int index = 0; index < paneCombo->count(); ++index) {
            // The panes are stepped through with the Down key, as a user would. The first must
            // already be current, which the comparison below checks for index 0.
            if (index > 0)
                QTest::keyClick(paneCombo, Qt::Key_Down);
            QCOMPARE(paneCombo->currentIndex(), index);
            CRecordsInspectorPane* pane = inspector->CurrentPane();
            QVERIFY(pane && pane->isVisible());
            ++panesShown;
            // A pane that shows its results as a matrix or a list shows each in turn, from the first.
            QComboBox* viewCombo = nullptr;
            // Found by the end of its name, as each pane puts its own prefix before it.
            for (QComboBox* combo : pane->findChildren<QComboBox*>()) {
                if (combo->objectName().endsWith(QLatin1String("_ResultsView")))
                    viewCombo = combo;
            }
            // Back to the first view, so that the Down keys below reach each one in turn.
            if (viewCombo)
                QTest::keyClick(viewCombo, Qt::Key_Home);
            // A pane without such a combo counts as one page. One with two views adds 1 to
            // panesShown and 2 to pagesShown.
            const int pages = viewCombo ? viewCombo->count() : 1;
            for (int view = 0; view < pages; ++view) {
                if (view > 0)
                    QTest::keyClick(viewCombo, Qt::Key_Down);
                ++pagesShown;
                // Asked again for each view, because only widgets visible at that moment are
                // looked at.
                const QStringList missing = ControlsWithoutWhatsThis(&window, inspector);
                QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1, %2:\n%3")
                                                           .arg(tabs->tabText(tab), paneCombo->currentText(),
                                                                missing.join(QLatin1Char('\n')))));
            }
            // The names the window gives; the chart library names the parts of every chart alike.
            for (QWidget* widget : pane->findChildren<QWidget*>()) {
                if (widget->objectName().startsWith(QLatin1String("mainpane_")))
                    paneControlNames.append(widget->objectName());
            }
        }
    }
    QVERIFY(panesShown > 20);
    // True only if at least one pane had several views, so it also proves that the combo was found
    // and used.
    QVERIFY(pagesShown > panesShown);
    QSet<QString> seen;
    QStringList repeated;
    for (const QString& name : qAsConst(paneControlNames)) {
        // A name met a second time is one that two controls share, and looking a control up by
        // that name could then find the wrong one.
        if (seen.contains(name))
            repeated.append(name);
        seen.insert(name);
    }
    QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QLatin1Char('\n'))));

    // The texts are those of the controls, with the link to the main window's page.
    const struct
    {
        const char* name;
        const char* title;
    } expected[] = {
        {"mainpane_individual_inspector_relations_Relation", "<b>Relation</b>"},
        {"mainpane_individual_inspector_relations_LimitTo", "<b>Limit to</b>"},
        {"mainpane_individual_inspector_relations_TagResults", "<b>Tag Results</b>"},
        {"mainpane_individual_inspector_relationshipmatrices_Ancestors", "<b>Ancestors</b>"},
        {"mainpane_individual_inspector_pedigree_PedigreeHighlight", "<b>Highlight</b>"},
    };
    for (const auto& entry : expected) {
        QWidget* widget = window.findChild<QWidget*>(QLatin1String(entry.name));
        QVERIFY2(widget, entry.name);
        QVERIFY2(widget->whatsThis().contains(QLatin1String(entry.title)), entry.name);
        QVERIFY2(widget->whatsThis().contains(QStringLiteral("<a href=\"CMainWindow.html\">")), entry.name);
    }
}

// The link at the foot of a control's What's-This text opens the main window's page.
void TestMainWindowHelp::whatsThisLinkOpensItsPage()
{
    CMainWindow window;
    window.show();
    QWidget* sex = window.findChild<QWidget*>(QStringLiteral("FilterSex"));
    QVERIFY(sex);
    // Stands for the click on the link: Qt sends this event, with the link's target, to the widget
    // whose text was shown.
    QWhatsThisClickedEvent click(QStringLiteral("CMainWindow.html"));
    // sendEvent returns after the event has been handled, so the viewer can be looked for at once.
    QApplication::sendEvent(sex, &click);
    CCmnHelpViewer* viewer = CCmnHelpViewer::OpenViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("The Main Window - Brindlow Help"));
}

void TestMainWindowHelp::framedDialogsHaveTheirHelp_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("custom highlight") << "highlight";
    QTest::newRow("margins") << "margins";
}

// The framework's dialogs that the program opens (a custom highlight from Preferences, the margins of the pedigree
// chart) have the help page their Help button and F1 open, and a What's-This text on every control.
void TestMainWindowHelp::framedDialogsHaveTheirHelp()
{
    QFETCH(QString, dialog);
    // Held by the base class, which provides the help functions used below, so both dialogs go
    // through the same checks.
    std::unique_ptr<CCmnDialogEx> window;
    if (dialog == QLatin1String("highlight"))
        window = std::make_unique<CCmnHighlightDialog>(QStringLiteral("Sample"), CCmnHighlight(), true);
    else
        window = std::make_unique<CCmnPrintMarginsDialog>(CmnPrintMargins());
    // The dialog is never shown here, so its layout is finished by hand before its controls are
    // examined.
    window->FinishLayout();
    QVERIFY2(window->HasHelp(), "the dialog names no help page");
    QVERIFY2(QFile::exists(CmnCompiledHelpFolder() + window->HelpPageName()), qPrintable(window->HelpPageName()));
    QStringList missing;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // The buttons of a button box, such as OK and Help, are not expected to have a text of
        // their own.
        if (IsUserControl(widget) && !qobject_cast<QDialogButtonBox*>(widget->parentWidget())
            && widget->whatsThis().isEmpty())
            missing.append(widget->objectName() + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className()));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestMainWindowHelp::helpStatesTheProgramsFigures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("figure");
    // Qt Test calls a _data() function before init(), so the records the computation needs are
    // made here, and removed again before init() makes its own.
    CreateProcessRecords();
    const QStringList average = ComputedGenerations(true);
    const QStringList larger = ComputedGenerations(false);
    DeleteProcessRecords();
    // The patterns capture one number each, whole or with decimals, so the wording around it is
    // fixed: a page that is reworded has to have its pattern changed too.
    const QString founders = QStringLiteral("founders are generation (\\d+(?:\\.\\d+)?)");
    const QString offspring = QStringLiteral("their offspring (\\d+(?:\\.\\d+)?)");
    const QString compute = QStringLiteral("CDocumentComputeSettingsTab.html");
    // Each figure is looked for both on the page and in the What's-This text of the control, as
    // the two are written separately.
    for (const QString& source : {compute, compute + QStringLiteral(":GenerationNumbersAvgParents")}) {
        QTest::addRow("%s, founders by average", qPrintable(source)) << source << founders << average.value(0);
        // The entries follow ComputedGenerations(): 0 is the founder, 1 the offspring of two
        // founders, 2 the one with an unknown parent.
        QTest::addRow("%s, offspring by average", qPrintable(source)) << source << offspring << average.value(1);
        QTest::addRow("%s, one unknown parent", qPrintable(source))
            << source << QStringLiteral("one unknown parent (\\d+(?:\\.\\d+)?)") << average.value(2);
    }
    // The page says the same of both kinds: founders and their offspring are numbered alike.
    for (const QString& source : {compute, compute + QStringLiteral(":GenerationNumbersMaxParents")}) {
        QTest::addRow("%s, founders by larger parent", qPrintable(source)) << source << founders << larger.value(0);
        QTest::addRow("%s, offspring by larger parent", qPrintable(source)) << source << offspring << larger.value(1);
    }
    // The figures come from the program's own constants, so changing a limit makes these rows fail
    // until the help says the same.
    const QString decimals = QString::number(PreferenceDecimalsMax);
    for (const char* name : {"PercentagePrecision", "NumericPrecision"}) {
        for (const QString& source : {QStringLiteral("CPreferenceGeneralSettingsTab.html"),
                                      QStringLiteral("CPreferenceGeneralSettingsTab.html:") + QLatin1String(name)})
            QTest::addRow("%s, %s", qPrintable(source), name) << source << QStringLiteral("\\(0 to (\\d+)\\)") << decimals;
    }
    QTest::newRow("pedigree chart, fewest generations")
        << "CMainWindow.html:PedigreeGenerations" << "from (\\d+) to" << QString::number(PedigreeMinGenerations);
    QTest::newRow("pedigree chart, most generations")
        << "CMainWindow.html:PedigreeGenerations" << "to (\\d+)\\." << QString::number(PedigreeMaxGenerations);
    // Written without separators; the test takes the commas out of the text's number before
    // comparing.
    const QString kvLines = QString::number(KVWeightTable::MaxLines);
    for (const QString& source : {QStringLiteral("CDocumentKVWeightsSettingsTab.html"),
                                  QStringLiteral("CDocumentKVWeightsSettingsTab.html:KVWeightings")})
        QTest::addRow("%s, rows", qPrintable(source)) << source << "at most ([\\d,]+) rows" << kvLines;
    QTest::newRow("KV weights file, lines")
        << "CDocumentKVWeightsSettingsTab.html:LoadKVWeights" << "more than ([\\d,]+) lines" << kvLines;
}

// Every figure a help page or What's-This text states is the one the program computes or uses: each match of the
// pattern, whatever its case, in the text gives the figure (thousands separated by commas or not).
void TestMainWindowHelp::helpStatesTheProgramsFigures()
{
    QFETCH(QString, source);
    QFETCH(QString, pattern);
    QFETCH(QString, figure);
    const QString text = HelpText(source);
    QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("no help text ") + source));
    QStringList stated;
    QRegularExpressionMatchIterator matches = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).globalMatch(text);
    // For example, "at most 1,000 rows" would be captured as "1,000" and compared as "1000".
    while (matches.hasNext())
        stated.append(matches.next().captured(1).remove(QLatin1Char(',')));
    // A text without any match must fail, or the loop below would have nothing to check and the
    // row would pass.
    QVERIFY2(!stated.isEmpty(), qPrintable(QStringLiteral("the text states no such figure: ") + text));
    for (const QString& value : qAsConst(stated))
        QVERIFY2(value == figure, qPrintable(QStringLiteral("the text says %1, the program %2: %3").arg(value, figure, text)));
}

// The key is the control's entry in the definitions: the page's file name, a colon and the
// control's name.
void TestMainWindowHelp::whatsThisKeyThenClickInEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::newRow("main window") << "main" << "FilterSex" << "CMainWindow.html:FilterSex";
    QTest::newRow("Preferences") << "Preferences" << "ShowTooltips" << "CPreferenceGeneralSettingsTab.html:ShowTooltips";
    QTest::newRow("Document Settings") << "Document Settings" << "InbreedingGens"
                                       << "CDocumentGeneralSettingsTab.html:InbreedingGens";
}

// Shift+F1, then a click on a control, shows the control's What's-This text in the main window and in the settings
// dialogs alike.
void TestMainWindowHelp::whatsThisKeyThenClickInEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, key);
    const QString expected = CmnWhatsThisHtml(CmnWhatsThisDefinitions().value(key));
    // Guards the final comparison: for a key without a definition the expected text would have no
    // heading and could equal an empty result.
    QVERIFY2(expected.contains(QStringLiteral("<b>")), qPrintable(key));
    CMainWindow mainWindow;
    // Simulated in each row, though only Document Settings depends on an open document.
    QVERIFY(mainWindow.SimulatePedigree(SmallSimulation()));
    mainWindow.show();
    QString shown;
    QString failure;
    const auto click = [&](QWidget* target) {
        // Searched by name below the given window, so the same steps serve the main window and the
        // dialogs.
        auto* widget = target->findChild<QWidget*>(control);
        if (!widget) {
            failure = QStringLiteral("no control named ") + control;
            return;
        }
        CmnWhatsThisWatcher watcher;
        shown = watcher.ClickInWhatsThisMode(target, widget);
    };
    if (window == QLatin1String("main")) {
        click(&mainWindow);
    } else {
        CmnModalAnswerer answerer({[&](QWidget* modal) {
            click(modal);
            // Ends the modal dialog, so that the trigger below can return.
            qobject_cast<QDialog*>(modal)->reject();
        }});
        if (window == QLatin1String("Preferences"))
            mainWindow.PreferencesAction()->trigger();
        else
            mainWindow.DocumentSettingsAction()->trigger();
        QCOMPARE(answerer.seen.size(), 1);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(shown, expected);
}

// F1 in the warning about a field of Preferences that cannot be kept shows the help of the field's tab.
void TestMainWindowHelp::helpKeyInAFailureMessageShowsThePage()
{
    CMainWindow mainWindow;
    mainWindow.show();
    QStringList warnings;
    // Takes the place of the responder set in init(), so that F1 can be pressed while the message
    // is still up. It captures local variables and is therefore taken away right after the dialog
    // has closed.
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        warnings.append(box->text());
        if (!CmnPressKeyInWindow(box, Qt::Key_F1))
            warnings.append(QStringLiteral("(the message never became active)"));
        // Answers the message, which would otherwise hold up the click on OK that caused it.
        box->button(QMessageBox::Ok)->click();
    });
    QString failure;
    CmnModalAnswerer answerer({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        auto* select = dialog->findChild<QComboBox*>(QStringLiteral("Select"));
        if (!select) {
            failure = QStringLiteral("no terminology choice");
            dialog->reject();
            return;
        }
        // Chosen by its stored value and not by its position in the list. The words can be edited
        // with the custom terminology.
        select->setCurrentIndex(select->findData(int(TerminologyCustom)));
        QLineEdit* word = nullptr;
        for (auto* edit : select->parentWidget()->findChildren<QLineEdit*>()) {
            // The first enabled edit that is not the edit part of a combo.
            if (!word && edit->isEnabled() && !qobject_cast<QComboBox*>(edit->parentWidget()))
                word = edit;
        }
        if (!word) {
            failure = QStringLiteral("no word to clear");
            dialog->reject();
            return;
        }
        // An empty word is what the dialog refuses to keep, and so what brings up the warning.
        word->clear();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // The refused OK leaves the dialog open, so it is closed here to let the trigger return.
        dialog->reject();
    }});
    mainWindow.PreferencesAction()->trigger();
    CmnSetMessageBoxResponder(nullptr);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // One entry means one warning in which the key press worked, as a message that never became
    // active adds a second.
    QCOMPARE(warnings.size(), 1);
    // The page of the tab with the faulty field, and not that of the tab Preferences opens on.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(CmnHelpFolderPath() + QStringLiteral("CBioTerminologySettingsTab.html"))});
}

// Save on a simulated pedigree, which has no file yet, asks for a name and saves there; a cancelled question
// saves nothing. Once saved, Save writes to that file without asking.
void TestMainWindowHelp::saveOnUntitledAsksForAName()
{
    TestWindow window;
    // Without a document there is nothing to save.
    QVERIFY(!window.SaveAction()->isEnabled());
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QVERIFY(window.DocumentPath().isEmpty());
    QVERIFY(window.SaveAction()->isEnabled());
    // Saved with its background work done, so that no question comes between.
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    QVERIFY(QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 60000));

    // saveAnswers is still empty, so this question is cancelled and the document stays without a
    // path.
    window.SaveAction()->trigger();
    QCOMPARE(window.saveQuestions, 1);
    QVERIFY(window.DocumentPath().isEmpty());

    const QString path = workDir.filePath(QStringLiteral("simulated.brw"));
    window.saveAnswers = QStringList{path};
    window.SaveAction()->trigger();
    // Two in all: the cancelled question and this one. The number must not rise when the document
    // is saved again below.
    QCOMPARE(window.saveQuestions, 2);
    QCOMPARE(window.DocumentPath(), path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(window.windowTitle(), QStringLiteral("simulated.brw - Brindlow"));

    // Marked as changed, so that the flag being cleared afterwards shows that the save really took
    // place.
    window.RecordSet()->SetModified(true);
    window.SaveAction()->trigger();
    QCOMPARE(window.saveQuestions, 2);
    QVERIFY(!window.RecordSet()->IsModified());
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
}

// Reads the date from the program's information and opens no dialog. It must be in the form
// yyyy/MM/dd, since any other text gives an invalid date, and must not lie in the future.
void TestMainWindowHelp::aboutShowsTheBuildDate()
{
    const QString text = CmnGetAppInfo()->buildDate;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    QVERIFY2(date.isValid(), qPrintable(text));
    QVERIFY(date <= QDate::currentDate());
    // The day the sources were compiled, which is no earlier than the day the date was first taken from them.
    QVERIFY2(date >= QDate(2026, 12, 14), qPrintable(text));
}

QTEST_MAIN(TestMainWindowHelp)
#include "tst_mainwindowhelp.moc"
