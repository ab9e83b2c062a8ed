#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "StatsRecords.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"
#include "WorkNodeArena.h"
#include "WorkObjectBlocks.h"
#include "WorkTasks.h"

#include "CmnAddressSanitizer.h"
#include "CmnBitArray.h"
#include "CmnThreadStart.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr quint32 CodeA = 0x520000;
constexpr quint32 CodeB = 0x530000;
// Computed by the configuration pass, so no work item computes it.
constexpr quint32 CodeGeneration = 0x470000;

// What the stand-in steps did, in order: "F2" for the pedigree work of family 2, "I5" for individual 5, "L3"
// for litter 3, "D0" for sub-step 0 of a request.
QStringList workLog;
int resultsReadyCalls = 0;

QString RecordLabel(ERecordType type, qint32 number)
{
    const QString kind = type == RecordTypeFamily   ? QStringLiteral("F")
                         : type == RecordTypeLitter ? QStringLiteral("L")
                                                    : QStringLiteral("I");
    return kind + QString::number(number);
}

class CStandInStep : public CRecordSetWorkItemStep
{
public:
    CStandInStep(ETask newTask, ERecordType newType, qint32 newNumber, int newSubStep)
        : task(newTask), type(newType), number(newNumber), subStep(newSubStep)
    {
    }

    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        if (task == TaskPedigreeAnalysis) {
            workLog.append(RecordLabel(type, number));
            return;
        }
        workLog.append(QStringLiteral("D%1").arg(subStep));
        results = CRecordSetExtendedWorkResultsPtr(new CRecordSetExtendedWorkResults_Bool);
    }

    void DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32, ETask, const CRecordSetWorkRequestPtr&,
                        qint64, void*, qint64, quint64*) override
    {
        if (task != TaskPedigreeAnalysis) {
            state->results = results;
            return;
        }
        // Pedigree work writes its values into the record and caches nothing.
        CRecordPropertyValues& values = state->recordSet->Record(type, number)->PropertyValues();
        SetPropertyStatesOfCodes(values, {CodeA, CodeB}, PropertyStatePresent);
    }

    ETask task;
    ERecordType type;
    qint32 number;
    int subStep;
};

class CStandInState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 number, const CRecordSetWorkRequestPtr&,
                                       int, int subStep) override
    {
        return new CStandInStep(task, type, number, subStep);
    }

    void ResultsReady(ERecordType type, qint32 number, ETask task, const CRecordSetWorkRequestPtr& request,
                      qint64 elapsed, void* buffer, qint64 size, quint64* peak) override
    {
        ++resultsReadyCalls;
        CRecordSetWorkItemState::ResultsReady(type, number, task, request, elapsed, buffer, size, peak);
    }
};

CRecordSetWorkItemState* CreateStandInState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                            const CRecordSetWorkRequestPtr&)
{
    return new CStandInState(recordSet);
}

// Individuals whose first value no longer awaits have nothing left to compute when released.
bool StandInSatisfied(const CRecordSet& recordSet, ETask, ERecordType type, qint32 number,
                      const CRecordSetWorkRequestPtr&)
{
    if (type != RecordTypeIndividual)
        return false;
    const CRecordPropertyValues& values = recordSet.Record(type, number)->PropertyValues();
    return GetPropertyState(values, recordSet.PropertyTable(type).IndexOfCode(CodeA)) != PropertyStateAwaiting;
}

CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, quint32 discriminator = 0)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->discriminator = discriminator;
    return CRecordSetWorkRequestPtr(request);
}

// Four families of two individuals each (individual i in family (i + 1) / 2) whose pedigree properties are
// computed except in the listed records.
struct CPedigree
{
    CPedigree(const QVector<int>& pendingFamilies, const QVector<int>& pendingIndividuals,
              quint32 pendingCode = CodeA)
        : queue(InstallWorkQueue(set))
    {
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual}) {
            CRecordPropertyTable& table = set.PropertyTable(type);
            AddPropertyDefinition(table, CodeA, PropertyTypeInt32, "A", 0, 0);
            AddPropertyDefinition(table, CodeB, PropertyTypeInt32, "B", 0, 0);
            AddPropertyDefinition(table, CodeGeneration, PropertyTypeInt32, "G", 0, 0);
            ComputePropertyLayout(table);
        }
        for (int family = 1; family <= 4; ++family)
            Add(RecordTypeFamily, pendingFamilies.contains(family), pendingCode);
        for (int individual = 1; individual <= 8; ++individual) {
            CRecord* record = Add(RecordTypeIndividual, pendingIndividuals.contains(individual), pendingCode);
            static_cast<CRecordIndividual*>(record)->SetFamilyNumber((individual + 1) / 2);
        }
        tagA = quint8(set.RegisterRequesterTag(QStringLiteral("A")));
        tagB = quint8(set.RegisterRequesterTag(QStringLiteral("B")));
    }

    CRecord* Add(ERecordType type, bool pending, quint32 pendingCode)
    {
        CRecord* record = CreateRecordOfType(type);
        set.AppendRecord(record);
        record->PropertyValues().Allocate(&set.PropertyTable(type));
        SetPropertyStatesOfCodes(record->PropertyValues(), {CodeA, CodeB, CodeGeneration}, PropertyStatePresent);
        if (pending)
            SetPropertyStatesOfCodes(record->PropertyValues(), {pendingCode}, PropertyStateAwaiting);
        return record;
    }

    CRecordSet set;
    CRecordSetWorkQueue& queue;
    quint8 tagA = 0;
    quint8 tagB = 0;
};

} // namespace

// Stands in for a view or pane that asks for results and is told when they are ready.
class CRequester : public QObject
{
    Q_OBJECT

public:
    QVector<quint32> completed;
    int allComplete = 0;

    CRecordSetWorkPriorityHintPtr Hint(ERecordType type, ETask task, const QVector<CWorkIdPair>& pairs)
    {
        auto* hint = new CRecordSetWorkPriorityHint;
        hint->SetReceiver(this, "Slot_WorkCompleted");
        hint->SetRecordType(type);
        hint->SetIdPairs(pairs);
        hint->SetTask(task);
        return CRecordSetWorkPriorityHintPtr(hint);
    }

    QVector<int> completedRecords;

public slots:
    void Slot_WorkCompleted(ERecordType, int number, ETask, quint32 discriminator)
    {
        completed.append(discriminator);
        completedRecords.append(number);
    }
    void Slot_AllWorkComplete() { ++allComplete; }
};

class TestWorkQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void queueOrder_data();
    void queueOrder();
    void duplicateRequestNotifiesBothRequesters();
    void notifiedResultWaitsForItsRequester_data();
    void notifiedResultWaitsForItsRequester();
    void removal_data();
    void removal();
    void runningWorkIsRemovedOrRequeued();
    void tasksWithoutStateAreNotQueued_data();
    void tasksWithoutStateAreNotQueued();
    void waitForDataArrivesAfterThePropertyIsComputed();
    void satisfiedWorkCompletesWhenReleased();
    void deferredWorkCoversEveryRecordOnce_data();
    void deferredWorkCoversEveryRecordOnce();
    void itemsInARowRunTheirOwnSubSteps_data();
    void itemsInARowRunTheirOwnSubSteps();
    void idVectorsAreRecycledWhenLarge();
    void trimFreeLists();
    void nodeArenaFreesManyWhileAllocating();
    void nodeArenaAllocatesBesideAHeldLane();
    void nodeArenaFreesManyBesideAnEmptiedBlock();
    void nodeArenaBlocksMadeAhead_data();
    void nodeArenaBlocksMadeAhead();
    void objectBlocksAreReusedByTheirThread_data();
    void objectBlocksAreReusedByTheirThread();
    void objectBlocksKeepABoundedNumber();
    void startingClearsComputedResultsWhenAsked_data();
    void startingClearsComputedResultsWhenAsked();
    void statsRecordOverManyAnimalsIsQueuedInSlices();
    void statsRecordRebuiltWhileItsKeysAreBuilt();
    void statsRecordWaitsOnlyForAwaitingMembers();
    void statsRecordWaitsForItsMembersOnce_data();
    void statsRecordWaitsForItsMembersOnce();
    void clockPacedSlicesQueueTheSameWork_data();
    void clockPacedSlicesQueueTheSameWork();
    void queueingOnTheFirstWorkThreadRunsTheSameWork_data();
    void queueingOnTheFirstWorkThreadRunsTheSameWork();
    void roundSharedLastsOneRound();
};

