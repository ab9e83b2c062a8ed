/*
 * Memory estimates for results that carry values, worked out from the buffer sizes of their tables
 * and the group's index sizes, without visiting the rows one by one.
 */
#include "RecordSetExtendedWorkResults.h"

CRecordSetExtendedWorkResults_Row::~CRecordSetExtendedWorkResults_Row()
{
    // The values are bound to the table: free them first.
    values.Free();
}

qint64 CRecordSetExtendedWorkResults_Row::MemoryUsage() const
{
    return values.Table() ? qint64(values.Table()->BufferSize()) : 0;
}

CRecordSetExtendedWorkResults_RecordGroup::CRecordSetExtendedWorkResults_RecordGroup()
    : typedGroup(new CTypedRecordGroup)
{
}

qint64 CRecordSetExtendedWorkResults_RecordGroup::MemoryUsage() const
{
    const CRecordGroup& group = typedGroup->group;
    const qint64 count = group.Count();
    qint64 bytes = 14 * qint64(group.SparseIndexSize()) + 4 * count + 4 * qint64(group.DenseIndexSize());
    const CRecordPropertyRows* rows = typedGroup->rows.data();
    if (count > 0 && rows) {
        // The first row's table stands for all rows: 1000 members with a 2048-byte buffer add 1000
        // * (2048 + 8) = 2056000 bytes.
        const CRecordPropertyTable* table = rows->empty() ? nullptr : rows->front().Table();
        const qint64 rowBytes = table ? qint64(table->BufferSize()) : 0;
        bytes += count * (rowBytes + 8);
    }
    return bytes;
}
