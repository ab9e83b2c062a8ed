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
    if (neededRows <= oldRows && neededColumns <= oldColumns)
        return true;

    // Grow generously so that filling a table cell by cell does not copy the matrix each time.
    qint64 newRows = oldRows;
    if (neededRows > oldRows)
        newRows = oldRows + std::max(std::min<qint64>(oldRows, 1000000), neededRows - oldRows + 1000);
    qint64 newColumns = oldColumns;
    if (neededColumns > oldColumns)
        newColumns = (oldColumns + 7 + std::max<qint64>(16, qint64(column) + 1 - oldColumns)) / 8 * 8;
    newRows = std::min<qint64>(newRows, INT_MAX);
    newColumns = std::min<qint64>(newColumns, qint64(INT_MAX) / 8 * 8);
    if (newRows * (newColumns / 8) > kMaxBytes) {
        // Near the bound only what the cell needs is taken.
        newRows = std::max(oldRows, neededRows);
        newColumns = std::max(oldColumns, neededColumns);
        if (newRows * (newColumns / 8) > kMaxBytes)
            return false;
    }

    const int oldRowBytes = int(oldColumns / 8);
    const int newRowBytes = int(newColumns / 8);
    QByteArray grown(int(newRows * newRowBytes), '\0');
    for (int r = 0; r < rowCount; ++r)
        std::copy_n(bits.constData() + qint64(r) * oldRowBytes, oldRowBytes, grown.data() + qint64(r) * newRowBytes);
    bits = grown;
    rowCount = int(newRows);
    columnCount = int(newColumns);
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
