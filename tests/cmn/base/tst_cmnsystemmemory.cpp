#include "CmnSystemMemory.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TestCmnSystemMemory : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSystemsFreeMemory();
    void keepsNoFreedSmallBlocksInFastLists();
};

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

QTEST_APPLESS_MAIN(TestCmnSystemMemory)
#include "tst_cmnsystemmemory.moc"
