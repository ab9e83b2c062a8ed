#pragma once

#include "RecordSetExtendedWorkResults.h"
#include "WorkObjectBlocks.h"
#include "WorkTasks.h"

#include <atomic>

class CRecordSet;
class CRecordSetWorkItemStep;

// The long-lived half of an analysis: created when its item starts running, it hands out one step per
// sub-step, collects what the steps deliver and makes the final results. Every call on it runs under the
// engine lock, so it needs no lock of its own; a completed item's state is deleted without the lock, so its
// destructor touches nothing shared but through locks of its own.
class CRecordSetWorkItemState : public CWorkBlockObject
{
public:
    explicit CRecordSetWorkItemState(CRecordSet* recordSet);
    virtual ~CRecordSetWorkItemState();
    CRecordSetWorkItemState(const CRecordSetWorkItemState&) = delete;
    CRecordSetWorkItemState& operator=(const CRecordSetWorkItemState&) = delete;

    // A new step for a sub-step of a stage, owned by the caller; null only when it cannot be allocated
    // (the sub-step then counts as finished).
    virtual CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                               const CRecordSetWorkRequestPtr& request, int stage,
                                               int subStep) = 0;
    // Called once, after the last sub-step was delivered. This one stamps the elapsed time into the results;
    // the engine then caches whatever results the state holds (a state that leaves them null is not cached).
    virtual void ResultsReady(ERecordType type, qint32 recordNumber, ETask task,
                              const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds,
                              void* workBuffer, qint64 workBufferSize, quint64* peakUse);

    CRecordSet* recordSet = nullptr;
    CRecordSetExtendedWorkResultsPtr results;
};

// One unit of computation: created under the engine lock, Work runs without it, then DeliverResults and
// ReleaseBuffers run under it again; the step is deleted later, without the lock. Other steps write record
// values and states under the lock while Work runs, and an abandoned item's state is deleted meanwhile: Work
// reads only what CreateStep copied for it (or data that stays unchanged while the threads run), never its
// state.
class CRecordSetWorkItemStep : public CWorkBlockObject
{
public:
    CRecordSetWorkItemStep() = default;
    virtual ~CRecordSetWorkItemStep();
    CRecordSetWorkItemStep(const CRecordSetWorkItemStep&) = delete;
    CRecordSetWorkItemStep& operator=(const CRecordSetWorkItemStep&) = delete;

    // The computation; returns early once either flag is set, and reports in the peak use how much of the
    // work buffer it used.
    virtual void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                      void* workBuffer, qint64 workBufferSize, quint64* peakUse) = 0;
    // Hands the step's results to the state; this one makes them the state's results.
    virtual void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                                const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds,
                                void* workBuffer, qint64 workBufferSize, quint64* peakUse);
    // Gives recyclable vectors back to the engine; nothing here.
    virtual void ReleaseBuffers(CRecordSet* recordSet);
    // Called without the lock after Work, before the lock is taken to deliver: brings into the cache what
    // DeliverResults will read and write (with __builtin_prefetch only, reading no value), so that the lock
    // holder does not wait for memory. Nothing here.
    virtual void PrefetchForDelivery(const CRecordSet* recordSet) const;

    CRecordSetExtendedWorkResultsPtr results;
};

// Makes the state of an analysis; null when it cannot be allocated.
using CWorkItemStateCreator = CRecordSetWorkItemState* (*)(CRecordSet* recordSet, ETask task, ERecordType type,
                                                            qint32 recordNumber,
                                                            const CRecordSetWorkRequestPtr& request);

// Whether an item of an analysis has nothing left to compute once the work it waited for has finished (that work
// computed its values too). Called under the engine lock when the item is released; reads record values.
using CWorkItemSatisfiedCheck = bool (*)(const CRecordSet& recordSet, ETask task, ERecordType type,
                                         qint32 recordNumber, const CRecordSetWorkRequestPtr& request);

// Installs (or with null removes) the state creator of an analysis, for every code of it (see TaskAnalysis),
// with the check, if any, under which its released items complete at once, without a state or steps.
// Analyses register at start-up, before any work is queued. The wait-for-data state is built in.
void RegisterWorkItemStateCreator(ETask analysis, CWorkItemStateCreator creator,
                                  CWorkItemSatisfiedCheck satisfied = nullptr);
// The creator and the check registered for a task's analysis (null when none), so that a caller can wrap them,
// as a benchmark timing each analysis does.
CWorkItemStateCreator WorkItemStateCreatorOf(ETask task);
CWorkItemSatisfiedCheck WorkItemSatisfiedCheckOf(ETask task);
// Whether a task has a state and sub-steps, that is, whether it may be queued.
bool HasWorkItemState(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request);
// Whether a released item of the task has nothing left to compute (false without a check).
bool WorkItemSatisfied(const CRecordSet& recordSet, ETask task, ERecordType type, qint32 recordNumber,
                       const CRecordSetWorkRequestPtr& request);
// The state of a task, owned by the caller; null for a code without one.
CRecordSetWorkItemState* CreateWorkItemState(CRecordSet* recordSet, ETask task, ERecordType type,
                                             qint32 recordNumber, const CRecordSetWorkRequestPtr& request);
