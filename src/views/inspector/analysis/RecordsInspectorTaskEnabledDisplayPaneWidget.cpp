#include "RecordsInspectorTaskEnabledDisplayPaneWidget.h"

#include "WorkRequester.h"

#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"

#include "RecordSet.h"

CRecordsInspectorTaskEnabledDisplayPaneWidget::CRecordsInspectorTaskEnabledDisplayPaneWidget(
    int taskCount, const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    QWidget* parent, int frameFlags)
    : CRecordsInspectorDisplayPaneWidget(name, recordType, recordSet, parent, frameFlags)
    , taskCount(qBound(1, taskCount, MaxTaskCount))
    , requesterTag(recordSet ? recordSet->RegisterRequesterTag(name) : -1)
{
}

CRecordsInspectorTaskEnabledDisplayPaneWidget::~CRecordsInspectorTaskEnabledDisplayPaneWidget()
{
    Withdraw();
}

void CRecordsInspectorTaskEnabledDisplayPaneWidget::Withdraw()
{
    // Without a hint nothing was asked since the last withdrawal: the walk over the work of every record, at a
    // million records some milliseconds, is spared.
    if (RecordSet() && hint)
        WithdrawWorkRequester(*RecordSet(), requesterTag);
    hint.reset();
}

QString CRecordsInspectorTaskEnabledDisplayPaneWidget::StatusText(bool* error) const
{
    *error = RecordSet() && requesterTag < 0;
    return *error ? tr("No more views can request analyses of this document") : QString();
}

void CRecordsInspectorTaskEnabledDisplayPaneWidget::RequestResults()
{
    bool anyTask = false;
    for (int i = 0; i < taskCount; ++i) {
        currentTasks[i] = TaskCode(i);
        results[i].reset();
        requests[i].reset();
        anyTask = anyTask || currentTasks[i] != TaskNone;
    }
    CRecordSetWorkQueue* queue = RecordSet() && requesterTag >= 0 ? WorkQueueOf(*RecordSet()) : nullptr;
    if (!queue || !anyTask || SourceRecords().isEmpty()) {
        Withdraw();
        ClearResults();
        Repaint();
        return;
    }
    const QMap<QString, QVariant> parameters = TaskParameters();
    for (int i = 0; i < taskCount; ++i) {
        if (currentTasks[i] == TaskNone)
            continue;
        auto request = QSharedPointer<CRecordSetWorkRequest>::create();
        request->recordIds = SourceRecords();
        // The analysis reports the candidates' kinship with the ancestor whose record its option word names:
        // the listing's marker, never the source's record type, which would name records 1 to 3.
        request->options = currentTasks[i] == TaskMateRecommendations ? qMax(MarkedRecord(), 0) : 0;
        request->parameters = parameters;
        requests[i] = request;
    }
    auto newHint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    newHint->SetReceiver(this, "Slot_WorkCompleted");
    newHint->SetRecordType(RecordType());
    newHint->SetIdPair(0, 0);
    newHint->SetTasks(currentTasks, taskCount);
    hint = newHint;
    // The first request drops this requester's earlier work, so that it runs no longer for a source gone.
    quint8 dropTag = quint8(requesterTag);
    for (int i = 0; i < taskCount; ++i) {
        if (currentTasks[i] == TaskNone)
            continue;
        results[i] =
            queue->RequestWork(quint8(requesterTag), RecordType(), currentTasks[i], requests[i], dropTag, hint);
        dropTag = 0;
    }
    ShowResults();
    Repaint();
}

void CRecordsInspectorTaskEnabledDisplayPaneWidget::Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask,
                                                                       quint32)
{
    if (eRecordType != RecordType() || nID != 0 || eTask == TaskNone || !hint)
        return;
    CRecordSetWorkQueue* queue = WorkQueueOf(*RecordSet());
    if (!queue)
        return;
    bool delivered = false;
    for (int i = 0; i < taskCount; ++i) {
        if (currentTasks[i] != eTask || results[i] || !requests[i])
            continue;
        results[i] = queue->RequestWork(quint8(requesterTag), RecordType(), eTask, requests[i], 0, hint);
        delivered = delivered || results[i];
    }
    if (delivered) {
        ShowResults();
        Repaint();
    }
}
