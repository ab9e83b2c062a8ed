#pragma once

#include "RecordSet.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CDocumentProgress;
class CRecordSet;

// The inbreeding to maximum depth of a new pedigree, worked out on a thread of its own from its parents while the
// thread that made the pedigree goes on with its last steps (renumbering, derived records), and left in the
// record set (CRecordSet::InbreedingAhead): the configuration pass that installs the pedigree takes it instead of
// spending seconds of the window's thread on it at a million individuals. Anything that keeps it from being
// worked out (memory, threads) only leaves the pass to compute it.
class CInbreedingAheadWorker
{
public:
    // Starts on the parents of individuals 1..n (entry 0 unused), each parent numbered below its offspring.
    explicit CInbreedingAheadWorker(std::vector<CParentsEntry>&& parents);
    // Starts on the parents the individuals' records have.
    explicit CInbreedingAheadWorker(const CRecordSet& recordSet);
    // Abandons the work, if it runs.
    ~CInbreedingAheadWorker();
    CInbreedingAheadWorker(const CInbreedingAheadWorker&) = delete;
    CInbreedingAheadWorker& operator=(const CInbreedingAheadWorker&) = delete;

    // Waits for the inbreeding, showing a step of its own when it is not there yet, and leaves it in the record
    // set, which holds the same n individuals, individual i taking the value of the parents' entry startNumber(i).
    // False when the user cancelled meanwhile.
    bool Finish(CRecordSet& recordSet, CDocumentProgress* progress,
                const std::function<qint64(qint32)>& startNumber);
    // Abandons the work, if it runs, and waits for its thread.
    void Stop();

private:
    bool Wait(CDocumentProgress* progress);
    void Compute();

    const std::vector<CParentsEntry> parents;
    const qint32 n;
    std::vector<double> F;
    std::atomic<bool> abandon{false};
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool finished = false;
    bool done = false;
    std::thread thread;
};
