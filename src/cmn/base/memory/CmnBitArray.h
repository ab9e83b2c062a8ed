#pragma once

#include <QVector>
#include <QtGlobal>

class QDataStream;

// A growable set of bit flags (one per record for tags) that keeps its set-bit count and an upper
// bound of its highest set index, so that counting needs no scan.
class CCmnBitArray
{
public:
    CCmnBitArray() = default;

    // Sets or clears one bit, growing the array when the index lies beyond it; negative indexes, and
    // indexes whose word would take the capacity in bits past an int, are ignored.
    void SetBit(int index, bool value);
    bool TestBit(int index) const;
    // The first set bit at or after start; -1 when there is none or start is outside the array.
    int FindNextSetBit(int start) const;
    // Clears every bit and releases the storage.
    void Clear();

    int SetCount() const { return setCount; }
    int Highest() const { return highest; }
    int Capacity() const { return words.size() * 32; }
    int WordCount() const { return words.size(); }

    bool operator==(const CCmnBitArray& other) const;
    bool operator!=(const CCmnBitArray& other) const { return !(*this == other); }

    // Reads the stream form written by operator<<; returns false on any inconsistency.
    bool ReadFromStream(QDataStream& stream);
    void WriteToStream(QDataStream& stream) const;

private:
    QVector<quint32> words;
    int setCount = 0;
    int highest = -1;
};

QDataStream& operator<<(QDataStream& stream, const CCmnBitArray& bits);
QDataStream& operator>>(QDataStream& stream, CCmnBitArray& bits);
