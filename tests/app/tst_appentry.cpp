/*
 * Runs the program's start and end inside the test process: RunMainWindow is entered with a timer
 * already set to end its event loop, CmnModalAnswerer deals with the modal windows, and the exit
 * code, the windows seen and the stored settings are then checked. Other tests check the
 * application information, the help texts and samples in the resources, and opening and saving
 * through CMainWindow. init empties the settings and creates the process records for each test,
 * and cleanup deletes them. The message box responder collects box texts in warnings, which
 * documentRoundTrip counts.
 */
#include "../cmn/app/CmnModalAnswerer.h"

#include "AppTestSetup.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnEnumSelectDialog.h"
#include "CmnInbuiltSampleSelectDialog.h"
#include "CmnMessageBox.h"
#include "CmnRunApplication.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "CmnTextFiles.h"
#include "DocumentFile.h"
#include "MainWindow.h"
#include "RecordSet.h"
#include "RunMain.h"

#include <QSettings>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Ends the program's event loop with the code once it runs: a few ticks in a row with one event loop
// and no modal window, so that the loop of a start-up window that is just closing is not the one ended.
void ExitMainLoopWith(int code)
{
    auto* timer = new QTimer(qApp);
    // Shared with the lambda, because the count must outlive this function, which returns before
    // the first tick.
    auto quietTicks = QSharedPointer<int>::create(0);
    QObject::connect(timer, &QTimer::timeout, [timer, code, quietTicks] {
        // Level 1 is the program's own loop; a dialog's exec raises it to 2. One tick that is not
        // quiet sets the count back to 0, so quiet, quiet, modal needs three more quiet ticks,
        // about 30 ms.
        const bool quiet = QThread::currentThread()->loopLevel() == 1 && !QApplication::activeModalWidget();
        *quietTicks = quiet ? *quietTicks + 1 : 0;
        if (*quietTicks < 3)
            return;
        // A timer left alive would also end the loop of the next RunMainWindow in the same
        // process. It is deleted later rather than at once because this code runs from its own
        // signal.
        timer->deleteLater();
        QCoreApplication::exit(code);
    });
    timer->start(10);
}

// The first part of every stored key: the settings groups written.
QSet<QString> StoredGroups()
{
    QSet<QString> groups;
    // A key such as preferencesettings/general/agedisplay adds preferencesettings; the set drops
    // the repeats.
    for (const QString& key : QSettings().allKeys())
        groups.insert(key.section(QLatin1Char('/'), 0, 0));
    return groups;
}

} // namespace

class TestAppEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applicationInformation();
    void exitCodeDecidesWindowSettings_data();
    void exitCodeDecidesWindowSettings();
    void rememberedWelcomeAnswerSkipsWelcome();
    void whatsThisDefinitions();
    void inbuiltSamples();
    void documentRoundTrip();

private:
    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    QStringList warnings;
};

void TestAppEntry::initTestCase()
{
    QVERIFY(settingsDir.isValid() && workDir.isValid());
    SetUpProgramForTest(settingsDir.path());
}

void TestAppEntry::init()
{
    // Without this the row for the failed exit would find the window groups that the clean exit
    // row had just stored.
    QSettings().clear();
    warnings.clear();
    CreateProcessRecords();
    // A box offering to go on without waiting is answered and leaves no trace; the text of any
    // other box is kept and the box closed, so that no test hangs on it.
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        // Background work on the opened document may still run when the test saves: save without waiting.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QLatin1String("Proceed Without Waiting")) {
                button->click();
                return;
            }
        }
        warnings.append(box->text());
        box->close();
    });
}

