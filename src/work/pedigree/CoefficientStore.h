#pragma once

#include <QPair>
#include <QVector>
#include <QtGlobal>

// Stores of coefficients between the records of a matrix, addressed 1-based: a symmetric one that keeps the lower
// triangle (CoefficientCalculator) and a rectangular one (CoefficientGrid). Each holds values of one kind, fixed at
// construction: 0 double precision, 1 single precision, 2 signed 32-bit fixed point with 1.0 = 1073741823. A value
// dropped by the kind's rule leaves its cell empty, and an empty cell reads as 0; a presence bit per cell tells the two
// apart. Blocks live in a caller's buffer or on the heap. The sparse layout is not built: its flag is kept, and a
// sparse store fails to allocate.

enum ECoefficientKind : quint32 { CoefficientDouble = 0, CoefficientSingle = 1, CoefficientInteger = 2 };

constexpr double CoefficientIntegerOne = 1073741823.0;
constexpr qint32 CoefficientIntegerOneValue = 1073741823;

// Whether the kind's drop rule empties a cell given this value.
bool CoefficientIsDropped(quint32 kind, double value);
// The value as the kind stores it and reads it back (kind 2 truncated toward zero), 0 when dropped.
double CoefficientQuantised(quint32 kind, double value);
// Bytes per value of the kind.
inline quint64 CoefficientElementSize(quint32 kind)
{
    return kind == CoefficientDouble ? 8 : 4;
}

// Dense lower triangle of an n x n symmetric matrix: a row table, the values row by row (row i holds columns 1..i) and
// a presence bitmap of n rows of W words.
struct TriangularCoefficientBlock
{
    quint8 valid = 0;
    void* buffer = nullptr;
    quint8 ownsBuffer = 0;
    qint32 n = 0;
    qint32 words = 0;
    quint8 error = 1;
    void** rows = nullptr;
    quint32* bitmap = nullptr;
    quint64 sizeBytes = 0;
};

// Dense rows x columns matrix, row-major, with its presence bitmap.
struct GridCoefficientBlock
{
    quint8 valid = 0;
    void* buffer = nullptr;
    quint8 ownsBuffer = 0;
    qint32 rows = 0;
    qint32 columns = 0;
    qint32 words = 0;
    quint8 error = 1;
    void* values = nullptr;
    quint32* bitmap = nullptr;
    quint64 sizeBytes = 0;
};

// The bytes of a dense triangular block for n in the kind, or 0 when n is below 1.
quint64 TriangularBlockBytes(quint32 kind, qint64 n);
quint64 GridBlockBytes(quint32 kind, qint64 rows, qint64 columns);

class CoefficientCalculator
{
public:
    CoefficientCalculator() = default;
    CoefficientCalculator(quint32 kind, bool sparse);
    ~CoefficientCalculator();
    CoefficientCalculator(const CoefficientCalculator&) = delete;
    CoefficientCalculator& operator=(const CoefficientCalculator&) = delete;

    // Frees owned memory of every block; the kind and layout become the given ones.
    void Reset(quint32 kind, bool sparse);
    quint32 Kind() const { return kind; }
    bool Sparse() const { return sparse != 0; }
    // The dimension, 0 while unallocated.
    qint32 Dimension() const { return Active().n; }
    bool Error() const { return Active().error != 0; }
    // The block's bytes (0 while unallocated).
    quint64 Bytes() const { return Active().error ? 0 : Active().sizeBytes; }
    TriangularCoefficientBlock& Active() { return blocks[kind < 3 ? kind : 0]; }
    const TriangularCoefficientBlock& Active() const { return blocks[kind < 3 ? kind : 0]; }

    // 1-based; cell (i, j) with i < j is cell (j, i).
    double Value(qint32 i, qint32 j) const;
    // The cell divided by a positive divisor in the kind's arithmetic (2 turns a relationship into kinship).
    double ValueDivided(qint32 i, qint32 j, qint32 divisor) const;
    bool Has(qint32 i, qint32 j) const;
    void SetValue(qint32 i, qint32 j, double value);
    void SetValueOrClear(qint32 i, qint32 j, double value);
    void ClearValue(qint32 i, qint32 j);

    quint8 valid = 0;

private:
    quint32 kind = CoefficientSingle;
    quint32 sparse = 0;
    TriangularCoefficientBlock blocks[3];
};

class CoefficientGrid
{
public:
    CoefficientGrid() = default;
    CoefficientGrid(quint32 kind, bool sparse);
    ~CoefficientGrid();
    CoefficientGrid(const CoefficientGrid&) = delete;
    CoefficientGrid& operator=(const CoefficientGrid&) = delete;

    void Reset(quint32 kind, bool sparse);
    quint32 Kind() const { return kind; }
    bool Sparse() const { return sparse != 0; }
    qint32 Rows() const { return Active().rows; }
    qint32 Columns() const { return Active().columns; }
    bool Error() const { return Active().error != 0; }
    quint64 Bytes() const { return Active().error ? 0 : Active().sizeBytes; }
    GridCoefficientBlock& Active() { return blocks[kind < 3 ? kind : 0]; }
    const GridCoefficientBlock& Active() const { return blocks[kind < 3 ? kind : 0]; }

    double Value(qint32 row, qint32 column) const;
    bool Has(qint32 row, qint32 column) const;
    void SetValue(qint32 row, qint32 column, double value);
    void SetValueOrClear(qint32 row, qint32 column, double value);
    void ClearValue(qint32 row, qint32 column);

    quint8 valid = 0;

private:
    quint32 kind = CoefficientSingle;
    quint32 sparse = 0;
    GridCoefficientBlock blocks[3];
};

// Allocates the active block for the dimensions, in the buffer when one is given (failing when it does not fit) or on
// the heap. The expected cell count would size a sparse block. False with the error flag set.
bool AllocateCoefficientStorage(CoefficientGrid& grid, qint32 rows, qint32 columns, void* buffer, quint64 bufferSize,
                                qint64 expectedCells);
bool AllocateCalculatorStorage(CoefficientCalculator& calculator, qint32 n, void* buffer, quint64 bufferSize,
                               qint64 expectedCells);

// The records along one side of a matrix, in display order, and their index sorted by record number.
struct MatrixRecordList
{
    QVector<qint32> records;
    QVector<QPair<int, int>> index;
};

// Rebuilds the sorted (record number, position) index of the list.
void BuildMatrixRecordIndex(MatrixRecordList& list);
