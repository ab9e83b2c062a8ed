#pragma once

#include "WorkTasks.h"

#include <QByteArray>
#include <QPair>
#include <QPointer>
#include <QVector>

class QObject;

using CWorkIdPair = QPair<qint32, qint32>;

// A requester's wish about the order of work and where completions go: work on the listed records (record
// number 0 for requests not tied to a record) and tasks comes first, smaller values earlier, and matching
// completed work is reported to the receiver's slot as Slot_WorkCompleted(ERecordType,int,ETask,quint32).
// Immutable once handed to the engine; every setter keeps its list sorted for bisection. A receiver must
// remove its hint (a null hint for its tag) before it is destroyed.
class CRecordSetWorkPriorityHint
{
public:
    CRecordSetWorkPriorityHint() = default;
    virtual ~CRecordSetWorkPriorityHint() = default;

    // The receiver to notify and the plain name of its slot; a null receiver only reorders work.
    void SetReceiver(QObject* receiver, const char* slotName);
    void SetRecordType(ERecordType type) { recordType = type; }
    // The pairs become exactly the one pair.
    void SetIdPair(qint32 recordNumber, qint32 value);
    // Pairs of (record number, value), sorted here.
    void SetIdPairs(const QVector<CWorkIdPair>& pairs);
    void SetTask(ETask task);
    // The non-zero codes among the first count entries, sorted; a count below 1 leaves no task.
    void SetTasks(const ETask* tasks, int count);
    // An empty list matches any discriminator.
    void SetDiscriminators(const QVector<quint32>& values);

    QObject* Receiver() const { return receiver.data(); }
    const QByteArray& SlotName() const { return slotName; }
    ERecordType RecordType() const { return recordType; }
    const QVector<CWorkIdPair>& IdPairs() const { return idPairs; }
    const QVector<ETask>& Tasks() const { return tasks; }
    const QVector<quint32>& Discriminators() const { return discriminators; }

    // Same receiver, slot, record type, pairs, tasks and discriminators.
    bool operator==(const CRecordSetWorkPriorityHint& other) const;

    // Whether the hint's task and discriminator rules accept an item (its record is matched separately).
    bool MatchesTaskAndRequest(ETask task, const CRecordSetWorkRequestPtr& request) const;
    bool Matches(ERecordType type, qint32 recordNumber, ETask task, const CRecordSetWorkRequestPtr& request) const;
    // Queues the completion call on the receiver when the hint matches; returns whether it did (a refused
    // call is logged). Called under the engine lock, so that once a receiver's hint is removed no call
    // reaches it: receivers remove their hint before they are destroyed.
    bool NotifyWorkCompleted(ERecordType type, qint32 recordNumber, ETask task,
                             const CRecordSetWorkRequestPtr& request) const;

private:
    QPointer<QObject> receiver;
    QByteArray slotName;
    ERecordType recordType = RecordTypeNone;
    QVector<CWorkIdPair> idPairs;
    QVector<ETask> tasks;
    QVector<quint32> discriminators;
};

using CRecordSetWorkPriorityHintPtr = QSharedPointer<const CRecordSetWorkPriorityHint>;