void TestWorkQueue::initTestCase()
{
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskDescendants, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskStatsRecordData, &CreateStandInState);
}

void TestWorkQueue::init()
{
    // Without a satisfied check, as registered at first.
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState);
    workLog.clear();
    resultsReadyCalls = 0;
}

void TestWorkQueue::queueOrder_data()
{
    QTest::addColumn<QVector<int>>("pendingFamilies");
    QTest::addColumn<QVector<CWorkIdPair>>("firstHint");
    QTest::addColumn<QVector<CWorkIdPair>>("secondHint");
    QTest::addColumn<QString>("order");

    const QVector<CWorkIdPair> none;
    QTest::newRow("from the last record down") << QVector<int>() << none << none << "I8 I7 I6 I5 I4 I3 I2 I1";
    QTest::newRow("hint values 3 1 2") << QVector<int>() << QVector<CWorkIdPair>{{5, 3}, {6, 1}, {7, 2}} << none
                                       << "I6 I7 I5 I8 I4 I3 I2 I1";
    QTest::newRow("smaller value of two hints") << QVector<int>() << QVector<CWorkIdPair>{{5, 3}, {6, 2}}
                                                << QVector<CWorkIdPair>{{5, 1}} << "I5 I6 I8 I7 I4 I3 I2 I1";
    QTest::newRow("hint on nothing queued") << QVector<int>() << QVector<CWorkIdPair>{{9, 0}, {0, 0}} << none
                                            << "I8 I7 I6 I5 I4 I3 I2 I1";
    QTest::newRow("released work runs ahead of older work") << QVector<int>{2} << none << none
                                                            << "F2 I4 I3 I8 I7 I6 I5 I2 I1";
    QTest::newRow("waiting item promotes its prerequisite") << QVector<int>{1, 2} << QVector<CWorkIdPair>{{1, 0}}
                                                            << none << "F1 I1 I2 F2 I4 I3 I8 I7 I6 I5";
}

void TestWorkQueue::queueOrder()
{
    QFETCH(QVector<int>, pendingFamilies);
    QFETCH(QVector<CWorkIdPair>, firstHint);
    QFETCH(QVector<CWorkIdPair>, secondHint);
    QFETCH(QString, order);

    CPedigree pedigree(pendingFamilies, {1, 2, 3, 4, 5, 6, 7, 8});
    pedigree.queue.QueueMissingPropertyWork(nullptr);
    const qint64 units = 8 + pendingFamilies.size();
    QCOMPARE(pedigree.queue.OutstandingWorkUnits(), units);
    QCOMPARE(pedigree.queue.TotalWorkUnits(), units);
    CRequester requester;
    if (!firstHint.isEmpty())
        pedigree.queue.SetWorkPriorityHint(pedigree.tagA, requester.Hint(RecordTypeIndividual, TaskPedigreeAnalysis,
                                                                         firstHint));
    if (!secondHint.isEmpty())
        pedigree.queue.SetWorkPriorityHint(pedigree.tagB, requester.Hint(RecordTypeIndividual, TaskPedigreeAnalysis,
                                                                         secondHint));
    QCOMPARE(pedigree.queue.RunQueuedWork(), int(units));
    QCOMPARE(workLog.join(' '), order);
    QCOMPARE(pedigree.queue.OutstandingWorkUnits(), qint64(0));
    // Pedigree work writes values and caches nothing.
    QCOMPARE(pedigree.queue.CachedResultsCount(), 0);
    QVERIFY(pedigree.set.IndividualRecord(1)->PropertyValues().IndexesInState(PropertyStateAwaiting).isEmpty());
}

void TestWorkQueue::duplicateRequestNotifiesBothRequesters()
{
    CPedigree pedigree({}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    CRequester first;
    CRequester second;
    const auto request = Request({4, 5}, 11);
    const auto hintA = first.Hint(RecordTypeIndividual, TaskDescendants, {{0, 0}});
    const auto hintB = second.Hint(RecordTypeIndividual, TaskDescendants, {{0, 0}});
    QVERIFY(!queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, request, 0, hintA));
    QVERIFY(!queue.RequestWork(pedigree.tagB, RecordTypeIndividual, TaskDescendants, Request({4, 5}, 11), 0, hintB));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(2));

    QCOMPARE(queue.RunQueuedWork(), 2);
    QCOMPARE(resultsReadyCalls, 1);
    QVERIFY(first.completed.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(first.completed, QVector<quint32>{11});
    QCOMPARE(second.completed, QVector<quint32>{11});
    // Both ask again and get the one cached result; nothing is queued.
    const auto results = queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, request, 0, hintA);
    QVERIFY(results);
    QCOMPARE(queue.RequestWork(pedigree.tagB, RecordTypeIndividual, TaskDescendants, request, 0, hintB), results);
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
}

void TestWorkQueue::notifiedResultWaitsForItsRequester_data()
{
    QTest::addColumn<bool>("hintRemoved");
    QTest::newRow("requester still looking") << false;
    QTest::newRow("requester's hint gone") << true;
}

void TestWorkQueue::notifiedResultWaitsForItsRequester()
{
    QFETCH(bool, hintRemoved);

    CPedigree pedigree({}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    CRequester requester;
    const auto request = Request({1}, 7000);
    auto* hint = new CRecordSetWorkPriorityHint(
        *requester.Hint(RecordTypeIndividual, TaskRelationshipMatrices, {{0, 0}}));
    hint->SetDiscriminators({7000});
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskRelationshipMatrices, request, 0,
                      CRecordSetWorkPriorityHintPtr(hint));
    QCOMPARE(queue.RunQueuedWork(), 1);
    if (hintRemoved)
        queue.SetWorkPriorityHint(pedigree.tagA, {});
    // A busy requester has not asked yet while a full cache's worth of other results comes in.
    for (quint32 i = 0; i < 1000; ++i)
        queue.RequestWork(pedigree.tagB, RecordTypeIndividual, TaskRelationshipMatrices, Request({2}, i), 0, {});
    QCOMPARE(queue.RunQueuedWork(), 1000);
    QCOMPARE(queue.CachedResultsCount(), 1000);
    QCoreApplication::processEvents();
    QCOMPARE(requester.completed, QVector<quint32>{7000});
    const bool cached = queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskRelationshipMatrices, request, 0,
                                          {});
    QCOMPARE(cached, !hintRemoved);
}

void TestWorkQueue::removal_data()
{
    QTest::addColumn<bool>("secondRequester");
    QTest::addColumn<bool>("matchAny");
    QTest::addColumn<qint64>("outstanding");

    QTest::newRow("own work only") << false << false << qint64(0);
    QTest::newRow("another requester waits") << true << false << qint64(2);
    QTest::newRow("match any") << true << true << qint64(0);
}

void TestWorkQueue::removal()
{
    QFETCH(bool, secondRequester);
    QFETCH(bool, matchAny);
    QFETCH(qint64, outstanding);

    // Both requests wait for the pedigree work of individual 3, queued by the first.
    CPedigree pedigree({}, {3});
    CRecordSetWorkQueue& queue = pedigree.queue;
    CRequester first;
    CRequester second;
    const ETask task = ETask(TaskWaitForData | CodeA);
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, task, Request({3}, 1), 0,
                      first.Hint(RecordTypeIndividual, task, {{0, 0}}));
    if (secondRequester)
        queue.RequestWork(pedigree.tagB, RecordTypeIndividual, task, Request({3}, 2), 0,
                          second.Hint(RecordTypeIndividual, task, {{0, 0}}));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(secondRequester ? 3 : 2));

    // The first requester lets go of its work and its hint.
    queue.RemoveAllWorkItems(matchAny ? pedigree.set.MatchAnyTag() : pedigree.tagA);
    queue.SetWorkPriorityHint(pedigree.tagA, {});
    QCOMPARE(queue.OutstandingWorkUnits(), outstanding);
    QCOMPARE(queue.RunQueuedWork(), int(outstanding));
    QCoreApplication::processEvents();
    QVERIFY(first.completed.isEmpty());
    QCOMPARE(second.completed, outstanding ? QVector<quint32>{2} : QVector<quint32>());
}

