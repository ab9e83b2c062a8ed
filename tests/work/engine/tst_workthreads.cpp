#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkQueuePrivate.h"
#include "RecordSetWorkRequest.h"
#include "RecordSetWorkThread.h"
#include "StandInWork.h"
#include "SystemSettings.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Rounds of the indexing steps below, counted without ordering anything between their thread and the test's.
std::atomic<int> indexingRounds{0};

// A step that borrows its position index from its record set's engine and gives it back, as the pedigree walks
// do, over and over until it is told to stop.
class CIndexingStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void*, qint64,
              quint64*) override
    {
        while (!*abandon && !*stop) {
            RecordPositionIndex index(*recordSet, 64);
            index.ReleaseTo(*recordSet);
            indexingRounds.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

class CIndexingState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int, int) override
    {
        return new CIndexingStep;
    }
};

CRecordSetWorkItemState* CreateIndexingState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                             const CRecordSetWorkRequestPtr&)
{
    return new CIndexingState(recordSet);
}

} // namespace

class TestWorkThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void threadCount_data();
    void threadCount();
    void startKeepsThreadsAndStopJoinsThem();
    void workersRunBelowTheGui();
    void twoIdentifiersRunOnTwoThreads();
    void shortRunnersThatFit_data();
    void shortRunnersThatFit();
    void workersBackFromShortWorkHelpLongWork_data();
    void workersBackFromShortWorkHelpLongWork();
    void shortBatchesComeFromTheFarEndWhileLongWorkRuns();
    void hintedWorkGoesBeforeFarEndBatches();
    void heldHintHearsOfWorkFinishedMeanwhile();
    void workersHelpAtTheHeadRatherThanStandBack();
    void helpersStopWhenNoLongWorkIsLeft();
    void bufferItemsNeverOverlap();
    void stopAndRestartRerunsRunningWork();
    void oneAllWorkCompletePerQuietMoment();
    void receiverDestroyedWhileItsWorkRuns();
    void outOfMemoryGivesFlaggedResults_data();
    void outOfMemoryGivesFlaggedResults();
    void hintsAbandonOnlyYoungWorkAndQueueItBehind();
    void destroyingTheRecordSetWithWorkInFlight();
    void takenEngineJoinsItsThreadsWhenFreed();
    void engineTakenWhileStepsLookItUp();
};

void TestWorkThreads::initTestCase()
{
    SystemSettings::CreateInstance();
    for (ETask task : StandInTasks)
        RegisterWorkItemStateCreator(task, &CreateStandInState<CGatedWork>);
}

void TestWorkThreads::cleanupTestCase()
{
    SystemSettings::DestroyInstance();
}

void TestWorkThreads::init()
{
    standIn.Reset();
    ResetBare();
}

void TestWorkThreads::threadCount_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("threads");

    QTest::newRow("default on 8") << 0 << 8 << 7;
    QTest::newRow("above the processors") << 9 << 8 << 7;
    QTest::newRow("negative") << -3 << 8 << 7;
    QTest::newRow("as set") << 3 << 8 << 3;
    QTest::newRow("all processors") << 8 << 8 << 8;
    QTest::newRow("default on 1") << 0 << 1 << 1;
    QTest::newRow("1 on 1") << 1 << 1 << 1;
    QTest::newRow("unknown processors") << 0 << -1 << 1;
    QTest::newRow("never above 32") << 100 << 200 << 32;
    QTest::newRow("default on 200") << 0 << 200 << 32;
}

void TestWorkThreads::threadCount()
{
    QFETCH(int, setting);
    QFETCH(int, processors);
    QFETCH(int, threads);
    QCOMPARE(WorkThreadCount(setting, processors), threads);
}

void TestWorkThreads::startKeepsThreadsAndStopJoinsThem()
{
    CEngine engine(3);
    engine.queue.StartWorkThreads(false, nullptr);
    QCOMPARE(engine.queue.StartedWorkThreadCount(), 3);
    // A smaller setting keeps the running threads.
    SystemSettings::SetInstance(1, 0);
    engine.set.StartWorkThreads(false, false, nullptr);
    QCOMPARE(engine.queue.StartedWorkThreadCount(), 3);
    engine.set.StopWorkThreads();
    QCOMPARE(engine.queue.StartedWorkThreadCount(), 0);
    // Stopping twice, and stopping right after a start, both return.
    engine.set.StopWorkThreads();
    engine.set.StartWorkThreads(false, false, nullptr);
    engine.set.StopWorkThreads();
    QCOMPARE(engine.queue.StartedWorkThreadCount(), 0);
}

