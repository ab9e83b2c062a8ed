/*
 * Runs a four-page wizard through modal sessions and settings files, and checks when pages back up
 * and restore their data, which help they show and how settings lines are read. The pages edit
 * slots of one shared Client and count their own backups, restores, loads and saves, which the
 * tests compare afterwards. For a modal run, a test first registers a callback with CmnOnNextModal
 * and then calls Exec; the callback types, turns pages and closes the wizard. The pages keep a
 * bare pointer to the Client, so the tests declare it before the wizard and it is destroyed after
 * it.
 */
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnHelpKeyTestHelpers.h"
#include "CmnPageTestHelpers.h"
#include "CmnWizardEx.h"
#include "CmnWizardPageEx.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// The client data the pages edit: one text per page and the branch chosen on the first page.
struct Client
{
    QString texts[4];
    bool takeSecondBranch = false;
};

// The values serve as indexes into Client::texts and TestWizard::pages and also as wizard page
// ids, so they must stay consecutive from 0.
enum EPage { PageA, PageB1, PageB2, PageC };

// A page editing one text of the client; A chooses between B1 and B2, both lead to C.
class TextPage : public CCmnWizardPageEx
{
public:
    TextPage(Client* client, EPage which, const QString& helpPage) : client(client), which(which)
    {
        SetHelpPageName(helpPage);
        MainLayout()->addWidget(edit = new QLineEdit);
        FinishLayout();
    }
    void SaveOriginalData() override
    {
        // Counting calls, not just keeping the text, lets a test tell one backup from several that
        // saved the same text.
        ++backups;
        backup = client->texts[which];
    }
    void RestoreOriginalData() override
    {
        ++restores;
        client->texts[which] = backup;
    }
    bool ExchangeData(CCmnDataExchange& dx) override
    {
        // One function serves both directions: dx.save is true when the edit is written to the
        // client and false when the client fills the edit. The count goes up before the exchange,
        // so a failing exchange is counted too.
        dx.save ? ++saves : ++loads;
        // The text is marked as required, so a page with an empty edit refuses to be left
        // forwards. Tests that move on from page A therefore give it a text first.
        if (!CmnExchangeFileNameEdit(dx, edit, &client->texts[which], CmnDxRequired, QStringLiteral("Name")))
            return false;
        return FinishExchange(dx);
    }
    int nextId() const override
    {
        switch (which) {
        // The flag is read on each call, so a test can switch branches in the middle of a run by
        // changing the client.
        case PageA: return client->takeSecondBranch ? PageB2 : PageB1;
        case PageB1:
        case PageB2: return PageC;
        default: return -1;
        }
    }
    Client* client;
    EPage which;
    QLineEdit* edit;
    QString backup;
    int backups = 0;
    int restores = 0;
    int loads = 0;
    int saves = 0;
};

class TestWizard : public CCmnWizardEx
{
public:
    explicit TestWizard(Client* client)
    {
        const QStringList help = {QStringLiteral("CPageA.html"), QString(), QString(), QString()};
        for (int i = 0; i < 4; ++i) {
            pages[i] = new TextPage(client, EPage(i), help.at(i));
            // nextId() returns EPage values, so the id given to each page has to equal its index.
            // If it does not, QCOMPARE records the failure and returns from the constructor,
            // leaving the later entries of pages unset.
            QCOMPARE(AddTrackedPage(pages[i]), i);
        }
    }
    TextPage* pages[4];
    QStringList applied;

protected:
    // Keeps the lines as they were when the settings were applied, so a test can check both that
    // the hook ran and what it saw.
    void ApplySettings() override { applied = SettingsLines(); }
};

void Finish(QWizard* wizard)
{
    // Clicking the button takes the same path as a user finishing the wizard, including the save
    // of the last page.
    wizard->button(QWizard::FinishButton)->click();
}

} // namespace

class TestCmnWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void abandonedBranchRestores_data();
    void abandonedBranchRestores();
    void pageEnteredTwiceBacksUpOnce();
    void failingPageKeepsTheWizardThere();
    void helpButtonFollowsThePage();
    void helpKeyShowsWhatHelpButtonShows_data();
    void helpKeyShowsWhatHelpButtonShows();
    void whatsThisKeyThenClickShowsTheText();
    void settingValue();
    void companionFile();
    void settingsApplyWithoutWindow();

private:
    QString WriteCompanion(const QTemporaryDir& dir, const QByteArray& content);
};

void TestCmnWizard::initTestCase()
{
    CmnCreateAppSettings();
    // This code becomes part of the companion file's name: the settings for "herd.csv" are read
    // from "herd-pop.txt".
    CmnGetAppInfo()->shortCodeLower = QStringLiteral("pop");
}

void TestCmnWizard::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnWizard::abandonedBranchRestores_data()
{
    QTest::addColumn<bool>("finish");
    QTest::newRow("finished") << true;
    QTest::newRow("cancelled") << false;
}

