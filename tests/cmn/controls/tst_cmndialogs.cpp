/*
 * Drives the dialog classes as a user would, by filling fields, clicking buttons and pressing
 * keys, and checks what stays open, what is saved and which help page appears. Small subclasses
 * supply the contents: their exchange moves one value, or they count the calls they get. Exec
 * blocks until the dialog closes, so a test first hands CmnOnNextModal a function that acts on the
 * open dialog and ends it. QSettings is shared between the tests, so keys left by one can be seen
 * by the next.
 */
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnDialogEx.h"
#include "CmnExchangeFields.h"
#include "CmnHelpKeyTestHelpers.h"
#include "CmnOptionsDialog.h"
#include "CmnPageTestHelpers.h"
#include "CmnPanel.h"
#include "CmnPanelDialog.h"
#include "CmnTab.h"
#include "CmnTabDialog.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A dialog with one range-checked count.
class CountDialog : public CCmnDialogEx
{
public:
    // The dialog keeps only the pointer, so the caller's variable must outlive it.
    explicit CountDialog(int* count) : count(count)
    {
        edit = new QLineEdit;
        MainLayout()->addWidget(edit);
    }
    bool ExchangeData(CCmnDataExchange& dx) override
    {
        // The field is required and limited to 1 to 10. Returning early on failure keeps
        // FinishExchange from running for an exchange that did not succeed.
        if (!CmnExchangeIntEdit(dx, edit, count, CmnDxRequired, 0, 1, 10, QStringLiteral("Count")))
            return false;
        return FinishExchange(dx);
    }
    QLineEdit* edit;
    int* count;
};

// A tab with one text that may be required; counts its activations.
class TextTab : public CCmnTab
{
public:
    // The text is borrowed and must outlive the tab. An empty help page name leaves the tab
    // without help.
    TextTab(QString* text, bool required, const QString& helpPage) : text(text), required(required)
    {
        SetHelpPageName(helpPage);
    }
    void BuildTab() override
    {
        // The edit is null until the tab is built, so tests may use it only after BuildDialog or
        // while Exec is running.
        edit = new QLineEdit;
        MainLayout()->addWidget(edit);
        FinishLayout(true);
    }
    bool ExchangeData(CCmnDataExchange& dx) override
    {
        // Without CmnDxFileMustExist this behaves as a plain text field: nothing is looked up on
        // disk, and an empty required field gives the "must be filled in" message.
        if (!CmnExchangeFileNameEdit(dx, edit, text, required ? unsigned(CmnDxRequired) : 0u, QStringLiteral("Name")))
            return false;
        return FinishExchange(dx);
    }
    void OnTabActivated() override { ++activations; }
    QString* text;
    bool required;
    QLineEdit* edit = nullptr;
    int activations = 0;
};

class ResettingDialog : public CCmnOptionsDialog
{
public:
    // The member is assigned inside the argument, so it is already set when AddTab receives the
    // tab.
    ResettingDialog(QString* text) { AddTab(tab = new TextTab(text, false, QString()), QStringLiteral("One")); }
    // Counting replaces a real reset, so no preferences are touched.
    void ResetToDefaults() override { ++resets; }
    QPushButton* ResetButton() const
    {
        // The button is looked up by its text, so this must change along with the label. It gives
        // null when there is none, which resetAll checks before clicking.
        for (QAbstractButton* button : ButtonBox()->buttons())
            if (button->text() == QStringLiteral("Reset All"))
                return qobject_cast<QPushButton*>(button);
        return nullptr;
    }
    TextTab* tab;
    int resets = 0;
};

class HelpPanel : public CCmnPanel
{
public:
    using CCmnPanel::CCmnPanel;
    bool ExchangeData(CCmnDataExchange& dx) override
    {
        // Loads and saves are both counted, so one run closed with OK adds two.
        ++exchanges;
        return FinishExchange(dx);
    }
    int exchanges = 0;
};

