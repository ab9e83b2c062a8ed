#pragma once

// Runs a request through a record set's work queue on the test's own thread, as a requester would: asks, runs
// the work it queued, and asks again.

#include "RecordSet.h"
#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"

inline CRecordSetExtendedWorkResultsPtr RunWorkRequest(CRecordSet& set, ERecordType type, ETask task,
                                                       const CRecordSetWorkRequestPtr& request)
{
    CRecordSetWorkQueue& queue = *WorkQueueOf(set);
    const quint8 tag = quint8(set.RegisterRequesterTag(QStringLiteral("test")));
    CRecordSetExtendedWorkResultsPtr results = queue.RequestWork(tag, type, task, request, 0, {});
    if (!results) {
        queue.RunQueuedWork();
        results = queue.RequestWork(tag, type, task, request, 0, {});
    }
    return results;
}
