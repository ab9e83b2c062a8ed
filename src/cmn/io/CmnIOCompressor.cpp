/*
 * Presents a zlib, gzip or raw deflate stream as a one-way QIODevice over another device: reading
 * inflates what that device delivers, writing deflates into it. open prepares zlib for one
 * direction, readData and writeData move the data through one buffer of compressed bytes, and
 * close ends the stream and releases zlib. The state tells how far the stream has come; once it is
 * Error, reads and writes fail until the device is opened anew. Output is complete only after
 * close, which writes what zlib still holds.
 */
#include "CmnIOCompressor.h"

#include <QByteArray>
#include <QFileDevice>
#include <QtGlobal>
#include <limits>
#include <new>
#include <zlib.h>

namespace {

// zlib counts bytes in uInt; larger requests are served in parts.
constexpr qint64 kMaxZlibChunk = qint64(1) << 30;
// Deflate codes a run of 258 bytes in no less than two bits, so one compressed byte inflates to at most
// 1032 bytes; inflate may also hold up to a window of output it has not handed out yet.
constexpr qint64 kMaxInflateRatio = 1032;
constexpr qint64 kInflatePendingBytes = 64 * 1024;

// zlib takes the wrapper from the window bits: 15 is the largest window with a zlib header, 16
// more (31) selects gzip, and a negative value means raw data without header or checksum.
int WindowBits(ECmnCompressorStreamFormat format)
{
    switch (format) {
    case ECmnCompressorStreamFormat::GzipFormat:
        return 31;
    case ECmnCompressorStreamFormat::RawDeflateFormat:
        return -15;
    case ECmnCompressorStreamFormat::ZlibFormat:
        break;
    }
    return 15;
}

} // namespace

struct CCmnIOCompressor::Private
{
    CCmnIOCompressor* owner = nullptr;
    QIODevice* device = nullptr;
    // True when open had to open the device itself; only then does close close it.
    bool manageDevice = false;
    // Holds zlib's memory from a successful open until close.
    z_stream zstream;
    int compressionLevel = 6;
    int bufferSize = 65500;
    QByteArray buffer;
    ECmnCompressorState state = ECmnCompressorState::Closed;
    ECmnCompressorStreamFormat streamFormat = ECmnCompressorStreamFormat::ZlibFormat;
    // The text of the last failure, kept apart from the device's own, which closing clears.
    QString errorText;
    // Has a meaning in the Error state only; Fail resets it.
    bool outOfMemory = false;

    void Fail(const QString& text)
    {
        state = ECmnCompressorState::Error;
        outOfMemory = false;
        errorText = text;
        owner->setErrorString(text);
    }

    // Sets no text that needs memory.
    void FailOutOfMemory() noexcept
    {
        state = ECmnCompressorState::Error;
        outOfMemory = true;
        // The literal lives in static data and assigning it only shares it, so this works inside a
        // handler of bad_alloc.
        static const QString text = QStringLiteral("Out of memory");
        errorText = text;
        owner->setErrorString(text);
    }

    void FailZlib(const QString& prefix, int code)
    {
        const char* message = zError(code);
        if (message && *message)
            Fail(prefix + QString::fromLatin1(message));
        else
            Fail(prefix + QStringLiteral(" Unknown error, code ") + QString::number(code));
        // Has to follow Fail, which clears the flag.
        outOfMemory = code == Z_MEM_ERROR;
    }

    // Writes the produced bytes to the underlying device; a failure is an error of the compressor.
    bool WriteOut(qint64 count)
    {
        const char* data = buffer.constData();
        while (count > 0) {
            // The device may take fewer bytes than offered; the loop offers the rest again.
            const qint64 written = device->write(data, count);
            if (written < 0) {
                Fail(QStringLiteral("Error writing to underlying device: ") + device->errorString());
                return false;
            }
            data += written;
            count -= written;
        }
        // Set for a count of 0 too: deflate may keep small input to itself and produce nothing
        // yet, and close needs this state to know that a final flush is due.
        state = ECmnCompressorState::WriteBytesWritten;
        return true;
    }