void TestWorkThreads::workersRunBelowTheGui()
{
    const int guiNice = CurrentThreadNice();
    if (guiNice >= 19)
        QSKIP("The test runs at the lowest priority already");
    CEngine engine(1);
    CRequester requester(engine.queue, engine.set);
    requester.Ask(TaskDescendants, Request(Quick, 1));
    engine.queue.StartWorkThreads(false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 1, 20000);
    QVERIFY2(standIn.workNice > guiNice, qPrintable(QStringLiteral("%1 %2").arg(standIn.workNice).arg(guiNice)));
}

void TestWorkThreads::twoIdentifiersRunOnTwoThreads()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(2);
    CRequester requester(engine.queue, engine.set);
    engine.queue.StartWorkThreads(false, nullptr);
    const auto request = Request(Pair, 1, 2);
    QVERIFY(!requester.Ask(TaskDescendants, request));
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 1, 20000);
    QCOMPARE(standIn.maxRunning, 2);
    QCOMPARE(standIn.resultsReady, 1);
    QVERIFY(requester.Ask(TaskDescendants, request));
    QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(0));
}

void TestWorkThreads::shortRunnersThatFit_data()
{
    QTest::addColumn<qint64>("work");
    QTest::addColumn<qint64>("held");
    QTest::addColumn<bool>("besideLong");
    QTest::addColumn<qint64>("runners");

    QTest::newRow("times unknown: every worker") << qint64(-1) << qint64(0) << false << qint64(7);
    // A second runner would only move the engine's data from core to core at every hand-over of the lock.
    QTest::newRow("Work a tenth of the lock time: one runner") << qint64(10) << qint64(100) << false << qint64(1);
    QTest::newRow("a batch's Work beyond the hand-over: a runner waits in turn")
        << qint64(100) << qint64(100) << false << qint64(2);
    QTest::newRow("Work five times the lock time") << qint64(500) << qint64(100) << false << qint64(5);
    QTest::newRow("10 microseconds: every worker") << qint64(10000) << qint64(300) << false << qint64(7);
    QTest::newRow("beside long work: half the lock") << qint64(500) << qint64(100) << true << qint64(2);
    QTest::newRow("beside long work, Work a tenth of the lock time: one runner")
        << qint64(10) << qint64(100) << true << qint64(1);
}

void TestWorkThreads::shortRunnersThatFit()
{
    QFETCH(qint64, work);
    QFETCH(qint64, held);
    QFETCH(bool, besideLong);
    QFETCH(qint64, runners);
    QCOMPARE(::ShortRunnersThatFit(work, held, besideLong, 7), runners);
}

void TestWorkThreads::workersBackFromShortWorkHelpLongWork_data()
{
    QTest::addColumn<int>("shortWork");

    QTest::newRow("quick items") << int(Quick);
    // Their Work is too short for a second runner: the one runner's batch is held, and another takes over.
    QTest::newRow("bare items") << int(Bare);
}

// Hundreds of short items make the workers take batches, and some stand back from the lock meanwhile; a gated
// item among them holds its worker's batch without holding the other workers back; work of several sub-steps that follows
// still gets as many workers as it has sub-steps.
void TestWorkThreads::workersBackFromShortWorkHelpLongWork()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    QFETCH(int, shortWork);
    CEngine engine(4);
    CRequester requester(engine.queue, engine.set);
    for (quint32 number = 1; number <= 999; ++number)
        requester.Ask(TaskDescendants, Request(number == 400 ? Gated : EBehaviour(shortWork), number), false);
    engine.queue.StartWorkThreads(false, nullptr);
    // Only the gated item's batch waits for the gate.
    QTRY_VERIFY_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits() <= CRecordSetWorker::MaxBatch, 20000);
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
    standIn.Reset();
    QVERIFY(!requester.Ask(TaskDescendants, Request(Pair, 1, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 1, 20000);
    QCOMPARE(standIn.maxRunning, 2);
}

// While one worker runs a long item from the queue's head, the other takes its batches of short items from the
// far end: the short items' turns under the lock overlap the long one instead of all coming after it.
void TestWorkThreads::shortBatchesComeFromTheFarEndWhileLongWorkRuns()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(2);
    CRequester requester(engine.queue, engine.set);
    constexpr quint32 Count = 200;
    for (quint32 number = 1; number <= Count; ++number)
        requester.Ask(TaskDescendants, Request(number == 1 ? Gated : Quick, number), false);
    engine.queue.StartWorkThreads(false, nullptr);
    // Every short item runs while the long one waits for the gate.
    QVERIFY(standIn.WaitForStarts(int(Count)));
    const QStringList starts = standIn.Starts();
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
    // The workers take single items from the head until their Work is known to be short; then the short one's
    // worker takes batches from the far end, long before it would reach the middle from the head.
    const int last = starts.indexOf(QStringLiteral("%1/0").arg(Count));
    const int middle = starts.indexOf(QStringLiteral("%1/0").arg(Count / 2));
    QVERIFY2(last >= 0 && middle > last, qPrintable(starts.mid(0, 12).join(QLatin1Char(' '))));
}

