#include "CmnBitMatrix.h"

#include <QtTest>

#include <climits>

class TestCmnBitMatrix : public QObject
{
    Q_OBJECT

private slots:
    void negativeIndexesReadAsSet();
    void firstWriteGrowsByTheStep();
    void bitsSurviveGrowth();
    void growthIsBounded();
    void wideTablesGrowByColumnsToo();
};

void TestCmnBitMatrix::negativeIndexesReadAsSet()
{
    CCmnBitMatrix matrix;
    QVERIFY(matrix.TestBit(-1, 0));
    QVERIFY(matrix.TestBit(0, -1));
    matrix.SetBit(-1, 3, false);
    QCOMPARE(matrix.RowCount(), 0);
    QCOMPARE(matrix.ColumnCount(), 0);
}

void TestCmnBitMatrix::firstWriteGrowsByTheStep()
{
    CCmnBitMatrix matrix;
    matrix.SetBit(5, 3, true);
    QCOMPARE(matrix.RowCount(), 1006);
    QCOMPARE(matrix.ColumnCount(), 16);
    QVERIFY(matrix.TestBit(5, 3));
    QVERIFY(!matrix.TestBit(5, 2));
    QVERIFY(!matrix.TestBit(4, 3));
    matrix.SetBit(5, 3, false);
    QVERIFY(!matrix.TestBit(5, 3));
}

void TestCmnBitMatrix::bitsSurviveGrowth()
{
    CCmnBitMatrix matrix;
    const QVector<QPair<int, int>> cells = {{0, 0}, {0, 15}, {7, 9}, {1005, 1}};
    for (const auto& cell : cells)
        matrix.SetBit(cell.first, cell.second, true);
    // Growing both ways moves every row to its new place.
    matrix.SetBit(3000, 100, true);
    QVERIFY(matrix.RowCount() > 3000);
    QVERIFY(matrix.ColumnCount() > 100);
    QCOMPARE(matrix.ColumnCount() % 8, 0);
    for (const auto& cell : cells)
        QVERIFY(matrix.TestBit(cell.first, cell.second));
    QVERIFY(matrix.TestBit(3000, 100));
    QVERIFY(!matrix.TestBit(7, 8));
    QVERIFY(!matrix.TestBit(1005, 0));
}

void TestCmnBitMatrix::growthIsBounded()
{
    CCmnBitMatrix matrix;
    // A cell that would need more than the bound is refused without touching the matrix.
    QVERIFY(!matrix.Reserve(INT_MAX, INT_MAX));
    QVERIFY(!matrix.Reserve(INT_MAX, 100000));
    QCOMPARE(matrix.RowCount(), 0);
    QVERIFY(matrix.TestBit(INT_MAX, INT_MAX));
    matrix.SetBit(INT_MAX, INT_MAX, false);
    QCOMPARE(matrix.RowCount(), 0);
    // A wide cell fits alone: the growth step of 1,000 extra rows is cut back to what the cell needs.
    QVERIFY(matrix.Reserve(0, 1 << 30));
    QCOMPARE(matrix.RowCount(), 1);
    QVERIFY(matrix.ColumnCount() > (1 << 30));
    QVERIFY(qint64(matrix.RowCount()) * (matrix.ColumnCount() / 8) <= CCmnBitMatrix::kMaxBytes);
}

// A table of a column per record, thirty rows and a million columns, painted column by column: the columns grow
// in steps as large as the rows', and the spare rows are not carried into rows a million columns wide.
void TestCmnBitMatrix::wideTablesGrowByColumnsToo()
{
    CCmnBitMatrix matrix;
    for (int row = 0; row < 30; ++row)
        matrix.SetBit(row, 3, row % 2 == 0);
    QCOMPARE(matrix.RowCount(), 1000 + 1);
    matrix.SetBit(2, 500000, true);
    const int wide = matrix.ColumnCount();
    QVERIFY(wide > 500000);
    matrix.SetBit(29, wide, true);
    QVERIFY(matrix.ColumnCount() >= 2 * wide);
    QVERIFY(matrix.RowCount() >= 30);
    QVERIFY(qint64(matrix.RowCount()) * (matrix.ColumnCount() / 8) <= 4 * (qint64(30) * matrix.ColumnCount() / 8));
    for (int row = 0; row < 30; ++row)
        QCOMPARE(matrix.TestBit(row, 3), row % 2 == 0);
    QVERIFY(matrix.TestBit(2, 500000));
    QVERIFY(matrix.TestBit(29, wide));
    QVERIFY(!matrix.TestBit(29, wide - 1));
    // Rows dropped while they were clear read clear, and are there again when asked for.
    QVERIFY(!matrix.TestBit(900, 5));
    matrix.SetBit(900, 5, true);
    QVERIFY(matrix.TestBit(900, 5));
    QVERIFY(matrix.TestBit(29, wide));
}

QTEST_GUILESS_MAIN(TestCmnBitMatrix)
#include "tst_cmnbitmatrix.moc"
