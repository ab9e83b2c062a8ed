/*
 * Raises the nice value of the calling thread alone, by passing its kernel thread id where a
 * process id is usual.
 */
#include "CmnThreadPriority.h"

#include <QtGlobal>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int LowestNiceValue = 19;

} // namespace

bool CmnLowerCurrentThreadPriority(int niceIncrement)
{
    const auto thread = id_t(syscall(SYS_gettid));
    // getpriority may rightly return -1, so only errno tells a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, thread, qMin(nice + niceIncrement, LowestNiceValue)) == 0;
}
