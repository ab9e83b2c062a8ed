#include "ChunkThreads.h"
#include "WorkProgressPacer.h"

#include "CmnThreadStart.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>

class TestChunkThreads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        CmnSetThreadStartFailureForTest(-1);
        CmnSetWorkerThreadLimit(0);
    }
    void visitsEveryRecordOnce_data();
    void visitsEveryRecordOnce();
    void outOfMemoryEndsTheRun_data();
    void outOfMemoryEndsTheRun();
    void threadCount_data();
    void threadCount();
};

void TestChunkThreads::visitsEveryRecordOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("chunkRecords");
    QTest::addColumn<int>("threads");
    // From which helper on the starts fail (-1: none).
    QTest::addColumn<int>("failFrom");
    QTest::newRow("no records") << 0 << 4 << 4 << -1;
    QTest::newRow("one record") << 1 << 4 << 4 << -1;
    QTest::newRow("one whole chunk") << 4 << 4 << 4 << -1;
    QTest::newRow("one past a chunk") << 5 << 4 << 4 << -1;
    QTest::newRow("many chunks") << 1000 << 7 << 4 << -1;
    QTest::newRow("one thread asked for") << 1000 << 7 << 1 << -1;
    QTest::newRow("second helper not started") << 1000 << 7 << 4 << 1;
    QTest::newRow("no helper started") << 1000 << 7 << 4 << 0;
}

// Each record is visited once, by the chunk that holds it, whatever threads start; only the calling thread gets
// the pacer, and no more threads visit than were asked for.
void TestChunkThreads::visitsEveryRecordOnce()
{
    QFETCH(int, count);
    QFETCH(int, chunkRecords);
    QFETCH(int, threads);
    QFETCH(int, failFrom);
    const auto visits = std::make_unique<std::atomic<int>[]>(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        visits[size_t(i)] = 0;
    std::atomic<int> badChunks{0};
    std::atomic<int> badPacers{0};
    std::mutex mutex;
    std::set<std::thread::id> visitors;
    const std::thread::id caller = std::this_thread::get_id();
    CWorkProgressPacer pacer(nullptr);
    CChunkThreads chunks(count, chunkRecords);
    QCOMPARE(chunks.ChunkCount(), (count + chunkRecords - 1) / chunkRecords);
    CmnSetThreadStartFailureForTest(failFrom, -1);
    const bool done = chunks.Run(threads, &pacer, [&](int chunk, int first, int last, CWorkProgressPacer* given) {
        if (first != chunk * chunkRecords + 1 || last != qMin(count, first + chunkRecords - 1))
            ++badChunks;
        if ((given == &pacer) != (std::this_thread::get_id() == caller) || (given && given != &pacer))
            ++badPacers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            visitors.insert(std::this_thread::get_id());
        }
        for (int i = first; i <= last; ++i)
            ++visits[size_t(i)];
    });
    const int starts = CmnThreadStartsForTest();
    QVERIFY(done);
    QVERIFY(!chunks.Failed());
    QCOMPARE(badChunks.load(), 0);
    QCOMPARE(badPacers.load(), 0);
    for (int i = 1; i <= count; ++i)
        QCOMPARE(visits[size_t(i)].load(), 1);
    // Helpers are asked for up to the threads and the chunks; the first failed start ends the asking.
    const int asked = qMax(qMin(threads, chunks.ChunkCount()) - 1, 0);
    QCOMPARE(starts, failFrom < 0 ? asked : qMin(asked, failFrom + 1));
    const int started = failFrom < 0 ? asked : qMin(asked, failFrom);
    QVERIFY(int(visitors.size()) <= started + 1);
    if (failFrom == 0 && count > 0)
        QVERIFY(visitors == std::set<std::thread::id>{caller});
}

void TestChunkThreads::outOfMemoryEndsTheRun_data()
{
    QTest::addColumn<int>("failFrom");
    QTest::newRow("one thread") << 0;
    QTest::newRow("several threads") << -1;
}

// A visit that runs out of memory makes the run fail; the chunks not yet taken are left alone (on one thread,
// every chunk after it).
void TestChunkThreads::outOfMemoryEndsTheRun()
{
    QFETCH(int, failFrom);
    constexpr int Chunks = 64;
    std::atomic<int> visited{0};
    std::atomic<bool> afterFailure{false};
    CChunkThreads chunks(Chunks * 10, 10);
    CmnSetThreadStartFailureForTest(failFrom, -1);
    const bool done = chunks.Run(4, nullptr, [&](int chunk, int, int, CWorkProgressPacer*) {
        ++visited;
        if (chunk > 5 && failFrom == 0)
            afterFailure = true;
        if (chunk == 5)
            throw std::bad_alloc();
    });
    QVERIFY(!done);
    QVERIFY(chunks.Failed());
    QVERIFY(visited.load() >= 6);
    QVERIFY(!afterFailure.load());
    if (failFrom == 0)
        QCOMPARE(visited.load(), 6);
}

void TestChunkThreads::threadCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint64>("bytes");
    // The "#Worker threads" preference.
    QTest::addColumn<int>("setting");
    // -1: the cores, at most the 3 asked for.
    QTest::addColumn<int>("expected");
    QTest::newRow("a single chunk") << 10 << quint64(0) << 0 << 1;
    QTest::newRow("more than memory holds") << 1000 << ~quint64(0) << 0 << 1;
    QTest::newRow("many chunks") << 1000 << quint64(0) << 0 << -1;
    QTest::newRow("many chunks, 2 worker threads") << 1000 << quint64(0) << 2 << 2;
    QTest::newRow("many chunks, 1 worker thread") << 1000 << quint64(0) << 1 << 1;
    QTest::newRow("two chunks, 2 worker threads") << 20 << quint64(0) << 2 << 2;
}

// One thread for a single chunk, or when the memory added would not fit; else up to the worker-thread limit (the
// cores on Auto) and the most asked.
void TestChunkThreads::threadCount()
{
    QFETCH(int, count);
    QFETCH(quint64, bytes);
    QFETCH(int, setting);
    QFETCH(int, expected);
    if (setting > QThread::idealThreadCount())
        QSKIP("The machine has fewer cores than the setting");
    CmnSetWorkerThreadLimit(setting);
    QCOMPARE(ChunkThreadCount(count, 10, 3, bytes), expected < 0 ? qMin(QThread::idealThreadCount(), 3) : expected);
}

QTEST_GUILESS_MAIN(TestChunkThreads)
#include "tst_chunkthreads.moc"
