/*
 * Hands out aligned pieces of one borrowed buffer by moving a cursor forward. Pair arrays also go
 * through Reserve, which alone advances the cursor and the peak. Restore moves the cursor back but
 * leaves the peak and the out-of-memory flag, so both outlast a rollback.
 */
#include "WorkBufferArena.h"

#include <cstdint>
#include <cstring>

namespace {
quintptr AlignUp(quintptr address, quint64 alignment)
{
    // The mask works only for powers of two: 13 at alignment 8 gives (13 + 7) & ~7 = 16, while 16
    // stays 16.
    return (address + quintptr(alignment - 1)) & ~quintptr(alignment - 1);
}
} // namespace

WorkBufferArena::WorkBufferArena(void* buffer, quint64 size, quint64* newPeakReport)
    : start(static_cast<char*>(buffer)), current(start), peak(start), end(start ? start + size : start),
      peakReport(newPeakReport)
{
    lastReservation = start ? reinterpret_cast<char*>(AlignUp(reinterpret_cast<quintptr>(start), 4)) : start;
}

void* WorkBufferArena::Reserve(quint64 alignment, quint64 bytes)
{
    if (!start || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return Fail<void>();
    const quintptr here = reinterpret_cast<quintptr>(current);
    const quintptr aligned = AlignUp(here, alignment);
    const quintptr limit = reinterpret_cast<quintptr>(end);
    // Compared as sizes, never as p + bytes, which overflows for huge requests.
    if (aligned < here || aligned > limit || bytes > quint64(limit - aligned))
        return Fail<void>();
    char* p = start + (aligned - reinterpret_cast<quintptr>(start));
    current = p + bytes;
    if (current > peak)
        peak = current;
    lastReservation = p;
    return p;
}

void* WorkBufferArena::ReservePairArray(qint32 count, qint32* countOut)
{
    if (countOut)
        *countOut = count;
    if (count < 1)
        return nullptr;
    // Entry 0 comes on top of count, so 3 entries take (3 + 1) * 8 = 32 bytes; the entries after
    // it stay uninitialized.
    void* array = Reserve(4, (quint64(count) + 1) * 8);
    if (array)
        std::memset(array, 0, 8);
    return array;
}

void* WorkBufferArena::ReservePairArrayFor(qint32 a, qint32 b, qint32 c, qint32* countOut)
{
    return ReservePairArray(PairArrayCount(a, b, c), countOut);
}

void WorkBufferArena::Restore(const Position& position)
{
    current = position.current;
    lastReservation = position.lastReservation;
}

void WorkBufferArena::ReportPeak() const
{
    if (peakReport)
        *peakReport = PeakBytes();
}

void WorkBufferArena::ZeroBytes(void* data, quint64 bytes)
{
    std::memset(data, 0, size_t(bytes));
}

qint32 PairArrayCount(qint32 a, qint32 b, qint32 c)
{
    // Widened before multiplying: 65536 * 32768 + 0 reaches 2^31 and gives -1, for which
    // ReservePairArray returns null.
    const qint64 count = qint64(b) * qint64(c) + qint64(a);
    return count >= (qint64(1) << 31) ? -1 : qint32(count);
}