void TestWorkQueue::runningWorkIsRemovedOrRequeued()
{
    CPedigree pedigree({}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    const auto request = Request({1, 2, 3});
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, request, 0, {});
    QCOMPARE(queue.RunQueuedWork(1), 1);
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(2));

    // Stopped half-way, the item runs again from its first sub-step.
    queue.StopWorkThreads();
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(3));
    QCOMPARE(queue.RunQueuedWork(), 3);
    QCOMPARE(workLog.join(' '), QStringLiteral("D0 D0 D1 D2"));
    QCOMPARE(resultsReadyCalls, 1);

    // Removed while it runs, it is gone; removing it again does nothing.
    const auto other = Request({4, 5});
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, other, 0, {});
    QCOMPARE(queue.RunQueuedWork(1), 1);
    QVERIFY(!queue.RemoveRequestedWork(pedigree.tagB, RecordTypeIndividual, TaskDescendants, other));
    QVERIFY(queue.RemoveRequestedWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, other));
    QVERIFY(!queue.RemoveRequestedWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, other));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCOMPARE(queue.RunQueuedWork(), 0);
    QCOMPARE(resultsReadyCalls, 1);

    // A drop tag removes the requester's earlier requests of the kind before queueing the new one.
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, Request({6}), 0, {});
    queue.RequestWork(pedigree.tagB, RecordTypeIndividual, TaskDescendants, Request({7}), 0, {});
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskRelationshipMatrices, Request({6}), pedigree.tagA, {});
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(2));
    // Work that uses the large buffer gives it back when it completes, so that the next one can run.
    queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskRelationshipMatrices, Request({8}), 0, {});
    QCOMPARE(queue.RunQueuedWork(), 3);
    QCOMPARE(queue.CachedResultsCount(), 4);
}

void TestWorkQueue::tasksWithoutStateAreNotQueued_data()
{
    QTest::addColumn<quint32>("task");
    QTest::addColumn<QVector<qint32>>("ids");

    QTest::newRow("past the ancestors range") << 0x12000001u << QVector<qint32>{1};
    QTest::newRow("analysis without a state") << quint32(TaskFounderMetricsSummary) << QVector<qint32>{1};
    QTest::newRow("configuration group") << 0x42000000u << QVector<qint32>{1};
    QTest::newRow("no sub-steps") << quint32(TaskDescendants) << QVector<qint32>();
}

void TestWorkQueue::tasksWithoutStateAreNotQueued()
{
    QFETCH(quint32, task);
    QFETCH(QVector<qint32>, ids);

    // The generation property is computed by the configuration pass: nothing here may queue it.
    CPedigree pedigree({2}, {3, 5}, CodeGeneration);
    CRecordSetWorkQueue& queue = pedigree.queue;
    queue.QueueMissingPropertyWork(nullptr);
    QVERIFY(!queue.RequestWork(pedigree.tagA, RecordTypeIndividual, ETask(task), Request(ids), 0, {}));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCOMPARE(queue.RunQueuedWork(), 0);
}

void TestWorkQueue::waitForDataArrivesAfterThePropertyIsComputed()
{
    CPedigree pedigree({2}, {3, 4});
    CRecordSetWorkQueue& queue = pedigree.queue;
    CRequester requester;
    queue.RegisterAllWorkCompleteListener(&requester);
    const ETask task = ETask(TaskWaitForData | CodeA);
    const auto request = Request({3, 4}, 7);
    const auto hint = requester.Hint(RecordTypeIndividual, task, {{0, 0}});
    QVERIFY(!queue.RequestWork(pedigree.tagA, RecordTypeIndividual, task, request, 0, hint));
    // Family 2, then individuals 4 and 3, then the wait.
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(4));
    QCOMPARE(queue.RunQueuedWork(), 4);
    QCOMPARE(workLog.join(' '), QStringLiteral("F2 I4 I3"));
    QCoreApplication::processEvents();
    QCOMPARE(requester.completed, QVector<quint32>{7});
    QCOMPARE(requester.allComplete, 1);
    const auto results = queue.RequestWork(pedigree.tagA, RecordTypeIndividual, task, request, 0, hint);
    const auto* flag = dynamic_cast<const CRecordSetExtendedWorkResults_Bool*>(results.data());
    QVERIFY(flag);
    QVERIFY(!flag->value);
    const CRecordPropertyValues& values = pedigree.set.IndividualRecord(3)->PropertyValues();
    QCOMPARE(GetPropertyState(values, pedigree.set.IndividualPropertyTable().IndexOfCode(CodeA)),
             PropertyStatePresent);
    queue.UnregisterAllWorkCompleteListener(&requester);
}

void TestWorkQueue::satisfiedWorkCompletesWhenReleased()
{
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState, &StandInSatisfied);
    CPedigree pedigree({2}, {3, 4});
    CRecordSetWorkQueue& queue = pedigree.queue;
    CRequester requester;
    queue.RegisterAllWorkCompleteListener(&requester);
    const ETask task = ETask(TaskWaitForData | CodeA);
    const auto request = Request({3, 4}, 7);
    QVERIFY(!queue.RequestWork(pedigree.tagA, RecordTypeIndividual, task, request, 0,
                               requester.Hint(RecordTypeIndividual, task, {{0, 0}})));
    queue.SetWorkPriorityHint(pedigree.tagB, requester.Hint(RecordTypeIndividual, TaskPedigreeAnalysis, {{3, 0}}));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(4));
    // As if family 2's work had written individual 3's value too: once released, individual 3's item completes
    // without running, and the wait that needs it runs after individual 4.
    SetPropertyStatesOfCodes(pedigree.set.IndividualRecord(3)->PropertyValues(), {CodeA}, PropertyStatePresent);
    QCOMPARE(queue.RunQueuedWork(), 3);
    QCOMPARE(workLog.join(' '), QStringLiteral("F2 I4"));
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCoreApplication::processEvents();
    QVERIFY(requester.completedRecords.contains(3));
    QVERIFY(requester.completed.contains(7));
    QCOMPARE(requester.allComplete, 1);
    queue.UnregisterAllWorkCompleteListener(&requester);
}

namespace {

// Individuals and litters whose family's first value no longer awaits have nothing left to compute.
bool FamilyWroteMembers(const CRecordSet& recordSet, ETask, ERecordType type, qint32 number,
                        const CRecordSetWorkRequestPtr&)
{
    if (type != RecordTypeIndividual && type != RecordTypeLitter)
        return false;
    const qint32 family = type == RecordTypeIndividual
                              ? recordSet.IndividualRecord(number)->FamilyNumber()
                              : static_cast<const CRecordLitter*>(recordSet.Record(type, number))->FamilyNumber();
    if (family < 1)
        return false;
    const CRecordPropertyValues& values = recordSet.Record(RecordTypeFamily, family)->PropertyValues();
    return GetPropertyState(values, recordSet.PropertyTable(RecordTypeFamily).IndexOfCode(CodeA)) !=
           PropertyStateAwaiting;
}

} // namespace

