#pragma once

#include "CmnDate.h"
#include "CmnReadAheadDevice.h"

#include <QDataStream>
#include <QtEndian>

#include <cstring>
#include <type_traits>

// Reads a document's integer fields and blocks as the data stream does, but straight out of the piece at hand
// when the stream reads a read-ahead device: at a million records the stream's calls per field took longer
// than the rest of the load. Other values go through the stream, which reads on from the same place.
class CDocumentFieldReader
{
public:
    explicit CDocumentFieldReader(QDataStream& stream)
        : stream(stream),
          device(stream.byteOrder() == QDataStream::BigEndian
                     ? qobject_cast<CCmnReadAheadDevice*>(stream.device())
                     : nullptr)
    {
    }

    template <typename T>
    CDocumentFieldReader& operator>>(T& value)
    {
        static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value, "integers only");
        if (device && device->ReadHeld(&value, sizeof value))
            value = qFromBigEndian(value);
        else
            stream >> value;
        return *this;
    }

    // A floating-point value as the stream reads it: at the document's double precision through the piece at
    // hand, narrowed for a float.
    template <typename T>
    CDocumentFieldReader& ReadFloating(T& value)
    {
        static_assert(std::is_floating_point<T>::value, "floating point only");
        if (stream.floatingPointPrecision() != QDataStream::DoublePrecision) {
            stream >> value;
            return *this;
        }
        quint64 bits = 0;
        *this >> bits;
        double wide;
        std::memcpy(&wide, &bits, sizeof wide);
        value = T(wide);
        return *this;
    }

    // A date in its stream form; a form the writer never produces marks the stream corrupt.
    bool ReadDate(CCmnDate& date)
    {
        if (date.ReadFrom(*this))
            return true;
        stream.resetStatus();
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }

    // size bytes as they stand; false when the stream ended before them.
    bool ReadBlock(void* data, int size)
    {
        return (device && device->ReadHeld(data, size))
            || stream.readRawData(static_cast<char*>(data), size) == size;
    }

    bool Ok() const { return stream.status() == QDataStream::Ok; }

    QDataStream& stream;

private:
    CCmnReadAheadDevice* device;
};
