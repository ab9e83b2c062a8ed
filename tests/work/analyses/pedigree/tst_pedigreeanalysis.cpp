// The pedigree walks against a walk over every path of the pedigree: orders, generations, counts and inbreeding,
// of every ancestor or of the ancestors wanted. The ways of working out a walk's inbreeding are compared with each
// other in tst_walkinbreedingways.

#include "PedigreeAnalysisTestFixture.h"

class TestPedigreeAnalysis : public CPedigreeAnalysisTest
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // Every walk over random pedigrees with inbreeding loops equals the path walk, CollectAncestors' order
    // included.
    void walksEqualPathWalk_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        for (quint32 seed = 1; seed <= 4; ++seed) {
            for (int limit = -1; limit <= 6; ++limit) {
                const int size = limit < 0 ? 60 + 20 * int(seed) : 300;
                QTest::addRow("seed %u, %d animals, limit %d", seed, size, limit) << seed << size << limit;
            }
        }
    }

    void walksEqualPathWalk()
    {
        QFETCH(quint32, seed);
        QFETCH(int, size);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, size)).isEmpty());
        SetFullDepthInbreeding(set);
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            CompareWithPathWalk(set, family, limit);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The youngest families of larger pedigrees, whose long walks cut many records near the pair, each of
    // whose inbreeding is traced over its parents' pedigrees.
    void longWalksEqualPathWalk_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("limit");
        for (quint32 seed = 11; seed <= 12; ++seed) {
            for (int limit : {12, 20})
                QTest::addRow("seed %u, limit %d", seed, limit) << seed << limit;
        }
    }

    void longWalksEqualPathWalk()
    {
        QFETCH(quint32, seed);
        QFETCH(int, limit);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, 4000)).isEmpty());
        SetFullDepthInbreeding(set);
        int longCutWalks = 0;
        for (qint32 family = set.FamilyCount(); family > set.FamilyCount() - 6; --family) {
            CompareWithPathWalk(set, family, limit, &longCutWalks);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(longCutWalks > 0);
    }

    // 70 generations of full-sib mating: 140 ancestors, more paths than 64 bits hold without a limit.
    void fullSibLine_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<qint64>("occurrences");
        QTest::addColumn<float>("completeness");
        QTest::addColumn<int>("seen");
        QTest::newRow("no limit") << -1 << PathCountMax << 0.0f << 70;
        QTest::newRow("limit 60") << 60 << (qint64(1) << 61) - 2 << 1.0f << 60;
        QTest::newRow("limit 61") << 61 << (qint64(1) << 62) - 2 << 0.0f << 61;
    }

    void fullSibLine()
    {
        QFETCH(int, limit);
        QFETCH(qint64, occurrences);
        QFETCH(float, completeness);
        QFETCH(int, seen);
        CRecordSet set;
        QVERIFY(Prepare(set, FullSibLine(71), limit));
        const qint32 family = FamilyOf(set, set.IndividualCount());
        Analyse(set, RecordTypeFamily, family);
        const CRecordPropertyValues& values = set.FamilyRecord(family)->PropertyValues();
        const CRecordPropertyTable& table = set.FamilyPropertyTable();
        QCOMPARE(GetPropertyInt64(values, table.IndexOfCode(0x560000)), occurrences);
        QCOMPARE(GetPropertyInt32(values, table.IndexOfCode(0x570000)), limit < 0 ? 140 : 2 * qMin(limit, 70));
        QCOMPARE(GetPropertyInt32(values, table.IndexOfCode(0x540000)), seen);
        QCOMPARE(GetPropertyFloat(values, table.IndexOfCode(0x580000)), completeness);
    }

    // The figures the analysis is known by, through the engine.
    void figures_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("individual");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("ancestralIndividual");
        QTest::addColumn<QString>("ancestralValues");
        const CTestIndividual m{0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()};
        const CTestIndividual f{0, 0, IndividualFemaleGiven, Day(1, 1, 2000), CCmnDate()};
        // Two founder parents.
        QTest::newRow("founder parents, limit 1")
            << QVector<CTestIndividual>{m, f, {1, 2, 0, Day(1, 1, 2001), CCmnDate()}} << 1 << 3 << "0 0 1 1 2 2 1"
            << 0 << QString();
        // Four grandparents: the parents' families are cut, so they are left to their own items.
        const QVector<CTestIndividual> grandparents{
            m, f, m, f, {1, 2, IndividualMaleGiven, Day(1, 1, 2001), CCmnDate()},
            {3, 4, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()}, {5, 6, 0, Day(1, 1, 2002), CCmnDate()}};
        QTest::newRow("four grandparents, limit 1") << grandparents << 1 << 7 << "0 0 1 1 2 2 1" << 5 << "? ? ? ? ? ? ?";
        QTest::newRow("four grandparents, limit 2") << grandparents << 2 << 7 << "0 0 2 2 6 6 1" << 5 << "0 0 1 1 2 2 0.333333";
        // A parent-offspring mating: 4 from 1 x 2, 5 from 1 x 4.
        const QVector<CTestIndividual> backcross{
            m, f, {0, 0, 0, Day(1, 1, 2000), CCmnDate()}, {1, 2, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()},
            {1, 4, 0, Day(1, 1, 2002), CCmnDate()}};
        QTest::newRow("backcross, no limit") << backcross << -1 << 5 << "0.25 0 2 1 4 3 0.666667" << 4 << "? ? 1 1 2 2 1";
        QTest::newRow("backcross, limit 2") << backcross << 2 << 5 << "0.25 0 2 1 4 3 0.666667" << 4 << "0 0 1 1 2 2 0.333333";
        // One parent unknown: the known side is walked; F 0 and ancestral F with the missing term 0.
        const QVector<CTestIndividual> oneParent{
            m, f, {1, 2, IndividualMaleGiven, Day(1, 1, 2001), CCmnDate()},
            {1, 2, IndividualFemaleGiven, Day(1, 1, 2001), CCmnDate()}, {3, 4, IndividualMaleGiven, Day(1, 1, 2002), CCmnDate()},
            {5, 0, 0, Day(1, 1, 2003), CCmnDate()}, {6, 4, 0, Day(1, 1, 2004), CCmnDate()}};
        QTest::newRow("one parent unknown") << oneParent << 16 << 6 << "0 0.125 3 - 7 5 5.34066e-05" << 5
            << "0.25 0 2 2 6 4 4.57771e-05";
        QTest::newRow("one parent unknown, no limit") << oneParent << -1 << 6 << "0 0.125 3 - 7 5 0.5" << 5 << "? ? 2 2 6 4 1";
    }

    void figures()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, individual);
        QFETCH(QString, values);
        QFETCH(int, ancestralIndividual);
        QFETCH(QString, ancestralValues);
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, limit));
        SetMaximumDepthValues(set);
        // Only the youngest individual is asked for: its family's walk fills the ancestral families it did not cut
        // (without a limit their F and ancestral F are left to their own items, which copy them).
        set.ComputeSettings().inbreedingGens = limit;
        Analyse(set, RecordTypeFamily, FamilyOf(set, individual));
        Analyse(set, RecordTypeIndividual, individual);
        QCOMPARE(AnalysisValues(set, RecordTypeIndividual, individual), values);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, individual)), values);
        if (ancestralIndividual > 0)
            QCOMPARE(AnalysisValues(set, RecordTypeFamily, FamilyOf(set, ancestralIndividual)), ancestralValues);
    }

    // The item of a family whose pedigree the limit cut, with the whole-pedigree values at hand, computes the pair's
    // values alone rather than walking its pedigree to fill the families of the ancestors whose pedigree the limit
    // did not cut: their own items compute those, the values all as the walk gives them.
    void cutFamilyLeavesAncestralFamilies()
    {
        const QVector<CTestIndividual> individuals = RandomTestPedigree(6, 400);
        const int limit = 3;
        CRecordSet walked;
        QVERIFY(Prepare(walked, individuals, limit));
        CRecordSet set;
        QVERIFY(Prepare(set, individuals, limit));
        SetMaximumDepthValues(set);
        const QString awaiting = QStringLiteral("? ? ? ? ? ? ?");
        const qint32 family = FamilyOf(set, set.IndividualCount());
        Analyse(walked, RecordTypeFamily, family);
        Analyse(set, RecordTypeFamily, family);
        QCOMPARE(AnalysisValues(set, RecordTypeFamily, family), AnalysisValues(walked, RecordTypeFamily, family));
        int filledByWalk = 0;
        for (qint32 other = 1; other <= set.FamilyCount(); ++other) {
            if (other == family || AnalysisValues(walked, RecordTypeFamily, other) == awaiting)
                continue;
            ++filledByWalk;
            QCOMPARE(AnalysisValues(set, RecordTypeFamily, other), awaiting);
            Analyse(set, RecordTypeFamily, other);
            QCOMPARE(AnalysisValues(set, RecordTypeFamily, other), AnalysisValues(walked, RecordTypeFamily, other));
        }
        QVERIFY(filledByWalk > 0);
    }

    // Parents numbered after their offspring change no figure.
    void parentsAfterOffspring()
    {
        const QVector<CTestIndividual> individuals = RandomTestPedigree(5, 120);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        // The same pedigree numbered in reverse.
        CRecordSet reversed;
        QVERIFY(BuildTestPedigree(reversed, individuals).isEmpty());
        const qint32 n = set.IndividualCount();
        QVector<CParentsEntry>& table = reversed.ParentsTable();
        for (qint32 r = 1; r <= n; ++r) {
            const CParentsEntry pair = set.ParentsTable().at(r);
            table[n + 1 - r] = {pair.sire ? n + 1 - pair.sire : 0, pair.dam ? n + 1 - pair.dam : 0};
        }
        reversed.SetParentsBeforeOffspring(false);
        CWorkProgressPacer pacer(nullptr);
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            const qint32 sire = set.FamilyRecord(family)->SireNumber();
            const qint32 dam = set.FamilyRecord(family)->DamNumber();
            if (!sire && !dam)
                continue;
            for (int limit : {-1, 3}) {
                CPedigreeAnalysis a, b;
                QCOMPARE(AnalysePedigree(set, pacer, limit, sire, dam, 0, true, true, a), EPedigreeAnalysisOutcome::Done);
                QCOMPARE(AnalysePedigree(reversed, pacer, limit, sire ? n + 1 - sire : 0, dam ? n + 1 - dam : 0, 0,
                                         true, true, b),
                         EPedigreeAnalysisOutcome::Done);
                QCOMPARE(a.entries.size(), b.entries.size());
                const size_t last = a.entries.size() - 1;
                QVERIFY(std::fabs(a.F[last] - b.F[last]) < 1e-12);
                QVERIFY(std::fabs(a.ancestralF[last] - b.ancestralF[last]) < 1e-12);
                QCOMPARE(a.entries[last].occurrences, b.entries[last].occurrences);
                QCOMPARE(a.entries[last].deepest, b.entries[last].deepest);
                QCOMPARE(a.entries[last].missingDepth, b.entries[last].missingDepth);
            }
            // The local pedigree of the walked records puts every parent first.
            QVector<qint32> ancestors;
            RecordPositionIndex map(reversed, n);
            QVERIFY(CollectAncestors(reversed, pacer, -1, sire ? n + 1 - sire : 0, dam ? n + 1 - dam : 0, nullptr,
                                     &ancestors, map));
            CLocalPedigree local;
            map.Clear();
            QVERIFY(BuildLocalPedigree(reversed, local, pacer, ancestors, false, map));
            QCOMPARE(local.Count(), ancestors.size());
            for (qint32 i = 1; i <= local.Count(); ++i) {
                QVERIFY(local.parents.at(i).sire < i && local.parents.at(i).dam < i);
                QCOMPARE(ancestors.at(local.inputPosition.at(i)), local.members.at(i));
            }
        }
    }

    void summaryOfGenerationCounts()
    {
        AncestorGenerationCounts counts;
        counts.Add(2, false);
        counts.Add(2, true);
        counts.Add(3, true, 2);
        const AncestorSummary summary = SummariseGenerationCounts(counts);
        QCOMPARE(summary.paternal.firstGeneration, 2);
        QCOMPARE(summary.paternal.lastGeneration, 2);
        QCOMPARE(summary.maternal.firstGeneration, 2);
        QCOMPARE(summary.maternal.lastGeneration, 3);
        QCOMPARE(summary.maternal.occurrences, qint64(3));
        QCOMPARE(summary.both.occurrences, qint64(4));
        QCOMPARE(summary.both.blood, 0.75);
        counts.Add(4, false, PathCountMax);
        counts.Add(4, true, 5);
        QCOMPARE(SummariseGenerationCounts(counts).both.occurrences, PathCountMax);
    }

    // With some ancestors wanted, every entry given equals the walk's entry of its record, bit for bit (the
    // generation may be a deeper one: the values above it are the same), over random pedigrees with loops and
    // limits, a line whose paths overflow 64 bits and whose later pedigrees are deeper than the kept sets, and
    // crossed lines. Without a cut they come from the whole-pedigree values (walked when deeper than the kept
    // sets): the pair and the wanted ancestors reached through wanted ones; with one from the walk, the pair's
    // entry alone when neither parent is wanted.
    void wantedAncestorsEqualWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wantedEvery"); // records wanted: 0 none, 1 all, 2 the even ones
        for (quint32 seed = 1; seed <= 3; ++seed) {
            for (int limit = -1; limit <= 6; ++limit)
                QTest::addRow("seed %u, limit %d", seed, limit) << RandomTestPedigree(seed, 300) << limit << int(seed - 1);
        }
        QTest::newRow("full-sib line, no limit") << FullSibLine(71) << -1 << 0;
        QTest::newRow("full-sib line, limit 60, all wanted") << FullSibLine(71) << 60 << 1;
        QTest::newRow("crossed lines, limit 16") << CrossedLines(60) << 16 << 2;
    }

    void wantedAncestorsEqualWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, wantedEvery);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = WantedEvery(wantedEvery);
        CWorkProgressPacer pacer(nullptr);
        int uncut = 0;
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            const CRecordFamily* record = set.FamilyRecord(family);
            const qint32 twin = record->OffspringList(OffspringAll).value(0);
            for (bool wantF : {true, false}) {
                CPedigreeAnalysis walked;
                CPedigreeAnalysis some;
                const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                    set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, wantF, wantF, walked);
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, wantF,
                                         wantF, some, wanted),
                         outcome);
                if (outcome != EPedigreeAnalysisOutcome::Done)
                    continue;
                const QString difference = DifferenceFromWalk(set, {record->SireNumber(), record->DamNumber()},
                                                              wanted, wantF, walked, some);
                QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("family %1%2").arg(family).arg(difference)));
                uncut += walked.cut ? 0 : 1;
            }
        }
        // The whole-pedigree values were made for the uncut ones.
        QVERIFY(uncut == 0 || set.WholePedigrees());
    }
};

QTEST_GUILESS_MAIN(TestPedigreeAnalysis)
#include "tst_pedigreeanalysis.moc"