// Work a priority hint moved to the queue's head is taken next, also while a long item runs and short batches
// would otherwise come from the far end: the rows a view shows must not wait for the rest of the queue.
void TestWorkThreads::hintedWorkGoesBeforeFarEndBatches()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(2);
    CRequester requester(engine.queue, engine.set);
    // The long item holds the work buffer, so that the hint never sends it back behind the hinted work.
    requester.Ask(TaskRelationshipMatrices, Request(Gated, 1), false);
    constexpr quint32 Known = 100;
    for (quint32 number = 2; number <= Known + 1; ++number)
        requester.Ask(TaskDescendants, Request(Quick, number), false);
    engine.queue.StartWorkThreads(false, nullptr);
    // The other worker has learnt that the quick items are short, and waits for work.
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(1), 20000);
    const int startsBefore = int(Known) + 1;
    QVERIFY(standIn.WaitForStarts(startsBefore));
    // Many more come at once, one of them hinted (as a view asks for the rows it shows).
    constexpr quint32 Count = 900;
    const quint32 hinted = Quick * 1000 + Count / 2;
    {
        CWorkRequestHold hold(engine.set);
        for (quint32 number = Known + 2; number <= Count; ++number)
            requester.Ask(TaskDescendants, Request(Quick, number), false);
        auto* hint = new CRecordSetWorkPriorityHint;
        hint->SetRecordType(RecordTypeIndividual);
        hint->SetIdPair(0, 0);
        hint->SetTask(TaskDescendants);
        hint->SetDiscriminators({hinted});
        engine.queue.SetWorkPriorityHint(requester.tag, CRecordSetWorkPriorityHintPtr(hint));
    }
    QVERIFY(standIn.WaitForStarts(int(Count)));
    const QStringList starts = standIn.Starts();
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
    const int hintedAt = starts.indexOf(QStringLiteral("%1/0").arg(hinted));
    QVERIFY2(hintedAt == startsBefore, qPrintable(QStringLiteral("started %1th of %2, then %3")
                                                      .arg(hintedAt + 1)
                                                      .arg(starts.size())
                                                      .arg(starts.mid(startsBefore, 4).join(QLatin1Char(' ')))));
}

// A view installed while requests are held (a new document's panes) painted its rows as awaiting: work finished
// before the hold ends must still reach it, or the rows stay so until something else repaints them.
void TestWorkThreads::heldHintHearsOfWorkFinishedMeanwhile()
{
    CEngine engine(1);
    CRequester requester(engine.queue, engine.set);
    const quint32 gated = Gated * 1000 + 1;
    requester.Ask(TaskDescendants, Request(Gated, 1), false);
    engine.queue.StartWorkThreads(false, nullptr);
    QVERIFY(standIn.WaitForStarts(1));
    {
        CWorkRequestHold hold(engine.set);
        engine.queue.SetWorkPriorityHint(requester.tag, requester.Hint(0));
        standIn.OpenGate();
        QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(requester.completed, QVector<quint32>{gated}, 20000);
    }
    QCOMPARE(engine.queue.WorkPriorityHint(requester.tag).isNull(), false);
}

