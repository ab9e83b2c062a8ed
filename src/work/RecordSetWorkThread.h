#pragma once

#include "RecordSetWorkQueue.h"

#include <QThread>

// One work thread of a record set's engine: it runs the engine's loop with a worker of its own until the
// engine sets the worker's stop flag. The engine creates, starts, stops and joins its threads.
class CRecordSetWorkThread : public QThread
{
public:
    CRecordSetWorkThread(CRecordSetWorkQueue& queue, int index);
    // Waits until the loop has returned.
    ~CRecordSetWorkThread() override;

    CRecordSetWorker& Worker() { return worker; }

protected:
    void run() override;

private:
    CRecordSetWorkQueue& queue;
    CRecordSetWorker worker;
};

// The number of work threads for the "workerthreadcount" setting on a machine with so many logical
// processors: the setting when it lies from 1 to the processors, else one fewer than the processors, so
// that the GUI keeps one; always from 1 to 32.
int WorkThreadCount(int setting, int processors);