void TestAppEntry::cleanup()
{
    // The responder holds a pointer to this object, so it is taken away once the test is over.
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

void TestAppEntry::applicationInformation()
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    QCOMPARE(info.applicationName, QStringLiteral("Brindlow"));
    QCOMPARE(info.fullVersion, QStringLiteral("2.4.01"));
    // The comparison depends on order as well as content.
    QCOMPARE(info.extensions, (QStringList{"txt", "csv", "brw"}));
    QCOMPARE(info.documentExtension, QStringLiteral("brw"));
    QCOMPARE(info.openDialogFilter, QStringLiteral("Text files (*.txt *.csv);;Brindlow files (*.brw)"));
    QCOMPARE(info.shortCodeLower, QStringLiteral("pop"));
    QCOMPARE(info.welcome, 1);
    QCOMPARE(info.documentWord, QStringLiteral("pedigree file"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvane Technologies Ltd"));
    QVERIFY(QFile::exists(info.iconPath));
}

void TestAppEntry::exitCodeDecidesWindowSettings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("groups");

    // These five groups are expected whatever the exit code; the three added in the first row are
    // stored only when the code is 0.
    const QStringList processGroups{"cmnsystemsettings", "cmnpreferencehiddensettings",
                                    "cmnfilespecifichiddensettings", "bioterminologysettings", "systemsettings"};
    QTest::newRow("clean exit") << 0
                                << processGroups + QStringList{"defaultdocumentsettings", "preferencesettings",
                                                               "simulationsettings"};
    QTest::newRow("failed exit keeps only the process groups") << 1 << processGroups;
}

void TestAppEntry::exitCodeDecidesWindowSettings()
{
    QFETCH(int, code);
    // The hidden maps store nothing while empty: fill them once the stored groups have been loaded.
    QTimer::singleShot(0, [] {
        CmnGetPreferenceHiddenSettings()->insert(QStringLiteral("listing"), QByteArray("layout"));
        SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), QStringLiteral("/data/herd.csv"),
                                      QStringLiteral("columns"), QStringLiteral("Name,Sire,Dam"));
    });
    CmnModalAnswerer answerer; // the welcome window is cancelled
    // Set up beforehand, since RunMainWindow does not return until its loop has ended.
    ExitMainLoopWith(code);
    QCOMPARE(RunMainWindow(*qApp), code);
    // Lists the class names of the modal windows in the order they appeared, so an unexpected
    // extra dialog fails here too.
    QCOMPARE(answerer.seen, QStringList{"CCmnEnumRadioSelectDialog"});
    const QSet<QString> stored = StoredGroups();
    QFETCH(QStringList, groups);
    for (const QString& group : groups)
        QVERIFY2(stored.contains(group), qPrintable(group));
    // The loop above only proves that the expected groups are present; that the window groups are
    // absent needs its own check.
    if (code != 0) {
        QVERIFY(!stored.contains(QStringLiteral("defaultdocumentsettings")));
        QVERIFY(!stored.contains(QStringLiteral("preferencesettings")));
        QVERIFY(!stored.contains(QStringLiteral("simulationsettings")));
    }
}

void TestAppEntry::rememberedWelcomeAnswerSkipsWelcome()
{
    {
        // The enclosing block ends this answerer before the next one is created, so the second run
        // starts with an empty list of windows seen.
        CmnModalAnswerer answerer({[](QWidget* modal) {
            auto* dialog = qobject_cast<CCmnEnumRadioSelectDialog*>(modal);
            // Inside the lambda a failed QVERIFY records the failure and returns from the lambda
            // only, not from the test.
            QVERIFY(dialog);
            // Ticks the box that makes the program remember the answer; it has to be set before
            // accept closes the dialog.
            dialog->findChild<CCmnCheckBox*>()->setChecked(true);
            // The last choice is the one for opening an existing file, which is why a file dialog
            // follows.
            dialog->RadioButtons().last()->setChecked(true);
            dialog->accept();
        }}); // then the file dialog of "Open an existing" is cancelled
        ExitMainLoopWith(0);
        QCOMPARE(RunMainWindow(*qApp), 0);
        QCOMPARE(answerer.seen, (QStringList{"CCmnEnumRadioSelectDialog", "QFileDialog"}));
    }
    // The next start reads the answer from the store before the window exists.
    DeleteProcessRecords();
    // Deleting and creating the records stands for a restart within one process. The settings are
    // not cleared in between, so the remembered answer survives, and cleanup deletes this second
    // set.
    CreateProcessRecords();
    CmnModalAnswerer answerer;
    ExitMainLoopWith(0);
    QCOMPARE(RunMainWindow(*qApp), 0);
    // The remembered choice is still carried out: the file dialog appears, only the welcome window
    // before it is gone.
    QCOMPARE(answerer.seen, QStringList{"QFileDialog"});
}

