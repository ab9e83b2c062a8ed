#pragma once

#include "RecordSetWorkQueuePrivate.h"

#include <thread>

// One work thread of a record set's engine: it runs the engine's loop with a worker of its own until the
// engine sets the worker's stop flag. A standard thread rather than a QThread, whose join thread checkers
// cannot see; the engine creates, starts, stops and joins its threads.
class CRecordSetWorkThread
{
public:
    CRecordSetWorkThread(CRecordSetWorkQueue& queue, int index);
    // Joins the thread when it still runs.
    ~CRecordSetWorkThread();
    CRecordSetWorkThread(const CRecordSetWorkThread&) = delete;
    CRecordSetWorkThread& operator=(const CRecordSetWorkThread&) = delete;

    // False when the system has no thread to give.
    bool Start();
    // Waits until the loop has returned.
    void Join();

    CRecordSetWorker& Worker() { return worker; }

private:
    void Run();

    CRecordSetWorkQueue& queue;
    CRecordSetWorker worker;
    std::thread thread;
};

// The number of work threads for the "workerthreadcount" setting on a machine with so many logical
// processors: the setting when it lies from 1 to the processors, else one fewer than the processors, so
// that the GUI keeps one; always from 1 to 32.
int WorkThreadCount(int setting, int processors);
