#include "../PopulationTestFixture.h"

#include "PopulationMetrics.h"
#include "WorkBufferArena.h"

#include "CmnThreadStart.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The stop that the thread start hook raises, and the start at which it does.
std::atomic<bool> raisedStop{false};
std::atomic<int> stopAtStart{0};

void RaiseStopAtStart(int start)
{
    if (start == stopAtStart)
        raisedStop = true;
}

// Runs a gene drop of the most rounds, stopped by the hook at the given thread start, which comes while the
// helpers started before it drop and before this thread drops any batch: the run is under way at any speed, and
// ends at once. The thread starts are counted from here.
bool DropStoppedAtStart(PopulationAnalysisContext& context, const CRecordSet& set, const QVector<qint32>& ids,
                        int start, WorkBufferArena& arena)
{
    raisedStop = false;
    stopAtStart = start;
    CmnSetThreadStartFailureForTest(-1);
    CmnSetThreadStartHookForTest(RaiseStopAtStart);
    // Without the details, which only this thread gathers.
    quint32 flags = PopulationCarrierShare | PopulationAlleleRetention | PopulationGenomeUniqueness |
                    PopulationFounderGenomeUniqueness;
    const bool ran =
        RunPopulationMetrics(context, set, nullptr, &raisedStop, arena, ids, -1, GeneDropRoundsMax, 1, &flags);
    CmnSetThreadStartHookForTest(nullptr);
    return ran;
}

} // namespace

// The gene drop's helper threads, apart from the other population tests so that they also run under
// ThreadSanitizer.
class tst_GeneDropThreads : public QObject
{
    Q_OBJECT

    CRecordSet set;

    void Build(const QVector<CTestIndividual>& individuals) { BuildPopulationTestSet(set, individuals); }

    // The same herd's figures of 1001 rounds, which end in a part batch, on one thread and with three helpers.
    bool RunAloneAndHelped(quint32 flags, PopulationRun& alone, PopulationRun& helped)
    {
        Build(ManyFounders(40, 400, 7));
        const QVector<qint32> reference{300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400, 410, 420, 430, 440};
        alone.context.geneDropHelpers = 0;
        helped.context.geneDropHelpers = 3;
        return alone.Run(set, reference, flags, 1001) && helped.Run(set, reference, flags, 1001);
    }

private slots:
    void cleanup()
    {
        CmnSetThreadStartHookForTest(nullptr);
        CmnSetThreadStartFailureForTest(-1);
        CmnSetWorkerThreadLimit(0);
    }

    void helperThreadsDropTheSameGenes()
    {
        // Counts from batches dropped side by side add up to those of one thread, whatever thread drops a batch.
        PopulationRun alone;
        PopulationRun helped;
        QVERIFY(RunAloneAndHelped(PopulationCarrierShare | PopulationAlleleRetention | PopulationGenomeUniqueness |
                                      PopulationFounderGenomeUniqueness | PopulationFg,
                                  alone, helped));
        const PopulationAnalysisContext& a = alone.context;
        const PopulationAnalysisContext& b = helped.context;
        QCOMPARE(b.founderCount, a.founderCount);
        QCOMPARE(b.nonFounderCount, a.nonFounderCount);
        for (qint32 k = 0; k < a.founderCount; ++k) {
            QCOMPARE(b.carrierShare[k], a.carrierShare[k]);
            QCOMPARE(b.alleleRetention[k], a.alleleRetention[k]);
            QVERIFY2(b.founderGenomeUniqueness[k] == a.founderGenomeUniqueness[k] ||
                         (std::isnan(a.founderGenomeUniqueness[k]) && std::isnan(b.founderGenomeUniqueness[k])),
                     qPrintable(QString::number(k)));
        }
        for (qint32 j = 0; j < a.nonFounderCount; ++j)
            QCOMPARE(b.genomeUniqueness[j], a.genomeUniqueness[j]);
        QCOMPARE(b.fg, a.fg);
    }

