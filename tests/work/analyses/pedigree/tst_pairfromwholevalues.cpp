// The pair's values from the whole-pedigree values against the pedigree analysis walk, bit for bit: the counts
// from the parents' within the limit, the distinct ancestors marked, and F and ancestral F over the cut pedigree by
// each way of working them out.

#include "PedigreeAnalysisTestFixture.h"

#include <cstring>

class TestPairFromWholeValues : public CPedigreeAnalysisTest
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // A caller that wants no ancestor's values, as the work item of a family whose pedigree the limit cut, gets the
    // pair's values from the whole-pedigree values where they are kept: its counts from its parents' within the
    // limit, its distinct ancestors from a walk that only marks them, and its F and ancestral F over its pedigree
    // cut by the limit. They equal the pedigree analysis walk's bit for bit, whichever way F takes (traced in the
    // walk's order where the limit cuts few records, else by the sires' columns in the order of the record numbers):
    // over random pedigrees with unknown parents and ancestors met over many paths, a deep and wide herdbook in
    // small, lines deeper than the limit, and a pedigree with a loop (no whole-pedigree values then: walked).
    void pairFromWholeValuesEqualsWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("ancestral");
        QTest::addColumn<int>("step");    // every so many families are analysed
        QTest::addColumn<int>("way");     // the way the pair's F is to take where it is not traced, forced
        QTest::addColumn<int>("ways");    // the ways F must have taken, bits by EWalkInbreedingWay
        QTest::addColumn<bool>("marked"); // some pair's distinct ancestors must have been marked
        const int traced = 1 << int(EWalkInbreedingWay::Traced);
        const int columns = 1 << int(EWalkInbreedingWay::Columns);
        const int sireBySire = 1 << int(EWalkInbreedingWay::SireBySire);
        const int allSires = 1 << int(EWalkInbreedingWay::AllSires);
        const int cheaper = int(EWalkInbreedingWay::Cheaper);
        for (bool ancestral : {false, true}) {
            const char* name = ancestral ? "with ancestral F" : "F only";
            for (int limit : {1, 2, 16}) {
                QTest::addRow("random, limit %d, %s", limit, name) << RandomTestPedigree(3, 600) << limit << ancestral
                                                                     << 1 << cheaper << (limit == 2 ? columns : 0)
                                                                     << true;
            }
            QTest::addRow("random, no limit, %s", name)
                << RandomTestPedigree(3, 600) << -1 << ancestral << 1 << cheaper << 0 << false;
            QTest::addRow("random deeper, limit 16, %s", name)
                << RandomTestPedigree(9, 3000) << 16 << ancestral << 7 << cheaper << (columns | allSires) << true;
            // Sire by sire over pedigrees of thousands of records, inbred and not, with mates related and unrelated.
            QTest::addRow("random deeper, limit 16, sire by sire, %s", name)
                << RandomTestPedigree(9, 3000) << 16 << ancestral << 7 << int(EWalkInbreedingWay::SireBySire)
                << sireBySire << true;
            QTest::addRow("deep and wide, limit 6, %s", name)
                << DeepWidePedigree(5, 24) << 6 << ancestral << 1 << cheaper << (columns | traced) << true;
            QTest::addRow("deep and wide, limit 6, sire by sire, %s", name)
                << DeepWidePedigree(5, 24) << 6 << ancestral << 1 << int(EWalkInbreedingWay::SireBySire)
                << (sireBySire | traced) << true;
            QTest::addRow("crossed lines, limit 16, %s", name)
                << CrossedLines(70) << 16 << ancestral << 1 << cheaper << 0 << true;
            QTest::addRow("full-sib line, limit 50, %s", name)
                << FullSibLine(71) << 50 << ancestral << 1 << cheaper << allSires << true;
            QTest::addRow("full-sib line, no limit, %s", name)
                << FullSibLine(71) << -1 << ancestral << 1 << cheaper << 0 << true;
            QTest::addRow("a loop, limit 4, %s", name)
                << PedigreeWithLoop() << 4 << ancestral << 1 << cheaper << 0 << false;
        }
    }

    void pairFromWholeValuesEqualsWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(bool, ancestral);
        QFETCH(int, step);
        QFETCH(int, way);
        QFETCH(int, ways);
        QFETCH(bool, marked);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        if (set.ParentsBeforeOffspring())
            SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const CWantedAncestor none = [](qint32) { return false; };
        EWalkInbreedingWay taken = EWalkInbreedingWay::Cheaper;
        int waysTaken = 0;
        int markedPairs = 0;
        for (qint32 family = 1; family <= set.FamilyCount(); family += step) {
            const CRecordFamily* record = set.FamilyRecord(family);
            const qint32 twin = record->OffspringList(OffspringAll).value(0);
            CPedigreeAnalysis walked;
            CPedigreeAnalysis pair;
            const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, ancestral, walked);
            // The walk takes the cheaper way, the pair's analysis the one forced.
            {
                const CWayForcer forcer(EWalkInbreedingWay(way), &taken);
                taken = EWalkInbreedingWay::Cheaper;
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true,
                                         ancestral, pair, none),
                         outcome);
            }
            if (outcome != EPedigreeAnalysisOutcome::Done)
                continue;
            waysTaken |= taken == EWalkInbreedingWay::Cheaper ? 0 : 1 << int(taken);
            const QString where = QStringLiteral("family %1").arg(family);
            QVERIFY2(pair.entries.size() == 1 && pair.links.size() == 1 && pair.F.size() == 1 &&
                         pair.ancestralF.size() == (ancestral ? 1u : 0u),
                     qPrintable(where + QStringLiteral(" sizes")));
            const CPedigreeWalkEntry& got = pair.entries.back();
            const CPedigreeWalkEntry& want = walked.entries.back();
            QVERIFY2(got.node == want.node && got.generation == want.generation && got.deepest == want.deepest &&
                         got.missingDepth == want.missingDepth && got.occurrences == want.occurrences,
                     qPrintable(where + QStringLiteral(" counts")));
            QVERIFY2(pair.ancestors == walked.ancestors && pair.cut == walked.cut,
                     qPrintable(where + QStringLiteral(" distinct ancestors")));
            QVERIFY2(std::memcmp(&pair.F.back(), &walked.F.back(), sizeof(double)) == 0,
                     qPrintable(where + QStringLiteral(" F")));
            QVERIFY2(!ancestral || std::memcmp(&pair.ancestralF.back(), &walked.ancestralF.back(), sizeof(double)) == 0,
                     qPrintable(where + QStringLiteral(" ancestral F")));
            // Neither walked nor summarised from the sets of the sires' ancestors.
            markedPairs += pair.entryAncestors.empty() && set.WholePedigrees() ? 1 : 0;
        }
        QVERIFY2((waysTaken & ways) == ways, qPrintable(QStringLiteral("ways taken %1").arg(waysTaken)));
        QVERIFY(!marked || markedPairs > 0);
        // A loop leaves no whole-pedigree values, nor full-depth inbreeding.
        QCOMPARE(bool(set.WholePedigrees()), set.ParentsBeforeOffspring());
    }

private:
    // A small pedigree in which two animals are each other's sire, with an offspring of one.
    static QVector<CTestIndividual> PedigreeWithLoop()
    {
        QVector<CTestIndividual> individuals = RandomTestPedigree(2, 40);
        individuals.append({individuals.size() + 2, 2, IndividualMaleGiven, Day(1, 5, 2010), CCmnDate()});
        individuals.append({individuals.size(), 4, IndividualMaleGiven, Day(1, 5, 2011), CCmnDate()});
        individuals.append({individuals.size(), 6, IndividualFemaleGiven, Day(1, 5, 2012), CCmnDate()});
        return individuals;
    }
};

QTEST_GUILESS_MAIN(TestPairFromWholeValues)
#include "tst_pairfromwholevalues.moc"
