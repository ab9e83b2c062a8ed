/*
 * Checks that CmnOpenFileForReading and CmnReadTextFileLines read regular files, also through a
 * link for the first, and refuse anything else with a fixed text instead of blocking. initTestCase
 * fills one folder that the data rows share, which works because the tests only read from it. A
 * row names an entry, Path turns it into a path, and an empty error column means that the open has
 * to succeed.
 */
#include "CmnFileOpener.h"
#include "CmnTextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestCmnFileOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opens_data();
    void opens();
    void companionFiles_data();
    void companionFiles();

private:
    // A regular file, a FIFO without a writer, a folder, a link to each of the first two, and a missing file.
    QString Path(const QString& kind) const;

    QTemporaryDir dir;
};

void TestCmnFileOpener::initTestCase()
{
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("herd.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line has 12 bytes with its line feed and the second 4, together 16.
    QCOMPARE(file.write("ID,Sire,Dam\nA,,\n"), qint64(16));
    file.close();
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.csv"))).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("herd.csv")), dir.filePath(QStringLiteral("link.csv"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("fifo.csv")), dir.filePath(QStringLiteral("fifolink.csv"))));
}

// A name with a leading slash, such as /dev/zero, is used as it is. Others get the folder and the
// ending, so herd becomes herd.csv in the temporary folder, and missing leads to a name that
// initTestCase never creates.
QString TestCmnFileOpener::Path(const QString& kind) const
{
    return kind.startsWith(QLatin1Char('/')) ? kind : dir.filePath(kind + QStringLiteral(".csv"));
}

void TestCmnFileOpener::opens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // %1 the path
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("file") << "herd" << QString() << QByteArray("ID,Sire,Dam\nA,,\n");
    QTest::newRow("link to a file") << "link" << QString() << QByteArray("ID,Sire,Dam\nA,,\n");
    QTest::newRow("FIFO without a writer") << "fifo" << "%1 is not a file" << QByteArray();
    QTest::newRow("link to a FIFO") << "fifolink" << "%1 is not a file" << QByteArray();
    QTest::newRow("folder") << "folder" << "%1 is not a file" << QByteArray();
    QTest::newRow("device") << "/dev/zero" << "%1 is not a file" << QByteArray();
    QTest::newRow("missing") << "missing" << "Cannot open file '%1' for reading: No such file or directory"
                             << QByteArray();
}

// Every kind of path gives its answer at once: a FIFO's open would wait for a writer, a device's reads never
// end.
void TestCmnFileOpener::opens()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QByteArray, bytes);
    const QString path = Path(kind);
    QFile file(path);
    // Preset so that a successful open can be shown to leave the caller's text alone.
    QString text = QStringLiteral("unchanged");
    const bool opened = CmnOpenFileForReading(file, &text);
    QCOMPARE(opened, error.isEmpty());
    QCOMPARE(file.isOpen(), opened);
    if (opened) {
        QCOMPARE(text, QStringLiteral("unchanged"));
        // A file opened from a ready handle could count as sequential, and then size() would not
        // give the file's length.
        QVERIFY(!file.isSequential());
        QCOMPARE(file.size(), qint64(bytes.size()));
        QCOMPARE(file.readAll(), bytes);
        // The handle is the file's: closing it closes the handle, once.
        const int handle = file.handle();
        file.close();
        // fcntl fails for a descriptor that is no longer open. The number has to be taken before
        // close, since the file gives it up then.
        QVERIFY(::fcntl(handle, F_GETFD) < 0);
    } else {
        QCOMPARE(text, error.arg(path));
    }
    QFile again(path);
    // The text pointer may be null, and the result has to be the same as before, for refused paths
    // too.
    QCOMPARE(CmnOpenFileForReading(again, nullptr), opened);
}

void TestCmnFileOpener::companionFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("file") << "herd" << QString();
    QTest::newRow("FIFO") << "fifo" << "%1 is not a file";
    QTest::newRow("folder") << "folder" << "%1 is not a file";
    QTest::newRow("missing") << "missing" << "Cannot open file '%1' for reading: No such file or directory";
}

// Settings, companion and weights files are read through the same opener.
void TestCmnFileOpener::companionFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString path = Path(kind);
    bool ok = false;
    QString text;
    const QStringList lines = CmnReadTextFileLines(path, &ok, &text);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(text, error.isEmpty() ? QString() : error.arg(path));
    // The line feed at the end of the file does not add an empty third line, and a refused path
    // gives no lines.
    QCOMPARE(lines, error.isEmpty() ? (QStringList{"ID,Sire,Dam", "A,,"}) : QStringList());
}

// Starts the tests without a GUI, as plain file access needs none.
QTEST_GUILESS_MAIN(TestCmnFileOpener)
#include "tst_fileopener.moc"
