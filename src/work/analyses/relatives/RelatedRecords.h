#pragma once

#include "PropertyCodeNames.h"
#include "RecordPositionIndex.h"
#include "RecordSetWorkItemState.h"

#include <QMap>
#include <QSharedPointer>
#include <QVariant>
#include <QVector>

#include <cmath>
#include <memory>
#include <vector>

class CRecordIndividual;
class CRecordPropertyTable;
struct AncestorSummary;

// What the related-records analyses share: the request's record selection and generation options, the
// record filters, result rows, and the merging of several source records' findings into one listing.

// Sex ("SEXSELECT": 0 any, 1 male, 2 female, 3 unknown), living ("LIVINGSELECT": 0 any, 1 living, 2 dead)
// and parental status ("PARENTALSTATUSSELECT": 0 any, 1 parents, 2 non-parents); a missing key reads 0.
struct RecordSelection
{
    qint32 sex = 0;
    qint32 living = 0;
    qint32 parentalStatus = 0;
};

struct RelatedRecordsParameters
{
    RecordSelection selection;
    qint32 generations = 0; // "GENERATIONS": negative means no limit; missing reads 0 (one generation)
    bool includeKinship = false;
    bool includePartialInbreeding = false;
};

RecordSelection ReadRecordSelectParameters(const QMap<QString, QVariant>& parameters);
RelatedRecordsParameters ReadRelatedRecordsParameters(const QMap<QString, QVariant>& parameters);
// All three tests of the selection, on the individual's flags.
bool RecordPassesSelection(const CRecordIndividual& individual, const RecordSelection& selection);
// The role test of an ancestors task (all, maternal, paternal, founders, non-founders, both sides), then the
// selection.
bool AncestorPassesRole(const CRecordSet& recordSet, qint32 ancestor, const RecordSelection& selection, ETask task,
                        const AncestorSummary& summary);
// The record type a task lists for a source type (RecordTypeNone when it lists nothing for it).
ERecordType RelatedRecordsResultType(ETask task, ERecordType sourceType);

// Appends a row bound to the table with every value unset; throws std::bad_alloc.
CRecordPropertyValues& AllocateRowValues(const QSharedPointer<CRecordPropertyTable>& table,
                                         CRecordPropertyRows& rows);
// Makes a record group result of the rows, one per record number.
void FillRecordGroupResults(CRecordSetExtendedWorkResults_RecordGroup& results, ERecordType type,
                            QVector<qint32> records, const QSharedPointer<CRecordPropertyTable>& table,
                            const QSharedPointer<CRecordPropertyRows>& rows);

// One merged statistic: the extreme value, the source record at which it was first reached (0: none yet) and
// how many sources reached it.
template <class T>
struct ExtremeWithSource
{
    T value = T();
    qint32 source = 0;
    qint32 count = 0;

    void Take(T v, qint32 s)
    {
        value = v;
        source = s;
        count = 1;
    }
};

// Integer minimum: values below 1 take no part.
template <class T>
void MergeMinimum(ExtremeWithSource<T>& extreme, T v, qint32 source)
{
    if (v < 1)
        return;
    if (extreme.value < 1 || v < extreme.value)
        extreme.Take(v, source);
    else if (v == extreme.value)
        ++extreme.count;
}
// Integer maximum (held maximum starts at 0).
template <class T>
void MergeMaximum(ExtremeWithSource<T>& extreme, T v, qint32 source)
{
    if (v > extreme.value)
        extreme.Take(v, source);
    else if (v == extreme.value && v != T())
        ++extreme.count;
}
// Double minimum; held says whether a value is held yet. Ties within 1e-12 count.
void MergeMinimumDouble(ExtremeWithSource<double>& extreme, double v, qint32 source, bool held);
// Double maximum; ties within 1e-12 count, or only exact ones.
void MergeMaximumDouble(ExtremeWithSource<double>& extreme, double v, qint32 source, bool exactTies = false);

// Adds the minimum or maximum columns of a merged statistic (value, seen with, count) to a result table.
void AddMergedColumns(CRecordPropertyTable& table, quint32 code, quint32 extreme, ERecordPropertyType valueType,
                      quint8 valueFormat, ERecordType sourceType);
