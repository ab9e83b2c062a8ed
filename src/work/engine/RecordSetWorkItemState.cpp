/*
 * Maps a task code to the functions that handle its kind of work, through two tables indexed by
 * the code's top seven bits: one creates an item's state, the other tells whether the work is
 * already satisfied. Registration fills the slots, and the work queue reaches them through
 * CreateWorkItemState when it starts an item. The base classes supply the default path for
 * results: a step hands its results to the state, which then stamps the elapsed time on them.
 */
#include "RecordSetWorkItemState.h"

#include "RecordSetWorkItemState_WaitForData.h"

#include <new>

namespace {

// One creator per value of the top seven bits.
constexpr int AnalysisSlots = 128;

// Returns null when memory runs out instead of throwing; the queue then marks the item as out of
// memory.
CRecordSetWorkItemState* CreateWaitForDataState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) CRecordSetWorkItemState_WaitForData(recordSet);
}

std::atomic<CWorkItemStateCreator>* Creators()
{
    static std::atomic<CWorkItemStateCreator> creators[AnalysisSlots] = {};
    // Runs once, during the first call and before the table is returned, so a later registration
    // for the same slot replaces this entry.
    static const bool builtIn = [] {
        creators[TaskWaitForData >> 25] = &CreateWaitForDataState;
        return true;
    }();
    Q_UNUSED(builtIn);
    return creators;
}

std::atomic<CWorkItemSatisfiedCheck>* SatisfiedChecks()
{
    static std::atomic<CWorkItemSatisfiedCheck> checks[AnalysisSlots] = {};
    return checks;
}

CWorkItemStateCreator CreatorOf(ETask task)
{
    const ETask analysis = TaskAnalysis(task);
    // For example, code 0x06000000 shifted right by 25 gives slot 3.
    return analysis == TaskNone ? nullptr : Creators()[task >> 25].load();
}

} // namespace

CRecordSetWorkItemState::CRecordSetWorkItemState(CRecordSet* newRecordSet)
    : recordSet(newRecordSet)
{
}

CRecordSetWorkItemState::~CRecordSetWorkItemState() = default;

void CRecordSetWorkItemState::ResultsReady(ERecordType, qint32, ETask, const CRecordSetWorkRequestPtr&,
                                           qint64 elapsedMilliseconds, void*, qint64, quint64*)
{
    // Null when no step has delivered any results.
    if (results)
        results->elapsedMilliseconds = elapsedMilliseconds;
}

CRecordSetWorkItemStep::~CRecordSetWorkItemStep() = default;

void CRecordSetWorkItemStep::DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32, ETask,
                                            const CRecordSetWorkRequestPtr&, qint64, void*, qint64, quint64*)
{
    // Replaces what an earlier step of the same item delivered here; nothing is merged.
    state->results = results;
}

void CRecordSetWorkItemStep::ReleaseBuffers(CRecordSet*)
{
}

void CRecordSetWorkItemStep::PrefetchForDelivery(const CRecordSet*) const
{
}

void RegisterWorkItemStateCreator(ETask analysis, CWorkItemStateCreator creator, CWorkItemSatisfiedCheck satisfied)
{
    const ETask first = TaskAnalysis(analysis);
    if (first == TaskNone)
        return;
    // A range of codes spans several values of the top seven bits; each gets the creator.
    for (int slot = 0; slot < AnalysisSlots; ++slot) {
        if (TaskAnalysis(ETask(quint32(slot) << 25)) == first) {
            Creators()[slot] = creator;
            // Registering a null creator clears the check too, so WorkItemSatisfied returns false
            // for these tasks from then on.
            SatisfiedChecks()[slot] = creator ? satisfied : nullptr;
        }
    }
}

CWorkItemStateCreator WorkItemStateCreatorOf(ETask task)
{
    return CreatorOf(task);
}

CWorkItemSatisfiedCheck WorkItemSatisfiedCheckOf(ETask task)
{
    return TaskAnalysis(task) == TaskNone ? nullptr : SatisfiedChecks()[task >> 25].load();
}

bool WorkItemSatisfied(const CRecordSet& recordSet, ETask task, ERecordType type, qint32 recordNumber,
                       const CRecordSetWorkRequestPtr& request)
{
    if (TaskAnalysis(task) == TaskNone)
        return false;
    const CWorkItemSatisfiedCheck check = SatisfiedChecks()[task >> 25].load();
    return check && check(recordSet, task, type, recordNumber, request);
}

bool HasWorkItemState(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request)
{
    return CreatorOf(task) && WorkUnitsForTask(task, type, recordNumber, request) > 0;
}

CRecordSetWorkItemState* CreateWorkItemState(CRecordSet* recordSet, ETask task, ERecordType type,
                                             qint32 recordNumber, const CRecordSetWorkRequestPtr& request)
{
    const CWorkItemStateCreator creator = CreatorOf(task);
    // Null means either no creator or a failed allocation; the caller can't tell which.
    return creator ? creator(recordSet, task, type, recordNumber, request) : nullptr;
}
