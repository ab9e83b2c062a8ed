#pragma once

// Small record sets for the tests of the record-set preparation: individuals given by parents, sex flags and
// dates, built into a complete pedigree with families and litters.

#include "DerivedRecords.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordRelayout.h"
#include "RecordSet.h"

#include "CmnDate.h"

#include <QMetaType>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>
#include <QtTest>

struct CTestIndividual
{
    qint32 sire = 0;
    qint32 dam = 0;
    quint32 flags = 0;
    CCmnDate birth;
    CCmnDate death;
};

// Data-driven tests take whole pedigrees as a column.
Q_DECLARE_METATYPE(CTestIndividual)

inline CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// Founders must come first and parents before offspring, so that record numbers stay as given.
inline QString BuildTestPedigree(CRecordSet& set, const QVector<CTestIndividual>& individuals)
{
    set.ClearRecordSet();
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    QStringList texts{QString()};
    for (int i = 0; i < individuals.size(); ++i) {
        const CTestIndividual& spec = individuals.at(i);
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(spec.sire);
        individual->SetDamNumber(spec.dam);
        individual->SetFlags(spec.flags);
        individual->SetDateOfBirth(spec.birth);
        individual->SetDateOfDeath(spec.death);
        individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
        set.AppendRecord(individual);
        texts.append(QStringLiteral("I%1").arg(i + 1));
    }
    set.TextIds() = texts;
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
    set.PutFoundersFirst();
    set.RenumberIndividuals();
    QStringList warnings;
    return BuildDerivedRecords(set, nullptr, warnings);
}

// Founders, then yearly cohorts whose parents come from the cohorts before; some parents unknown, litters of
// several offspring on one day.
inline QVector<CTestIndividual> RandomTestPedigree(quint32 seed, int n)
{
    QRandomGenerator random(seed);
    QVector<CTestIndividual> individuals;
    const int founders = 4 + int(random.bounded(8));
    for (int i = 0; i < founders; ++i)
        individuals.append({0, 0, i % 2 ? IndividualFemaleGiven : IndividualMaleGiven, Day(1, 1, 1990), CCmnDate()});
    int year = 1991;
    // Parents come from the years before: the lists grow by each year's births.
    QVector<qint32> males, females;
    int listed = 0;
    while (individuals.size() < n) {
        for (; listed < individuals.size(); ++listed)
            (individuals[listed].flags & IndividualMaleGiven ? males : females).append(listed + 1);
        const int litters = 1 + int(random.bounded(6));
        for (int l = 0; l < litters && individuals.size() < n; ++l) {
            qint32 sire = males.at(int(random.bounded(qMin(males.size(), 4))) + qMax(0, males.size() - 4));
            qint32 dam = females.at(int(random.bounded(females.size())));
            const quint32 roll = random.bounded(20);
            if (roll == 0)
                sire = 0;
            else if (roll == 1)
                dam = 0;
            const CCmnDate birth = random.bounded(10) == 0 ? CCmnDate() : Day(1 + int(random.bounded(28)), 5, year);
            const int size = 1 + int(random.bounded(4));
            for (int k = 0; k < size && individuals.size() < n; ++k) {
                const quint32 sex = random.bounded(3) == 0 ? IndividualMaleGiven : IndividualFemaleGiven;
                individuals.append({sire, dam, sex, birth, CCmnDate()});
            }
        }
        ++year;
    }
    return individuals;
}

// Full-sib mating over so many generations: a brother and a sister a generation, the youngest pair last.
inline QVector<CTestIndividual> FullSibLine(int generations)
{
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(1, 1, 1900), CCmnDate()},
                                         {0, 0, IndividualFemaleGiven, Day(1, 1, 1900), CCmnDate()}};
    for (int g = 1; g < generations; ++g) {
        const qint32 sire = 2 * g - 1;
        individuals.append({sire, sire + 1, IndividualMaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
        individuals.append({sire, sire + 1, IndividualFemaleGiven, Day(1, 1, 1900 + g), CCmnDate()});
    }
    return individuals;
}

// The full-depth inbreeding of every individual, as the configuration pass keeps it.
inline void SetFullDepthInbreeding(CRecordSet& set)
{
    QVector<double> F(set.IndividualCount() + 1);
    QVERIFY(ComputeAllInbreeding(set.ParentsTable().constData(), set.IndividualCount(), F.data(), nullptr, nullptr,
                                 nullptr, nullptr));
    set.FullDepthInbreeding() = F;
}

// Adds definitions of derived codes to a kind's table and lays its records out again.
inline bool AddTestCodes(CRecordSet& set, ERecordType type, const QVector<quint32>& codes)
{
    QString error;
    return RelayRecords(set, type, RebuiltPropertyTable(set, type, {}, codes, nullptr), {}, &error);
}
