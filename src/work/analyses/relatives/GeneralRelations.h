#pragma once

#include "RecordPresentation.h"
#include "RelatedRecords.h"

#include <QString>
#include <QVector>

class CWorkProgressPacer;

// Tasks 0x16000000 to 0x3C000000: the siblings, nephews and nieces, uncles and aunts, cousins or all relatives
// of one individual, each with how it is related; several individuals merge their relatives with the closest
// and furthest relationship and the individual each belongs to.

// How a relative is related to the subject: firstCount (up) the generations from the subject to the common
// ancestor, secondCount (down) those from the relative (one more than the generations for the direct line),
// kind 0 unknown, 1 half, 2 full, flags bit 0 male, bit 1 female, bit 2 collateral line.
using Relationship = CRelationshipValue;

// Finds the relatives of the subject for a whole task code (a code with low bits set, or of another analysis,
// finds nothing) within the generations limit (negative: none), appending each relative once to records and
// relationships and its position to the index (which must match the lists). A relative met again keeps the
// relationship with the smaller sum of counts, the first one at a tie. False when the pacer stopped the search
// (the outputs are then partial); throws std::bad_alloc.
bool FindGeneralRelations(CWorkProgressPacer& pacer, qint32 generations, const CRecordSet& recordSet, ETask task,
                          qint32 subject, QVector<Relationship>& relationships, QVector<qint32>& records,
                          RecordPositionIndex& index);

// The parts of the closest and furthest relationship columns of several individuals (ResultClosestCode,
// ResultFurthestCode): the subject it was found with, and how many subjects found it.
enum : quint32 {
    ResultRelationshipSubject = StatisticPartSeenWith,
    ResultRelationshipCount = StatisticPartTimesSeen
};

// What several subjects found of one relative: with how many, the closest and the furthest relationship with
// the subject first found at each and how many subjects were found at exactly it.
struct MergedRelationshipEntry
{
    qint32 subjects = 0;
    Relationship closest;
    qint32 closestSubject = 0;
    qint32 closestCount = 0;
    Relationship furthest;
    qint32 furthestSubject = 0;
    qint32 furthestCount = 0;
};
MergedRelationshipEntry NewRelationshipEntry(qint32 subject, const Relationship& relationship);
void MergeRelationshipEntry(MergedRelationshipEntry& entry, qint32 subject, const Relationship& relationship);

class CRecordSetWorkItemStep_GeneralRelations_SingleID : public CRecordSetWorkItemStep
{
public:
    CRecordSetWorkItemStep_GeneralRelations_SingleID(ETask task, ERecordType sourceType, qint32 source,
                                                     const RelatedRecordsParameters& parameters);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    // The results replace the state's empty ones only when they were made.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
    ERecordType sourceType;
    qint32 source;
    RelatedRecordsParameters parameters;
    QString otherParentHeading;
};

class CRecordSetWorkItemStep_GeneralRelations_MultipleIDs : public CRecordSetWorkItemStep_RelatedRecords_MultipleIDs
{
public:
    CRecordSetWorkItemStep_GeneralRelations_MultipleIDs(int subStep, ETask task, ERecordType sourceType,
                                                        qint32 source, qint32 generations)
        : CRecordSetWorkItemStep_RelatedRecords_MultipleIDs(subStep, sourceType, source), task(task),
          generations(generations)
    {
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
    qint32 generations;
};

class CRecordSetWorkItemState_GeneralRelations_MultipleIDs : public CRecordSetWorkItemState_RelatedRecords_MultipleIDs
{
public:
    using CRecordSetWorkItemState_RelatedRecords_MultipleIDs::CRecordSetWorkItemState_RelatedRecords_MultipleIDs;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;

protected:
    void Merge(CRelatedRecordsPart& part) override;
    void BuildRows(ERecordType sourceType) override;

private:
    std::vector<MergedRelationshipEntry> entries;
};

void RegisterGeneralRelations();
