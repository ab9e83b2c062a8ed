/*
 * Checks the budget and the eviction rules of the results cache, using results that only claim a
 * size and a clock the test sets by hand. Entries leave by age and last use when the budget is
 * exceeded, or by count alone, unless they are pinned for a requester. The memory setting is
 * shared by the whole process, so the tests that lower it set it back to 0 at their end. The last
 * test covers how requests are matched.
 */
#include "RecordSetResultsCache.h"
#include "RecordSetWorkRequest.h"
#include "SystemSettings.h"

#include <QtTest>

namespace {

// Results that claim a given size.
class CSizedResults : public CRecordSetExtendedWorkResults
{
public:
    explicit CSizedResults(qint64 newBytes) : bytes(newBytes) {}
    // The claimed size is all the cache learns, so a test can exceed a budget of megabytes without
    // allocating them.
    qint64 MemoryUsage() const override { return bytes; }
    qint64 bytes;
};

CRecordSetExtendedWorkResultsPtr Sized(qint64 bytes)
{
    return CRecordSetExtendedWorkResultsPtr(new CSizedResults(bytes));
}

constexpr qint64 MB = 1 << 20;

} // namespace

class TestResultsCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SystemSettings::CreateInstance(); }
    void cleanupTestCase() { SystemSettings::DestroyInstance(); }
    void budget_data();
    void budget();
    void evictsLeastRecentlyUsedOldEntriesOverBudget();
    void countLimitEvictsOldestWhateverItsAge();
    void pinnedEntrySurvivesUntilFetched();
    void nullRequestFoundOnlyByNullRequest();

private:
    // The caches built with a clock read this through a lambda. It keeps its value between tests,
    // so each test that uses it starts by setting it to 0.
    qint64 now = 0;
};

void TestResultsCache::budget_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<qint64>("bytes");
    // Zero and negative settings mean the default of 200 MB. Other settings are kept within
    // limits: 5 is raised to 10 MB and 5000 cut to 1000 MB.
    QTest::newRow("0") << 0 << 200 * MB;
    QTest::newRow("negative") << -3 << 200 * MB;
    QTest::newRow("5") << 5 << 10 * MB;
    QTest::newRow("300") << 300 << 300 * MB;
    QTest::newRow("5000") << 5000 << 1000 * MB;
}

void TestResultsCache::budget()
{
    QFETCH(int, megabytes);
    QFETCH(qint64, bytes);
    QCOMPARE(ResultsCacheBudgetBytes(megabytes), bytes);
}

void TestResultsCache::evictsLeastRecentlyUsedOldEntriesOverBudget()
{
    SystemSettings::SetInstance(0, 5); // 10 MB
    now = 0;
    CRecordSetResultsCache cache([this] { return now; });
    for (int number = 1; number <= 3; ++number)
        cache.Insert(RecordTypeIndividual, number, TaskDescendants, {}, Sized(4 * MB));
    // Over budget, but every entry is young: all stay.
    QCOMPARE(cache.Count(), 3);
    // One tick short of the age of 6000 at which an entry may be evicted for the budget: the 12 MB
    // stay although only 10 MB are allowed.
    now = 5999;
    cache.Insert(RecordTypeIndividual, 4, TaskDescendants, {}, Sized(1));
    QCOMPARE(cache.Count(), 4);
    // Touching entry 1 makes entry 2 the least recently used.
    QVERIFY(cache.Find(RecordTypeIndividual, 1, TaskDescendants, {}));
    // Entries 2 and 3 now reach the age of 6000. Removing entry 2 brings the total from about 12
    // MB to about 8 MB, so eviction stops there and entry 3 stays.
    now = 6000;
    cache.Insert(RecordTypeIndividual, 5, TaskDescendants, {}, Sized(1));
    QVERIFY(!cache.Find(RecordTypeIndividual, 2, TaskDescendants, {}));
    QVERIFY(cache.Find(RecordTypeIndividual, 1, TaskDescendants, {}));
    QVERIFY(cache.Find(RecordTypeIndividual, 3, TaskDescendants, {}));
    QVERIFY(cache.TotalEstimate() <= 10 * MB);
    // A result larger than the whole budget still stays while it is the newest.
    now = 20000;
    cache.Insert(RecordTypeIndividual, 6, TaskDescendants, {}, Sized(50 * MB));
    QCOMPARE(cache.Count(), 1);
    QVERIFY(cache.Find(RecordTypeIndividual, 6, TaskDescendants, {}));
    SystemSettings::SetInstance(0, 0);
}

