// The pedigree analysis work item on the engine and its threads: what it writes into every kind, in whichever order
// and on however many threads it runs, out of memory, and the whole-pedigree values that the walks share.

#include "PedigreeAnalysisTestFixture.h"

#include <cstdlib>
#include <new>
#include <thread>

namespace {

// While set, every scalar allocation fails.
std::atomic<bool> failAllocations{false};

} // namespace

void* operator new(std::size_t size)
{
    if (failAllocations.load())
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return failAllocations.load() ? nullptr : std::malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

class TestPedigreeAnalysisEngine : public CPedigreeAnalysisTest
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // Whichever family is analysed first, a family with one unknown parent gets the same values, and without a
    // limit F and ancestral F are the maximum-depth values.
    void sameWhicheverRunsFirst_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("lineGenerations");
        QTest::newRow("limit 16") << 16 << 0;
        QTest::newRow("limit 3") << 3 << 0;
        QTest::newRow("no limit") << -1 << 0;
        // Youngest first, the first walk expects to fill more ancestral families than its Work counts for (the
        // pedigrees differ in size, so that no row meets the claims of the one before).
        QTest::newRow("crossed lines, no limit") << -1 << 100;
        QTest::newRow("crossed lines, limit 16") << 16 << 101;
    }

    void sameWhicheverRunsFirst()
    {
        QFETCH(int, limit);
        QFETCH(int, lineGenerations);
        QVector<CTestIndividual> individuals =
            lineGenerations > 0 ? CrossedLines(lineGenerations) : RandomTestPedigree(7, 150);
        QStringList results[2];
        for (int run = 0; run < 2; ++run) {
            CRecordSet set;
            QVERIFY(Prepare(set, individuals, limit));
            SetMaximumDepthValues(set);
            const CRecordPropertyTable& table = set.FamilyPropertyTable();
            for (qint32 k = 1; k <= set.FamilyCount(); ++k)
                Analyse(set, RecordTypeFamily, run == 1 ? k : set.FamilyCount() + 1 - k);
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                results[run] << AnalysisValues(set, RecordTypeFamily, family);
                if (limit < 0) {
                    const CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
                    QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x520000)),
                             GetPropertyFloat(values, table.IndexOfCode(0x500000)));
                    QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x530000)),
                             GetPropertyFloat(values, table.IndexOfCode(0x510000)));
                }
            }
        }
        QCOMPARE(results[0], results[1]);
    }

    // A family's delivery that finds other than its Work expected from the walks' claims takes the way up the walk
    // again from there, with the same values as the items run one by one: the sire's family, which another walk
    // took (so Work expects a stop there), is still awaiting when that walk never delivers, and the delivery fills
    // it and its ancestors' families; when the other walk delivers between, it filled the family that Work
    // expected to fill (its pair's values alone, its parents' families being taken), and the delivery stops there
    // but still fills the dam's family (what it leaves awaiting, its own items fill).
    void deliveryFindsOtherThanWorkExpected_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("otherDelivers");
        QTest::newRow("limit 16, other never delivers") << 16 << false;
        QTest::newRow("limit 16, other delivers first") << 16 << true;
        QTest::newRow("no limit, other never delivers") << -1 << false;
        QTest::newRow("no limit, other delivers first") << -1 << true;
    }

    void deliveryFindsOtherThanWorkExpected()
    {
        QFETCH(int, limit);
        QFETCH(bool, otherDelivers);
        const QVector<CTestIndividual> individuals = RandomTestPedigree(5, 150);
        // Without the full-depth values kept, the walks list every ancestor (with them, an uncut pair's lists only
        // the ancestors whose families no walk took).
        const auto prepare = [&](CRecordSet& set) {
            QVERIFY(Prepare(set, individuals, limit));
            SetMaximumDepthValues(set);
            set.FullDepthInbreeding() = QVector<double>();
        };
        CRecordSet single;
        prepare(single);
        // The youngest individual whose parents' families differ, the dam's being no ancestor's family of the sire.
        const auto ancestorFamilies = [&](qint32 individual) {
            QSet<qint32> families;
            QVector<qint32> stack{individual};
            while (!stack.isEmpty()) {
                const CParentsEntry pair = single.ParentsTable().at(stack.takeLast());
                for (qint32 parent : {pair.sire, pair.dam}) {
                    if (parent) {
                        families.insert(FamilyOf(single, parent));
                        stack.append(parent);
                    }
                }
            }
            return families;
        };
        qint32 youngest = single.IndividualCount();
        for (; youngest >= 1; --youngest) {
            const CParentsEntry pair = single.ParentsTable().at(youngest);
            if (pair.sire && pair.dam && FamilyOf(single, pair.sire) >= 1 && FamilyOf(single, pair.dam) >= 1 &&
                FamilyOf(single, pair.sire) != FamilyOf(single, pair.dam) &&
                !ancestorFamilies(pair.sire).contains(FamilyOf(single, pair.dam)))
                break;
        }
        QVERIFY(youngest >= 1);
        const qint32 family = FamilyOf(single, youngest);
        const qint32 other = FamilyOf(single, single.ParentsTable().at(youngest).sire);
        const qint32 damFamily = FamilyOf(single, single.ParentsTable().at(youngest).dam);
        // The same items one by one: the other's item starts (and without a limit copies F) but never delivers,
        // or it runs before the family's.
        {
            CRecordSetWorkItemState_PedigreeAnalysis state(&single);
            std::unique_ptr<CRecordSetWorkItemStep>(
                state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, other, CRecordSetWorkRequestPtr(), 0, 0));
        }
        if (otherDelivers)
            Analyse(single, RecordTypeFamily, other);
        Analyse(single, RecordTypeFamily, family);

        CRecordSet set;
        prepare(set);
        CRecordSetWorkItemState_PedigreeAnalysis state(&set);
        std::atomic<bool> flag{false};
        const auto workOf = [&](qint32 number) {
            std::unique_ptr<CRecordSetWorkItemStep> step(
                state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, number, CRecordSetWorkRequestPtr(), 0, 0));
            step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
            return step;
        };
        if (!otherDelivers)
            workOf(other)->ReleaseBuffers(&set);
        std::unique_ptr<CRecordSetWorkItemStep> step = workOf(family);
        if (otherDelivers)
            Analyse(set, RecordTypeFamily, other);
        step->PrefetchForDelivery(&set);
        step->DeliverResults(&state, RecordTypeFamily, family, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0,
                             nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
        const QString awaiting = QStringLiteral("? ? ? ? ? ? ?");
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                const QString values = AnalysisValues(set, type, r);
                if (!otherDelivers || values != awaiting)
                    QCOMPARE(values, AnalysisValues(single, type, r));
            }
        }
        // Without a limit, F and ancestral F of an ancestral family are its own item's copies.
        for (qint32 filled : {family, other, damFamily})
            QVERIFY(AnalysisValues(set, RecordTypeFamily, filled) != awaiting);
    }

    // Through the engine: every awaiting value of every kind is computed, the same as one by one.
    void engineFillsEveryKind()
    {
        const QVector<CTestIndividual> individuals = RandomTestPedigree(3, 200);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, 4));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        queue.QueueMissingPropertyWork(nullptr);
        queue.RunQueuedWork();
        CRecordSet single;
        QVERIFY(Prepare(single, individuals, 4));
        for (qint32 family = 1; family <= single.FamilyCount(); ++family)
            Analyse(single, RecordTypeFamily, family);
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            QVERIFY(set.RecordCount(type) > 0);
            for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                const QString values = AnalysisValues(set, type, r);
                QVERIFY2(!values.contains(QLatin1Char('?')), qPrintable(values));
                if (type == RecordTypeFamily)
                    QCOMPARE(values, AnalysisValues(single, type, r));
            }
        }
        for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
            const qint32 family = FamilyOf(set, i);
            QCOMPARE(AnalysisValues(set, RecordTypeIndividual, i), AnalysisValues(set, RecordTypeFamily, family));
        }
        QCOMPARE(queue.CachedResultsCount(), 0);
    }

    // Computing the same record set's values again, after they were all reset, gives the same values (the walks'
    // claims on families from the first run are then stale).
    void engineComputesAgainTheSame()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(4, 200), 4));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        QStringList runs[2];
        for (QStringList& values : runs) {
            queue.QueueMissingPropertyWork(nullptr);
            queue.RunQueuedWork();
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r) {
                    values << AnalysisValues(set, type, r);
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(),
                                             AnalysisCodes,
                                             PropertyStateAwaiting);
                }
            }
        }
        QVERIFY(!runs[0].join(QString()).contains(QLatin1Char('?')));
        QCOMPARE(runs[1], runs[0]);
    }

    // A second round of the same record set's values (awaiting again, as after a change of limit) shares the
    // walks as the first did: the first items' walks fill the same ancestral families, not only their own (the
    // first round's claims on families must not outlive it).
    void secondRoundSharesWalks()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(6, 200), 16));
        SetMaximumDepthValues(set);
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        constexpr int Steps = 3;
        QVector<qint32> filled[2];
        QStringList values[2];
        for (int round = 0; round < 2; ++round) {
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(), AnalysisCodes,
                                             PropertyStateAwaiting);
            }
            queue.QueueMissingPropertyWork(nullptr);
            QCOMPARE(queue.RunQueuedWork(Steps), Steps);
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                if (!AnalysisValues(set, RecordTypeFamily, family).contains(QLatin1Char('?')))
                    filled[round] << family;
            }
            queue.RunQueuedWork();
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    values[round] << AnalysisValues(set, type, r);
            }
        }
        QVERIFY2(filled[0].size() > Steps, qPrintable(QString::number(filled[0].size())));
        QCOMPARE(filled[1], filled[0]);
        QCOMPARE(values[1], values[0]);
    }

    void threadsComputeTheSame_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("otherLimit");
        QTest::addColumn<bool>("parentsFirst");
        QTest::addColumn<bool>("stopMidway");

        QTest::newRow("limit 4, then none") << 4 << -1 << true << false;
        QTest::newRow("no limit, then 3") << -1 << 3 << true << false;
        QTest::newRow("stopped midway") << 6 << 2 << true << true;
        QTest::newRow("parents not first") << 5 << -1 << false << true;
    }

    // On the engine's work threads (walks side by side sharing their claims on families, each thread recycling
    // its walks' arrays), stopped half-way and started again, then a second round with another limit: every
    // family's values are those of its analysis alone, and its individuals and litters copy them. The threads stop
    // before the limit changes, as the program stops them before any settings change: still running, they would
    // take the second round's work as it is queued.
    void threadsComputeTheSame()
    {
        QFETCH(int, limit);
        QFETCH(int, otherLimit);
        QFETCH(bool, parentsFirst);
        QFETCH(bool, stopMidway);
        const QVector<CTestIndividual> individuals = RandomTestPedigree(11, 1500);
        SystemSettings::CreateInstance();
        SystemSettings::SetInstance(4, 0);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, limit));
        SetMaximumDepthValues(set);
        set.SetParentsBeforeOffspring(parentsFirst);
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        for (int round = 0; round < 2; ++round) {
            const qint32 roundLimit = round == 0 ? limit : otherLimit;
            set.ComputeSettings().inbreedingGens = roundLimit;
            for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
                for (qint32 r = 1; r <= set.RecordCount(type); ++r)
                    SetPropertyStatesOfCodes(set.Record(type, r)->PropertyValues(), AnalysisCodes,
                                             PropertyStateAwaiting);
            }
            queue.QueueMissingPropertyWork(nullptr);
            const qint64 total = queue.OutstandingWorkUnits();
            QVERIFY(total > set.FamilyCount());
            queue.StartWorkThreads(false, nullptr);
            if (stopMidway) {
                while (queue.OutstandingWorkUnits() == total)
                    std::this_thread::yield();
                queue.StopWorkThreads();
                queue.StartWorkThreads(false, nullptr);
            }
            QTRY_COMPARE_WITH_TIMEOUT(queue.OutstandingWorkUnits(), qint64(0), 60000);
            CRecordSet single;
            QVERIFY(Prepare(single, individuals, roundLimit));
            SetMaximumDepthValues(single);
            single.SetParentsBeforeOffspring(parentsFirst);
            for (qint32 family = 1; family <= single.FamilyCount(); ++family) {
                Analyse(single, RecordTypeFamily, family);
                const QString values = AnalysisValues(set, RecordTypeFamily, family);
                QVERIFY2(values == AnalysisValues(single, RecordTypeFamily, family),
                         qPrintable(QStringLiteral("round %1 family %2: %3").arg(round).arg(family).arg(values)));
                QVERIFY(!values.contains(QLatin1Char('?')));
            }
            for (qint32 i = 1; i <= set.IndividualCount(); ++i)
                QCOMPARE(AnalysisValues(set, RecordTypeIndividual, i), AnalysisValues(set, RecordTypeFamily, FamilyOf(set, i)));
            for (qint32 l = 1; l <= set.LitterCount(); ++l) {
                const qint32 family = set.LitterRecord(l)->FamilyNumber();
                QCOMPARE(AnalysisValues(set, RecordTypeLitter, l), AnalysisValues(set, RecordTypeFamily, family));
            }
            queue.StopWorkThreads();
        }
        SystemSettings::DestroyInstance();
    }

    // A document closed while the engine's threads compute: the window takes the engine from the record set, the
    // threads only asked to stop, while their walks look it up for their position indexes and claims (under
    // ThreadSanitizer the hand-over is checked against those look-ups). Freeing the engine joins them; what they
    // delivered before the stop is no error, and the record set goes afterwards.
    void closedWhileThreadsCompute()
    {
        SystemSettings::CreateInstance();
        SystemSettings::SetInstance(4, 0);
        auto set = std::make_unique<CRecordSet>();
        QVERIFY(Prepare(*set, RandomTestPedigree(11, 1500), -1));
        SetMaximumDepthValues(*set);
        CRecordSetWorkQueue& queue = *WorkQueueOf(*set);
        queue.QueueMissingPropertyWork(nullptr);
        const qint64 total = queue.OutstandingWorkUnits();
        QVERIFY(total > set->FamilyCount());
        queue.StartWorkThreads(false, nullptr);
        while (queue.OutstandingWorkUnits() == total)
            std::this_thread::yield();
        std::unique_ptr<CRecordSetWorkEngine> taken = set->TakeWorkEngine();
        QVERIFY(taken);
        QVERIFY(!set->WorkEngine());
        taken.reset();
        for (qint32 family = 1; family <= set->FamilyCount(); ++family)
            QVERIFY(!AnalysisValues(*set, RecordTypeFamily, family).contains(QLatin1Char('E')));
        set.reset();
        SystemSettings::DestroyInstance();
    }

    // Out of memory during the walk: the values are marked in error, and individuals copy the error.
    void allocationFailureGivesErrors()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(2, 60), 5));
        const qint32 individual = set.IndividualCount();
        const qint32 family = FamilyOf(set, individual);
        CRecordSetWorkItemState_PedigreeAnalysis state(&set);
        std::unique_ptr<CRecordSetWorkItemStep> step(
            state.CreateStep(TaskPedigreeAnalysis, RecordTypeFamily, family, CRecordSetWorkRequestPtr(), 0, 0));
        std::atomic<bool> flag{false};
        failAllocations = true;
        step->Work(&set, &flag, &flag, nullptr, 0, nullptr);
        failAllocations = false;
        step->DeliverResults(&state, RecordTypeFamily, family, TaskPedigreeAnalysis, CRecordSetWorkRequestPtr(), 0,
                             nullptr, 0, nullptr);
        step->ReleaseBuffers(&set);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, family), QStringLiteral("E E E E E E E"));
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), QStringLiteral("E E E E E E E"));
    }

    // A family whose item ran out of memory before its work could start (no state or step) keeps its values
    // awaiting; its individuals' items, released behind it, then copy errors, not 0s.
    void memberOfFamilyLeftAwaitingGetsErrors()
    {
        CRecordSet set;
        QVERIFY(Prepare(set, RandomTestPedigree(2, 60), 5));
        const qint32 individual = set.IndividualCount();
        QVERIFY(FamilyOf(set, individual) >= 1);
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, individual)), QStringLiteral("? ? ? ? ? ? ?"));
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), QStringLiteral("E E E E E E E"));
    }

    // Walks on several threads share the record set's whole-pedigree values, which the first walk that wants them
    // makes while the others wait, and the sets of ancestors that the counts make and publish without a lock: every
    // walk's entries equal its walk of every ancestor, also while one thread's walks are stopped (its making of
    // the values then ends early, and another thread makes them).
    void wholePedigreesSharedByThreads()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(8, 5000)).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = [](qint32 record) { return record % 3 != 0; };
        constexpr int Threads = 4;
        QString differences[Threads];
        int summarised[Threads] = {};
        std::atomic<bool> stop{true};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                CWorkProgressPacer pacer(nullptr, nullptr, t == 0 ? &stop : nullptr);
                CWorkProgressPacer unstopped(nullptr);
                CPedigreeAnalysis walked;
                CPedigreeAnalysis some;
                ++ready;
                while (ready.load() < Threads)
                    std::this_thread::yield();
                // The same families on every thread, at once: their walks make and read the same sets.
                for (qint32 family = 1; family <= set.FamilyCount() && differences[t].isEmpty(); family += 64) {
                    const CRecordFamily* record = set.FamilyRecord(family);
                    const CParentsEntry pair{record->SireNumber(), record->DamNumber()};
                    const qint32 twin = record->OffspringList(OffspringAll).value(0);
                    const EPedigreeAnalysisOutcome outcome =
                        AnalysePedigree(set, pacer, -1, pair.sire, pair.dam, twin, true, true, some, wanted);
                    if (outcome != EPedigreeAnalysisOutcome::Done) {
                        if (t != 0 && outcome != EPedigreeAnalysisOutcome::NoParents)
                            differences[t] = QStringLiteral("family %1 not done").arg(family);
                        continue;
                    }
                    AnalysePedigree(set, unstopped, -1, pair.sire, pair.dam, twin, true, true, walked);
                    const QString difference = DifferenceFromWalk(set, pair, wanted, true, walked, some);
                    if (!difference.isEmpty())
                        differences[t] = QStringLiteral("family %1%2").arg(family).arg(difference);
                    summarised[t] += some.entryAncestors.empty() ? 0 : 1;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < Threads; ++t)
            QVERIFY2(differences[t].isEmpty(), qPrintable(QStringLiteral("thread %1: ").arg(t) + differences[t]));
        QVERIFY(summarised[1] + summarised[2] + summarised[3] > 0);
        QVERIFY(set.WholePedigrees());
    }

    // A stop raised while a pair's wanted ancestors are gathered from the whole-pedigree values ends the analysis
    // within a few of them, as a walk's does, rather than after counting every one's ancestors.
    void stopWhileGatheringWantedAncestors()
    {
        // Ten generations of 100 males and 100 females, their parents from the generation before.
        QVector<CTestIndividual> individuals;
        QRandomGenerator random(9);
        for (int g = 0; g < 10; ++g) {
            const qint32 before = 200 * (g - 1);
            for (int k = 0; k < 200; ++k) {
                const qint32 sire = g ? before + 1 + 2 * int(random.bounded(100)) : 0;
                const qint32 dam = g ? before + 2 + 2 * int(random.bounded(100)) : 0;
                individuals.append({sire, dam, k % 2 ? IndividualFemaleGiven : IndividualMaleGiven,
                                    Day(1, 1, 2000 + g), CCmnDate()});
            }
        }
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer unstopped(nullptr);
        CPedigreeAnalysis analysis;
        // The youngest pair given from the whole-pedigree values with many wanted ancestors.
        const CWantedAncestor all = [](qint32) { return true; };
        qint32 family = set.FamilyCount();
        for (; family >= 1; --family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            if (AnalysePedigree(set, unstopped, -1, record->SireNumber(), record->DamNumber(),
                                record->OffspringList(OffspringAll).value(0), true, true, analysis, all) ==
                    EPedigreeAnalysisOutcome::Done &&
                analysis.entryAncestors.size() > 400)
                break;
        }
        QVERIFY(family >= 1);
        const CRecordFamily* record = set.FamilyRecord(family);
        std::atomic<bool> stop{false};
        int asked = 0;
        CWorkProgressPacer pacer(nullptr, nullptr, &stop);
        QCOMPARE(AnalysePedigree(set, pacer, -1, record->SireNumber(), record->DamNumber(),
                                 record->OffspringList(OffspringAll).value(0), true, true, analysis,
                                 [&](qint32) {
                                     stop = true;
                                     ++asked;
                                     return true;
                                 }),
                 EPedigreeAnalysisOutcome::Stopped);
        QVERIFY2(asked <= 256, qPrintable(QString::number(asked)));
    }

    // The whole-pedigree values equal those of each individual's own pair walked without a limit; they are made once
    // for the record set's parents and inbreeding, again when either changes, and not at all without full-depth
    // inbreeding, with parents after offspring, or without memory.
    void wholePedigreesFollowTheirData()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(6, 200)).isEmpty());
        const qint32 n = set.IndividualCount();
        const CParentsEntry youngest = set.ParentsTable().at(n);
        CWorkProgressPacer pacer(nullptr);
        QVERIFY(!CWholePedigrees::Of(set, pacer, youngest));
        SetFullDepthInbreeding(set);
        const std::shared_ptr<const CWholePedigrees> made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(made);
        QCOMPARE(CWholePedigrees::Of(set, pacer, youngest), made);
        for (qint32 r = 1; r <= n; ++r) {
            const CParentsEntry parents = set.ParentsTable().at(r);
            const CWholePedigrees::CValues& values = made->Values(r);
            CPedigreeAnalysis analysis;
            if (AnalysePedigree(set, pacer, -1, parents.sire, parents.dam, r, true, true, analysis) ==
                EPedigreeAnalysisOutcome::NoParents) {
                QCOMPARE(values.height, 0);
                QCOMPARE(values.missing, 0);
                QCOMPARE(values.paths, qint64(0));
                continue;
            }
            const CPedigreeWalkEntry& entry = analysis.entries.back();
            QCOMPARE(values.height, entry.deepest);
            QCOMPARE(values.missing, entry.missingDepth - 1);
            QCOMPARE(values.paths, entry.occurrences);
            QVERIFY(values.ancestralF == analysis.ancestralF.back());
        }
        // Other inbreeding data, parents changed in place.
        QVector<double> F = set.FullDepthInbreeding();
        F.detach();
        set.FullDepthInbreeding() = F;
        const std::shared_ptr<const CWholePedigrees> again = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(again && again != made);
        const qint32 founder = 1;
        QCOMPARE(set.ParentsTable().at(n).sire == 0 ? 0 : 1, 1);
        set.ParentsTable()[n].sire = founder;
        const std::shared_ptr<const CWholePedigrees> changed = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(changed && changed != again);
        QCOMPARE(changed->Values(n).height, qMax(1, 1 + changed->Values(set.ParentsTable().at(n).dam).height));
        // Out of memory: none, and the walk reports it; made once memory is back.
        F.detach();
        set.FullDepthInbreeding() = F;
        failAllocations = true;
        const std::shared_ptr<const CWholePedigrees> none = CWholePedigrees::Of(set, pacer, youngest);
        failAllocations = false;
        QVERIFY(!none);
        QVERIFY(CWholePedigrees::Of(set, pacer, youngest));
        set.SetParentsBeforeOffspring(false);
        QVERIFY(!CWholePedigrees::Of(set, pacer, youngest));
        set.ClearRecordSet();
        QVERIFY(!set.WholePedigrees());
    }

    // The whole-pedigree values hold the parents table and the inbreeding they were made from (tens of megabytes
    // at a million animals): a configuration pass that computes the inbreeding again, and a parents table built
    // again, let them go at once instead of when the next walk or a clear replaces them.
    void wholePedigreesGoWithTheirData()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(8, 200)).isEmpty());
        const qint32 n = set.IndividualCount();
        const CParentsEntry youngest = set.ParentsTable().at(n);
        CWorkProgressPacer pacer(nullptr);
        SetFullDepthInbreeding(set);
        std::weak_ptr<const CWholePedigrees> made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(!made.expired());
        CConfigureRecordSetOptions options;
        options.full = true;
        options.showMessages = false;
        options.enabled = {CRecordCodePair(RecordTypeIndividual, 0x500000)};
        QVERIFY(!ConfigureRecordSet(set, DocumentGeneralSettings(), options).cancelled);
        QVERIFY(made.expired());
        QCOMPARE(set.FullDepthInbreeding().size(), n + 1);
        made = CWholePedigrees::Of(set, pacer, youngest);
        QVERIFY(!made.expired());
        set.BuildParentsTable();
        QVERIFY(made.expired());
        // Made again from the new table.
        QVERIFY(CWholePedigrees::Of(set, pacer, youngest));
    }

    // A pair whose parents' sire lines (dams where sires are unknown) are deeper than the kept sets makes no
    // whole-pedigree values: its
    // pedigree would not use them. One of the same record set's shallower pairs makes them.
    void wholePedigreesNotMadeForDeepLines()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, FullSibLine(71)).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const qint32 n = set.IndividualCount();
        QVERIFY(!CWholePedigrees::Of(set, pacer, set.ParentsTable().at(n)));
        QVERIFY(!set.WholePedigrees());
        CPedigreeAnalysis analysis;
        QCOMPARE(AnalysePedigree(set, pacer, -1, set.ParentsTable().at(n).sire, set.ParentsTable().at(n).dam, n, true,
                                 true, analysis, [](qint32) { return false; }),
                 EPedigreeAnalysisOutcome::Done);
        QVERIFY(!set.WholePedigrees());
        QCOMPARE(analysis.ancestors, 140);
        QVERIFY(CWholePedigrees::Of(set, pacer, set.ParentsTable().at(2 * CWholePedigrees::MaxSetHeight)));
    }
};

QTEST_GUILESS_MAIN(TestPedigreeAnalysisEngine)
#include "tst_pedigreeanalysisengine.moc"
