/*
 * Gives the rectangular and symmetric coefficient matrices their header lookups and memory
 * estimates: position to record reads the record list itself, while record to position searches
 * the list's separate sorted index, so the two agree only once the index has been rebuilt for a
 * changed list.
 */
#include "CoefficientMatrixResults.h"

#include "RecordSet.h"

namespace {

// Positions are 0-based record positions, not cell indexes; one outside the list gives 0, the
// identifier of a header that stands for no record.
qint32 RecordAt(const MatrixRecordList& list, qint32 index)
{
    return index >= 0 && index < list.records.size() ? list.records.at(index) : 0;
}

} // namespace

CRecordSetExtendedWorkResults_CoefficientMatrix::CRecordSetExtendedWorkResults_CoefficientMatrix(quint32 kind,
                                                                                                 bool sparse)
    : values(kind, sparse)
{
}

// An estimate: 10 row and 5 column records give 376 + 120 + 60 = 556 bytes before the grid's own
// storage; label texts are not counted.
qint64 CRecordSetExtendedWorkResults_CoefficientMatrix::MemoryUsage() const
{
    return 376 + 12 * qint64(rowRecords.records.size()) + 12 * qint64(columnRecords.records.size()) +
           qint64(values.Bytes());
}

qint32 CRecordSetExtendedWorkResults_CoefficientMatrix::ColumnId(qint32 index) const
{
    return RecordAt(columnRecords, index);
}

qint32 CRecordSetExtendedWorkResults_CoefficientMatrix::ColumnIndexOfId(qint32 record) const
{
    return SortedIntMapFind(columnRecords.index, record);
}

qint32 CRecordSetExtendedWorkResults_CoefficientMatrix::RowId(qint32 index) const
{
    return RecordAt(rowRecords, index);
}

qint32 CRecordSetExtendedWorkResults_CoefficientMatrix::RowIndexOfId(qint32 record) const
{
    return SortedIntMapFind(rowRecords.index, record);
}

CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix::CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix(
    quint32 kind, bool sparse)
    : values(kind, sparse)
{
}

qint64 CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix::MemoryUsage() const
{
    return 328 + 12 * qint64(records.records.size()) + qint64(values.Bytes());
}

qint32 CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix::RowId(qint32 index) const
{
    return RecordAt(records, index);
}

qint32 CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix::RowIndexOfId(qint32 record) const
{
    return SortedIntMapFind(records.index, record);
}
