// Builds record sets of N individuals shaped like an imported herdbook (text identifiers, parents, sex, date of
// birth and five user columns: two texts 80% filled, two integers, one date) and prints the build time and the
// resident memory per individual. Each size runs in its own process so that freed memory of one size does not
// hide the cost of the next.

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnDate.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstring>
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
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, FirstUserFieldCode + 0x00000, PropertyTypeString, "Colour", 0, 1);
    AddPropertyDefinition(table, FirstUserFieldCode + 0x10000, PropertyTypeString, "Breeder", 0, 1);
    AddPropertyDefinition(table, FirstUserFieldCode + 0x20000, PropertyTypeInt32, "Score", 0, 0);
    AddPropertyDefinition(table, FirstUserFieldCode + 0x30000, PropertyTypeInt32, "Weight", 0, 0);
    AddPropertyDefinition(table, FirstUserFieldCode + 0x40000, PropertyTypeDate, "Registered", 0, 0);
    ComputePropertyLayout(table);

    set.ReserveRecords(RecordTypeIndividual, count);
    QStringList& ids = set.TextIds();
    ids.reserve(count + 1);
    ids.append(QString());
    QVector<CParentsEntry>& parents = set.ParentsTable();
    parents.reserve(count + 1);
    parents.append(CParentsEntry());
    set.SetHasLitters(true);

    const QString colours[5] = {"Black and Tan", "Brindle", "Liver", "Sable Merle", "Blue"};
    for (int n = 1; n <= count; ++n) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        const qint32 sire = n > 100 ? (n * 7) % (n - 1) + 1 : 0;
        const qint32 dam = n > 100 ? (n * 13) % (n - 1) + 1 : 0;
        individual->SetSireNumber(sire);
        individual->SetDamNumber(dam);
        individual->AddFlags(n % 2 ? IndividualMaleGiven : IndividualFemaleGiven);
        CCmnDate birth;
        birth.SetGregorian(1 + n % 28, 1 + n % 12, 1950 + n % 70);
        individual->SetDateOfBirth(birth);
        set.AppendRecord(individual);
        ids.append(QStringLiteral("KC%1").arg(n, 8, 10, QLatin1Char('0')));
        parents.append(CParentsEntry{sire, dam});

        CRecordPropertyValues& values = individual->PropertyValues();
        values.Allocate(&table);
        if (n % 5 != 0)
            SetPropertyString(values, 0, colours[n % 5]);
        if (n % 5 != 1)
            SetPropertyString(values, 1, QStringLiteral("Kennel %1").arg(n % 5000));
        SetPropertyInt32(values, 2, n % 100);
        SetPropertyInt32(values, 3, 20 + n % 40);
        SetPropertyDate(values, 4, birth);
    }

    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 after = ResidentBytes();
    std::printf("records_build_%s_seconds=%.3f\n", label, seconds);
    std::printf("records_bytes_per_individual_%s=%.1f\n", label, double(after - before) / count);
    std::fflush(stdout);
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
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            BuildAndReport(size.count, size.label);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the build of %s individuals failed\n", size.label);
            return 1;
        }
    }
    return 0;
}
