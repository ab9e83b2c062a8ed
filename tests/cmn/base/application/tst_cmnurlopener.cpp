#include "CmnAppSettings.h"
#include "StandInUrlOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class TestCmnUrlOpener : public QObject
{
    Q_OBJECT

private slots:
    void openerTellsByItsExitStatus_data();
    void openerTellsByItsExitStatus();
    void withoutAnOpenerNothingOpens();
    void helpPageFallsBackToTheProgram_data();
    void helpPageFallsBackToTheProgram();
};

void TestCmnUrlOpener::openerTellsByItsExitStatus_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a program opens it") << QByteArray("exit 0") << true;
    QTest::newRow("no program for it") << QByteArray("exit 3") << false;
    // $$ is the shell's own process id: the opener dies by a signal and leaves no exit status,
    // which must count as not opened.
    QTest::newRow("opener killed") << QByteArray("kill -9 $$") << false;
}

// The desktop's opener runs on its own: the caller goes on at once and is told later what its exit status says.
void TestCmnUrlOpener::openerTellsByItsExitStatus()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, opened);
    StandInUrlOpener standIn(ending);
    QVERIFY(standIn.IsValid());
    // The blank in the folder and the fragment after # must both reach the opener intact.
    const QUrl url(QUrl::fromLocalFile(QStringLiteral("/opt/pedigree help/")).toString()
                   + QStringLiteral("Page.html#part"));
    QList<bool> told;
    CmnOpenUrl(url, [&told](bool result) { told.append(result); });
    QVERIFY2(told.isEmpty(), "the caller waited for the opener");
    QTRY_VERIFY_WITH_TIMEOUT(!StandInUrlOpener::Running(), 20000);
    QCOMPARE(told, QList<bool>{opened});
    QCOMPARE(standIn.Urls(), QList<QUrl>{url});
}

void TestCmnUrlOpener::withoutAnOpenerNothingOpens()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QList<bool> told;
    CmnOpenUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/herd.csv")), [&told](bool result) { told.append(result); });
    // PATH goes back before the checks, since a failing QCOMPARE leaves the function at once.
    qputenv("PATH", oldPath);
    // With nothing to start, the answer is already there when CmnOpenUrl returns; no event loop
    // has run.
    QCOMPARE(told, QList<bool>{false});
    QVERIFY(!StandInUrlOpener::Running());
}

void TestCmnUrlOpener::helpPageFallsBackToTheProgram_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("browser") << QByteArray("exit 0") << QStringList{};
    QTest::newRow("no browser") << QByteArray("exit 3") << QStringList{"COpenerTestTab.html#part"};
}

// A help page the desktop fails to open is shown by the program once the opener has told so.
void TestCmnUrlOpener::helpPageFallsBackToTheProgram()
{
    QFETCH(QByteArray, ending);
    QFETCH(QStringList, shown);
    StandInUrlOpener standIn(ending);
    QVERIFY(standIn.IsValid());
    QVERIFY(QDir().mkpath(CmnHelpFolderPath()));
    QFile file(CmnHelpFolderPath() + QStringLiteral("COpenerTestTab.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList viewed;
    CmnSetHelpPageViewer([&viewed](const QString& page) { viewed.append(page); });
    CmnShowHelpPage(QStringLiteral("COpenerTestTab.html#part"));
    QTRY_VERIFY_WITH_TIMEOUT(!StandInUrlOpener::Running(), 20000);
    // The viewer holds a reference to the local list, so it is taken out before the comparisons,
    // which return at once on failure.
    CmnSetHelpPageViewer(nullptr);
    QVERIFY(file.remove());
    QCOMPARE(viewed, shown);
    QCOMPARE(standIn.Urls(), QList<QUrl>{QUrl(CmnHelpFolderUrl() + QStringLiteral("COpenerTestTab.html#part"))});
}

QTEST_MAIN(TestCmnUrlOpener)
#include "tst_cmnurlopener.moc"