    void FinalFlush()
    {
        zstream.next_in = nullptr;
        zstream.avail_in = 0;
        int result = Z_OK;
        // Z_FINISH is repeated with an emptied buffer until zlib reports the end of the stream:
        // with a buffer of 100 bytes and 250 still to come, the rounds write 100, 100 and 50.
        do {
            zstream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zstream.avail_out = uInt(bufferSize);
            result = deflate(&zstream, Z_FINISH);
            if (result != Z_OK && result != Z_STREAM_END) {
                FailZlib(QStringLiteral("Internal zlib error when compressing: "), result);
                return;
            }
            if (!WriteOut(bufferSize - qint64(zstream.avail_out)))
                return;
        } while (result != Z_STREAM_END);
        state = ECmnCompressorState::WriteNothingWritten;
    }
};

// Keeps only a pointer to the device, which closing still uses, so the device has to outlive an
// open compressor.
CCmnIOCompressor::CCmnIOCompressor(QIODevice* device, int compressionLevel, int bufferSize)
    : d(new Private)
{
    d->owner = this;
    d->device = device;
    d->compressionLevel = compressionLevel;
    // With at least one byte of buffer, each round of the zlib loops has room for output or input.
    d->bufferSize = qMax(bufferSize, 1);
    d->buffer.resize(d->bufferSize);
    d->zstream = z_stream();
    // Null functions select zlib's own allocation; the init calls in open read these fields.
    d->zstream.zalloc = nullptr;
    d->zstream.zfree = nullptr;
    d->zstream.opaque = nullptr;
}

CCmnIOCompressor::~CCmnIOCompressor()
{
    // Needed here, as the destructor of QIODevice can no longer reach this class's close.
    close();
}

ECmnCompressorState CCmnIOCompressor::State() const
{
    return d->state;
}

bool CCmnIOCompressor::HasError() const
{
    return d->state == ECmnCompressorState::Error;
}

bool CCmnIOCompressor::OutOfMemory() const
{
    return HasError() && d->outOfMemory;
}

