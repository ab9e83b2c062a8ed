#include "CmnMappedArray.h"
#include "CmnSystemMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TestCmnSystemMemory : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSystemsFreeMemory();
    void countsTheAddressSpaceLimit();
    void readsControlGroupLimits_data();
    void readsControlGroupLimits();
    void keepsNoFreedSmallBlocksInFastLists();
    void advisesHugePagesForBlocksOfWholeHugePages_data();
    void advisesHugePagesForBlocksOfWholeHugePages();
    void advisesHugePagesInsideALargeArray();
    void mappedArrayKeepsItsElementsAsItGrows_data();
    void mappedArrayKeepsItsElementsAsItGrows();
    void mappedArrayMovesItsMemory();
    void faultsInPagesKeepingWhatTheyHold();
};

namespace {

// The flags of the mapping that holds the address, from /proc/self/smaps; empty when none does.
QByteArray MappingFlags(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return QByteArray();
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        bool startOk = false, endOk = false;
        const quintptr start = dash > 0 && dash < space ? line.left(dash).toULongLong(&startOk, 16) : 0;
        const quintptr end = startOk ? line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16) : 0;
        if (startOk && endOk)
            inside = start <= at && at < end;
        else if (inside && line.startsWith("VmFlags:"))
            return line.mid(8).trimmed();
    }
    return QByteArray();
}

} // namespace

void TestCmnSystemMemory::readsTheSystemsFreeMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        QSKIP("no /proc/meminfo");
    quint64 total = 0;
    for (const QByteArray& line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemTotal:"))
            total = line.mid(9).trimmed().split(' ').value(0).toULongLong() * 1024;
    QVERIFY(total > 0);
    // Not the "cannot tell" answer: the guards against the out-of-memory killer depend on a real figure.
    const quint64 available = CmnMemoryAvailable();
    QVERIFY2(available > 0 && available <= total, qPrintable(QString::number(available)));
    // With swap it is a real figure too (not compared with the first: other programs change it meanwhile).
    const quint64 withSwap = CmnMemoryAvailable(true);
    QVERIFY(withSwap > 0 && withSwap < ~quint64(0));
}

// Under "ulimit -v" the memory that the program can still map is what the limit leaves, whatever the machine has.
void TestCmnSystemMemory::countsTheAddressSpaceLimit()
{
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    const quint64 used = statm.readAll().split(' ').value(0).toULongLong() * quint64(sysconf(_SC_PAGESIZE));
    QVERIFY(used > 0);
    constexpr quint64 kRoom = quint64(256) << 20;
    if (saved.rlim_max != RLIM_INFINITY && quint64(saved.rlim_max) < used + kRoom)
        QSKIP("the hard limit leaves no room to lower");
    struct rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(used + kRoom);
    QCOMPARE(::setrlimit(RLIMIT_AS, &lowered), 0);
    const quint64 available = CmnMemoryAvailable(true);
    QCOMPARE(::setrlimit(RLIMIT_AS, &saved), 0);
    QVERIFY2(available <= kRoom && available > kRoom / 2, qPrintable(QString::number(available)));
}

void TestCmnSystemMemory::readsControlGroupLimits_data()
{
    QTest::addColumn<QByteArray>("membership");
    QTest::addColumn<QStringList>("files"); // "path=content" under the root
    QTest::addColumn<quint64>("left");
    const quint64 none = ~quint64(0);
    QTest::newRow("v2: limit less use, the file cache not counted")
        << QByteArray("0::/a/b\n")
        << QStringList{"a/b/memory.max=1000000", "a/b/memory.current=300000",
                       "a/b/memory.stat=anon 200000\ninactive_file 100000\nactive_file 5\n"}
        << quint64(800000);
    QTest::newRow("v2: a tighter group above")
        << QByteArray("0::/a/b\n")
        << QStringList{"a/b/memory.max=1000000", "a/b/memory.current=300000", "a/memory.max=500000",
                       "a/memory.current=400000"}
        << quint64(100000);
    QTest::newRow("v2: no limit") << QByteArray("0::/a\n")
                                  << QStringList{"a/memory.max=max", "a/memory.current=300000"} << none;
    QTest::newRow("v2: over the limit") << QByteArray("0::/a\n")
                                        << QStringList{"a/memory.max=1000", "a/memory.current=5000"} << quint64(0);
    QTest::newRow("v2: the container's own root")
        << QByteArray("0::/\n") << QStringList{"memory.max=4096000", "memory.current=96000"} << quint64(4000000);
    QTest::newRow("v1: limit less use")
        << QByteArray("5:devices:/\n4:memory:/x\n0::/\n")
        << QStringList{"memory/x/memory.limit_in_bytes=2000000", "memory/x/memory.usage_in_bytes=600000",
                       "memory/x/memory.stat=cache 9\ntotal_inactive_file 100000\n"}
        << quint64(1500000);
    QTest::newRow("v1: the largest number is no limit")
        << QByteArray("4:memory:/x\n")
        << QStringList{"memory/x/memory.limit_in_bytes=9223372036854771712", "memory/x/memory.usage_in_bytes=1"}
        << none;
    QTest::newRow("v1: with other controllers")
        << QByteArray("4:cpu,memory:/x\n")
        << QStringList{"memory/x/memory.limit_in_bytes=5000", "memory/x/memory.usage_in_bytes=1000"}
        << quint64(4000);
    QTest::newRow("not numbers") << QByteArray("0::/a\n")
                                 << QStringList{"a/memory.max=lots", "a/memory.current=300000"} << none;
    QTest::newRow("no use to subtract")
        << QByteArray("0::/a\n") << QStringList{"a/memory.max=1000"} << none;
    QTest::newRow("no files") << QByteArray("0::/a\n") << QStringList() << none;
    QTest::newRow("no membership") << QByteArray() << QStringList{"memory.max=1000", "memory.current=1"} << none;
    QTest::newRow("garbage") << QByteArray("\xff\x00:::\n::\nmemory\n") << QStringList{"memory.max=1000"}
                             << none;
    QTest::newRow("a path that climbs")
        << QByteArray("0::/../outside\n") << QStringList{"memory.max=1000", "memory.current=1"} << none;
}

