#include "ThreadStartRows.h"

#include "DocumentFile.h"
#include "RecordSet.h"

#include "CmnProgressDialog.h"
#include "CmnThreadStart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Whatever thread of a save the system cannot start (the refusal check, the record writers, the chunk writer,
// the deflaters, the progress's own thread), the document is saved in full, in place of the old file, with the
// bytes of a save with every thread: the work of a thread that did not start is done by those that did, or by
// the caller. The failure is injected at each start of a save in turn, then at every start: for a document of
// a few blocks of records, and for one large enough for the refusal check of its own.
class TestSaveThreadStarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void savesWhateverThreadsStart_data();
    void savesWhateverThreadsStart();
    void savesLargeWhateverThreadsStart_data();
    void savesLargeWhateverThreadsStart();
    void savesUnderProgressWithoutThreads();

private:
    bool WriteOld(const QString& path) const;
    void CheckSave(CRecordSet& set, const QByteArray& expected);

    QTemporaryDir dir;
    CRecordSet medium;
    QByteArray mediumBytes;
    CRecordSet large;
    QByteArray largeBytes;
    // A small document that the save replaces.
    QByteArray oldBytes;
    int mediumStarts = 0;
};

namespace {

// Saves the record set to a new file; its bytes, and the thread starts of the save in starts.
QByteArray SavedBytes(CRecordSet& set, const QString& path, int* starts)
{
    CmnSetThreadStartFailureForTest(-1);
    const QString result = SaveDocumentFile(set, nullptr, path, CViewSettingsHash());
    *starts = CmnThreadStartsForTest();
    return result.isEmpty() ? ThreadTestFileBytes(path) : QByteArray();
}

} // namespace

void TestSaveThreadStarts::initTestCase()
{
    QVERIFY(dir.isValid());
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(BuildThreadedPedigree(large), QString());
    QVERIFY2(RecordTotal(large) >= 65536, qPrintable(QString::number(RecordTotal(large))));
    int largeStarts = 0;
    largeBytes = SavedBytes(large, dir.filePath(QStringLiteral("large.brw")), &largeStarts);
    QVERIFY(!largeBytes.isEmpty());

    // Several blocks of individuals, more than a chunk of bytes, and fewer records than are checked side by side.
    QString error, warning;
    QStringList messages;
    QCOMPARE(GenerateSimulatedPopulation(medium, error, nullptr, warning, messages, DefaultsRecipe(20000)),
             QString());
    QVERIFY2(RecordTotal(medium) < 32768, qPrintable(QString::number(RecordTotal(medium))));
    mediumBytes = SavedBytes(medium, dir.filePath(QStringLiteral("medium.brw")), &mediumStarts);
    QVERIFY(!mediumBytes.isEmpty());
    QVERIFY2(mediumStarts > 4, qPrintable(QString::number(mediumStarts)));

    CRecordSet small;
    QCOMPARE(GenerateSimulatedPopulation(small, error, nullptr, warning, messages, DefaultsRecipe(200)), QString());
    int smallStarts = 0;
    oldBytes = SavedBytes(small, dir.filePath(QStringLiteral("old.brw")), &smallStarts);
    QVERIFY(!oldBytes.isEmpty() && oldBytes != largeBytes);
}

void TestSaveThreadStarts::cleanup()
{
    CmnSetThreadStartFailureForTest(-1);
}

bool TestSaveThreadStarts::WriteOld(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(oldBytes) == oldBytes.size();
}

void TestSaveThreadStarts::CheckSave(CRecordSet& set, const QByteArray& expected)
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    QVERIFY(WriteOld(path));
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const QString result = SaveDocumentFile(set, nullptr, path, CViewSettingsHash());
    const int starts = CmnThreadStartsForTest();
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(result, QString());
    // The failure was met.
    QVERIFY2(starts > startsBefore, qPrintable(QString::number(starts)));
    QVERIFY(ThreadTestFileBytes(path) == expected);
}

void TestSaveThreadStarts::savesWhateverThreadsStart_data()
{
    AddThreadStartFailureRows(mediumStarts);
}

void TestSaveThreadStarts::savesWhateverThreadsStart()
{
    CheckSave(medium, mediumBytes);
}

void TestSaveThreadStarts::savesLargeWhateverThreadsStart_data()
{
    QTest::addColumn<int>("startsBefore");
    QTest::addColumn<int>("count");
    // The refusal check's thread is the save's first start; the check starts threads of its own.
    QTest::newRow("the refusal check's thread") << 0 << 1;
    QTest::newRow("every start after it") << 1 << -1;
    QTest::newRow("every start") << 0 << -1;
}

void TestSaveThreadStarts::savesLargeWhateverThreadsStart()
{
    CheckSave(large, largeBytes);
}

// Under a progress dialog the save runs on the dialog's thread when it cannot have a thread of its own.
void TestSaveThreadStarts::savesUnderProgressWithoutThreads()
{
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    QVERIFY(WriteOld(path));
    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Saving"));
    CDocumentProgressDialog progress(&dialog);
    CmnSetThreadStartFailureForTest(0, -1);
    const QString result = SaveDocumentFile(large, &progress, path, CViewSettingsHash());
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(result, QString());
    QVERIFY(ThreadTestFileBytes(path) == largeBytes);
}

QTEST_MAIN(TestSaveThreadStarts)
#include "tst_savethreadstarts.moc"
