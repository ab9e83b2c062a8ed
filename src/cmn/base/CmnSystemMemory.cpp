#include "CmnSystemMemory.h"

#include <QFile>

#include <cstring>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

quint64 CmnMemoryAvailable(bool withSwap)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ~quint64(0);
    quint64 total = 0;
    bool available = false;
    // A short file: every line is read, and the two keys are near its top. A file of /proc has no size,
    // so that QFile reports its end before the first read: read until a line comes back empty.
    for (int line = 0; line < 256; ++line) {
        const QByteArray text = file.readLine(256);
        if (text.isEmpty())
            break;
        const bool memory = text.startsWith("MemAvailable:");
        if (!memory && !(withSwap && text.startsWith("SwapFree:")))
            continue;
        bool ok = false;
        const quint64 kilobytes = text.mid(text.indexOf(':') + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        if (!ok)
            return ~quint64(0);
        total += kilobytes * 1024;
        available = available || memory;
    }
    return available ? total : ~quint64(0);
}

namespace {

// The huge page of x86-64 and of most 64-bit systems' default configuration.
constexpr quint64 kHugePageBytes = quint64(2) << 20;
// The C library maps every allocation of this size or more on its own (the largest mapping threshold it sets
// itself, 32 MB on 64-bit systems, which CmnSetUpMemoryAllocator leaves alone).
constexpr quint64 kOwnMappingBytes = quint64(32) << 20;

// Memory mapped at an address that is a multiple of the alignment (a power of two, whole pages): the mapping is
// larger by the alignment, and what lies outside the aligned bytes goes back at once. Whole huge pages are faulted
// in by the huge page: the first touch of each small page of fresh memory costs a virtual machine far more than
// filling it, and the memory is filled soon after it is mapped. Without the kernel's support it keeps small pages.
void* MapAligned(size_t bytes, size_t alignment)
{
    const size_t mapped = bytes + alignment;
    void* const start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const auto first = reinterpret_cast<quintptr>(start);
    const quintptr aligned = (first + alignment - 1) & ~quintptr(alignment - 1);
    if (aligned > first)
        munmap(start, aligned - first);
    if (first + mapped > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), first + mapped - aligned - bytes);
    if (bytes % kHugePageBytes == 0 && aligned % kHugePageBytes == 0)
        madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* CmnMapAlignedBlock(quint64 bytes)
{
    return MapAligned(size_t(bytes), size_t(bytes));
}

void* CmnRemapArray(void* old, size_t oldBytes, size_t bytes, size_t* given)
{
    // From CmnHugeArrayBytes on, whole huge pages.
    const size_t page = bytes >= CmnHugeArrayBytes ? size_t(kHugePageBytes) : size_t(sysconf(_SC_PAGESIZE));
    if (bytes > std::numeric_limits<size_t>::max() - 2 * page)
        return nullptr;
    const size_t rounded = (bytes + page - 1) / page * page;
    void* const address = MapAligned(rounded, page);
    if (!address)
        return nullptr;
    // Copied rather than moved by remapping, which would spare the copy of a few small pages: the thread checker
    // does not follow moved pages, and takes the next use of their old addresses by another thread for a race.
    if (old) {
        std::memcpy(address, old, qMin(oldBytes, rounded));
        munmap(old, oldBytes);
    }
    *given = rounded;
    return address;
}

void CmnUnmapArray(void* data, size_t bytes)
{
    if (data)
        munmap(data, bytes);
}

void CmnAdviseHugePages(void* data, quint64 bytes)
{
    // A smaller array may lie in the C library's heap, whose advised pages would stay huge for whatever small
    // blocks later take their place.
    if (bytes < kOwnMappingBytes)
        return;
    const auto start = reinterpret_cast<quintptr>(data);
    const quintptr first = (start + kHugePageBytes - 1) & ~quintptr(kHugePageBytes - 1);
    const quintptr last = (start + bytes) & ~quintptr(kHugePageBytes - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), size_t(last - first), MADV_HUGEPAGE);
}

void CmnUnmapAlignedBlock(void* block, quint64 bytes)
{
    munmap(block, size_t(bytes));
}

void CmnReleaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void CmnSetUpMemoryAllocator()
{
#ifdef __GLIBC__
    mallopt(M_MXFAST, 0);
#endif
}
