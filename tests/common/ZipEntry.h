/*
 * Looks up the end record from the back of the archive, follows it to the central directory, walks
 * that to the wanted name and unpacks the data whole; an absent entry and a failed inflate both
 * give an empty array.
 */
#pragma once

// Reads the documents the program zips (Open Document text) back in the tests, as Qt has no public reader.

#include <QByteArray>

#include <zlib.h>

// The uncompressed bytes of one entry of a zip archive, read through its central directory.
inline QByteArray ZipEntry(const QByteArray& zip, const QByteArray& name)
{
    // Little-endian: bytes 34 12 give 0x1234. The quint8 cast keeps bytes from 0x80 up from
    // turning negative.
    auto u16 = [&](int at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return QByteArray();
    int at = int(u32(end + 16));
    for (int i = 0; i < u16(end + 10) && at + 46 <= zip.size(); ++i) {
        const int nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) == name) {
            const int method = u16(at + 10);
            const int compressed = int(u32(at + 20));
            const int size = int(u32(at + 24));
            const int local = int(u32(at + 42));
            // The local header has its own name and extra lengths, which may differ from the
            // central ones: at 0 with an 8-byte name and no extra, data starts at 38.
            const int data = local + 30 + u16(local + 26) + u16(local + 28);
            const QByteArray packed = zip.mid(data, compressed);
            if (method == 0)
                return packed;
            QByteArray out(size, '\0');
            z_stream stream{};
            // Negative window bits mean raw deflate, as zip entries carry no zlib header.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
                return QByteArray();
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
            stream.avail_in = uInt(packed.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            return result == Z_STREAM_END ? out : QByteArray();
        }
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return QByteArray();
}
