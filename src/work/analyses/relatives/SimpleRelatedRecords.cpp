/*
 * Lists the records a source record links to and numbers them. SimpleResultsSourceList fetches the
 * list on both paths. With one source, the step filters the list, builds the finished result
 * itself and puts it into the state; with several, each step hands over its unfiltered list, Merge
 * counts how often each record turns up, and BuildRows makes the rows once all parts are merged.
 * CreateSimpleResultsState picks the path from the number of record ids and the task.
 */
#include "SimpleRelatedRecords.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "WorkProgressPacer.h"

#include <new>

namespace {

// Used as a bit mask on the loop counter, so it has to be a power of two minus one; polling falls
// on entries 0, 256, 512 and so on.
constexpr unsigned PollMask = 255;

class CListPart : public CRelatedRecordsPart
{
public:
    QVector<qint32> records;
};

} // namespace

QVector<qint32> SimpleResultsSourceList(const CRecordSet& recordSet, ETask task, ERecordType sourceType,
                                        qint32 source, const RecordSelection& selection, bool* filter)
{
    *filter = false;
    // These checks carry the rest of the function: the source number is in range before Record is
    // called, and only source types that fit the task remain, which the unchecked casts below
    // depend on.
    if (!IsValidRecordType(sourceType) || source < 1 || source > recordSet.RecordCount(sourceType) ||
        RelatedRecordsResultType(task, sourceType) == RecordTypeNone)
        return {};
    const CRecord* record = recordSet.Record(sourceType, source);
    switch (TaskAnalysis(task)) {
    case TaskFamilies:
        return static_cast<const CRecordIndividual*>(record)->FamilyList().ToVector();
    case TaskLitters:
        return sourceType == RecordTypeIndividual
                   ? static_cast<const CRecordIndividual*>(record)->LitterList().ToVector()
                   : static_cast<const CRecordFamily*>(record)->LitterList().ToVector();
    case TaskStatsRecordIndividuals: {
        const CRecordStats* stats = static_cast<const CRecordStats*>(record);
        // The stored per-sex lists answer a sex selection alone without looking at any individual.
        if (selection.living == 0 && selection.parentalStatus == 0 && selection.sex >= 0 && selection.sex <= 3)
            return stats->MemberList(EOffspringList(selection.sex));
        *filter = true;
        return stats->MemberList(OffspringAll);
    }
    default:
        return {};
    }
}

CRecordSetWorkItemStep_SimpleResults_SingleID::CRecordSetWorkItemStep_SimpleResults_SingleID(
    ETask newTask, ERecordType newSourceType, qint32 newSource, const RelatedRecordsParameters& newParameters)
    : task(newTask), sourceType(newSourceType), source(newSource), parameters(newParameters)
{
}

// Every early return leaves results unset, and DeliverResults then keeps the empty group that the
// state was created with.
void CRecordSetWorkItemStep_SimpleResults_SingleID::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                         const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    const ERecordType resultType = RelatedRecordsResultType(task, sourceType);
    if (resultType == RecordTypeNone)
        return;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    if (!pacer.Poll(0))
        return;
    bool filter = false;
    const QVector<qint32> list = SimpleResultsSourceList(*recordSet, task, sourceType, source, parameters.selection,
                                                         &filter);
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    // The layout is computed after the last column is defined and before the first row is
    // allocated from the table.
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    QVector<qint32> ids;
    ids.reserve(list.size());
    for (int k = 0; k < list.size(); ++k) {
        if ((k & PollMask) == 0 && !pacer.Poll(0))
            return;
        const qint32 record = list.at(k);
        if (filter && !RecordPassesSelection(*recordSet->IndividualRecord(record), parameters.selection))
            continue;
        // If the list is 12, 40, 7 and 40 is rejected, ids holds 12 and 7 and their rows are
        // numbered 1 and 3. Both grow together, so each row stays at the index of its record.
        ids.append(record);
        // The position in the whole list, so a filtered listing may skip numbers.
        SetPropertyInt32(AllocateRowValues(table, *rows), 0, k + 1);
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    // Ownership passes to results before the group is filled, so an exception while filling does
    // not leak it.
    results.reset(group);
    FillRecordGroupResults(*group, resultType, ids, table, rows);
}

void CRecordSetWorkItemStep_SimpleResults_SingleID::DeliverResults(CRecordSetWorkItemState* state, ERecordType,
                                                                   qint32, ETask, const CRecordSetWorkRequestPtr&,
                                                                   qint64, void*, qint64, quint64*)
{
    if (results)
        state->results = results;
}

