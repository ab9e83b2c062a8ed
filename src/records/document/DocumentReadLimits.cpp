/*
 * Checks the lengths that a document stream declares before memory is allocated for them, and
 * reads texts, byte arrays and integers through those checks. A declared length passes through
 * Declare, which compares its stream bytes with what the device can still deliver and then has
 * Charge take its memory from one budget shared by the whole load. A failed check sets the
 * stream's status, and since Declare refuses a stream that is not Ok, one failure carries over to
 * the reads after it.
 */
#include "DocumentReadLimits.h"

#include "DocumentFieldReader.h"

#include "CmnIOCompressor.h"
#include "CmnReadAheadDevice.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QtEndian>

#include <limits>

namespace {

// Shorter declarations are only charged: asking the device what is left costs a system call, and the
// memory they take is bounded by the charge.
constexpr quint64 kStreamCheckBytes = 64 * 1024;
// What the allocator and Qt's shared-data header add to a text or byte array.
constexpr quint64 kArrayOverhead = 48;
constexpr quint32 kNullLength = CDocumentReadLimits::NullTextLength;

} // namespace

CDocumentReadLimits::CDocumentReadLimits(QIODevice* device, quint64 memory) : device(device), memoryLeft(memory) {}

quint64 CDocumentReadLimits::StreamBytesLeft() const
{
    if (const auto* compressor = qobject_cast<const CCmnIOCompressor*>(device))
        return quint64(compressor->ReadableBytesBound());
    if (const auto* readAhead = qobject_cast<const CCmnReadAheadDevice*>(device))
        return quint64(readAhead->ReadableBytesBound());
    // A negative answer is raised to 0 first, since cast to unsigned it would turn into a huge
    // number of bytes left.
    if (device && !device->isSequential())
        return quint64(qMax<qint64>(device->bytesAvailable(), 0));
    // With no device, or a sequential one of another kind, nothing is known of the rest: the
    // stream check then passes and the memory charge alone limits the read.
    return std::numeric_limits<quint64>::max();
}

bool CDocumentReadLimits::Charge(QDataStream& stream, quint64 bytes)
{
    if (bytes > memoryLeft) {
        outOfMemory = true;
        // Emptying the budget makes later charges fail too, even a small one that would still have
        // fitted.
        memoryLeft = 0;
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    memoryLeft -= bytes;
    return true;
}

bool CDocumentReadLimits::Declare(QDataStream& stream, quint64 streamBytes, quint64 memoryBytes)
{
    if (stream.status() != QDataStream::Ok)
        return false;
    // A declaration of 65536 bytes skips the device, one of 65537 asks it.
    if (streamBytes > kStreamCheckBytes && streamBytes > StreamBytesLeft()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return Charge(stream, memoryBytes);
}

bool CDocumentReadLimits::ReadCount(QDataStream& stream, quint32& count, quint64 entryStreamBytes,
                                    quint64 entryMemoryBytes)
{
    count = 0;
    stream >> count;
    // The products are formed in 64 bits: a count of 3,000,000,000 entries of 4 bytes gives
    // 12,000,000,000 instead of wrapping.
    return Declare(stream, count * entryStreamBytes, count * entryMemoryBytes);
}

bool CDocumentReadLimits::ReadTextLength(QDataStream& stream, quint32& length)
{
    // A million identifiers are read one after the other: through the reader, not the stream's calls.
    CDocumentFieldReader reader(stream);
    length = 0;
    reader >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Neither a null nor an empty text is charged, as no characters follow it.
    if (length == kNullLength || length == 0)
        return true;
    // Characters take two bytes each, so an odd length cannot belong to a text.
    if (length % 2) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return Declare(stream, length, length + kArrayOverhead);
}

bool CDocumentReadLimits::Read(QDataStream& stream, QString& text)
{
    text.clear();
    quint32 length = 0;
    if (!ReadTextLength(stream, length))
        return false;
    if (length == kNullLength)
        return true;
    if (length == 0) {
        text = QString(QLatin1String("")); // empty, not null, as Qt reads it
        return true;
    }
    text.resize(int(length / 2));
    auto* data = reinterpret_cast<char*>(text.data());
    CDocumentFieldReader reader(stream);
    if (!reader.ReadBlock(data, int(length))) {
        text.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    // The conversion runs in place, source and target being the same characters.
    if (stream.byteOrder() == QDataStream::BigEndian)
        qFromBigEndian<quint16>(data, length / 2, data);
    else
        qFromLittleEndian<quint16>(data, length / 2, data);
    return true;
}

bool CDocumentReadLimits::Read(QDataStream& stream, QByteArray& bytes)
{
    bytes.clear();
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (length == kNullLength)
        return true;
    // Unlike an empty text, an empty array goes through the charge and costs the 48 bytes of
    // overhead.
    if (!Declare(stream, length, length + kArrayOverhead))
        return false;
    bytes.resize(int(length));
    if (stream.readRawData(bytes.data(), int(length)) != int(length)) {
        bytes.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

bool CDocumentReadLimits::Read(QDataStream& stream, qint64& value)
{
    CDocumentFieldReader reader(stream);
    reader >> value;
    return reader.Ok();
}
