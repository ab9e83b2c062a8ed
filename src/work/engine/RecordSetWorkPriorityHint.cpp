/*
 * Keeps a requester's wishes as sorted lists and decides by bisection whether a work item falls
 * under them. The setters sort what they are given because the matching methods rely on the order
 * without checking it. Matching goes from record type to record number to task and discriminator,
 * and a completion is queued to the receiver only after that same test.
 */
#include "RecordSetWorkPriorityHint.h"

#include "RecordSetWorkRequest.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <new>

void CRecordSetWorkPriorityHint::SetReceiver(QObject* newReceiver, const char* newSlotName)
{
    receiver = newReceiver;
    slotName = newSlotName ? QByteArray(newSlotName) : QByteArray();
}

void CRecordSetWorkPriorityHint::SetIdPair(qint32 recordNumber, qint32 value)
{
    idPairs = {CWorkIdPair(recordNumber, value)};
}

void CRecordSetWorkPriorityHint::SetIdPairs(const QVector<CWorkIdPair>& pairs)
{
    idPairs = pairs;
    std::sort(idPairs.begin(), idPairs.end());
}

void CRecordSetWorkPriorityHint::SetTask(ETask task)
{
    tasks = {task};
}

void CRecordSetWorkPriorityHint::SetTasks(const ETask* newTasks, int count)
{
    tasks.clear();
    for (int i = 0; i < count; ++i) {
        if (newTasks[i] != TaskNone)
            tasks.append(newTasks[i]);
    }
    std::sort(tasks.begin(), tasks.end());
}

void CRecordSetWorkPriorityHint::SetDiscriminators(const QVector<quint32>& values)
{
    discriminators = values;
    std::sort(discriminators.begin(), discriminators.end());
}

bool CRecordSetWorkPriorityHint::operator==(const CRecordSetWorkPriorityHint& other) const
{
    return receiver == other.receiver && slotName == other.slotName && recordType == other.recordType &&
           idPairs == other.idPairs && tasks == other.tasks && discriminators == other.discriminators;
}

bool CRecordSetWorkPriorityHint::MatchesTaskAndRequest(ETask task, const CRecordSetWorkRequestPtr& request) const
{
    if (!std::binary_search(tasks.cbegin(), tasks.cend(), task))
        return false;
    if (discriminators.isEmpty())
        return true;
    // A hint that lists discriminators accepts no item without a request, as there is nothing to
    // compare.
    return request && std::binary_search(discriminators.cbegin(), discriminators.cend(), request->discriminator);
}

bool CRecordSetWorkPriorityHint::Matches(ERecordType type, qint32 recordNumber, ETask task,
                                         const CRecordSetWorkRequestPtr& request) const
{
    if (type != recordType)
        return false;
    // Pairs sort by record number first, so bisecting on the number alone works. With pairs (3,1)
    // and (7,0), number 5 lands on 7 and the equality test below rejects it.
    const auto pair = std::lower_bound(idPairs.cbegin(), idPairs.cend(), recordNumber,
                                       [](const CWorkIdPair& entry, qint32 number) { return entry.first < number; });
    return pair != idPairs.cend() && pair->first == recordNumber && MatchesTaskAndRequest(task, request);
}

bool CRecordSetWorkPriorityHint::NotifyWorkCompleted(ERecordType type, qint32 recordNumber, ETask task,
                                                     const CRecordSetWorkRequestPtr& request) const
{
    QObject* target = receiver.data();
    if (!target || slotName.isEmpty() || !Matches(type, recordNumber, task, request))
        return false;
    const quint32 discriminator = request ? request->discriminator : 0;
    bool queued = false;
    try {
        // Queued, so the slot runs later from the receiver's event loop and not inside the
        // caller's lock. The argument types must be registered as metatypes for the call to be
        // accepted.
        queued = QMetaObject::invokeMethod(target, slotName.constData(), Qt::QueuedConnection,
                                           Q_ARG(ERecordType, type), Q_ARG(int, recordNumber), Q_ARG(ETask, task),
                                           Q_ARG(quint32, discriminator));
    } catch (const std::bad_alloc&) {
    }
    // Running out of memory ends here too, because the flag then stays false.
    if (!queued)
        qWarning("Could not queue %s on a %s", slotName.constData(), target->metaObject()->className());
    return queued;
}
