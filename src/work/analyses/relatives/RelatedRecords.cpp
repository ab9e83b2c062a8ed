/*
 * Turns a request's loosely typed options into selection settings, tests individuals against them,
 * and gathers what several source records yield into one listing. With several sources, each step
 * passes its part through DeliverResults to DeliverPart, which holds it until the parts of earlier
 * sources are in and then calls the subclass's Merge; ResultsReady merges the rest and calls
 * BuildRows. Both share one merge position, which keeps merging in source order. The merge helpers
 * keep a running extreme per statistic, and the column and value writers place it in a row by
 * property code.
 */
#include "RelatedRecords.h"

#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"

#include <utility>

namespace {

// Doubles computed along different paths can differ in their last bits, so exact equality would
// miss ties.
constexpr double TieTolerance = 1e-12;

qint32 IntParameter(const QMap<QString, QVariant>& parameters, const QString& key)
{
    // A missing key gives an invalid QVariant and text that is no number fails to convert; toInt
    // returns 0 for both, which the selection tests take as no restriction.
    return parameters.value(key).toInt();
}

} // namespace

RecordSelection ReadRecordSelectParameters(const QMap<QString, QVariant>& parameters)
{
    RecordSelection selection;
    selection.sex = IntParameter(parameters, QStringLiteral("SEXSELECT"));
    selection.living = IntParameter(parameters, QStringLiteral("LIVINGSELECT"));
    selection.parentalStatus = IntParameter(parameters, QStringLiteral("PARENTALSTATUSSELECT"));
    return selection;
}

RelatedRecordsParameters ReadRelatedRecordsParameters(const QMap<QString, QVariant>& parameters)
{
    RelatedRecordsParameters result;
    result.selection = ReadRecordSelectParameters(parameters);
    result.generations = IntParameter(parameters, QStringLiteral("GENERATIONS"));
    result.includeKinship = parameters.value(QStringLiteral("INCLUDEKINSHIPCOEFFICIENTS")).toBool();
    result.includePartialInbreeding = parameters.value(QStringLiteral("INCLUDEPARTIALINBREEDINGCOEFFICIENTS")).toBool();
    return result;
}

// An option outside its range, such as sex 7 or living 3, matches no case and rejects every
// individual. Living 1 accepts anyone without a dead flag, given or deduced.
bool RecordPassesSelection(const CRecordIndividual& individual, const RecordSelection& selection)
{
    const quint32 flags = individual.Flags();
    const bool male = flags & (IndividualMaleGiven | IndividualMaleDeduced);
    const bool female = flags & (IndividualFemaleGiven | IndividualFemaleDeduced);
    // Parenthood is read off the deduced sex flags alone; a sex that was merely given does not
    // make a parent.
    const bool parent = flags & (IndividualMaleDeduced | IndividualFemaleDeduced);
    const bool dead = flags & (IndividualDeadGiven | IndividualDeadDeduced);
    bool sexPasses = false;
    switch (selection.sex) {
    case 0: sexPasses = true; break;
    case 1: sexPasses = male; break;
    case 2: sexPasses = female; break;
    case 3: sexPasses = !male && !female; break;
    default: break;
    }
    const bool livingPasses = selection.living == 0 || (selection.living == 1 && !dead) || (selection.living == 2 && dead);
    const bool parentPasses = selection.parentalStatus == 0 || (selection.parentalStatus == 1 && parent) ||
                              (selection.parentalStatus == 2 && !parent);
    return sexPasses && livingPasses && parentPasses;
}

// The role comes from the full task value, not from TaskAnalysis, and a value outside the cases
// rejects the ancestor. With firstGeneration 2 on the maternal side and 0 on the paternal side,
// 0x0A000000 passes but 0x0C000000 and 0x12000000 do not.
bool AncestorPassesRole(const CRecordSet& recordSet, qint32 ancestor, const RecordSelection& selection, ETask task,
                        const AncestorSummary& summary)
{
    if (ancestor < 1 || ancestor > recordSet.IndividualCount())
        return false;
    const CRecordIndividual& individual = *recordSet.IndividualRecord(ancestor);
    // One known parent is enough to make a non-founder.
    const bool founder = individual.SireNumber() == 0 && individual.DamNumber() == 0;
    bool passes = false;
    switch (quint32(task)) {
    case 0x08000000: passes = true; break;
    case 0x0A000000: passes = summary.maternal.firstGeneration >= 1; break;
    case 0x0C000000: passes = summary.paternal.firstGeneration >= 1; break;
    case 0x0E000000: passes = founder; break;
    case 0x10000000: passes = !founder; break;
    case 0x12000000: passes = summary.maternal.firstGeneration >= 1 && summary.paternal.firstGeneration >= 1; break;
    default: break;
    }
    return passes && RecordPassesSelection(individual, selection);
}

