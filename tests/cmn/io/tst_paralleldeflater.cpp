/*
 * Checks that CCmnParallelDeflater, which compresses what is written in pieces on several threads,
 * still produces one ordinary zlib stream. Deflate writes the test data in chunks and closes the
 * device, and Inflate decodes the result with zlib in a single call. Further tests compare the
 * size with an unbroken stream, count the threads started under a process-wide limit, and check
 * refused modes and a full device.
 */
#include "CmnParallelDeflater.h"
#include "CmnThreadStart.h"

#include <QBuffer>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <zlib.h>

#include <cstring>

class TestCmnParallelDeflater : public QObject
{
    Q_OBJECT

private slots:
    void zlibReadsTheStream_data();
    void zlibReadsTheStream();
    void piecesCostLittleSize();
    void threadsWithinTheWorkerThreadLimit_data();
    void threadsWithinTheWorkerThreadLimit();
    void rejectsReading();
    void failedWriteIsReported();
};

namespace {

// At about one position in 16, where the top 4 bits of x are 0, the letter moves up by one. This
// breaks a pattern that would otherwise repeat every 7 * 13 = 91 bytes.
QByteArray Sample(int size, bool compressible)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = compressible ? char('a' + (i / 7) % 13 + ((x >> 28) == 0 ? 1 : 0)) : char(x >> 24);
    }
    return data;
}

QByteArray Deflate(const QByteArray& data, int threads, int writeSize)
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    CCmnParallelDeflater deflater(&target, 4, threads);
    if (!deflater.open(QIODevice::WriteOnly))
        return QByteArray();
    for (int pos = 0; pos < data.size(); pos += writeSize) {
        if (deflater.write(data.constData() + pos, qMin(writeSize, data.size() - pos)) < 0)
            return QByteArray();
    }
    // For empty data the loop writes nothing, and close alone must still produce a complete
    // stream.
    deflater.close();
    return deflater.HasError() ? QByteArray() : target.data();
}

// zlib's own inflate, which checks the header, every block and the Adler-32 trailer; null when it fails or
// bytes follow the stream.
QByteArray Inflate(const QByteArray& stream, int expectedSize)
{
    // The spare byte gives inflate room even when nothing is expected, and lets output that is one
    // byte too long show up as a wrong size.
    QByteArray out(expectedSize + 1, '\0');
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return QByteArray();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    out.resize(int(z.total_out));
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

} // namespace

// The rows take 1 << 20 bytes as one piece. 9 * (1 << 20) + 77 leaves a last piece of 77 bytes,
// written in chunks that do not line up with the pieces; in the last row a single write carries
// three whole pieces.
void TestCmnParallelDeflater::zlibReadsTheStream_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("compressible");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("writeSize");
    QTest::newRow("empty") << 0 << true << 4 << 1000;
    QTest::newRow("one piece, no thread") << 5000 << true << 4 << 999;
    QTest::newRow("exactly one piece") << (1 << 20) << true << 4 << (1 << 20);
    QTest::newRow("a piece and a byte") << (1 << 20) + 1 << false << 4 << 65536;
    QTest::newRow("many pieces on many threads") << 9 * (1 << 20) + 77 << true << 4 << 9973;
    QTest::newRow("many pieces on one thread") << 3 * (1 << 20) + 5 << true << 1 << 100000;
    QTest::newRow("random bytes") << 3 * (1 << 20) << false << 3 << (1 << 22);
}

void TestCmnParallelDeflater::zlibReadsTheStream()
{
    QFETCH(int, size);
    QFETCH(bool, compressible);
    QFETCH(int, threads);
    QFETCH(int, writeSize);
    const QByteArray data = Sample(size, compressible);
    const QByteArray stream = Deflate(data, threads, writeSize);
    QVERIFY(!stream.isEmpty());
    // Read as one big-endian number, the two header bytes must be a multiple of 31: 78 9C, for
    // example, is 30876 = 31 * 996.
    QVERIFY((quint8(stream.at(0)) << 8 | quint8(stream.at(1))) % 31 == 0);
    QCOMPARE(Inflate(stream, size), data);
    // The same bytes whatever the number of threads.
    QCOMPARE(Deflate(data, 2, writeSize), stream);
}

