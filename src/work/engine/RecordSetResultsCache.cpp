/*
 * Keeps finished results in one linked list: Find searches it from the front and moves a hit
 * there, so the tail is the entry unused for longest. Insert charges an estimate to the running
 * total, then Evict walks from the tail. Entries leave through the private Remove alone, which
 * keeps count and total in step with the list. Pins hold off Evict only; RemoveRecordType and
 * Clear drop pinned entries too.
 */
#include "RecordSetResultsCache.h"

#include "RecordSetWorkRequest.h"
#include "SystemSettings.h"
#include "WorkChain.h"

namespace {

using CacheChain = TWorkChain<CRecordSetResultsCacheEntry, &CRecordSetResultsCacheEntry::next,
                              &CRecordSetResultsCacheEntry::prev>;

// Entries this young are spared by the budget: a requester is about to fetch them.
constexpr qint64 MinimumAgeMilliseconds = 6000;

qint64 EstimateOf(const CRecordSetResultsCacheEntry& entry)
{
    // A request naming 100 records counts 8 + 4 * 100 = 408 bytes before its results are added.
    qint64 bytes = entry.request ? 8 + 4 * qint64(entry.request->recordIds.size()) : 8;
    if (entry.results)
        bytes += entry.results->MemoryUsage();
    return bytes;
}

} // namespace

qint64 ResultsCacheBudgetBytes(int megabytes)
{
    const qint64 size = megabytes <= 0 ? 200 : qBound(10, megabytes, 1000);
    return size << 20;
}

CRecordSetResultsCache::CRecordSetResultsCache(Clock newClock)
    : clock(std::move(newClock))
{
    timer.start();
    // The default clock captures this, which stays valid because the cache cannot be copied.
    if (!clock)
        clock = [this] { return timer.elapsed(); };
}

CRecordSetResultsCache::~CRecordSetResultsCache()
{
    Clear();
}

CRecordSetExtendedWorkResultsPtr CRecordSetResultsCache::Find(ERecordType type, qint32 recordNumber, ETask task,
                                                              const CRecordSetWorkRequestPtr& request,
                                                              quint8 fetchingTag)
{
    for (CRecordSetResultsCacheEntry* entry = head; entry; entry = entry->next) {
        if (entry->recordType != type || entry->recordNumber != recordNumber || entry->task != task ||
            !SameWorkRequest(entry->request, request))
            continue;
        // Relinking inside the loop is harmless, as the function returns without stepping on from
        // this entry.
        CacheChain::Remove(head, entry);
        CacheChain::PushFront(head, entry);
        // Only the fetching requester's pin goes; other tags still hold the entry. Tag 0 releases
        // nothing.
        if (fetchingTag != 0)
            entry->pinningTags.removeAll(fetchingTag);
        return entry->results;
    }
    return {};
}

CRecordSetResultsCacheEntry* CRecordSetResultsCache::Insert(ERecordType type, qint32 recordNumber, ETask task,
                                                            const CRecordSetWorkRequestPtr& request,
                                                            const CRecordSetExtendedWorkResultsPtr& results)
{
    auto* entry = new CRecordSetResultsCacheEntry;
    entry->recordType = type;
    entry->recordNumber = recordNumber;
    entry->task = task;
    entry->request = request;
    entry->results = results;
    entry->insertedMilliseconds = clock();
    // Stored rather than computed again later, so that Remove subtracts exactly what was added
    // here.
    entry->memoryEstimate = EstimateOf(*entry);
    CacheChain::PushFront(head, entry);
    ++count;
    total += entry->memoryEstimate;
    // Neither eviction loop touches the head, so the entry returned below is still alive.
    Evict();
    return entry;
}

void CRecordSetResultsCache::Evict()
{
    // Count first, whatever the age; pinned entries stay.
    CRecordSetResultsCacheEntry* entry = CacheChain::Tail(head);
    while (count > MaximumCount && entry && entry != head) {
        // Read before Remove deletes the entry.
        CRecordSetResultsCacheEntry* previous = entry->prev;
        if (entry->pinningTags.isEmpty())
            Remove(entry);
        entry = previous;
    }
    const SystemSettings* settings = SystemSettings::Instance();
    // Without settings the size is 0, which gives the default budget.
    const qint64 budget = ResultsCacheBudgetBytes(settings ? settings->resultsCacheSize : 0);
    const qint64 now = clock();
    entry = CacheChain::Tail(head);
    // The front entry (the one just inserted) is never evicted by the budget.
    while (total > budget && entry && entry != head) {
        CRecordSetResultsCacheEntry* previous = entry->prev;
        // An entry too young is passed over and does not end the walk: the list is ordered by use,
        // not by age, so older ones may stand nearer the front.
        if (entry->pinningTags.isEmpty() && now - entry->insertedMilliseconds >= MinimumAgeMilliseconds)
            Remove(entry);
        entry = previous;
    }
}

void CRecordSetResultsCache::Pin(CRecordSetResultsCacheEntry* entry, quint8 tag)
{
    if (!entry->pinningTags.contains(tag))
        entry->pinningTags.append(tag);
}

void CRecordSetResultsCache::ReleasePins(quint8 tag,
                                         const std::function<bool(const CRecordSetResultsCacheEntry&)>& release)
{
    // Releasing evicts nothing by itself; the entries become evictable at the next Insert.
    for (CRecordSetResultsCacheEntry* entry = head; entry; entry = entry->next) {
        if (entry->pinningTags.contains(tag) && (!release || release(*entry)))
            entry->pinningTags.removeAll(tag);
    }
}

void CRecordSetResultsCache::RemoveRecordType(ERecordType type)
{
    CRecordSetResultsCacheEntry* entry = head;
    while (entry) {
        CRecordSetResultsCacheEntry* next = entry->next;
        if (entry->recordType == type)
            Remove(entry);
        entry = next;
    }
}

void CRecordSetResultsCache::Clear()
{
    while (head)
        Remove(head);
}

void CRecordSetResultsCache::Remove(CRecordSetResultsCacheEntry* entry)
{
    CacheChain::Remove(head, entry);
    --count;
    total -= entry->memoryEstimate;
    delete entry;
}
