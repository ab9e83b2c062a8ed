/*
 * Keeps a growing set of bits in 32-bit words, together with a count of the set bits and the
 * highest index set, and saves and restores it through a data stream. Bit i lives in word i / 32
 * at position i % 32. SetBit updates the count and the highest index as it goes, while
 * ReadFromStream works both out again from the words it has read. The number of words is kept
 * even, which the reader also demands.
 */
#include "CmnBitArray.h"

#include <QDataStream>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr quint8 kStreamVersion = 4;
constexpr quint32 kMaxStoredSetCount = 100000000;
// The most words whose bits an int can still index (kept even): the capacity is counted in an int.
constexpr int kMaxWords = (std::numeric_limits<int>::max() / 32) & ~1;

int BitCountOfByte(quint32 byte)
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> counts{};
        // A number has the bits of its half plus its own lowest bit: 6 has those of 3, thus 2.
        for (int i = 1; i < 256; ++i)
            counts[i] = quint8((i & 1) + counts[i / 2]);
        return counts;
    }();
    return table[byte & 0xFF];
}

int BitCountOfWord(quint32 word)
{
    return BitCountOfByte(word) + BitCountOfByte(word >> 8) + BitCountOfByte(word >> 16)
        + BitCountOfByte(word >> 24);
}

// The word must not be zero, as the builtin has no defined result for it; the same holds for
// HighestBit. Callers test the word first.
int LowestBit(quint32 word)
{
    return __builtin_ctz(word);
}

int HighestBit(quint32 word)
{
    return 31 - __builtin_clz(word);
}

} // namespace

void CCmnBitArray::SetBit(int index, bool value)
{
    if (index < 0 || index >= kMaxWords * 32)
        return;
    if (index >= Capacity()) {
        // Grow in big steps (at least 512 words, doubling small arrays): bits are set one at a time
        // in increasing order while a record set is built.
        const int current = words.size();
        // The words missing up to the index, with some to spare. Index 20000 in an empty array
        // needs 625 + 2 = 627 words, rounded up below to 628.
        const int need = (index - 32 * current) / 32 + 2;
        int add = std::min(current, 512) + std::max(need, 512);
        if (add % 2)
            ++add;
        // The sum is made in 64 bits and capped; the index check above ensures that the capped
        // array still holds the index.
        words.resize(int(std::min<qint64>(qint64(current) + add, kMaxWords)));
    }
    quint32& word = words[index / 32];
    const quint32 mask = quint32(1) << (index % 32);
    if (value) {
        // The count changes only when the bit does, so setting a bit twice counts it once.
        if (!(word & mask)) {
            ++setCount;
            word |= mask;
        }
        highest = std::max(highest, index);
    } else if (word & mask) {
        --setCount;
        word &= ~mask;
    }
}

bool CCmnBitArray::TestBit(int index) const
{
    if (index < 0 || index >= Capacity())
        return false;
    return (words.at(index / 32) >> (index % 32)) & 1;
}

int CCmnBitArray::FindNextSetBit(int start) const
{
    if (start < 0 || start >= Capacity())
        return -1;
    int wordIndex = start / 32;
    // Masks off the bits below the start, which itself is included: start 35 looks in word 1 and
    // skips its lowest three bits. To walk the set bits, pass the last result plus one.
    const quint32 first = words.at(wordIndex) & (~quint32(0) << (start % 32));
    if (first)
        return wordIndex * 32 + LowestBit(first);
    for (++wordIndex; wordIndex < words.size(); ++wordIndex) {
        const quint32 word = words.at(wordIndex);
        if (word)
            return wordIndex * 32 + LowestBit(word);
    }
    return -1;
}

void CCmnBitArray::Clear()
{
    words.clear();
    setCount = 0;
    highest = -1;
}

bool CCmnBitArray::operator==(const CCmnBitArray& other) const
{
    return setCount == other.setCount && words == other.words;
}

// The order here is the format that ReadFromStream expects: version, a zero byte, set count, word
// count, then the words.
void CCmnBitArray::WriteToStream(QDataStream& stream) const
{
    stream << kStreamVersion << quint8(0) << qint64(setCount) << qint32(words.size());
    for (quint32 word : words)
        stream << word;
}

bool CCmnBitArray::ReadFromStream(QDataStream& stream)
{
    // Clearing first means that a header refused below leaves the array empty.
    Clear();
    quint8 version = 0;
    quint8 reserved = 0;
    stream >> version >> reserved;
    if (stream.status() != QDataStream::Ok || version != kStreamVersion || reserved != 0)
        return false;
    qint64 storedCount64 = 0;
    stream >> storedCount64;
    const quint32 storedCount = quint32(storedCount64);
    if (stream.status() != QDataStream::Ok || storedCount > kMaxStoredSetCount)
        return false;
    qint32 wordCount = 0;
    stream >> wordCount;
    // Enough words must be present to hold the stored number of set bits: 33 bits need at least
    // two words.
    if (stream.status() != QDataStream::Ok || wordCount < 0 || wordCount % 2 || wordCount > kMaxWords
        || quint32(wordCount) < (storedCount + 31) / 32)
        return false;
    // The word count comes from the file: read in bounded chunks so that a corrupt count cannot
    // reserve memory the stream does not hold.
    constexpr int kChunk = 4096;
    for (int done = 0; done < wordCount;) {
        const int chunk = std::min(kChunk, wordCount - done);
        const int before = words.size();
        words.resize(before + chunk);
        for (int i = 0; i < chunk; ++i)
            stream >> words[before + i];
        if (stream.status() != QDataStream::Ok) {
            Clear(); // a failed read leaves the array empty, not holding words its counts do not describe
            return false;
        }
        done += chunk;
    }
    int recount = 0;
    // Going from the last word down, the first non-zero word holds the highest set bit.
    for (int i = words.size() - 1; i >= 0; --i) {
        const quint32 word = words.at(i);
        if (!word)
            continue;
        if (highest < 0)
            highest = i * 32 + HighestBit(word);
        recount += BitCountOfWord(word);
    }
    setCount = recount;
    // The stored count serves as a check on the words: a mismatch rejects the data.
    if (quint32(recount) != storedCount) {
        Clear();
        return false;
    }
    return true;
}

QDataStream& operator<<(QDataStream& stream, const CCmnBitArray& bits)
{
    bits.WriteToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, CCmnBitArray& bits)
{
    // ReadFromStream can refuse data while the stream itself still reports no error, so the
    // failure is recorded here for callers that check the status. An earlier error, such as
    // reading past the end, is kept by Qt.
    if (!bits.ReadFromStream(stream))
        stream.setStatus(QDataStream::ReadCorruptData);
    return stream;
}
