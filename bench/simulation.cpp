// Simulates pedigrees of the default settings and of the very deep recipe (SimulationRecipes.h) and prints the
// time of the engine alone (up to the derived-record step) and with the derived records, the peak resident
// memory of the process after the first run with derived records, whether two runs in one process give the same
// pedigree and whether this build gives the digest that the tests pin. With --quick the runs are of 100,000
// individuals instead of 1,000,000.

#include "../tests/app/simulation/SimulationRecipes.h"

#include "PedigreeDigest.h"
#include "RecordSet.h"
#include "SimulationEngine.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

struct CRun
{
    double seconds = 0.0;
    quint64 digest = 0;
};

CRun Simulate(const SimulationSettings& settings, bool withDerived)
{
    CRecordSet set;
    QString error;
    QString warning;
    QStringList messages;
    QElapsedTimer timer;
    timer.start();
    if (withDerived)
        GenerateSimulatedPopulation(set, error, nullptr, warning, messages, settings);
    else
        error = SimulateIndividuals(set, nullptr, settings);
    CRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "simulation failed: %s\n", qPrintable(error));
        std::exit(1);
    }
    run.digest = PedigreeDigest(set);
    return run;
}

long long PeakResidentBytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024LL;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int size = quick ? 100000 : 1000000;
    const char* label = quick ? "1e5" : "1e6";

    // The largest run with derived records comes first, so that the process's peak is its own.
    const CRun derived = Simulate(DefaultsRecipe(size), true);
    std::printf("simulate_%s_peak_rss_bytes=%lld\n", label, PeakResidentBytes());
    std::printf("simulate_with_derived_%s_seconds=%.3f\n", label, derived.seconds);
    if (!quick)
        std::printf("simulate_1e5_seconds=%.3f\n", Simulate(DefaultsRecipe(100000), false).seconds);
    std::printf("simulate_%s_seconds=%.3f\n", label, Simulate(DefaultsRecipe(size), false).seconds);
    std::printf("simulate_deep_%s_seconds=%.3f\n", label, Simulate(DeepRecipe(size), false).seconds);
    std::printf("simulate_%s_repeat_identical=%d\n", label,
                Simulate(DefaultsRecipe(size), true).digest == derived.digest ? 1 : 0);
    std::printf("simulate_2000_digest_matches_test=%d\n",
                Simulate(DefaultsRecipe(2000), true).digest == kDefaults2000Digest ? 1 : 0);
    return 0;
}
