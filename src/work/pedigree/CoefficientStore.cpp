/*
 * Places dense coefficient matrices, a symmetric one kept as its lower triangle and a rectangular
 * one, in a single stretch of memory each and reads and writes their cells. Allocation resets the
 * store, sizes the block, takes a caller's buffer or heap memory, lays out the parts inside it and
 * clears the presence bits. Reads consult those bits first and give 0 for a cell that is empty,
 * out of range or unallocated. Writes check neither range nor allocation, so a successful
 * allocation must come before them. Heap memory goes with the next reset or the destructor; a
 * caller's buffer is not freed here and must outlive the store's use of it.
 */
#include "CoefficientStore.h"

#include "CmnSystemMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The mask works only for an alignment that is a power of two: 13 aligned to 8 gives 20 & ~7 = 16,
// and 16 stays 16.
quint64 AlignUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Heap blocks larger than what the system could still give would be overcommitted and fail on first touch. A block
// is filled soon after, so a large one is faulted in by the huge page.
void* AllocateHeap(quint64 bytes)
{
    if (bytes == 0 || bytes > quint64(std::numeric_limits<size_t>::max()))
        return nullptr;
    if (bytes > (quint64(64) << 20) && bytes > CmnMemoryAvailable(true))
        return nullptr;
    void* memory = ::operator new(size_t(bytes), std::nothrow);
    if (memory)
        CmnAdviseHugePages(memory, bytes);
    return memory;
}

// A fresh Block has its error flag set and null pointers, so later lookups find nothing instead of
// touching freed memory.
template <class Block>
void FreeBlock(Block& block)
{
    if (block.ownsBuffer && block.buffer)
        ::operator delete(block.buffer);
    block = Block();
}

// Columns count from 1 and bits from 0: column 32 is bit 31 of word 0, column 33 bit 0 of word 1.
// The caller checks the range.
bool BitSet(const quint32* row, qint32 column)
{
    return (row[(column - 1) >> 5] >> ((column - 1) & 31)) & 1u;
}

// Lays out a triangular block in memory at least sizeBytes long.
void LayOutTriangle(TriangularCoefficientBlock& block, quint32 kind, char* memory)
{
    const quint64 e = CoefficientElementSize(kind);
    const qint64 n = block.n;
    char* base = reinterpret_cast<char*>(AlignUp(quintptr(memory), 8));
    block.rows = reinterpret_cast<void**>(base);
    char* values = reinterpret_cast<char*>(AlignUp(quintptr(base + (n + 1) * 8), e));
    // Row i follows the i(i - 1)/2 values of the rows above it: row 4 starts at value 6. The
    // 64-bit index matters, since for 100000 rows the offsets pass 32 bits.
    for (qint64 i = 1; i <= n; ++i)
        block.rows[i - 1] = values + quint64(i * (i - 1) / 2) * e;
    block.rows[n] = nullptr;
    const quint64 valueBytes = quint64(n * (n + 1) / 2) * e;
    block.bitmap = reinterpret_cast<quint32*>(AlignUp(quintptr(values + valueBytes), 4));
    // Only the bits are cleared; the values stay uninitialised, so a cell may be read only after
    // its bit was found set.
    std::memset(block.bitmap, 0, size_t(quint64(block.words) * quint64(n) * 4));
    block.error = 0;
}

void LayOutGrid(GridCoefficientBlock& block, quint32 kind, char* memory)
{
    const quint64 e = CoefficientElementSize(kind);
    char* values = reinterpret_cast<char*>(AlignUp(quintptr(memory), e));
    block.values = values;
    block.bitmap =
        reinterpret_cast<quint32*>(AlignUp(quintptr(values + quint64(block.rows) * quint64(block.columns) * e), 4));
    std::memset(block.bitmap, 0, size_t(quint64(block.words) * quint64(block.rows) * 4));
    block.error = 0;
}

