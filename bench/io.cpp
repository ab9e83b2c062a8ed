// Speed of the data-exchange base: reading and splitting a large CSV file through the line reader,
// beside a plain loop over the same bytes, and compressing and decompressing through the compressing
// device, beside zlib called directly on the same bytes.
#include "CmnCsvFormat.h"
#include "CmnIOCompressor.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

constexpr int kPiece = 65536;    // size of the caller's reads and writes
constexpr int kBufferSize = 65500; // the document file's compressor buffer

// Ends the process with status 1, so a wrong result stops the bench before its figure is printed;
// [[noreturn]] lets callers go on without an else branch.
[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "bench_io: %s\n", what);
    std::exit(1);
}

void Print(const char* name, double value)
{
    // Three decimals, so a time below half a millisecond prints as 0.000.
    std::printf("%s=%.3f\n", name, value);
}

// Builds a row from its index alone, so every run sees the same bytes. Row 0 is
// HBA1000000,HBA1000000,HBB2000000,F,2010-01-10,"Smith, John",10.00: seven fields and six
// separating commas, plus a seventh comma inside the quotes on each fourth row. ReadAndSplit and
// RawByteLoop check their counts against these numbers, so a change of the columns must be carried
// over to both.
QByteArray CsvRow(int i)
{
    static const char* const names[] = {"Smith, John", "O'Brien's Lad", "Bella of Ardmore Hall", "Max von Kessel"};
    return QByteArray("HBA") + QByteArray::number(1000000 + i) + ",HBA" + QByteArray::number(1000000 + i / 3) + ",HBB"
        + QByteArray::number(2000000 + i / 5) + (i % 2 ? ",M," : ",F,") + "20" + QByteArray::number(10 + i % 10)
        + "-0" + QByteArray::number(1 + i % 9) + "-1" + QByteArray::number(i % 10) + ",\"" + names[i % 4]
        + "\"," + QByteArray::number(10 + (i % 900) / 10.0, 'f', 2) + "\n";
}

void WriteCsvFile(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Die("cannot write the CSV file");
    for (int i = 0; i < rows; ++i)
        file.write(CsvRow(i));
    // QFile buffers writes, so the last rows may reach the system only here; a failure is caught
    // before anything is timed.
    if (!file.flush())
        Die("cannot write the CSV file");
}

// The clock covers opening the file and the reader as well as the splitting. The field count is
// checked after it stops: 50,000 rows must give 350,000 fields, which also fails if the quoted
// comma in "Smith, John" is taken for a separator.
double ReadAndSplit(const QString& path, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Die("cannot read the CSV file");
    CmnTextEncoding encoding;
    encoding.codec = QStringLiteral("UTF-8");
    encoding.lineEnd = QStringLiteral("LF");
    CmnCsvFormat format;
    format.SetCommaSeparated(true);
    CmnTextLineReader reader;
    if (!reader.Open(encoding, &file).isEmpty())
        Die("cannot open the line reader");
    qint64 fields = 0;
    while (reader.HasMoreData())
        fields += format.SplitLine(reader.ReadLine()).size();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (reader.HasError() || fields != qint64(rows) * 7)
        Die("the CSV file did not read back as written");
    return seconds;
}

