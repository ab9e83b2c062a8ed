#include "RecordRowsBuilder.h"
#include "ViewTestFixture.h"

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordSet.h"

#include "CmnThreadStart.h"

#include <QtTest>

// A listing's rows are the same whatever thread of the key sort the system cannot start: the sort's own
// thread (the sort then runs on the calling thread) or one of its helpers (the others take its share).
class TestRecordRowsThreadStarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sortsWhateverThreadsStart_data();
    void sortsWhateverThreadsStart();
    void sortsOnOneThreadAtThreeWorkerThreads();

private:
    QVector<qint32> BuildRows();

    QSharedPointer<CRecordSet> set;
    QVector<qint32> expected;
    int starts = 0;
};

namespace {

// More than one block of the sort, so that it has helpers.
constexpr int kCount = 150000;

} // namespace

QVector<qint32> TestRecordRowsThreadStarts::BuildRows()
{
    CRecordRowsSpec spec;
    spec.type = RecordTypeIndividual;
    spec.sortCode = PropertyCodeDateOfBirth;
    CRecordRowsBuilder builder(set, spec);
    while (!builder.Run(0)) {
    }
    return builder.TakeRows();
}

void TestRecordRowsThreadStarts::initTestCase()
{
    set.reset(new CRecordSet);
    QVector<CTestIndividual> individuals;
    individuals.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const CCmnDate born = Day(1 + (i * 7) % 28, 1 + (i * 13) % 12, 1950 + (i * 31) % 70);
        individuals.append({0, 0, IndividualMaleGiven, born, CCmnDate()});
    }
    const QString error = BuildTestPedigree(*set, individuals);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CmnSetThreadStartFailureForTest(-1);
    expected = BuildRows();
    starts = CmnThreadStartsForTest();
    QCOMPARE(expected.size(), kCount);
    QVERIFY2(starts >= 2, qPrintable(QString::number(starts)));
    for (int i = 1; i < expected.size(); ++i) {
        const CCmnDate before = set->IndividualRecord(expected.at(i - 1))->DateOfBirth();
        const CCmnDate after = set->IndividualRecord(expected.at(i))->DateOfBirth();
        if (after < before)
            QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(i)));
    }
}

void TestRecordRowsThreadStarts::cleanup()
{
    CmnSetThreadStartFailureForTest(-1);
    CmnSetWorkerThreadLimit(0);
}

void TestRecordRowsThreadStarts::sortsWhateverThreadsStart_data()
{
    QTest::addColumn<int>("startsBefore");
    QTest::addColumn<int>("count");
    QTest::newRow("the sort's thread") << 0 << 1;
    for (int start = 1; start < starts; ++start)
        QTest::addRow("start %d", start) << start << 1;
    QTest::newRow("every start") << 0 << -1;
    QTest::newRow("every helper") << 1 << -1;
}

void TestRecordRowsThreadStarts::sortsWhateverThreadsStart()
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const QVector<qint32> rows = BuildRows();
    CmnSetThreadStartFailureForTest(-1);
    QVERIFY(rows == expected);
}

// The sort takes half the threads that the "#Worker threads" preference allows, at least its own: at 3 no helper.
void TestRecordRowsThreadStarts::sortsOnOneThreadAtThreeWorkerThreads()
{
    if (QThread::idealThreadCount() < 3)
        QSKIP("The machine has fewer than three cores");
    CmnSetWorkerThreadLimit(3);
    CmnSetThreadStartFailureForTest(-1);
    const QVector<qint32> rows = BuildRows();
    QCOMPARE(CmnThreadStartsForTest(), 1);
    QVERIFY(rows == expected);
}

QTEST_MAIN(TestRecordRowsThreadStarts)
#include "tst_recordrowsthreadstarts.moc"
