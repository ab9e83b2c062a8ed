#pragma once

#include "CoefficientMatrixResults.h"
#include "MatingValueSettings.h"
#include "RecordSetWorkItemState.h"

#include "CmnDateSpan.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <vector>

// Mate recommendations (task 0x56000000): every mating of the requested males with the requested females is
// scored by the request's "MATERANKING" and the pairs are ranked. The measures are taken against the requested
// individuals and their ancestors ("ANCESTORGENERATIONS", negative: all) as RunPopulationMetrics analyses them;
// the request's option word names an ancestor whose kinship with every candidate parent is reported.
//
// No relationship matrix is built: a(m, f) of every pair comes from one pass of Colleau's indirect method per
// parent of the smaller sex (A e_m in O(N)), the marked ancestor's kinships from one more, and the hypothetical
// offspring's mean kinships from the identity sum over reference members i of a(i, m) / 2 = n MK(m) (and its
// KV-weighted form), so each pair costs O(1).

// The display text of a mate ranking 0..7, "??" for any other.
QString MateValueKindText(int kind);

struct MateRankingEntry
{
    float value = 0.0f;
    qint32 male = 0;
    qint32 female = 0;
    qint32 pairIndex = 0; // female position x male count + male position
};

// The kinship with the marked ancestor, then up to four measures in the order of the information codes.
struct MateParentEntry
{
    double values[5] = {};
    qint32 record = 0;
};

// One value per pair (by pair index) of the composite ranking.
struct MateExtraValues
{
    std::vector<double> values;
    quint32 code = 0;
    quint32 displayFormat = 0;
    quint8 offspring = 0;
};

// Females down, males across, both in reference-member order; a cell holds the pair's value.
class CRecordSetExtendedWorkResults_MateRecommendations : public CRecordSetExtendedWorkResults_CoefficientMatrix
{
public:
    using CRecordSetExtendedWorkResults_CoefficientMatrix::CRecordSetExtendedWorkResults_CoefficientMatrix;
    qint64 MemoryUsage() const override;

    quint32 valueCode = 0;
    qint32 rankingCount = 0;
    std::vector<MateRankingEntry> ranking; // in rank order
    std::vector<MateExtraValues> extraValues;
    quint32 sireInformationCodes[5] = {};
    qint32 maleCount = 0;
    std::vector<MateParentEntry> maleInformation; // by ascending record number
    quint32 informationFormats[5] = {};
    quint32 damInformationCodes[5] = {};
    qint32 femaleCount = 0;
    std::vector<MateParentEntry> femaleInformation;
    qint32 pedigreeSize = 0;
    qint32 males = 0;
    qint32 females = 0;
    qint32 markedAncestor = 0;
};

class CRecordSetWorkItemState_MateRecommendations : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;
};

class CRecordSetWorkItemStep_MateRecommendations : public CRecordSetWorkItemStep
{
public:
    // Under the engine lock: copies the request, the mating value settings and the candidates' ages.
    CRecordSetWorkItemStep_MateRecommendations(const CRecordSet& recordSet, const CRecordSetWorkRequestPtr& request);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* workBuffer,
              qint64 workBufferSize, quint64* peakUse) override;

private:
    QVector<qint32> requestIds;
    qint32 markedAncestor = 0;
    qint32 generations = 0;
    qint32 rounds = 0;
    qint32 threshold = 0;
    qint32 ranking = 0;
    MatingValueSettings settings;
    QVector<QPair<qint32, CCmnDateSpan>> ages;
};

void RegisterMateRecommendations();