void TestWorkQueue::deferredWorkCoversEveryRecordOnce_data()
{
    QTest::addColumn<int>("families");
    QTest::addColumn<int>("individuals");
    QTest::addColumn<int>("litters");
    QTest::addColumn<bool>("familiesWriteMembers");

    for (bool write : {false, true}) {
        const char* mode = write ? "families write members" : "members compute themselves";
        QTest::addRow("no records, %s", mode) << 0 << 0 << 0 << write;
        QTest::addRow("one animal without family, %s", mode) << 0 << 1 << 0 << write;
        QTest::addRow("one family, one animal, %s", mode) << 1 << 1 << 0 << write;
        QTest::addRow("one family, one litter, %s", mode) << 1 << 0 << 1 << write;
        // From a few thousand records on, the work lists and the deferred entries lie in whole huge pages, with
        // room for more records than there are.
        QTest::addRow("a step of animals, %s", mode) << 7 << 4096 << 0 << write;
        QTest::addRow("a step and one, %s", mode) << 7 << 4097 << 0 << write;
        // Animals and litters deferred onto the same families' work, chained in one order.
        QTest::addRow("animals and litters, %s", mode) << 13 << 3001 << 3001 << write;
    }
}

// The missing work of animals that wait for their family's work alone is deferred onto it: every record with a
// value awaiting is computed exactly once, or told complete once when its family's work wrote its values, also
// with records computed in between, animals without a family and families computed already; the units count
// the deferred work; queueing again adds nothing; a hint on an animal runs its family's work first and, when
// the animal has to compute itself, the animal right after it; removal drops the deferred work with its family's.
void TestWorkQueue::deferredWorkCoversEveryRecordOnce()
{
    QFETCH(int, families);
    QFETCH(int, individuals);
    QFETCH(int, litters);
    QFETCH(bool, familiesWriteMembers);
    if (familiesWriteMembers)
        RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState, &FamilyWroteMembers);
    for (bool remove : {false, true}) {
        workLog.clear();
        CRecordSet set;
        CRecordSetWorkQueue& queue = InstallWorkQueue(set);
        set.SetHasLitters(litters > 0);
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            CRecordPropertyTable& table = set.PropertyTable(type);
            AddPropertyDefinition(table, CodeA, PropertyTypeInt32, "A", 0, 0);
            AddPropertyDefinition(table, CodeB, PropertyTypeInt32, "B", 0, 0);
            ComputePropertyLayout(table);
        }
        // Family 2 is computed; every fifth animal is; the first animal of every eleven has no family.
        const auto familyPending = [](int family) { return family != 2; };
        const auto familyOf = [families](int animal) { return families && animal % 11 != 1 ? 1 + animal % families : 0; };
        const auto pending = [](int animal) { return animal % 5 != 0; };
        const auto add = [&set](ERecordType type, bool awaiting) {
            CRecord* record = CreateRecordOfType(type);
            set.AppendRecord(record);
            record->PropertyValues().Allocate(&set.PropertyTable(type));
            SetPropertyStatesOfCodes(record->PropertyValues(), {CodeA, CodeB}, PropertyStatePresent);
            if (awaiting)
                SetPropertyStatesOfCodes(record->PropertyValues(), {CodeA}, PropertyStateAwaiting);
            return record;
        };
        QSet<QString> expected;
        int pendingFamilies = 0;
        for (int family = 1; family <= families; ++family) {
            add(RecordTypeFamily, familyPending(family));
            if (familyPending(family)) {
                expected.insert(QStringLiteral("F%1").arg(family));
                ++pendingFamilies;
            }
        }
        QSet<int> pendingAnimals;
        QSet<int> toldComplete;
        for (int animal = 1; animal <= individuals; ++animal) {
            static_cast<CRecordIndividual*>(add(RecordTypeIndividual, pending(animal)))
                ->SetFamilyNumber(familyOf(animal));
            if (!pending(animal))
                continue;
            pendingAnimals.insert(animal);
            if (familiesWriteMembers && familyOf(animal) && familyPending(familyOf(animal)))
                toldComplete.insert(animal);
            else
                expected.insert(QStringLiteral("I%1").arg(animal));
        }
        // Litter n as animal n: its family, whether it awaits, whether its family's work writes its values.
        QSet<int> pendingLitters;
        QSet<int> littersWritten;
        for (int litter = 1; litter <= litters; ++litter) {
            static_cast<CRecordLitter*>(add(RecordTypeLitter, pending(litter)))->SetFamilyNumber(familyOf(litter));
            if (!pending(litter))
                continue;
            pendingLitters.insert(litter);
            if (familiesWriteMembers && familyOf(litter) && familyPending(familyOf(litter)))
                littersWritten.insert(litter);
            else
                expected.insert(QStringLiteral("L%1").arg(litter));
        }
        const qint64 units = pendingFamilies + pendingAnimals.size() + pendingLitters.size();

        queue.QueueMissingPropertyWork(nullptr);
        QCOMPARE(queue.OutstandingWorkUnits(), units);
        QCOMPARE(queue.TotalWorkUnits(), units);
        // Every record of the four kinds, and list 0 of each, has room for its work list beside the heap, counted
        // for the engine's memory.
        QVERIFY(queue.RecordArrayBytes() >= qint64(sizeof(void*)) * (families + individuals + litters + 4));
        queue.QueueMissingPropertyWork(nullptr);
        QCOMPARE(queue.OutstandingWorkUnits(), units);
        CRequester requester;
        queue.RegisterAllWorkCompleteListener(&requester);
        QVector<CWorkIdPair> rows;
        for (int animal = 1; animal <= individuals; ++animal)
            rows.append(CWorkIdPair(animal, individuals + animal));
        // The last animal of the first pending family, hinted first (the hinted animals that wait for nothing run
        // ahead of the families that hinted animals wait for).
        int hinted = 0;
        for (int animal = individuals; animal >= 1 && !hinted; --animal) {
            if (pending(animal) && familyOf(animal) == 1)
                hinted = animal;
        }
        if (hinted)
            rows.append(CWorkIdPair(hinted, 0));
        queue.SetWorkPriorityHint(quint8(set.RegisterRequesterTag(QStringLiteral("view"))),
                                  requester.Hint(RecordTypeIndividual, TaskPedigreeAnalysis, rows));
        if (remove) {
            queue.RemoveAllWorkItems(set.MissingRolesTag());
            QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
            QCOMPARE(queue.RunQueuedWork(), 0);
            QVERIFY(workLog.isEmpty());
            queue.UnregisterAllWorkCompleteListener(&requester);
            continue;
        }
        QCOMPARE(queue.RunQueuedWork(), int(expected.size()));
        QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
        QCOMPARE(QSet<QString>(workLog.cbegin(), workLog.cend()), expected);
        QCOMPARE(workLog.size(), expected.size());
        if (hinted) {
            // Unhinted, the first family's work would run after the others'; its released animals run before them.
            const int first = workLog.indexOf(QStringLiteral("F1"));
            for (int family = 3; family <= families; ++family) {
                const int other = workLog.indexOf(QStringLiteral("F%1").arg(family));
                QVERIFY(first < other);
                if (!familiesWriteMembers)
                    QVERIFY(workLog.indexOf(QStringLiteral("I%1").arg(hinted)) < other);
            }
        }
        QCoreApplication::processEvents();
        QVector<int> told = requester.completedRecords;
        std::sort(told.begin(), told.end());
        QVector<int> everyPending(pendingAnimals.cbegin(), pendingAnimals.cend());
        std::sort(everyPending.begin(), everyPending.end());
        QCOMPARE(told, everyPending);
        QCOMPARE(requester.allComplete, units ? 1 : 0);
        for (int animal = 1; animal <= individuals; ++animal) {
            const CRecordPropertyValues& values = set.IndividualRecord(animal)->PropertyValues();
            const int index = set.PropertyTable(RecordTypeIndividual).IndexOfCode(CodeA);
            QCOMPARE(GetPropertyState(values, index) == PropertyStateAwaiting, toldComplete.contains(animal));
        }
        for (int litter = 1; litter <= litters; ++litter) {
            const CRecordPropertyValues& values = set.Record(RecordTypeLitter, litter)->PropertyValues();
            const int index = set.PropertyTable(RecordTypeLitter).IndexOfCode(CodeA);
            QCOMPARE(GetPropertyState(values, index) == PropertyStateAwaiting, littersWritten.contains(litter));
        }
        queue.UnregisterAllWorkCompleteListener(&requester);
    }
}

