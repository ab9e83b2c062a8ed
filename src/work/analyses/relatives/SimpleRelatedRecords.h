#pragma once

#include "RelatedRecords.h"

// The related records that a source record links to already: the families of an individual (0x3E000000),
// the litters of an individual or a family (0x40000000) and the individuals of a statistics record
// (0x4A000000, one record only). Rows number the records; several sources count how many list each record.

// The list of a source record for a task (empty for a source type that does not fit), and whether it still
// needs the record selection applied to its members (statistics records only).
QVector<qint32> SimpleResultsSourceList(const CRecordSet& recordSet, ETask task, ERecordType sourceType,
                                        qint32 source, const RecordSelection& selection, bool* filter);

class CRecordSetWorkItemStep_SimpleResults_SingleID : public CRecordSetWorkItemStep
{
public:
    CRecordSetWorkItemStep_SimpleResults_SingleID(ETask task, ERecordType sourceType, qint32 source,
                                                 const RelatedRecordsParameters& parameters);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
    ERecordType sourceType;
    qint32 source;
    RelatedRecordsParameters parameters;
};

class CRecordSetWorkItemStep_SimpleResults_MultipleIDs : public CRecordSetWorkItemStep_RelatedRecords_MultipleIDs
{
public:
    CRecordSetWorkItemStep_SimpleResults_MultipleIDs(int subStep, ETask task, ERecordType sourceType, qint32 source)
        : CRecordSetWorkItemStep_RelatedRecords_MultipleIDs(subStep, sourceType, source), task(task)
    {
    }
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;

private:
    ETask task;
};

class CRecordSetWorkItemState_SimpleResults_MultipleIDs : public CRecordSetWorkItemState_RelatedRecords_MultipleIDs
{
public:
    using CRecordSetWorkItemState_RelatedRecords_MultipleIDs::CRecordSetWorkItemState_RelatedRecords_MultipleIDs;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;

protected:
    void Merge(CRelatedRecordsPart& part) override;
    void BuildRows(ERecordType sourceType) override;

private:
    QVector<qint32> counts;
};

void RegisterSimpleRelatedRecords();