// The default selection restricts nothing, so filter stays false and is not read. A part is
// delivered even when the list is empty.
void CRecordSetWorkItemStep_SimpleResults_MultipleIDs::Work(CRecordSet* recordSet, const std::atomic<bool>*,
                                                            const std::atomic<bool>*, void*, qint64, quint64*)
{
    bool filter = false;
    std::unique_ptr<CListPart> found(new CListPart);
    found->records = SimpleResultsSourceList(*recordSet, task, sourceType, source, RecordSelection(), &filter);
    found->source = source;
    part = std::move(found);
}

// The sub-step serves twice: it picks the source from the request and later the slot in which
// DeliverPart stores the part.
CRecordSetWorkItemStep* CRecordSetWorkItemState_SimpleResults_MultipleIDs::CreateStep(
    ETask stepTask, ERecordType type, qint32, const CRecordSetWorkRequestPtr& request, int, int subStep)
{
    return new CRecordSetWorkItemStep_SimpleResults_MultipleIDs(subStep, stepTask, type,
                                                                RequestSource(request, subStep));
}

// Keeps counts parallel to found. If one source lists 5 and 9 and the next lists 9 and 3, found
// becomes 5, 9, 3 and counts 1, 2, 1. Every occurrence adds one, so a record repeated within a
// single list would count twice.
void CRecordSetWorkItemState_SimpleResults_MultipleIDs::Merge(CRelatedRecordsPart& basePart)
{
    const CListPart& found = static_cast<const CListPart&>(basePart);
    for (qint32 record : found.records) {
        bool isNew = false;
        const qint32 position = FoundPosition(record, isNew);
        if (isNew)
            counts.append(1);
        else
            ++counts[position];
    }
}

// Runs after the last Merge, when found and counts have equal length. Columns 0 and 1 follow the
// order of the definitions, so reordering those means changing the indexes used for the rows. The
// new group replaces the one from the constructor, also when nothing was found.
void CRecordSetWorkItemState_SimpleResults_MultipleIDs::BuildRows(ERecordType)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultTimesSeenCode, PropertyTypeInt32, QString(), 0, 3);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(found.size()));
    for (int k = 0; k < found.size(); ++k) {
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyInt32(row, 1, counts.at(k));
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    results.reset(group);
    FillRecordGroupResults(*group, resultType, found, table, rows);
}

namespace {

// Needs no merging: the step for sub-step 0 does the whole listing, with its own copy of the
// parameters.
class CRecordSetWorkItemState_SimpleResults_SingleID : public CRecordSetWorkItemState_RelatedRecords
{
public:
    using CRecordSetWorkItemState_RelatedRecords::CRecordSetWorkItemState_RelatedRecords;
    CRecordSetWorkItemStep* CreateStep(ETask stepTask, ERecordType type, qint32,
                                       const CRecordSetWorkRequestPtr& request, int, int subStep) override
    {
        // One record only: further identifiers of a statistics-record request add nothing.
        if (subStep > 0)
            return new CRecordSetWorkItemStep_Done;
        return new CRecordSetWorkItemStep_SimpleResults_SingleID(stepTask, type, RequestSource(request, subStep),
                                                                 parameters);
    }
};

// A null request or a single id takes the one-source path; with no request the source reads 0 and
// the listing comes out empty. If there is no memory for the state, nothrow makes the result null.
CRecordSetWorkItemState* CreateSimpleResultsState(CRecordSet* recordSet, ETask task, ERecordType type, qint32,
                                                  const CRecordSetWorkRequestPtr& request)
{
    // Statistics records are listed one at a time.
    if (request && request->recordIds.size() > 1 && TaskAnalysis(task) != TaskStatsRecordIndividuals)
        return new (std::nothrow) CRecordSetWorkItemState_SimpleResults_MultipleIDs(recordSet, task, type, request);
    return new (std::nothrow) CRecordSetWorkItemState_SimpleResults_SingleID(recordSet, task, request);
}

} // namespace

// One creator serves the three tasks because it passes the task on, and the source list and result
// type are chosen from it later.
void RegisterSimpleRelatedRecords()
{
    for (ETask task : {TaskFamilies, TaskLitters, TaskStatsRecordIndividuals})
        RegisterWorkItemStateCreator(task, &CreateSimpleResultsState);
}
