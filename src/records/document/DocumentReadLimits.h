#pragma once

#include <QtGlobal>

class QByteArray;
class QDataStream;
class QIODevice;
class QString;

// What a document being read may still declare. zlib inflates a byte of file to as many as 1032, so a few
// megabytes of document can declare texts, lists and records of gigabytes: every length read from the
// file is checked against what the rest of the stream can hold (beyond it the file is corrupted) and
// the memory it takes is charged to what the load may still allocate (beyond it memory runs out), before
// anything is allocated for it. A failed check marks the stream corrupt, so that reading stops there.
class CDocumentReadLimits
{
public:
    // device: the device the stream reads; memory: the bytes the whole load may allocate.
    CDocumentReadLimits(QIODevice* device, quint64 memory);

    // Charges an allocation of so many bytes.
    bool Charge(QDataStream& stream, quint64 bytes);
    // Checks a length the file declares: the entries take at least streamBytes of the rest of the stream
    // and memoryBytes of memory, which is charged.
    bool Declare(QDataStream& stream, quint64 streamBytes, quint64 memoryBytes);
    // Reads a count of entries that take at least entryStreamBytes each in the stream and entryMemoryBytes
    // each in memory, and checks it as Declare does.
    bool ReadCount(QDataStream& stream, quint32& count, quint64 entryStreamBytes, quint64 entryMemoryBytes);

    // Texts and byte arrays in Qt's stream form (a null one stays null, an empty one empty), checked and
    // charged before they are allocated.
    bool Read(QDataStream& stream, QString& text);
    // The first half of reading a text: its length field (NullTextLength for a null text, else the bytes of
    // its UTF-16 characters that follow), checked and charged as Read does.
    bool ReadTextLength(QDataStream& stream, quint32& length);
    static constexpr quint32 NullTextLength = 0xFFFFFFFF;
    bool Read(QDataStream& stream, QByteArray& bytes);
    // Fixed-size values, for the templates that read lists of either.
    bool Read(QDataStream& stream, qint64& value);

    // The bytes that may still be charged.
    quint64 MemoryLeft() const { return memoryLeft; }
    // True once a charge did not fit the memory: the load fails with "Out of memory".
    bool OutOfMemory() const { return outOfMemory; }

    // The longest record-number list a record may hold: no list names more records than exist.
    quint32 maxListLength = 0;

private:
    quint64 StreamBytesLeft() const;

    QIODevice* device;
    quint64 memoryLeft;
    bool outOfMemory = false;
};
