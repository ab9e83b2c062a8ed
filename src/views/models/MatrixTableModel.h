#pragma once

#include "OurModel.h"

#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

class CRecordSet;
class CRecordSetExtendedWorkResults_CoefficientMatrixBase;

// How one side of a matrix is ordered. Role 0 with a negative index: the results' own order. An index of 0 or
// more: by the values against that position of the other side (a position as the results' Value takes it, entry
// times span plus sub-index), ascending. A negative index with a non-zero role: by the property of that code of
// the entries' individuals.
struct CMatrixSortKey
{
    int role = 0;
    int index = -1;

    bool operator==(const CMatrixSortKey& other) const { return role == other.role && index == other.index; }
    bool operator!=(const CMatrixSortKey& other) const { return !(*this == other); }
};

// A coefficient matrix as a table: a row per row entry and sub-row, a column per column entry and sub-column, with
// optional transposition, orderings of both sides, colour coding and marked rows and columns.
//
// Rows and columns below mean the results' own: the sections of the vertical header, or of the horizontal one while
// transposed. The geometry is that of the orders alone (a vector per side, no storage per cell), so that a matrix of
// millions of cells opens, sorts and transposes at once.
class CRecordSetMatrixTableModel : public COurModel
{
    Q_OBJECT
public:
    using MatrixResultsPtr = QSharedPointer<const CRecordSetExtendedWorkResults_CoefficientMatrixBase>;

    explicit CRecordSetMatrixTableModel(QObject* parent = nullptr);
    ~CRecordSetMatrixTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Resets onto results (null: empty) and the record set that names their entries, ordering both sides by the
    // current keys; nothing when the model is empty and stays empty. Marks and the transposition stay.
    void SetResults(const QSharedPointer<CRecordSet>& recordSet, const MatrixResultsPtr& results);
    const MatrixResultsPtr& Results() const { return results; }

    void SetTranspose(bool transpose);
    bool IsTransposed() const { return transposed; }

    // Orders the sides whose key changed, keeping persistent indexes on their values.
    void SortByRole(const CMatrixSortKey& rowKey, const CMatrixSortKey& columnKey);
    const CMatrixSortKey& RowSortKey() const { return rows.key; }
    const CMatrixSortKey& ColumnSortKey() const { return columns.key; }

    // Colour coding: a hue of 0 to 359 colours the cells (-1: none; clamped to -1..359), by the value clamped to the
    // range, after adding the offset to the diagonal. Nothing changes when all four equal the current ones within
    // 1e-12; the caller announces the change of layout.
    void SetColourCoding(int hue, double minimum, double maximum, double diagonalOffset);
    int Hue() const { return hue; }

    // Marks or unmarks the entry and sub-index of a row (column) section.
    void ToggleMarkedRow(int section);
    void ToggleMarkedColumn(int section);
    bool IsRowMarked(int section) const;
    bool IsColumnMarked(int section) const;

    // The results' position (entry times span plus sub-index) of a table cell's row and of its column, through the
    // transposition and the orders; false outside the table or without results.
    bool MatrixCell(int tableRow, int tableColumn, qint32* matrixRow, qint32* matrixColumn) const;

private:
    // One side of the matrix: its order (view entry -> results entry; empty: the results' own) and the inverse.
    struct Side
    {
        CMatrixSortKey key;
        QVector<int> order;
        QVector<int> inverse;
        QSet<QPair<qint32, int>> marked;
    };
    using MarkKey = QPair<qint32, int>;

    int EntryCount(bool rowSide) const;
    int Span(bool rowSide) const;
    qint32 EntryId(bool rowSide, int entry) const;
    // A section of a side to its results position; -1 outside.
    qint32 MapSection(bool rowSide, int section) const;
    // A results position back to the section of the side's current order.
    int SectionOfPosition(bool rowSide, qint32 position) const;
    bool IsMarked(bool rowSide, qint32 position) const;
    void ToggleMarked(bool rowSide, int section);
    // The order of a side by its key (cleared for the results' own).
    void OrderSide(bool rowSide);
    void OrderByValues(bool rowSide, QVector<int>& order) const;
    void OrderByProperty(bool rowSide, QVector<int>& order) const;
    QString HeaderText(bool rowSide, int section) const;
    QVariant CellData(const QModelIndex& index, int role, qint32 row, qint32 column) const;

    MatrixResultsPtr results;
    QSharedPointer<CRecordSet> recordSet;
    Side rows;
    Side columns;
    int hue = -1;
    double minimum = 0.0;
    double maximum = 1.0;
    double diagonalOffset = -1.0;
    bool transposed = false;
};