void TestAppEntry::whatsThisDefinitions()
{
    bool ok = false;
    QString error;
    const QStringList lines = CmnReadTextFileLines(QStringLiteral(":/WhatsThisDefs.txt"), &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    const QHash<QString, QString> definitions = CmnParseWhatsThisDefinitions(lines);
    // Keeps the loop below from passing on an empty table.
    QVERIFY(definitions.size() > 2);
    // Every definition closes with a link to its own help page.
    for (auto it = definitions.constBegin(); it != definitions.constEnd(); ++it) {
        // Keys have the form page:name, so CCmnInbuiltSampleSelectDialog.html:SampleList gives
        // CCmnInbuiltSampleSelectDialog.html.
        const QString page = it.key().section(QLatin1Char(':'), 0, 0);
        QVERIFY2(it.value().contains(QStringLiteral("<a href=\"%1\">").arg(page)), qPrintable(it.key()));
    }
    for (const QString& name : {QStringLiteral("SampleList"), QStringLiteral("Description")}) {
        // A missing key yields an empty text, which the next check reports under its name.
        const QString text = definitions.value(QStringLiteral("CCmnInbuiltSampleSelectDialog.html:") + name);
        QVERIFY2(text.contains(QStringLiteral("</p>")), qPrintable(name));
        QVERIFY(text.endsWith(QStringLiteral("For further information see "
                                             "<a href=\"CCmnInbuiltSampleSelectDialog.html\">Examples</a>.</p>")));
    }
}

// Every sample is listed with a description, and its data file is a pedigree whose parents appear, with
// the right sex, before their offspring.
void TestAppEntry::inbuiltSamples()
{
    CmnInbuiltSampleConfig config;
    const QVector<CmnInbuiltSample> samples =
        CCmnInbuiltSampleSelectDialog::ReadFolder(QStringLiteral(":/inbuiltsample"), &config);
    QCOMPARE(samples.size(), 3);
    QCOMPARE(config.title, QStringLiteral("Examples"));
    for (const CmnInbuiltSample& sample : samples) {
        QVERIFY2(sample.description.contains(QStringLiteral("<p>")), qPrintable(sample.name));
        bool ok = false;
        QString error;
        const QStringList lines =
            CmnReadTextFileLines(QStringLiteral(":/inbuiltsample/") + sample.dataFileName, &ok, &error);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(lines.first(), QStringLiteral("Name,Sire,Dam,Sex,Born"));
        // Holds the sex of the animals on the lines read so far, which is what makes the order of
        // the lines count.
        QHash<QString, QString> sexes;
        for (const QString& line : lines.mid(1)) {
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(QLatin1Char(','));
            // Empty fields are kept by the split, so a founder without parents still gives five.
            QCOMPARE(fields.size(), 5);
            // A repeated name would overwrite the sex that earlier offspring were checked against.
            QVERIFY2(!sexes.contains(fields.at(0)), qPrintable(fields.at(0)));
            // A sire whose line has not come yet is looked up as an empty text, not M, and fails
            // just as a female one does; the dam is checked the same way against F.
            QVERIFY(fields.at(1).isEmpty() || sexes.value(fields.at(1)) == QLatin1String("M"));
            QVERIFY(fields.at(2).isEmpty() || sexes.value(fields.at(2)) == QLatin1String("F"));
            // Added after the parent checks, so an animal naming itself as a parent is not found.
            sexes.insert(fields.at(0), fields.at(3));
        }
        QVERIFY(sexes.size() > 20);
    }
}

void TestAppEntry::documentRoundTrip()
{
    const QString path = workDir.filePath(QStringLiteral("herd.brw"));
    CRecordSet empty;
    empty.TextIds().append(QString()); // identifiers count from 1
    QCOMPARE(SaveDocumentFile(empty, nullptr, path, CViewSettingsHash()), QString());
    const QString broken = workDir.filePath(QStringLiteral("broken.brw"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a pedigree");
    // Closed before the window reads it, so that the text has left the write buffer.
    file.close();

    CMainWindow window;
    QVERIFY(!window.IsDocumentOpen());
    // On failure the message shows what the program said in its boxes.
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(window.IsDocumentOpen());
    QCOMPARE(window.windowTitle(), QStringLiteral("herd.brw - Brindlow"));
    QCOMPARE(window.MostRecentFile(), path);
    QVERIFY(window.SaveAction()->isEnabled());

    // A file that is no document leaves the open one as it was.
    QVERIFY(!window.OpenDocument(broken, 0));
    // The refusal was told to the user in exactly one box; the later check for the same count
    // relies on this.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(window.IsDocumentOpen());
    QCOMPARE(window.DocumentPath(), path);

    const QString copy = workDir.filePath(QStringLiteral("copy.brw"));
    // If background work is still running, the responder clicks through the question without
    // adding to warnings.
    QVERIFY(window.SaveToFile(copy, 0));
    QVERIFY(QFile::exists(copy));
    // Saving under another path moves the most recent file on to the copy.
    QCOMPARE(window.MostRecentFile(), copy);

    // A sample is imported without a file of its own and stays out of the recent files.
    QVERIFY(window.OpenDocument(QStringLiteral(":/inbuiltsample/smallkennel.csv"), CMainWindow::kOpenSample));
    // Still the one box from the broken file: neither the save nor the import of the sample added
    // another.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brindlow - Example"));
    QCOMPARE(window.MostRecentFile(), copy);

    window.CloseDocument();
    QVERIFY(!window.IsDocumentOpen());
    // With nothing open the title is the program's name alone, without a file name or the example
    // mark.
    QCOMPARE(window.windowTitle(), QStringLiteral("Brindlow"));
}

QTEST_MAIN(TestAppEntry)
#include "tst_appentry.moc"
