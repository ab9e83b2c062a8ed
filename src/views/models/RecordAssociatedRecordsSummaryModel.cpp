/*
 * Keeps one request for a record group result alive in the record set's work queue and shows the
 * answer. SetRecordSet obtains the requester tag, so it has to come before SetRequest; it also
 * clears an earlier request. SetRequest stores the new request and calls Slot_WorkCompleted
 * itself, which both asks and receives: it takes the results if RequestWork returns them, and
 * otherwise leaves a hint that names the same slot for a later call.
 */
#include "RecordAssociatedRecordsSummaryModel.h"

#include "WorkRequester.h"

#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"

#include "RecordSet.h"

CRecordAssociatedRecordsSummaryModel::CRecordAssociatedRecordsSummaryModel(const QString& requesterName,
                                                                           QObject* parent)
    : CRecordGroupSummaryModel(parent)
    , requesterName(requesterName)
{
}

CRecordAssociatedRecordsSummaryModel::~CRecordAssociatedRecordsSummaryModel()
{
    // The queued hint names this object as receiver, so it has to be withdrawn before the object
    // goes.
    Withdraw();
}

void CRecordAssociatedRecordsSummaryModel::Withdraw()
{
    // Without a task nothing was asked: the walk over the work of every record is spared.
    if (RecordSet() && task != TaskNone)
        WithdrawWorkRequester(*RecordSet(), requesterTag);
}

void CRecordAssociatedRecordsSummaryModel::SetRecordSet(const QSharedPointer<CRecordSet>& recordSet)
{
    // Comes first because it needs the old record set, tag and task, all of which are replaced
    // below.
    Withdraw();
    request.reset();
    task = TaskNone;
    requestType = RecordTypeNone;
    requesterTag = recordSet ? recordSet->RegisterRequesterTag(requesterName) : -1;
    CRecordGroupSummaryModel::SetRecordSet(recordSet);
}

void CRecordAssociatedRecordsSummaryModel::SetRequest(ETask newTask, ERecordType type,
                                                      const CRecordSetWorkRequest& newRequest)
{
    if (newTask == task && type == requestType && request && *request == newRequest) {
        ApplyColumnCodeLists();
        return;
    }
    CRecordSetWorkQueue* queue = RecordSet() && requesterTag >= 0 ? WorkQueueOf(*RecordSet()) : nullptr;
    // The old work is identified by the old type, task and request, so it is removed before those
    // fields are overwritten.
    if (queue && task != TaskNone)
        queue->RemoveRequestedWork(quint8(requesterTag), requestType, task, request);
    task = newTask;
    requestType = type;
    request = CRecordSetWorkRequestPtr(new CRecordSetWorkRequest(newRequest));
    // Dropping the old results also makes AwaitsResults() true for an askable request of a valid
    // type, until the answer is taken.
    SetResults(QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>());
    // Nothing to ask: the earlier request's completions need not reach this model.
    if (queue && !IsAskable())
        queue->SetWorkPriorityHint(quint8(requesterTag), CRecordSetWorkPriorityHintPtr());
    // The slot ignores its arguments and works from the stored fields, so these values merely fill
    // the signature.
    Slot_WorkCompleted(type, 0, newTask, newRequest.discriminator);
}

bool CRecordAssociatedRecordsSummaryModel::IsAskable() const
{
    return RecordSet() && requesterTag >= 0 && task != TaskNone && request && !request->recordIds.isEmpty();
}

bool CRecordAssociatedRecordsSummaryModel::AwaitsResults() const
{
    return IsAskable() && IsValidRecordType(requestType) && !Results();
}

void CRecordAssociatedRecordsSummaryModel::Slot_WorkCompleted(ERecordType, int, ETask, quint32)
{
    // A completion can still arrive after the request was cleared or replaced by one without
    // record ids; it is then ignored.
    if (!IsAskable())
        return;
    CRecordSetWorkQueue* queue = WorkQueueOf(*RecordSet());
    if (!queue)
        return;
    auto hint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    hint->SetReceiver(this, "Slot_WorkCompleted");
    hint->SetRecordType(requestType);
    hint->SetIdPair(0, 0);
    hint->SetTask(task);
    hint->SetDiscriminators({request->discriminator});
    const CRecordSetExtendedWorkResultsPtr answer =
        queue->RequestWork(quint8(requesterTag), requestType, task, request, 0, hint);
    // The cast gives null both for no answer and for an answer of another kind; in either case the
    // model stays as it is.
    const auto groupResults = answer.dynamicCast<CRecordSetExtendedWorkResults_RecordGroup>();
    if (!groupResults)
        return;
    // TakeResults expects an open reset, which SetResults would open itself. The rows are
    // reordered and refreshed only after the reset has closed, and listeners hear of the results
    // last, when the rows are done.
    beginResetModel();
    TakeResults(groupResults);
    endResetModel();
    Reorder();
    InvalidateRows();
    Refresh();
    emit SignalResultsChanged();
}
