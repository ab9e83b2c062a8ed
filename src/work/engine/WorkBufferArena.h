#pragma once

#include <QtGlobal>

// Bump allocator over the record set's large work buffer, lent to one step at a time. Reservations are
// never freed one by one: a step saves a position and restores it to give back what it reserved since.
// A reservation that does not fit raises the out-of-memory flag and returns null instead of failing hard.
class WorkBufferArena
{
public:
    struct Position
    {
        char* current = nullptr;
        char* lastReservation = nullptr;
    };

    // The peak report, when given, receives the highest use in bytes from ReportPeak.
    WorkBufferArena(void* buffer, quint64 size, quint64* peakReport = nullptr);
    WorkBufferArena(const WorkBufferArena&) = delete;
    WorkBufferArena& operator=(const WorkBufferArena&) = delete;

    // Bytes at the given alignment (a power of two), or null with the flag raised.
    void* Reserve(quint64 alignment, quint64 bytes);
    // Count elements of T, optionally zeroed.
    template <class T>
    T* ReserveArray(quint64 count, bool zeroed = false)
    {
        if (count > ~quint64(0) / sizeof(T))
            return Fail<T>();
        T* array = static_cast<T*>(Reserve(alignof(T) < 4 ? 4 : alignof(T), count * sizeof(T)));
        if (array && zeroed)
            ZeroBytes(array, count * sizeof(T));
        return array;
    }
    // A pairs array of count entries plus the zeroed entry 0; a count below 1 gives null without the flag.
    void* ReservePairArray(qint32 count, qint32* countOut);
    // As ReservePairArray with the count PairArrayCount(a, b, c).
    void* ReservePairArrayFor(qint32 a, qint32 b, qint32 c, qint32* countOut);

    Position Save() const { return {current, lastReservation}; }
    void Restore(const Position& position);

    bool OutOfMemory() const { return outOfMemory; }
    quint64 PeakBytes() const { return quint64(peak - start); }
    quint64 UsedBytes() const { return quint64(current - start); }
    quint64 SizeBytes() const { return quint64(end - start); }
    // Writes the peak use through the peak report; a step calls it at the end of its work.
    void ReportPeak() const;

private:
    template <class T>
    T* Fail()
    {
        outOfMemory = true;
        return nullptr;
    }
    static void ZeroBytes(void* data, quint64 bytes);

    char* start = nullptr;
    char* current = nullptr;
    char* peak = nullptr;
    char* end = nullptr;
    quint64* peakReport = nullptr;
    char* lastReservation = nullptr;
    bool outOfMemory = false;
};

// b x c + a, or -1 when that does not fit a signed 32-bit count.
qint32 PairArrayCount(qint32 a, qint32 b, qint32 c);
inline qint32 PairArrayCount(qint32 a) { return a; }
