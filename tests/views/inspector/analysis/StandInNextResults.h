#pragma once

// Stand-in work for the analysis panes' tests: whatever the task, a work item delivers the results the test set
// last, so that a widget's request is answered without running an analysis.

#include "RecordSetWorkItemState.h"

// The results the next stand-in work item delivers.
inline CRecordSetExtendedWorkResultsPtr& NextStandInResults()
{
    static CRecordSetExtendedWorkResultsPtr next;
    return next;
}

class CNextResultsStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        results = NextStandInResults();
    }
};

class CNextResultsState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CNextResultsStep;
    }
};

inline CRecordSetWorkItemState* CreateNextResultsState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                       const CRecordSetWorkRequestPtr&)
{
    return new CNextResultsState(recordSet);
}