// Each piece refers back into the one before it, so the stream is hardly larger than one deflated at a stretch.
void TestCmnParallelDeflater::piecesCostLittleSize()
{
    const QByteArray data = Sample(6 * (1 << 20), true);
    const QByteArray stream = Deflate(data, 4, 1 << 16);
    // Goes in as the room and comes out as the compressed length. If that is 1000000, the stream
    // must stay under 1010000.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray single(int(size), '\0');
    QCOMPARE(compress2(reinterpret_cast<Bytef*>(single.data()), &size,
                       reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 4),
             Z_OK);
    QVERIFY2(stream.size() < qint64(size) * 101 / 100, qPrintable(QStringLiteral("%1 against %2").arg(stream.size()).arg(size)));
}

// A setting of 0 leaves the limit to the machine, and 0 threads asks for no particular number. A
// started of -1 marks a count that the test works out from the cores.
void TestCmnParallelDeflater::threadsWithinTheWorkerThreadLimit_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("started");
    QTest::newRow("2") << 2 << 0 << 2;
    QTest::newRow("2, four asked for") << 2 << 4 << 2;
    QTest::newRow("3, two asked for") << 3 << 2 << 2;
    QTest::newRow("1") << 1 << 0 << 0;
    // The machine's cores, at most 8.
    QTest::newRow("Auto") << 0 << 0 << -1;
}

// The pieces are compressed on no more threads than the "#Worker threads" preference allows, nor than asked for;
// one thread alone is the writing thread.
void TestCmnParallelDeflater::threadsWithinTheWorkerThreadLimit()
{
    QFETCH(int, setting);
    QFETCH(int, threads);
    QFETCH(int, started);
    const int cores = QThread::idealThreadCount();
    if (setting > cores)
        QSKIP("The machine has fewer cores than the setting");
    // 4 cores give 4, 16 give 8 and a single core gives 0. The count follows the limit and not the
    // 5 pieces below, so 8 cores mean 8 starts.
    if (started < 0)
        started = cores > 1 ? qMin(cores, 8) : 0;
    const QByteArray data = Sample(5 * (1 << 20), true);
    CmnSetWorkerThreadLimit(setting);
    CmnSetThreadStartFailureForTest(-1);
    const QByteArray stream = Deflate(data, threads, 1 << 16);
    const int starts = CmnThreadStartsForTest();
    // The limit outlives the deflater, so it is reset before the comparisons: a failing QCOMPARE
    // returns at once and would leave it set for later tests.
    CmnSetWorkerThreadLimit(0);
    QCOMPARE(starts, started);
    QCOMPARE(Inflate(stream, data.size()), data);
}

void TestCmnParallelDeflater::rejectsReading()
{
    QBuffer target;
    // The target allows both directions, so the refusals come from the deflater's own rule.
    target.open(QIODevice::ReadWrite);
    CCmnParallelDeflater deflater(&target, 4);
    QVERIFY(!deflater.open(QIODevice::ReadOnly));
    QVERIFY(!deflater.open(QIODevice::ReadWrite));
    QVERIFY(deflater.open(QIODevice::WriteOnly));
}

// A device that refuses the bytes fails the write of the piece that reaches it, or the close.
void TestCmnParallelDeflater::failedWriteIsReported()
{
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered, the file passes bytes straight on, so the refusal reaches the deflater's own
    // writes and not a later flush of the file.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full");
    const QByteArray data = Sample(4 * (1 << 20), false);
    CCmnParallelDeflater deflater(&full, 4, 2);
    QVERIFY(deflater.open(QIODevice::WriteOnly));
    bool failed = false;
    for (int pos = 0; pos < data.size() && !failed; pos += 65536)
        failed = deflater.write(data.constData() + pos, 65536) < 0;
    deflater.close();
    QVERIFY(deflater.HasError());
    QVERIFY(!deflater.OutOfMemory());
    QVERIFY2(deflater.errorString().startsWith(QLatin1String("Error writing to underlying device")),
             qPrintable(deflater.errorString()));
}

QTEST_GUILESS_MAIN(TestCmnParallelDeflater)
#include "tst_paralleldeflater.moc"