// The first test relies on the numeric order of the record types: a new type placed below
// RecordTypeLitter would become a valid source for these analyses.
ERecordType RelatedRecordsResultType(ETask task, ERecordType sourceType)
{
    const ETask analysis = TaskAnalysis(task);
    if (analysis == TaskAncestorsFirst || analysis == TaskDescendants || analysis == TaskGeneralRelationsFirst)
        return sourceType <= RecordTypeLitter ? RecordTypeIndividual : RecordTypeNone;
    if (analysis == TaskLitters)
        return sourceType == RecordTypeFamily || sourceType == RecordTypeIndividual ? RecordTypeLitter : RecordTypeNone;
    if (analysis == TaskFamilies)
        return sourceType == RecordTypeIndividual ? RecordTypeFamily : RecordTypeNone;
    if (analysis == TaskStatsRecordIndividuals)
        return sourceType == RecordTypeStats ? RecordTypeIndividual : RecordTypeNone;
    return RecordTypeNone;
}

// The row joins the list first and is allocated in place. If Allocate throws, the row is removed
// again so that rows keeps none without storage, and the exception goes on to the caller.
CRecordPropertyValues& AllocateRowValues(const QSharedPointer<CRecordPropertyTable>& table, CRecordPropertyRows& rows)
{
    rows.emplace_back();
    try {
        rows.back().Allocate(table.data());
    } catch (...) {
        rows.pop_back();
        throw;
    }
    return rows.back();
}

// Entry i of records and row i describe the same record, so both need the same order and length.
// Taking records by value lets it be squeezed and moved without changing the caller's list.
void FillRecordGroupResults(CRecordSetExtendedWorkResults_RecordGroup& results, ERecordType type,
                            QVector<qint32> records, const QSharedPointer<CRecordPropertyTable>& table,
                            const QSharedPointer<CRecordPropertyRows>& rows)
{
    CTypedRecordGroup& group = *results.typedGroup;
    records.squeeze();
    group.recordType = type;
    group.group.RecordNumbers() = std::move(records);
    BuildRecordGroup(group.group);
    group.columns = table;
    group.rows = rows;
}

void MergeMinimumDouble(ExtremeWithSource<double>& extreme, double v, qint32 source, bool held)
{
    if (!held || extreme.source == 0 || extreme.value > v)
        extreme.Take(v, source);
    else if (std::fabs(extreme.value - v) <= TieTolerance)
        ++extreme.count;
}

// Source 0 marks an empty extreme, so a first value of 0 or below is still taken. With 0.5 held,
// 0.5 - 5e-13 raises the count by default but is ignored when exactTies is set.
void MergeMaximumDouble(ExtremeWithSource<double>& extreme, double v, qint32 source, bool exactTies)
{
    if (extreme.source == 0 || v > extreme.value)
        extreme.Take(v, source);
    else if (exactTies ? v == extreme.value : std::fabs(extreme.value - v) <= TieTolerance)
        ++extreme.count;
}

// The companion codes add only a part flag to the value's code, which lets SetSourceAndCount find
// their columns from it. The seen with format depends on sourceType because the column holds
// source record numbers.
void AddMergedColumns(CRecordPropertyTable& table, quint32 code, quint32 extreme, ERecordPropertyType valueType,
                      quint8 valueFormat, ERecordType sourceType)
{
    AddPropertyDefinition(table, code | extreme, valueType, QString(), valueFormat, 3);
    AddPropertyDefinition(table, code | extreme | StatisticPartSeenWith, PropertyTypeInt32, QString(),
                          quint8(PropertyFormatRecordNumber + sourceType), 2);
    AddPropertyDefinition(table, code | extreme | StatisticPartTimesSeen, PropertyTypeInt32, QString(),
                          PropertyFormatGrouped, 2);
}

namespace {

void SetSourceAndCount(CRecordPropertyValues& row, const CRecordPropertyTable& table, quint32 code, qint32 source,
                       qint32 count, bool isSet)
{
    const int seenWith = table.IndexOfCode(code | StatisticPartSeenWith);
    const int times = table.IndexOfCode(code | StatisticPartTimesSeen);
    if (seenWith >= 0)
        SetPropertyInt32(row, seenWith, isSet ? source : 0);
    if (times >= 0)
        SetPropertyInt32(row, times, isSet ? count : 0);
}

} // namespace

// To reach the columns of AddMergedColumns, code must already include the extreme. The value is
// written even when isSet is false; the flag governs only source and count.
void SetMergedValues(CRecordPropertyValues& row, const CRecordPropertyTable& table, quint32 code, qint64 value,
                     qint32 source, qint32 count, bool isSet)
{
    const int index = table.IndexOfCode(code);
    if (index >= 0) {
        // Outside 64-bit columns the value is clamped, not wrapped: 3000000000 is written as
        // 2147483647 and -1 as 0.
        if (PropertyValueTypeAt(table, index) == PropertyTypeInt64)
            SetPropertyInt64(row, index, value);
        else
            SetPropertyInt32(row, index, qint32(qBound<qint64>(0, value, std::numeric_limits<qint32>::max())));
    }
    SetSourceAndCount(row, table, code, source, count, isSet);
}

