/*
 * Checks how a record group turns record numbers into positions in its list, and that rows kept
 * beside such a group can outlive it. Each test fills RecordNumbers and calls BuildRecordGroup,
 * after which IndexOfId answers for those numbers and gives -1 for one that is not in the list.
 * The build picks either a dense index, with a slot for each number from the minimum to the
 * maximum, or a sparse one for widely scattered numbers. CRecordGroupIndexer does the same build
 * in steps, and its result is held against the build done at once.
 */
#include "RecordGroup.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"

#include <QtTest>

Q_DECLARE_METATYPE(QVector<qint32>)

class TestRecordsGroups : public QObject
{
    Q_OBJECT

private slots:
    void emptyGroup();
    void indexes_data();
    void indexes();
    void clearAndRebuild();
    void typedGroupReleasesRows();
};

void TestRecordsGroups::emptyGroup()
{
    CRecordGroup group;
    for (qint32 number : {0, 1, -1, 1000})
        QCOMPARE(group.IndexOfId(number), -1);
    BuildRecordGroup(group);
    QCOMPARE(group.IndexOfId(0), -1);
    QVERIFY(!group.IsSparse());

    // Emptied after an index was built: the rebuild must not keep the old index.
    group.RecordNumbers() = {3, 100000};
    // Two numbers that lie 99997 apart are too scattered for a dense index, so this build leaves a
    // sparse one for the next rebuild to drop.
    BuildRecordGroup(group);
    QVERIFY(group.IsSparse());
    group.RecordNumbers().clear();
    BuildRecordGroup(group);
    QVERIFY(!group.IsSparse());
    QCOMPARE(group.SparseIndexSize(), 0);
    QCOMPARE(group.DenseIndexSize(), 0);
    QCOMPARE(group.IndexOfId(3), -1);
}

void TestRecordsGroups::indexes_data()
{
    QTest::addColumn<QVector<qint32>>("numbers");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<QVector<qint32>>("probes");
    QTest::addColumn<QVector<qint32>>("positions");

    // Number 7 lies inside the range 5 to 8 but is not in the list, so its slot must answer -1. 4
    // and 9 probe just outside both ends.
    QTest::newRow("dense") << QVector<qint32>{5, 6, 8} << false << QVector<qint32>{7, 8, 5, 4, 9}
                           << QVector<qint32>{-1, 2, 0, -1, -1};
    QTest::newRow("sparse") << QVector<qint32>{1, 1000} << true << QVector<qint32>{1000, 500, 1, 1001}
                            << QVector<qint32>{1, -1, 0, -1};
    QTest::newRow("single") << QVector<qint32>{42} << false << QVector<qint32>{42, 41, 43} << QVector<qint32>{0, -1, -1};
    // Positions follow the order of the list, not the size of the numbers: 9 is at 0 and 3 at 1.
    QTest::newRow("unordered dense") << QVector<qint32>{9, 3, 6, 4} << false << QVector<qint32>{3, 9, 5}
                                     << QVector<qint32>{1, 0, -1};
    QTest::newRow("duplicate takes last") << QVector<qint32>{7, 8, 7} << false << QVector<qint32>{7}
                                          << QVector<qint32>{2};
    // Three numbers with 20 between smallest and largest give 3 / 20 = 0.15, which still counts as
    // sparse. The next row has 3 / 19, about 0.158, and is dense.
    QTest::newRow("boundary ratio 0.15 is sparse") << QVector<qint32>{1, 2, 21} << true
                                                   << QVector<qint32>{21, 2, 10} << QVector<qint32>{2, 1, -1};
    QTest::newRow("just dense") << QVector<qint32>{1, 2, 20} << false << QVector<qint32>{20, 19}
                                << QVector<qint32>{2, -1};
}

