#pragma once

// A large coefficient matrix for the benchmarks of the matrix views, computed when read so that no analysis runs.

#include "CoefficientMatrixResults.h"

#include <QtGlobal>

#include <limits>

// A symmetric matrix over individuals 1 to n whose cells are worked out when read: 1 plus a little on the
// diagonal, fractions elsewhere, some of them unset.
class CBenchMatrix : public CRecordSetExtendedWorkResults_CoefficientMatrixBase
{
public:
    explicit CBenchMatrix(int n)
    {
        records.records.reserve(n);
        for (int i = 1; i <= n; ++i)
            records.records.append(i);
        valueFormat = 3;
        displayFlags = 1;
    }

    qint32 ColumnCount() const override { return records.records.size(); }
    qint32 ColumnId(qint32 index) const override { return records.records.value(index); }
    qint32 ColumnIndexOfId(qint32 record) const override { return record - 1; }
    const MatrixRecordList& ColumnRecords() const override { return records; }
    qint32 RowCount() const override { return records.records.size(); }
    qint32 RowId(qint32 index) const override { return records.records.value(index); }
    qint32 RowIndexOfId(qint32 record) const override { return record - 1; }
    const MatrixRecordList& RowRecords() const override { return records; }
    double Value(qint32 row, qint32 column) const override
    {
        if (row == column)
            return 1.0 + (row % 16) / 64.0;
        const quint32 mixed = quint32(qMin(row, column)) * 2654435761u ^ quint32(qMax(row, column)) * 40503u;
        if (mixed % 97 == 0)
            return std::numeric_limits<double>::quiet_NaN();
        return (mixed % 1024) / 2048.0;
    }
    void ClearValue(qint32, qint32) override {}
    void SetValue(qint32, qint32, double) override {}
    void SetValueOrClear(qint32, qint32, double) override {}

private:
    MatrixRecordList records;
};
