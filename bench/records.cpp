// Builds record sets of N individuals shaped like an imported herdbook (text identifiers, parents, sex, date of
// birth and five user columns: two texts 80% filled, two integers, one date) and prints the build time and the
// resident memory per individual. Then builds the derived records (families, litters and every list) of a
// pedigree of litters of one to nine, and sorts its individuals by identifier and by date of birth. Each size
// runs in its own process so that freed memory of one size does not hide the cost of the next. Last, the time to
// put the individuals of a shuffled herdbook parents-first.

#include "BenchHerdbook.h"
#include "DerivedRecords.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnDate.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 ResidentBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? qint64(resident) * sysconf(_SC_PAGESIZE) : 0;
}

void BuildAndReport(int count, const char* label)
{
    const qint64 before = ResidentBytes();
    QElapsedTimer timer;
    timer.start();

    CRecordSet set;
    BuildHerdbook(set, count);

    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 after = ResidentBytes();
    std::printf("records_build_%s_seconds=%.3f\n", label, seconds);
    std::printf("records_bytes_per_individual_%s=%.1f\n", label, double(after - before) / count);
    std::fflush(stdout);
}

// The herdbook's individuals shuffled with a fixed seed, then put parents-first; the best of three shuffles.
void MeasureParentsFirst(int count, const char* label)
{
    CRecordSet set;
    BuildHerdbook(set, count);
    std::mt19937 random(20261212);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        QVector<CRecord*>& individuals = set.RecordVector(RecordTypeIndividual);
        std::shuffle(individuals.begin() + 1, individuals.end(), random);
        set.RenumberIndividuals();
        QElapsedTimer timer;
        timer.start();
        const QString result = set.PutParentsFirst();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        if (!result.isEmpty() || !set.ParentsBeforeOffspring()) {
            std::fprintf(stderr, "putting parents first failed: %s\n", qPrintable(result));
            std::exit(1);
        }
    }
    std::printf("parents_first_%s_seconds=%.3f\n", label, best);
    std::fflush(stdout);
}

// A pedigree as an import leaves it before the derived records: 5% founders, then litters of one to nine
// (five on average) of a random earlier male and female, so that families and litters each number about a
// fifth of the individuals; text identifiers in no particular order, dates of birth, some dates of death.
void FillPedigree(CRecordSet& set, int count)
{
    set.ClearRecordSet();
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
    set.ReserveRecords(RecordTypeIndividual, count);
    QStringList& ids = set.TextIds();
    ids.reserve(count + 1);
    ids.append(QString());

    std::mt19937 random(20140618);
    QVector<qint32> males;
    QVector<qint32> females;
    const auto add = [&](qint32 sire, qint32 dam, const CCmnDate& birth) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(sire);
        individual->SetDamNumber(dam);
        individual->SetDateOfBirth(birth);
        const bool male = random() % 2;
        individual->SetFlags(male ? IndividualMaleGiven : IndividualFemaleGiven);
        if (random() % 10 == 0)
            individual->SetDateOfDeath(CCmnDate::FromWords(birth.FirstDay() + 3000, birth.FirstDay() + 3000));
        const qint32 number = set.AppendRecord(individual);
        (male ? males : females).append(number);
        ids.append(QStringLiteral("KC%1").arg(quint32(random()) % 100000000, 8, 10, QLatin1Char('0')));
    };
    CCmnDate start;
    start.SetGregorian(1, 1, 1990);
    const int founders = qMax(2, count / 20);
    for (int n = 0; n < founders && n < count; ++n) {
        const quint32 day = start.FirstDay() + random() % 2000;
        add(0, 0, CCmnDate::FromWords(day, day));
    }
    while (set.IndividualCount() < count) {
        const qint32 sire = males.at(int(random() % quint32(males.size())));
        const qint32 dam = females.at(int(random() % quint32(females.size())));
        const quint32 day = start.FirstDay() + 2000 + quint32(set.IndividualCount()) / 100 + random() % 100;
        const int size = 1 + int(random() % 9);
        for (int member = 0; member < size && set.IndividualCount() < count; ++member)
            add(sire, dam, CCmnDate::FromWords(day, day));
    }
}

// The individuals' record numbers in a shuffled order, as a listing may hold them before it sorts.
QVector<qint32> ShuffledNumbers(int count)
{
    QVector<qint32> numbers(count);
    for (int index = 0; index < count; ++index)
        numbers[index] = index + 1;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    return numbers;
}

