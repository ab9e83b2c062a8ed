/*
 * Tests CCmnReadAheadDevice, in which a thread reads a source into a fixed number of pieces while
 * the caller takes the bytes out in order. The source must be open before the device is, and the
 * thread uses it until the device is closed or destroyed, so a test that reuses a source rewinds
 * it after that. The tests try awkward piece and read sizes, mix ReadHeld with a QDataStream, and
 * check a failing source, the readable bound and an early close.
 */
#include "CmnIOCompressor.h"
#include "CmnReadAheadDevice.h"

#include <QBuffer>
#include <QDataStream>
#include <QtTest>

#include <limits>

class TestCmnReadAheadDevice : public QObject
{
    Q_OBJECT

private slots:
    void readsEverythingInOrder_data();
    void readsEverythingInOrder();
    void heldReadsAndDataStreamAgree();
    void failingSourceIsReportedAfterItsBytes();
    void boundShrinksByWhatWasRead();
    void closeStopsAThreadWaitingForRoom();
    void writesAndReadWriteAreRefused();
};

namespace {

QByteArray Sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 20261213;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    return data;
}

// Gives its bytes, then fails.
class CFailingDevice : public QIODevice
{
public:
    explicit CFailingDevice(const QByteArray& bytes) : bytes(bytes) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Returning -1 instead of 0 makes running out of bytes a failure and not an ordinary end.
        if (at == bytes.size())
            return -1;
        const qint64 part = qMin<qint64>(maxSize, bytes.size() - at);
        std::memcpy(data, bytes.constData() + at, size_t(part));
        at += int(part);
        return part;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes;
    int at = 0;
};

} // namespace

// With 7-byte pieces, each full read of 13 crosses a piece edge. One slot makes the thread and the
// reader take turns, and in the last row the data ends exactly on the edge of both a piece and a
// read.
void TestCmnReadAheadDevice::readsEverythingInOrder_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("pieceCount");
    QTest::addColumn<int>("readSize");
    QTest::newRow("nothing") << 0 << 64 << 2 << 10;
    QTest::newRow("one piece, one read") << 100 << 128 << 2 << 1000;
    QTest::newRow("reads across pieces") << 10000 << 7 << 3 << 13;
    QTest::newRow("byte by byte") << 3000 << 64 << 2 << 1;
    QTest::newRow("one slot") << 5000 << 100 << 1 << 37;
    QTest::newRow("exact pieces") << 4096 << 1024 << 4 << 1024;
}

void TestCmnReadAheadDevice::readsEverythingInOrder()
{
    QFETCH(int, size);
    QFETCH(int, pieceSize);
    QFETCH(int, pieceCount);
    QFETCH(int, readSize);
    const QByteArray bytes = Sample(size);
    QBuffer source;
    source.setData(bytes);
    QVERIFY(source.open(QIODevice::ReadOnly));
    CCmnReadAheadDevice device(&source, std::numeric_limits<qint64>::max(), pieceSize, pieceCount);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QByteArray read;
    QByteArray part(readSize, '\0');
    // 10000 bytes in reads of 13 come as 769 full reads (9997 bytes), one of 3, and then 0. Before
    // the end a read must wait for the thread instead of returning the part that is ready.
    for (;;) {
        const qint64 got = device.read(part.data(), readSize);
        QVERIFY(got >= 0);
        if (got == 0)
            break;
        // A read is filled unless the source ended.
        QVERIFY(got == readSize || read.size() + got == size);
        read += part.left(int(got));
    }
    QCOMPARE(read, bytes);
    QCOMPARE(device.bytesAvailable(), qint64(0));
    QVERIFY(device.atEnd());
    QVERIFY(!device.SourceFailed());
    device.close();
    QVERIFY(!device.isOpen());
}

// The held reads take what the device's read would, from the same place, and a data stream reads on after them.
void TestCmnReadAheadDevice::heldReadsAndDataStreamAgree()
{
    // A record is 4 + 1 + 8 + 8 = 21 bytes, so fields shift against the 11-byte pieces: the second
    // record's number takes bytes 21 to 24 and crosses the edge at 22.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (qint32 i = 0; i < 5000; ++i)
            out << i << quint8(i) << qint64(i) * 1000003 << double(i) / 7;
    }
    QBuffer source;
    source.setData(bytes);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Pieces of 11 bytes: fields often straddle two.
    CCmnReadAheadDevice device(&source, std::numeric_limits<qint64>::max(), 11, 3);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QDataStream in(&device);
    int held = 0;
    for (qint32 i = 0; i < 5000; ++i) {
        qint32 number = 0;
        // On false nothing has been taken, so the stream can read the same 4 bytes. On true the
        // bytes are raw and must be converted from the big-endian order that QDataStream writes.
        if (device.ReadHeld(&number, sizeof number)) {
            number = qFromBigEndian(number);
            ++held;
        } else {
            in >> number;
        }
        quint8 small = 0;
        qint64 big = 0;
        double fraction = 0;
        in >> small >> big >> fraction;
        QCOMPARE(number, i);
        QCOMPARE(small, quint8(i));
        QCOMPARE(big, qint64(i) * 1000003);
        QCOMPARE(fraction, double(i) / 7);
    }
    QCOMPARE(in.status(), QDataStream::Ok);
    // Without this check a ReadHeld that never succeeded would pass, since the stream alone gives
    // the right values.
    QVERIFY(held > 0);
    char extra = 0;
    QVERIFY(!device.ReadHeld(&extra, 1));
    QCOMPARE(device.read(&extra, 1), qint64(0));
}

