#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "StandInWork.h"
#include "SystemSettings.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

// Many requesters asking, re-hinting, removing and going away while eight threads run stand-in work of
// random sizes, durations and allocation failures, with stops and restarts in between; built with
// ThreadSanitizer (BRINDLOW_TSAN) it checks the engine's locking, in the normal build its memory.

namespace {

// A request's discriminator: the low 20 bits count, the next 8 name the requester, the top 4 choose where
// the stand-in runs out of memory (0: nowhere).
constexpr int RequesterShift = 20;
constexpr int FailureShift = 28;

// Stand-in work of random durations that runs out of memory where its discriminator says.
struct CStressWork
{
    static EStandInFailure FailureOf(quint32 discriminator) { return EStandInFailure(discriminator >> FailureShift); }

    // Busy for a while, as a computation is, polling the flags as real steps do.
    static bool Work(const CStandInItem& item, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                     void* buffer, qint64 size, quint64* peakUse)
    {
        static const int microseconds[] = {0, 20, 200, 2000};
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds[item.discriminator % 4]);
        while (std::chrono::steady_clock::now() < end && !*abandon && !*stop) {
        }
        if (FailureOf(item.discriminator) == StandInFailInWork)
            throw std::bad_alloc();
        // Only one step at a time holds the buffer: writing it all shows overlapping users to the checkers.
        if (buffer) {
            memset(buffer, int(item.discriminator), size_t(size));
            *peakUse = quint64(size);
        }
        return true;
    }

    static void ResultsReady() {}
};

} // namespace

// A view: asks for work under its tag and counts the completions of its own requests.
class CStressRequester : public CStandInRequester
{
    Q_OBJECT

public:
    CStressRequester(CRecordSetWorkQueue& newQueue, quint8 newTag, quint32 newId)
        : CStandInRequester(newQueue, newTag), id(newId)
    {
    }
    ~CStressRequester() override { DropHint(); }

    void Ask(QRandomGenerator& random)
    {
        auto* request = new CRecordSetWorkRequest;
        const int identifiers = random.bounded(1, 5);
        for (int number = 1; number <= identifiers; ++number)
            request->recordIds.append(number);
        const quint32 failure = random.bounded(20) == 0 ? quint32(random.bounded(1, 5)) : 0u;
        request->discriminator = (failure << FailureShift) | (id << RequesterShift) | ++counter;
        const CRecordSetWorkRequestPtr shared(request);
        const ETask task = StandInTasks[random.bounded(10) == 0 ? 1 : 0];
        queue.RequestWork(tag, RecordTypeIndividual, task, shared, 0, Hint(hintValue));
        asked.insert(request->discriminator, {task, shared});
    }

    // Removes one of its requests by handle; true when it was still queued or running.
    void RemoveOne(QRandomGenerator& random)
    {
        if (asked.isEmpty())
            return;
        const auto entry = std::next(asked.cbegin(), random.bounded(asked.size()));
        if (queue.RemoveRequestedWork(tag, RecordTypeIndividual, entry->first, entry->second))
            removed.insert(entry.key());
    }

    void RemoveAll()
    {
        queue.RemoveWorkItemsOfKind(RecordTypeIndividual, tag);
        for (auto entry = asked.cbegin(); entry != asked.cend(); ++entry)
            removed.insert(entry.key());
    }

    // The first fault found in the answers, or an empty text.
    QString CheckAnswers() const
    {
        for (auto entry = asked.cbegin(); entry != asked.cend(); ++entry) {
            const int count = answers.value(entry.key());
            if (count > 1 || (count == 0 && !removed.contains(entry.key())))
                return QStringLiteral("request %1 answered %2 times").arg(entry.key(), 0, 16).arg(count);
        }
        for (auto entry = answers.cbegin(); entry != answers.cend(); ++entry) {
            if (!asked.contains(entry.key()))
                return QStringLiteral("answer to %1, never asked").arg(entry.key(), 0, 16);
        }
        return {};
    }

    quint32 id;
    quint32 counter = 0;
    qint32 hintValue = 0;
    QHash<quint32, QPair<ETask, CRecordSetWorkRequestPtr>> asked;
    QSet<quint32> removed;
    QHash<quint32, int> answers;

public slots:
    void Slot_WorkCompleted(ERecordType, int, ETask, quint32 discriminator)
    {
        // Every requester's hint matches all stress work; only its own requests concern it.
        if ((discriminator >> RequesterShift & 0xFF) == id)
            ++answers[discriminator];
    }
};

// Small items: a few microseconds of work each (or none) on a family's pedigree property, so that the workers
// take them in batches; each marks its family done.
std::vector<std::atomic<int>>* smallItemRuns = nullptr;
int smallItemIterations = 0;

struct CSmallWork
{
    static EStandInFailure FailureOf(quint32) { return StandInNoFailure; }

    static bool Work(const CStandInItem& item, const std::atomic<bool>* abandon, const std::atomic<bool>*, void*,
                     qint64, quint64*)
    {
        const qint32 family = item.number;
        quint64 value = 88172645463325252ull + quint64(family);
        for (int i = 0; i < smallItemIterations && !*abandon; ++i) {
            value ^= value << 13;
            value ^= value >> 7;
            value ^= value << 17;
        }
        if (value != 0 && !*abandon)
            ++(*smallItemRuns)[size_t(family)];
        return false;
    }

    static void ResultsReady() {}
};

class TestWorkStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestsSurviveEverything();
    void manySmallItems_data();
    void manySmallItems();
};

void TestWorkStress::initTestCase()
{
    SystemSettings::CreateInstance();
    SystemSettings::SetInstance(8, 0);
    for (ETask task : StandInTasks)
        RegisterWorkItemStateCreator(task, &CreateStandInState<CStressWork>);
}

