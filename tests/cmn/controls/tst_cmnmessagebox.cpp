/*
 * Answers the message boxes of the Cmn helpers from code and checks what they showed, what they
 * returned and what was remembered. Run() installs a responder and makes the call; the responder
 * copies the state of a box into a SeenBox and then presses a button or closes it. The application
 * settings, which hold the remembered answers by id, are shared by the tests, created once and
 * emptied before each test. The last tests also control how a file is opened, to cover the warning
 * shown when nothing opens it.
 */
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnExportErrorReporter.h"
#include "CmnMessageBox.h"
#include "StandInUrlOpener.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace {

// What a box looked like when the responder answered it.
struct SeenBox
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    bool hasCheckBox = false;
    // Empty when the box has no check box, so hasCheckBox has to be read to tell that from a check
    // box without a label.
    QString checkBoxText;
    Qt::WindowModality modality = Qt::NonModal;
    // Empty when the box has no default button.
    QString defaultButtonText;
    // The outer frame in screen coordinates, needed to check where a positioned box ends up.
    QRect frame;
};

using Answer = std::function<void(CCmnMessageBoxEx*)>;

// Finds a button by its exact label, for boxes whose buttons carry custom texts. It gives null
// when no label matches, so a test has to name a label the box really shows.
QAbstractButton* ButtonWithText(CCmnMessageBoxEx* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Builds an answer that runs later, while the box is open, which is why the arguments are captured
// by value. The tick has to come before the click, because the click ends the box. On a box
// without a check box the tick is skipped, and the test without an id relies on that.
Answer Click(QMessageBox::StandardButton code, bool tick = false)
{
    return [code, tick](CCmnMessageBoxEx* box) {
        if (tick && box->checkBox())
            box->checkBox()->setChecked(true);
        box->button(code)->click();
    };
}

// The same as Click(), but by label, for custom texts such as Sires and Dams.
Answer ClickText(const QString& text, bool tick = false)
{
    return [text, tick](CCmnMessageBoxEx* box) {
        if (tick && box->checkBox())
            box->checkBox()->setChecked(true);
        ButtonWithText(box, text)->click();
    };
}

// Leaves the box without choosing a button, as a user does with the window's close control. The
// tests use it to check which result a helper gives when nothing was chosen.
Answer CloseWindow()
{
    return [](CCmnMessageBoxEx* box) { box->close(); };
}

} // namespace

class TestCmnMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase() and cleanupTestCase() run once around the whole class, while init() runs
    // before each test function and again before each data row.
    void initTestCase();
    void init();
    void cleanupTestCase();
    void messageRememberedAfterTick();
    void messageWithoutIdIsNeverSuppressed();
    void questionAnswersAreRemembered_data();
    void questionAnswersAreRemembered();
    void rememberedOkDoesNotAnswerQuestions();
    void cancelIsNeverRemembered();
    void yesNoClosedGivesNo();
    void twoChoices_data();
    void twoChoices();
    void customQuestionCancelButton();
    void customQuestionAnswers();
    void modality();
    void exportErrorShowsWarning();
    void viewingAFileNothingOpensSaysSo_data();
    void viewingAFileNothingOpensSaysSo();
    void viewingAFileTheOpenerFailsSaysSo_data();
    void viewingAFileTheOpenerFailsSaysSo();

private:
    // Runs the call while the responder answers its boxes in turn; returns the boxes seen.
    QList<SeenBox> Run(const std::function<void()>& call, QList<Answer> answers);
};

// The answers are used up in order, one for each box. They are passed by value, so taking them off
// the list does not affect the caller.
QList<SeenBox> TestCmnMessageBox::Run(const std::function<void()>& call, QList<Answer> answers)
{
    QList<SeenBox> seen;
    // The responder refers to local variables of this function, so it must be removed before Run()
    // returns.
    CmnSetMessageBoxResponder([&](CCmnMessageBoxEx* box) {
        // The state is copied before the answer runs, since the answer closes the box and the
        // tests look at the snapshots only after the call is over.
        SeenBox s;
        s.title = box->windowTitle();
        s.icon = box->icon();
        s.text = box->text();
        s.hasCheckBox = box->checkBox() != nullptr;
        s.checkBoxText = s.hasCheckBox ? box->checkBox()->text() : QString();
        s.modality = box->windowModality();
        s.defaultButtonText = box->defaultButton() ? box->defaultButton()->text() : QString();
        s.frame = box->frameGeometry();
        seen.append(s);
        // A box nobody expected is closed, not left waiting, and still counts in seen. Tests can
        // therefore pass an empty list and compare the size to prove that no box came up.
        if (answers.isEmpty())
            box->close();
        else
            answers.takeFirst()(box);
    });
    call();
    CmnSetMessageBoxResponder(nullptr);
    return seen;
}

