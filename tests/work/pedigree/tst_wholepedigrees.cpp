// The counts of a pair within a generation limit from the whole-pedigree values, with every individual's ancestor
// occurrences within the limit made in one pass per generation, against the pedigree analysis walk.

#include "PedigreeWalks.h"
#include "RecordSet.h"
#include "WholePedigrees.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <atomic>
#include <memory>

class TestWholePedigrees : public QObject
{
    Q_OBJECT

private slots:
    // Every pair of parents, an individual's and any other of the record set's, within the limit: the generations
    // seen and complete and the ancestor occurrences equal those of the walk of the pair, bit for bit. Over random
    // pedigrees with unknown parents and ancestors met over many paths, pedigrees deeper than the limit, and a
    // full-sib line whose paths outnumber 64 bits.
    void countsWithinLimitEqualWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        for (int limit : {1, 2, 16, -1}) {
            for (quint32 seed = 1; seed <= 2; ++seed)
                QTest::addRow("random %u, limit %d", seed, limit) << RandomTestPedigree(seed, 400) << limit;
            QTest::addRow("random deeper, limit %d", limit) << RandomTestPedigree(9, 3000) << limit;
            QTest::addRow("full-sib line, limit %d", limit) << FullSibLine(71) << limit;
        }
        QTest::newRow("full-sib line, limit 61") << FullSibLine(71) << 61;
    }

    void countsWithinLimitEqualWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const std::shared_ptr<const CWholePedigrees> whole = CWholePedigrees::Of(set, pacer, CParentsEntry{});
        QVERIFY(whole);
        std::shared_ptr<const CWholePedigrees::COccurrences> within;
        if (limit >= 2) {
            within = whole->OccurrencesWithin(limit - 1, pacer);
            QVERIFY(within);
        }
        const qint32 n = set.IndividualCount();
        // Each individual's parents, and pairs that are no individual's: each with the parents of another.
        QVector<CParentsEntry> pairs;
        for (qint32 r = 1; r <= n; ++r) {
            pairs.append(set.ParentsTable().at(r));
            pairs.append({set.ParentsTable().at(r).sire, set.ParentsTable().at(n + 1 - r).dam});
        }
        int cut = 0;
        for (const CParentsEntry& pair : qAsConst(pairs)) {
            CPedigreeAnalysis walked;
            if (AnalysePedigree(set, pacer, limit, pair.sire, pair.dam, 0, false, false, walked) !=
                EPedigreeAnalysisOutcome::Done)
                continue;
            const CPedigreeWalkEntry& want = walked.entries.back();
            const CWholePedigrees::CValues got =
                limit >= 0 ? whole->CombinedWithin(pair, limit, within.get()) : whole->Combined(pair);
            const QString where = QStringLiteral("sire %1, dam %2").arg(pair.sire).arg(pair.dam);
            QVERIFY2(got.height == qMax(want.deepest, 0), qPrintable(where + QStringLiteral(" seen")));
            QVERIFY2(got.missing == (want.missingDepth >= 0 ? want.missingDepth - 1 : -1),
                     qPrintable(where + QStringLiteral(" full")));
            QVERIFY2(got.paths == want.occurrences, qPrintable(where + QStringLiteral(" occurrences")));
            cut += walked.cut ? 1 : 0;
        }
        // The pedigrees are deeper than the limits.
        QVERIFY(limit < 0 || cut > 0);
    }

    // The occurrences within a number of generations are made once and shared while it is asked for, made again
    // for another; a stop while they are made leaves none behind, and they are made when asked for again.
    void occurrencesMadeOncePerLimit()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(4, 20000)).isEmpty());
        SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const std::shared_ptr<const CWholePedigrees> whole = CWholePedigrees::Of(set, pacer, CParentsEntry{});
        QVERIFY(whole);
        const std::shared_ptr<const CWholePedigrees::COccurrences> fifteen = whole->OccurrencesWithin(15, pacer);
        QVERIFY(fifteen);
        QCOMPARE(whole->OccurrencesWithin(15, pacer), fifteen);
        QVERIFY(whole->OccurrencesWithin(3, pacer) != fifteen);
        std::atomic<bool> stop{true};
        CWorkProgressPacer stopped(nullptr, nullptr, &stop);
        QVERIFY(!whole->OccurrencesWithin(15, stopped));
        const std::shared_ptr<const CWholePedigrees::COccurrences> again = whole->OccurrencesWithin(15, pacer);
        QVERIFY(again && again != fifteen);
        const qint32 n = set.IndividualCount();
        QCOMPARE(whole->CombinedWithin(set.ParentsTable().at(n), 16, again.get()).paths,
                 whole->CombinedWithin(set.ParentsTable().at(n), 16, fifteen.get()).paths);
    }
};

QTEST_GUILESS_MAIN(TestWholePedigrees)
#include "tst_wholepedigrees.moc"