void TestWorkStress::cleanupTestCase()
{
    SystemSettings::DestroyInstance();
}

void TestWorkStress::requestsSurviveEverything()
{
    constexpr int Requesters = 4;
    constexpr int Operations = 3000;
    QRandomGenerator random(20261212);
    auto engine = std::make_unique<CEngine>(8, 4096);
    CRecordSetWorkQueue& queue = engine->queue;
    quint8 tags[Requesters];
    std::unique_ptr<CStressRequester> requesters[Requesters];
    quint32 nextId = 1;
    for (int slot = 0; slot < Requesters; ++slot) {
        tags[slot] = quint8(engine->set.RegisterRequesterTag(QStringLiteral("stress %1").arg(slot)));
        requesters[slot] = std::make_unique<CStressRequester>(queue, tags[slot], nextId++);
    }
    queue.StartWorkThreads(false, nullptr);

    for (int operation = 0; operation < Operations; ++operation) {
        CStressRequester& requester = *requesters[random.bounded(Requesters)];
        const int choice = random.bounded(100);
        if (choice < 60) {
            requester.Ask(random);
        } else if (choice < 75) {
            // A repaint: mostly the same hint again, sometimes another one.
            if (random.bounded(4) == 0)
                requester.hintValue = random.bounded(3);
            queue.SetWorkPriorityHint(requester.tag, requester.Hint(requester.hintValue));
        } else if (choice < 85) {
            requester.RemoveOne(random);
        } else if (choice < 88) {
            requester.RemoveAll();
        } else if (choice < 92) {
            queue.StopWorkThreads();
            queue.StartWorkThreads(false, nullptr);
        } else if (choice < 94 && nextId < 250) {
            // A view closes while its work runs; another takes its place.
            const int slot = random.bounded(Requesters);
            requesters[slot] = std::make_unique<CStressRequester>(queue, tags[slot], nextId++);
        }
        QCoreApplication::processEvents();
    }

    // Let everything finish, then every surviving request must have been answered exactly once.
    QElapsedTimer patience;
    patience.start();
    while (queue.OutstandingWorkUnits() > 0 && patience.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    QCoreApplication::processEvents();
    for (const auto& requester : requesters) {
        const QString fault = requester->CheckAnswers();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Ends with work in flight: the record set's destructor stops the threads.
    for (int count = 0; count < 200; ++count)
        requesters[count % Requesters]->Ask(random);
    for (auto& requester : requesters)
        requester.reset();
    engine.reset();
}

void TestWorkStress::manySmallItems_data()
{
    QTest::addColumn<int>("iterations");
    QTest::newRow("small") << 300;
    // Empty sub-steps: the workers mostly stand back while one of them runs batches.
    QTest::newRow("empty") << 0;
}

// A hundred thousand small items on all threads, taken in batches, while hints move some ahead (abandoning
// running ones) and the threads stop and start: every item runs to its end, and the outstanding units never
// leave the range of the queued ones.
void TestWorkStress::manySmallItems()
{
    QFETCH(int, iterations);
    smallItemIterations = iterations;
    constexpr int Families = 100000;
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateStandInState<CSmallWork>);
    std::vector<std::atomic<int>> runs(Families + 1);
    smallItemRuns = &runs;
    auto set = std::make_unique<CRecordSet>();
    CRecordPropertyTable& table = set->PropertyTable(RecordTypeFamily);
    AddPropertyDefinition(table, 0x520000, PropertyTypeFloat, QString(), 0, 0);
    ComputePropertyLayout(table);
    for (int family = 1; family <= Families; ++family) {
        auto* record = new CRecordFamily;
        record->PropertyValues().Allocate(&table);
        SetPropertyState(record->PropertyValues(), 0, PropertyStateAwaiting);
        set->AppendRecord(record);
    }
    CRecordSetWorkQueue& queue = InstallWorkQueue(*set);
    const quint8 tag = quint8(set->RegisterRequesterTag(QStringLiteral("small")));
    queue.StartWorkThreads(true, nullptr);
    QRandomGenerator random(7);
    QElapsedTimer patience;
    patience.start();
    for (int round = 0; queue.OutstandingWorkUnits() > 0 && patience.elapsed() < 120000; ++round) {
        const qint64 outstanding = queue.OutstandingWorkUnits();
        QVERIFY2(outstanding >= 0 && outstanding <= Families, qPrintable(QString::number(outstanding)));
        if (round % 5 == 4) {
            queue.StopWorkThreads();
            queue.StartWorkThreads(false, nullptr);
        } else {
            auto* hint = new CRecordSetWorkPriorityHint;
            hint->SetRecordType(RecordTypeFamily);
            hint->SetTask(TaskPedigreeAnalysis);
            const int first = 1 + int(random.bounded(Families - 100));
            QVector<CWorkIdPair> pairs;
            for (int row = 0; row < 100; ++row)
                pairs.append(CWorkIdPair(first + row, row));
            hint->SetIdPairs(pairs);
            queue.SetWorkPriorityHint(tag, CRecordSetWorkPriorityHintPtr(hint));
        }
        QThread::msleep(20);
    }
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
    queue.SetWorkPriorityHint(tag, {});
    queue.StopWorkThreads();
    for (int family = 1; family <= Families; ++family)
        QVERIFY2(runs[size_t(family)] >= 1, qPrintable(QString::number(family)));
    set.reset();
    smallItemRuns = nullptr;
}

QTEST_GUILESS_MAIN(TestWorkStress)
#include "moc_StandInWork.cpp"
#include "tst_workstress.moc"