void ClickOk(QDialogButtonBox* box)
{
    // click() runs the connected slots before it returns, so callers can look at the dialog's
    // state right away.
    box->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class TestCmnDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failingFieldKeepsTheDialogOpen();
    void failingTabBecomesCurrent();
    void helpButtonFollowsTheCurrentTab();
    void geometryKeysWrittenAfterClosing_data();
    void geometryKeysWrittenAfterClosing();
    void storedSizeMustFitTheDesktop();
    void resetAll_data();
    void resetAll();
    void verticalButtons();
    void panelDialogForwardsToItsPanel();
    void helpKeyShowsWhatHelpButtonShows_data();
    void helpKeyShowsWhatHelpButtonShows();
    void whatsThisKeyThenClickShowsTheText_data();
    void whatsThisKeyThenClickShowsTheText();
    void helpKeyInAMessageBoxShowsItsPage_data();
    void helpKeyInAMessageBoxShowsItsPage();
};

void TestCmnDialogs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // QSettings() finds its store by these two names. They must be set before the first clear(),
    // so that the test works on entries of its own.
    QCoreApplication::setOrganizationName(QStringLiteral("BrindlowTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_cmndialogs"));
    QSettings().clear();
    CmnCreateAppSettings();
}

void TestCmnDialogs::cleanupTestCase()
{
    QSettings().clear();
    CmnDeleteAppSettings();
}

