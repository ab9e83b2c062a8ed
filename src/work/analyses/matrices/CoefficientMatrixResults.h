#pragma once

#include "CoefficientStore.h"
#include "RecordSetExtendedWorkResults.h"

#include <QMap>
#include <QString>

// Coefficient matrices as the item models read them: records down the rows and across the columns, one number per cell.
// Record indexes are 0-based; a cell index is a record's index times the span plus its sub-index (the gametic matrix
// has two alleles, so two rows, per record).
class CRecordSetExtendedWorkResults_CoefficientMatrixBase : public CRecordSetExtendedWorkResults
{
public:
    virtual qint32 ColumnCount() const = 0;
    virtual qint32 ColumnId(qint32 index) const = 0;
    virtual qint32 ColumnIndexOfId(qint32 record) const = 0;
    virtual const MatrixRecordList& ColumnRecords() const = 0;
    virtual qint32 RowCount() const = 0;
    virtual qint32 RowId(qint32 index) const = 0;
    virtual qint32 RowIndexOfId(qint32 record) const = 0;
    virtual const MatrixRecordList& RowRecords() const = 0;
    virtual double Value(qint32 row, qint32 column) const = 0;
    virtual void ClearValue(qint32 row, qint32 column) = 0;
    virtual void SetValue(qint32 row, qint32 column, double value) = 0;
    virtual void SetValueOrClear(qint32 row, qint32 column, double value) = 0;

    qint32 rowSpan = 1;
    qint32 columnSpan = 1;
    // Header texts of rows and columns that stand for no record (identifier 0 or negative).
    QMap<qint32, QString> rowLabels;
    QMap<qint32, QString> columnLabels;
    qint32 valueFormat = 0;
    // Bit 0: a cell of magnitude at most 1e-12 shows empty; bit 1 is the matrix table model's.
    qint32 displayFlags = 0;
};

// A rectangular matrix: row records, column records and a grid.
class CRecordSetExtendedWorkResults_CoefficientMatrix : public CRecordSetExtendedWorkResults_CoefficientMatrixBase
{
public:
    CRecordSetExtendedWorkResults_CoefficientMatrix(quint32 kind, bool sparse);
    qint64 MemoryUsage() const override;
    qint32 ColumnCount() const override { return columnRecords.records.size(); }
    qint32 ColumnId(qint32 index) const override;
    qint32 ColumnIndexOfId(qint32 record) const override;
    const MatrixRecordList& ColumnRecords() const override { return columnRecords; }
    qint32 RowCount() const override { return rowRecords.records.size(); }
    qint32 RowId(qint32 index) const override;
    qint32 RowIndexOfId(qint32 record) const override;
    const MatrixRecordList& RowRecords() const override { return rowRecords; }
    double Value(qint32 row, qint32 column) const override { return values.Value(row + 1, column + 1); }
    void ClearValue(qint32 row, qint32 column) override { values.ClearValue(row + 1, column + 1); }
    void SetValue(qint32 row, qint32 column, double value) override { values.SetValue(row + 1, column + 1, value); }
    void SetValueOrClear(qint32 row, qint32 column, double value) override
    {
        values.SetValueOrClear(row + 1, column + 1, value);
    }

    MatrixRecordList rowRecords;
    MatrixRecordList columnRecords;
    CoefficientGrid values;
};

// A symmetric matrix: one record list for rows and columns and the lower triangle.
class CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix
    : public CRecordSetExtendedWorkResults_CoefficientMatrixBase
{
public:
    CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix(quint32 kind, bool sparse);
    qint64 MemoryUsage() const override;
    qint32 ColumnCount() const override { return records.records.size(); }
    qint32 ColumnId(qint32 index) const override { return RowId(index); }
    qint32 ColumnIndexOfId(qint32 record) const override { return RowIndexOfId(record); }
    const MatrixRecordList& ColumnRecords() const override { return records; }
    qint32 RowCount() const override { return records.records.size(); }
    qint32 RowId(qint32 index) const override;
    qint32 RowIndexOfId(qint32 record) const override;
    const MatrixRecordList& RowRecords() const override { return records; }
    double Value(qint32 row, qint32 column) const override { return values.Value(row + 1, column + 1); }
    void ClearValue(qint32 row, qint32 column) override { values.ClearValue(row + 1, column + 1); }
    void SetValue(qint32 row, qint32 column, double value) override { values.SetValue(row + 1, column + 1, value); }
    void SetValueOrClear(qint32 row, qint32 column, double value) override
    {
        values.SetValueOrClear(row + 1, column + 1, value);
    }

    MatrixRecordList records;
    CoefficientCalculator values;
};

// Task 0x54000000's result: N is the number of individuals in the computed pedigree ("N=%1").
class CRecordSetExtendedWorkResults_RelationshipMatrices
    : public CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix
{
public:
    using CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix::
        CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix;
    qint32 N = 0;
};