bool CCmnIOCompressor::open(OpenMode mode)
{
    if (isOpen()) {
        qWarning("CCmnIOCompressor::open: device already open");
        return false;
    }
    const bool reading = mode & ReadOnly;
    const bool writing = mode & WriteOnly;
    // Equal means both or neither: one z_stream serves a single direction, so ReadWrite is
    // refused.
    if (reading == writing) {
        qWarning("CCmnIOCompressor::open: CCmnIOCompressor can only be opened in the ReadOnly or WriteOnly modes");
        return false;
    }
    if (!d->device) {
        d->Fail(QStringLiteral("Error opening underlying device: no device"));
        return false;
    }
    if (d->device->isOpen()) {
        d->manageDevice = false;
        const OpenMode deviceMode = d->device->openMode();
        if ((reading && !(deviceMode & ReadOnly)) || (writing && !(deviceMode & WriteOnly))) {
            qWarning("CCmnIOCompressor::open: underlying device must be open in one of the ReadOnly or WriteOnly modes");
            return false;
        }
    } else {
        d->manageDevice = true;
        if (!d->device->open(mode)) {
            d->Fail(QStringLiteral("Error opening underlying device: ") + d->device->errorString());
            return false;
        }
    }

    // errorText may keep an older message, since close brings it back only in the Error state.
    setErrorString(QString());
    const int windowBits = WindowBits(d->streamFormat);
    d->zstream.next_in = nullptr;
    d->zstream.avail_in = 0;
    int result;
    if (reading) {
        d->state = ECmnCompressorState::ReadNotStarted;
        result = inflateInit2(&d->zstream, windowBits);
    } else {
        d->state = ECmnCompressorState::WriteNothingWritten;
        result = deflateInit2(&d->zstream, d->compressionLevel, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    }
    if (result != Z_OK) {
        d->FailZlib(QStringLiteral("Internal zlib error: "), result);
        // A device that the caller had opened stays open after the failure.
        if (d->manageDevice)
            d->device->close();
        return false;
    }
    // Comes last, so that isOpen is true only while zlib is initialised; close relies on this
    // before it calls inflateEnd or deflateEnd.
    return QIODevice::open(mode);
}

void CCmnIOCompressor::close()
{
    if (!isOpen())
        return;
    const bool failedBefore = HasError();
    const bool reading = openMode() & ReadOnly;
    // The final flush and the underlying device allocate: memory running out there fails the stream, and
    // the rest of the closing still runs, so that a destructor never throws.
    try {
        // A writer that received no bytes is still in WriteNothingWritten and puts nothing into
        // the device, not even a header. After an error no flush is tried.
        if (!reading && d->state == ECmnCompressorState::WriteBytesWritten)
            d->FinalFlush();
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
    }
    if (reading) {
        inflateEnd(&d->zstream);
        // A failed read stays visible after closing.
        if (!failedBefore)
            d->state = ECmnCompressorState::ReadNotStarted;
    } else {
        deflateEnd(&d->zstream);
    }
    try {
        if (d->manageDevice) {
            d->device->close();
            // A file flushes its own buffer on close; a failure there loses the end of the stream.
            auto* file = qobject_cast<QFileDevice*>(d->device);
            // An earlier failure keeps its own text, as it came first.
            if (file && file->error() != QFileDevice::NoError && !HasError())
                d->Fail(QStringLiteral("Error writing to underlying device: ") + file->errorString());
        }
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
    }
    try {
        QIODevice::close();
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
    }
    if (HasError())
        setErrorString(d->errorText);
}

qint64 CCmnIOCompressor::ReadableBytesBound() const
{
    if (!isOpen() || !(openMode() & ReadOnly))
        return 0;
    // Bytes already inflated into QIODevice's own buffer count as they are, without the ratio.
    const qint64 buffered = QIODevice::bytesAvailable();
    if (d->state == ECmnCompressorState::ReadEndOfStream || d->state == ECmnCompressorState::Error)
        return buffered;
    // A sequential device cannot tell how much is still to come, so there is no bound to give.
    if (d->device->isSequential())
        return std::numeric_limits<qint64>::max();
    // Includes input already taken from the device but not yet inflated. With 1000 such bytes in
    // all and nothing buffered, the bound is 1000 * 1032 + 65536 = 1097536.
    const qint64 compressed = d->device->bytesAvailable() + qint64(d->zstream.avail_in);
    return buffered + compressed * kMaxInflateRatio + kInflatePendingBytes;
}

// Gives 1 or 0, not a size, because the inflated length is unknown before inflating. Inside the
// stream it is 1 even if the next read turns out to bring only the end.
qint64 CCmnIOCompressor::bytesAvailable() const
{
    if (!isOpen() || !(openMode() & ReadOnly))
        return 0;
    qint64 count = QIODevice::bytesAvailable();
    switch (d->state) {
    case ECmnCompressorState::ReadNotStarted:
        count += d->device->bytesAvailable();
        break;
    case ECmnCompressorState::ReadInStream:
        count += 1;
        break;
    default:
        break;
    }
    return count > 0 ? 1 : 0;
}

// Inflates until the request is filled, the device has nothing more for now, or the stream ends. 0
// means the end or no data yet, -1 a failure.
qint64 CCmnIOCompressor::readData(char* data, qint64 maxSize)
{
    if (d->state == ECmnCompressorState::ReadEndOfStream)
        return 0;
    if (d->state == ECmnCompressorState::Error)
        return -1;
    if (maxSize <= 0)
        return 0;

    z_stream& z = d->zstream;
    const qint64 room = qMin(maxSize, kMaxZlibChunk);
    z.next_out = reinterpret_cast<Bytef*>(data);
    z.avail_out = uInt(room);
    // inflate lowers avail_out as it writes: a room of 4096 with 1096 left means 3000 bytes
    // produced.
    auto produced = [&]() { return room - qint64(z.avail_out); };

    int result = Z_OK;
    do {
        // Input left over from the previous call is used up first. next_in points into the buffer
        // between calls, so the buffer must stay untouched while reading.
        if (z.avail_in == 0) {
            const qint64 got = d->device->read(d->buffer.data(), d->bufferSize);
            if (got < 0) {
                d->Fail(QStringLiteral("Error reading data from underlying device: ") + d->device->errorString());
                // Bytes inflated before the failure are still handed out; the Error state makes
                // the next call return -1.
                return produced() > 0 ? produced() : -1;
            }
            if (got == 0) {
                // Without a first byte there is no stream to be truncated, so an empty device
                // reads as empty and not as an error.
                if (d->state != ECmnCompressorState::ReadInStream)
                    return 0;
                // A file that ends inside the stream is truncated; a sequential device may still deliver more.
                if (!d->device->isSequential() && d->device->atEnd()) {
                    d->Fail(QStringLiteral("Error reading compressed data: the stream ends early (truncated file)"));
                    return produced() > 0 ? produced() : -1;
                }
                return produced();
            }
            d->state = ECmnCompressorState::ReadInStream;
            z.next_in = reinterpret_cast<Bytef*>(d->buffer.data());
            z.avail_in = uInt(got);
        }
        result = inflate(&z, Z_SYNC_FLUSH);
        if (result == Z_BUF_ERROR)
            return produced();
        if (result != Z_OK && result != Z_STREAM_END) {
            d->FailZlib(QStringLiteral("Internal zlib error when decompressing: "), result);
            return -1;
        }
        // Unused input waits for the next call. The end of the stream is let through even with a
        // full output, so that the steps after the loop are not missed.
        if (z.avail_out == 0 && result != Z_STREAM_END)
            return room;
    } while (result != Z_STREAM_END);

    d->state = ECmnCompressorState::ReadEndOfStream;
    // Whatever follows the stream belongs to the next reader of the underlying device.
    for (uInt i = z.avail_in; i > 0; --i)
        d->device->ungetChar(char(z.next_in[i - 1]));
    // The surplus has gone back last byte first, because ungetChar puts each byte in front of the
    // next read: "AB" is returned as B, then A.
    z.avail_in = 0;
    return produced();
}

// Returns the full size or -1, without partial counts. Success does not mean that the bytes have
// reached the device, as zlib may hold them until later writes or close.
qint64 CCmnIOCompressor::writeData(const char* data, qint64 size)
{
    if (size < 1)
        return 0;
    if (d->state == ECmnCompressorState::Error)
        return -1;

    z_stream& z = d->zstream;
    qint64 left = size;
    while (left > 0) {
        // A request of 2.5 GiB goes through in parts of 1, 1 and 0.5 GiB.
        const qint64 part = qMin(left, kMaxZlibChunk);
        // zlib may declare next_in without const; deflate only reads from it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(part);
        // A completely filled buffer may hide more output, so deflate is called again; room left
        // over shows that the whole part was consumed and that data may advance.
        do {
            z.next_out = reinterpret_cast<Bytef*>(d->buffer.data());
            z.avail_out = uInt(d->bufferSize);
            const int result = deflate(&z, Z_NO_FLUSH);
            // A buffer error only means that there was nothing to do after an exactly filled buffer.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                d->FailZlib(QStringLiteral("Internal zlib error when compressing: "), result);
                return -1;
            }
            if (!d->WriteOut(d->bufferSize - qint64(z.avail_out)))
                return -1;
        } while (z.avail_out == 0);
        data += part;
        left -= part;
    }
    return size;
}