// While a long item runs from the queue's head and the far end's short batches take as much of the lock as fits
// beside it (here one batch, held in its Work by a gated item), the other workers take the items at the head one
// by one instead of standing back: those items do not wait until the far end's batches come to them.
void TestWorkThreads::workersHelpAtTheHeadRatherThanStandBack()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(4);
    CRequester requester(engine.queue, engine.set);
    constexpr quint32 Count = BareCount - 1;
    requester.Ask(TaskDescendants, Request(Gated, 1), false);
    for (quint32 number = 2; number < Count; ++number)
        requester.Ask(TaskDescendants, Request(Bare, number), false);
    requester.Ask(TaskDescendants, Request(Gated, Count), false);
    engine.queue.StartWorkThreads(false, nullptr);
    constexpr quint32 Middle = Count / 2;
    QTRY_VERIFY_WITH_TIMEOUT(bareStart[Middle] != 0, 20000);
    const int nearHead = bareStart[10];
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
    QVERIFY2(nearHead != 0 && nearHead < bareStart[Middle],
             qPrintable(QStringLiteral("item 10 started %1th, item %2 %3th")
                            .arg(nearHead)
                            .arg(Middle)
                            .arg(bareStart[Middle].load())));
}

// Workers help at the head only beside a long item of the head's own: once the last one is over, a helper still
// running its item (here held in its Work) keeps no one else at single items from the head, and the far end's
// batches take the rest.
void TestWorkThreads::helpersStopWhenNoLongWorkIsLeft()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(3);
    CRequester requester(engine.queue, engine.set);
    constexpr quint32 Count = BareCount - 1;
    constexpr quint32 Helped = 10;
    requester.Ask(TaskDescendants, Request(Latched, 1), false);
    for (quint32 number = 2; number < Count; ++number)
        requester.Ask(TaskDescendants, Request(number == Helped ? Gated : Bare, number), false);
    requester.Ask(TaskDescendants, Request(Gated, Count), false);
    engine.queue.StartWorkThreads(false, nullptr);
    // The long item at the head, the far end's first batch held by its gated item, and a helper held by the gated
    // item near the head.
    QVERIFY(standIn.WaitForStarts(3));
    QVERIFY2(standIn.Starts().contains(QStringLiteral("%1/0").arg(Gated * 1000 + Helped)),
             qPrintable(standIn.Starts().join(QLatin1Char(' '))));
    standIn.OpenLatch();
    // A worker that the machine stops in its batch measures the batch long and takes one item from the head before
    // its next batch: a batch's worth of head items leaves room for that.
    constexpr quint32 NearHead = Helped + 1 + quint32(CRecordSetWorker::MaxBatch);
    constexpr quint32 FarEnd = Count - 100;
    QTRY_VERIFY_WITH_TIMEOUT(bareStart[NearHead] != 0 && bareStart[FarEnd] != 0, 20000);
    const int nearHead = bareStart[NearHead];
    const int farEnd = bareStart[FarEnd];
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(engine.queue.OutstandingWorkUnits(), qint64(0), 20000);
    QVERIFY2(farEnd < nearHead, qPrintable(QStringLiteral("item %1 started %2th, item %3 %4th")
                                               .arg(FarEnd)
                                               .arg(farEnd)
                                               .arg(NearHead)
                                               .arg(nearHead)));
}

void TestWorkThreads::bufferItemsNeverOverlap()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(2);
    CRequester requester(engine.queue, engine.set);
    // The first buffer item holds the buffer until the gate opens; the second waits while quick work passes it.
    requester.Ask(TaskRelationshipMatrices, Request(Gated, 1));
    requester.Ask(TaskRelationshipMatrices, Request(Quick, 2));
    for (quint32 number = 3; number <= 8; ++number)
        requester.Ask(TaskDescendants, Request(Quick, number));
    engine.queue.StartWorkThreads(false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 6, 20000);
    QVERIFY(!requester.completed.contains(2));
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 8, 20000);
    QCOMPARE(requester.completed.last(), quint32(2));
    QCOMPARE(standIn.maxBufferUsers, 1);
}

void TestWorkThreads::stopAndRestartRerunsRunningWork()
{
    CEngine engine(1);
    CRequester requester(engine.queue, engine.set);
    const quint32 gated = Gated * 1000 + 1;
    requester.Ask(TaskDescendants, Request(Gated, 1, 2));
    engine.queue.StartWorkThreads(false, nullptr);
    QVERIFY(standIn.WaitForStarts(1));
    // The step polls the stop flag, so stopping returns although the gate is shut.
    engine.queue.StopWorkThreads();
    QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(2));
    QCoreApplication::processEvents();
    QVERIFY(requester.completed.isEmpty());
    QCOMPARE(standIn.resultsReady, 0);
    standIn.OpenGate();
    engine.queue.StartWorkThreads(false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 1, 20000);
    QCOMPARE(requester.completed.first(), gated);
    QCOMPARE(standIn.starts.join(' '), QStringLiteral("%1/0 %1/0 %1/1").arg(gated));
    QCOMPARE(standIn.resultsReady, 1);
    QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(0));
}

