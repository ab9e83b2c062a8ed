#pragma once

// Stand-in work for the tests of the work engine: states and steps of no analysis, whose requests say what
// they do, requesters standing in for views, and a record set with its engine. The gated stand-in at the end
// is the one of the thread tests, which notes what its steps do in a log the test reads; a test that includes
// this header includes "moc_StandInWork.cpp" too, for its requester.

#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "SystemSettings.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Where a stand-in item runs out of memory.
enum EStandInFailure : quint32 {
    StandInNoFailure,
    StandInFailInCreateStep,
    StandInFailInWork,
    StandInFailInDeliverResults,
    StandInFailInResultsReady
};

// What a stand-in step knows of its item.
struct CStandInItem
{
    quint32 discriminator = 0;
    qint32 number = 0;
    int subStep = 0;
};

inline quint32 DiscriminatorOf(const CRecordSetWorkRequestPtr& request)
{
    return request ? request->discriminator : 0;
}

// A step of stand-in work. `Behaviour` reads an item's discriminator:
//   static EStandInFailure FailureOf(quint32 discriminator);
//   static bool Work(const CStandInItem& item, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
//                    void* buffer, qint64 size, quint64* peakUse);
//   static void ResultsReady();
// Work runs out of memory itself, where it says; it returns whether the step has results.
template <class Behaviour>
class CStandInStep : public CRecordSetWorkItemStep
{
public:
    explicit CStandInStep(const CStandInItem& newItem) : item(newItem) {}

    void Work(CRecordSet*, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer,
              qint64 size, quint64* peakUse) override
    {
        if (Behaviour::Work(item, abandon, stop, buffer, size, peakUse))
            results = CRecordSetExtendedWorkResultsPtr(new CRecordSetExtendedWorkResults_Bool);
    }

    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 number, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsed, void* buffer, qint64 size,
                        quint64* peak) override
    {
        if (Behaviour::FailureOf(DiscriminatorOf(request)) == StandInFailInDeliverResults)
            throw std::bad_alloc();
        CRecordSetWorkItemStep::DeliverResults(state, type, number, task, request, elapsed, buffer, size, peak);
    }

    const CStandInItem item;
};

template <class Behaviour>
class CStandInState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32 number, const CRecordSetWorkRequestPtr& request,
                                       int, int subStep) override
    {
        const quint32 discriminator = DiscriminatorOf(request);
        if (Behaviour::FailureOf(discriminator) == StandInFailInCreateStep)
            throw std::bad_alloc();
        return new CStandInStep<Behaviour>({discriminator, number, subStep});
    }

    void ResultsReady(ERecordType type, qint32 number, ETask task, const CRecordSetWorkRequestPtr& request,
                      qint64 elapsed, void* buffer, qint64 size, quint64* peak) override
    {
        Behaviour::ResultsReady();
        if (Behaviour::FailureOf(DiscriminatorOf(request)) == StandInFailInResultsReady)
            throw std::bad_alloc();
        CRecordSetWorkItemState::ResultsReady(type, number, task, request, elapsed, buffer, size, peak);
    }
};

template <class Behaviour>
CRecordSetWorkItemState* CreateStandInState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                            const CRecordSetWorkRequestPtr&)
{
    return new CStandInState<Behaviour>(recordSet);
}

// The tasks that stand-in work is registered for: the first runs without the work buffer, the second with it.
constexpr ETask StandInTasks[] = {TaskDescendants, TaskRelationshipMatrices};

// Stands in for a view: asks for work under its tag. The class that derives from it has the slot
// Slot_WorkCompleted(ERecordType, int, ETask, quint32) that its hints name, and drops its hint in its own
// destructor: dropped here, after the derived part is gone, a worker could still call the slot of a
// half-destroyed object.
class CStandInRequester : public QObject
{
public:
    CStandInRequester(CRecordSetWorkQueue& newQueue, quint8 newTag) : queue(newQueue), tag(newTag) {}

    void DropHint() { queue.SetWorkPriorityHint(tag, {}); }

    // A hint on a row of every stand-in task, as a view that shows several analyses has.
    CRecordSetWorkPriorityHintPtr Hint(qint32 value) const
    {
        auto* hint = new CRecordSetWorkPriorityHint;
        hint->SetReceiver(const_cast<CStandInRequester*>(this), "Slot_WorkCompleted");
        hint->SetRecordType(RecordTypeIndividual);
        hint->SetIdPair(0, value);
        hint->SetTasks(StandInTasks, 2);
        return CRecordSetWorkPriorityHintPtr(hint);
    }

    CRecordSetWorkQueue& queue;
    quint8 tag;
};

// A record set with its engine, work threads of a given count and a work buffer of a given size.
struct CEngine
{
    explicit CEngine(int threadCount, size_t bufferBytes = 64) : buffer(bufferBytes), queue(InstallWorkQueue(set))
    {
        SystemSettings::SetInstance(threadCount, 0);
        queue.SetWorkBuffer(buffer.data(), qint64(buffer.size()));
    }

    // Freed after the record set, whose destructor stops the threads that may still write it.
    std::vector<char> buffer;
    CRecordSet set;
    CRecordSetWorkQueue& queue;
};

// The gated stand-in of the thread tests: what a step does is chosen by the thousands of its discriminator.
enum EBehaviour : quint32 {
    Quick = 0,
    // Waits in Work until the gate opens or a flag is set.
    Gated = 1,
    // Waits in Work until two steps have run at the same time.
    Pair = 2,
    ThrowInCreateStep = 3,
    ThrowInWork = 4,
    ThrowInDeliverResults = 5,
    ThrowInResultsReady = 6,
    // Does nothing but note when it started, without a lock: short beside its turns under the engine lock.
    Bare = 7,
    // Waits in Work until the latch opens (or a flag is set): a gate of its own.
    Latched = 8,
    // Waits in Work until the gate opens, deaf to the flags: a step still busy long after the stop.
    Deaf = 9
};

