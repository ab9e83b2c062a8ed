#include "CmnReleaseThreads.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TestCmnReleaseThreads : public QObject
{
    Q_OBJECT

private slots:
    void laterReleaseDoesNotWaitForAnEarlierOne();
    void endedThreadsAreJoinedByTheNextRelease();
};

namespace {

// A gate that a freed object's destructor waits at until it is opened.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

struct Freed
{
    Gate* gate = nullptr;
    std::atomic<int>* freed = nullptr;
    ~Freed()
    {
        if (gate)
            gate->Wait();
        ++*freed;
    }
};

} // namespace

void TestCmnReleaseThreads::laterReleaseDoesNotWaitForAnEarlierOne()
{
    Gate gate;
    std::atomic<int> freed{0};
    // Should a release wait for the blocked one, the test would hang in it: the gate then opens after a while.
    std::atomic<bool> released{false};
    CCmnReleaseThreads threads;
    std::thread safety([&] {
        for (int i = 0; i < 600 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!released)
            gate.Open();
    });
    // Opened and joined on every way out, a failed check included, before the threads are joined.
    struct Closer
    {
        Gate& gate;
        std::thread& safety;
        ~Closer()
        {
            gate.Open();
            safety.join();
        }
    } closer{gate, safety};
    threads.Release(std::unique_ptr<Freed>(new Freed{&gate, &freed}));
    threads.Release(std::unique_ptr<Freed>(new Freed{nullptr, &freed}));
    released = true;
    // The second is freed while the first still waits at its gate.
    QTRY_COMPARE_WITH_TIMEOUT(freed.load(), 1, 20000);
    QCOMPARE(threads.Count(), 2);
    gate.Open();
    threads.JoinAll();
    QCOMPARE(freed.load(), 2);
    QCOMPARE(threads.Count(), 0);
}

void TestCmnReleaseThreads::endedThreadsAreJoinedByTheNextRelease()
{
    // A window that opens and closes many documents must not gather a thread for each.
    constexpr int Releases = 100;
    std::atomic<int> freed{0};
    CCmnReleaseThreads threads;
    for (int i = 1; i <= Releases; ++i) {
        threads.Release(std::unique_ptr<Freed>(new Freed{nullptr, &freed}));
        QTRY_COMPARE_WITH_TIMEOUT(freed.load(), i, 20000);
    }
    QVERIFY2(threads.Count() < Releases, qPrintable(QString::number(threads.Count())));
    threads.JoinAll();
    QCOMPARE(threads.Count(), 0);
}

QTEST_GUILESS_MAIN(TestCmnReleaseThreads)
#include "tst_cmnreleasethreads.moc"