void TestWorkQueue::itemsInARowRunTheirOwnSubSteps_data()
{
    QTest::addColumn<QVector<int>>("identifiers");

    QTest::newRow("more, then fewer") << QVector<int>{3, 1, 2};
    QTest::newRow("fewer, then more") << QVector<int>{1, 2, 4};
    QTest::newRow("one each") << QVector<int>{1, 1, 1};
}

void TestWorkQueue::itemsInARowRunTheirOwnSubSteps()
{
    // The running item that the engine recycles from one item to the next keeps its plan's memory: each item
    // still runs its own number of sub-steps, once each, and completes once, with a pedigree item in between.
    QFETCH(QVector<int>, identifiers);
    CPedigree pedigree({2}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    pedigree.queue.QueueMissingPropertyWork(nullptr);
    CRequester requester;
    const auto hint = requester.Hint(RecordTypeIndividual, TaskDescendants, {{0, 0}});
    QStringList expected{QStringLiteral("F2")};
    int units = 1;
    for (int k = 0; k < identifiers.size(); ++k) {
        QVector<qint32> ids;
        for (int id = 1; id <= identifiers.at(k); ++id) {
            ids.append(id);
            expected.append(QStringLiteral("D%1").arg(id - 1));
        }
        QVERIFY(!queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskDescendants, Request(ids, quint32(k + 1)),
                                   0, hint));
        units += identifiers.at(k);
    }
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(units));
    QCOMPARE(queue.RunQueuedWork(), units);
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QStringList log = workLog;
    log.sort();
    expected.sort();
    QCOMPARE(log, expected);
    QCOMPARE(resultsReadyCalls, identifiers.size() + 1);
    QCoreApplication::processEvents();
    QVector<quint32> completed = requester.completed;
    std::sort(completed.begin(), completed.end());
    QCOMPARE(completed, (QVector<quint32>{1, 2, 3}));
}

void TestWorkQueue::idVectorsAreRecycledWhenLarge()
{
    CPedigree pedigree({}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    QVector<qint32> large = queue.AcquireIdVector(5000);
    QCOMPARE(large.size(), 5001);
    const qint32* storage = large.constData();
    queue.ReleaseIdVector(std::move(large));
    QVector<qint32> small = queue.AcquireIdVector(100);
    queue.ReleaseIdVector(std::move(small));
    // The one large vector fits 3000 identifiers without reallocating; small ones are not kept.
    const QVector<qint32> reused = queue.AcquireIdVector(3000);
    QCOMPARE(reused.size(), 3001);
    QCOMPARE(reused.constData(), storage);
    QVERIFY(queue.AcquireIdVector(3000).constData() != storage);
}

void TestWorkQueue::trimFreeLists()
{
    CPedigree pedigree({}, {});
    CRecordSetWorkQueue& queue = pedigree.queue;
    for (quint32 i = 0; i < 1250; ++i)
        queue.RequestWork(pedigree.tagA, RecordTypeIndividual, TaskRelationshipMatrices, Request({1}, i), 0, {});
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(1250));
    queue.RemoveAllWorkItems(0);
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCOMPARE(queue.SpareItemCount(), 1250);
    queue.TrimFreeLists(100);
    QCOMPARE(queue.SpareItemCount(), 1248);
    QVERIFY(WorkNodeArenaBytes() > 0);
    queue.TrimFreeLists(1);
    QCOMPARE(queue.SpareItemCount(), 0);
    // No engine of the test holds a node any more: every block went back.
    QCOMPARE(WorkNodeArenaBytes(), qint64(0));
}

// A queue freed whole on one thread while another queues work: every node comes back exactly once, the nodes
// freed together go back to the blocks they came from, and each emptied block goes back to the system.
void TestWorkQueue::nodeArenaFreesManyWhileAllocating()
{
    CWorkNodeArena arena(48);
    // Several 2 MB blocks' worth, so that batches free whole blocks.
    std::vector<void*> freed(120000);
    for (void*& node : freed)
        node = arena.Allocate();
    const qint64 held = arena.Bytes();
    QVERIFY(held >= 2 * (qint64(2) << 20));
    std::vector<void*> allocated;
    std::thread allocating([&arena, &allocated] {
        for (int i = 0; i < 50000; ++i)
            allocated.push_back(arena.Allocate());
    });
    for (size_t first = 0; first < freed.size(); first += 256)
        arena.FreeMany(freed.data() + first, int(qMin<size_t>(256, freed.size() - first)));
    allocating.join();
    // The other thread's nodes are distinct and usable.
    std::vector<void*> sorted = allocated;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    for (void* node : allocated)
        std::memset(node, 0xab, 48);
    arena.FreeMany(allocated.data(), int(allocated.size()));
    QCOMPARE(arena.Bytes(), qint64(0));
}

