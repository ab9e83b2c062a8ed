#pragma once

// Herdbooks shared by the benchmarks: the record set of an imported one (text identifiers, parents, sex, date
// of birth and five user columns: two texts 80% filled, two integers, one date), and random-mating parents.

#include "DerivedRecords.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnDate.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

inline void BuildHerdbook(CRecordSet& set, int count)
{
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, FirstUserFieldCode, PropertyTypeString, "Colour", 0, 1);
    AddPropertyDefinition(table, FirstUserFieldCode + PropertyCodeGroupStep, PropertyTypeString, "Breeder", 0, 1);
    AddPropertyDefinition(table, FirstUserFieldCode + 2 * PropertyCodeGroupStep, PropertyTypeInt32, "Score", 0, 0);
    AddPropertyDefinition(table, FirstUserFieldCode + 3 * PropertyCodeGroupStep, PropertyTypeInt32, "Weight", 0, 0);
    AddPropertyDefinition(table, FirstUserFieldCode + 4 * PropertyCodeGroupStep, PropertyTypeDate, "Registered", 0, 0);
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
}

struct Herdbook
{
    QVector<CParentsEntry> parents; // entry 0 is (0, 0)
    std::vector<char> male;
    std::vector<int> year;
};

// A random-mating pedigree of n animals shaped like a herdbook: so many birth years of equal size, the first
// year's births founders; each year siresPerYear sires (0: about sqrt(births) / 2) drawn from the males of
// the last sireAges years and used unevenly, dams from the females of the last damAges years; 2% unknown
// sires and 2% unknown dams.
inline Herdbook MakeHerdbook(int n, int siresPerYear, int years = 30, int sireAges = 4, int damAges = 8)
{
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Herdbook book;
    book.parents.reserve(n + 1);
    book.parents.append(CParentsEntry{0, 0});
    std::vector<char>& male = book.male;
    male.assign(size_t(n) + 1, 0);
    book.year.assign(size_t(n) + 1, 0);
    std::vector<int> yearStart(years + 1, 1);
    const int perYear = std::max(1, n / years);
    for (int year = 0; year < years; ++year) {
        const int first = book.parents.size();
        yearStart[year] = first;
        const int births = year == years - 1 ? n - (first - 1) : perYear;
        std::vector<int> sires;
        std::vector<double> weights;
        std::vector<int> dams;
        if (year > 0) {
            // Males and females of the allowed ages, born in earlier years.
            std::vector<int> males;
            for (int r = yearStart[std::max(0, year - sireAges)]; r < first; ++r) {
                if (male[r])
                    males.push_back(r);
            }
            for (int r = yearStart[std::max(0, year - damAges)]; r < first; ++r) {
                if (!male[r])
                    dams.push_back(r);
            }
            const int wanted = siresPerYear > 0 ? siresPerYear : std::max(1, int(std::sqrt(double(births)) / 2));
            std::shuffle(males.begin(), males.end(), random);
            sires.assign(males.begin(), males.begin() + std::min<size_t>(males.size(), size_t(wanted)));
            // Uneven use: a few popular sires father most offspring.
            double total = 0.0;
            for (size_t k = 0; k < sires.size(); ++k) {
                const double u = unit(random);
                total += u * u * u + 0.01;
                weights.push_back(total);
            }
        }
        for (int b = 0; b < births; ++b) {
            const int r = book.parents.size();
            male[r] = unit(random) < 0.5;
            book.year[r] = year;
            CParentsEntry entry;
            if (!sires.empty() && !dams.empty()) {
                const double pick = unit(random) * weights.back();
                entry.sire = sires[size_t(std::lower_bound(weights.begin(), weights.end(), pick) - weights.begin())];
                entry.dam = dams[size_t(random() % dams.size())];
                const double roll = unit(random);
                if (roll < 0.02)
                    entry.sire = 0;
                else if (roll < 0.04)
                    entry.dam = 0;
            }
            book.parents.append(entry);
        }
    }
    yearStart[years] = book.parents.size();
    return book;
}

// The individuals of a herdbook as a record set with their families and litters, founders first, parents
// before offspring; the error text of the build, empty on success. Births fall in the herdbook's years
// counted from firstYear; defineFields adds columns to the individuals' table before its layout, and
// fillValues sets an individual's values once they are allocated.
inline QString BuildHerdbookRecordSet(CRecordSet& set, const Herdbook& book, int firstYear = 1900,
                                      const std::function<void(CRecordPropertyTable&)>& defineFields = nullptr,
                                      const std::function<void(CRecordPropertyValues&)>& fillValues = nullptr)
{
    const int n = book.parents.size() - 1;
    set.ClearRecordSet();
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    if (defineFields)
        defineFields(table);
    ComputePropertyLayout(table);
    QStringList ids{QString()};
    set.ReserveRecords(RecordTypeIndividual, n);
    for (int i = 1; i <= n; ++i) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(book.parents[i].sire);
        individual->SetDamNumber(book.parents[i].dam);
        individual->SetFlags(book.male[size_t(i)] ? IndividualMaleGiven : IndividualFemaleGiven);
        CCmnDate birth;
        birth.SetGregorian(1 + i % 28, 1 + (i / 28) % 12, firstYear + book.year[size_t(i)]);
        individual->SetDateOfBirth(birth);
        individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
        if (fillValues)
            fillValues(individual->PropertyValues());
        set.AppendRecord(individual);
        ids.append(QString::number(i));
    }
    set.TextIds() = ids;
    set.SetHasLitters(true);
    set.PutFoundersFirst();
    set.RenumberIndividuals();
    QStringList warnings;
    return BuildDerivedRecords(set, nullptr, warnings);
}

// A herdbook's record set as a document leaves it once its inbreeding pass has run: the parents table and
// every individual's full-depth inbreeding are there.
inline std::unique_ptr<CRecordSet> MakeInbredHerdbookRecordSet(const Herdbook& book)
{
    auto set = std::make_unique<CRecordSet>();
    const QString error = BuildHerdbookRecordSet(*set, book);
    if (!error.isEmpty())
        std::fprintf(stderr, "building the pedigree failed: %s\n", qPrintable(error));
    if (set->ParentsTable().size() != set->IndividualCount() + 1)
        set->BuildParentsTable();
    QVector<double>& F = set->FullDepthInbreeding();
    F.resize(set->IndividualCount() + 1);
    ComputeAllInbreeding(set->ParentsTable().constData(), set->IndividualCount(), F.data(), nullptr, nullptr, nullptr,
                         nullptr);
    return set;
}
