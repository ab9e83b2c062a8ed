#pragma once

#include "RecordTypes.h"

#include <QHash>
#include <QSharedPointer>
#include <QVector>

#include <vector>

class CRecordPropertyTable;
class CRecordPropertyValues;

// A list of record numbers of one kind with an index from record number to position: a dense vector when
// the numbers lie close together, a hash when they are sparse.
class CRecordGroup
{
public:
    CRecordGroup() = default;

    // The position of a record number in the group, or -1.
    int IndexOfId(qint32 recordNumber) const;
    void Clear();

    QVector<qint32>& RecordNumbers() { return recordNumbers; }
    const QVector<qint32>& RecordNumbers() const { return recordNumbers; }
    int Count() const { return recordNumbers.size(); }
    qint32 Minimum() const { return minimum; }
    qint32 Maximum() const { return maximum; }
    bool IsSparse() const { return sparse; }
    int DenseIndexSize() const { return denseIndex.size(); }
    int SparseIndexSize() const { return sparseIndex.size(); }

private:
    friend class CRecordGroupIndexer;

    QVector<qint32> recordNumbers;
    qint32 minimum = 0;
    qint32 maximum = 0;
    bool sparse = false;
    QVector<qint32> denseIndex;
    QHash<qint32, qint32> sparseIndex;
};

// Builds the position index of a group from its record numbers; an empty group drops any old index.
void BuildRecordGroup(CRecordGroup& group);

// Builds the position index of a group a piece at a time, for a caller that processes events between the pieces:
// a million records' index is 4 MB of fresh memory, slow to touch on a loaded machine. The group's numbers must
// not change meanwhile; its old index stays until the last piece.
class CRecordGroupIndexer
{
public:
    explicit CRecordGroupIndexer(CRecordGroup& group)
        : group(group)
    {
    }

    // Goes on for about count more records; true once the group's index is complete.
    bool Step(int count);

private:
    enum class EStage { Range, Fill, Place, Done };

    CRecordGroup& group;
    EStage stage = EStage::Range;
    int position = 0;
    qint32 minimum = 0;
    qint32 maximum = 0;
    bool sparse = false;
    QVector<qint32> denseIndex;
    QHash<qint32, qint32> sparseIndex;
};

// Rows of values of a result table, one per record; each row frees its values with it.
using CRecordPropertyRows = std::vector<CRecordPropertyValues>;

// The shared payload of a record-group result: the records of one kind with one row of values each.
class CTypedRecordGroup
{
public:
    CTypedRecordGroup();
    ~CTypedRecordGroup();
    CTypedRecordGroup(const CTypedRecordGroup&) = delete;
    CTypedRecordGroup& operator=(const CTypedRecordGroup&) = delete;

    QSharedPointer<CRecordPropertyTable> columns;
    ERecordType recordType = RecordTypeNone;
    CRecordGroup group;
    QSharedPointer<CRecordPropertyRows> rows;
};