void SetMergedValues(CRecordPropertyValues& row, const CRecordPropertyTable& table, quint32 code, float value,
                     qint32 source, qint32 count, bool isSet)
{
    const int index = table.IndexOfCode(code);
    if (index >= 0)
        SetPropertyFloat(row, index, value);
    SetSourceAndCount(row, table, code, source, count, isSet);
}

CRecordSetWorkItemState_RelatedRecords::CRecordSetWorkItemState_RelatedRecords(CRecordSet* recordSet, ETask newTask,
                                                                               const CRecordSetWorkRequestPtr& request)
    : CRecordSetWorkItemState(recordSet), task(newTask)
{
    if (request)
        parameters = ReadRelatedRecordsParameters(request->parameters);
    results.reset(new CRecordSetExtendedWorkResults_RecordGroup);
}

CRecordSetWorkItemState_RelatedRecords_MultipleIDs::CRecordSetWorkItemState_RelatedRecords_MultipleIDs(
    CRecordSet* recordSet, ETask task, ERecordType sourceType, const CRecordSetWorkRequestPtr& request)
    : CRecordSetWorkItemState_RelatedRecords(recordSet, task, request),
      resultType(RelatedRecordsResultType(task, sourceType))
{
    // The position index is obtained only when the task fits the source type, sized by the number
    // of records that could be found.
    if (IsValidRecordType(resultType))
        index = RecordPositionIndex(*recordSet, recordSet->RecordCount(resultType));
    const int sources = request ? request->recordIds.size() : 0;
    pending.resize(size_t(sources));
    arrived.assign(size_t(sources), false);
}

CRecordSetWorkItemState_RelatedRecords_MultipleIDs::~CRecordSetWorkItemState_RelatedRecords_MultipleIDs()
{
    // Hands the index back to the record set, which therefore has to outlive this state.
    index.ReleaseTo(*recordSet);
}

// Positions have to run 0, 1, 2 in order of insertion, because the simple results state indexes an
// array parallel to found with them.
qint32 CRecordSetWorkItemState_RelatedRecords_MultipleIDs::FoundPosition(qint32 record, bool& isNew)
{
    const qint32 position = index.FindOrInsert(record, &isNew);
    if (isNew)
        found.append(record);
    return position;
}

// With three sources, parts 2 and 1 arriving first just wait; when part 0 arrives, the loop merges
// 0, 1 and 2 in one go.
void CRecordSetWorkItemState_RelatedRecords_MultipleIDs::DeliverPart(int subStep,
                                                                     std::unique_ptr<CRelatedRecordsPart> part)
{
    if (subStep < 0 || size_t(subStep) >= pending.size())
        return;
    pending[size_t(subStep)] = std::move(part);
    // A null part is a valid delivery, so pending alone could not tell an empty finding from a
    // step still running.
    arrived[size_t(subStep)] = true;
    while (size_t(nextToMerge) < pending.size() && arrived[size_t(nextToMerge)]) {
        std::unique_ptr<CRelatedRecordsPart> next = std::move(pending[size_t(nextToMerge)]);
        ++nextToMerge;
        if (next)
            Merge(*next);
    }
}

void CRecordSetWorkItemState_RelatedRecords_MultipleIDs::ResultsReady(ERecordType type, qint32 recordNumber,
                                                                      ETask finishedTask,
                                                                      const CRecordSetWorkRequestPtr& request,
                                                                      qint64 elapsedMilliseconds, void* workBuffer,
                                                                      qint64 workBufferSize, quint64* peakUse)
{
    // If step 1 of three never delivered, part 2 is still waiting here: the empty slot 1 is
    // skipped and part 2 is merged.
    for (; size_t(nextToMerge) < pending.size(); ++nextToMerge) {
        std::unique_ptr<CRelatedRecordsPart> next = std::move(pending[size_t(nextToMerge)]);
        if (next)
            Merge(*next);
    }
    // The rows have to be in the results before the base class handles the finished task.
    BuildRows(type);
    CRecordSetWorkItemState::ResultsReady(type, recordNumber, finishedTask, request, elapsedMilliseconds, workBuffer,
                                          workBufferSize, peakUse);
}

void CRecordSetWorkItemStep_RelatedRecords_MultipleIDs::DeliverResults(CRecordSetWorkItemState* state, ERecordType,
                                                                       qint32, ETask, const CRecordSetWorkRequestPtr&,
                                                                       qint64, void*, qint64, quint64*)
{
    // The cast is unchecked, so these steps may only be paired with a state of several source
    // records. The move leaves part null.
    static_cast<CRecordSetWorkItemState_RelatedRecords_MultipleIDs*>(state)->DeliverPart(subStep, std::move(part));
}

// SimpleResultsSourceList answers source 0 with an empty list, so its callers need no range check
// of their own.
qint32 RequestSource(const CRecordSetWorkRequestPtr& request, int subStep)
{
    return request && subStep >= 0 && subStep < request->recordIds.size() ? request->recordIds.at(subStep) : 0;
}
