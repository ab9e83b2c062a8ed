#pragma once

#include "RecordSetExtendedWorkResults.h"
#include "WorkTasks.h"

#include <QElapsedTimer>
#include <QVector>

#include <functional>

// One cached result with its key.
struct CRecordSetResultsCacheEntry
{
    CRecordSetResultsCacheEntry* next = nullptr;
    CRecordSetResultsCacheEntry* prev = nullptr;
    ERecordType recordType = RecordTypeNone;
    qint32 recordNumber = 0;
    ETask task = TaskNone;
    CRecordSetWorkRequestPtr request;
    CRecordSetExtendedWorkResultsPtr results;
    qint64 insertedMilliseconds = 0;
    qint64 memoryEstimate = 0;
    // Requesters told of this result that have not fetched it yet; a pinned entry is never evicted.
    QVector<quint8> pinningTags;
};

// The budget of the results cache for a "resultscachesize" setting in megabytes: 200 MB for 0 or less,
// then held within 10 MB to 1000 MB.
qint64 ResultsCacheBudgetBytes(int megabytes);

// Finished results, most recently used first, bounded by 1000 entries and by the memory budget of the
// system settings; results younger than 6 seconds and results awaiting their notified requesters are
// spared. Ages come from a monotonic clock so that a clock set back cannot disable the budget.
// Not locked itself: the engine touches it only under its lock.
class CRecordSetResultsCache
{
public:
    using Clock = std::function<qint64()>;

    // The clock gives monotonic milliseconds; the default is the cache's own elapsed timer.
    explicit CRecordSetResultsCache(Clock clock = Clock());
    ~CRecordSetResultsCache();
    CRecordSetResultsCache(const CRecordSetResultsCache&) = delete;
    CRecordSetResultsCache& operator=(const CRecordSetResultsCache&) = delete;

    static constexpr int MaximumCount = 1000;

    // The results of a key, moved to the front; a fetch by a pinning requester (tag) releases its pin.
    CRecordSetExtendedWorkResultsPtr Find(ERecordType type, qint32 recordNumber, ETask task,
                                          const CRecordSetWorkRequestPtr& request, quint8 fetchingTag = 0);
    // Puts new results at the front, then evicts by count and budget; returns the new entry.
    CRecordSetResultsCacheEntry* Insert(ERecordType type, qint32 recordNumber, ETask task,
                                        const CRecordSetWorkRequestPtr& request,
                                        const CRecordSetExtendedWorkResultsPtr& results);
    // Keeps an entry until the requester of the tag fetches it or its pin is released.
    static void Pin(CRecordSetResultsCacheEntry* entry, quint8 tag);
    // Releases the tag's pins on the entries for which the predicate holds (every entry without one).
    void ReleasePins(quint8 tag, const std::function<bool(const CRecordSetResultsCacheEntry&)>& release = {});
    // Drops every entry of a record type (the statistics rebuild drops the statistics results).
    void RemoveRecordType(ERecordType type);
    void Clear();

    int Count() const { return count; }
    qint64 TotalEstimate() const { return total; }

private:
    void Remove(CRecordSetResultsCacheEntry* entry);
    void Evict();

    Clock clock;
    QElapsedTimer timer;
    CRecordSetResultsCacheEntry* head = nullptr;
    int count = 0;
    qint64 total = 0;
};
