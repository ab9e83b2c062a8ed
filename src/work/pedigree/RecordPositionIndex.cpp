/*
 * Manages the lifetime of the lookup array: borrowed from the work queue or allocated here, handed
 * on by a move, and returned by ReleaseTo. That return needs an explicit call, since the
 * destructor merely frees the storage.
 */
#include "RecordPositionIndex.h"

#include "RecordSetWorkQueue.h"

#include <utility>

RecordPositionIndex::RecordPositionIndex(const CRecordSet& recordSet, qint32 count)
    : recordCount(qMax(0, count))
{
    if (CRecordSetWorkQueue* queue = WorkQueueOf(recordSet))
        storage = queue->AcquireIdVector(recordCount);
    // Covers both a missing queue and a vector that came back too short. Record numbers index
    // directly from 0, so 3 records need 4 entries.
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
    // Null for an empty source, which makes Find answer -1.
    dense = storage.isEmpty() ? nullptr : storage.data();
    members = std::move(other.members);
    other.storage = QVector<qint32>();
    other.dense = nullptr;
    other.recordCount = 0;
    other.members.clear();
    return *this;
}

void RecordPositionIndex::ReleaseTo(const CRecordSet& recordSet)
{
    CRecordSetWorkQueue* queue = WorkQueueOf(recordSet);
    if (queue && !storage.isEmpty())
        queue->ReleaseIdVector(std::move(storage));
    // Back to the default state, so a second call has nothing to give back.
    storage = QVector<qint32>();
    dense = nullptr;
    recordCount = 0;
    members = std::vector<qint32>();
}