// Places a block of the size in the buffer (which must hold it from its 8-aligned start) or on the heap.
template <class Block>
char* PlaceBlock(Block& block, quint64 size, void* buffer, quint64 bufferSize)
{
    block.sizeBytes = size;
    if (buffer) {
        // The size leaves out the bytes skipped to reach 8-byte alignment, so they must fit in
        // addition to it. Testing bufferSize < skip first keeps the unsigned subtraction from
        // wrapping around.
        const quint64 skip = AlignUp(quintptr(buffer), 8) - quintptr(buffer);
        if (size == 0 || bufferSize < skip || size > bufferSize - skip)
            return nullptr;
        block.buffer = buffer;
        return static_cast<char*>(buffer);
    }
    void* memory = AllocateHeap(size);
    if (!memory)
        return nullptr;
    block.buffer = memory;
    block.ownsBuffer = 1;
    return static_cast<char*>(memory);
}

quint32* TriangleBits(const TriangularCoefficientBlock& block, qint32 i)
{
    return block.bitmap + qint64(i - 1) * block.words;
}

double ReadStored(quint32 kind, const void* cell)
{
    switch (kind) {
    case CoefficientDouble: return *static_cast<const double*>(cell);
    case CoefficientSingle: return double(*static_cast<const float*>(cell));
    default: return double(*static_cast<const qint32*>(cell)) / CoefficientIntegerOne;
    }
}

// The fixed-point cast truncates and has room up to 2.0, which becomes 2147483646, one below the
// largest qint32; the value must not go beyond that range.
void WriteStored(quint32 kind, void* cell, double value)
{
    switch (kind) {
    case CoefficientDouble: *static_cast<double*>(cell) = value; break;
    case CoefficientSingle: *static_cast<float*>(cell) = float(value); break;
    default: *static_cast<qint32*>(cell) = qint32(value * CoefficientIntegerOne); break;
    }
}

void* TriangleCellAddress(const TriangularCoefficientBlock& block, quint32 kind, qint32 i, qint32 j)
{
    return static_cast<char*>(block.rows[i - 1]) + quint64(j - 1) * CoefficientElementSize(kind);
}

// Widening before multiplying keeps the cell number from overflowing 32 bits. With 10 columns, row
// 2, column 3 is element 1 * 10 + 2 = 12.
void* GridCellAddress(const GridCoefficientBlock& block, quint32 kind, qint32 r, qint32 c)
{
    return static_cast<char*>(block.values) +
           (quint64(r - 1) * quint64(block.columns) + quint64(c - 1)) * CoefficientElementSize(kind);
}

} // namespace

bool CoefficientIsDropped(quint32 kind, double value)
{
    switch (kind) {
    case CoefficientDouble: return std::fabs(value) <= 1e-12;
    case CoefficientSingle: return std::fabs(float(value)) <= 1e-5f;
    // Dropped is whatever truncates to 0: 0.9e-9 scales to about 0.97 and goes, 1e-9 scales to
    // about 1.07 and is kept as 1.
    default: return qint32(value * CoefficientIntegerOne) == 0;
    }
}

// Gives what Value would return after SetValueOrClear with the same value, without needing a
// store. In fixed point 0.3 scales to 322122546.9 and is kept as 322122546.
double CoefficientQuantised(quint32 kind, double value)
{
    if (CoefficientIsDropped(kind, value))
        return 0.0;
    switch (kind) {
    case CoefficientDouble: return value;
    case CoefficientSingle: return double(float(value));
    default: return double(qint32(value * CoefficientIntegerOne)) / CoefficientIntegerOne;
    }
}

quint64 TriangularBlockBytes(quint32 kind, qint64 n)
{
    if (n < 1)
        return 0;
    const quint64 e = CoefficientElementSize(kind);
    const quint64 t = quint64(n) * quint64(n + 1) / 2;
    const quint64 w = quint64((n + 31) / 32);
    // Besides the values, bitmap and row table, e and 4 bytes are slack for aligning the values
    // and the bitmap. For n = 3 in doubles: 48 + 8 + 12 + 4 + 32 = 104. This sum must stay in step
    // with LayOutTriangle, which writes without checking the size.
    return t * e + e + w * quint64(n) * 4 + 4 + quint64(n + 1) * 8;
}

