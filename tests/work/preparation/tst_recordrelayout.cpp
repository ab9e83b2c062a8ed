// Laying a kind's records out anew: values carried over by code through several layouts, records given up
// and made again in between, and documents saved after it read back alike. When a value buffer cannot be
// allocated, whichever allocation fails, every record keeps whole values that read alike through its kind's
// table, and the error says so.

#include "CmnProgressDialog.h"
#include "CmnThreadStart.h"
#include "DocumentFile.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordRelayout.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The blocks of value buffers mapped from the system and the arrays allocated are the allocations a re-layout
// can run out of memory at: this many succeed, then one fails (-1: none).
std::atomic<int> allocationsBeforeFailure{-1};

// Runs before the sanitizers have started (mmap): not instrumented.
#define UNINSTRUMENTED __attribute__((no_sanitize("address", "thread", "undefined")))

UNINSTRUMENTED bool RefuseAllocation()
{
    const int left = allocationsBeforeFailure.load();
    if (left == 0) {
        allocationsBeforeFailure = -1;
        return true;
    }
    if (left > 0)
        allocationsBeforeFailure = left - 1;
    return false;
}

constexpr quint32 KeptCode = 0x470000;  // held before the re-layout, its values in the error state
constexpr quint32 AddedCode = 0x480000; // added by it and left awaiting computation

} // namespace

// A sanitizer keeps its shadow of the mappings through its interceptor; without one the system maps.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" void* __interceptor_mmap(void* address, size_t length, int protection, int flags, int file, off_t offset);
#endif

extern "C" UNINSTRUMENTED void* mmap(void* address, size_t length, int protection, int flags, int file, off_t offset)
{
    if ((flags & MAP_ANONYMOUS) && RefuseAllocation()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __interceptor_mmap(address, length, protection, flags, file, offset);
#else
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, file, offset));
#endif
}

void* operator new[](std::size_t size)
{
    if (RefuseAllocation())
        throw std::bad_alloc();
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
    void valuesKeptOverRelayouts();
    void eventsDuringTheSwap_data();
    void eventsDuringTheSwap();
    void documentOfRelaidRecords();
    void stagingThreadsAgree();
};

void TestRecordRelayout::failedAllocationKeepsWholeRecords()
{
    // Every allocation in turn fails, until the re-layout gets through: first the blocks of the staged
    // buffers (the old table stays), then any later one (the prototype's buffer with the new table). Blocks
    // are shared by all values of a size, so the pedigree is large enough to need more than one new block.
    const QVector<CTestIndividual> pedigree = RandomTestPedigree(3, 320000);
    int failures = 0;
    for (int failAt = 0;; ++failAt) {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, pedigree).isEmpty());
        QVERIFY(AddTestCodes(set, RecordTypeIndividual, {KeptCode}));
        const int count = set.IndividualCount();
        for (int i = 1; i <= count; ++i)
            SetPropertyStatesOfCodes(set.IndividualRecord(i)->PropertyValues(), {KeptCode}, PropertyStateError);
        const CRecordPropertyTable newTable = RebuiltPropertyTable(set, RecordTypeIndividual, {}, {AddedCode}, nullptr);

        QString error;
        allocationsBeforeFailure = failAt;
        const bool relaid = RelayRecords(set, RecordTypeIndividual, newTable, {AddedCode}, &error);
        allocationsBeforeFailure = -1;
        if (relaid)
            break;
        ++failures;
        QCOMPARE(error, QStringLiteral("Out of memory"));

        const CRecordPropertyTable& table = set.IndividualPropertyTable();
        const bool staged = !table.HasCode(AddedCode);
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
    // A staged block failed at least once; the records themselves allocate nothing once they take their new
    // values.
    QVERIFY(failures >= 1);
}

