/*
 * Gives an item that only waits for other work its single step, which computes nothing and just
 * puts a new result object in place to be delivered.
 */
#include "RecordSetWorkItemState_WaitForData.h"

#include <new>

CRecordSetWorkItemStep* CRecordSetWorkItemState_WaitForData::CreateStep(ETask, ERecordType, qint32,
                                                                         const CRecordSetWorkRequestPtr&, int, int)
{
    return new (std::nothrow) CRecordSetWorkItemStep_WaitForData;
}

void CRecordSetWorkItemStep_WaitForData::Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*,
                                              void*, qint64, quint64*)
{
    results = CRecordSetExtendedWorkResultsPtr(new CRecordSetExtendedWorkResults_Bool);
}
