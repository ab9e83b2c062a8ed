#pragma once

// Animals with two numeric columns of their own, "Score" (whole numbers) and "Weight" (decimals), for the
// charts: each value given or absent, a weight possibly not a number. Born on the given days, else one a year
// on 1 June from 2000, alternately male and female, without parents.

#include "ConfigureRecordSet.h"
#include "DerivedRecords.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <QSharedPointer>
#include <QVariant>
#include <QVector>

constexpr quint32 ScoreCode = FirstUserFieldCode;
constexpr quint32 WeightCode = FirstUserFieldCode + PropertyCodeGroupStep;

// A null variant leaves the value absent.
inline QSharedPointer<CRecordSet> ChartTestRecordSet(const QVector<QVariant>& scores, const QVector<QVariant>& weights,
                                                     const QVector<CCmnDate>& births = {})
{
    QSharedPointer<CRecordSet> set(new CRecordSet);
    CRecordPropertyTable& table = set->PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, ScoreCode, PropertyTypeInt32, QStringLiteral("Score"), 0, 0);
    AddPropertyDefinition(table, WeightCode, PropertyTypeDouble, QStringLiteral("Body^Weight"), 0, 0);
    ComputePropertyLayout(table);
    QStringList ids{QString()};
    const int score = table.IndexOfCode(ScoreCode);
    const int weight = table.IndexOfCode(WeightCode);
    for (int i = 0; i < scores.size(); ++i) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetFlags(i % 2 ? IndividualFemaleGiven : IndividualMaleGiven);
        CCmnDate birth;
        birth.SetGregorian(1, 6, 2000 + i);
        individual->SetDateOfBirth(i < births.size() ? births.at(i) : birth);
        CRecordPropertyValues& values = individual->PropertyValues();
        values.Allocate(&table);
        if (!scores.at(i).isNull())
            SetPropertyInt32(values, score, scores.at(i).toInt());
        if (i < weights.size() && !weights.at(i).isNull())
            SetPropertyDouble(values, weight, weights.at(i).toDouble());
        set->AppendRecord(individual);
        ids.append(QStringLiteral("A%1").arg(i + 1));
    }
    set->TextIds() = ids;
    set->SetHasLitters(true);
    set->PutFoundersFirst();
    set->RenumberIndividuals();
    QStringList warnings;
    BuildDerivedRecords(*set, nullptr, warnings);
    InstallWorkQueue(*set);
    return set;
}

// The statistics records of each period of birth (ECmnDateGrouping) and of all animals, with the statistics of
// every column.
inline bool AddStatistics(CRecordSet& set, int grouping = eCmnDateGroupingYear)
{
    CConfigureRecordSetOptions options;
    options.showMessages = false;
    if (ConfigureRecordSet(set, DocumentGeneralSettings(), options).cancelled)
        return false;
    CWorkProgressPacer pacer(nullptr);
    return BuildStatsRecords(set, grouping, CCmnBitArray(), false, pacer);
}
