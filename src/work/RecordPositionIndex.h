#pragma once

#include <QVector>

class CRecordSet;

// Record number -> position in the order of insertion, over the records 0..n of one kind. The dense array
// is initialised only in a window around the records met (200 on either side of each), so an index over a
// million records costs nothing to start or to reset after a small walk. The array is a record-number
// vector lent by the engine (given back with ReleaseTo), or one of the index's own.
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
    qint32 Count() const { return next; }
    // The position of r, or -1.
    qint32 Find(qint32 r) const
    {
        return r >= minimum && r <= maximum && minimum >= 0 ? dense[r] : -1;
    }
    // Inserts r (0..n, not yet present) and returns its position.
    qint32 Insert(qint32 r);
    // The position of r, inserting it when absent.
    qint32 FindOrInsert(qint32 r, bool* inserted = nullptr);
    // Forgets every record (only the initialised window is touched).
    void Clear();
    // Gives the lent vector back to the record set's engine.
    void ReleaseTo(const CRecordSet& recordSet);

private:
    void Fill(qint32 low, qint32 high);

    qint32 recordCount = 0;
    QVector<qint32> storage;
    qint32* dense = nullptr;
    qint32 next = 0;
    qint32 minimum = -1;
    qint32 maximum = -1;
    qint32 windowLow = -1;
    qint32 windowHigh = -1;
};
