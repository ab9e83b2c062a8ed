#pragma once

// A dense coefficient matrix for the tests of the matrix views: the cells hold what the test puts there.

#include "CoefficientMatrixResults.h"

#include <QVector>

// A dense matrix over given entries; a cell's value is what the test put there (0 until then).
class CStandInMatrix : public CRecordSetExtendedWorkResults_CoefficientMatrixBase
{
public:
    CStandInMatrix(const QVector<qint32>& rowIds, const QVector<qint32>& columnIds, int span = 1)
    {
        rowRecords.records = rowIds;
        columnRecords.records = columnIds;
        rowSpan = span;
        columnSpan = span;
        values.fill(0.0, rowIds.size() * span * columnIds.size() * span);
    }

    qint32 ColumnCount() const override { return columnRecords.records.size(); }
    qint32 ColumnId(qint32 index) const override { return columnRecords.records.value(index); }
    qint32 ColumnIndexOfId(qint32 record) const override { return columnRecords.records.indexOf(record); }
    const MatrixRecordList& ColumnRecords() const override { return columnRecords; }
    qint32 RowCount() const override { return rowRecords.records.size(); }
    qint32 RowId(qint32 index) const override { return rowRecords.records.value(index); }
    qint32 RowIndexOfId(qint32 record) const override { return rowRecords.records.indexOf(record); }
    const MatrixRecordList& RowRecords() const override { return rowRecords; }
    double Value(qint32 row, qint32 column) const override { return values.at(Cell(row, column)); }
    void ClearValue(qint32 row, qint32 column) override { values[Cell(row, column)] = 0.0; }
    void SetValue(qint32 row, qint32 column, double value) override { values[Cell(row, column)] = value; }
    void SetValueOrClear(qint32 row, qint32 column, double value) override { SetValue(row, column, value); }

    // Every cell gets row * 10 + column, so that a cell tells where it is.
    void FillWithPositions()
    {
        for (int row = 0; row < RowCount() * rowSpan; ++row) {
            for (int column = 0; column < ColumnCount() * columnSpan; ++column)
                SetValue(row, column, row * 10 + column);
        }
    }

    MatrixRecordList rowRecords;
    MatrixRecordList columnRecords;

private:
    int Cell(qint32 row, qint32 column) const { return row * ColumnCount() * columnSpan + column; }

    QVector<double> values;
};