namespace {

// Each individual's generation number and float value of the test, in the values of a laid-out table.
void FillIndividuals(CRecordSet& set)
{
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    for (int i = 1; i <= set.IndividualCount(); ++i) {
        CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        SetPropertyInt32(values, table.IndexOfCode(KeptCode), 3 * i);
        SetPropertyFloat(values, table.IndexOfCode(AddedCode), i / 8.0f);
    }
}

// Empty when every individual still holds the values FillIndividuals gave it and every code listed awaits.
QString CheckIndividuals(const CRecordSet& set, const QVector<quint32>& awaiting)
{
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    for (int i = 1; i <= set.IndividualCount(); ++i) {
        const CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        if (values.Table() != &table || GetPropertyInt32(values, table.IndexOfCode(KeptCode)) != 3 * i)
            return QStringLiteral("record %1: kept value lost").arg(i);
        if (table.HasCode(AddedCode) && GetPropertyFloat(values, table.IndexOfCode(AddedCode)) != i / 8.0f)
            return QStringLiteral("record %1: float lost").arg(i);
        for (quint32 code : awaiting) {
            if (GetPropertyState(values, table.IndexOfCode(code)) != PropertyStateAwaiting)
                return QStringLiteral("record %1: code %2 not awaiting").arg(i).arg(code, 0, 16);
        }
    }
    return QString();
}

} // namespace

void TestRecordRelayout::valuesKeptOverRelayouts()
{
    // Several layouts in a row, the old buffers of each given up while the next are in use, and the families
    // given up and made again in between: values carry over by code, new codes await, the other kinds'
    // values are untouched.
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, RandomTestPedigree(7, 3000)).isEmpty());
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, {KeptCode, AddedCode}));
    QVERIFY(AddTestCodes(set, RecordTypeFamily, {0x400000}));
    FillIndividuals(set);
    for (int k = 1; k <= set.FamilyCount(); ++k)
        SetPropertyInt32ByCode(set.FamilyRecord(k)->PropertyValues(), 0x400000, k);
    QString error;
    QVERIFY(RelayRecords(set, RecordTypeIndividual,
                         RebuiltPropertyTable(set, RecordTypeIndividual, {}, {0x490000, 0x4A0000}, nullptr),
                         {0x490000, 0x4A0000}, &error));
    QCOMPARE(CheckIndividuals(set, {0x490000, 0x4A0000}), QString());
    QVERIFY(RelayRecords(set, RecordTypeIndividual,
                         RebuiltPropertyTable(set, RecordTypeIndividual, {0x4A0000}, {0x410000}, nullptr),
                         {0x410000}, &error));
    QVERIFY(!set.IndividualPropertyTable().HasCode(0x4A0000));
    QCOMPARE(CheckIndividuals(set, {0x490000, 0x410000}), QString());
    const int countIndex = set.FamilyPropertyTable().IndexOfCode(0x400000);
    for (int k = 1; k <= set.FamilyCount(); ++k)
        QCOMPARE(GetPropertyInt32(set.FamilyRecord(k)->PropertyValues(), countIndex), k);

    const int families = set.FamilyCount();
    set.FreeRecords(RecordTypeFamily);
    set.FreeRecords(RecordTypeLitter);
    QCOMPARE(CheckIndividuals(set, {0x490000, 0x410000}), QString());
    QStringList warnings;
    QVERIFY(BuildDerivedRecords(set, nullptr, warnings).isEmpty());
    QCOMPARE(set.FamilyCount(), families);
    QVERIFY(RelayRecords(set, RecordTypeFamily, RebuiltPropertyTable(set, RecordTypeFamily, {}, {0x410000}, nullptr),
                         {0x410000}, &error));
    for (int k = 1; k <= set.FamilyCount(); ++k) {
        const CRecordPropertyValues& values = set.FamilyRecord(k)->PropertyValues();
        QCOMPARE(GetPropertyState(values, set.FamilyPropertyTable().IndexOfCode(0x410000)), PropertyStateAwaiting);
    }
    QCOMPARE(CheckIndividuals(set, {0x490000, 0x410000}), QString());
}

void TestRecordRelayout::eventsDuringTheSwap_data()
{
    QTest::addColumn<bool>("readers");
    QTest::newRow("readers possible: no events while the records swap") << true;
    QTest::newRow("no readers: events while the records swap") << false;
}

