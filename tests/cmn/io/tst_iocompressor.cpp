/*
 * Exercises CCmnIOCompressor, a QIODevice that deflates what is written into an underlying device
 * and inflates what is read back, against zlib itself, Python's zlib and QDataStream. The content
 * tests make bytes with Sample, turn them into a stream with Compress or an outside zlib, and
 * drain a reader through ReadAll. Other tests look at which device gets closed, which errors are
 * reported and what stays unread. Errors are kept in the device, so the tests ask HasError
 * afterwards, and a written stream is complete only after close has flushed zlib.
 */
#include "CmnIOCompressor.h"

#include <QBuffer>
#include <QDataStream>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

// Qt Test runs the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending then runs once per row. Renaming one of a pair without the other cuts the
// test off from its rows.
class TestCmnIOCompressor : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void readsStreamMadeByZlib();
    void pythonReadsOurStream();
    void readsPythonStream_data();
    void readsPythonStream();
    void dataStreamOverDevice();
    void nothingWrittenWritesNothing();
    void emptyDeviceReadsNothing();
    void badStreams_data();
    void badStreams();
    void bytesAfterStreamArePushedBack();
    void readableBytesBound();
    void rejectsWrongModes();
    void managesOnlyDeviceItOpened();
    void failedFinalFlushIsReported();
    void failedFileFlushOnCloseIsReported();
};

namespace {

// Gives the same bytes on every call, so a failure can be repeated. Compressible data is runs of 7
// equal letters cycling through 13, a pattern of 91 bytes: positions 0 to 6 are 'a', 84 to 90 are
// 'm', 91 is 'a' again. Otherwise each byte is the top 8 bits of a generator that wraps at 32
// bits, which deflate can hardly shrink.
QByteArray Sample(int size, bool compressible)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = compressible ? char('a' + (i / 7) % 13) : char(x >> 24);
    }
    return data;
}

// Returns the finished stream, or an empty array when opening or writing failed.
QByteArray Compress(const QByteArray& data, int bufferSize)
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    CCmnIOCompressor compressor(&target, 6, bufferSize);
    if (!compressor.open(QIODevice::WriteOnly))
        return QByteArray();
    // Odd-sized writes so that the chunking of the caller does not line up with the buffer.
    for (int pos = 0; pos < data.size(); pos += 9973)
        compressor.write(data.constData() + pos, qMin(9973, data.size() - pos));
    // The target may be looked at only after this: zlib holds data back until the final flush, and
    // an error in that flush first shows here.
    compressor.close();
    return compressor.HasError() ? QByteArray() : target.data();
}

// The whole content of a device read in small pieces, as a data stream reads it.
QByteArray ReadAll(QIODevice& device, int piece)
{
    // A read of 0 (the end) and one of -1 (a failure) both end the loop and give the bytes so far,
    // so a caller must ask the device which it was.
    QByteArray result;
    QByteArray chunk(piece, 0);
    for (;;) {
        const qint64 got = device.read(chunk.data(), piece);
        if (got <= 0)
            break;
        result.append(chunk.constData(), int(got));
    }
    return result;
}

// Runs a Python 3 script with input on its standard input; returns its standard output, or sets
// failure when the script did not exit cleanly.
QByteArray RunPython(const QString& python, const QString& script, const QByteArray& input, QString* failure)
{
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script});
    process.write(input);
    // The scripts read standard input to its end. Without this the child would wait for more, and
    // the unlimited wait below would not return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        *failure = QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
    return process.readAllStandardOutput();
}

QString Python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// A device that accepts a fixed number of bytes and then fails every write.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 limit) : room(limit) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes only part of a write when room runs out. With room for 5, a write of 18 bytes returns
    // 5 and the next one sets the error text and returns -1; with room for 0 the first write
    // already fails.
    qint64 writeData(const char*, qint64 size) override
    {
        if (room <= 0) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        const qint64 taken = qMin(size, room);
        room -= taken;
        return taken;
    }

