#pragma once

#include "RecordSetWorkItemState.h"

// Waiting until a property of the requested records is computed: the property work is the item's
// prerequisite, so its one step only has to produce a result.
class CRecordSetWorkItemState_WaitForData : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;
};

class CRecordSetWorkItemStep_WaitForData : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
};
