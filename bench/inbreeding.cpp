// Inbreeding of every individual of random-mating pedigrees shaped like a herdbook: 30 birth years of about
// N / 30 births, the first year's births founders; each year about sqrt(births) / 2 sires drawn from the
// males aged 1 to 4 and used unevenly, dams from the females aged 1 to 8; 2% unknown sires and 2% unknown
// dams. Prints the time of the whole computation and its working memory per animal, then the time of a
// full configuration pass over such a pedigree of individuals with dates of birth, families and litters,
// the longest stretch in which that pass kept the GUI from processing events, and its peak resident memory
// over the resident memory before it, as a ratio and as the growth per animal, beside the growth that stays once
// it returned. With --quick only the small sizes run; with --deep-wide (last argument) the time on a deep, wide
// pedigree of a million follows.

#include "BenchHerdbook.h"
#include "ConfigureRecordSet.h"
#include "DerivedRecords.h"
#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordSet.h"
#include "Terminology.h"
#include "WorkBufferArena.h"

#include "CmnDate.h"

#include <QCoreApplication>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Run
{
    double seconds = 0.0;
    double bytesPerAnimal = 0.0;
};

Run MeasureParents(const QVector<CParentsEntry>& parents)
{
    const int n = parents.size() - 1;
    std::vector<char> buffer(size_t(n) * 96 + (1 << 20));
    quint64 peak = 0;
    WorkBufferArena arena(buffer.data(), buffer.size(), &peak);
    std::vector<double> F(size_t(n) + 1);
    QElapsedTimer clock;
    clock.start();
    const bool ok = ComputeAllInbreeding(parents.constData(), n, F.data(), nullptr, nullptr, nullptr, &arena);
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    arena.ReportPeak();
    run.bytesPerAnimal = double(peak + F.size() * sizeof(double)) / n;
    if (!ok)
        std::fprintf(stderr, "inbreeding of %d animals failed\n", n);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += F[size_t(i)];
    std::fprintf(stderr, "%d animals, mean F %.5f\n", n, sum / n);
    return run;
}

Run Measure(int n, int siresPerYear)
{
    return MeasureParents(MakeHerdbook(n, siresPerYear).parents);
}

// A deep, wide pedigree: after 25,000 founders each animal's parents are drawn at random from the last 5,000
// males and the last 20,000 females born, so nearly every animal becomes a parent of a few offspring and the
// pedigree is about 40 generations deep at a million.
QVector<CParentsEntry> MakeDeepWideParents(int n)
{
    std::mt19937_64 random(7);
    QVector<CParentsEntry> parents(n + 1, CParentsEntry{0, 0});
    std::vector<int> males;
    std::vector<int> females;
    for (int i = 1; i <= n; ++i) {
        if (i > 25000) {
            parents[i].sire = males[males.size() - 1 - random() % std::min<size_t>(5000, males.size())];
            parents[i].dam = females[females.size() - 1 - random() % std::min<size_t>(20000, females.size())];
        }
        (random() & 1 ? males : females).push_back(i);
    }
    return parents;
}

struct ConfigRun
{
    double seconds = 0.0;
    qint64 maxGapMs = 0;
    double peakRssRatio = 0.0;
    // The peak's growth over the memory before, per individual: the ratio follows the memory before as well,
    // which shrank by a third when the record lists were laid flat while the pass's own growth stayed.
    double peakGrowthBytesPerAnimal = 0.0;
    // The growth that stays, per individual: the new columns' values and the full-depth inbreeding the record set
    // keeps. The peak can come down to it at best, so it bounds the ratio from below.
    double lastingGrowthBytesPerAnimal = 0.0;
};

// A field of /proc/self/status in kilobytes (VmRSS resident now, VmHWM the peak since the last reset).
qint64 StatusKilobytes(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    qint64 value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::atoll(line + length + 1);
    }
    std::fclose(file);
    return value;
}

// Makes the peak resident size start again from the present one.
void ResetPeakResident()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

ConfigRun MeasureConfigurationPass(int n)
{
    const Herdbook book = MakeHerdbook(n, 0);
    CRecordSet set;
    const QString error = BuildHerdbookRecordSet(set, book, 1990);
    if (!error.isEmpty())
        std::fprintf(stderr, "building the pedigree failed: %s\n", qPrintable(error));

    CConfigureRecordSetOptions options;
    options.full = true;
    options.showMessages = false;
    for (int type = 0; type <= RecordTypeLitter; ++type) {
        for (quint32 code :
             {OffspringCountCode, MaleOffspringCountCode, FemaleOffspringCountCode, UnknownSexOffspringCountCode,
              FamilyCountCode, LitterCountCode, GenerationMaxCode, GenerationAvgCode, GenerationalAgeCode,
              AgeAtDeathCode, AgeIfLivingCode, AgeAtFirstOffspringCode, AgeAtLastOffspringCode, SireAgeAtBirthCode,
              DamAgeAtBirthCode, InbreedingCode, AncestralInbreedingCode, SiblingCountCode, FullSiblingCountCode,
              LitterSiblingCountCode, HalfSiblingCountCode, PaternalSiblingCountCode, MaternalSiblingCountCode})
            options.enabled.append(CRecordCodePair(type, code));
    }
    DocumentGeneralSettings general;
    ResetPeakResident();
    const qint64 before = StatusKilobytes("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, general, options);
    ConfigRun run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.maxGapMs = result.maxGapMs;
    const qint64 peak = StatusKilobytes("VmHWM");
    run.peakRssRatio = before > 0 ? double(peak) / double(before) : 0.0;
    run.peakGrowthBytesPerAnimal = double(peak - before) * 1024 / n;
    run.lastingGrowthBytesPerAnimal = double(StatusKilobytes("VmRSS") - before) * 1024 / n;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CreateGlobalTerminology();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("inbreeding_all_1e4_seconds=%.4f\n", Measure(10000, 0).seconds);
    const Run medium = Measure(100000, 0);
    std::printf("inbreeding_all_1e5_seconds=%.4f\n", medium.seconds);
    if (quick) {
        std::printf("inbreeding_peak_bytes_per_animal=%.1f\n", medium.bytesPerAnimal);
    } else {
        const Run large = Measure(1000000, 0);
        std::printf("inbreeding_all_1e6_seconds=%.4f\n", large.seconds);
        std::printf("inbreeding_peak_bytes_per_animal=%.1f\n", large.bytesPerAnimal);
        std::printf("inbreeding_all_1e6_25_sires_seconds=%.4f\n", Measure(1000000, 25).seconds);
    }
    const ConfigRun config = MeasureConfigurationPass(quick ? 100000 : 1000000);
    std::printf("%s=%.4f\n", quick ? "config_pass_full_1e5_seconds" : "config_pass_full_1e6_seconds", config.seconds);
    std::printf("config_pass_max_gap_ms=%lld\n", static_cast<long long>(config.maxGapMs));
    std::printf("config_pass_peak_rss_ratio=%.3f\n", config.peakRssRatio);
    std::printf("config_pass_peak_growth_bytes_per_animal=%.0f\n", config.peakGrowthBytesPerAnimal);
    std::printf("config_pass_lasting_growth_bytes_per_animal=%.0f\n", config.lastingGrowthBytesPerAnimal);
    // Minutes on such a pedigree (its cost follows the number of sires times the pedigree's size): on demand only.
    if (argc > 1 && std::strcmp(argv[argc - 1], "--deep-wide") == 0)
        std::printf("inbreeding_all_1e6_deep_wide_seconds=%.4f\n", MeasureParents(MakeDeepWideParents(1000000)).seconds);
    DestroyGlobalTerminology();
    return 0;
}
