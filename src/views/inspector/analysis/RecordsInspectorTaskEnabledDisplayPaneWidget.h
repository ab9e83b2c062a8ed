#pragma once

#include "RecordsInspectorDisplayPaneWidget.h"

#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkPriorityHint.h"
#include "WorkTasks.h"

#include <QMap>
#include <QString>
#include <QVariant>

// A display pane widget that asks the work engine for its results: up to two analyses of the source records,
// requested under the widget's name (record 0 of its record type), answered from the cache at once or later
// through Slot_WorkCompleted, and drawn by ShowResults. Each request replaces this requester's earlier work; the
// widget withdraws its hint and work when it goes, so that no completion reaches it afterwards.
class CRecordsInspectorTaskEnabledDisplayPaneWidget : public CRecordsInspectorDisplayPaneWidget
{
    Q_OBJECT
public:
    static constexpr int MaxTaskCount = 2;

    // Up to MaxTaskCount requests (graphs of one property use the first alone).
    CRecordsInspectorTaskEnabledDisplayPaneWidget(int taskCount, const QString& name, ERecordType recordType,
                                                  const QSharedPointer<CRecordSet>& recordSet,
                                                  QWidget* parent = nullptr, int frameFlags = 0);
    ~CRecordsInspectorTaskEnabledDisplayPaneWidget() override;

    // With a record set but no requester tag left, an error; concrete widgets start their texts from it.
    QString StatusText(bool* error) const override;

    int TaskCount() const { return taskCount; }
    // The tag of this requester; -1 without a record set or when the record set has no tag left.
    int RequesterTag() const { return requesterTag; }
    ETask CurrentTask(int slot) const { return currentTasks[slot]; }
    const CRecordSetWorkRequestPtr& Request(int slot) const { return requests[slot]; }
    // Null until delivered.
    const CRecordSetExtendedWorkResultsPtr& Results(int slot) const { return results[slot]; }
    const CRecordSetWorkPriorityHintPtr& PriorityHint() const { return hint; }

public slots:
    void Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask, quint32 u32Discriminator);

protected:
    // The task of a request slot; TaskNone for none.
    virtual ETask TaskCode(int slot) const = 0;
    // The parameters of every request.
    virtual QMap<QString, QVariant> TaskParameters() const { return {}; }
    // Draws the results delivered so far (a slot may still be waiting).
    virtual void ShowResults() = 0;
    // Requests the results; concrete widgets then update their status line or controls.
    void Refresh() override { RequestResults(); }

    // Replaces this requester's work by the requests of the current tasks and source, with the hint that brings
    // the completions here, then shows what the cache already holds; without a task or a source record, withdraws
    // the requester and clears the display.
    void RequestResults();

private:
    void Withdraw();

    int taskCount;
    int requesterTag = -1;
    ETask currentTasks[MaxTaskCount] = {TaskNone, TaskNone};
    CRecordSetWorkRequestPtr requests[MaxTaskCount];
    CRecordSetExtendedWorkResultsPtr results[MaxTaskCount];
    CRecordSetWorkPriorityHintPtr hint;
};