private:
    qint64 room;
};

} // namespace

// 300000 random bytes hardly shrink, so they fill a 65500-byte buffer several times. Buffers of 7
// bytes with reads of 13 make the device stop and resume zlib thousands of times, at places that
// do not line up.
void TestCmnIOCompressor::roundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("compressible");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("readPiece");
    QTest::newRow("one byte") << 1 << true << 65500 << 4096;
    QTest::newRow("text, document buffer") << 1000000 << true << 65500 << 4096;
    QTest::newRow("random, document buffer") << 300000 << false << 65500 << 100000;
    QTest::newRow("random, tiny buffer") << 50000 << false << 7 << 13;
}

void TestCmnIOCompressor::roundTrip()
{
    QFETCH(int, size);
    QFETCH(bool, compressible);
    QFETCH(int, bufferSize);
    QFETCH(int, readPiece);
    const QByteArray data = Sample(size, compressible);
    const QByteArray stream = Compress(data, bufferSize);
    QVERIFY(!stream.isEmpty());

    // A plain zlib stream: header 78 9C for level 6, and zlib's one-shot inflate reads it whole.
    QCOMPARE(quint8(stream[0]), quint8(0x78));
    // uncompress takes the room from plainSize and puts the produced length there, so the length
    // is checked as well as the bytes.
    QByteArray plain(size, 0);
    uLongf plainSize = uLongf(size);
    QCOMPARE(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                        reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
             Z_OK);
    QCOMPARE(int(plainSize), size);
    QVERIFY(plain == data);

    QBuffer source;
    source.setData(stream);
    CCmnIOCompressor reader(&source, 6, bufferSize);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const QByteArray back = ReadAll(reader, readPiece);
    QVERIFY2(!reader.HasError(), qPrintable(reader.errorString()));
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
    QCOMPARE(reader.State(), ECmnCompressorState::ReadEndOfStream);
    QCOMPARE(reader.bytesAvailable(), qint64(0));
}

void TestCmnIOCompressor::readsStreamMadeByZlib()
{
    const QByteArray data = Sample(200000, true);
    // compressBound is the worst case, so compress2 has enough room. The array is then cut to the
    // reported length, or zero bytes would follow the stream.
    QByteArray stream(int(compressBound(uLong(data.size()))), 0);
    uLongf streamSize = uLongf(stream.size());
    QCOMPARE(compress2(reinterpret_cast<Bytef*>(stream.data()), &streamSize,
                       reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9),
             Z_OK);
    stream.truncate(int(streamSize));

    QBuffer source;
    source.setData(stream);
    // The stream was made at level 9 and the reader is given 6: inflating does not depend on the
    // level.
    CCmnIOCompressor reader(&source, 6, 65500);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(ReadAll(reader, 65536) == data);
    QVERIFY(!reader.HasError());
}

// Another zlib (Python's) must read what the device writes, or documents could not be read elsewhere.
void TestCmnIOCompressor::pythonReadsOurStream()
{
    const QString python = Python();
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const QByteArray data = Sample(300000, true) + Sample(100000, false);
    QString failure;
    // If Compress fails, it hands over an empty array, which Python's decompress rejects, so that
    // error ends up in failure too.
    const QByteArray back = RunPython(
        python, QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))"),
        Compress(data, 65500), &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
}

// Level 0 stores the bytes uncompressed, which takes inflate through a different kind of block
// than the Huffman-coded text of levels 1 and 9.
void TestCmnIOCompressor::readsPythonStream_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("stored blocks") << 0;
    QTest::newRow("fastest") << 1;
    QTest::newRow("best") << 9;
}

void TestCmnIOCompressor::readsPythonStream()
{
    QFETCH(int, level);
    const QString python = Python();
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const QByteArray data = Sample(200000, true) + Sample(70000, false);
    QString failure;
    const QByteArray stream = RunPython(
        python,
        QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), %1))").arg(level),
        data, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QBuffer source;
    source.setData(stream);
    CCmnIOCompressor reader(&source, 6, 65500);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const QByteArray back = ReadAll(reader, 4096);
    QVERIFY2(!reader.HasError(), qPrintable(reader.errorString()));
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
    QCOMPARE(reader.State(), ECmnCompressorState::ReadEndOfStream);
}

