/*
 * Maps record numbers to insertion positions through a dense array in which one contiguous window
 * holds meaningful entries. An insert outside the window widens it, writing -1 into the added part
 * before the position is stored. Lookups stay between the lowest and highest inserted record,
 * which lie inside the window, so they read only entries already set.
 */
#include "RecordPositionIndex.h"

#include "RecordSetWorkQueue.h"

#include <utility>

namespace {
constexpr qint32 WindowMargin = 200;
}

RecordPositionIndex::RecordPositionIndex(const CRecordSet& recordSet, qint32 count)
    : recordCount(qMax(0, count))
{
    if (CRecordSetWorkQueue* queue = WorkQueueOf(recordSet))
        storage = queue->AcquireIdVector(recordCount);
    // Record numbers run from 0 to recordCount, hence the extra entry; without an engine the
    // vector is still empty here and gets its memory now.
    if (storage.size() < recordCount + 1)
        storage.resize(recordCount + 1);
    dense = storage.data();
}

RecordPositionIndex::~RecordPositionIndex() = default;

RecordPositionIndex::RecordPositionIndex(RecordPositionIndex&& other) noexcept
{
    *this = std::move(other);
}

RecordPositionIndex& RecordPositionIndex::operator=(RecordPositionIndex&& other) noexcept
{
    recordCount = other.recordCount;
    storage = std::move(other.storage);
    dense = storage.isEmpty() ? nullptr : storage.data();
    next = other.next;
    minimum = other.minimum;
    maximum = other.maximum;
    windowLow = other.windowLow;
    windowHigh = other.windowHigh;
    other.storage = QVector<qint32>();
    other.dense = nullptr;
    other.recordCount = 0;
    other.Clear();
    return *this;
}

void RecordPositionIndex::Fill(qint32 low, qint32 high)
{
    for (qint32 r = low; r <= high; ++r)
        dense[r] = -1;
}

qint32 RecordPositionIndex::Insert(qint32 r)
{
    if (windowLow < 0) {
        windowLow = qMax(r - WindowMargin, 0);
        windowHigh = qMin(r + WindowMargin, recordCount);
        Fill(windowLow, windowHigh);
    } else if (r < windowLow) {
        const qint32 low = qMax(r - WindowMargin, 0);
        Fill(low, windowLow - 1);
        windowLow = low;
    } else if (r > windowHigh) {
        // With 1000 records, a first insert of 500 sets up 300..700; inserting 900 then fills only
        // 701..1000, leaving stored positions intact.
        const qint32 high = qMin(r + WindowMargin, recordCount);
        Fill(windowHigh + 1, high);
        windowHigh = high;
    }
    // Both ends follow every insert: a record just below the minimum but inside the window must be found too.
    if (minimum < 0) {
        minimum = maximum = r;
    } else {
        minimum = qMin(minimum, r);
        maximum = qMax(maximum, r);
    }
    dense[r] = next;
    return next++;
}

qint32 RecordPositionIndex::FindOrInsert(qint32 r, bool* inserted)
{
    const qint32 position = Find(r);
    if (inserted)
        *inserted = position < 0;
    return position >= 0 ? position : Insert(r);
}

void RecordPositionIndex::Clear()
{
    // The window bounds are kept, since its entries are all -1 again and later inserts inside it
    // need no filling.
    if (windowLow >= 0 && dense)
        Fill(windowLow, windowHigh);
    next = 0;
    minimum = maximum = -1;
}

void RecordPositionIndex::ReleaseTo(const CRecordSet& recordSet)
{
    CRecordSetWorkQueue* queue = WorkQueueOf(recordSet);
    if (queue && !storage.isEmpty())
        queue->ReleaseIdVector(std::move(storage));
    storage = QVector<qint32>();
    dense = nullptr;
    recordCount = 0;
    next = 0;
    // With minimum at -1, Find returns -1 without touching the null array.
    minimum = maximum = windowLow = windowHigh = -1;
}