// A thread holding a lane's lock (freeing an old queue when the machine stops it) does not hold up another
// thread's allocations; a batch of nodes from both lanes goes back whole.
void TestWorkQueue::nodeArenaAllocatesBesideAHeldLane()
{
    CWorkNodeArena arena(48);
    std::vector<void*> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.push_back(arena.Allocate());
    std::vector<void*> allocated;
    std::atomic<bool> done{false};
    bool doneWhileHeld = false;
    {
        std::unique_lock<std::mutex> held(arena.lanes[arena.allocationLane.load()].mutex);
        std::thread allocating([&arena, &allocated, &done] {
            for (int i = 0; i < 100000; ++i)
                allocated.push_back(arena.Allocate());
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        doneWhileHeld = done;
        held.unlock();
        allocating.join();
    }
    QVERIFY(doneWhileHeld);
    nodes.insert(nodes.end(), allocated.begin(), allocated.end());
    std::vector<void*> sorted = nodes;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    for (void* node : nodes)
        std::memset(node, 0xcd, 48);
    // Both lanes' nodes in every batch.
    std::vector<void*> mixed;
    for (size_t i = 0; i < allocated.size(); ++i) {
        mixed.push_back(allocated[i]);
        if (i < 1000)
            mixed.push_back(nodes[i]);
    }
    for (size_t first = 0; first < mixed.size(); first += 256)
        arena.FreeMany(mixed.data() + first, int(qMin<size_t>(256, mixed.size() - first)));
    QCOMPARE(arena.Bytes(), qint64(0));
}

void TestWorkQueue::nodeArenaBlocksMadeAhead_data()
{
    QTest::addColumn<bool>("thread");
    QTest::newRow("made ahead on a thread") << true;
    QTest::newRow("without the thread, made as taken") << false;
}

// While blocks are made ahead, the nodes are carved from them whole and apart; the blocks made and not taken go
// back as the making ends, and every other block once its nodes are freed.
void TestWorkQueue::nodeArenaBlocksMadeAhead()
{
    QFETCH(bool, thread);
    constexpr std::size_t kNodeBytes = 48;
    CWorkNodeArena arena(kNodeBytes);
    std::vector<void*> nodes;
    {
        if (!thread)
            CmnSetThreadStartFailureForTest(0, -1);
        CWorkNodeArena::CAhead ahead(arena);
        CmnSetThreadStartFailureForTest(-1);
        std::vector<void*> stocked;
        // Once the two blocks ahead are made, no more are until one is taken: the arena takes one of them.
        while (thread && stocked.size() < 2) {
            const std::lock_guard<std::mutex> locker(arena.stockMutex);
            stocked = arena.stock;
        }
        nodes.push_back(arena.Allocate());
        const auto block = reinterpret_cast<void*>(reinterpret_cast<quintptr>(nodes.front()) & ~quintptr((2 << 20) - 1));
        QCOMPARE(std::find(stocked.begin(), stocked.end(), block) != stocked.end(), thread);
        // Several blocks' worth.
        for (int i = 0; i < 150000; ++i)
            nodes.push_back(arena.Allocate());
    }
    {
        const std::lock_guard<std::mutex> locker(arena.stockMutex);
        QVERIFY(arena.stock.empty());
    }
    std::vector<void*> sorted = nodes;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    for (size_t i = 0; i < nodes.size(); ++i)
        std::memset(nodes[i], int(i % 251), kNodeBytes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto* bytes = static_cast<const quint8*>(nodes[i]);
        QVERIFY2(bytes[0] == i % 251 && bytes[kNodeBytes - 1] == i % 251, "nodes overlap");
    }
    // Only the blocks that hold nodes are counted.
    QCOMPARE(arena.Bytes(), qint64((int(nodes.size()) + arena.nodesPerBlock - 1) / arena.nodesPerBlock) << 21);
    for (size_t first = 0; first < nodes.size(); first += 256)
        arena.FreeMany(nodes.data() + first, int(qMin<size_t>(256, nodes.size() - first)));
    QCOMPARE(arena.Bytes(), qint64(0));
}

// A batch of both lanes' nodes goes back while another thread empties a block of the batch's first lane: once the
// batch gave a node back, that node's block may be unmapped, and the batch must not read it again.
void TestWorkQueue::nodeArenaFreesManyBesideAnEmptiedBlock()
{
    CWorkNodeArena arena(48);
    void* first = arena.Allocate();
    void* second = arena.Allocate();
    const int firstLane = arena.allocationLane.load();
    void* other = nullptr;
    {
        std::lock_guard<std::mutex> held(arena.lanes[firstLane].mutex);
        std::thread([&arena, &other] { other = arena.Allocate(); }).join();
    }
    // The other node is in a block of the other lane.
    QCOMPARE(arena.Bytes(), qint64(4) << 20);
    QVERIFY(firstLane == 0);
    void* const batch[] = {first, other};
    std::atomic<bool> freeing{false};
    std::thread freeingMany;
    {
        // The batch waits for the second lane after giving back its node of the first.
        std::lock_guard<std::mutex> held(arena.lanes[1].mutex);
        freeingMany = std::thread([&arena, &batch, &freeing] {
            freeing = true;
            arena.FreeMany(batch, 2);
        });
        while (!freeing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Empties the first node's block, which is unmapped.
        arena.Free(second);
    }
    freeingMany.join();
    QCOMPARE(arena.Bytes(), qint64(0));
}

void TestWorkQueue::objectBlocksAreReusedByTheirThread_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1 byte") << 1 << true;
    QTest::newRow("16 bytes") << 16 << true;
    QTest::newRow("17 bytes") << 17 << true;
    QTest::newRow("136 bytes") << 136 << true;
    QTest::newRow("largest class") << 384 << true;
    QTest::newRow("beyond the classes") << 385 << false;
}

// A freed block is the next one of its size the thread gets, and never one for a larger size: each block is written
// whole, so that a block too small for its size shows under ASan. Runs on a thread of its own, whose spare blocks
// are its own; the thread's end gives them back (LSan would report them otherwise).
void TestWorkQueue::objectBlocksAreReusedByTheirThread()
{
    QFETCH(int, size);
    QFETCH(bool, kept);
    QString error;
    std::thread thread([&] {
        const auto check = [&](bool ok, const QString& what) {
            if (!ok && error.isEmpty())
                error = what;
        };
        void* first = CWorkObjectBlocks::Allocate(size_t(size));
        check(first != nullptr, "no block");
        std::memset(first, 0x5a, size_t(size));
        CWorkObjectBlocks::Free(first, size_t(size));
        check(CWorkObjectBlocks::SpareCount() == (kept ? 1 : 0), "spare count after the free");
#ifdef CMN_ADDRESS_SANITIZER
        if (kept && size > int(sizeof(void*)))
            check(__asan_address_is_poisoned(static_cast<char*>(first) + sizeof(void*)), "spare block not poisoned");
#endif
        // A larger size of another class gets a block of its own.
        void* larger = CWorkObjectBlocks::Allocate(size_t(size) + 16);
        std::memset(larger, 0x5b, size_t(size) + 16);
        check(larger != first || !kept, "a smaller class's block given for a larger size");
        void* again = CWorkObjectBlocks::Allocate(size_t(size));
        std::memset(again, 0x5c, size_t(size));
        check(!kept || again == first, "the spare block was not reused");
        check(CWorkObjectBlocks::SpareCount() == 0, "spare count after reuse");
        CWorkObjectBlocks::Free(larger, size_t(size) + 16);
        CWorkObjectBlocks::Free(again, size_t(size));
    });
    thread.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A thread keeps no more than a bounded number of blocks of a size, also when it frees blocks another thread
// allocated; the others go back to malloc. A thread that only frees and takes spare blocks still gives them back
// when it ends (LSan reports them otherwise).
void TestWorkQueue::objectBlocksKeepABoundedNumber()
{
    constexpr int Extra = 50;
    constexpr size_t Size = 48;
    std::vector<void*> blocks;
    std::thread allocating([&blocks] {
        for (int i = 0; i < CWorkObjectBlocks::MaxSparePerClass + Extra; ++i)
            blocks.push_back(CWorkObjectBlocks::Allocate(Size));
    });
    allocating.join();
    QVERIFY(std::find(blocks.begin(), blocks.end(), nullptr) == blocks.end());
    int kept = -1;
    int reused = 0;
    std::thread freeing([&] {
        for (void* block : blocks)
            CWorkObjectBlocks::Free(block, Size);
        kept = CWorkObjectBlocks::SpareCount();
        std::vector<void*> again;
        for (int i = 0; i < CWorkObjectBlocks::MaxSparePerClass; ++i)
            again.push_back(CWorkObjectBlocks::Allocate(Size));
        for (void* block : again)
            reused += std::find(blocks.begin(), blocks.end(), block) != blocks.end() ? 1 : 0;
        for (void* block : again)
            CWorkObjectBlocks::Free(block, Size);
    });
    freeing.join();
    QCOMPARE(kept, CWorkObjectBlocks::MaxSparePerClass);
    QCOMPARE(reused, CWorkObjectBlocks::MaxSparePerClass);
}

void TestWorkQueue::startingClearsComputedResultsWhenAsked_data()
{
    QTest::addColumn<bool>("clearFlags");
    QTest::addColumn<bool>("pendingAgain");
    QTest::addColumn<bool>("computed");
    QTest::newRow("kept without clearing") << false << false << true;
    QTest::newRow("cleared") << true << false << false;
    QTest::newRow("cleared, then set by newly queued work") << true << true << true;
}

void TestWorkQueue::startingClearsComputedResultsWhenAsked()
{
    QFETCH(bool, clearFlags);
    QFETCH(bool, pendingAgain);
    QFETCH(bool, computed);

    CPedigree pedigree({}, {3});
    pedigree.queue.QueueMissingPropertyWork(nullptr);
    QVERIFY(pedigree.queue.HasComputedResults());
    QCOMPARE(pedigree.queue.RunQueuedWork(), 1);
    if (pendingAgain)
        SetPropertyStatesOfCodes(pedigree.set.Record(RecordTypeIndividual, 5)->PropertyValues(), {CodeA},
                                 PropertyStateAwaiting);
    pedigree.set.SetModified(true);
    pedigree.set.StartWorkThreads(clearFlags, true, nullptr);
    pedigree.set.StopWorkThreads();
    QCOMPARE(pedigree.queue.HasComputedResults(), computed);
    QCOMPARE(pedigree.set.IsModified(), !clearFlags);
}

namespace {

// Animals whose values of the codes (A unless given) are awaiting, except where present(animal, code) says the
// value is there already, and one statistics record over all of them with its statistics of each code; false
// when the statistics record could not be built.
bool BuildAnimalsWithStatsRecord(CRecordSet& set, int animals, const std::function<bool(int, quint32)>& present,
                                 const QVector<quint32>& memberCodes = {CodeA})
{
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    for (quint32 code : memberCodes)
        AddPropertyDefinition(table, code, PropertyTypeDouble, QString::number(code, 16), 0, 0);
    ComputePropertyLayout(table);
    for (int individual = 1; individual <= animals; ++individual) {
        CRecord* record = CreateRecordOfType(RecordTypeIndividual);
        set.AppendRecord(record);
        record->PropertyValues().Allocate(&table);
        for (quint32 code : memberCodes) {
            SetPropertyStatesOfCodes(record->PropertyValues(), {code},
                                     present(individual, code) ? PropertyStatePresent : PropertyStateAwaiting);
        }
    }
    CRecordPropertyTable& statsTable = set.PropertyTable(RecordTypeStats);
    for (quint32 memberCode : memberCodes) {
        const QVector<quint32> codes = set.PropertyCodesOfGroup(RecordTypeStats, TaskStatsRecordData | memberCode);
        if (codes.isEmpty())
            return false;
        for (quint32 code : codes)
            AddPropertyDefinition(statsTable, code, set.PropertyValueTypeOfCode(code), QString(), 0, 0);
    }
    ComputePropertyLayout(statsTable);
    CWorkProgressPacer pacer(nullptr);
    return BuildStatsRecords(set, 0, CCmnBitArray(), false, pacer) && set.StatsCount() == 1;
}

// What the queueing of the missing work is tried on: with no animals, a small pedigree; else that many animals,
// two codes each, a third or a half of the values there already, and a statistics record over them.
struct CQueueingFixture
{
    std::unique_ptr<CPedigree> pedigree;
    std::unique_ptr<CRecordSet> statsSet;
    CRecordSetWorkQueue* queue = nullptr;

    bool Build(int animals)
    {
        if (animals == 0) {
            pedigree = std::make_unique<CPedigree>(QVector<int>{2, 3}, QVector<int>{1, 2, 3, 4, 5, 6, 7, 8});
            queue = &pedigree->queue;
            return true;
        }
        statsSet = std::make_unique<CRecordSet>();
        queue = &InstallWorkQueue(*statsSet);
        return BuildAnimalsWithStatsRecord(
            *statsSet, animals, [](int animal, quint32 code) { return animal % (code == CodeA ? 3 : 2) == 0; },
            {CodeA, CodeB});
    }
};

} // namespace

// The statistics record over many animals waits for every animal's work; its prerequisites are queued and
// linked in slices that let events through, also when the events run some of that work meanwhile.
void TestWorkQueue::statsRecordOverManyAnimalsIsQueuedInSlices()
{
    CreateGlobalTerminology();
    constexpr int Animals = 50000;
    CRecordSet set;
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    QVERIFY(BuildAnimalsWithStatsRecord(set, Animals, [](int, quint32) { return false; }));

    // Without a progress dialog nothing else processes events: only the slices do, here at every look at the clock.
    queue.SetQueueingSliceNanoseconds(0);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        queue.RunQueuedWork(100);
    });
    timer.start();
    queue.QueueMissingPropertyWork(nullptr);
    timer.stop();
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    const int ranMeanwhile = workLog.size();
    QVERIFY(ranMeanwhile > 0);

    queue.RunQueuedWork();
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    // Every animal ran once, and the statistics only after the last of them.
    QCOMPARE(workLog.filter(QRegularExpression(QStringLiteral("^I"))).size(), Animals);
    QCOMPARE(QSet<QString>(workLog.cbegin(), workLog.cend()).size() - 1, Animals);
    QCOMPARE(workLog.indexOf(QRegularExpression(QStringLiteral("D\\d+"))), Animals);
    DestroyGlobalTerminology();
}

// A statistics record rebuilt over other members by the events processed while its members' keys are built in
// slices has its keys built again from its first member: its statistics wait for every new member.
void TestWorkQueue::statsRecordRebuiltWhileItsKeysAreBuilt()
{
    CreateGlobalTerminology();
    constexpr int Animals = 5000;
    CRecordSet set;
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    QVERIFY(BuildAnimalsWithStatsRecord(set, Animals, [](int, quint32) { return false; }));
    // The rebuilt record counts the second half of the animals only.
    CCmnBitArray tags;
    for (int animal = Animals / 2 + 1; animal <= Animals; ++animal)
        tags.SetBit(animal, true);

    // Every look at the clock ends a slice. Once every animal's work is queued, events pass once the animals'
    // states are read (up to 65,536 at a time), then about every 256 members while the keys are built: the
    // record is rebuilt a third of the way through its keys.
    queue.SetQueueingSliceNanoseconds(0);
    const int rebuildAt = 2 + Animals / 768;
    int passes = -1;
    bool rebuilt = false;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        if (passes < 0 && queue.OutstandingWorkUnits() == Animals)
            passes = 0;
        if (passes >= 0 && ++passes == rebuildAt) {
            CWorkProgressPacer pacer(nullptr);
            rebuilt = BuildStatsRecords(set, 0, tags, true, pacer);
        }
    });
    timer.start();
    queue.QueueMissingPropertyWork(nullptr);
    timer.stop();
    QVERIFY(rebuilt);
    QCOMPARE(set.StatsRecord(1)->MemberList(OffspringAll).size(), Animals / 2);
    QVERIFY2(passes > rebuildAt, qPrintable(QString::number(passes)));

    QCOMPARE(queue.OutstandingWorkUnits(), qint64(Animals + 1));
    queue.RunQueuedWork();
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCOMPARE(workLog.size(), Animals + 1);
    // The statistics ran after every member (queued from the last animal down) and, released by the last of them,
    // ahead of the animals they no longer count.
    const int statistics = workLog.indexOf(QRegularExpression(QStringLiteral("D\\d+")));
    QCOMPARE(statistics, Animals / 2);
    for (int animal = Animals / 2 + 1; animal <= Animals; ++animal)
        QVERIFY2(workLog.indexOf(QStringLiteral("I%1").arg(animal)) < statistics, qPrintable(QString::number(animal)));
    DestroyGlobalTerminology();
}