void TestCmnMessageBox::initTestCase()
{
    // The name appears in the "will no longer" notices, and it is the expected title of the export
    // warning.
    CmnGetAppInfo()->SetProductName(QStringLiteral("Brindlow"));
    CmnCreateAppSettings();
}

void TestCmnMessageBox::init()
{
    // Remembered answers outlast a test. Without this, the "no" row of
    // questionAnswersAreRemembered would find the Yes stored under id 12 by the row before it, and
    // its question would never appear.
    CmnGetAppSettings()->dontAskAgainResults.clear();
}

void TestCmnMessageBox::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnMessageBox::messageRememberedAfterTick()
{
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 7;
    auto show = [&] { ShowMessageDontAskAgain(false, nullptr, QString(), QStringLiteral("Saved."), &options); };

    // Pressing Ok with the tick set brings up a second box, the notice that the message is now
    // switched off, so two answers are needed.
    QList<SeenBox> seen = Run(show, {Click(QMessageBox::Ok, true), Click(QMessageBox::Ok)});
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].text, QStringLiteral("Saved."));
    QCOMPARE(seen[0].checkBoxText, QStringLiteral("Don't display this message again"));
    // Only the beginning and the end of the notice are compared; the name of the menu entry
    // between the <b> tags is left open.
    QVERIFY(seen[1].text.startsWith(QStringLiteral("<p>Brindlow will no longer display this message.</p>"
                                                   "<p>Should you ever want to reset the message display options, "
                                                   "select <b>")));
    QVERIFY(seen[1].text.endsWith(QStringLiteral("</b> (on the <b>File</b> menu), switch to the <b>System</b> tab, "
                                                 "then click the <b>Reset \"Don't Ask Again\" Prompts</b> button.</p>")));
    QVERIFY(!seen[1].hasCheckBox);
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(7), int(QMessageBox::Ok));

    // With the answer stored the message is skipped entirely: a box that did appear would be
    // closed by Run() and give a size of 1.
    QCOMPARE(Run(show, {}).size(), 0);
}

void TestCmnMessageBox::messageWithoutIdIsNeverSuppressed()
{
    CmnMessageBoxOptions options;
    // A custom label alone does not bring up the check box; without an id there is nothing to
    // store an answer under.
    options.checkBoxText = QStringLiteral("Ignored without an id");
    auto show = [&] { ShowMessageDontAskAgain(true, nullptr, QString(), QStringLiteral("Careful."), &options); };
    // The second round shows that the first one left nothing behind that would suppress the
    // message.
    for (int i = 0; i < 2; ++i)
    {
        const QList<SeenBox> seen = Run(show, {Click(QMessageBox::Ok, true)});
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen[0].hasCheckBox);
    }
    QVERIFY(CmnGetAppSettings()->dontAskAgainResults.isEmpty());
}

void TestCmnMessageBox::questionAnswersAreRemembered_data()
{
    QTest::addColumn<int>("answer");
    // The button codes are stored as int because the helpers return int, and the test casts back
    // where it has to press the button.
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestCmnMessageBox::questionAnswersAreRemembered()
{
    QFETCH(int, answer);
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 12;
    int result = 0;
    // The first argument chooses the default button; 0 makes it Yes, as checked below.
    auto ask = [&] { result = CmnAskYesNoCancel(0, nullptr, QString(), QStringLiteral("Save?"), &options); };

    // The first answer replies to the question with the tick set, and the second dismisses the
    // notice that follows.
    const QList<SeenBox> seen = Run(ask, {Click(QMessageBox::StandardButton(answer), true), Click(QMessageBox::Ok)});
    QCOMPARE(result, answer);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].checkBoxText, QStringLiteral("Don't ask next time"));
    QCOMPARE(seen[0].defaultButtonText, CCmnMessageBox::standardButtonText(QMessageBox::Yes));
    QVERIFY(seen[1].text.startsWith(QStringLiteral("<p>Brindlow will no longer ask this question.</p>")));

    // Cleared so that a value left over from the first call cannot pass for the remembered answer.
    result = 0;
    QCOMPARE(Run(ask, {}).size(), 0);
    QCOMPARE(result, answer);
}