void TestResultsCache::countLimitEvictsOldestWhateverItsAge()
{
    now = 0;
    CRecordSetResultsCache cache([this] { return now; });
    // The clock stands still and the sizes add up to only about 10 KB, so neither age nor budget
    // can evict anything; the limit of 1000 entries alone removes the first one.
    for (int number = 1; number <= 1001; ++number)
        cache.Insert(RecordTypeFamily, number, TaskFamilies, {}, Sized(10));
    QCOMPARE(cache.Count(), 1000);
    QVERIFY(!cache.Find(RecordTypeFamily, 1, TaskFamilies, {}));
    QVERIFY(cache.Find(RecordTypeFamily, 2, TaskFamilies, {}));
    QVERIFY(cache.Find(RecordTypeFamily, 1001, TaskFamilies, {}));
}

void TestResultsCache::pinnedEntrySurvivesUntilFetched()
{
    SystemSettings::SetInstance(0, 5);
    now = 0;
    CRecordSetResultsCache cache([this] { return now; });
    const quint8 tag = 3;
    // Pinned straight after its insertion, before another insertion can evict it.
    CRecordSetResultsCache::Pin(cache.Insert(RecordTypeIndividual, 1, TaskDescendants, {}, Sized(8 * MB)), tag);
    for (int number = 2; number <= 1001; ++number) {
        // Each step is longer than the age of 6000, so every earlier entry that is not pinned may
        // go at the next insertion.
        now += 10000;
        cache.Insert(RecordTypeIndividual, number, TaskDescendants, {}, Sized(8 * MB));
    }
    // Neither the budget nor the count removed it, while older entries than the rest went.
    QVERIFY(cache.Find(RecordTypeIndividual, 1, TaskDescendants, {}, 9));
    // Left are the pinned entry and the newest one, together 16 MB against a budget of 10 MB.
    QCOMPARE(cache.Count(), 2);
    // Fetched by its requester, it is an ordinary entry again.
    QVERIFY(cache.Find(RecordTypeIndividual, 1, TaskDescendants, {}, tag));
    // With its pin gone, entry 1 is old enough to evict again, and the 8 MB insertions push the
    // total over the budget.
    now += 10000;
    cache.Insert(RecordTypeIndividual, 2000, TaskDescendants, {}, Sized(8 * MB));
    now += 10000;
    cache.Insert(RecordTypeIndividual, 2001, TaskDescendants, {}, Sized(8 * MB));
    QVERIFY(!cache.Find(RecordTypeIndividual, 1, TaskDescendants, {}));
    SystemSettings::SetInstance(0, 0);
}

void TestResultsCache::nullRequestFoundOnlyByNullRequest()
{
    CRecordSetResultsCache cache;
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = {5};
    const CRecordSetWorkRequestPtr withIds(request);
    // A request without identifiers is not the same key as a null request, even though neither
    // names a record.
    const CRecordSetWorkRequestPtr empty(new CRecordSetWorkRequest);
    cache.Insert(RecordTypeIndividual, 0, TaskAncestorsFirst, {}, Sized(1));
    cache.Insert(RecordTypeIndividual, 0, TaskDescendants, withIds, Sized(1));
    QVERIFY(cache.Find(RecordTypeIndividual, 0, TaskAncestorsFirst, {}));
    QVERIFY(!cache.Find(RecordTypeIndividual, 0, TaskAncestorsFirst, empty));
    QVERIFY(!cache.Find(RecordTypeIndividual, 0, TaskDescendants, {}));
    // A separate object with equal contents must find the entry, so requests are matched by value
    // and not by pointer.
    auto* copy = new CRecordSetWorkRequest(*request);
    QVERIFY(cache.Find(RecordTypeIndividual, 0, TaskDescendants, CRecordSetWorkRequestPtr(copy)));
}

QTEST_GUILESS_MAIN(TestResultsCache)
#include "tst_resultscache.moc"