// A statistics record waits only for the members whose value is still awaited.
void TestWorkQueue::statsRecordWaitsOnlyForAwaitingMembers()
{
    CreateGlobalTerminology();
    constexpr int Animals = 30;
    CRecordSet set;
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    QVERIFY(BuildAnimalsWithStatsRecord(set, Animals, [](int animal, quint32) { return animal % 3 == 0; }));

    queue.QueueMissingPropertyWork(nullptr);
    queue.RunQueuedWork();
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    const QStringList animals = workLog.filter(QRegularExpression(QStringLiteral("^I")));
    QCOMPARE(animals.size(), Animals - Animals / 3);
    QVERIFY(!animals.contains(QStringLiteral("I3")));
    QCOMPARE(workLog.indexOf(QRegularExpression(QStringLiteral("D\\d+"))), animals.size());
    DestroyGlobalTerminology();
}

void TestWorkQueue::statsRecordWaitsForItsMembersOnce_data()
{
    QTest::addColumn<int>("animals");
    // The starts of the threads that read the animals' states fail from this one on (-1: none fail).
    QTest::addColumn<int>("failFrom");
    // Few members are linked at once; a statistics record over many is linked in slices, their states read on
    // several threads, or on one when no helper starts.
    QTest::newRow("few") << 30 << -1;
    QTest::newRow("many") << 50000 << -1;
    QTest::newRow("many, second helper not started") << 50000 << 1;
    QTest::newRow("many, no helper started") << 50000 << 0;
}