template <typename Less>
double SortSeconds(int count, Less less)
{
    QVector<qint32> numbers = ShuffledNumbers(count);
    QElapsedTimer timer;
    timer.start();
    std::sort(numbers.begin(), numbers.end(), less);
    return timer.nsecsElapsed() / 1e9;
}

struct CDerivedFigures
{
    double derivedSeconds = 0;
    double familiesPerIndividual = 0;
    double littersPerIndividual = 0;
    double sortByIdSeconds = 0;
    double sortByBirthSeconds = 0;
};

CDerivedFigures MeasureDerived(int count)
{
    CDerivedFigures figures;
    CRecordSet set;
    FillPedigree(set, count);
    QElapsedTimer timer;
    timer.start();
    set.PutFoundersFirst();
    set.RenumberIndividuals();
    QStringList warnings;
    const QString result = BuildDerivedRecords(set, nullptr, warnings);
    figures.derivedSeconds = timer.nsecsElapsed() / 1e9;
    if (!result.isEmpty()) {
        std::fprintf(stderr, "derived records: %s\n", qPrintable(result));
        _exit(1);
    }
    figures.familiesPerIndividual = double(set.FamilyCount()) / count;
    figures.littersPerIndividual = double(set.LitterCount()) / count;

    // The orderings of the listings: the records' own comparisons by name and by the date-of-birth column.
    figures.sortByIdSeconds = SortSeconds(count, [&set](qint32 a, qint32 b) {
        return set.IndividualRecord(a)->CompareIds(*set.IndividualRecord(b), set, false);
    });
    figures.sortByBirthSeconds = SortSeconds(count, [&set](qint32 a, qint32 b) {
        return set.IndividualRecord(a)->CompareProperty(*set.IndividualRecord(b), set, false,
                                                        PropertyCodeDateOfBirth, -1, 0);
    });
    return figures;
}

// Runs one measurement in a child process; false when it failed.
template <typename Run>
bool RunInChild(Run run)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        run();
        _exit(0);
    }
    int status = 0;
    return child >= 0 && waitpid(child, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    struct Size {
        int count;
        const char* label;
    };
    const Size sizes[] = {{10000, "1e4"}, {100000, "1e5"}, {1000000, "1e6"}};
    for (const Size& size : sizes) {
        if (quick && size.count > 10000)
            break;
        if (!RunInChild([&size] { BuildAndReport(size.count, size.label); })) {
            std::fprintf(stderr, "the build of %s individuals failed\n", size.label);
            return 1;
        }
    }
    // The machine is shared: each figure is the best of three runs, each in a fresh process that hands its
    // figures back through shared memory.
    const Size& derived = quick ? sizes[0] : sizes[2];
    void* shared = mmap(nullptr, sizeof(CDerivedFigures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::fprintf(stderr, "no shared memory for the figures\n");
        return 1;
    }
    auto* figures = static_cast<CDerivedFigures*>(shared);
    CDerivedFigures best;
    best.derivedSeconds = best.sortByIdSeconds = best.sortByBirthSeconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        if (!RunInChild([&derived, figures] { *figures = MeasureDerived(derived.count); })) {
            std::fprintf(stderr, "the derived records of %s individuals failed\n", derived.label);
            return 1;
        }
        best.derivedSeconds = qMin(best.derivedSeconds, figures->derivedSeconds);
        best.sortByIdSeconds = qMin(best.sortByIdSeconds, figures->sortByIdSeconds);
        best.sortByBirthSeconds = qMin(best.sortByBirthSeconds, figures->sortByBirthSeconds);
        best.familiesPerIndividual = figures->familiesPerIndividual;
        best.littersPerIndividual = figures->littersPerIndividual;
    }
    munmap(shared, sizeof(CDerivedFigures));
    if (!RunInChild([&derived] { MeasureParentsFirst(derived.count, derived.label); }))
        return 1;
    std::printf("derived_records_%s_seconds=%.3f\n", derived.label, best.derivedSeconds);
    std::printf("derived_families_per_individual_%s=%.3f\n", derived.label, best.familiesPerIndividual);
    std::printf("derived_litters_per_individual_%s=%.3f\n", derived.label, best.littersPerIndividual);
    std::printf("sort_by_id_%s_seconds=%.3f\n", derived.label, best.sortByIdSeconds);
    std::printf("sort_by_birth_%s_seconds=%.3f\n", derived.label, best.sortByBirthSeconds);
    return 0;
}