void TestCmnMessageBox::rememberedOkDoesNotAnswerQuestions()
{
    // Ok is what a plain message stores. It is not an answer to a question, so an id that holds it
    // must still bring up the box.
    CmnGetAppSettings()->SetDontAskAgainResult(5, QMessageBox::Ok);
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 5;
    int result = 0;
    const QList<SeenBox> seen = Run(
        [&] {
            // The default is the second choice, Dams, so a result of Yes after clicking Sires
            // comes from the click and not from the default button.
            result = CmnAskTwoChoicesOrCancel(1, nullptr, QString(), QStringLiteral("Which?"), &options,
                                              QStringLiteral("Sires"), QStringLiteral("Dams"));
        },
        {ClickText(QStringLiteral("Sires"))});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(result, int(QMessageBox::Yes));
}

void TestCmnMessageBox::cancelIsNeverRemembered()
{
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 9;
    int result = 0;
    // Only one answer is given. If the ticked Cancel were remembered, a notice would follow, and
    // Run() would close it and count it as a second box.
    const QList<SeenBox> seen = Run(
        [&] { result = CmnAskYesNoCancel(2, nullptr, QString(), QStringLiteral("Save?"), &options); },
        {Click(QMessageBox::Cancel, true)});
    QCOMPARE(result, int(QMessageBox::Cancel));
    QCOMPARE(seen.size(), 1); // no notice
    // 0 is the result for an id with nothing stored.
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(9), 0);
}

void TestCmnMessageBox::yesNoClosedGivesNo()
{
    int result = 0;
    // The box is closed although Yes is the default button. The result must be No, so that closing
    // a question never counts as agreement.
    const QList<SeenBox> seen =
        Run([&] { result = CmnAskYesNo(false, nullptr, QString(), QStringLiteral("Go on?"), nullptr); }, {CloseWindow()});
    QCOMPARE(result, int(QMessageBox::No));
    QCOMPARE(seen.size(), 1);
    QVERIFY(!seen[0].hasCheckBox);
    QCOMPARE(seen[0].defaultButtonText, CCmnMessageBox::standardButtonText(QMessageBox::Yes));
}

void TestCmnMessageBox::twoChoices_data()
{
    QTest::addColumn<int>("defaultChoice");
    QTest::addColumn<QString>("defaultText");
    // An empty string stands for closing the window instead of clicking a button.
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("expected");
    // The first choice is reported as Yes and the second as No, whatever their labels say.
    QTest::newRow("first") << 0 << "Sires" << "Sires" << int(QMessageBox::Yes);
    QTest::newRow("second") << 1 << "Dams" << "Dams" << int(QMessageBox::No);
    QTest::newRow("cancel") << 2 << "Cancel" << "Cancel" << int(QMessageBox::Cancel);
    // Closing gives Cancel even though the first choice is the default button.
    QTest::newRow("closed") << 0 << "Sires" << "" << int(QMessageBox::Cancel);
}

void TestCmnMessageBox::twoChoices()
{
    QFETCH(int, defaultChoice);
    QFETCH(QString, defaultText);
    QFETCH(QString, click);
    QFETCH(int, expected);
    int result = 0;
    const QList<SeenBox> seen = Run(
        [&] {
            result = CmnAskTwoChoicesOrCancel(defaultChoice, nullptr, QString(), QStringLiteral("Which?"), nullptr,
                                              QStringLiteral("Sires"), QStringLiteral("Dams"));
        },
        {click.isEmpty() ? CloseWindow() : ClickText(click)});
    QCOMPARE(result, expected);
    // value(0) gives an empty SeenBox if no box appeared, so the comparison fails normally instead
    // of reading past the end of the list.
    QCOMPARE(seen.value(0).defaultButtonText, defaultText);
}