void TestCmnSystemMemory::readsControlGroupLimits()
{
    QFETCH(QByteArray, membership);
    QFETCH(QStringList, files);
    QFETCH(quint64, left);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString& entry : files) {
        const int equals = entry.indexOf(QLatin1Char('='));
        const QString path = root.filePath(entry.left(equals));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.mid(equals + 1).toUtf8() + '\n');
    }
    QCOMPARE(CmnControlGroupMemoryLeft(root.path(), membership), left);
}

void TestCmnSystemMemory::keepsNoFreedSmallBlocksInFastLists()
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("the C library's heap is not the one in use");
#else
    CmnSetUpMemoryAllocator();
    // More than the thread's own cache of freed blocks of one size holds.
    std::vector<void*> blocks(1000);
    for (void*& block : blocks)
        block = std::malloc(40);
    for (void* block : blocks)
        std::free(block);
    QCOMPARE(mallinfo2().smblks, 0);
#endif
}

void TestCmnSystemMemory::advisesHugePagesForBlocksOfWholeHugePages_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("hugePages");
    QTest::newRow("one huge page") << (quint64(2) << 20) << true;
    QTest::newRow("two huge pages") << (quint64(4) << 20) << true;
    QTest::newRow("part of one") << (quint64(256) << 10) << false;
}

// The first touch of each small page of fresh memory is costly on some machines: a block of whole huge pages
// asks the system for huge ones, and a smaller block keeps the default.
void TestCmnSystemMemory::advisesHugePagesForBlocksOfWholeHugePages()
{
    QFETCH(quint64, bytes);
    QFETCH(bool, hugePages);
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("the system has no transparent huge pages");
    void* block = CmnMapAlignedBlock(bytes);
    QVERIFY(block);
    QCOMPARE(reinterpret_cast<quintptr>(block) % bytes, quintptr(0));
    const QByteArray flags = MappingFlags(block);
    CmnUnmapAlignedBlock(block, bytes);
    QVERIFY2(!flags.isEmpty(), "the block is in no mapping");
    QCOMPARE(flags.split(' ').contains("hg"), hugePages);
}

// Only the whole huge pages inside an array of 32 MB or more are advised: the memory around them may belong to
// others, and a smaller array may lie in the C library's heap.
void TestCmnSystemMemory::advisesHugePagesInsideALargeArray()
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("the system has no transparent huge pages");
    constexpr quintptr hugePage = quintptr(2) << 20;
    // An odd size from an address that is not a huge page's (the C library's are 16-byte aligned).
    const std::size_t bytes = 16 * hugePage + 12345;
    std::vector<char> array(bytes + 8);
    char* const data = array.data() + 8;
    CmnAdviseHugePages(data, bytes);
    const quintptr start = reinterpret_cast<quintptr>(data);
    const quintptr firstWhole = (start + hugePage - 1) & ~(hugePage - 1);
    const quintptr end = start + bytes;
    QVERIFY(MappingFlags(reinterpret_cast<void*>(firstWhole)).split(' ').contains("hg"));
    QVERIFY(MappingFlags(reinterpret_cast<void*>((end & ~(hugePage - 1)) - 1)).split(' ').contains("hg"));
    QVERIFY(!MappingFlags(data).split(' ').contains("hg"));
    QVERIFY(!MappingFlags(reinterpret_cast<void*>(end - 1)).split(' ').contains("hg"));
    // Nothing is advised in a smaller array, though it holds whole huge pages.
    std::vector<char> smaller(16 * hugePage - 4096);
    CmnAdviseHugePages(smaller.data(), smaller.size());
    const quintptr inside = (reinterpret_cast<quintptr>(smaller.data()) + hugePage - 1) & ~(hugePage - 1);
    QVERIFY(!MappingFlags(reinterpret_cast<void*>(inside)).split(' ').contains("hg"));
}

