#pragma once

#include "RecordNumberList.h"
#include "RelatedRecords.h"

#include <QString>
#include <QVector>

class CWorkProgressPacer;

// Task 0x14000000: the descendants of one or several records, with per descendant the nearest and furthest
// generation, the lines of descent and the source's blood share.

// Lines of descent of one descendant per generation (64-bit, saturating).
struct GenerationHistogram
{
    qint32 firstGeneration = 0; // 0 while empty
    qint32 lastGeneration = 0;
    QVector<qint64> counts;     // counts[g - firstGeneration]

    qint64 Count(qint32 generation) const;
};

struct DescendantSummary
{
    qint32 nearest = 0;
    qint32 furthest = 0;
    qint64 occurrences = 0;
    double blood = 0.0;
};

// The descendants of the given children (generation 1), within the limit (negative: all), in the order a
// walk over every line of descent meets them first; the histograms follow that order. The index over the
// individuals must be empty. False when the pacer stopped it.
bool CollectDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                        CRecordNumberList children, QVector<GenerationHistogram>& histograms,
                        QVector<qint32>& descendants, RecordPositionIndex& index);
// Each generation with lines, "x" and the count when above 1: "1 2x3".
QString DescendantWhereText(const GenerationHistogram& histogram);

// One source record.
class CRecordSetWorkItemStep_Descendants_SingleID : public CRecordSetWorkItemStep
{
public:
    CRecordSetWorkItemStep_Descendants_SingleID(const CRecordSet& recordSet, ERecordType sourceType, qint32 source,
                                               const RelatedRecordsParameters& parameters);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    // The results replace the state's empty ones only when they were made.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

private:
    ERecordType sourceType;
    qint32 source;
    RelatedRecordsParameters parameters;
    QString otherParentHeading;
    bool otherParentColumn = false;
};

class CRecordSetWorkItemStep_Descendants_MultipleIDs : public CRecordSetWorkItemStep_RelatedRecords_MultipleIDs
{
public:
    CRecordSetWorkItemStep_Descendants_MultipleIDs(int subStep, ERecordType sourceType, qint32 source, qint32 limit)
        : CRecordSetWorkItemStep_RelatedRecords_MultipleIDs(subStep, sourceType, source), limit(limit)
    {
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;

private:
    qint32 limit;
};

class CRecordSetWorkItemState_Descendants_MultipleIDs : public CRecordSetWorkItemState_RelatedRecords_MultipleIDs
{
public:
    using CRecordSetWorkItemState_RelatedRecords_MultipleIDs::CRecordSetWorkItemState_RelatedRecords_MultipleIDs;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;

protected:
    void Merge(CRelatedRecordsPart& part) override;
    void BuildRows(ERecordType sourceType) override;

private:
    // Per found descendant, at its position.
    struct Accumulator
    {
        ExtremeWithSource<qint32> nearestMinimum, nearestMaximum, furthestMaximum, furthestMinimum;
        qint64 occurrencesTotal = 0;
        ExtremeWithSource<qint64> occurrencesMinimum, occurrencesMaximum;
        ExtremeWithSource<double> bloodMinimum, bloodMaximum;
        qint32 sources = 0;
    };
    std::vector<Accumulator> accumulators;
};

void RegisterDescendants();