void TestCmnWizard::abandonedBranchRestores()
{
    QFETCH(bool, finish);
    Client client;
    for (int i = 0; i < 4; ++i)
        client.texts[i] = QStringLiteral("old%1").arg(i);
    TestWizard wizard(&client);
    // Must be registered before Exec(), which does not return until the wizard closes. Capturing
    // locals by reference is fine because the callback runs while this function is still waiting
    // there.
    CmnOnNextModal([&](QWidget*) {
        // Entering a page loads its edit from the client, so each text is typed after entering.
        wizard.pages[PageA]->edit->setText(QStringLiteral("new0"));
        wizard.next(); // A to B1
        wizard.pages[PageB1]->edit->setText(QStringLiteral("new1"));
        wizard.next(); // B1, saved, to C
        wizard.back();
        wizard.back();
        // Changed while page A is showing, so the following next() goes to B2 and B1, already
        // saved with "new1", is left out of the path.
        client.takeSecondBranch = true;
        wizard.next(); // A to B2
        wizard.next(); // B2 to C
        if (finish)
            Finish(&wizard);
        else
            wizard.reject();
    });
    QCOMPARE(wizard.Exec(), finish ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Finishing puts B1 back to "old1", because the final path A, B2, C does not include it.
    // Cancelling restores nothing here, so the "new1" saved on leaving B1 stays in the client. B2
    // and C save the texts they loaded, so they keep the old ones either way.
    const QStringList expected = finish ? QStringList{QStringLiteral("new0"), QStringLiteral("old1"),
                                                      QStringLiteral("old2"), QStringLiteral("old3")}
                                        : QStringList{QStringLiteral("new0"), QStringLiteral("new1"),
                                                      QStringLiteral("old2"), QStringLiteral("old3")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(client.texts[i], expected.at(i));
    QCOMPARE(wizard.pages[PageB1]->restores, finish ? 1 : 0);
    for (EPage page : {PageA, PageB2, PageC}) {
        QCOMPARE(wizard.pages[page]->restores, 0);
        // A and C were each entered twice, yet each has one backup. A second backup would replace
        // the original text with an edited one.
        QCOMPARE(wizard.pages[page]->backups, 1);
    }
}

void TestCmnWizard::pageEnteredTwiceBacksUpOnce()
{
    Client client;
    TestWizard wizard(&client);
    CmnOnNextModal([&](QWidget*) {
        wizard.pages[PageA]->edit->setText(QStringLiteral("a"));
        wizard.next();
        wizard.back();
        wizard.next();
        wizard.reject();
    });
    wizard.Exec();
    TextPage* b1 = wizard.pages[PageB1];
    QCOMPARE(b1->backups, 1);
    // The edit is loaded again on each entry, while the backup is taken on the first entry only.
    QCOMPARE(b1->loads, 2);
    QCOMPARE(wizard.pages[PageB2]->backups, 0);
}

void TestCmnWizard::failingPageKeepsTheWizardThere()
{
    Client client;
    TestWizard wizard(&client);
    CmnMessageRecorder recorder;
    // Starts at a value that is no page id, so the test also fails if the callback never runs.
    int pageAfterNext = -1;
    CmnOnNextModal([&](QWidget*) {
        wizard.pages[PageA]->edit->clear();
        wizard.next();
        pageAfterNext = wizard.currentId();
        wizard.reject();
    });
    wizard.Exec();
    QCOMPARE(pageAfterNext, int(PageA));
    QCOMPARE(recorder.texts, QStringList(QStringLiteral("<p>The 'Name' box must be filled in</p>")));
}

void TestCmnWizard::helpButtonFollowsThePage()
{
    Client client;
    client.texts[PageA] = QStringLiteral("a");
    TestWizard wizard(&client);
    // Both flags start opposite to the expected result, so a callback that does not run cannot
    // pass the test. Page A names a help page and B1 has an empty name.
    bool onA = false;
    bool onB1 = true;
    CmnOnNextModal([&](QWidget*) {
        onA = wizard.button(QWizard::HelpButton)->isEnabled();
        wizard.next();
        onB1 = wizard.button(QWizard::HelpButton)->isEnabled();
        wizard.reject();
    });
    wizard.Exec();
    QVERIFY(onA);
    QVERIFY(!onB1);
}

void TestCmnWizard::helpKeyShowsWhatHelpButtonShows_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("page with help, Help") << int(PageA) << false << "CPageA.html";
    QTest::newRow("page with help, F1") << int(PageA) << true << "CPageA.html";
    // A page without help of its own shows the help contents.
    QTest::newRow("page without help, F1") << int(PageB1) << true << "index.html";
}

// F1 in the page's edit shows what the wizard's Help button shows.
void TestCmnWizard::helpKeyShowsWhatHelpButtonShows()
{
    QFETCH(int, page);
    QFETCH(bool, key);
    CmnHelpRecorder help;
    Client client;
    client.texts[PageA] = QStringLiteral("a");
    TestWizard wizard(&client);
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    if (page != PageA)
        wizard.next();
    // Makes sure next() really moved on, as a refused page A would otherwise be tested in place of
    // B1.
    QCOMPARE(wizard.currentId(), page);
    if (key) {
        QLineEdit* edit = wizard.pages[page]->edit;
        edit->setFocus();
        // Focus may arrive only after some events are processed, so this waits for it before the
        // key is sent.
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_F1);
    } else {
        QTest::mouseClick(wizard.button(QWizard::HelpButton), Qt::LeftButton);
    }
    QFETCH(QString, shown);
    QCOMPARE(help.pages, QStringList{shown});
}

