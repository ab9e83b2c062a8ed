#pragma once

#include "WorkTasks.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

// What a requester asks of an analysis beyond its task: parameters by key ("SEXSELECT", "GENERATIONS", ...),
// the record numbers it is about in the requester's order, an option word and the requester's own
// discriminator, which comes back with the completion call. Immutable once handed to the engine.
class CRecordSetWorkRequest
{
public:
    QMap<QString, QVariant> parameters;
    QVector<qint32> recordIds;
    qint32 options = 0;
    quint32 discriminator = 0;

    bool operator==(const CRecordSetWorkRequest& other) const;
    bool operator!=(const CRecordSetWorkRequest& other) const { return !(*this == other); }
    // Same identifiers in the same order and equal parameters; long lists are probed at a few positions first.
    bool SameIdsAndParameters(const CRecordSetWorkRequest& other) const;
};

// Requests compared through their shared pointers: two null ones are equal, a null and a non-null one are not.
bool SameWorkRequest(const CRecordSetWorkRequestPtr& a, const CRecordSetWorkRequestPtr& b);
