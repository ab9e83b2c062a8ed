/*
 * Turns a task code into its analysis, the stages and sub-steps of its work, and the property
 * values it touches. TaskAnalysis is the common first step: it folds a code that carries a
 * parameter or lies in a range onto one representative, and the other functions switch on that
 * result. A code it does not recognise becomes TaskNone, which gives an empty plan and no keys.
 * Nothing here keeps state between calls; results go into the containers the caller passes.
 */
#include "WorkTasks.h"

#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"

namespace {

bool InRange(quint32 task, quint32 first, quint32 last) { return task >= first && task <= last; }

// The analyses that need no parameter and so match their code exactly.
bool IsExactAnalysis(quint32 task)
{
    switch (task) {
    case TaskPedigreeAnalysis:
    case TaskDescendants:
    case TaskFamilies:
    case TaskLitters:
    case TaskStatsRecordIndividuals:
    case TaskMultiRecRoleValuesIdentical:
    case TaskMultiRecRoleStats:
        return true;
    default:
        // A code in this range with parameter bits set is not exact, so TaskAnalysis turns it into
        // TaskNone.
        return task >= TaskRelationshipMatrices && task <= TaskGeneDiversityMetrics && (task & TaskParameterMask) == 0;
    }
}

// A null request counts as no identifiers, so a record-group analysis without one has zero
// sub-steps.
int RequestIdCount(const CRecordSetWorkRequestPtr& request)
{
    return request ? request->recordIds.size() : 0;
}

// Record numbers start at 1 and include the count itself. The type is tested first, so that the
// count is asked for valid types only.
bool ValidRecord(const CRecordSet& recordSet, ERecordType type, qint32 number)
{
    return IsValidRecordType(type) && number >= 1 && number <= recordSet.RecordCount(type);
}

} // namespace

void RegisterWorkMetaTypes()
{
    RegisterRecordMetaTypes();
    qRegisterMetaType<ETask>("ETask");
}

// The two ranges are tested on the whole code, before the parameter bits are masked off: each of
// their codes stands for the range's first one.
ETask TaskAnalysis(ETask task)
{
    if (InRange(task, TaskAncestorsFirst, TaskAncestorsLast))
        return TaskAncestorsFirst;
    if (InRange(task, TaskGeneralRelationsFirst, TaskGeneralRelationsLast))
        return TaskGeneralRelationsFirst;
    const quint32 analysis = task & ~TaskParameterMask;
    if (analysis == TaskStatsRecordData || analysis == TaskWaitForData)
        return ETask(analysis);
    return IsExactAnalysis(task) ? task : TaskNone;
}

bool TaskUsesWorkBuffer(ETask task)
{
    const ETask analysis = TaskAnalysis(task);
    // TaskNone is excluded by name, so the comparison does not depend on where its value lies.
    return analysis == TaskAncestorsFirst || (analysis >= TaskRelationshipMatrices && analysis != TaskNone);
}

// A recognised task gets exactly one entry, even when that is 0: TaskLitters with three
// identifiers gives {3}, without a request {0}, and an unknown task leaves the plan empty.
void WorkStagePlan(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request,
                   QVector<int>& plan)
{
    // clear() and append() keep the vector's capacity.
    plan.clear();
    if (TaskAnalysis(task) != TaskNone)
        plan.append(WorkUnitsForTask(task, type, recordNumber, request));
}

int WorkUnitsForTask(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request)
{
    // Every analysis has one stage: one sub-step per identifier for the record-group analyses, else one.
    switch (TaskAnalysis(task)) {
    case TaskNone:
        return 0;
    case TaskAncestorsFirst:
    case TaskGeneralRelationsFirst:
    case TaskDescendants:
    case TaskFamilies:
    case TaskLitters:
    case TaskStatsRecordIndividuals:
        return RequestIdCount(request);
    default:
        return 1;
    }
}

// Keys are appended and what the list already holds stays, unlike the plan above. Input that does
// not fit the task adds nothing.
void WorkKindsForProperty(const CRecordSet& recordSet, ERecordType type, qint32 recordNumber, ETask task,
                          const CRecordSetWorkRequestPtr& request, CWorkPropertyKeys& keys)
{
    switch (TaskAnalysis(task)) {
    case TaskPedigreeAnalysis: {
        if ((type != RecordTypeIndividual && type != RecordTypeLitter) || !ValidRecord(recordSet, type, recordNumber))
            return;
        const CRecord* record = recordSet.Record(type, recordNumber);
        const qint32 family = type == RecordTypeIndividual
                                  ? static_cast<const CRecordIndividual*>(record)->FamilyNumber()
                                  : static_cast<const CRecordLitter*>(record)->FamilyNumber();
        // A family number of 0 or beyond the families' count ends here, before a key could name a
        // record that does not exist.
        if (!ValidRecord(recordSet, RecordTypeFamily, family))
            return;
        const CRecordPropertyTable& familyTable = recordSet.FamilyPropertyTable();
        // Visits one code per group, both ends included, and skips those the family table does not
        // have.
        for (quint32 code = PedigreeInbreedingCode; code <= CompletenessCode; code += PropertyCodeGroupStep) {
            if (familyTable.HasCode(code))
                keys.append({RecordTypeFamily, family, code});
        }
        return;
    }
    case TaskStatsRecordData: {
        if (type != RecordTypeStats || !ValidRecord(recordSet, type, recordNumber))
            return;
        // The second mask reduces the parameter to its code group, so parameters differing only
        // within a group give the same keys.
        const quint32 code = task & TaskParameterMask & PropertyCodeGroupMask;
        for (qint32 member : recordSet.StatsRecord(recordNumber)->MemberList(OffspringAll))
            keys.append({RecordTypeIndividual, member, code});
        return;
    }
    case TaskMultiRecRoleValuesIdentical:
    case TaskMultiRecRoleStats:
        if (!request || !IsValidRecordType(type) || !recordSet.PropertyTable(type).HasCode(request->discriminator))
            return;
        for (qint32 id : request->recordIds)
            keys.append({type, id, request->discriminator});
        return;
    case TaskWaitForData: {
        if (!request || !IsValidRecordType(type))
            return;
        // Only the values still awaiting computation: a chart of a million animals whose values are known
        // would otherwise make a key for each, under the engine lock on the window thread.
        const quint32 code = task & TaskParameterMask;
        // The index belongs to the type's table, so one lookup serves all the records below.
        const int index = recordSet.PropertyTable(type).IndexOfCode(code);
        if (index < 0)
            return;
        for (qint32 id : request->recordIds) {
            // The number is checked before the record is fetched, so identifiers out of range are
            // passed over.
            if (ValidRecord(recordSet, type, id) &&
                GetPropertyState(recordSet.Record(type, id)->PropertyValues(), index) == PropertyStateAwaiting)
                keys.append({type, id, code});
        }
        return;
    }
    default:
        return;
    }
}