void TestCmnMessageBox::customQuestionCancelButton()
{
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 21;
    const CmnMessageBoxButton yes{QStringLiteral("Keep"), QMessageBox::Yes, QMessageBox::YesRole, false};
    // The last field marks the default button: it is true for Drop, whose label is expected as the
    // default text below.
    const CmnMessageBoxButton no{QStringLiteral("Drop"), QMessageBox::No, QMessageBox::NoRole, true};
    int result = 0;
    const QList<SeenBox> seen = Run(
        [&] { result = CmnAskCustomQuestion3(nullptr, QString(), QStringLiteral("Keep?"), &options, &yes, nullptr, &no); },
        {ClickText(QStringLiteral("Drop"), true)});
    // Without a Cancel-coded button the No-coded one cancels, and a cancel is never remembered.
    QCOMPARE(result, int(QMessageBox::Cancel));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].defaultButtonText, QStringLiteral("Drop"));
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(21), 0);
}

void TestCmnMessageBox::customQuestionAnswers()
{
    CmnMessageBoxOptions options;
    options.dontAskAgainId = 22;
    // An empty text makes the button show the standard label for its code, which is how
    // ClickText() can find it by saveText.
    const CmnMessageBoxButton save{QString(), QMessageBox::Save, QMessageBox::AcceptRole, false};
    const CmnMessageBoxButton discard{QStringLiteral("Throw away"), QMessageBox::Discard, QMessageBox::DestructiveRole, false};
    // None of the three buttons is marked as default, so the first one, Save, is expected to
    // become it.
    const CmnMessageBoxButton cancel{QString(), QMessageBox::Cancel, QMessageBox::RejectRole, false};
    int result = 0;
    auto ask = [&] {
        result = CmnAskCustomQuestion(nullptr, QString(), QStringLiteral("Save?"), &options, &save, &discard, &cancel);
    };
    const QString saveText = CCmnMessageBox::standardButtonText(QMessageBox::Save);
    QVERIFY(!saveText.isEmpty());

    // The ticked Save is stored and announced like any other answer, hence the second box with its
    // Ok.
    QList<SeenBox> seen = Run(ask, {ClickText(saveText, true), Click(QMessageBox::Ok)});
    QCOMPARE(result, int(QMessageBox::Save));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].defaultButtonText, saveText);
    // Only a remembered Yes or No answers a question; Save asks again.
    QCOMPARE(CmnGetAppSettings()->DontAskAgainResult(22), int(QMessageBox::Save));
    // Although Save is stored under this id, the question appears again. Closing it gives Cancel,
    // which does not overwrite anything the test still needs.
    seen = Run(ask, {CloseWindow()});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(result, int(QMessageBox::Cancel));
}

