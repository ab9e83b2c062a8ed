// Laying a kind's records out anew when a value buffer cannot be allocated: whichever allocation fails, every
// record keeps whole values that read alike through its kind's table, and the error says so.

#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordRelayout.h"
#include "Terminology.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>


namespace {

// Value buffers and the blocks that hold many of them are the only array allocations of a re-layout: this many
// succeed, then one fails (-1: none).
std::atomic<int> arraysBeforeFailure{-1};

constexpr quint32 KeptCode = 0x470000;  // held before the re-layout, its values in the error state
constexpr quint32 AddedCode = 0x480000; // added by it and left awaiting computation
constexpr int StagedBlocks = 1;         // forty records' new buffers share one block

} // namespace

void* operator new[](std::size_t size)
{
    const int left = arraysBeforeFailure.load();
    if (left == 0) {
        arraysBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (left > 0)
        arraysBeforeFailure = left - 1;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

class TestRecordRelayout : public QObject
{
    Q_OBJECT

private slots:
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void failedAllocationKeepsWholeRecords();
};

void TestRecordRelayout::failedAllocationKeepsWholeRecords()
{
    // Every allocation in turn fails, until the re-layout gets through: first the block of the staged
    // buffers (the old table stays), then the prototype's buffer with the new table.
    int failures = 0;
    for (int failAt = 0;; ++failAt) {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(3, 40)).isEmpty());
        QVERIFY(AddTestCodes(set, RecordTypeIndividual, {KeptCode}));
        const int count = set.IndividualCount();
        for (int i = 1; i <= count; ++i)
            SetPropertyStatesOfCodes(set.IndividualRecord(i)->PropertyValues(), {KeptCode}, PropertyStateError);
        const CRecordPropertyTable newTable = RebuiltPropertyTable(set, RecordTypeIndividual, {}, {AddedCode}, nullptr);

        QString error;
        arraysBeforeFailure = failAt;
        const bool relaid = RelayRecords(set, RecordTypeIndividual, newTable, {AddedCode}, &error);
        arraysBeforeFailure = -1;
        if (relaid)
            break;
        ++failures;
        QCOMPARE(error, QStringLiteral("Out of memory"));

        const CRecordPropertyTable& table = set.IndividualPropertyTable();
        const bool staged = failAt < StagedBlocks;
        QCOMPARE(table.HasCode(AddedCode), !staged);
        for (int i = 1; i <= count; ++i) {
            const CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
            const QByteArray where = QByteArray::number(failAt) + " record " + QByteArray::number(i);
            QVERIFY2(values.IsAllocated() && values.Table(), where.constData());
            QVERIFY2(values.Table() == &table, where.constData());
            QVERIFY2(values.Table()->Codes() == table.Codes(), where.constData());
            QVERIFY2(values.Table()->BufferSize() == table.BufferSize(), where.constData());
            QVERIFY2(GetPropertyState(values, table.IndexOfCode(KeptCode)) == PropertyStateError, where.constData());
            if (!staged)
                QVERIFY2(GetPropertyState(values, table.IndexOfCode(AddedCode)) == PropertyStateAwaiting,
                         where.constData());
        }
    }
    // The staged block failed once, then the prototype's buffer; the records themselves allocate nothing
    // once they take their new values.
    QCOMPARE(failures, StagedBlocks + 1);
}

QTEST_GUILESS_MAIN(TestRecordRelayout)
#include "tst_recordrelayout.moc"