void TestRecordsGroups::indexes()
{
    QFETCH(QVector<qint32>, numbers);
    QFETCH(bool, sparse);
    QFETCH(QVector<qint32>, probes);
    QFETCH(QVector<qint32>, positions);

    CRecordGroup group;
    group.RecordNumbers() = numbers;
    BuildRecordGroup(group);
    QCOMPARE(group.IsSparse(), sparse);
    // Exactly one of the two indexes is filled; a sparse group costs a few entries only.
    if (sparse) {
        QCOMPARE(group.DenseIndexSize(), 0);
        QVERIFY(group.SparseIndexSize() <= numbers.size());
    } else {
        QCOMPARE(group.SparseIndexSize(), 0);
        QCOMPARE(group.DenseIndexSize(), group.Maximum() - group.Minimum() + 1);
    }
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(group.IndexOfId(probes.at(i)), positions.at(i));

    // Built a record at a time, after an index of other numbers: that index answers until the last piece, and
    // the new one is the same as built at once.
    CRecordGroup pieces;
    pieces.RecordNumbers() = {100, 101};
    BuildRecordGroup(pieces);
    pieces.RecordNumbers() = numbers;
    CRecordGroupIndexer indexer(pieces);
    // Starts at 1 because the call that returns true ends the loop before the increment. For {5,
    // 6, 8} at least three calls are expected, so one call may not index more records than it was
    // asked to.
    int steps = 1;
    for (; !indexer.Step(1); ++steps)
        QCOMPARE(pieces.Minimum(), 100);
    QVERIFY2(steps >= numbers.size(), qPrintable(QString::number(steps)));
    QCOMPARE(pieces.IsSparse(), sparse);
    QCOMPARE(pieces.DenseIndexSize(), group.DenseIndexSize());
    QCOMPARE(pieces.SparseIndexSize(), group.SparseIndexSize());
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(pieces.IndexOfId(probes.at(i)), positions.at(i));
    // A further call after the build is complete is allowed and reports true again.
    QVERIFY(indexer.Step(1));
}

void TestRecordsGroups::clearAndRebuild()
{
    CRecordGroup group;
    group.RecordNumbers() = {1, 1000};
    BuildRecordGroup(group);
    group.Clear();
    QCOMPARE(group.Count(), 0);
    QCOMPARE(group.Minimum(), 0);
    QCOMPARE(group.Maximum(), 0);
    QVERIFY(!group.IsSparse());
    QCOMPARE(group.IndexOfId(1), -1);
    QCOMPARE(group.IndexOfId(0), -1);

    // Numbers replaced without a rebuild never read outside the old index.
    group.RecordNumbers() = {5, 6};
    BuildRecordGroup(group);
    group.RecordNumbers() = {5, 6, 7, 8};
    // The index still covers 5 and 6 only, so 7 is missing although it now stands at position 2.
    // New numbers are found only after a rebuild.
    QCOMPARE(group.IndexOfId(7), -1);
}

void TestRecordsGroups::typedGroupReleasesRows()
{
    // Declared before the rows and therefore destroyed after them, which matters because each row
    // is allocated with a plain pointer to this table.
    auto columns = QSharedPointer<CRecordPropertyTable>::create();
    AddPropertyDefinition(*columns, 0x500, PropertyTypeString, QString(), 0, 0);
    AddPropertyDefinition(*columns, 0x503, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(*columns);

    QSharedPointer<CRecordPropertyRows> rows;
    {
        CTypedRecordGroup typed;
        QCOMPARE(int(typed.recordType), int(RecordTypeNone));
        typed.columns = columns;
        typed.recordType = RecordTypeIndividual;
        typed.rows = QSharedPointer<CRecordPropertyRows>::create();
        // Number and row are appended together, so the position that IndexOfId gives for a number
        // is also the index of its row: 9 is at position 1 in both.
        for (qint32 number : {3, 9}) {
            typed.group.RecordNumbers().append(number);
            CRecordPropertyValues row;
            row.Allocate(columns.data());
            SetPropertyString(row, 0, QStringLiteral("row of record %1").arg(number));
            SetPropertyInt32(row, 1, number);
            typed.rows->push_back(std::move(row));
        }
        BuildRecordGroup(typed.group);
        const int position = typed.group.IndexOfId(9);
        QCOMPARE(GetPropertyInt32(typed.rows->at(position), 1), 9);
        rows = typed.rows;
    }
    // A holder of the rows keeps them alive after the group is gone; the sanitizers check the release.
    QCOMPARE(GetPropertyString(rows->at(0), 0), QString("row of record 3"));
}

QTEST_GUILESS_MAIN(TestRecordsGroups)
#include "tst_recordsgroups.moc"
