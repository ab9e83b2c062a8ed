/*
 * Detaches one requester from a record set's work queue.
 */
#include "WorkRequester.h"

#include "RecordSetWorkQueue.h"

void WithdrawWorkRequester(const CRecordSet& recordSet, int requesterTag)
{
    // Cast to quint8 below, -1 would become 255 and address another tag.
    if (requesterTag < 0)
        return;
    CRecordSetWorkQueue* queue = WorkQueueOf(recordSet);
    if (!queue)
        return;
    queue->SetWorkPriorityHint(quint8(requesterTag), CRecordSetWorkPriorityHintPtr());
    for (int type = 0; type < RecordTypeCount; ++type)
        queue->RemoveWorkItemsOfKind(ERecordType(type), quint8(requesterTag));
}
