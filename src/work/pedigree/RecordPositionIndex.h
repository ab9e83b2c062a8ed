#pragma once

#include <QVector>

#include <vector>

class CRecordSet;

// Record number -> position in the order of insertion, over the records 0..n of one kind. The dense array
// is never initialised: an entry counts only when it names a position whose record is that record, so an
// index over a million records costs nothing to start or to reset, however far apart the records met lie
// (ancestors span the whole pedigree, so a window around them would not stay small). The array is a
// record-number vector lent by the engine (given back with ReleaseTo), or one of the index's own.
class RecordPositionIndex
{
public:
    RecordPositionIndex() = default;
    // Takes the record set's recycled vector of n + 1 entries (its own when the set has no engine); throws
    // std::bad_alloc.
    RecordPositionIndex(const CRecordSet& recordSet, qint32 recordCount);
    ~RecordPositionIndex();
    RecordPositionIndex(RecordPositionIndex&& other) noexcept;
    RecordPositionIndex& operator=(RecordPositionIndex&& other) noexcept;
    RecordPositionIndex(const RecordPositionIndex&) = delete;
    RecordPositionIndex& operator=(const RecordPositionIndex&) = delete;

    qint32 RecordCount() const { return recordCount; }
    // Records inserted so far; the next insert gets this position.
    qint32 Count() const { return qint32(members.size()); }
    // The position of r, or -1.
    qint32 Find(qint32 r) const
    {
        if (r < 0 || r > recordCount || !dense)
            return -1;
        const qint32 position = dense[r];
        return position >= 0 && size_t(position) < members.size() && members[size_t(position)] == r ? position : -1;
    }
    // Starts loading r's entry, so that a later Find or FindOrInsert of it does not wait on memory.
    void Prefetch(qint32 r) const
    {
        if (r >= 0 && r <= recordCount && dense)
            __builtin_prefetch(dense + r);
    }
    // Inserts r (0..n, not yet present) and returns its position.
    qint32 Insert(qint32 r)
    {
        const qint32 position = qint32(members.size());
        members.push_back(r);
        dense[r] = position;
        return position;
    }
    // The position of r, inserting it when absent.
    qint32 FindOrInsert(qint32 r, bool* inserted = nullptr)
    {
        const qint32 position = Find(r);
        if (inserted)
            *inserted = position < 0;
        return position >= 0 ? position : Insert(r);
    }
    // Forgets every record.
    void Clear() { members.clear(); }
    // Gives the lent vector back to the record set's engine.
    void ReleaseTo(const CRecordSet& recordSet);

private:
    qint32 recordCount = 0;
    QVector<qint32> storage;
    qint32* dense = nullptr;
    // The records in order of insertion: position -> record.
    std::vector<qint32> members;
};
