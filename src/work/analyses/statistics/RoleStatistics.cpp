/*
 * Summarises one property over the records of a request into a single row, either as statistics or
 * as the one value that all of them share. CreateStep picks the kind of step from the task, lists
 * the result codes and lays out the row's table, which must be finished before values are
 * allocated on it. Work then gathers the members' values, gives each code a slot and fills the
 * slots through a comparison or the numeric statistics. DeliverResults copies the slots into the
 * row and hands it to the state. A stop flag ends the work early and leaves the step not computed.
 */
#include "RoleStatistics.h"

#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "ColumnSetMasks.h"
#include "StatisticCodes.h"

#include <cmath>
#include <type_traits>
#include <memory>
#include <new>

namespace {

// Either pointer may be null. Relaxed order is enough because a set flag just ends the work and no
// other data is read on the strength of it.
bool Stopped(const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    return (abandon && abandon->load(std::memory_order_relaxed)) || (stop && stop->load(std::memory_order_relaxed));
}

// Which values count and when two are the same value, by type.
// Whether a present value is one: an empty text, date or age is none; every number is, zero included.
bool Counts(const QString& v) { return !v.isEmpty(); }
bool Counts(const CCmnDate& v) { return v.FirstDay() != 0; }
bool Counts(CCmnDateSpan v) { return v.IsValid(); }
// Takes numbers and bits: overload resolution prefers the plain functions above for text, dates
// and ages. A new type with an empty value needs its own overload, or its empty values would
// count.
template <class T>
bool Counts(T)
{
    return true;
}
// A NaN is equal to nothing here, itself included, so two records holding NaN count as differing.
bool Equal(float a, float b) { return std::fabs(double(a) - double(b)) <= 1e-5; }
bool Equal(double a, double b) { return std::fabs(a - b) <= 1e-12; }
template <class T>
bool Equal(const T& a, const T& b)
{
    return a == b;
}

// Compares each counted value with the first one of its group, not with its neighbour, so small
// steps cannot add up unnoticed: floats 0, 0.000008 and 0.000016 differ, because the third is
// 1.6e-5 from the first.
template <class T>
bool CompareTyped(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                  const std::atomic<bool>* stop)
{
    const std::vector<T>& values = step.gathered.Of<T>();
    const bool byGroup = !step.memberGroups.isEmpty();
    for (int g : qAsConst(step.sexGroups)) {
        // The low two bits of a result code name its group. A group that no code asks for is
        // skipped before the scan over the values.
        bool hasSlots = false;
        for (quint32 code : qAsConst(step.resultCodes))
            hasSlots = hasSlots || int(code & 3) == g;
        if (!hasSlots)
            continue;
        qint32 n = 0;
        T common = T();
        bool differing = false;
        for (size_t i = 0; i < values.size(); ++i) {
            if (Stopped(abandon, stop))
                return false;
            if (g != 0 && (!byGroup || step.memberGroups.at(int(i)) != g))
                continue;
            // A bit has no absent value: an unset one is false.
            if ((!step.gatheredPresent[i] && !std::is_same<T, quint8>::value) || !Counts(values[i]))
                continue;
            // Counting goes on after a difference is found, since the sample count is wanted even
            // when there is no shared value.
            if (++n == 1)
                common = values[i];
            else if (!differing && !Equal(values[i], common))
                differing = true;
        }
        for (int k = 0; k < step.resultCodes.size(); ++k) {
            if (Stopped(abandon, stop))
                return false;
            const quint32 code = step.resultCodes.at(k);
            if (int(code & 3) != g)
                continue;
            StatResultSlot& slot = step.resultSlots[k];
            if (slot.index < 0)
                continue;
            // The count is stored before the test for an empty group, so a group without values
            // reports 0 while its shared value stays unset.
            if ((code & 0xFFC) == StatisticPartSampleCount) {
                if (slot.type == PropertyTypeInt32) {
                    step.resultValues.int32[size_t(slot.index)] = n;
                    slot.state = PropertyStatePresent;
                }
            } else if (n == 0) {
                continue;
            } else if (differing) {
                slot.state = PropertyStateError;
            } else if (slot.type == step.valueType) {
                // The types must match because the index belongs to the vector of the slot's own
                // type; in another vector it could be out of range.
                step.resultValues.Of<T>()[size_t(slot.index)] = common;
                slot.state = PropertyStatePresent;
            }
        }
    }
    return true;
}

// The definition a row column of a result code takes: the property's own for its shared value, else the record
// set's for the statistic.
void AddResultDefinition(const CRecordSet& recordSet, ERecordType type, quint32 code, CRecordPropertyTable& table)
{
    // With bits 2 to 15 clear, the code names a property and a group but no statistic: 0x00120002
    // is the shared value of group 2 for property 0x00120000.
    if ((code & 0xFFFC) == 0) {
        const CRecordPropertyTable& source = recordSet.PropertyTable(type);
        const int index = source.IndexOfCode(code & PropertyCodeGroupMask);
        // A property the record set does not define gets no column, so PrepareStatResultSlots
        // later finds none for its code and nothing is stored.
        if (index >= 0) {
            const CRecordPropertyDefinition& definition = source.DefinitionAt(index);
            AddPropertyDefinition(table, code, definition.valueType, QString(), definition.displayFormat,
                                  definition.options, definition.valueNames);
        }
        return;
    }
    const ERecordPropertyType valueType = recordSet.PropertyValueTypeOfCode(code);
    if (valueType != PropertyTypeNone)
        AddPropertyDefinition(table, code, valueType, QString(), recordSet.PropertyDisplayFormatOfCode(code),
                              recordSet.PropertyOptionsOfCode(code), recordSet.PropertyValueNamesOfCode(code));
}

} // namespace

