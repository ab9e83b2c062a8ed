#pragma once

#include <QByteArray>

// A growable matrix of bits, one per (row, column), kept row by row in a byte array: the column count is
// a multiple of 8, a row takes column count / 8 bytes, and bit c of a row sits in byte c / 8 at bit
// position c modulo 8 (least significant first). It grows in large steps when a cell beyond its end is
// written or read, columns as rows, so that a table of a million columns painted column by column is not
// copied at each one; cells it adds read as clear.
class CCmnBitMatrix
{
public:
    // Largest storage the matrix grows to; a cell that would need more is not stored.
    static constexpr qint64 kMaxBytes = qint64(1) << 30;
    // Most storage that rows beyond the cells asked for take when the matrix grows.
    static constexpr qint64 kSpareRowBytes = qint64(1) << 20;

    int RowCount() const { return rowCount; }
    int ColumnCount() const { return columnCount; }

    // Makes room for the cell; false (and nothing changed) for a negative index or when the cell would
    // need more than kMaxBytes.
    bool Reserve(int row, int column);
    // Negative indexes and cells that cannot be stored are ignored.
    void SetBit(int row, int column, bool value);
    // Negative indexes and cells that cannot be stored read as set.
    bool TestBit(int row, int column);

private:
    QByteArray bits;
    int rowCount = 0;
    int columnCount = 0;
    // Rows below this were reserved; the rows after them are all clear.
    int usedRows = 0;
};