void TestRecordRelayout::eventsDuringTheSwap()
{
    // Events at every poll: with no readers some come while the records take their new values (the last
    // record still holds its old buffer, the kind's table already the new layout), otherwise none; either way
    // every value arrives.
    QFETCH(bool, readers);
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, RandomTestPedigree(5, 20000)).isEmpty());
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, {KeptCode, AddedCode}));
    FillIndividuals(set);
    const int count = set.IndividualCount();
    const quint8* lastBuffer = set.IndividualRecord(count)->PropertyValues().Buffer();
    int duringSwap = 0;
    int events = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++events;
        if (set.IndividualPropertyTable().HasCode(0x490000)
            && set.IndividualRecord(count)->PropertyValues().Buffer() == lastBuffer)
            ++duringSwap;
    });
    timer.start(0);
    CCmnProgressDialog dialog;
    CWorkProgressPacer pacer(&dialog);
    pacer.SetPollIntervalMs(0);
    QString error;
    QVERIFY2(RelayRecords(set, RecordTypeIndividual,
                          RebuiltPropertyTable(set, RecordTypeIndividual, {}, {0x490000}, nullptr), {0x490000},
                          &error, &pacer, readers ? ERelayoutReaders::Possible : ERelayoutReaders::None),
             qPrintable(error));
    QVERIFY(events > 0);
    QCOMPARE(duringSwap > 0, !readers);
    QCOMPARE(CheckIndividuals(set, {0x490000}), QString());
}

void TestRecordRelayout::documentOfRelaidRecords()
{
    // A document saved after its records were laid out twice reads back with the same values, and saving
    // what was read gives the same bytes.
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, RandomTestPedigree(11, 500)).isEmpty());
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, {KeptCode, AddedCode}));
    FillIndividuals(set);
    QString error;
    QVERIFY(RelayRecords(set, RecordTypeIndividual,
                         RebuiltPropertyTable(set, RecordTypeIndividual, {}, {0x490000}, nullptr), {0x490000},
                         &error));
    const auto save = [](CRecordSet& source) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const QString result = SaveRecordSet(source, nullptr, &buffer, CViewSettingsHash());
        return result.isEmpty() ? buffer.data() : result.toUtf8();
    };
    const QByteArray bytes = save(set);
    CRecordSet loaded;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString loadError = LoadRecordSet(loaded, nullptr, &buffer, nullptr);
    QVERIFY2(loadError.isEmpty(), qPrintable(loadError));
    QCOMPARE(loaded.IndividualCount(), set.IndividualCount());
    QCOMPARE(loaded.IndividualPropertyTable().Codes(), set.IndividualPropertyTable().Codes());
    QCOMPARE(CheckIndividuals(loaded, {0x490000}), QString());
    QCOMPARE(save(loaded), bytes);
}

namespace {

// Every property of every individual given a value of its type that depends on the record, or left unset or in
// error on some records, so that each record's values differ from its neighbours'.
void FillEveryProperty(CRecordSet& set)
{
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    for (int i = 1; i <= set.IndividualCount(); ++i) {
        CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        for (int index = 0; index < table.Count(); ++index) {
            const int pick = (i + 3 * index) % 7;
            if (pick == 0)
                continue;
            if (pick == 1) {
                SetPropertyState(values, index, PropertyStateError);
                continue;
            }
            switch (table.DefinitionAt(index).valueType) {
            case PropertyTypeString: SetPropertyString(values, index, QStringLiteral("t%1-%2").arg(i).arg(index)); break;
            case PropertyTypeBit: SetPropertyBool(values, index, (i + index) % 2); break;
            case PropertyTypeDate: SetPropertyDate(values, index, Day(1 + i % 28, 1 + i % 12, 2000 + i % 20)); break;
            case PropertyTypeAge: SetPropertyAge(values, index, CCmnDateSpan::FromTotalDays(i % 5000)); break;
            case PropertyTypeFloat: SetPropertyFloat(values, index, i / 7.0f + index); break;
            case PropertyTypeDouble: SetPropertyDouble(values, index, i / 9.0 + index); break;
            default: SetPropertyInt32(values, index, (i * 31 + index) % 100); break;
            }
        }
    }
}

// Each individual's states and values by code, one line a record.
QStringList IndividualValues(const CRecordSet& set)
{
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    QStringList lines;
    for (int i = 1; i <= set.IndividualCount(); ++i) {
        const CRecordPropertyValues& values = set.IndividualRecord(i)->PropertyValues();
        QString line = values.Table() == &table ? QString() : QStringLiteral("other table ");
        for (int index = 0; index < table.Count(); ++index) {
            line += QStringLiteral("%1:%2=%3 ")
                        .arg(table.DefinitionAt(index).code, 0, 16)
                        .arg(int(GetPropertyState(values, index)))
                        .arg(PropertyValueAsVariant(values, index, 3, QStringLiteral("yyyy-MM-dd")).toString());
        }
        lines.append(line);
    }
    return lines;
}

} // namespace

