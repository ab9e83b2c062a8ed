#include "InbreedingAheadWorker.h"

#include "Inbreeding.h"
#include "WorkProgressPacer.h"

#include "DocumentFile.h"
#include "RecordSet.h"

#include "CmnThreadStart.h"

#include <chrono>
#include <new>

namespace {

// Threads of the computation's own beside the worker's, up to the worker-thread limit with it: the
// configuration pass that follows waits for it, and on a deep and wide herdbook it is most of the import. They
// give way to the pedigree's last steps, whose threads keep their priority.
int HelperThreads()
{
    return CmnWorkerThreadLimit() - 1;
}

// The individuals' parents as their records have them, entries 0..n.
template <typename Vector>
Vector RecordParents(const CRecordSet& recordSet)
{
    const qint32 n = recordSet.IndividualCount();
    Vector parents(size_t(n) + 1);
    for (qint32 i = 1; i <= n; ++i) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(i);
        parents[i] = CParentsEntry{individual->SireNumber(), individual->DamNumber()};
    }
    return parents;
}

// No parents when memory is short: the worker then starts nothing and the configuration pass computes the
// inbreeding, instead of the whole import failing.
std::vector<CParentsEntry> RecordParentsOrNone(const CRecordSet& recordSet)
{
    try {
        return RecordParents<std::vector<CParentsEntry>>(recordSet);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

CInbreedingAheadWorker::CInbreedingAheadWorker(const CRecordSet& recordSet)
    : CInbreedingAheadWorker(RecordParentsOrNone(recordSet))
{
}

CInbreedingAheadWorker::CInbreedingAheadWorker(std::vector<CParentsEntry>&& startParents)
    : parents(std::move(startParents)), n(qint32(parents.size()) - 1)
{
    if (n < 1)
        return;
    try {
        F.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    CmnStartThread(thread, [this] { Compute(); });
}

CInbreedingAheadWorker::~CInbreedingAheadWorker()
{
    Stop();
}

bool CInbreedingAheadWorker::Finish(CRecordSet& recordSet, CDocumentProgress* progress,
                                    const std::function<qint64(qint32)>& startNumber)
{
    if (!thread.joinable())
        return true;
    if (recordSet.IndividualCount() != n) {
        Stop();
        return true;
    }
    CInbreedingAhead ahead;
    try {
        // While the thread still works.
        ahead.parents = RecordParents<QVector<CParentsEntry>>(recordSet);
    } catch (const std::bad_alloc&) {
        Stop();
        return true;
    }
    if (!Wait(progress))
        return false;
    if (!done)
        return true;
    try {
        ahead.F.resize(n + 1);
        ahead.F[0] = F[0];
        for (qint32 i = 1; i <= n; ++i) {
            const qint64 start = startNumber(i);
            if (start < 1 || start > n)
                return true;
            ahead.F[i] = F[size_t(start)];
        }
    } catch (const std::bad_alloc&) {
        return true;
    }
    recordSet.InbreedingAhead() = std::move(ahead);
    return true;
}

void CInbreedingAheadWorker::Stop()
{
    abandon = true;
    if (thread.joinable())
        thread.join();
}

// Waits for the thread, seeing the cancel; false when the user cancelled.
bool CInbreedingAheadWorker::Wait(CDocumentProgress* progress)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished && progress) {
        progress->SetStepText(QStringLiteral("Computing inbreeding to maximum depth..."));
        progress->BeginProgress(0);
    }
    while (!finished) {
        if (progress && progress->WasCanceled()) {
            lock.unlock();
            Stop();
            return false;
        }
        if (progress)
            progress->SetProgressValue(0);
        doneChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
    lock.unlock();
    thread.join();
    return true;
}

void CInbreedingAheadWorker::Compute()
{
    bool ok = false;
    try {
        CWorkProgressPacer pacer(nullptr, &abandon);
        ok = ComputeAllInbreeding(parents.data(), n, F.data(), pacer, nullptr, nullptr, nullptr, HelperThreads());
    } catch (const std::bad_alloc&) {
    }
    const std::lock_guard<std::mutex> lock(mutex);
    done = ok;
    finished = true;
    doneChanged.notify_all();
}