void TestCmnIOCompressor::dataStreamOverDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.brw"));
    const QStringList names{QStringLiteral("Bella"), QStringLiteral("Ærø"), QString(5000, QLatin1Char('x'))};
    {
        // The scope destroys the stream, the compressor and the file in that order, so the file is
        // flushed and closed before it is opened again for reading.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        CCmnIOCompressor compressor(&file, 6, 65500);
        QVERIFY(compressor.open(QIODevice::WriteOnly));
        QDataStream out(&compressor);
        out.setVersion(QDataStream::Qt_5_15);
        out << quint32(0xB41D0C) << names << qint64(-7);
        compressor.close();
        QVERIFY2(!compressor.HasError(), qPrintable(compressor.errorString()));
        QVERIFY(file.isOpen());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    CCmnIOCompressor compressor(&file, 6, 65500);
    QVERIFY(compressor.open(QIODevice::ReadOnly));
    QDataStream in(&compressor);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    QStringList readNames;
    qint64 last = 0;
    in >> magic >> readNames >> last;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(magic, quint32(0xB41D0C));
    QCOMPARE(readNames, names);
    QCOMPARE(last, qint64(-7));
}

// A zero-length write must not start a stream: neither header nor trailer may appear.
// emptyDeviceReadsNothing is the reading side of this rule.
void TestCmnIOCompressor::nothingWrittenWritesNothing()
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    CCmnIOCompressor compressor(&target, 6, 65500);
    QVERIFY(compressor.open(QIODevice::WriteOnly));
    QCOMPARE(compressor.write(QByteArray()), qint64(0));
    compressor.close();
    QVERIFY(!compressor.HasError());
    QVERIFY(target.data().isEmpty());
}

// A device without bytes is empty content, not a stream cut short: the read gives 0 instead of -1,
// and the state stays at ReadNotStarted, unlike after a stream read to its end.
void TestCmnIOCompressor::emptyDeviceReadsNothing()
{
    QBuffer source;
    CCmnIOCompressor reader(&source, 6, 65500);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(source.isOpen());
    char c;
    QCOMPARE(reader.read(&c, 1), qint64(0));
    QCOMPARE(reader.State(), ECmnCompressorState::ReadNotStarted);
    QVERIFY(!reader.HasError());
}

// Random data keeps the stream near 100000 bytes, so the inverted bytes 100 to 139 lie well inside
// it. Cutting 2 bytes leaves the content whole but takes half of the 4-byte Adler-32 trailer,
// which still has to count as an early end. The plain text fails at its header: 0x706C leaves 12
// when divided by 31, where a zlib header leaves 0.
void TestCmnIOCompressor::badStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("errorStart");
    const QByteArray good = Compress(Sample(100000, false), 65500);
    QTest::newRow("truncated") << good.left(good.size() / 2)
                               << QStringLiteral("Error reading compressed data: the stream ends early");
    QTest::newRow("trailer missing") << good.left(good.size() - 2)
                                     << QStringLiteral("Error reading compressed data: the stream ends early");
    QByteArray corrupt = good;
    for (int i = 100; i < 140; ++i)
        corrupt[i] = char(~corrupt[i]);
    QTest::newRow("corrupt") << corrupt << QStringLiteral("Internal zlib error when decompressing: ");
    QTest::newRow("not a stream") << QByteArray("plain text, not compressed at all")
                                  << QStringLiteral("Internal zlib error when decompressing: ");
}

