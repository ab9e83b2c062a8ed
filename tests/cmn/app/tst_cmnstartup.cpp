/*
 * Plays the complete start through CmnRunApplication() in a separate process and compares the one
 * line it prints. An environment variable tells main() which role to take: the test runner, or the
 * child that goes to RunChild(). The test hands its row over through arguments and environment,
 * and the child answers on standard output with the window's calls followed by the modal windows
 * seen.
 */
#include "CmnModalAnswerer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnMainWindowEx.h"
#include "CmnMessageBox.h"
#include "CmnRunApplication.h"
#include "CmnSetup.h"

#include <QAction>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

// The command line is fixed for the life of a process, so each case starts this program again as a
// child with its own arguments; the child runs the whole start and prints what happened.

namespace {

// Without this mark the child would run the tests itself, and the row with no arguments would go
// on starting further children.
const char* const kChildVariable = "CMN_STARTUP_CHILD";

class StartupWindow : public CCmnMainWindowEx
{
public:
    StartupWindow()
    {
        CreateOpenAction(QStringLiteral("Open..."), QString(), QString(), QString());
        AddFileAction(new QAction(QStringLiteral("Examples..."), this), QStringLiteral("Open a sample"));
    }

    bool OpenDocument(const QString& path, unsigned) override
    {
        calls.append(QStringLiteral("open ") + path);
        return false;
    }

    QStringList calls;

protected:
    QString AskOpenFileName() override
    {
        calls.append(QStringLiteral("ask open"));
        return QString();
    }
};

int RunChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Each child has its own folder, removed when it ends, so no remembered answer passes from one
    // row to the next.
    const QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    CmnAppInfo info;
    info.SetProductName(QStringLiteral("Brindlow"));
    info.AddTextFileType();
    info.AddDocumentFileType(QStringLiteral("brw"));
    info.SetDocumentExtension(QStringLiteral("brw"));
    info.welcome = 1;
    CmnSetupApplication(info);
    CmnCreateAppSettings();
    // Can only be stored once the settings object exists, and must be there before the run looks
    // for it.
    if (qEnvironmentVariableIsSet("CMN_STARTUP_DONT_SHOW"))
        CmnGetAppSettings()->SetDontAskAgainResult(kCmnWelcomeMessageId, QMessageBox::Ok);
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) { box->close(); });

    StartupWindow window;
    CmnModalAnswerer answerer;
    // Ends the event loop once it runs on its own, after every start-up window has gone.
    QTimer quit;
    // Counts quiet ticks in a row, and a busy one starts again: quiet, quiet, busy, quiet gives 1,
    // 2, 0, 1. Level 1 means no nested loop is running. A dialog opened before the main loop is
    // also at level 1, hence the second test for a modal window.
    int quietTicks = 0;
    QObject::connect(&quit, &QTimer::timeout, [&quietTicks] {
        const bool quiet = QThread::currentThread()->loopLevel() == 1 && !QApplication::activeModalWidget();
        quietTicks = quiet ? quietTicks + 1 : 0;
        if (quietTicks >= 3)
            QCoreApplication::exit(0);
    });
    // Started first, as the next call does not return until the timer has ended the loop.
    quit.start(10);
    CmnRunApplication(application, window);
    // Grouped, not in order of time: all calls come first, then the windows seen.
    std::printf("%s\n", qPrintable((window.calls + answerer.seen).join(QLatin1Char('|'))));
    CmnDeleteAppSettings();
    return 0;
}

} // namespace

class TestCmnStartup : public QObject
{
    Q_OBJECT

private slots:
    void startup_data();
    void startup();
};

void TestCmnStartup::startup_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("dontShow");
    QTest::addColumn<QString>("happened");

    QTest::newRow("csv document, no welcome window") << QStringList{"herd.CSV"} << false << "open herd.CSV";
    // Only the window's class name is expected: it is cancelled, so nothing is opened or asked
    // for.
    QTest::newRow("backup file, welcome window") << QStringList{"herd.brw.bak"} << false
                                                 << "CCmnEnumRadioSelectDialog";
    QTest::newRow("remembered answer skips the welcome window") << QStringList{} << true << "ask open";
}

void TestCmnStartup::startup()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, dontShow);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    if (dontShow)
        environment.insert(QStringLiteral("CMN_STARTUP_DONT_SHOW"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Passes the child's messages on to the test's own error output and keeps them out of the text
    // compared below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // False if the child could not start or is still running after two minutes, so a stuck start
    // fails the row and does not hang the test.
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Trimmed because the child ends its line with a line break.
    QTEST(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), "happened");
}

int main(int argc, char** argv)
{
    // Decided before an application object is made: RunChild() creates its own, and a process may
    // have only one.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunChild(argc, argv);
    QApplication application(argc, argv);
    TestCmnStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cmnstartup.moc"
