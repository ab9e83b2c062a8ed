#pragma once

#include <QtGlobal>

// The bytes the system can still give this program: MemAvailable of /proc/meminfo, plus the free swap when
// asked; the largest value when it cannot tell. Linux grants nearly any allocation and lets the out-of-memory
// killer strike when the pages are used, so a failed allocation cannot be relied on to show the limit.
quint64 CmnMemoryAvailable(bool withSwap = false);