void TestCmnIOCompressor::badStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, errorStart);
    QBuffer source;
    source.setData(stream);
    CCmnIOCompressor reader(&source, 6, 4096);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    ReadAll(reader, 1000);
    QVERIFY(reader.HasError());
    QVERIFY2(reader.errorString().startsWith(errorStart), qPrintable(reader.errorString()));
    char c;
    // The error sticks: a later read must fail again, since 0 would pass for an ordinary end of
    // data.
    QCOMPARE(reader.read(&c, 1), qint64(-1));

    // A data stream above the device sees the failure too.
    source.seek(0);
    // The first reader opened source and is still alive, so this one finds it open and reads from
    // the position just set, with a zlib state of its own.
    CCmnIOCompressor again(&source, 6, 4096);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QDataStream in(&again);
    QByteArray block;
    in >> block;
    QVERIFY(in.status() != QDataStream::Ok);
}

// The 65500-byte buffer is larger than the whole source, so the reader can take the trailing bytes
// along with the stream. Once it is gone, source must stand right after the trailer, or the next
// block would lose its start.
void TestCmnIOCompressor::bytesAfterStreamArePushedBack()
{
    const QByteArray data = Sample(5000, true);
    QBuffer source;
    source.setData(Compress(data, 65500) + QByteArray("NEXT BLOCK"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    {
        CCmnIOCompressor reader(&source, 6, 65500);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY(ReadAll(reader, 1024) == data);
    }
    QVERIFY(source.isOpen());
    QCOMPARE(source.readAll(), QByteArray("NEXT BLOCK"));
}

// What is left to read is never more than the bound, which shrinks as the compressed bytes are read.
void TestCmnIOCompressor::readableBytesBound()
{
    // Zeros compress close to deflate's limit of about 1032 to 1, so a bound drawn from the
    // compressed size comes near the true size. The first check accepts 4194304 up to, but not
    // including, 8388608.
    const QByteArray data(4 << 20, '\0');
    QBuffer source;
    source.setData(Compress(data, 65500));
    QVERIFY(source.open(QIODevice::ReadOnly));
    CCmnIOCompressor reader(&source, 6, 65500);
    QCOMPARE(reader.ReadableBytesBound(), qint64(0));
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const qint64 initial = reader.ReadableBytesBound();
    QVERIFY2(initial >= data.size() && initial < 2 * data.size(), qPrintable(QString::number(initial)));
    qint64 left = data.size();
    QByteArray part(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 got = reader.read(part.data(), part.size());
        QVERIFY(got > 0);
        left -= got;
        QVERIFY(reader.ReadableBytesBound() >= left);
    }
    QVERIFY(reader.ReadableBytesBound() < initial);
    // A reader may learn that the stream has ended only when a read finds nothing. After that the
    // bound must be exactly 0 and no longer just an upper limit.
    QCOMPARE(reader.read(part.data(), 1), qint64(0));
    QCOMPARE(reader.ReadableBytesBound(), qint64(0));
}

// ignoreMessage must precede the call that warns, and it fails the test if the message does not
// come, so the texts are checked too. A refused open must leave a closed device closed and the
// compressor usable, which is why the matching mode is tried afterwards.
void TestCmnIOCompressor::rejectsWrongModes()
{
    QBuffer device;
    CCmnIOCompressor compressor(&device, 6, 65500);
    QTest::ignoreMessage(QtWarningMsg, "CCmnIOCompressor::open: CCmnIOCompressor can only be opened in the ReadOnly or WriteOnly modes");
    QVERIFY(!compressor.open(QIODevice::ReadWrite));
    QTest::ignoreMessage(QtWarningMsg, "CCmnIOCompressor::open: CCmnIOCompressor can only be opened in the ReadOnly or WriteOnly modes");
    QVERIFY(!compressor.open(QIODevice::Append));
    QVERIFY(!device.isOpen());

    device.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "CCmnIOCompressor::open: underlying device must be open in one of the ReadOnly or WriteOnly modes");
    QVERIFY(!compressor.open(QIODevice::WriteOnly));

    QVERIFY(compressor.open(QIODevice::ReadOnly));
    QTest::ignoreMessage(QtWarningMsg, "CCmnIOCompressor::open: device already open");
    QVERIFY(!compressor.open(QIODevice::ReadOnly));
}

// The compressor closes a device that its own open had to open, first through close and then
// through the destructor. One that was open beforehand stays open, as dataStreamOverDevice checks.
void TestCmnIOCompressor::managesOnlyDeviceItOpened()
{
    QBuffer device;
    {
        CCmnIOCompressor compressor(&device, 6, 65500);
        QVERIFY(compressor.open(QIODevice::WriteOnly));
        QVERIFY(device.isOpen());
        compressor.write("abc");
        compressor.close();
        QVERIFY(!device.isOpen());
        // The device may be opened again after close.
        QVERIFY(compressor.open(QIODevice::ReadOnly));
        QCOMPARE(compressor.readAll(), QByteArray("abc"));
    }
    QVERIFY(!device.isOpen());

    QFile missing(QStringLiteral("/nonexistent-folder/doc.brw"));
    CCmnIOCompressor compressor(&missing, 6, 65500);
    QVERIFY(!compressor.open(QIODevice::ReadOnly));
    QVERIFY(compressor.errorString().startsWith(QStringLiteral("Error opening underlying device: ")));
}

void TestCmnIOCompressor::failedFinalFlushIsReported()
{
    const QByteArray data = Sample(100000, false);
    // Header and trailer alone are 2 + 4 = 6 bytes, so the stream fits in neither 0 nor 5. With 5
    // the device takes a part first, and that short write must not pass for success.
    for (qint64 limit : {qint64(0), qint64(5)}) {
        LimitedDevice device(limit);
        device.open(QIODevice::WriteOnly);
        CCmnIOCompressor compressor(&device, 6, 65500);
        QVERIFY(compressor.open(QIODevice::WriteOnly));
        compressor.write(data.left(10)); // held inside zlib until the final flush
        compressor.close();
        QVERIFY(compressor.HasError());
        QCOMPARE(compressor.errorString(), QStringLiteral("Error writing to underlying device: disk full"));
        // Opening again clears the old error, although the device still has no room.
        QVERIFY(compressor.open(QIODevice::WriteOnly));
        QVERIFY(!compressor.HasError());
        compressor.close();
    }
    LimitedDevice device(1000);
    device.open(QIODevice::WriteOnly);
    // A 4096-byte buffer fills many times over 100000 random bytes, so the room runs out during
    // write itself. The result is -1 and not a partial count, although the device took 1000 bytes.
    CCmnIOCompressor compressor(&device, 6, 4096);
    QVERIFY(compressor.open(QIODevice::WriteOnly));
    QCOMPARE(compressor.write(data), qint64(-1));
    QVERIFY(compressor.HasError());
    QCOMPARE(compressor.write(data), qint64(-1));
    // Closing must keep the error, or a caller that checks only afterwards would miss it.
    compressor.close();
    QVERIFY(compressor.HasError());
}

// A file buffers what it is given, so a full disk shows only when the compressor closes the file it
// opened itself; that late failure must not pass for a successful save.
void TestCmnIOCompressor::failedFileFlushOnCloseIsReported()
{
    QFile full(QStringLiteral("/dev/full"));
    if (!full.exists())
        QSKIP("this system has no /dev/full");
    CCmnIOCompressor compressor(&full, 6, 65500);
    QVERIFY(compressor.open(QIODevice::WriteOnly));
    // The bytes are still held in memory, so the write succeeds; the close below is what pushes
    // them to the device.
    QCOMPARE(compressor.write("Bella"), qint64(5));
    compressor.close();
    QVERIFY(!full.isOpen());
    QVERIFY(compressor.HasError());
    QVERIFY2(compressor.errorString().startsWith(QStringLiteral("Error writing to underlying device: ")),
             qPrintable(compressor.errorString()));
}

// This main needs no display. The .moc include is required because the Q_OBJECT class is declared
// in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestCmnIOCompressor)
#include "tst_iocompressor.moc"
