#pragma once

// The longest pause of the GUI thread, and where each long pause was.
//
// A 5 ms timer ticks on the GUI thread; the largest gap between its ticks is the longest pause. Beside it, two
// threads of the meter's own tell what a long gap was made of:
// - a watchdog that reads how much of the gap the GUI thread spent on a CPU, waiting for one, or blocked
//   (/proc/self/task/<id>/schedstat) and, with BRINDLOW_BENCH_GAP_STACKS set, takes its stack every few
//   milliseconds while it has not ticked for a while (a signal to that thread). Stacks are taken only when
//   asked: unwinding in the signal handler slowed the benchmark's later figures (a find over a million
//   records two to three times) for the rest of the run;
// - a machine probe that sleeps 4 ms in a loop and notes by how much it overslept: a pause that the probe
//   shares was (at least partly) the machine's, not the program's. On a shared virtual machine the host takes
//   the CPUs away for tens of milliseconds now and then, and a thread then seems to run while nothing runs.
// - the time the host took from the CPUs the GUI thread was on (the steal column of /proc/stat, in 10 ms ticks):
//   a virtual CPU that the host stops is not seen by the probe on another one, and a thread on it seems to run;
//   and the time those CPUs spent in the kernel's interrupt work (irq and softirq columns), which the thread
//   that was interrupted is charged with.
// Each gap over 50 ms (or over BRINDLOW_BENCH_REPORT_GAP_MS) is written to stderr when the meter stops;
// MachineMaxStallMs() is the probe's longest oversleep while the meter ran.

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchPauseDetail {

inline qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One stack taken by the signal handler on the GUI thread. Only one is asked for at a time.
struct CStackSlot
{
    static constexpr int MaxFrames = 48;
    void* frames[MaxFrames];
    std::atomic<int> frameCount{0};
    std::atomic<qint64> takenNs{0};
    std::atomic<bool> asked{false};
};

inline CStackSlot& Slot()
{
    static CStackSlot slot;
    return slot;
}

inline void TakeStack(int)
{
    CStackSlot& slot = Slot();
    if (!slot.asked.load(std::memory_order_acquire))
        return;
    const int saved = errno;
    slot.frameCount.store(backtrace(slot.frames, CStackSlot::MaxFrames), std::memory_order_relaxed);
    slot.takenNs.store(NowNs(), std::memory_order_relaxed);
    slot.asked.store(false, std::memory_order_release);
    errno = saved;
}

// Nanoseconds the thread ran and waited to run, from its schedstat.
inline bool ReadSchedStat(int tid, qint64* runNs, qint64* waitNs)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    long long run = 0, wait = 0;
    const bool ok = std::fscanf(file, "%lld %lld", &run, &wait) == 2;
    std::fclose(file);
    *runNs = run;
    *waitNs = wait;
    return ok;
}

// The thread's state letter and the CPU it last ran on (-1 when unknown).
inline char ThreadState(int tid, int* cpu = nullptr)
{
    if (cpu)
        *cpu = -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
    FILE* file = std::fopen(path, "r");
    if (!file)
        return '?';
    char text[1024];
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[size] = 0;
    const char* end = std::strrchr(text, ')');
    if (!end || end[1] != ' ')
        return '?';
    if (cpu) {
        // The processor is the 39th field; the state, after the name, the 3rd.
        const char* field = end + 2;
        for (int number = 3; number < 39 && field; ++number) {
            field = std::strchr(field, ' ');
            if (field)
                ++field;
        }
        if (field)
            *cpu = std::atoi(field);
    }
    return end[2];
}

// Each CPU's steal time (even indexes) and irq and softirq time (odd) from /proc/stat, in 10 ms ticks.
inline std::vector<qint64> ReadStealTicks()
{
    std::vector<qint64> steal;
    FILE* file = std::fopen("/proc/stat", "r");
    if (!file)
        return steal;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "cpu", 3) != 0)
            break;
        if (line[3] == ' ')
            continue;
        long long values[8] = {};
        int cpu = -1;
        if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, &values[0], &values[1],
                        &values[2], &values[3], &values[4], &values[5], &values[6], &values[7])
                == 9
            && cpu >= 0 && cpu < 1024) {
            if (steal.size() <= 2 * size_t(cpu) + 1)
                steal.resize(2 * size_t(cpu) + 2, 0);
            steal[2 * size_t(cpu)] = values[7];
            steal[2 * size_t(cpu) + 1] = values[5] + values[6];
        }
    }
    std::fclose(file);
    return steal;
}

