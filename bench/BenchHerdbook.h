#pragma once

// The record set of an imported herdbook, shared by the benchmarks: text identifiers, parents, sex, date of
// birth and five user columns (two texts 80% filled, two integers, one date).

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnDate.h"

#include <QString>
#include <QStringList>

inline void BuildHerdbook(CRecordSet& set, int count)
{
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
}
