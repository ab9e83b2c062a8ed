#pragma once

// What the population and mate tests share: animals all born on one day, their record set with coefficients in
// doubles, the request the analyses read, a random pedigree of many founders, and one run of the population
// engine in a heap buffer of its own.

#include "../WorkTestPedigree.h"

#include "CoefficientStore.h"
#include "PopulationMetrics.h"
#include "RecordSetWorkRequest.h"
#include "WorkBufferArena.h"

#include <QRandomGenerator>
#include <QSharedPointer>
#include <QtTest>

#include <vector>

inline const CCmnDate Born = Day(1, 1, 2000);

inline CTestIndividual Male(qint32 sire = 0, qint32 dam = 0)
{
    return {sire, dam, IndividualMaleGiven, Born, {}};
}

inline CTestIndividual Female(qint32 sire = 0, qint32 dam = 0)
{
    return {sire, dam, IndividualFemaleGiven, Born, {}};
}

// Builds the set from the animals; the calculations keep their coefficients in doubles.
inline void BuildPopulationTestSet(CRecordSet& set, const QVector<CTestIndividual>& individuals)
{
    const QString error = BuildTestPedigree(set, individuals);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    set.ComputeSettings().matrixDataRepresentation = CoefficientDouble;
}

// A request for the analyses of the given animals over all their ancestors, with a thousand gene-drop rounds.
inline QSharedPointer<CRecordSetWorkRequest> PopulationTestRequest(const QVector<qint32>& ids)
{
    QSharedPointer<CRecordSetWorkRequest> request(new CRecordSetWorkRequest);
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), -1);
    request->parameters.insert(QStringLiteral("GENEDROPROUNDS"), 1000);
    return request;
}

// Founders, then offspring of parents drawn from everyone born before them.
inline QVector<CTestIndividual> ManyFounders(int founders, int offspring, quint32 seed)
{
    QRandomGenerator random(seed);
    QVector<CTestIndividual> individuals;
    QVector<qint32> males, females;
    for (int i = 0; i < founders + offspring; ++i) {
        const bool male = i % 2 == 0;
        if (i < founders)
            individuals.append(male ? Male() : Female());
        else
            individuals.append(male ? Male(males.at(int(random.bounded(males.size()))),
                                           females.at(int(random.bounded(females.size()))))
                                    : Female(males.at(int(random.bounded(males.size()))),
                                             females.at(int(random.bounded(females.size())))));
        (male ? males : females).append(i + 1);
    }
    return individuals;
}

// One run of the engine in a heap buffer of its own.
struct PopulationRun
{
    explicit PopulationRun(quint64 bytes = 64u << 20) : buffer(bytes), arena(buffer.data(), bytes) {}
    bool Run(const CRecordSet& set, const QVector<qint32>& ids, quint32 flags, qint32 rounds = 1000,
             qint32 threshold = 1, qint32 generations = -1)
    {
        flagsOut = flags;
        return RunPopulationMetrics(context, set, nullptr, nullptr, arena, ids, generations, rounds, threshold,
                                    &flagsOut);
    }
    // Founder position of a record.
    qint32 FounderOf(qint32 record) const
    {
        for (qint32 k = 0; k < context.founderCount; ++k) {
            if (context.identities[context.founders[k]].record == record)
                return k;
        }
        return -1;
    }
    qint32 NonFounderOf(qint32 record) const
    {
        for (qint32 j = 0; j < context.nonFounderCount; ++j) {
            if (context.identities[context.nonFounders[j]].record == record)
                return j;
        }
        return -1;
    }
    std::vector<char> buffer;
    WorkBufferArena arena;
    PopulationAnalysisContext context;
    quint32 flagsOut = 0;
};