// Shift+F1 in a wizard, then a click on a control of its page, shows the control's What's-This text.
void TestCmnWizard::whatsThisKeyThenClickShowsTheText()
{
    Client client;
    TestWizard wizard(&client);
    QLineEdit* edit = wizard.pages[PageA]->edit;
    const QString text = QStringLiteral("<p><b>Text</b></p><p>The text of the first page.</p>");
    edit->setWhatsThis(text);
    wizard.show();
    CmnWhatsThisWatcher watcher;
    QCOMPARE(watcher.ClickInWhatsThisMode(&wizard, edit), text);
}

// Writes the settings file that belongs to a data file "herd.csv" and returns the data file's
// path, or an empty string if writing fails. The data file itself is not created; the wizard
// derives the companion's name from the path.
QString TestCmnWizard::WriteCompanion(const QTemporaryDir& dir, const QByteArray& content)
{
    QFile file(dir.filePath(QStringLiteral("herd-pop.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return dir.filePath(QStringLiteral("herd.csv"));
}

void TestCmnWizard::settingValue()
{
    QTemporaryDir dir;
    Client client;
    TestWizard wizard(&client);
    // "columnsx" comes first to show that a name must match up to the colon, and the second
    // "columns" line shows that the first match wins. The blanks around 2 belong to the value, and
    // a name that does not occur gives an empty string.
    const QString path = WriteCompanion(dir, "columnsx:b\ncolumns:a\ncolumns:second\nColumns:upper\ndateadjust: 2 \n");
    QVERIFY(!path.isEmpty());
    wizard.LoadSettingsFile(path);
    QCOMPARE(wizard.SettingValue(QStringLiteral("columns")), QStringLiteral("a"));
    QCOMPARE(wizard.SettingValue(QStringLiteral("dateadjust")), QStringLiteral(" 2 "));
    QCOMPARE(wizard.SettingValue(QStringLiteral("csvformat")), QString());
}

void TestCmnWizard::companionFile()
{
    QTemporaryDir dir;
    Client client;
    TestWizard wizard(&client);
    // The literal is split after \xBF because the "c" of "columns" would otherwise be read as
    // another hex digit. The byte order mark is dropped, "+b;c" is appended to "columns:a;", and
    // blank and comment lines disappear. "+lonely" follows such lines and becomes a line of its
    // own without the plus.
    const QString path = WriteCompanion(dir, "\xEF\xBB\xBF" "columns:a;\n+b;c\n# note\n\n+lonely\nshowwizard:0\n");
    QVERIFY(!path.isEmpty());
    wizard.LoadSettingsFile(path);
    QCOMPARE(wizard.applied, (QStringList{QStringLiteral("columns:a;b;c"), QStringLiteral("lonely"),
                                          QStringLiteral("showwizard:0")}));

    // A data file without a companion clears the lines and still applies them.
    wizard.LoadSettingsFile(dir.filePath(QStringLiteral("other.csv")));
    QVERIFY(wizard.SettingsLines().isEmpty());
    // The earlier load left three lines in applied, so an empty list proves that ApplySettings()
    // ran again.
    QVERIFY(wizard.applied.isEmpty());
}

void TestCmnWizard::settingsApplyWithoutWindow()
{
    // A wizard told "showwizard:0" takes its choices from the companion file and is never shown.
    class SilentWizard : public TestWizard
    {
    public:
        using TestWizard::TestWizard;
        Client* target = nullptr;

    protected:
        void ApplySettings() override
        {
            target->texts[PageA] = SettingValue(QStringLiteral("columns"));
            showWizard = SettingValue(QStringLiteral("showwizard")) != QLatin1String("0");
        }

    public:
        bool showWizard = true;
    };
    QTemporaryDir dir;
    Client client;
    SilentWizard wizard(&client);
    // Must be set before LoadSettingsFile(), which calls ApplySettings(), where the pointer is
    // used without a null test.
    wizard.target = &client;
    const QString path = WriteCompanion(dir, "showwizard:0\ncolumns:Id,Sire,Dam\n");
    wizard.LoadSettingsFile(path);
    QVERIFY(!wizard.showWizard);
    QCOMPARE(client.texts[PageA], QStringLiteral("Id,Sire,Dam"));
    QVERIFY(!wizard.isVisible());
    // Loading settings enters no page, so nothing has been backed up.
    QCOMPARE(wizard.pages[PageA]->backups, 0);
}

// QTEST_MAIN creates the application object that widgets need. The .moc include follows because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCmnWizard)
#include "tst_cmnwizard.moc"