struct CSample
{
    qint64 askedNs = 0;
    qint64 takenNs = 0;
    char state = '?';
    std::vector<void*> frames;
};

struct CSchedPoint
{
    qint64 ns;
    qint64 runNs;
    qint64 waitNs;
    int cpu = -1;
    std::vector<qint64> stealTicks;
};

struct COversleep
{
    qint64 endNs;
    qint64 overNs;
};

} // namespace BenchPauseDetail

class CGuiPauseMeter : public QObject
{
public:
    CGuiPauseMeter()
    {
        bool given = false;
        const int asked = qEnvironmentVariableIntValue("BRINDLOW_BENCH_REPORT_GAP_MS", &given);
        if (given && asked > 0)
            reportGapMs = asked;
        using namespace BenchPauseDetail;
        guiTid = int(syscall(SYS_gettid));
        takesStacks = qEnvironmentVariableIsSet("BRINDLOW_BENCH_GAP_STACKS");
        if (takesStacks) {
            void* warm[4];
            backtrace(warm, 4); // loads the unwinder outside the signal handler
            struct sigaction action = {};
            action.sa_handler = TakeStack;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaction(SIGPROF, &action, nullptr);
        }
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        probe = std::thread([this] { RunProbe(); });
        watchdog = std::thread([this] { RunWatchdog(); });
    }
    ~CGuiPauseMeter() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        probe.join();
        watchdog.join();
    }
    void Start()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            startNs = BenchPauseDetail::NowNs();
            samples.clear();
            schedPoints.clear();
            oversleeps.clear();
            gaps.clear();
            machineMaxStallNs = 0;
            beatNs.store(startNs);
            running.store(true);
        }
        wake.notify_all();
        clock.start();
        last = 0;
        maxGap = 0;
        timer.start();
    }
    // The longest gap in milliseconds; writes where each gap over ReportGapMs was.
    qint64 Stop()
    {
        timer.stop();
        NoteGap(clock.elapsed() - last, BenchPauseDetail::NowNs());
        running.store(false);
        maxGap = qMax(maxGap, clock.elapsed() - last);
        Report();
        return maxGap;
    }
    // The machine probe's longest oversleep of its 4 ms sleep between the last Start and Stop.
    qint64 MachineMaxStallMs() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return machineMaxStallNs / 1000000;
    }