// The statistics of one statistics record over the values A and B of its members, which one item of each member
// computes together, wait for each member once: every member with either value awaiting runs once, both
// statistics run only after the last of them, and removing the record's work leaves the members' work.
void TestWorkQueue::statsRecordWaitsForItsMembersOnce()
{
    QFETCH(int, animals);
    QFETCH(int, failFrom);
    CreateGlobalTerminology();
    for (bool removeStatistics : {false, true}) {
        workLog.clear();
        CRecordSet set;
        CRecordSetWorkQueue& queue = InstallWorkQueue(set);
        // A is there for every third animal, B for every second: only every sixth animal waits for nothing.
        QVERIFY(BuildAnimalsWithStatsRecord(
            set, animals, [](int animal, quint32 code) { return animal % (code == CodeA ? 3 : 2) == 0; },
            {CodeA, CodeB}));
        const int waited = animals - animals / 6;

        CmnSetThreadStartFailureForTest(failFrom, -1);
        queue.QueueMissingPropertyWork(nullptr);
        const int starts = CmnThreadStartsForTest();
        CmnSetThreadStartFailureForTest(-1);
        QVERIFY(animals < 8192 || starts >= 1);
        QCOMPARE(queue.OutstandingWorkUnits(), qint64(waited + 2));
        if (removeStatistics) {
            queue.RemoveWorkItemsOfKind(RecordTypeStats, set.MissingRolesTag());
            QCOMPARE(queue.OutstandingWorkUnits(), qint64(waited));
        }
        queue.RunQueuedWork();
        QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
        const QStringList members = workLog.filter(QRegularExpression(QStringLiteral("^I")));
        QCOMPARE(members.size(), waited);
        QCOMPARE(QSet<QString>(members.cbegin(), members.cend()).size(), waited);
        QVERIFY(!members.contains(QStringLiteral("I6")));
        QCOMPARE(workLog.size() - members.size(), removeStatistics ? 0 : 2);
        if (!removeStatistics)
            QCOMPARE(workLog.indexOf(QRegularExpression(QStringLiteral("D\\d+"))), waited);
    }
    DestroyGlobalTerminology();
}

void TestWorkQueue::clockPacedSlicesQueueTheSameWork_data()
{
    QTest::addColumn<int>("animals");
    // How often one slice processes events: before it and after it, and before linking a statistics record's
    // members in slices.
    QTest::addColumn<int>("unslicedPasses");
    // 0: the pedigree of four families and eight animals, families 2 and 3 pending; otherwise animals under a
    // statistics record, linked in slices beyond 20,000.
    QTest::newRow("pedigree") << 0 << 2;
    QTest::newRow("statistics over few members") << 300 << 2;
    QTest::newRow("statistics over many members") << 25000 << 3;
}

// Queueing the missing work ends its slices by the clock: with a budget so small that every look at the clock
// ends a slice, events are processed in the middle of queueing, and the work queued is the same as in one slice:
// the same units, run in the same order.
void TestWorkQueue::clockPacedSlicesQueueTheSameWork()
{
    QFETCH(int, animals);
    QFETCH(int, unslicedPasses);
    CreateGlobalTerminology();
    QStringList runs[2];
    qint64 units[2] = {};
    for (int sliced = 0; sliced < 2; ++sliced) {
        workLog.clear();
        CQueueingFixture fixture;
        QVERIFY(fixture.Build(animals));
        CRecordSetWorkQueue* queue = fixture.queue;
        queue->SetQueueingSliceNanoseconds(sliced ? 0 : std::numeric_limits<qint64>::max());
        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        queue->QueueMissingPropertyWork(nullptr);
        timer.stop();
        QVERIFY2(sliced ? ticks > unslicedPasses : ticks <= unslicedPasses, qPrintable(QString::number(ticks)));
        units[sliced] = queue->OutstandingWorkUnits();
        queue->RunQueuedWork();
        QCOMPARE(queue->OutstandingWorkUnits(), qint64(0));
        runs[sliced] = workLog;
    }
    QVERIFY(units[0] > 0);
    QCOMPARE(units[1], units[0]);
    QCOMPARE(runs[1], runs[0]);
    DestroyGlobalTerminology();
}

void TestWorkQueue::queueingOnTheFirstWorkThreadRunsTheSameWork_data()
{
    QTest::addColumn<int>("animals");
    // Stopped right after the start, then started again without being asked to queue the missing work.
    QTest::addColumn<bool>("stopped");
    // As in clockPacedSlicesQueueTheSameWork.
    for (bool stopped : {false, true}) {
        const char* suffix = stopped ? ", stopped and started again" : "";
        QTest::addRow("pedigree%s", suffix) << 0 << stopped;
        QTest::addRow("statistics over few members%s", suffix) << 300 << stopped;
        QTest::addRow("statistics over many members%s", suffix) << 25000 << stopped;
    }
}

// A start leaves the queueing of a large record set's missing work to its first work thread: the same units are
// queued as on the GUI thread, and the same work runs once each. A stop during the queueing, which checks for it
// at every look at the clock here, leaves the rest to the next start, also one not asked to queue it.
void TestWorkQueue::queueingOnTheFirstWorkThreadRunsTheSameWork()
{
    QFETCH(int, animals);
    QFETCH(bool, stopped);
    CreateGlobalTerminology();
    // One work thread: the stand-in steps log without a lock.
    SystemSettings::CreateInstance();
    SystemSettings::SetInstance(1, 0);
    QStringList runs[2];
    qint64 units[2] = {};
    for (int onThread = 0; onThread < 2; ++onThread) {
        workLog.clear();
        CQueueingFixture fixture;
        QVERIFY(fixture.Build(animals));
        CRecordSetWorkQueue* queue = fixture.queue;
        if (onThread) {
            queue->SetBackgroundQueueingRecords(1);
            queue->SetQueueingSliceNanoseconds(0);
            queue->StartWorkThreads(true, nullptr);
            if (stopped) {
                queue->StopWorkThreads();
                queue->StartWorkThreads(false, nullptr);
            }
            // The total is taken when a queueing ends; the one thread runs work only after it.
            QTRY_COMPARE_WITH_TIMEOUT(queue->TotalWorkUnits(), units[0], 20000);
            units[1] = queue->TotalWorkUnits();
        } else {
            queue->StartWorkThreads(true, nullptr);
            units[0] = queue->TotalWorkUnits();
        }
        QTRY_COMPARE_WITH_TIMEOUT(queue->OutstandingWorkUnits(), qint64(0), 20000);
        queue->StopWorkThreads();
        runs[onThread] = workLog;
        runs[onThread].sort();
    }
    SystemSettings::DestroyInstance();
    QVERIFY(units[0] > 0);
    QCOMPARE(units[1], units[0]);
    QCOMPARE(runs[1], runs[0]);
    DestroyGlobalTerminology();
}

// What steps share over a round is made once, kept while work is outstanding, and let go of when no work is left
// or the work is cleared: the next round gets its own, and none outlives the engine.
void TestWorkQueue::roundSharedLastsOneRound()
{
    std::weak_ptr<int> kept;
    {
        CPedigree pedigree({}, {1, 2, 3});
        CRecordSetWorkQueue& queue = pedigree.queue;
        int made = 0;
        const auto make = [&made] { return std::make_shared<int>(++made); };
        queue.QueueMissingPropertyWork(nullptr);
        std::shared_ptr<int> first = queue.RoundShared<int>(TaskPedigreeAnalysis, make);
        QVERIFY(first);
        QCOMPARE(*first, 1);
        QCOMPARE(queue.RunQueuedWork(2), 2);
        QCOMPARE(queue.RoundShared<int>(TaskPedigreeAnalysis, make), first);
        // Another task has its own.
        QCOMPARE(*queue.RoundShared<int>(TaskDescendants, make), 2);
        QCOMPARE(queue.RunQueuedWork(), 1);
        // A step that still holds it keeps it; the engine let go of it.
        const std::weak_ptr<int> ended = first;
        first.reset();
        QVERIFY(ended.expired());
        std::shared_ptr<int> second = queue.RoundShared<int>(TaskPedigreeAnalysis, make);
        QCOMPARE(*second, 3);
        // Clearing the work ends a round too.
        queue.ClearWork();
        QCOMPARE(*queue.RoundShared<int>(TaskPedigreeAnalysis, make), 4);
        // Nothing made null is kept.
        QVERIFY(!queue.RoundShared<int>(TaskRelationshipMatrices, [] { return std::shared_ptr<int>(); }));
        QCOMPARE(*queue.RoundShared<int>(TaskRelationshipMatrices, make), 5);
        kept = queue.RoundShared<int>(TaskPedigreeAnalysis, make);
        QVERIFY(!kept.expired());
    }
    QVERIFY(kept.expired());
}

QTEST_GUILESS_MAIN(TestWorkQueue)


#include "tst_workqueue.moc"
