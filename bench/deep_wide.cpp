// F of every animal of the deep and wide herdbook of a breed club (BenchDeepWide.h): the million with a helper
// thread per further core, and 300,000 (100,000 with --quick) on one thread; --one-thread (first) measures only
// the latter. Prints on the error stream which way the batches of sires of each cohort took: walks up the mates'
// pedigrees, or sweeps over every position from the sires' oldest ancestor up; --walk or --sweep (last) makes
// every batch take that way. A checksum of the bits of every F goes there too: any change to the arithmetic
// shows.

#include "BenchDeepWide.h"
#include "Inbreeding.h"
#include "WorkProgressPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The way every batch takes: each its own choice unless the command line forces one (--walk or --sweep, last).
EInbreedingBatchWay way = EInbreedingBatchWay::Cheaper;

double MeasureInbreeding(int n, int helperThreads)
{
    const DeepWideHerdbook book = MakeDeepWideHerdbook(n);
    std::vector<double> F(size_t(n) + 1);
    std::vector<quint8> ways(size_t(n) + 1, 0);
    SetInbreedingBatchWay(way, &ways);
    CWorkProgressPacer pacer(nullptr);
    EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
    QElapsedTimer clock;
    clock.start();
    ComputeAllInbreeding(book.parents.constData(), n, F.data(), pacer, nullptr, &outcome, nullptr, helperThreads);
    const double seconds = clock.nsecsElapsed() / 1e9;
    SetInbreedingBatchWay(EInbreedingBatchWay::Cheaper);
    if (outcome != EInbreedingOutcome::Done)
        std::fprintf(stderr, "inbreeding of %d animals failed\n", n);
    double sum = 0.0;
    quint64 checksum = 0;
    for (int i = 1; i <= n; ++i) {
        sum += F[size_t(i)];
        quint64 bits = 0;
        std::memcpy(&bits, &F[size_t(i)], sizeof bits);
        checksum = (checksum << 7 | checksum >> 57) ^ bits;
    }
    std::fprintf(stderr, "%d animals, %d threads, mean F %.8f, checksum %016llx\n", n, helperThreads + 1, sum / n,
                 static_cast<unsigned long long>(checksum));
    // The sires of each cohort by the way their batch took.
    const int years = book.year.back() + 1;
    std::vector<int> walked(size_t(years), 0);
    std::vector<int> swept(size_t(years), 0);
    for (int i = 1; i <= n; ++i) {
        if (ways[size_t(i)] == quint8(EInbreedingBatchWay::Walk))
            ++walked[size_t(book.year[size_t(i)])];
        else if (ways[size_t(i)] == quint8(EInbreedingBatchWay::Sweep))
            ++swept[size_t(book.year[size_t(i)])];
    }
    std::fprintf(stderr, "sires by cohort, walked/swept:");
    for (int y = 0; y < years; ++y)
        std::fprintf(stderr, " %d:%d/%d", y, walked[size_t(y)], swept[size_t(y)]);
    std::fprintf(stderr, "\n");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
    if (argc > 1 && std::strcmp(argv[argc - 1], "--walk") == 0)
        way = EInbreedingBatchWay::Walk;
    else if (argc > 1 && std::strcmp(argv[argc - 1], "--sweep") == 0)
        way = EInbreedingBatchWay::Sweep;
    if (quick) {
        std::printf("inbreeding_deep_wide_1e5_1_thread_seconds=%.3f\n", MeasureInbreeding(100000, 0));
        std::printf("inbreeding_deep_wide_1e5_seconds=%.3f\n", MeasureInbreeding(100000, helpers));
        return 0;
    }
    std::printf("inbreeding_deep_wide_3e5_1_thread_seconds=%.3f\n", MeasureInbreeding(300000, 0));
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "--one-thread") == 0)
        return 0;
    std::printf("inbreeding_deep_wide_1e6_seconds=%.3f\n", MeasureInbreeding(1000000, helpers));
    return 0;
}