quint64 GridBlockBytes(quint32 kind, qint64 rows, qint64 columns)
{
    if (rows < 1 || columns < 1)
        return 0;
    const quint64 e = CoefficientElementSize(kind);
    const quint64 w = quint64((columns + 31) / 32);
    return quint64(rows) * quint64(columns) * e + e + w * quint64(rows) * 4 + 4;
}

CoefficientCalculator::CoefficientCalculator(quint32 newKind, bool newSparse)
{
    Reset(newKind, newSparse);
}

CoefficientCalculator::~CoefficientCalculator()
{
    for (TriangularCoefficientBlock& block : blocks)
        FreeBlock(block);
}

// Frees the blocks of every kind, not just the active one, so pointers taken from Active() before
// are dead. An unknown kind becomes double precision.
void CoefficientCalculator::Reset(quint32 newKind, bool newSparse)
{
    for (TriangularCoefficientBlock& block : blocks)
        FreeBlock(block);
    valid = 0;
    kind = newKind < 3 ? newKind : CoefficientDouble;
    sparse = newSparse ? 1 : 0;
}

bool CoefficientCalculator::Has(qint32 i, qint32 j) const
{
    if (i < j)
        std::swap(i, j);
    const TriangularCoefficientBlock& block = Active();
    // The order of the tests matters: an unallocated block has a null bitmap, and the bit may be
    // looked up only once i and j are known to lie inside the block.
    return !block.error && i >= 1 && j >= 1 && i <= block.n && BitSet(TriangleBits(block, i), j);
}

double CoefficientCalculator::Value(qint32 i, qint32 j) const
{
    if (i < j)
        std::swap(i, j);
    if (!Has(i, j))
        return 0.0;
    return ReadStored(kind, TriangleCellAddress(Active(), kind, i, j));
}

double CoefficientCalculator::ValueDivided(qint32 i, qint32 j, qint32 divisor) const
{
    if (i < j)
        std::swap(i, j);
    if (divisor < 1 || !Has(i, j))
        return 0.0;
    const void* cell = TriangleCellAddress(Active(), kind, i, j);
    switch (kind) {
    case CoefficientDouble: return *static_cast<const double*>(cell) / divisor;
    case CoefficientSingle: return double(*static_cast<const float*>(cell) / float(divisor));
    // Adding half the divisor first rounds a non-negative cell to the nearest unit, halves
    // upwards: a cell of 5 divided by 2 gives (1 + 5) / 2 = 3. The sum is taken in 64 bits because
    // a cell near the qint32 maximum would overflow.
    default: return double((qint64(divisor / 2) + *static_cast<const qint32*>(cell)) / divisor) / CoefficientIntegerOne;
    }
}

// Applies no drop rule: a 0 written here makes the cell present, so Has tells it from an empty one
// although Value returns 0 for both.
void CoefficientCalculator::SetValue(qint32 i, qint32 j, double value)
{
    if (i < j)
        std::swap(i, j);
    TriangularCoefficientBlock& block = Active();
    WriteStored(kind, TriangleCellAddress(block, kind, i, j), value);
    TriangleBits(block, i)[(j - 1) >> 5] |= 1u << ((j - 1) & 31);
}

void CoefficientCalculator::SetValueOrClear(qint32 i, qint32 j, double value)
{
    if (CoefficientIsDropped(kind, value))
        ClearValue(i, j);
    else
        SetValue(i, j, value);
}

// Clears the bit alone; the old value stays in memory, unread until SetValue overwrites it and
// sets the bit again.
void CoefficientCalculator::ClearValue(qint32 i, qint32 j)
{
    if (i < j)
        std::swap(i, j);
    TriangleBits(Active(), i)[(j - 1) >> 5] &= ~(1u << ((j - 1) & 31));
}

CoefficientGrid::CoefficientGrid(quint32 newKind, bool newSparse)
{
    Reset(newKind, newSparse);
}