private:
    struct CGap
    {
        qint64 beginNs;
        qint64 endNs;
    };

    void Tick()
    {
        const qint64 now = clock.elapsed();
        NoteGap(now - last, BenchPauseDetail::NowNs());
        maxGap = qMax(maxGap, now - last);
        last = now;
    }

    void NoteGap(qint64 gapMs, qint64 nowNs)
    {
        const qint64 beganNs = beatNs.exchange(nowNs);
        if (gapMs > reportGapMs) {
            std::lock_guard<std::mutex> lock(mutex);
            gaps.push_back({beganNs, nowNs});
        }
    }

    // Between measurements the meter's threads sleep until the next one starts.
    void WaitForStart(std::unique_lock<std::mutex>& lock)
    {
        wake.wait(lock, [this] { return quit || running.load(); });
    }

    void RunProbe()
    {
        using namespace BenchPauseDetail;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            WaitForStart(lock);
            if (quit)
                return;
            lock.unlock();
            const qint64 before = NowNs();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            const qint64 after = NowNs();
            lock.lock();
            const qint64 over = after - before - 4000000;
            if (running.load()) {
                machineMaxStallNs = qMax(machineMaxStallNs, over);
                if (over > 10000000)
                    oversleeps.push_back({after, over});
            }
        }
    }

    // Every 5 ms: the GUI thread's scheduling figures; when asked, while it has not ticked for 25 ms, its stack
    // every 10 ms.
    void RunWatchdog()
    {
        using namespace BenchPauseDetail;
        CStackSlot& slot = Slot();
        qint64 lastSampleNs = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            WaitForStart(lock);
            if (quit || wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return quit; }))
                return;
            if (!running.load())
                continue;
            lock.unlock();
            const qint64 now = NowNs();
            CSchedPoint point{now, 0, 0, -1, {}};
            const bool haveSched = ReadSchedStat(guiTid, &point.runNs, &point.waitNs);
            ThreadState(guiTid, &point.cpu);
            point.stealTicks = ReadStealTicks();
            const qint64 stalledNs = now - beatNs.load();
            CSample sample;
            bool sampled = false;
            if (takesStacks && stalledNs > qMin<qint64>(25, reportGapMs / 2) * 1000000
                && now - lastSampleNs >= 10000000) {
                const qint64 beat = beatNs.load();
                lastSampleNs = now;
                sample.askedNs = now;
                sample.state = ThreadState(guiTid);
                slot.asked.store(true, std::memory_order_release);
                syscall(SYS_tgkill, getpid(), guiTid, SIGPROF);
                // Waits for the stack while the thread is off the CPU, but not past the gap's end.
                while (slot.asked.load(std::memory_order_acquire) && NowNs() - now < 300000000
                       && beatNs.load() == beat)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                bool expected = true;
                if (!slot.asked.compare_exchange_strong(expected, false)) {
                    // Taken: the handler cleared the flag after writing.
                    sample.takenNs = slot.takenNs.load(std::memory_order_relaxed);
                    sample.frames.assign(slot.frames, slot.frames + slot.frameCount.load(std::memory_order_relaxed));
                    sampled = true;
                }
            }
            // The wait for the stack may be long: the figures again after it.
            CSchedPoint after{NowNs(), 0, 0, -1, {}};
            const bool haveAfter = sampled && ReadSchedStat(guiTid, &after.runNs, &after.waitNs);
            if (haveAfter) {
                ThreadState(guiTid, &after.cpu);
                after.stealTicks = ReadStealTicks();
            }
            lock.lock();
            if (haveSched)
                schedPoints.push_back(point);
            if (haveAfter)
                schedPoints.push_back(after);
            if (sampled)
                samples.push_back(std::move(sample));
        }
    }

    // The scheduling figures nearest before a moment.
    BenchPauseDetail::CSchedPoint SchedAt(qint64 ns) const
    {
        BenchPauseDetail::CSchedPoint best{0, -1, -1, -1, {}};
        for (const BenchPauseDetail::CSchedPoint& point : schedPoints) {
            if (point.ns > ns)
                break;
            best = point;
        }
        return best;
    }

    // A frame as its function's name, without the parameters.
    QString Symbol(void* address, std::map<void*, QString>& names) const
    {
        auto found = names.find(address);
        if (found != names.end())
            return found->second;
        QString name;
        Dl_info info;
        if (dladdr(address, &info) && info.dli_sname) {
            int result = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &result);
            name = ShortName(QString::fromLatin1(result == 0 && demangled ? demangled : info.dli_sname));
            std::free(demangled);
        } else if (info.dli_fname) {
            name = QString::asprintf("%s+%#lx", info.dli_fname,
                                     static_cast<unsigned long>(static_cast<char*>(address)
                                                                - static_cast<char*>(info.dli_fbase)));
        }
        names[address] = name;
        return name;
    }

    // The program's own frames are not in its dynamic symbols: addr2line names them from the symbol table.
    void NameProgramFrames(std::map<void*, QString>& names) const
    {
        std::vector<void*> own;
        Dl_info self;
        if (!dladdr(reinterpret_cast<void*>(&BenchPauseDetail::NowNs), &self))
            return;
        for (const BenchPauseDetail::CSample& sample : samples) {
            for (void* frame : sample.frames) {
                Dl_info info;
                if (names.count(frame) == 0 && dladdr(frame, &info) && info.dli_fbase == self.dli_fbase)
                    own.push_back(frame);
            }
        }
        if (own.empty())
            return;
        // With the addresses (-a) to tell the frames apart, and the calls inlined into each (-i), which a build
        // with debugging information names.
        QStringList arguments{QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-i"), QStringLiteral("-C"),
                              QStringLiteral("-e"), QStringLiteral("/proc/%1/exe").arg(getpid())};
        for (void* frame : own)
            arguments << QString::number(static_cast<char*>(frame) - 1 - static_cast<char*>(self.dli_fbase), 16)
                             .prepend(QStringLiteral("0x"));
        QProcess addr2line;
        addr2line.start(QStringLiteral("addr2line"), arguments);
        if (!addr2line.waitForFinished(20000))
            return;
        const QStringList lines = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split('\n');
        // Per address: its line, then a function and its place for each call inlined, the innermost first.
        size_t frame = 0;
        QStringList chain;
        const auto finish = [&] {
            if (frame > 0 && !chain.isEmpty())
                names[own[frame - 1]] = chain.join(QStringLiteral(" < "));
            chain.clear();
        };
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1String("0x"))) {
                finish();
                ++frame;
                if (frame > own.size())
                    break;
                continue;
            }
            if (i + 1 >= lines.size() || lines[i].startsWith(QLatin1String("??")))
                continue;
            const QString place = lines[i + 1].section('/', -1).section(' ', 0, 0);
            chain << ShortName(lines[i]) + (place.startsWith(QLatin1String("??")) ? QString() : " [" + place + "]");
            ++i;
        }
        finish();
    }

    static QString ShortName(QString name)
    {
        name.remove(QStringLiteral("(anonymous namespace)::"));
        const int paren = name.indexOf('(');
        if (paren > 0)
            name.truncate(paren);
        return name;
    }

    void Report()
    {
        using namespace BenchPauseDetail;
        std::lock_guard<std::mutex> lock(mutex);
        std::map<void*, QString> names;
        NameProgramFrames(names);
        for (const CGap& gap : gaps) {
            const CSchedPoint from = SchedAt(gap.beginNs);
            const CSchedPoint to = SchedAt(gap.endNs + 5000000);
            qint64 stall = 0;
            for (const COversleep& over : oversleeps) {
                if (over.endNs >= gap.beginNs && over.endNs - over.overNs - 4000000 <= gap.endNs)
                    stall = qMax(stall, over.overNs);
            }
            // The steady clock's reading too, to match other tools' logs.
            QString text = QString::asprintf("gui_gap %lld ms at %lld ms (clock %.3f s): machine stall %lld ms",
                                             (gap.endNs - gap.beginNs) / 1000000, (gap.beginNs - startNs) / 1000000,
                                             gap.beginNs / 1e9, stall / 1000000);
            if (from.runNs >= 0 && to.runNs >= 0)
                text += QString::asprintf("; GUI thread on CPU %lld ms, waiting for one %lld ms (over %lld ms)",
                                          (to.runNs - from.runNs) / 1000000, (to.waitNs - from.waitNs) / 1000000,
                                          (to.ns - from.ns) / 1000000);
            // The host's steal from the CPUs the GUI thread was seen on during the gap, and from all of them.
            if (from.runNs >= 0 && to.runNs >= 0 && from.stealTicks.size() == to.stealTicks.size()) {
                std::vector<bool> seen(from.stealTicks.size() / 2, false);
                for (const CSchedPoint& point : schedPoints) {
                    if (point.ns >= from.ns && point.ns <= to.ns && point.cpu >= 0 && size_t(point.cpu) < seen.size())
                        seen[size_t(point.cpu)] = true;
                }
                qint64 onGuiCpus = 0, all = 0, interruptsOnGuiCpus = 0;
                QStringList cpus;
                for (size_t cpu = 0; cpu < seen.size(); ++cpu) {
                    const qint64 ticks = to.stealTicks[2 * cpu] - from.stealTicks[2 * cpu];
                    all += ticks;
                    if (seen[cpu]) {
                        onGuiCpus += ticks;
                        interruptsOnGuiCpus += to.stealTicks[2 * cpu + 1] - from.stealTicks[2 * cpu + 1];
                        cpus << QString::number(cpu);
                    }
                }
                text += QString::asprintf("; on the GUI thread's CPU %s: host steal %lld ms, kernel interrupt work "
                                          "%lld ms; host steal on all CPUs %lld ms",
                                          qPrintable(cpus.join(',')), onGuiCpus * 10, interruptsOnGuiCpus * 10,
                                          all * 10);
            }
            std::fprintf(stderr, "%s\n", qPrintable(text));
            QString previous;
            for (const CSample& sample : samples) {
                if (sample.askedNs < gap.beginNs || sample.askedNs > gap.endNs)
                    continue;
                QStringList stack;
                // Past the handler and the signal's return frame.
                for (size_t i = 2; i < sample.frames.size() && stack.size() < 9; ++i) {
                    const QString name = Symbol(sample.frames[i], names);
                    if (!name.isEmpty() && (stack.isEmpty() || stack.last() != name))
                        stack << name;
                }
                const QString joined = stack.join(QStringLiteral(" < "));
                std::fprintf(stderr, "  +%lld ms %c taken after %.1f ms: %s\n",
                             (sample.askedNs - gap.beginNs) / 1000000, sample.state,
                             (sample.takenNs - sample.askedNs) / 1e6,
                             joined == previous ? "(same)" : qPrintable(joined));
                previous = joined;
            }
        }
    }

    qint64 reportGapMs = 50;
    bool takesStacks = false;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxGap = 0;

    int guiTid = 0;
    std::atomic<qint64> beatNs{0};
    std::atomic<bool> running{false};
    std::thread probe;
    std::thread watchdog;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    qint64 startNs = 0;
    qint64 machineMaxStallNs = 0;
    std::vector<BenchPauseDetail::CSample> samples;
    std::vector<BenchPauseDetail::CSchedPoint> schedPoints;
    std::vector<BenchPauseDetail::COversleep> oversleeps;
    std::vector<CGap> gaps;
};