// Pages faulted in while another thread writes to them keep what it wrote, the rest read as zeros, and all of
// them are resident after.
void TestCmnSystemMemory::faultsInPagesKeepingWhatTheyHold()
{
    constexpr size_t kCount = 1100000;
    CmnMappedArray<quint32> array;
    array.Reserve(kCount);
    const size_t bytes = array.Capacity() * sizeof(quint32);
    std::thread writing([&array] {
        for (size_t i = kCount; i-- > 0;) {
            if (i % 1000 == 7)
                array[i] = quint32(i * 2654435761u);
        }
    });
    bool faulted = true;
    constexpr size_t kStep = size_t(2) << 20;
    for (size_t end = bytes; end > 0; end = end > kStep ? end - kStep : 0)
        faulted = CmnFaultInPages(reinterpret_cast<quint8*>(&array[0]) + (end > kStep ? end - kStep : 0),
                                  qMin(end, kStep)) && faulted;
    writing.join();
    for (size_t i = 0; i < array.Capacity(); ++i) {
        const quint32 expected = i < kCount && i % 1000 == 7 ? quint32(i * 2654435761u) : 0;
        if (array[i] != expected)
            QFAIL(qPrintable(QStringLiteral("element %1 is %2, not %3").arg(i).arg(array[i]).arg(expected)));
    }
    if (!faulted)
        QSKIP("the system cannot fault pages in ahead");
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    QCOMPARE(mincore(&array[0], bytes, resident.data()), 0);
    QVERIFY(std::all_of(resident.begin(), resident.end(), [](unsigned char flags) { return flags & 1; }));
}

void TestCmnSystemMemory::mappedArrayKeepsItsElementsAsItGrows_data()
{
    QTest::addColumn<QVector<int>>("steps");
    QTest::newRow("small pages") << QVector<int>{10, 1000, 5000};
    QTest::newRow("into huge pages") << QVector<int>{1000, 20000, 600000};
    QTest::newRow("from huge pages on") << QVector<int>{20000, 600000, 1100000};
    QTest::newRow("a step at a time") << QVector<int>{1, 2, 3, 1025, 1026, 16385, 16386};
}

// Each element written stays through every growth, in small pages or huge ones, and the room gained reads as
// zeros: callers rely on both (a hash table's fresh room is empty). Arrays of whole huge pages ask the
// system for them.
void TestCmnSystemMemory::mappedArrayKeepsItsElementsAsItGrows()
{
    QFETCH(QVector<int>, steps);
    CmnMappedArray<quint32> array;
    QCOMPARE(array.Capacity(), size_t(0));
    size_t written = 0;
    for (int count : steps) {
        array.Reserve(size_t(count));
        QVERIFY(array.Capacity() >= size_t(count));
        size_t fresh = written;
        while (fresh < array.Capacity() && array[fresh] == 0)
            ++fresh;
        QVERIFY2(fresh == array.Capacity(), qPrintable(QStringLiteral("element %1 of %2").arg(fresh).arg(array.Capacity())));
        size_t kept = 0;
        while (kept < written && array[kept] == quint32(kept * 2654435761u))
            ++kept;
        QVERIFY2(kept == written, qPrintable(QStringLiteral("element %1 of %2").arg(kept).arg(written)));
        for (size_t i = written; i < size_t(count); ++i)
            array[i] = quint32(i * 2654435761u);
        written = size_t(count);
        if (array.Capacity() * sizeof(quint32) >= CmnHugeArrayBytes &&
            QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"))) {
            QCOMPARE(reinterpret_cast<quintptr>(&array[0]) % (quintptr(2) << 20), quintptr(0));
            QVERIFY(MappingFlags(&array[0]).split(' ').contains("hg"));
        }
    }
}

void TestCmnSystemMemory::mappedArrayMovesItsMemory()
{
    CmnMappedArray<double> first;
    first.Reserve(100);
    first[99] = 2.5;
    const double* const data = &first[0];
    CmnMappedArray<double> second(std::move(first));
    QCOMPARE(first.Capacity(), size_t(0));
    QCOMPARE(&second[0], data);
    QCOMPARE(second[99], 2.5);
    // Given back, not leaked: the moved-to array's old mapping goes when it takes another.
    CmnMappedArray<double> third;
    third.Reserve(10);
    const double* const old = &third[0];
    third = std::move(second);
    QCOMPARE(&third[0], data);
    QVERIFY(MappingFlags(old).isEmpty());
    QVERIFY(!MappingFlags(data).isEmpty());
}

QTEST_APPLESS_MAIN(TestCmnSystemMemory)
#include "tst_cmnsystemmemory.moc"