bool CompareRoleValuesByValueType(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                                  const std::atomic<bool>* stop)
{
    // A property without a value type has nothing to compare. That is still a success, and the
    // slots stay as they were prepared.
    return VisitStatValueType(
        step.valueType, [&](auto tag) { return CompareTyped<typename decltype(tag)::Type>(step, abandon, stop); },
        [] { return true; });
}

void CRecordSetWorkItemStep_BaseStatWithResultsRow::DeliverResults(CRecordSetWorkItemState* state, ERecordType,
                                                                   qint32, ETask, const CRecordSetWorkRequestPtr&,
                                                                   qint64, void*, qint64, quint64*)
{
    // CreateStep makes no row for an invalid record type.
    if (!row)
        return;
    WriteStatResults(row->values, resultCodes, resultSlots, resultValues);
    state->results = row;
}

void CRecordSetWorkItemStep_MultiRecRoleValuesIdentical::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                              const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    if (resultCodes.isEmpty() || !GatherMembersValues(recordSet, abandon, stop))
        return;
    // The comparison needs both steps before it: the gather sets the value type, groups and
    // values, the preparation the slots and the vectors they index.
    if (PrepareStatResultSlots(*this))
        computed = CompareRoleValuesByValueType(*this, abandon, stop);
}

CRecordSetWorkItemStep* CRecordSetWorkItemState_BaseStatWithResultsRow::CreateStep(
    ETask task, ERecordType type, qint32, const CRecordSetWorkRequestPtr& request, int, int)
{
    const bool identical = TaskAnalysis(task) == TaskMultiRecRoleValuesIdentical;
    std::unique_ptr<CRecordSetWorkItemStep_BaseStatWithResultsRow> step(
        identical ? static_cast<CRecordSetWorkItemStep_BaseStatWithResultsRow*>(
                        new CRecordSetWorkItemStep_MultiRecRoleValuesIdentical)
                  : new CRecordSetWorkItemStep_MultiRecRoleStats);
    step->task = task;
    step->memberType = type;
    step->propertyCode = request ? request->discriminator & PropertyCodeGroupMask : 0;
    step->sampleStatistics = recordSet->ComputeSettings().useSampleMean;
    // A step returned here has no result codes, so its Work ends at once.
    if (!IsValidRecordType(type))
        return step.release();
    if (request) {
        const int count = recordSet->RecordCount(type);
        step->members.reserve(request->recordIds.size());
        for (qint32 id : request->recordIds) {
            // Numbers outside 1 to count are dropped; order and duplicates are kept. With 5
            // records, a request for 0, 3, 3 and 9 leaves 3 and 3, which count as two values.
            if (id >= 1 && id <= count)
                step->members.append(id);
        }
    }
    const QVector<int> groups =
        type == RecordTypeIndividual ? KindListFromFlag(recordSet->ComputeSettings()) : QVector<int>{0};
    const quint32 code = step->propertyCode;
    if (identical) {
        for (int g : groups)
            step->resultCodes << (code + quint32(g)) << (code + quint32(g) + StatisticPartSampleCount);
    } else {
        const QVector<quint32> parts = StatsCodesForProperty(*recordSet, type, code, ColumnSetAllRoles,
                                                             recordSet->ComputeSettings().enabledStatistics);
        for (int g : groups) {
            for (quint32 part : parts)
                step->resultCodes.append(code + quint32(g) + part);
        }
    }
    step->row.reset(new CRecordSetExtendedWorkResults_Row);
    for (quint32 resultCode : qAsConst(step->resultCodes))
        AddResultDefinition(*recordSet, type, resultCode, step->row->table);
    // The layout is computed once all definitions are in, and the values are allocated from it; a
    // definition added later would have no place in the row.
    ComputePropertyLayout(step->row->table);
    step->row->values.Allocate(&step->row->table);
    // Points into the row that the step itself holds, so the step must keep its row for as long as
    // it uses the table.
    step->resultTable = &step->row->table;
    return step.release();
}

namespace {

CRecordSetWorkItemState* CreateRoleStatisticsState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                   const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) CRecordSetWorkItemState_BaseStatWithResultsRow(recordSet);
}

} // namespace

void RegisterRoleStatistics()
{
    // One creator serves both tasks; CreateStep tells them apart by the task it is given.
    RegisterWorkItemStateCreator(TaskMultiRecRoleStats, &CreateRoleStatisticsState);
    RegisterWorkItemStateCreator(TaskMultiRecRoleValuesIdentical, &CreateRoleStatisticsState);
}