double RawByteLoop(const QString& path, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Die("cannot read the CSV file");
    QByteArray chunk(kPiece, 0);
    qint64 lineEnds = 0, separators = 0;
    for (;;) {
        // Zero at the end of the file and -1 on an error both leave the loop; the counts below
        // tell a broken read from a complete one.
        const qint64 got = file.read(chunk.data(), kPiece);
        if (got <= 0)
            break;
        const char* bytes = chunk.constData();
        for (qint64 i = 0; i < got; ++i) {
            lineEnds += bytes[i] == '\n';
            separators += bytes[i] == ',';
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Commas are counted without regard to quotes, so four rows give 25 rather than 24 and only a
    // lower bound holds. Using both counts here also keeps the loop from being optimised away.
    if (lineEnds != rows || separators < qint64(rows) * 6)
        Die("the raw loop miscounted");
    return seconds;
}

QByteArray Payload(qint64 size)
{
    QByteArray data;
    data.reserve(int(size));
    for (int i = 0; data.size() < size; ++i)
        data.append(CsvRow(i));
    // The last row may be cut in the middle, which does no harm as the payload is only compressed
    // and compared, never split.
    data.truncate(int(size));
    return data;
}

// Leaves the compressed bytes in stream, which main later feeds to both decompressors. Half the
// payload's size is reserved before the clock starts, so the buffer's growth stays out of the time
// while the output fits in that.
double DeviceDeflate(const QByteArray& data, QByteArray& stream)
{
    stream.clear();
    stream.reserve(data.size() / 2);
    QBuffer target(&stream);
    QElapsedTimer timer;
    timer.start();
    target.open(QIODevice::WriteOnly);
    CCmnIOCompressor compressor(&target, 6, kBufferSize);
    if (!compressor.open(QIODevice::WriteOnly))
        Die("cannot open the compressor for writing");
    for (qint64 pos = 0; pos < data.size(); pos += kPiece)
        compressor.write(data.constData() + pos, qMin<qint64>(kPiece, data.size() - pos));
    // Closing belongs to the measured work, as deflateEnd does in ZlibDeflate, and HasError is
    // asked only afterwards so that a failure while closing counts too.
    compressor.close();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (compressor.HasError())
        Die("compressing failed");
    return seconds;
}

// The counterpart of DeviceDeflate, with the same level, piece size and buffer size, so that the
// difference between the two times is the device's own cost.
double ZlibDeflate(const QByteArray& data, QByteArray& stream)
{
    stream.clear();
    stream.reserve(data.size() / 2);
    QByteArray out(kBufferSize, 0);
    QElapsedTimer timer;
    timer.start();
    // Zeroed members make zlib use its default allocator.
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        Die("deflateInit failed");
    int result = Z_OK;
    for (qint64 pos = 0; result != Z_STREAM_END;) {
        const qint64 piece = qMin<qint64>(kPiece, data.size() - pos);
        // The last piece must carry Z_FINISH, or the stream gets no end. With 16 MiB that is the
        // 256th piece: 16,711,680 + 65,536 reaches 16,777,216. Empty data finishes in its first
        // round.
        const int flush = pos + piece >= data.size() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + pos));
        z.avail_in = uInt(piece);
        // A full output buffer may mean more is pending, so deflate is called again until it
        // leaves room; only then is the piece used up and pos may advance. After Z_FINISH the loop
        // goes on until Z_STREAM_END.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = kBufferSize;
            result = deflate(&z, flush);
            stream.append(out.constData(), kBufferSize - int(z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        pos += piece;
    }
    deflateEnd(&z);
    return timer.nsecsElapsed() / 1e9;
}

// data must already have the expected size: it is both the room for the output and the length
// checked at the end.
double DeviceInflate(const QByteArray& stream, QByteArray& data)
{
    QBuffer source;
    source.setData(stream);
    char* out = data.data();
    qint64 total = 0;
    QElapsedTimer timer;
    timer.start();
    CCmnIOCompressor compressor(&source, 6, kBufferSize);
    if (!compressor.open(QIODevice::ReadOnly))
        Die("cannot open the compressor for reading");
    for (;;) {
        // Once data is full the request shrinks to 0 bytes and the loop ends.
        const qint64 got = compressor.read(out + total, qMin<qint64>(kPiece, data.size() - total));
        if (got <= 0)
            break;
        total += got;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (compressor.HasError() || total != data.size())
        Die("decompressing through the device failed");
    return seconds;
}

double ZlibInflate(const QByteArray& stream, QByteArray& data)
{
    QByteArray in(kBufferSize, 0);
    char* out = data.data();
    qint64 total = 0, consumed = 0;
    QElapsedTimer timer;
    timer.start();
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        Die("inflateInit failed");
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // Refills only when zlib has used up the previous piece; avail_in starts at 0, so the
        // first round fills it too.
        if (z.avail_in == 0) {
            const int piece = int(qMin<qint64>(kBufferSize, stream.size() - consumed));
            // The input ran out before the stream's end; the size check below catches missing
            // output.
            if (piece <= 0)
                break;
            std::memcpy(in.data(), stream.constData() + consumed, size_t(piece));
            consumed += piece;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(piece);
        }
        z.next_out = reinterpret_cast<Bytef*>(out + total);
        // With data full this is 0, yet inflate can still read the stream's trailer and return
        // Z_STREAM_END. A stream holding more than data can take ends in Z_BUF_ERROR and so in
        // Die.
        z.avail_out = uInt(qMin<qint64>(kPiece, data.size() - total));
        const uInt room = z.avail_out;
        result = inflate(&z, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            Die("zlib inflate failed");
        total += room - z.avail_out;
    }
    inflateEnd(&z);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (total != data.size())
        Die("zlib inflate produced the wrong size");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int rows = quick ? 50000 : 1000000;
    const qint64 payloadSize = quick ? 16 * 1024 * 1024 : 300 * 1024 * 1024;

    // Removes the folder with the CSV file when main returns, so it has to outlive the readers.
    QTemporaryDir dir;
    if (!dir.isValid())
        Die("cannot make a temporary folder");
    const QString csvPath = dir.filePath(QStringLiteral("herd.csv"));
    WriteCsvFile(csvPath, rows);
    RawByteLoop(csvPath, rows); // warms the file cache for both readers
    // Larger than any real time, so the first run replaces it.
    double csvSeconds = 1e30, rawSeconds = 1e30;
    for (int run = 0; run < 2; ++run) {
        csvSeconds = qMin(csvSeconds, ReadAndSplit(csvPath, rows));
        rawSeconds = qMin(rawSeconds, RawByteLoop(csvPath, rows));
    }
    Print("csv_read_split_seconds", csvSeconds);
    Print("raw_byte_loop_seconds", rawSeconds);
    Print("csv_vs_raw_ratio", csvSeconds / qMax(rawSeconds, 1e-9));

    // The machine is shared: each figure is the best of interleaved runs.
    const QByteArray data = Payload(payloadSize);
    QByteArray deviceStream, zlibStream;
    double deflateSeconds = 1e30, zlibDeflateSeconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        deflateSeconds = qMin(deflateSeconds, DeviceDeflate(data, deviceStream));
        zlibDeflateSeconds = qMin(zlibDeflateSeconds, ZlibDeflate(data, zlibStream));
    }
    Print("deflate_seconds", deflateSeconds);
    Print("zlib_deflate_seconds", zlibDeflateSeconds);
    zlibStream.clear();

    QByteArray back(data.size(), 0);
    double inflateSeconds = 1e30, zlibInflateSeconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        // Wipes the previous result, so that stale but correct bytes cannot pass the comparison
        // below.
        back.fill(0);
        inflateSeconds = qMin(inflateSeconds, DeviceInflate(deviceStream, back));
        if (back != data)
            Die("the device inflated different bytes");
        back.fill(0);
        // Reads the device's stream, not zlib's own, so both decompressors get the same input and
        // the device's output is shown to be readable by plain zlib.
        zlibInflateSeconds = qMin(zlibInflateSeconds, ZlibInflate(deviceStream, back));
        if (back != data)
            Die("zlib inflated different bytes");
    }
    Print("inflate_seconds", inflateSeconds);
    Print("zlib_inflate_seconds", zlibInflateSeconds);
    return 0;
}