void TestCmnDialogs::failingFieldKeepsTheDialogOpen()
{
    int count = 3;
    CountDialog dialog(&count);
    CmnMessageRecorder recorder;
    // A failing QCOMPARE inside the lambda leaves only the lambda. Results are therefore carried
    // out in variables and checked after Exec has returned.
    bool stayedOpen = false;
    CmnOnNextModal([&](QWidget*) {
        QCOMPARE(dialog.edit->text(), QStringLiteral("3"));
        // 11 is above the limit of 10, so the first OK shows the message and the dialog stays. The
        // second OK, with 5, is what ends Exec.
        dialog.edit->setText(QStringLiteral("11"));
        ClickOk(dialog.ButtonBox());
        stayedOpen = dialog.isVisible();
        dialog.edit->setText(QStringLiteral("5"));
        ClickOk(dialog.ButtonBox());
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QVERIFY(stayedOpen);
    QCOMPARE(recorder.texts, QStringList(QStringLiteral("<p>Maximum value 10 expected in the 'Count' box</p>")));
    QCOMPARE(count, 5);
}

void TestCmnDialogs::failingTabBecomesCurrent()
{
    QString first = QStringLiteral("a");
    QString second = QStringLiteral("b");
    QString third = QStringLiteral("c");
    CCmnTabDialog dialog;
    auto* tab1 = new TextTab(&first, true, QString());
    auto* tab2 = new TextTab(&second, true, QString());
    auto* tab3 = new TextTab(&third, true, QString());
    dialog.AddTab(tab1, QStringLiteral("One"));
    dialog.AddTab(tab2, QStringLiteral("Two"));
    dialog.AddTab(tab3, QStringLiteral("Three"));
    // Starting on the third tab makes sure that the later move to the second one is caused by the
    // failure.
    dialog.SetInitialTabIndex(2);
    CmnMessageRecorder recorder;
    int currentAfterFailure = -1;
    CmnOnNextModal([&](QWidget*) {
        // Saving goes through the tabs in order: the first is stored, the second is empty though
        // required and stops it at index 1.
        tab1->edit->setText(QStringLiteral("first"));
        tab2->edit->clear();
        ClickOk(dialog.ButtonBox());
        currentAfterFailure = dialog.TabWidget()->currentIndex();
        dialog.reject();
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Rejected));
    QCOMPARE(currentAfterFailure, 1);
    QCOMPARE(recorder.texts, QStringList(QStringLiteral("<p>The 'Name' box must be filled in</p>")));
    QCOMPARE(first, QStringLiteral("first")); // tabs before the failing one are saved
    QCOMPARE(third, QStringLiteral("c"));
    // Tab changes made while the dialog was set up do not count as activations.
    QCOMPARE(tab3->activations, 0);
    // The one activation comes from the failure that brought this tab forward.
    QCOMPARE(tab2->activations, 1);

    // A second run keeps its tabs and loads them again.
    QString loaded;
    CmnOnNextModal([&](QWidget*) {
        loaded = tab1->edit->text();
        dialog.reject();
    });
    // The first tab now shows "first", the text saved before the failure, although the first run
    // ended with a rejection.
    dialog.Exec();
    QCOMPARE(dialog.TabWidget()->count(), 3);
    QCOMPARE(loaded, QStringLiteral("first"));
}

void TestCmnDialogs::helpButtonFollowsTheCurrentTab()
{
    QString text;
    CCmnTabDialog dialog;
    auto* plain = new TextTab(&text, false, QString());
    auto* helped = new TextTab(&text, false, QStringLiteral("CHelpedTab.html"));
    dialog.AddTab(plain, QStringLiteral("Plain"));
    dialog.AddTab(helped, QStringLiteral("Helped"));
    // Both flags start with the wrong value, so the checks below cannot pass if the lambda never
    // ran.
    bool enabledOnPlain = true;
    bool enabledOnHelped = false;
    CmnOnNextModal([&](QWidget*) {
        QPushButton* help = dialog.ButtonBox()->button(QDialogButtonBox::Help);
        QVERIFY(help);
        enabledOnPlain = help->isEnabled();
        // The button has to follow at once, as its state is read directly after the change of tab.
        dialog.SetCurrentTab(helped);
        enabledOnHelped = help->isEnabled();
        dialog.reject();
    });
    dialog.Exec();
    QVERIFY(!enabledOnPlain);
    QVERIFY(enabledOnHelped);
}

void TestCmnDialogs::geometryKeysWrittenAfterClosing_data()
{
    QTest::addColumn<bool>("rememberSize");
    QTest::addColumn<QString>("key");
    // When only the size is remembered it goes under a key of its own; otherwise the whole
    // geometry is stored.
    QTest::newRow("size") << true << "countdialog/size";
    QTest::newRow("geometry") << false << "countdialog/geometry";
}

void TestCmnDialogs::geometryKeysWrittenAfterClosing()
{
    QFETCH(bool, rememberSize);
    QFETCH(QString, key);
    // A key left from the row before would be restored in place of the default share of the
    // desktop.
    QSettings().clear();
    const QSize desktop = CmnAvailableDesktopSize();
    QWidget parent;
    int count = 2;
    {
        auto dialog = std::make_unique<CountDialog>(&count);
        // setParent() without flags would turn the dialog into a child widget inside the parent.
        // Passing its own flags keeps it a window.
        dialog->setParent(&parent, dialog->windowFlags());
        // With nothing stored the size is a share of the desktop: 1920 by 1080 would give 960 by
        // 270. It stays pending until the dialog is shown.
        dialog->InitGeometry(QStringLiteral("countdialog"), rememberSize, 0.5, 0.25);
        QVERIFY(dialog->IsSizePending());
        QCOMPARE(dialog->PendingSize(), QSize(int(desktop.width() * 0.5), int(desktop.height() * 0.25)));
        CmnOnNextModal([&](QWidget* modal) {
            QCOMPARE(modal->size(), QSize(int(desktop.width() * 0.5), int(desktop.height() * 0.25)));
            // This is the size the second dialog has to find again. It differs from the default so
            // that the two cannot be confused.
            modal->resize(300, 200);
            qobject_cast<QDialog*>(modal)->reject();
        });
        dialog->Exec();
        QVERIFY(!QSettings().contains(key)); // written when the dialog goes, not when it closes
    }
    // The block above has ended and destroyed the dialog, which is the moment of writing.
    QVERIFY(QSettings().contains(key));

    CountDialog again(&count);
    again.setParent(&parent, again.windowFlags());
    again.InitGeometry(QStringLiteral("countdialog"), rememberSize, 0.5, 0.25);
    // A remembered size is again held as pending, while a remembered geometry is applied at once
    // and leaves nothing pending.
    if (rememberSize) {
        QCOMPARE(again.PendingSize(), QSize(300, 200));
    } else {
        QVERIFY(!again.IsSizePending());
        QCOMPARE(again.size(), QSize(300, 200));
    }
}

void TestCmnDialogs::storedSizeMustFitTheDesktop()
{
    const QSize desktop = CmnAvailableDesktopSize();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stored bytes are in QDataStream form, and a fixed stream version keeps that form
    // independent of the Qt release in use.
    stream.setVersion(QDataStream::Qt_5_15);
    // A width equal to the desktop's does not count as fitting. The stored value is ignored, and
    // the default share of 0.75 is used instead.
    stream << QSize(desktop.width(), 100);
    QSettings().setValue(QStringLiteral("widedialog/size"), bytes);

    CCmnDialog dialog;
    dialog.InitGeometry(QStringLiteral("widedialog"), true, 0.75, 0.75);
    QCOMPARE(dialog.PendingSize(), QSize(int(desktop.width() * 0.75), int(desktop.height() * 0.75)));
    CCmnDialog small;
    // The stored size is refused here as well, and with a height share as small as 0.05 no default
    // size is set in its place.
    small.InitGeometry(QStringLiteral("widedialog"), true, 0.75, 0.05);
    QVERIFY(!small.IsSizePending());
}

void TestCmnDialogs::resetAll_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Yes") << int(QMessageBox::Yes);
}

void TestCmnDialogs::resetAll()
{
    QFETCH(int, answer);
    QString text = QStringLiteral("kept");
    ResettingDialog dialog(&text);
    CmnMessageRecorder recorder{QMessageBox::StandardButton(answer)};
    bool openAfterAnswer = false;
    CmnOnNextModal([&](QWidget*) {
        dialog.tab->edit->setText(QStringLiteral("changed"));
        QVERIFY(dialog.ResetButton());
        dialog.ResetButton()->click();
        openAfterAnswer = dialog.isVisible();
        // After No the dialog is still open and has to be ended here, or Exec would not return.
        // After Yes it has closed by itself.
        if (openAfterAnswer)
            dialog.reject();
    });
    const int result = dialog.Exec();
    QCOMPARE(recorder.texts, QStringList(QStringLiteral(
                                 "<p>This will reset all preferences to their default settings.</p>"
                                 "<p>Are you sure about that?</p>")));
    const bool yes = answer == QMessageBox::Yes;
    QCOMPARE(openAfterAnswer, !yes);
    // A confirmed reset ends as accepted, just as OK does. IsResetDone is what tells the two
    // apart.
    QCOMPARE(result, yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.resets, yes ? 1 : 0);
    QCOMPARE(dialog.IsResetDone(), yes);
    QCOMPARE(text, QStringLiteral("kept")); // the tabs are not saved
}

void TestCmnDialogs::verticalButtons()
{
    int count = 1;
    CountDialog dialog(&count);
    // The orientation is set before FinishLayout, which puts the contents and the buttons into the
    // outer layout.
    dialog.SetButtonOrientation(Qt::Vertical);
    dialog.FinishLayout();
    QCOMPARE(dialog.ButtonBox()->orientation(), Qt::Vertical);
    auto* outer = qobject_cast<QHBoxLayout*>(dialog.layout());
    QVERIFY(outer);
    // The contents come first and the buttons to their right. The casts are needed because
    // QCOMPARE wants both sides to have the same type.
    QCOMPARE(outer->itemAt(0)->layout(), static_cast<QLayout*>(dialog.MainLayout()));
    QCOMPARE(outer->itemAt(1)->widget(), static_cast<QWidget*>(dialog.ButtonBox()));
}

void TestCmnDialogs::panelDialogForwardsToItsPanel()
{
    CCmnPanelDialog dialog;
    QVERIFY(!dialog.HasHelp());
    auto panel = QSharedPointer<HelpPanel>::create(dialog.MainLayout());
    panel->SetHelpPageName(QStringLiteral("CHelpPanel.html"));
    // The dialog has no help page itself and reports the panel's. The test keeps its own shared
    // pointer to read the counter afterwards.
    dialog.SetPanel(panel);
    QVERIFY(dialog.HasHelp());
    CmnOnNextModal([&](QWidget*) {
        QVERIFY(dialog.ButtonBox()->button(QDialogButtonBox::Help));
        ClickOk(dialog.ButtonBox());
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QCOMPARE(panel->exchanges, 2); // loaded, then saved
    QVERIFY(dialog.IsDataLoaded());
}

void TestCmnDialogs::helpKeyShowsWhatHelpButtonShows_data()
{
    QTest::addColumn<QString>("dialogKind");
    // True presses F1 in the focused control, false clicks the Help button. Both must lead to the
    // same page.
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("page");
    QTest::newRow("panel dialog, Help") << "panel" << false << "CHelpPanel.html";
    QTest::newRow("panel dialog, F1") << "panel" << true << "CHelpPanel.html";
    QTest::newRow("tab dialog, Help") << "tabs" << false << "CHelpedTab.html";
    QTest::newRow("tab dialog, F1") << "tabs" << true << "CHelpedTab.html";
    // A window without a page of its own shows the help contents.
    QTest::newRow("tab without help, F1") << "plain tab" << true << "index.html";
    QTest::newRow("dialog without help, F1") << "plain" << true << "index.html";
}

// F1, pressed in whatever control has the focus, shows the page the dialog's Help button shows.
void TestCmnDialogs::helpKeyShowsWhatHelpButtonShows()
{
    QFETCH(QString, dialogKind);
    QFETCH(bool, key);
    CmnHelpRecorder help;
    int count = 1;
    // All the dialogs are built for each row, but only the one named by the row is shown.
    CountDialog plain(&count);
    plain.FinishLayout();
    CCmnPanelDialog panelDialog;
    auto panel = QSharedPointer<HelpPanel>::create(panelDialog.MainLayout());
    panel->SetHelpPageName(QStringLiteral("CHelpPanel.html"));
    // The panel holds no control of its own, so this edit gives the F1 row something that can take
    // the focus.
    panelDialog.MainLayout()->addWidget(new QLineEdit);
    panelDialog.SetPanel(panel);
    panelDialog.FinishLayout();
    QString text;
    CCmnTabDialog tabDialog;
    auto* plainTab = new TextTab(&text, false, QString());
    auto* helpedTab = new TextTab(&text, false, QStringLiteral("CHelpedTab.html"));
    tabDialog.AddTab(plainTab, QStringLiteral("Plain"));
    tabDialog.AddTab(helpedTab, QStringLiteral("Helped"));
    // The dialog is opened with show() and not with Exec, so the test builds it itself before
    // choosing a tab.
    tabDialog.BuildDialog();
    tabDialog.SetCurrentTab(dialogKind == QLatin1String("tabs") ? helpedTab : plainTab);
    // The casts give the branches a common type, which the conditional operator cannot find
    // between unrelated dialog classes.
    QDialog* dialog = dialogKind == QLatin1String("panel") ? static_cast<QDialog*>(&panelDialog)
                      : dialogKind == QLatin1String("plain") ? static_cast<QDialog*>(&plain)
                                                             : &tabDialog;
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    if (key) {
        QWidget* focus = QApplication::focusWidget();
        // Without a focused control the key would go nowhere, so the test stops here with a clear
        // message.
        QVERIFY2(focus && dialog->isAncestorOf(focus), "no control of the dialog has the focus");
        QTest::keyClick(focus, Qt::Key_F1);
    } else {
        QPushButton* button = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
        QVERIFY2(button && button->isEnabled(), "no Help button to click");
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QFETCH(QString, page);
    // Comparing the whole list also proves that help was opened once and not twice.
    QCOMPARE(help.pages, QStringList{page});
}

void TestCmnDialogs::whatsThisKeyThenClickShowsTheText_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::newRow("dialog") << false;
    QTest::newRow("tab dialog") << true;
}

// Shift+F1 in a dialog, then a click on a control, shows the control's What's-This text, as in the main window.
void TestCmnDialogs::whatsThisKeyThenClickShowsTheText()
{
    QFETCH(bool, tabs);
    const QString text = QStringLiteral("<p><b>Count</b></p><p>How many there are.</p>");
    int count = 1;
    CountDialog plain(&count);
    plain.FinishLayout();
    QString name;
    CCmnTabDialog tabDialog;
    auto* tab = new TextTab(&name, false, QStringLiteral("CHelpedTab.html"));
    tabDialog.AddTab(tab, QStringLiteral("Named"));
    tabDialog.BuildDialog();
    QDialog* dialog = tabs ? static_cast<QDialog*>(&tabDialog) : &plain;
    QWidget* control = tabs ? tab->edit : plain.edit;
    // The text is set directly on the control, so no definitions or help page names take part in
    // this test.
    control->setWhatsThis(text);
    dialog->show();
    CmnWhatsThisWatcher watcher;
    QCOMPARE(watcher.ClickInWhatsThisMode(dialog, control), text);
}

void TestCmnDialogs::helpKeyInAMessageBoxShowsItsPage_data()
{
    QTest::addColumn<QString>("raisedBy");
    QTest::addColumn<QString>("page");
    QTest::newRow("failing field of a tab") << "failing field" << "CHelpedTab.html";
    QTest::newRow("page as parent") << "page" << "CHelpedTab.html";
    QTest::newRow("page named in the options") << "options" << "CHelpedTab.html";
    // A box with no page of its own shows the help contents, as a dialog without one does.
    QTest::newRow("no page") << "window" << "index.html";
}

// F1 in a message box shows the help of the page it was raised for: the page whose field failed, the page it was
// raised over or the page its options name.
void TestCmnDialogs::helpKeyInAMessageBoxShowsItsPage()
{
    QFETCH(QString, raisedBy);
    CmnHelpRecorder help;
    QString name;
    CCmnTabDialog dialog;
    // The tab is required and its text is empty, so a click on OK fails without further
    // preparation.
    auto* tab = new TextTab(&name, true, QStringLiteral("CHelpedTab.html"));
    dialog.AddTab(tab, QStringLiteral("Named"));
    dialog.BuildDialog();
    QWidget window;
    bool pressed = false;
    // The responder stands in for the user: it presses F1 in the box and then closes it with OK,
    // since an open box would hold up the test.
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        pressed = CmnPressKeyInWindow(box, Qt::Key_F1);
        box->button(QMessageBox::Ok)->click();
    });
    if (raisedBy == QLatin1String("failing field")) {
        CmnOnNextModal([&](QWidget*) {
            // OK raises the message box while the field is being saved. Its answer returns control
            // here, and the dialog is then closed.
            ClickOk(dialog.ButtonBox());
            dialog.reject();
        });
        dialog.Exec();
    } else {
        dialog.show();
        window.show();
        CmnMessageBoxOptions options;
        // The options name the tab as help page, but they are passed on only in the "options" row,
        // where the box has no parent to take a page from.
        options.helpPage = tab;
        ShowMessageDontAskAgain(true,
                                raisedBy == QLatin1String("page") ? static_cast<QWidget*>(tab)
                                : raisedBy == QLatin1String("window") ? &window
                                                                      : nullptr,
                                QString(), QStringLiteral("Something to say"),
                                raisedBy == QLatin1String("options") ? &options : nullptr);
    }
    // The responder refers to the local variable pressed, so it must be removed before this
    // function returns.
    CmnSetMessageBoxResponder(nullptr);
    QVERIFY2(pressed, "no message box, or it never became active");
    QFETCH(QString, page);
    QCOMPARE(help.pages, QStringList{page});
}

QTEST_MAIN(TestCmnDialogs)
#include "tst_cmndialogs.moc"