void TestWorkThreads::oneAllWorkCompletePerQuietMoment()
{
    CEngine engine(4);
    CRequester requester(engine.queue, engine.set);
    engine.queue.RegisterAllWorkCompleteListener(&requester);
    for (int round = 1; round <= 2; ++round) {
        // Queued while the threads are stopped, so that the work leaves no quiet moment before its end.
        engine.queue.StopWorkThreads();
        for (quint32 number = 1; number <= 30; ++number)
            requester.Ask(TaskDescendants, Request(Quick, round * 100 + number, 3));
        engine.queue.StartWorkThreads(false, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 30 * round, 20000);
        // The last completion queues the quiet moment's call after its own, under the engine lock: once the lock is
        // had here, both were queued (the thread may not have come to the second when the first was delivered).
        QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(0));
        QCoreApplication::processEvents();
        QCOMPARE(requester.allComplete, round);
    }
    engine.queue.UnregisterAllWorkCompleteListener(&requester);
}

void TestWorkThreads::receiverDestroyedWhileItsWorkRuns()
{
    CEngine engine(2);
    CRequester survivor(engine.queue, engine.set);
    auto* leaving = new CRequester(engine.queue, engine.set);
    const auto request = Request(Gated, 1);
    leaving->Ask(TaskDescendants, request);
    survivor.Ask(TaskDescendants, request);
    engine.queue.StartWorkThreads(false, nullptr);
    QVERIFY(standIn.WaitForStarts(1));
    // Its destructor drops the hint; no call may reach it afterwards (the sanitizers see one if it does).
    delete leaving;
    standIn.OpenGate();
    QTRY_COMPARE_WITH_TIMEOUT(survivor.completed.size(), 1, 20000);
    QCOMPARE(survivor.completed.first(), request->discriminator);
}

void TestWorkThreads::outOfMemoryGivesFlaggedResults_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("identifiers");

    QTest::newRow("in CreateStep") << int(ThrowInCreateStep) << 2;
    QTest::newRow("in Work") << int(ThrowInWork) << 3;
    QTest::newRow("in DeliverResults") << int(ThrowInDeliverResults) << 2;
    QTest::newRow("in ResultsReady") << int(ThrowInResultsReady) << 1;
}

void TestWorkThreads::outOfMemoryGivesFlaggedResults()
{
    QFETCH(int, behaviour);
    QFETCH(int, identifiers);

    CEngine engine(3);
    CRequester requester(engine.queue, engine.set);
    const auto request = Request(EBehaviour(behaviour), 1, identifiers);
    requester.Ask(TaskDescendants, request);
    requester.Ask(TaskDescendants, Request(Quick, 2));
    engine.queue.StartWorkThreads(false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(requester.completed.size(), 2, 20000);
    const CRecordSetExtendedWorkResultsPtr results = requester.Ask(TaskDescendants, request);
    QVERIFY(results);
    QVERIFY(results->insufficientMemory);
    const CRecordSetExtendedWorkResultsPtr quick = requester.Ask(TaskDescendants, Request(Quick, 2));
    QVERIFY(quick && !quick->insufficientMemory);
    QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(0));
}