// Writes a merged statistic into its three columns; seen with and count stay 0 where the value is not set.
void SetMergedValues(CRecordPropertyValues& row, const CRecordPropertyTable& table, quint32 code, qint64 value,
                     qint32 source, qint32 count, bool isSet);
void SetMergedValues(CRecordPropertyValues& row, const CRecordPropertyTable& table, quint32 code, float value,
                     qint32 source, qint32 count, bool isSet);

// The state of a related-records analysis: the task and the request's parameters, and its record group
// results created with it (the answer to a request whose source does not fit the task).
class CRecordSetWorkItemState_RelatedRecords : public CRecordSetWorkItemState
{
public:
    CRecordSetWorkItemState_RelatedRecords(CRecordSet* recordSet, ETask task, const CRecordSetWorkRequestPtr& request);

    ETask task = TaskNone;
    RelatedRecordsParameters parameters;
};

// What one source record's step found, handed to the state of several source records.
class CRelatedRecordsPart
{
public:
    virtual ~CRelatedRecordsPart() = default;
    qint32 source = 0;
};

// The state of several source records: one step per source record, whose findings are merged in the order of
// the request's records whatever order the steps finish in, so that rows and "seen with" never depend on
// thread timing. Found records keep the order of their first discovery in that order.
class CRecordSetWorkItemState_RelatedRecords_MultipleIDs : public CRecordSetWorkItemState_RelatedRecords
{
public:
    CRecordSetWorkItemState_RelatedRecords_MultipleIDs(CRecordSet* recordSet, ETask task, ERecordType sourceType,
                                                      const CRecordSetWorkRequestPtr& request);
    ~CRecordSetWorkItemState_RelatedRecords_MultipleIDs() override;

    // Under the engine lock: the part of sub-step subStep (null when it found nothing); merges every part
    // whose predecessors are all in.
    void DeliverPart(int subStep, std::unique_ptr<CRelatedRecordsPart> part);
    // Merges what is still waiting (a step that ran out of memory never delivers), then builds the rows.
    void ResultsReady(ERecordType type, qint32 recordNumber, ETask task, const CRecordSetWorkRequestPtr& request,
                      qint64 elapsedMilliseconds, void* workBuffer, qint64 workBufferSize,
                      quint64* peakUse) override;

    ERecordType resultType = RecordTypeNone;
    RecordPositionIndex index;
    QVector<qint32> found;

protected:
    // Position of a found record, inserting it (then isNew is set) when first met.
    qint32 FoundPosition(qint32 record, bool& isNew);
    virtual void Merge(CRelatedRecordsPart& part) = 0;
    // Builds the rows of the found records into the results (type: the source records' type).
    virtual void BuildRows(ERecordType sourceType) = 0;

private:
    std::vector<std::unique_ptr<CRelatedRecordsPart>> pending;
    std::vector<bool> arrived;
    int nextToMerge = 0;
};

// A step of one source record for the states above: Work fills part, DeliverResults hands it over.
class CRecordSetWorkItemStep_RelatedRecords_MultipleIDs : public CRecordSetWorkItemStep
{
public:
    CRecordSetWorkItemStep_RelatedRecords_MultipleIDs(int subStep, ERecordType sourceType, qint32 source)
        : subStep(subStep), sourceType(sourceType), source(source)
    {
    }
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

protected:
    int subStep = 0;
    ERecordType sourceType = RecordTypeNone;
    qint32 source = 0;
    std::unique_ptr<CRelatedRecordsPart> part;
};

// A step with nothing left to compute (its work was done when it was created, or there is none).
class CRecordSetWorkItemStep_Done : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override {}
    void DeliverResults(CRecordSetWorkItemState*, ERecordType, qint32, ETask, const CRecordSetWorkRequestPtr&, qint64,
                        void*, qint64, quint64*) override
    {
    }
};

// The source record number at a sub-step of a request, 0 when out of range.
qint32 RequestSource(const CRecordSetWorkRequestPtr& request, int subStep);
