#include "DocumentSettingsRecompute.h"

#include "DocumentSettings.h"
#include "WorkTasks.h"

CRecordCodePairs ListRecomputeForGeneralSettings(const DocumentGeneralSettings& edited,
                                                 const DocumentGeneralSettings& current, bool* recomputeAll,
                                                 bool* dropCache)
{
    CRecordCodePairs pairs;
    // Living status, and so whatever counts the living, follows the age at which an animal counts as dead.
    if (edited.AssumeDeadAtAge != current.AssumeDeadAtAge || edited.AssumeDeadAtAgeUnit != current.AssumeDeadAtAgeUnit
        || edited.AssumeDeadIfOtherwiseUnknown != current.AssumeDeadIfOtherwiseUnknown)
        *recomputeAll = true;
    // The depth of the pedigree walks: inbreeding and every ancestor analysis of every record type.
    if (edited.InbreedingGens != current.InbreedingGens) {
        pairs.append({RecordTypeFamily, TaskPedigreeAnalysis});
        for (quint32 task = TaskAncestorsFirst; task <= TaskAncestorsLast; task += TaskCodeStep) {
            for (qint32 type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter})
                pairs.append({type, task});
        }
    }
    if (edited.LargeBufferSize != current.LargeBufferSize)
        *dropCache = true;
    // The founder, gene drop and mate analyses of a group of animals.
    if (edited.GeneDropAnalysis != current.GeneDropAnalysis
        || edited.GenomeUniquenessThreshold != current.GenomeUniquenessThreshold) {
        for (quint32 task : {TaskMateRecommendations, TaskFounderMetricsContributionDetail,
                             TaskFounderMetricsGenomeUniquenessDetail, TaskFounderMetricsSummary,
                             TaskInfluentialAncestors, TaskUnknownFounders, TaskGeneDiversityMetrics})
            pairs.append({RecordTypeIndividual, task});
    }
    if (edited.MatrixDataRepresentation != current.MatrixDataRepresentation)
        *dropCache = true;
    // The statistics records carry the chosen statistics.
    if (edited.UseSampleMean != current.UseSampleMean || edited.MinMax != current.MinMax
        || edited.Median != current.Median || edited.Mean != current.Mean || edited.Mode != current.Mode
        || edited.StandardDeviation != current.StandardDeviation || edited.Variance != current.Variance
        || edited.CoefficientOfVariability != current.CoefficientOfVariability)
        *recomputeAll = true;
    return pairs;
}

CRecordCodePairs ListRecomputeForMatingValues(const MatingValueSettings&, const MatingValueSettings&, bool* dropCache)
{
    *dropCache = true;
    return {};
}