// Long enough never to end a correct test; only a broken engine makes a wait run out.
constexpr auto Patience = std::chrono::seconds(20);

// What the gated steps did, shared with the test thread.
struct CStandInLog
{
    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = false;
    bool latchOpen = false;
    int started = 0;
    int running = 0;
    int maxRunning = 0;
    int bufferUsers = 0;
    int maxBufferUsers = 0;
    int resultsReady = 0;
    // The nice value of the thread that ran the last Work call.
    int workNice = 0;
    // "discriminator/sub-step" of every Work call, in order.
    QStringList starts;

    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = latchOpen = false;
        started = running = maxRunning = bufferUsers = maxBufferUsers = resultsReady = 0;
        starts.clear();
    }

    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }

    void OpenLatch()
    {
        std::lock_guard<std::mutex> lock(mutex);
        latchOpen = true;
        changed.notify_all();
    }

    // The starts so far, read while workers may still be appending.
    QStringList Starts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return starts;
    }

    // Whether so many Work calls have started before the patience ran out.
    bool WaitForStarts(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return started >= count; });
    }
};

inline CStandInLog standIn;

// When each Bare item started, by its number: 1 for the first one, 0 not yet.
constexpr quint32 BareCount = 1000;
inline std::atomic<int> bareStarted{0};
inline std::atomic<int> bareStart[BareCount];

inline void ResetBare()
{
    bareStarted = 0;
    for (std::atomic<int>& start : bareStart)
        start = 0;
}

inline int CurrentThreadNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

struct CGatedWork
{
    static EStandInFailure FailureOf(quint32 discriminator)
    {
        switch (EBehaviour(discriminator / 1000)) {
        case ThrowInCreateStep: return StandInFailInCreateStep;
        case ThrowInWork: return StandInFailInWork;
        case ThrowInDeliverResults: return StandInFailInDeliverResults;
        case ThrowInResultsReady: return StandInFailInResultsReady;
        default: return StandInNoFailure;
        }
    }

    static bool Work(const CStandInItem& item, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                     void* buffer, qint64, quint64*)
    {
        const quint32 discriminator = item.discriminator;
        const EBehaviour behaviour = EBehaviour(discriminator / 1000);
        if (behaviour == Bare) {
            if (discriminator % 1000 < BareCount)
                bareStart[discriminator % 1000] = ++bareStarted;
            return false;
        }
        const int nice = CurrentThreadNice();
        std::unique_lock<std::mutex> lock(standIn.mutex);
        standIn.workNice = nice;
        ++standIn.started;
        standIn.maxRunning = qMax(standIn.maxRunning, ++standIn.running);
        if (buffer)
            standIn.maxBufferUsers = qMax(standIn.maxBufferUsers, ++standIn.bufferUsers);
        standIn.starts.append(QStringLiteral("%1/%2").arg(discriminator).arg(item.subStep));
        standIn.changed.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        // Steps poll the flags, as real ones do.
        const auto released = [&] {
            if (*abandon || *stop)
                return true;
            return behaviour == Pair      ? standIn.maxRunning >= 2
                   : behaviour == Latched ? standIn.latchOpen
                                          : standIn.gateOpen;
        };
        if (behaviour == Gated || behaviour == Pair || behaviour == Latched) {
            while (!released() && std::chrono::steady_clock::now() < deadline)
                standIn.changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (behaviour == Deaf)
            standIn.changed.wait_until(lock, deadline, [] { return standIn.gateOpen; });
        --standIn.running;
        standIn.changed.notify_all();
        if (buffer)
            --standIn.bufferUsers;
        if (FailureOf(discriminator) == StandInFailInWork)
            throw std::bad_alloc();
        return true;
    }

    static void ResultsReady()
    {
        std::lock_guard<std::mutex> lock(standIn.mutex);
        ++standIn.resultsReady;
    }
};

inline CRecordSetWorkRequestPtr Request(EBehaviour behaviour, quint32 number, int identifiers = 1)
{
    auto* request = new CRecordSetWorkRequest;
    for (int id = 1; id <= identifiers; ++id)
        request->recordIds.append(id);
    request->discriminator = behaviour * 1000 + number;
    return CRecordSetWorkRequestPtr(request);
}

// A view of the thread tests: asks for work, is told of completed work and of quiet moments.
class CRequester : public CStandInRequester
{
    Q_OBJECT

public:
    CRequester(CRecordSetWorkQueue& newQueue, CRecordSet& set)
        : CStandInRequester(newQueue, quint8(set.RegisterRequesterTag(QStringLiteral("R%1").arg(++count))))
    {
    }
    ~CRequester() override { DropHint(); }

    CRecordSetExtendedWorkResultsPtr Ask(ETask task, const CRecordSetWorkRequestPtr& request, bool withHint = true)
    {
        return queue.RequestWork(tag, RecordTypeIndividual, task, request, 0,
                                 withHint ? Hint(0) : CRecordSetWorkPriorityHintPtr());
    }

    QVector<quint32> completed;
    int allComplete = 0;
    inline static int count = 0;

public slots:
    void Slot_WorkCompleted(ERecordType, int, ETask, quint32 discriminator) { completed.append(discriminator); }
    void Slot_AllWorkComplete() { ++allComplete; }
};
