#pragma once

#include "PedigreeWalks.h"
#include "RelatedRecords.h"

#include <QString>
#include <QVector>

#include <vector>

// Tasks 0x08000000 to 0x12000000: the ancestors of one or several records (all, maternal side, paternal side,
// founders, non-founders, common to both sides), with per ancestor where it stands, its paths, occurrences and
// blood share, and when asked its kinship with the record and its share in the record's inbreeding.

// Each generation's paths through the sire, then through the dam, "x" and the count when above 1: "S1 D3x2".
QString AncestorWhereText(const AncestorGenerationCounts& counts);
// Nearest paternal plus nearest maternal generation when reached on both sides, else 0.
qint32 AncestorPathLength(const AncestorSummary& summary);

// Kinship with the source and partial inbreeding of the source, per ancestor in the walk's order.
struct AncestorCoefficients
{
    bool kinshipComputed = false;
    bool partialComputed = false;
    std::vector<double> kinship;
    std::vector<double> partial; // -1 where the ancestor is not a founder
    // Why a coefficient asked for is missing when the work buffer or memory was short; empty otherwise.
    QString note;
};

// Computes what is asked over the local pedigree of the ancestors with the source last, when both parents are
// known (else nothing: no column). D of the linear-time kinship comes from the record set's full-depth
// inbreeding when the walk cut no pedigree. Scratch comes from the work buffer; the peak use is written.
void ComputeAncestorCoefficients(const CRecordSet& recordSet, qint32 sire, qint32 dam, const QVector<qint32>& ancestors,
                                 bool wantKinship, bool wantPartial, const std::atomic<bool>* abandon,
                                 const std::atomic<bool>* stop, void* workBuffer, qint64 workBufferSize,
                                 quint64* peakUse, RecordPositionIndex& recordMap, AncestorCoefficients& coefficients);

class CRecordSetWorkItemStep_Ancestors_SingleID : public CRecordSetWorkItemStep
{
public:
    CRecordSetWorkItemStep_Ancestors_SingleID(ETask task, ERecordType sourceType, qint32 source,
                                              const RelatedRecordsParameters& parameters)
        : task(task), sourceType(sourceType), source(source), parameters(parameters)
    {
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* workBuffer,
              qint64 workBufferSize, quint64* peakUse) override;
    // The results replace the state's empty ones only when they were made.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
    ERecordType sourceType;
    qint32 source;
    RelatedRecordsParameters parameters;
};

// One source of several: the walk, the summaries and the coefficients are computed here, without the engine
// lock; the state only merges them.
class CRecordSetWorkItemStep_Ancestors_MultipleIDs : public CRecordSetWorkItemStep_RelatedRecords_MultipleIDs
{
public:
    CRecordSetWorkItemStep_Ancestors_MultipleIDs(int subStep, ERecordType sourceType, qint32 source,
                                                 const RelatedRecordsParameters& parameters)
        : CRecordSetWorkItemStep_RelatedRecords_MultipleIDs(subStep, sourceType, source), parameters(parameters)
    {
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* workBuffer,
              qint64 workBufferSize, quint64* peakUse) override;

private:
    RelatedRecordsParameters parameters;
};

class CRecordSetWorkItemState_Ancestors_MultipleIDs : public CRecordSetWorkItemState_RelatedRecords_MultipleIDs
{
public:
    CRecordSetWorkItemState_Ancestors_MultipleIDs(CRecordSet* recordSet, ETask task, ERecordType sourceType,
                                                  const CRecordSetWorkRequestPtr& request);
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;

protected:
    void Merge(CRelatedRecordsPart& part) override;
    void BuildRows(ERecordType sourceType) override;

private:
    // Per kind: both sides, maternal, paternal.
    struct KindAccumulator
    {
        ExtremeWithSource<qint32> nearestMinimum, nearestMaximum, furthestMinimum, furthestMaximum;
        ExtremeWithSource<qint64> occurrencesMinimum, occurrencesMaximum;
        ExtremeWithSource<double> bloodMinimum, bloodMaximum;
        qint64 occurrencesTotal = 0;
    };
    struct Accumulator
    {
        KindAccumulator kinds[3];
        ExtremeWithSource<qint32> pathMinimum, pathMaximum;
        ExtremeWithSource<double> kinshipMinimum, kinshipMaximum, partialMinimum, partialMaximum;
        bool kinshipHeld = false;
        bool partialHeld = false;
        qint32 sources = 0;
    };
    std::vector<Accumulator> accumulators;
    bool separated = true;
    QStringList notes;
};

void RegisterAncestors();
