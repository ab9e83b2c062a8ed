/*
 * Checks the sentences that CmnNotAFileText and CmnSaveFailureText give for paths that are not
 * regular files and for failed saves. The cases use real system objects, such as a FIFO, /dev/null
 * and /dev/full, and compare whole texts, so new wording has to be changed here too.
 */
#include "CmnFileErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCmnFileErrors : public QObject
{
    Q_OBJECT

private slots:
    void notAFile();
    void fullDevice_data();
    void fullDevice();
    void otherFailure();
};

void TestCmnFileErrors::notAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("herd.brw"));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    const QString fifo = dir.filePath(QStringLiteral("fifo.brw"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(CmnNotAFileText(file), QString());
    // A missing path gets the same empty text as a regular file, so an empty answer does not show
    // that the file exists.
    QCOMPARE(CmnNotAFileText(dir.filePath(QStringLiteral("missing.brw"))), QString());
    QCOMPARE(CmnNotAFileText(fifo), QStringLiteral("%1 is not a file").arg(fifo));
    QCOMPARE(CmnNotAFileText(dir.path()), QStringLiteral("%1 is not a file").arg(dir.path()));
    QCOMPARE(CmnNotAFileText(QStringLiteral("/dev/null")), QStringLiteral("/dev/null is not a file"));
}

void TestCmnFileErrors::fullDevice_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("ending");
    QTest::newRow("replacing a file") << true << QStringLiteral("; the previous version is unchanged.");
    QTest::newRow("a new file") << false << QStringLiteral(".");
}

// A device that is always full fails as a full disk does, in the same words.
void TestCmnFileErrors::fullDevice()
{
    QFETCH(bool, existed);
    QFETCH(QString, ending);
    // Unbuffered passes the write straight to the device, so the error is already set when the
    // text is made. Systems without this device skip the test.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full");
    QVERIFY(full.write(QByteArray(65536, 'x')) < 0);
    // The path is used for the wording only; nothing is written there.
    const QString path = QDir::temp().filePath(QStringLiteral("herd.brw"));
    QCOMPARE(CmnSaveFailureText(path, existed, full),
             QStringLiteral("The disk is full: %1 was not saved").arg(path) + ending);
}

// Anything else is said in the system's words; a device that failed without any gets a sentence.
void TestCmnFileErrors::otherFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    // Never opened, so the device has no error of its own and the reason comes from the last
    // argument. "Unknown error" counts as no reason and is replaced by a general sentence.
    QFile closed(path);
    QCOMPARE(CmnSaveFailureText(path, false, closed, QStringLiteral("Input/output error")),
             QStringLiteral("Input/output error: %1 was not saved.").arg(path));
    QCOMPARE(CmnSaveFailureText(path, false, closed, QStringLiteral("Unknown error")),
             QStringLiteral("The file could not be written in full: %1 was not saved.").arg(path));
}

QTEST_GUILESS_MAIN(TestCmnFileErrors)
#include "tst_fileerrors.moc"
