#pragma once

#include <atomic>

#include "CoefficientMatrixResults.h"
#include "RecordSetWorkItemState.h"

#include "CmnDateSpan.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <new>

// The founder and population analyses over the requested individuals and their ancestors
// ("ANCESTORGENERATIONS", negative: all), each one run of RunPopulationMetrics: current population metrics
// (0x62000000), the founder metrics summary (0x5C000000), the founders' contribution (0x58000000) and genome
// uniqueness (0x5A000000) per non-founder, the influential ancestors (0x5E000000) and the unknown founders
// (0x60000000). A population without real founders or without non-founders gives empty results whose
// message says why.

// The founder summary of the analysed pedigree that every population result carries: the effective numbers of
// founders (fe), founder genomes (fg) and ancestors (fa), and the counts of real founders, non-founders,
// unknown parents and individuals (N: the requested individuals and their ancestors, the population the figures
// were computed over, without the unknown parents).
struct PopulationFounderSummary
{
    double fe = 0.0, fg = 0.0, fa = 0.0;
    qint32 realFounderCount = 0;
    qint32 nonFounderCount = 0;
    qint32 unknownParentCount = 0;
    qint32 N = 0;
};

class CRecordSetExtendedWorkResults_CurrentPopulationMetrics : public CRecordSetExtendedWorkResults_RecordGroup,
                                                               public PopulationFounderSummary
{
public:
    double meanMK = 0.0, meanKV = 0.0, meanGU = 0.0, meanPU = 0.0;
    qint32 referenceCount = 0;
    double GD = 0.0, GV = 0.0;
};

class CRecordSetExtendedWorkResults_FounderMetricsSummary : public CRecordSetExtendedWorkResults_RecordGroup,
                                                            public PopulationFounderSummary
{
};

class CRecordSetExtendedWorkResults_FounderMetricsDetail : public CRecordSetExtendedWorkResults_CoefficientMatrix,
                                                           public PopulationFounderSummary
{
public:
    using CRecordSetExtendedWorkResults_CoefficientMatrix::CRecordSetExtendedWorkResults_CoefficientMatrix;
};

class CRecordSetExtendedWorkResults_FounderMetricsContributionDetail
    : public CRecordSetExtendedWorkResults_FounderMetricsDetail
{
public:
    using CRecordSetExtendedWorkResults_FounderMetricsDetail::CRecordSetExtendedWorkResults_FounderMetricsDetail;
};

class CRecordSetExtendedWorkResults_FounderMetricsGenomeUniquenessDetail
    : public CRecordSetExtendedWorkResults_FounderMetricsDetail
{
public:
    using CRecordSetExtendedWorkResults_FounderMetricsDetail::CRecordSetExtendedWorkResults_FounderMetricsDetail;
};

class CRecordSetExtendedWorkResults_InfluentialAncestors : public CRecordSetExtendedWorkResults_RecordGroup,
                                                           public PopulationFounderSummary
{
public:
    qint32 influentialAncestorCount = 0;
};

class CRecordSetExtendedWorkResults_UnknownFounders : public CRecordSetExtendedWorkResults_RecordGroup,
                                                      public PopulationFounderSummary
{
};

// The step shared by the population analyses; the task chooses the flag word and the results.
class CRecordSetWorkItemStep_PopulationMetrics : public CRecordSetWorkItemStep
{
public:
    // Under the engine lock: copies the request, the KV weightings text and the requested individuals' ages.
    CRecordSetWorkItemStep_PopulationMetrics(const CRecordSet& recordSet, ETask task,
                                             const CRecordSetWorkRequestPtr& request);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* workBuffer,
              qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
    QVector<qint32> requestIds;
    qint32 generations = 0;
    // Unused by the analyses without a gene drop.
    qint32 rounds = 0;
    qint32 threshold = 1;
    QString kvWeightingsText;
    QVector<QPair<qint32, CCmnDateSpan>> ages;
};

// Each analysis's own step and state, named after it: the shared step with the analysis's task. Steps are built
// from the record set, task, record number (unused) and request, as the engine's states build every step.
template <ETask Task>
class CRecordSetWorkItemStep_PopulationAnalysis : public CRecordSetWorkItemStep_PopulationMetrics
{
public:
    CRecordSetWorkItemStep_PopulationAnalysis(const CRecordSet& recordSet, ETask task, qint32,
                                              const CRecordSetWorkRequestPtr& request)
        : CRecordSetWorkItemStep_PopulationMetrics(recordSet, task, request)
    {
    }
};

template <class Step>
class CRecordSetWorkItemState_PopulationAnalysis : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int, int) override
    {
        try {
            return new Step(*recordSet, task, recordNumber, request);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

using CRecordSetWorkItemStep_CurrentPopulationMetrics =
    CRecordSetWorkItemStep_PopulationAnalysis<TaskGeneDiversityMetrics>;
using CRecordSetWorkItemStep_FounderMetricsSummary =
    CRecordSetWorkItemStep_PopulationAnalysis<TaskFounderMetricsSummary>;
using CRecordSetWorkItemStep_FounderMetricsContributionDetail =
    CRecordSetWorkItemStep_PopulationAnalysis<TaskFounderMetricsContributionDetail>;
using CRecordSetWorkItemStep_FounderMetricsGenomeUniquenessDetail =
    CRecordSetWorkItemStep_PopulationAnalysis<TaskFounderMetricsGenomeUniquenessDetail>;
using CRecordSetWorkItemStep_InfluentialAncestors = CRecordSetWorkItemStep_PopulationAnalysis<TaskInfluentialAncestors>;
using CRecordSetWorkItemStep_UnknownFounders = CRecordSetWorkItemStep_PopulationAnalysis<TaskUnknownFounders>;

using CRecordSetWorkItemState_GeneDiversityMetrics =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_CurrentPopulationMetrics>;
using CRecordSetWorkItemState_FounderMetricsSummary =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_FounderMetricsSummary>;
using CRecordSetWorkItemState_FounderMetricsContributionDetail =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_FounderMetricsContributionDetail>;
using CRecordSetWorkItemState_FounderMetricsGenomeUniquenessDetail =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_FounderMetricsGenomeUniquenessDetail>;
using CRecordSetWorkItemState_InfluentialAncestors =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_InfluentialAncestors>;
using CRecordSetWorkItemState_UnknownFounders =
    CRecordSetWorkItemState_PopulationAnalysis<CRecordSetWorkItemStep_UnknownFounders>;

// Sizes a rectangular matrix for the rows and columns (counts at least 1) and, with values (row by row), stores
// those the storage kind does not take for 0; the record lists get the identifiers. False, with the
// insufficient-memory flag set when storage was not obtained; false as well once a flag is set, which is
// read at every row of the values.
bool InitialiseCoefficientMatrix(CRecordSetExtendedWorkResults_CoefficientMatrix& matrix, const double* values,
                                 const qint32* rowIds, qint32 rowCount, const qint32* columnIds, qint32 columnCount,
                                 const std::atomic<bool>* abandon = nullptr, const std::atomic<bool>* stop = nullptr);

struct PopulationAnalysisContext;

// Under the engine lock: the KV weightings text of the record set and the "Age If^Living" of the requested
// individuals that have one, sorted by record number (computed values that other steps write meanwhile).
void CopyKVWeightingInputs(const CRecordSet& recordSet, const QVector<qint32>& requestIds, QString* text,
                           QVector<QPair<qint32, CCmnDateSpan>>* ages);
// Why a run found nothing to compute: no non-founder or no real founder in the analysed pedigree.
QString EmptyPopulationMessage(const PopulationAnalysisContext& context);

void RegisterPopulationAnalyses();