CoefficientGrid::~CoefficientGrid()
{
    for (GridCoefficientBlock& block : blocks)
        FreeBlock(block);
}

void CoefficientGrid::Reset(quint32 newKind, bool newSparse)
{
    for (GridCoefficientBlock& block : blocks)
        FreeBlock(block);
    valid = 0;
    kind = newKind < 3 ? newKind : CoefficientDouble;
    sparse = newSparse ? 1 : 0;
}

bool CoefficientGrid::Has(qint32 row, qint32 column) const
{
    const GridCoefficientBlock& block = Active();
    return !block.error && row >= 1 && column >= 1 && row <= block.rows && column <= block.columns &&
           BitSet(block.bitmap + qint64(row - 1) * block.words, column);
}

double CoefficientGrid::Value(qint32 row, qint32 column) const
{
    return Has(row, column) ? ReadStored(kind, GridCellAddress(Active(), kind, row, column)) : 0.0;
}

// The position must lie inside an allocated grid, as nothing is checked here; the value and its
// bit are written together so that Has and Value agree.
void CoefficientGrid::SetValue(qint32 row, qint32 column, double value)
{
    GridCoefficientBlock& block = Active();
    WriteStored(kind, GridCellAddress(block, kind, row, column), value);
    block.bitmap[qint64(row - 1) * block.words + ((column - 1) >> 5)] |= 1u << ((column - 1) & 31);
}

void CoefficientGrid::SetValueOrClear(qint32 row, qint32 column, double value)
{
    if (CoefficientIsDropped(kind, value))
        ClearValue(row, column);
    else
        SetValue(row, column, value);
}

void CoefficientGrid::ClearValue(qint32 row, qint32 column)
{
    GridCoefficientBlock& block = Active();
    block.bitmap[qint64(row - 1) * block.words + ((column - 1) >> 5)] &= ~(1u << ((column - 1) & 31));
}

bool AllocateCoefficientStorage(CoefficientGrid& grid, qint32 rows, qint32 columns, void* buffer, quint64 bufferSize,
                                qint64)
{
    const quint32 kind = grid.Kind();
    const bool sparse = grid.Sparse();
    // Drops the earlier block and its contents even if the new allocation then fails. The reset
    // block has its error flag set, so the early return below already leaves the grid marked as
    // failed.
    grid.Reset(kind, sparse);
    GridCoefficientBlock& block = grid.Active();
    if (sparse || rows < 1 || columns < 1)
        return false;
    block.rows = rows;
    block.columns = columns;
    block.words = (columns + 31) / 32;
    char* memory = PlaceBlock(block, GridBlockBytes(kind, rows, columns), buffer, bufferSize);
    if (!memory) {
        block.error = 1;
        return false;
    }
    LayOutGrid(block, kind, memory);
    return true;
}

bool AllocateCalculatorStorage(CoefficientCalculator& calculator, qint32 n, void* buffer, quint64 bufferSize, qint64)
{
    const quint32 kind = calculator.Kind();
    const bool sparse = calculator.Sparse();
    calculator.Reset(kind, sparse);
    TriangularCoefficientBlock& block = calculator.Active();
    if (sparse || n < 1)
        return false;
    block.n = n;
    block.words = (n + 31) / 32;
    char* memory = PlaceBlock(block, TriangularBlockBytes(kind, n), buffer, bufferSize);
    if (!memory) {
        block.error = 1;
        return false;
    }
    // Clears the error flag as its last step, which is what opens the block to Has and Value.
    LayOutTriangle(block, kind, memory);
    return true;
}

// Records {7, 3, 5} give the index (3, 1), (5, 2), (7, 0). Positions count from 0, and equal
// record numbers come in no fixed order because only the number is compared. The index does not
// follow later changes to the records; it has to be rebuilt after them.
void BuildMatrixRecordIndex(MatrixRecordList& list)
{
    list.index.resize(list.records.size());
    for (int k = 0; k < list.records.size(); ++k)
        list.index[k] = qMakePair(list.records.at(k), k);
    std::sort(list.index.begin(), list.index.end(),
              [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first < b.first; });
}
