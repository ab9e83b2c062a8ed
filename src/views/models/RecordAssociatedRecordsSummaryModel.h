#pragma once

#include "RecordGroupSummaryModel.h"

#include "RecordSetWorkRequest.h"
#include "WorkTasks.h"

// A record group result that the model requests itself: it asks again when the engine reports the work done
// and then resets onto the new result.
class CRecordAssociatedRecordsSummaryModel : public CRecordGroupSummaryModel
{
    Q_OBJECT
public:
    CRecordAssociatedRecordsSummaryModel(const QString& requesterName, QObject* parent = nullptr);
    ~CRecordAssociatedRecordsSummaryModel() override;

    // Resets onto a record set (null: none); the requests of this model on the old one are withdrawn.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet);
    // The request the owning pane wants answered: task (TaskNone: none), record type and request. The same
    // request again keeps the held results and only applies the column lists; another one drops them and
    // asks the engine.
    void SetRequest(ETask task, ERecordType type, const CRecordSetWorkRequest& request);
    int RequesterTag() const { return requesterTag; }
    ETask Task() const { return task; }
    // Whether a request was made whose results have not arrived.
    bool AwaitsResults() const;

public slots:
    void Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask, quint32 u32Discriminator);

private:
    // Withdraws the hint and the queued work of this model.
    void Withdraw();
    bool IsAskable() const;

    QString requesterName;
    int requesterTag = -1;
    ETask task = TaskNone;
    ERecordType requestType = RecordTypeNone;
    CRecordSetWorkRequestPtr request;
};
