// A thread's pedigree walks after walks that left it memory to reuse or give back: large walks, walks of thousands
// of ancestors and walks over a larger record set equal the same walks on fresh threads.

#include "PedigreeAnalysisTestFixture.h"

#include <memory>
#include <thread>

class TestPedigreeWalkMemory : public CPedigreeAnalysisTest
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // A thread's walks after a walk large enough for the thread to give its memory back equal the same walks on a
    // fresh thread: a small one, the large one again; cut, the large one computes inbreeding over its records.
    void walksAfterLargeWalk_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("no limit") << -1;
        QTest::newRow("limit 14") << 14;
    }

    void walksAfterLargeWalk()
    {
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, AncestorTree(16)).isEmpty());
        SetFullDepthInbreeding(set);
        const auto analyse = [&](qint32 family, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, family, limit, analysis);
        };
        const qint32 families[2] = {FamilyOf(set, set.IndividualCount() - 20), FamilyOf(set, set.IndividualCount())};
        CPedigreeAnalysis fresh[2];
        EPedigreeAnalysisOutcome outcomes[2] = {};
        for (int k = 0; k < 2; ++k)
            std::thread([&, k] { outcomes[k] = analyse(families[k], fresh[k]); }).join();
        QCOMPARE(outcomes[0], EPedigreeAnalysisOutcome::Done);
        QCOMPARE(outcomes[1], EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[1].entries.size() > 30000, "the walk is too small to give memory back");
        QCOMPARE(fresh[1].cut, limit >= 0);
        for (int k : {1, 0, 1}) {
            CPedigreeAnalysis again;
            QCOMPARE(analyse(families[k], again), EPedigreeAnalysisOutcome::Done);
            const QString difference = WalkDifference(again, fresh[k]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1 %2").arg(families[k]).arg(difference)));
        }
    }

    // A thread's walks one after the other, each over thousands of ancestors that the one before also met at
    // other positions, equal the same walks on fresh threads: every walk starts from an index emptied of the
    // last one's records, also when they were too many to list one by one.
    void walksAfterWalksOfThousands_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("no limit") << -1;
        QTest::newRow("limit 40") << 40;
    }

    void walksAfterWalksOfThousands()
    {
        QFETCH(int, limit);
        QVERIFY(BuildPedigreeOfThousands());
        const CRecordSet& set = *pedigreeOfThousands;
        const auto analyse = [&](qint32 family, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, family, limit, analysis);
        };
        // The last families, youngest first.
        std::vector<qint32> families;
        for (qint32 family = set.FamilyCount(); family >= 1 && families.size() < 6; --family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            if (record->SireNumber() && record->DamNumber())
                families.push_back(family);
        }
        std::vector<CPedigreeAnalysis> fresh(families.size()), again(families.size());
        std::vector<EPedigreeAnalysisOutcome> outcomes(2 * families.size());
        // The fresh walks run side by side, each on a thread of its own, and three threads take every third family
        // one after the other: a cut walk works out inbreeding over thousands of records, and twelve of them one
        // after the other took most of a minute under the thread sanitizer.
        std::vector<std::thread> threads;
        for (size_t k = 0; k < families.size(); ++k)
            threads.emplace_back([&, k] { outcomes[k] = analyse(families[k], fresh[k]); });
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
        for (size_t first : {0, 1, 2}) {
            threads.emplace_back([&, first] {
                for (size_t k = first; k < families.size(); k += 3)
                    outcomes[families.size() + k] = analyse(families[k], again[k]);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (EPedigreeAnalysisOutcome outcome : outcomes)
            QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[0].entries.size() > 5000, qPrintable(QString::number(fresh[0].entries.size())));
        for (size_t k = 0; k < families.size(); ++k) {
            const QString difference = WalkDifference(again[k], fresh[k]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1 %2").arg(families[k]).arg(difference)));
        }
    }

    // A thread's walk over a larger record set than it walked before, and over the smaller one again, equal the
    // same walks on fresh threads: the room a thread keeps for the records of one set grows for a larger one.
    void walksOverLargerRecordSet_data() { walksAfterLargeWalk_data(); }

    void walksOverLargerRecordSet()
    {
        QFETCH(int, limit);
        CRecordSet sets[2];
        QVERIFY(BuildTestPedigree(sets[0], AncestorTree(9)).isEmpty());
        QVERIFY(BuildTestPedigree(sets[1], AncestorTree(16)).isEmpty());
        const auto analyse = [limit](CRecordSet& set, CPedigreeAnalysis& analysis) {
            return AnalyseFamilyPair(set, set.IndividualRecord(set.IndividualCount())->FamilyNumber(), limit, analysis);
        };
        CPedigreeAnalysis fresh[2];
        EPedigreeAnalysisOutcome outcomes[5] = {};
        for (int k = 0; k < 2; ++k) {
            SetFullDepthInbreeding(sets[k]);
            std::thread([&, k] { outcomes[k] = analyse(sets[k], fresh[k]); }).join();
        }
        CPedigreeAnalysis again[3];
        std::thread([&] {
            for (int w = 0; w < 3; ++w)
                outcomes[2 + w] = analyse(sets[w % 2], again[w]);
        }).join();
        for (EPedigreeAnalysisOutcome outcome : outcomes)
            QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
        QVERIFY2(fresh[1].entries.size() > 16 * fresh[0].entries.size(), "the larger walk is too small");
        for (int w = 0; w < 3; ++w) {
            const QString difference = WalkDifference(again[w], fresh[w % 2]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("walk %1 %2").arg(w).arg(difference)));
        }
    }

private:
    // The pedigree that both rows of the walks of thousands walk, with its full-depth F: made once, since it takes
    // seconds under the thread sanitizer.
    bool BuildPedigreeOfThousands()
    {
        if (pedigreeOfThousands)
            return true;
        auto set = std::make_unique<CRecordSet>();
        if (!BuildTestPedigree(*set, RandomTestPedigree(21, 40000)).isEmpty())
            return false;
        SetFullDepthInbreeding(*set);
        pedigreeOfThousands = std::move(set);
        return true;
    }

    std::unique_ptr<CRecordSet> pedigreeOfThousands;
};

QTEST_GUILESS_MAIN(TestPedigreeWalkMemory)
#include "tst_pedigreewalkmemory.moc"