void TestRecordRelayout::stagingThreadsAgree()
{
    // A kind of several chunks of records takes its new values on several threads: they are the values one
    // thread gives, record for record, as is the document saved after; records carried and codes added and
    // removed alike, with events processed throughout.
    const QVector<CTestIndividual> pedigree = RandomTestPedigree(13, 34000);
    // The helpers' starts fail from the given one on (-1: none fail).
    const auto relaid = [&pedigree](int failFrom, ERelayoutReaders readers, int* starts) {
        auto set = std::make_unique<CRecordSet>();
        if (!BuildTestPedigree(*set, pedigree).isEmpty() || !AddTestCodes(*set, RecordTypeIndividual, {KeptCode, AddedCode}))
            return std::unique_ptr<CRecordSet>();
        FillEveryProperty(*set);
        CCmnProgressDialog dialog;
        CWorkProgressPacer pacer(&dialog);
        pacer.SetPollIntervalMs(0);
        QString error;
        CmnSetThreadStartFailureForTest(failFrom, -1);
        const bool done = RelayRecords(
            *set, RecordTypeIndividual,
            RebuiltPropertyTable(*set, RecordTypeIndividual, {KeptCode}, {0x490000, 0x4A0000}, nullptr),
            {0x490000, AddedCode}, &error, &pacer, readers);
        *starts = CmnThreadStartsForTest();
        CmnSetThreadStartFailureForTest(-1);
        if (!done)
            set.reset();
        return set;
    };
    const auto save = [](CRecordSet& source) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const QString result = SaveRecordSet(source, nullptr, &buffer, CViewSettingsHash());
        return result.isEmpty() ? buffer.data() : result.toUtf8();
    };
    // One thread: every helper's start failed, and the helpers were asked for.
    int starts = 0;
    const std::unique_ptr<CRecordSet> expected = relaid(0, ERelayoutReaders::Possible, &starts);
    QVERIFY(expected);
    QVERIFY(starts >= 1);
    QVERIFY(!expected->IndividualPropertyTable().HasCode(KeptCode));
    const QStringList values = IndividualValues(*expected);
    QCOMPARE(values.size(), 34000);
    QVERIFY(values.at(100).contains(QStringLiteral("490000:1=")));
    const QByteArray bytes = save(*expected);
    QVERIFY(bytes.size() > 34000);
    // Two threads (the second helper's start failed), then as many as the machine gives.
    for (int failFrom : {1, -1}) {
        const std::unique_ptr<CRecordSet> actual =
            relaid(failFrom, failFrom < 0 ? ERelayoutReaders::None : ERelayoutReaders::Possible, &starts);
        QVERIFY(actual);
        QVERIFY(starts >= 1);
        QCOMPARE(actual->IndividualPropertyTable().Codes(), expected->IndividualPropertyTable().Codes());
        QCOMPARE(IndividualValues(*actual), values);
        QCOMPARE(save(*actual), bytes);
    }
}

QTEST_MAIN(TestRecordRelayout)
#include "tst_recordrelayout.moc"