void TestCmnMessageBox::modality()
{
    QWidget parent;
    parent.show();
    CmnMessageBoxOptions options;
    // A box with a parent and no flags blocks only the window of that parent.
    QList<SeenBox> seen =
        Run([&] { ShowMessageDontAskAgain(false, &parent, QString(), QStringLiteral("A"), &options); }, {});
    QCOMPARE(seen.value(0).modality, Qt::WindowModal);
    options.flags = CmnMessageBoxOptions::ApplicationModal;
    seen = Run([&] { ShowMessageDontAskAgain(false, &parent, QString(), QStringLiteral("B"), &options); }, {});
    QCOMPARE(seen.value(0).modality, Qt::ApplicationModal);
    // The flag is cleared again, so that the position alone has to account for the
    // application-wide modality.
    options.flags = 0;
    options.position = QPoint(100, 100);
    seen = Run([&] { ShowMessageDontAskAgain(false, &parent, QString(), QStringLiteral("C"), &options); }, {});
    QCOMPARE(seen.value(0).modality, Qt::ApplicationModal);
    // A box with a position is centred on it (within the window frame's rounding).
    const QPoint offset = seen.value(0).frame.center() - options.position;
    QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestCmnMessageBox::exportErrorShowsWarning()
{
    // From here on a reported export error goes to a message box, where the responder in Run() can
    // see it.
    CmnInstallExportErrorMessageBox();
    QWidget parent;
    const QList<SeenBox> seen = Run([&] { CmnReportExportError(&parent, QStringLiteral("Cancelled")); }, {});
    // Removed before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would keep the reporter installed for the tests that follow.
    CmnSetExportErrorReporter(nullptr);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Brindlow"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].text, QStringLiteral("Cancelled"));
    QVERIFY(!seen[0].hasCheckBox);
}

void TestCmnMessageBox::viewingAFileNothingOpensSaysSo_data()
{
    QTest::addColumn<bool>("desktopOpens");
    QTest::newRow("opened") << true;
    QTest::newRow("nothing opens it") << false;
}

// "View the file you just created?": Yes hands it to the desktop, and where nothing opens it the user is told
// where the file is.
void TestCmnMessageBox::viewingAFileNothingOpensSaysSo()
{
    QFETCH(bool, desktopOpens);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> asked;
    // Takes the place of the desktop: it records the address and returns whether it was opened, so
    // no real program is started.
    CmnSetUrlOpener([&](const QUrl& url) {
        asked.append(url);
        return desktopOpens;
    });
    const Answer yes = [](CCmnMessageBoxEx* box) { box->button(QMessageBox::Yes)->click(); };
    // Only the question gets an answer. The warning that may follow is closed by Run() and still
    // counted.
    const QList<SeenBox> seen = Run([&] { CmnOfferToViewFile(nullptr, path, 0); }, {yes});
    // The opener refers to local variables, so it is removed before a failing comparison can leave
    // the function.
    CmnSetUrlOpener(nullptr);
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(path)});
    // If the file was opened, the question is the only box; otherwise the warning comes second.
    QCOMPARE(seen.size(), desktopOpens ? 1 : 2);
    QCOMPARE(seen[0].text, QStringLiteral("Would you like to view the file you just created?"));
    if (!desktopOpens) {
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        // The message shows the path as the platform writes it, with backslashes on Windows, so
        // the path is converted before searching for it.
        QVERIFY2(seen[1].text.contains(QDir::toNativeSeparators(path)), qPrintable(seen[1].text));
    }
}

void TestCmnMessageBox::viewingAFileTheOpenerFailsSaysSo_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("opened");
    // An exit status of 0 counts as opened; the other row uses 3 as an example of a failure.
    QTest::newRow("opened") << QByteArray("exit 0") << true;
    QTest::newRow("no program for the file") << QByteArray("exit 3") << false;
}

// The desktop's opener starts, finds no program for the file and says so only by its exit status: the user is told
// where the file is once it has ended.
void TestCmnMessageBox::viewingAFileTheOpenerFailsSaysSo()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, opened);
    StandInUrlOpener standIn(ending);
    QVERIFY(standIn.IsValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The space in the name checks that the address reaches the opener intact, since a space is
    // escaped in an encoded URL.
    const QString path = dir.filePath(QStringLiteral("herd 2.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const Answer yes = [](CCmnMessageBoxEx* box) { box->button(QMessageBox::Yes)->click(); };
    bool ended = false;
    const QList<SeenBox> seen = Run(
        [&] {
            CmnOfferToViewFile(nullptr, path, 0);
            // The failure is known only once the opener has ended, so the wait belongs inside the
            // call, while the responder is still installed to answer the warning. qWaitFor() keeps
            // processing events meanwhile and gives up after 20 seconds.
            ended = QTest::qWaitFor([] { return !StandInUrlOpener::Running(); }, 20000);
        },
        {yes});
    // Checked before the number of boxes, so that a timeout is reported as such and not as a
    // missing warning.
    QVERIFY2(ended, "the opener never ended");
    QCOMPARE(standIn.Urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(seen.size(), opened ? 1 : 2);
    if (!opened) {
        QCOMPARE(seen[1].icon, QMessageBox::Warning);
        QVERIFY2(seen[1].text.contains(QDir::toNativeSeparators(path)), qPrintable(seen[1].text));
    }
}

// The boxes and the parent windows are widgets, so the test needs the QApplication that this macro
// creates.
QTEST_MAIN(TestCmnMessageBox)
#include "tst_cmnmessagebox.moc"