void TestCmnReadAheadDevice::failingSourceIsReportedAfterItsBytes()
{
    const QByteArray bytes = Sample(1000);
    CFailingDevice source(bytes);
    QVERIFY(source.open(QIODevice::ReadOnly));
    CCmnReadAheadDevice device(&source, std::numeric_limits<qint64>::max(), 64, 2);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QByteArray read(2000, '\0');
    // The read asks for more than there is and comes back short with what preceded the failure;
    // the next one returns -1. Reporting the failure first would lose bytes that had been read
    // correctly.
    QCOMPARE(device.read(read.data(), 2000), qint64(1000));
    QCOMPARE(read.left(1000), bytes);
    QCOMPARE(device.read(read.data(), 10), qint64(-1));
    QVERIFY(device.SourceFailed());
}

void TestCmnReadAheadDevice::boundShrinksByWhatWasRead()
{
    QBuffer source;
    source.setData(Sample(5000));
    QVERIFY(source.open(QIODevice::ReadOnly));
    {
        // The scope ends this device and its thread before source is rewound for the next one.
        CCmnReadAheadDevice unbounded(&source);
        QVERIFY(unbounded.open(QIODevice::ReadOnly));
        QCOMPARE(unbounded.ReadableBytesBound(), std::numeric_limits<qint64>::max());
    }
    // However far the thread has read ahead, the bound counts only what the reader took.
    QVERIFY(source.seek(0));
    // The bound is the caller's figure and is not measured: it is 1000 more than the source holds.
    CCmnReadAheadDevice device(&source, 6000, 100, 4);
    QCOMPARE(device.ReadableBytesBound(), qint64(0));
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.ReadableBytesBound(), qint64(6000));
    char part[150];
    QCOMPARE(device.read(part, 150), qint64(150));
    QCOMPARE(device.ReadableBytesBound(), qint64(5850));
    // The read of 150 used half of the second 100-byte piece, so the other 50 bytes are at hand
    // and these 20 can be taken from them.
    QVERIFY(device.ReadHeld(part, 20));
    QCOMPARE(device.ReadableBytesBound(), qint64(5830));
}

// The source is never read to its end; closing must not wait for the reader to make room.
void TestCmnReadAheadDevice::closeStopsAThreadWaitingForRoom()
{
    QBuffer source;
    source.setData(Sample(1 << 20));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The source has 1 MiB and the pieces hold 2048 bytes, so the thread runs out of room. Rounds
    // 0 to 3 already pair reading 0 or 10 bytes with closing explicitly or through the destructor;
    // further rounds meet the thread at other moments.
    for (int round = 0; round < 20; ++round) {
        QVERIFY(source.seek(0));
        CCmnReadAheadDevice device(&source, std::numeric_limits<qint64>::max(), 1024, 2);
        QVERIFY(device.open(QIODevice::ReadOnly));
        char part[10];
        QCOMPARE(device.read(part, round % 2 ? 10 : 0), qint64(round % 2 ? 10 : 0));
        if (round % 3 == 0)
            device.close();
    }
}

void TestCmnReadAheadDevice::writesAndReadWriteAreRefused()
{
    QBuffer source;
    source.setData(Sample(100));
    QVERIFY(source.open(QIODevice::ReadOnly));
    CCmnReadAheadDevice device(&source);
    QVERIFY(!device.open(QIODevice::WriteOnly));
    QVERIFY(!device.open(QIODevice::ReadWrite));
    // Unlike CCmnIOCompressor, this device does not open a closed source itself.
    QBuffer closed;
    CCmnReadAheadDevice overClosed(&closed);
    QVERIFY(!overClosed.open(QIODevice::ReadOnly));
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(!device.open(QIODevice::ReadOnly));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ReadOnly device")));
    QCOMPARE(device.write("x", 1), qint64(-1));
}

QTEST_GUILESS_MAIN(TestCmnReadAheadDevice)
#include "tst_readaheaddevice.moc"