void TestWorkThreads::hintsAbandonOnlyYoungWorkAndQueueItBehind()
{
    // Run on the calling thread, one sub-step at a time, so that items are caught half-way.
    CEngine engine(1);
    CRequester requester(engine.queue, engine.set);
    const quint8 viewTag = quint8(engine.set.RegisterRequesterTag(QStringLiteral("view")));
    const auto hint = [] {
        auto* newHint = new CRecordSetWorkPriorityHint;
        newHint->SetRecordType(RecordTypeIndividual);
        newHint->SetIdPair(0, 0);
        newHint->SetTask(TaskDescendants);
        newHint->SetDiscriminators({Quick * 1000 + 3, Quick * 1000 + 5});
        return CRecordSetWorkPriorityHintPtr(newHint);
    };
    requester.Ask(TaskDescendants, Request(Quick, 1, 2), false);
    QCOMPARE(engine.queue.RunQueuedWork(1), 1);
    requester.Ask(TaskDescendants, Request(Quick, 3), false);
    requester.Ask(TaskDescendants, Request(Quick, 4, 2), false);
    // The half-run item gives way to the hinted one and queues right behind it, ahead of older work.
    engine.queue.SetWorkPriorityHint(viewTag, hint());
    QCOMPARE(engine.queue.RunQueuedWork(2), 2);
    // A view reinstalls an equal hint on every repaint: the running item keeps its place.
    requester.Ask(TaskDescendants, Request(Quick, 5), false);
    engine.queue.SetWorkPriorityHint(viewTag, hint());
    QCOMPARE(engine.queue.RunQueuedWork(), 4);
    QCOMPARE(standIn.starts.join(' '), QStringLiteral("1/0 3/0 1/0 1/1 4/0 4/1 5/0"));
    QCOMPARE(engine.queue.OutstandingWorkUnits(), qint64(0));
    engine.queue.SetWorkPriorityHint(viewTag, {});
}

void TestWorkThreads::destroyingTheRecordSetWithWorkInFlight()
{
    auto engine = std::make_unique<CEngine>(4);
    {
        CRequester requester(engine->queue, engine->set);
        for (quint32 number = 1; number <= 6; ++number)
            requester.Ask(TaskDescendants, Request(Gated, number, 2));
    }
    engine->queue.StartWorkThreads(false, nullptr);
    QVERIFY(standIn.WaitForStarts(engine->queue.StartedWorkThreadCount()));
    // The destructor stops the threads (their steps see the stop flag) before anything goes.
    engine.reset();
    QCOMPARE(standIn.resultsReady, 0);
}

// A record set let go of hands its engine over without waiting for a step that has not seen the stop yet (the
// window thread must not wait for it); the step's item then completes nothing, and freeing the engine joins the
// thread.
void TestWorkThreads::takenEngineJoinsItsThreadsWhenFreed()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    CEngine engine(2);
    {
        CRequester requester(engine.queue, engine.set);
        requester.Ask(TaskDescendants, Request(Deaf, 1), false);
        requester.Ask(TaskDescendants, Request(Gated, 2), false);
    }
    engine.queue.StartWorkThreads(false, nullptr);
    QVERIFY(standIn.WaitForStarts(2));
    std::unique_ptr<CRecordSetWorkEngine> taken = engine.set.TakeWorkEngine();
    QVERIFY(!engine.set.WorkEngine());
    {
        // The polling step ends at the stop; the deaf one is still in its Work.
        std::unique_lock<std::mutex> lock(standIn.mutex);
        QVERIFY(standIn.changed.wait_for(lock, Patience, [] { return standIn.running == 1; }));
    }
    standIn.OpenGate();
    taken.reset();
    QCOMPARE(standIn.running, 0);
    QCOMPARE(standIn.resultsReady, 0);
}

// A document closed while its analyses run: the window takes the engine from the record set while the steps look it
// up through the record set (for their position indexes), their stop only asked for. They find the engine or
// none, never a pointer half handed over (ThreadSanitizer sees the hand-over against the look-ups), and freeing
// the engine joins them.
void TestWorkThreads::engineTakenWhileStepsLookItUp()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("Two threads need two processors");
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateIndexingState);
    indexingRounds = 0;
    CEngine engine(2);
    {
        CRequester requester(engine.queue, engine.set);
        requester.Ask(TaskPedigreeAnalysis, Request(Quick, 1), false);
        requester.Ask(TaskPedigreeAnalysis, Request(Quick, 2), false);
    }
    engine.queue.StartWorkThreads(false, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (indexingRounds.load(std::memory_order_relaxed) < 1000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    QVERIFY(indexingRounds.load(std::memory_order_relaxed) >= 1000);
    std::unique_ptr<CRecordSetWorkEngine> taken = engine.set.TakeWorkEngine();
    QVERIFY(!engine.set.WorkEngine());
    QVERIFY(taken);
    taken.reset();
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, nullptr);
}

QTEST_GUILESS_MAIN(TestWorkThreads)
#include "moc_StandInWork.cpp"
#include "tst_workthreads.moc"
