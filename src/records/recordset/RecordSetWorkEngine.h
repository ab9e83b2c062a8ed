#pragma once

#include "RecordTypes.h"

#include <QVector>

class CCmnProgressDialog;

// What the record set needs of the analysis work engine, which lives in a layer above the records: the
// engine implements this interface and is handed to its record set, which owns it from then on.
class CRecordSetWorkEngine
{
public:
    virtual ~CRecordSetWorkEngine() = default;

    // Queues the work for derived properties still missing when asked (under the progress dialog, which may
    // be null), then starts the work threads.
    virtual void StartWorkThreads(bool queueMissingWork, CCmnProgressDialog* progress) = 0;
    // Stops and joins every work thread; afterwards no work thread touches the record set.
    virtual void StopWorkThreads() = 0;
    // Tells every work thread to stop and returns without waiting for them: from then on they deliver no values
    // and notify nobody, but until StopWorkThreads (or the engine's destructor) has joined them they may still
    // read the records and use the work buffer. A thread busy at its low priority on a loaded machine took a
    // tenth of a second to end; whoever lets a record set go need not wait for that.
    virtual void AskWorkThreadsToStop() { StopWorkThreads(); }
    // Whether property work was queued for families, individuals or litters since the flag was last cleared
    // (the save question asks); StartWorkThreads with its clear-flags argument clears it before queueing.
    virtual bool HasComputedResults() const { return false; }
    virtual void ClearComputedResults() {}
    // The statistic result codes that a statistics group (0x4C000000 with a property's high bits) computes
    // for a record kind.
    virtual QVector<quint32> StatisticCodesOfGroup(ERecordType type, quint32 group) const = 0;
    // Forgets all queued, waiting and running work and every cached result; called after StopWorkThreads when
    // the records are cleared or rebuilt, since the work refers to records by number.
    virtual void ClearWork() {}
};
