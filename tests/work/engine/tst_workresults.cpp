/*
 * Checks how a record group turns record numbers into positions and how work results report their
 * memory use. BuildRecordGroup derives a dense or a sparse index from the numbers, so it has to
 * run again after they change and before IndexOfId is asked. The memory tests build on such a
 * group, or on a single row, and add property values laid out by a table.
 */
#include "RecordSetExtendedWorkResults.h"

#include <QtTest>

class TestWorkResults : public QObject
{
    Q_OBJECT

private slots:
    void buildRecordGroup_data();
    void buildRecordGroup();
    void emptiedGroupFindsNothing();
    void recordGroupMemoryUsage_data();
    void recordGroupMemoryUsage();
    void rowMemoryUsage();
};

void TestWorkResults::buildRecordGroup_data()
{
    QTest::addColumn<QVector<qint32>>("numbers");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<int>("indexSize");
    QTest::addColumn<qint32>("probe");
    QTest::addColumn<int>("position");

    QTest::newRow("dense run") << QVector<qint32>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}
                               << false << 10 << 1004 << 4;
    // Two numbers spread over 1 to 100 get an entry each instead of a slot for every value between
    // them; 50 has no entry and gives -1.
    QTest::newRow("sparse pair") << QVector<qint32>{1, 100} << true << 2 << 50 << -1;
    // Three numbers across a distance of 20 give 3/20 = 0.15, which is still sparse. Position 2
    // for number 7 is its place in the list as given, not in sorted order.
    QTest::newRow("density exactly 0.15") << QVector<qint32>{20, 0, 7} << true << 3 << 7 << 2;
    // A distance of 19 gives 3/19, about 0.158, so the index is dense, with 19 - 0 + 1 = 20 slots.
    QTest::newRow("just over 0.15") << QVector<qint32>{0, 7, 19} << false << 20 << 19 << 2;
    QTest::newRow("one number") << QVector<qint32>{42} << false << 1 << 42 << 0;
    QTest::newRow("outside the range") << QVector<qint32>{42} << false << 1 << 43 << -1;
    QTest::newRow("repeated number keeps its last position") << QVector<qint32>{5, 6, 5} << false << 2 << 5 << 2;
}

void TestWorkResults::buildRecordGroup()
{
    QFETCH(QVector<qint32>, numbers);
    QFETCH(bool, sparse);
    QFETCH(int, indexSize);
    QFETCH(qint32, probe);
    QFETCH(int, position);

    CRecordGroup group;
    group.RecordNumbers() = numbers;
    BuildRecordGroup(group);
    QCOMPARE(group.IsSparse(), sparse);
    QCOMPARE(sparse ? group.SparseIndexSize() : group.DenseIndexSize(), indexSize);
    // Only one of the two indexes may be filled; the other must be empty.
    QCOMPARE(sparse ? group.DenseIndexSize() : group.SparseIndexSize(), 0);
    QCOMPARE(group.IndexOfId(probe), position);
}

void TestWorkResults::emptiedGroupFindsNothing()
{
    // One list gets a sparse index and the other a dense one, since a rebuild has to drop the old
    // entries of either kind; a leftover would point into an empty list.
    for (const QVector<qint32>& numbers : {QVector<qint32>{1, 100}, QVector<qint32>{3, 4, 5}}) {
        CRecordGroup group;
        group.RecordNumbers() = numbers;
        BuildRecordGroup(group);
        group.RecordNumbers().clear();
        BuildRecordGroup(group);
        for (qint32 number : numbers)
            QCOMPARE(group.IndexOfId(number), -1);
    }
}

void TestWorkResults::recordGroupMemoryUsage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rowValues");
    QTest::addColumn<qint64>("bytes");

    // A rowValues of -1 means no rows at all, while 0 means rows that were never allocated against
    // a table, at 8 more bytes each.
    QTest::newRow("dense, no rows") << 10 << -1 << qint64(80);
    QTest::newRow("rows of an unbound table") << 10 << 0 << qint64(80 + 10 * 8);
    // A million rows of about 2 KB: far beyond 32 bits.
    QTest::newRow("a million rows of 2 KB") << 1000000 << 256 << qint64(8000000) + qint64(1000000) * (2048 + 64 + 8);
}

void TestWorkResults::recordGroupMemoryUsage()
{
    QFETCH(int, count);
    QFETCH(int, rowValues);
    QFETCH(qint64, bytes);

    CRecordSetExtendedWorkResults_RecordGroup results;
    CTypedRecordGroup& typed = *results.typedGroup;
    QVector<qint32>& numbers = typed.group.RecordNumbers();
    for (int number = 1; number <= count; ++number)
        numbers.append(number);
    BuildRecordGroup(typed.group);
    CRecordPropertyTable table;
    // Steps of 0x10000 give every definition its own code.
    for (int i = 0; i < rowValues; ++i)
        AddPropertyDefinition(table, 0x1000000 + quint32(i) * 0x10000, PropertyTypeDouble, "V", 0, 0);
    ComputePropertyLayout(table);
    if (rowValues >= 0) {
        // Only the first row's table counts, so one row stands for all.
        typed.rows.reset(new CRecordPropertyRows(1));
        if (rowValues > 0)
            typed.rows->front().Allocate(&table);
    }
    QCOMPARE(results.MemoryUsage(), bytes);
    // The rows were allocated against the local table, which is destroyed before results, so they
    // are released while it still exists.
    typed.rows.reset();
}

void TestWorkResults::rowMemoryUsage()
{
    CRecordSetExtendedWorkResults_Row row;
    QCOMPARE(row.MemoryUsage(), qint64(0));
    AddPropertyDefinition(row.table, 0x1000000, PropertyTypeInt32, "V", 0, 0);
    ComputePropertyLayout(row.table);
    row.values.Allocate(&row.table);
    QCOMPARE(row.MemoryUsage(), qint64(row.table.BufferSize()));
    // Without this, a layout of size zero would satisfy the comparison above.
    QVERIFY(row.MemoryUsage() > 0);
}

QTEST_GUILESS_MAIN(TestWorkResults)
#include "tst_workresults.moc"
