#include "CmnSystemMemory.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr quint64 kNoLimit = ~quint64(0);
// A limit this large stands for none: version 1 groups write the largest page-aligned 64-bit number.
constexpr quint64 kUnlimitedFrom = quint64(1) << 60;

quint64 MemInfoAvailable(bool withSwap)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return kNoLimit;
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
            return kNoLimit;
        total += kilobytes * 1024;
        available = available || memory;
    }
    return available ? total : kNoLimit;
}

// The start of a small file of /proc or /sys (which have no size), at most 64 KB; empty when unreadable.
QByteArray SmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64 * 1024);
}

// The room left below the address-space limit: the limit less the program's virtual size.
quint64 AddressSpaceLeft()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kNoLimit;
    bool ok = false;
    const QByteArray sizes = SmallFile(QStringLiteral("/proc/self/statm"));
    const quint64 pages = sizes.left(sizes.indexOf(' ')).toULongLong(&ok);
    if (!ok)
        return kNoLimit;
    const quint64 used = pages * quint64(sysconf(_SC_PAGESIZE));
    return quint64(limit.rlim_cur) > used ? quint64(limit.rlim_cur) - used : 0;
}

// The number a control group file holds, "max" being none; false when it holds none.
bool GroupNumber(const QString& path, quint64* value)
{
    const QByteArray text = SmallFile(path).trimmed();
    if (text == "max") {
        *value = kNoLimit;
        return true;
    }
    bool ok = false;
    *value = text.toULongLong(&ok);
    return ok;
}

// The value of a key of a memory.stat file; 0 when it is not there.
quint64 StatValue(const QString& path, const QByteArray& key)
{
    for (const QByteArray& line : SmallFile(path).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields.at(0) == key)
            return fields.at(1).trimmed().toULongLong();
    }
    return 0;
}

// The least room left in the group at `path` under `top` and in the groups above it.
quint64 GroupTreeLeft(const QString& top, QString path, const QString& limitFile, const QString& usageFile,
                      const QByteArray& cacheKey)
{
    quint64 least = kNoLimit;
    // Each step drops the last name of the path, up to the root group; a path that climbs is refused.
    for (int level = 0; level < 64 && !path.contains(QLatin1String("..")); ++level) {
        const QString folder = top + path + QLatin1Char('/');
        quint64 limit = 0, usage = 0;
        if (GroupNumber(folder + limitFile, &limit) && limit < kUnlimitedFrom
            && GroupNumber(folder + usageFile, &usage)) {
            const quint64 cache = qMin(usage, StatValue(folder + QStringLiteral("memory.stat"), cacheKey));
            least = qMin(least, limit > usage - cache ? limit - (usage - cache) : 0);
        }
        if (path.isEmpty() || path == QLatin1String("/"))
            break;
        path.truncate(qMax(0, path.lastIndexOf(QLatin1Char('/'))));
    }
    return least;
}

} // namespace

quint64 CmnControlGroupMemoryLeft(const QString& root, const QByteArray& membership)
{
    quint64 least = kNoLimit;
    // Lines "id:controllers:path": version 2 has id 0 and no controllers, version 1 names "memory".
    for (const QByteArray& line : membership.split('\n')) {
        const int first = line.indexOf(':');
        const int second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(second + 1)).trimmed();
        if (!path.startsWith(QLatin1Char('/')))
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        if (line.left(first) == "0" && controllers.isEmpty()) {
            least = qMin(least, GroupTreeLeft(root, path, QStringLiteral("memory.max"),
                                              QStringLiteral("memory.current"), "inactive_file"));
        } else if (controllers.split(',').contains("memory")) {
            least = qMin(least, GroupTreeLeft(root + QStringLiteral("/memory"), path,
                                              QStringLiteral("memory.limit_in_bytes"),
                                              QStringLiteral("memory.usage_in_bytes"), "total_inactive_file"));
        }
    }
    return least;
}

quint64 CmnMemoryAvailable(bool withSwap)
{
    const quint64 groups =
        CmnControlGroupMemoryLeft(QStringLiteral("/sys/fs/cgroup"), SmallFile(QStringLiteral("/proc/self/cgroup")));
    return qMin(qMin(MemInfoAvailable(withSwap), AddressSpaceLeft()), groups);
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

bool CmnFaultInPages(void* data, quint64 bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<quintptr>(data) & ~(page - 1);
    const auto end = reinterpret_cast<quintptr>(data) + bytes;
    return end <= start || madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_POPULATE_WRITE) == 0
        || errno != EINVAL;
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
    return false;
#endif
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
