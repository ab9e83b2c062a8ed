#include "CmnBitMatrix.h"

#include <algorithm>
#include <climits>

bool CCmnBitMatrix::Reserve(int row, int column)
{
    if (row < 0 || column < 0)
        return false;
    const qint64 oldRows = rowCount;
    const qint64 oldColumns = columnCount;
    const qint64 neededRows = qint64(row) + 1;
    const qint64 neededColumns = (qint64(column) + 1 + 7) / 8 * 8;
    if (neededRows <= oldRows && neededColumns <= oldColumns) {
        usedRows = std::max(usedRows, int(neededRows));
        return true;
    }

    // Grow generously both ways so that filling a table cell by cell, or painting a table of a column per record
    // column by column, does not copy the matrix each time.
    qint64 newColumns = oldColumns;
    if (neededColumns > oldColumns) {
        const qint64 step = std::max({qint64(16), qint64(column) + 1 - oldColumns, std::min<qint64>(oldColumns, 1000000)});
        newColumns = (oldColumns + 7 + step) / 8 * 8;
    }
    newColumns = std::min<qint64>(newColumns, qint64(INT_MAX) / 8 * 8);
    // The spare rows take at most kSpareRowBytes: a thousand rows of a million columns would be 125 MB.
    const qint64 spareRows = std::min<qint64>(1000, kSpareRowBytes / std::max<qint64>(1, newColumns / 8));
    qint64 newRows = oldRows;
    if (neededRows > oldRows)
        newRows = oldRows + std::max(std::min<qint64>(oldRows, 1000000), neededRows - oldRows + spareRows);
    // Widened rows never touched are all clear: they are dropped rather than widened.
    if (newColumns > oldColumns)
        newRows = std::min(newRows, std::max<qint64>(usedRows, neededRows) + spareRows);
    newRows = std::min<qint64>(newRows, INT_MAX);
    if (newRows * (newColumns / 8) > kMaxBytes) {
        // Near the bound only what the cell needs is taken.
        newRows = std::max<qint64>(usedRows, neededRows);
        newColumns = std::max(oldColumns, neededColumns);
        if (newRows * (newColumns / 8) > kMaxBytes)
            return false;
    }

    const int oldRowBytes = int(oldColumns / 8);
    const int newRowBytes = int(newColumns / 8);
    QByteArray grown(int(newRows * newRowBytes), '\0');
    const int keptRows = int(std::min<qint64>(usedRows, newRows));
    for (int r = 0; r < keptRows; ++r)
        std::copy_n(bits.constData() + qint64(r) * oldRowBytes, oldRowBytes, grown.data() + qint64(r) * newRowBytes);
    bits = grown;
    rowCount = int(newRows);
    columnCount = int(newColumns);
    usedRows = std::max(usedRows, int(neededRows));
    return true;
}

void CCmnBitMatrix::SetBit(int row, int column, bool value)
{
    if (!Reserve(row, column))
        return;
    char& byte = bits.data()[qint64(row) * (columnCount / 8) + column / 8];
    const char mask = char(1 << (column % 8));
    byte = value ? char(byte | mask) : char(byte & ~mask);
}

bool CCmnBitMatrix::TestBit(int row, int column)
{
    if (!Reserve(row, column))
        return true;
    const char byte = bits.constData()[qint64(row) * (columnCount / 8) + column / 8];
    return (byte >> (column % 8)) & 1;
}