    void contributionsAndFaBesideTheDrop()
    {
        // With helpers, this thread works out the founder contributions and fa while they drop: the values are
        // those worked out after a drop on one thread, to the last bit.
        PopulationRun alone;
        PopulationRun helped;
        QVERIFY(RunAloneAndHelped(PopulationAlleleRetention | PopulationFe | PopulationFg | PopulationFa, alone,
                                  helped));
        const PopulationAnalysisContext& a = alone.context;
        const PopulationAnalysisContext& b = helped.context;
        QCOMPARE(b.founderCount, a.founderCount);
        for (qint32 k = 0; k < a.founderCount; ++k)
            QVERIFY2(b.founderContribution[k] == a.founderContribution[k], qPrintable(QString::number(k)));
        QVERIFY(a.fa > 0);
        // QCOMPARE of doubles is fuzzy: the bits are compared.
        const std::pair<double, double> figures[] = {{b.fe, a.fe},
                                                     {b.fg, a.fg},
                                                     {b.fa, a.fa},
                                                     {b.faLowerBound, a.faLowerBound},
                                                     {b.faUpperBound, a.faUpperBound}};
        for (const auto& figure : figures) {
            const QString message =
                QStringLiteral("%1 against %2").arg(figure.first, 0, 'g', 17).arg(figure.second, 0, 'g', 17);
            QVERIFY2(figure.first == figure.second, qPrintable(message));
        }
        QCOMPARE(b.influentialAncestorCount, a.influentialAncestorCount);
    }

    void helpersThatDoNotStartLeaveTheirBatches_data()
    {
        QTest::addColumn<int>("startsBefore");
        QTest::addColumn<int>("count");
        QTest::newRow("the first") << 0 << 1;
        QTest::newRow("the second") << 1 << 1;
        QTest::newRow("the last") << 2 << 1;
        QTest::newRow("every one") << 0 << -1;
    }

    void helpersThatDoNotStartLeaveTheirBatches()
    {
        // A helper the system cannot start leaves its batches to the others: the counts are those of one thread.
        QFETCH(int, startsBefore);
        QFETCH(int, count);
        Build(ManyFounders(40, 400, 7));
        const quint32 flags = PopulationCarrierShare | PopulationAlleleRetention | PopulationGenomeUniqueness;
        const QVector<qint32> reference{300, 350, 400, 440};
        PopulationRun alone;
        alone.context.geneDropHelpers = 0;
        QVERIFY(alone.Run(set, reference, flags, 501));
        PopulationRun helped;
        helped.context.geneDropHelpers = 3;
        CmnSetThreadStartFailureForTest(startsBefore, count);
        const bool ran = helped.Run(set, reference, flags, 501);
        const int starts = CmnThreadStartsForTest();
        CmnSetThreadStartFailureForTest(-1);
        QVERIFY(ran);
        // The failure was met: the starts reached the one made to fail.
        QVERIFY2(starts > startsBefore, qPrintable(QString::number(starts)));
        const PopulationAnalysisContext& a = alone.context;
        const PopulationAnalysisContext& b = helped.context;
        for (qint32 k = 0; k < a.founderCount; ++k) {
            QCOMPARE(b.carrierShare[k], a.carrierShare[k]);
            QCOMPARE(b.alleleRetention[k], a.alleleRetention[k]);
        }
        for (qint32 j = 0; j < a.nonFounderCount; ++j)
            QCOMPARE(b.genomeUniqueness[j], a.genomeUniqueness[j]);
    }

    void helperThreadsStopWithTheRun()
    {
        // A stop raised while the helpers drop ends the run: every thread sees it and is joined. It comes as the
        // last of three helpers starts.
        Build(ManyFounders(40, 400, 7));
        std::vector<char> buffer(8u << 20);
        WorkBufferArena arena(buffer.data(), buffer.size());
        PopulationAnalysisContext context;
        context.geneDropHelpers = 3;
        const bool ran = DropStoppedAtStart(context, set, {300, 400}, 2, arena);
        QCOMPARE(CmnThreadStartsForTest(), 3);
        QVERIFY(!ran);
        QVERIFY(!arena.OutOfMemory());
    }

    void helpersWithinTheWorkerThreadLimit_data()
    {
        QTest::addColumn<int>("setting");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("Auto") << 0;
    }

    void helpersWithinTheWorkerThreadLimit()
    {
        // A drop large enough for helpers drops on as many threads as the "#Worker threads" preference allows,
        // this one included (at most 8): the machine's cores on Auto.
        QFETCH(int, setting);
        const int cores = QThread::idealThreadCount();
        if (setting > cores)
            QSKIP("The machine has fewer cores than the setting");
        Build(ManyFounders(40, 400, 7));
        QVector<qint32> everyone;
        for (qint32 id = 1; id <= 440; ++id)
            everyone.append(id);
        std::vector<char> buffer(8u << 20);
        WorkBufferArena arena(buffer.data(), buffer.size());
        PopulationAnalysisContext context;
        CmnSetWorkerThreadLimit(setting);
        QVERIFY(!DropStoppedAtStart(context, set, everyone, 0, arena));
        QCOMPARE(1 + CmnThreadStartsForTest(), qMin(setting > 0 ? setting : cores, 8));
    }
};

QTEST_GUILESS_MAIN(tst_GeneDropThreads)
#include "tst_genedropthreads.moc"
