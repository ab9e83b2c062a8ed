/*
 * Checks starting threads through CmnStartThread, both when a start succeeds and when it is made
 * to fail on request. Each test first sets which starts are to fail, then starts threads and
 * compares what ran, the refusal text and the count of starts. The failure setting and the hook
 * outlast a single call, so they are put back after each test. The last test drives
 * CCmnReleaseThreads under the same setting, to see on which thread an object is freed.
 */
#include "CmnReleaseThreads.h"
#include "CmnThreadStart.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TestCmnThreadStart : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startsAThread();
    void failsTheStartsAskedFor_data();
    void failsTheStartsAskedFor();
    void appendsOnlyStartedThreads();
    void hookSeesEveryStartFirst();
    void releasesHereWhenNoThreadStarts();
};

namespace {

// Starts `starts` threads one after another, each joined at once; the pattern of those that ran ("+" ran,
// "-" refused) and the texts of the refusals.
QString StartPattern(int starts, QStringList* texts)
{
    QString pattern;
    for (int i = 0; i < starts; ++i) {
        std::atomic<bool> ran{false};
        std::thread thread;
        QString text;
        const bool started = CmnStartThread(thread, [&ran] { ran = true; }, &text);
        // The join comes before ran is read, so the function has surely finished, and a
        // std::thread destroyed while still joinable would end the program.
        if (started)
            thread.join();
        // A refused start runs nothing, and a started one runs its function.
        if (started != ran.load() || started != text.isEmpty())
            return QStringLiteral("mismatch at %1").arg(i);
        pattern += started ? QLatin1Char('+') : QLatin1Char('-');
        if (!started)
            texts->append(text);
    }
    return pattern;
}

// The starts the hook saw, and on which thread.
QVector<int> hooked;
// Written by NoteStart without a lock, which holds as long as the hook runs on the thread that
// also reads these.
std::thread::id hookedOn;

void NoteStart(int start)
{
    hooked.append(start);
    hookedOn = std::this_thread::get_id();
}

struct Counted
{
    std::atomic<int>* freed;
    std::thread::id* freedOn;
    // The thread id is stored before the atomic count goes up, so whoever sees the new count also
    // sees the id that belongs to it.
    ~Counted()
    {
        *freedOn = std::this_thread::get_id();
        ++*freed;
    }
};

} // namespace

// Qt Test calls this after each test function and data row, also when a check failed and returned
// early, so no failure setting or hook leaks into the next one.
void TestCmnThreadStart::cleanup()
{
    CmnSetThreadStartFailureForTest(-1);
    CmnSetThreadStartHookForTest(nullptr);
}

void TestCmnThreadStart::startsAThread()
{
    CmnSetThreadStartFailureForTest(-1);
    std::thread::id ranOn;
    std::thread thread;
    QString text = QStringLiteral("untouched");
    QVERIFY(CmnStartThread(thread, [&ranOn] { ranOn = std::this_thread::get_id(); }, &text));
    QVERIFY(thread.joinable());
    thread.join();
    QVERIFY(ranOn != std::this_thread::get_id());
    QCOMPARE(text, QStringLiteral("untouched"));
    // Expects 1 whatever ran before, so setting the failure must also restart the count of starts.
    QCOMPARE(CmnThreadStartsForTest(), 1);
}

void TestCmnThreadStart::failsTheStartsAskedFor_data()
{
    QTest::addColumn<int>("startsBefore");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("none") << -1 << 1 << "++++++";
    QTest::newRow("the first") << 0 << 1 << "-+++++";
    QTest::newRow("the third") << 2 << 1 << "++-+++";
    // Start 0 passes, starts 1 and 2 are refused, and 3 to 5 pass again, which gives "+--+++".
    QTest::newRow("two from the second") << 1 << 2 << "+--+++";
    // A count of -1 refuses without end: starts 0 to 2 pass and each later one fails.
    QTest::newRow("all from the fourth") << 3 << -1 << "+++---";
    QTest::newRow("all") << 0 << -1 << "------";
}

void TestCmnThreadStart::failsTheStartsAskedFor()
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    QFETCH(QString, pattern);
    CmnSetThreadStartFailureForTest(startsBefore, count);
    QStringList texts;
    QCOMPARE(StartPattern(pattern.size(), &texts), pattern);
    // Refused starts count as well, so the total is the pattern's full length, not its number of
    // plus signs.
    QCOMPARE(CmnThreadStartsForTest(), pattern.size());
    QCOMPARE(texts.size(), pattern.count(QLatin1Char('-')));
    for (const QString& text : texts)
        QCOMPARE(text, QStringLiteral("The system could not start a thread"));
}

void TestCmnThreadStart::appendsOnlyStartedThreads()
{
    CmnSetThreadStartFailureForTest(1, 1);
    std::vector<std::thread> threads;
    std::atomic<int> ran{0};
    QString text;
    QVERIFY(CmnStartThread(threads, [&ran] { ++ran; }, &text));
    QVERIFY(!CmnStartThread(threads, [&ran] { ++ran; }, &text));
    QCOMPARE(text, QStringLiteral("The system could not start a thread"));
    // The text argument may be left out.
    QVERIFY(CmnStartThread(threads, [&ran] { ++ran; }));
    QCOMPARE(int(threads.size()), 2);
    for (std::thread& thread : threads) {
        QVERIFY(thread.joinable());
        thread.join();
    }
    QCOMPARE(ran.load(), 2);
}

// The hook is called on the starting thread before each start is tried, a failing one too, with the starts before.
void TestCmnThreadStart::hookSeesEveryStartFirst()
{
    CmnSetThreadStartFailureForTest(1, 1);
    hooked.clear();
    CmnSetThreadStartHookForTest(NoteStart);
    QStringList texts;
    QCOMPARE(StartPattern(3, &texts), QStringLiteral("+-+"));
    CmnSetThreadStartHookForTest(nullptr);
    QCOMPARE(StartPattern(1, &texts), QStringLiteral("+"));
    // The refused start 1 is listed too, while the fourth start is not, because the hook was
    // removed before it.
    QCOMPARE(hooked, (QVector<int>{0, 1, 2}));
    QVERIFY(hookedOn == std::this_thread::get_id());
}

// What the release threads cannot hand to a thread is freed at once, on the calling thread.
void TestCmnThreadStart::releasesHereWhenNoThreadStarts()
{
    CmnSetThreadStartFailureForTest(0, -1);
    std::atomic<int> freed{0};
    std::thread::id freedOn;
    CCmnReleaseThreads releaser;
    releaser.Release(std::unique_ptr<Counted>(new Counted{&freed, &freedOn}));
    // Checked without JoinAll, since the object must already be gone when Release returns.
    QCOMPARE(freed.load(), 1);
    QVERIFY(freedOn == std::this_thread::get_id());
    QCOMPARE(releaser.Count(), 0);

    CmnSetThreadStartFailureForTest(-1);
    releaser.Release(std::unique_ptr<Counted>(new Counted{&freed, &freedOn}));
    // Needed before the reads below: the other thread writes freedOn, which is not atomic, and the
    // join makes that write complete and visible.
    releaser.JoinAll();
    QCOMPARE(freed.load(), 2);
    QVERIFY(freedOn != std::this_thread::get_id());
}

QTEST_GUILESS_MAIN(TestCmnThreadStart)
#include "tst_cmnthreadstart.moc"
