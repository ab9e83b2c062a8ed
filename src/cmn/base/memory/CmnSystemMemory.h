#pragma once

#include <QByteArray>
#include <QString>

// The bytes the system can still give this program: the least of MemAvailable of /proc/meminfo (plus the free
// swap when asked), the room left below the address-space limit (ulimit -v) and that left below the memory
// limits of the program's control groups (a container's); the largest value when it cannot tell. Linux grants
// nearly any allocation and lets the out-of-memory killer strike when the pages are used, so a failed
// allocation cannot be relied on to show the limit.
quint64 CmnMemoryAvailable(bool withSwap = false);

// The bytes left below the memory limits of the control groups named in `membership` (the text of
// /proc/self/cgroup) and of the groups above them, under `root` (/sys/fs/cgroup): each group's limit less what
// it uses (the file cache that the system would drop first not counted). Version 2 (memory.max) and
// version 1 (memory.limit_in_bytes) groups; the largest value when none has a limit or nothing can be read.
quint64 CmnControlGroupMemoryLeft(const QString& root, const QByteArray& membership);

// Memory mapped from the system at an address that is a multiple of its size (a power of two), so that
// whatever lies inside finds the block's start from its own address; null when the system has no memory.
// Unmapped whole with CmnUnmapAlignedBlock, so freeing it gives the pages back at once. A block of whole huge
// pages (2 MB) is faulted in by the huge page where the system allows it.
void* CmnMapAlignedBlock(quint64 bytes);
void CmnUnmapAlignedBlock(void* block, quint64 bytes);

// The memory of a work array that may grow large (see CmnMappedArray): a mapping of at least the bytes asked for
// (the bytes given), holding what the old one (null: none) held, which is gone; room not written yet reads as
// zeros. From CmnHugeArrayBytes on it is made of whole huge pages, each faulted in at once: written for the
// first time, the small pages of a few hundred kilobytes cost a virtual machine several times what a huge page
// does. Null when the system has no memory; the old mapping then stays.
constexpr size_t CmnHugeArrayBytes = size_t(64) << 10;
void* CmnRemapArray(void* old, size_t oldBytes, size_t bytes, size_t* given);
void CmnUnmapArray(void* data, size_t bytes);

// Asks for huge pages for the whole huge pages inside a large array that is about to be filled for the first
// time: the system then faults it in by the huge page instead of by the small page. Only an array of 32 MB or
// more is advised, which the C library always maps on its own; nothing where the system has no huge pages.
void CmnAdviseHugePages(void* data, quint64 bytes);

// Faults in the pages of a mapping for writing without changing what they hold, so that their first writes, by
// any thread, find them there; the range may be written meanwhile, or even be unmapped, which only ends it. False
// where the system cannot (before Linux 5.14), and nothing is done.
bool CmnFaultInPages(void* data, quint64 bytes);

// Gives the pages of the heap's free memory back to the system: after a large temporary is freed, its pages
// would otherwise stay resident in the heap's free lists.
void CmnReleaseFreeMemory();

// Sets the C library's heap up for a program whose documents hold millions of small blocks: called once, first
// thing at start-up, by the program and by whatever stands for it. Small freed blocks are merged with their
// free neighbours as they are freed instead of being kept in fast lists: those lists are merged all at once by
// the next large free or allocation, which holds the heap's lock meanwhile, and while a replaced document's
// records were freed on another thread, the GUI thread waited up to half a second for that lock.
void CmnSetUpMemoryAllocator();
