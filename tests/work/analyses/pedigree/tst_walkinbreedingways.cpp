// The ways of working out the inbreeding of a walk's records, against each other and against passes over the whole
// pedigree: over the common ancestors wanted only, sire by sire, by columns and by the pass over all sires; with and
// without the full-depth inbreeding, bit for bit.

#include "PedigreeAnalysisTestFixture.h"

#include <QHash>

#include <cstring>

class TestWalkInbreedingWays : public CPedigreeAnalysisTest
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // A caller that wants F but not ancestral F, and says which ancestors it wants, as the work item does, gets the
    // pair's F computed only over the common ancestors of its sire and dam: bit for bit the F of the walk that
    // computes every entry's, and so are the F of the uncut entries; a cut entry's F is that too or left 0.
    // Over random pedigrees with inbreeding loops and unknown parents, with and without the full-depth
    // inbreeding, under limits that cut few or most of the walked records.
    void pairInbreedingEqualsWholeWalk_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wantedEvery"); // records wanted: 0 none, 1 all, 2 the even ones
        for (quint32 seed = 1; seed <= 2; ++seed) {
            for (int limit : {-1, 1, 3, 5, 8})
                QTest::addRow("seed %u, limit %d", seed, limit)
                    << RandomTestPedigree(seed, 300) << limit << int(limit + 3) % 3;
        }
        // Deeper, so that the records whose pedigree the limit cut are most of each walk.
        QTest::newRow("1000 animals, limit 7") << RandomTestPedigree(7, 1000) << 7 << 1;
        QTest::newRow("crossed lines, limit 16") << CrossedLines(60) << 16 << 1;
        QTest::newRow("full-sib line, limit 5") << FullSibLine(40) << 5 << 1;
    }

    void pairInbreedingEqualsWholeWalk()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, wantedEvery);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        SetFullDepthInbreeding(set);
        const CWantedAncestor wanted = WantedEvery(wantedEvery);
        CWorkProgressPacer pacer(nullptr);
        int cutEntriesLeftOut = 0;
        for (bool known : {true, false}) {
            const QVector<double> full = set.FullDepthInbreeding();
            if (!known)
                set.FullDepthInbreeding() = QVector<double>();
            for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
                const CRecordFamily* record = set.FamilyRecord(family);
                const qint32 twin = record->OffspringList(OffspringAll).value(0);
                CPedigreeAnalysis whole;
                CPedigreeAnalysis pair;
                const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                    set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, false, whole);
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true,
                                         false, pair, wanted),
                         outcome);
                if (outcome != EPedigreeAnalysisOutcome::Done)
                    continue;
                const QString where = QStringLiteral("family %1, full-depth F %2").arg(family).arg(known);
                QVERIFY2(std::memcmp(&pair.F.back(), &whole.F.back(), sizeof(double)) == 0, qPrintable(where));
                std::map<qint32, size_t> wholeEntry;
                for (size_t e = 0; e < whole.entries.size(); ++e)
                    wholeEntry[whole.entries[e].node] = e;
                for (size_t e = 0; e + 1 < pair.entries.size(); ++e) {
                    const double want = whole.F[wholeEntry.at(pair.entries[e].node)];
                    const bool same = std::memcmp(&pair.F[e], &want, sizeof(double)) == 0;
                    QVERIFY2(same || (pair.entries[e].occurrences < 0 && pair.F[e] == 0.0),
                             qPrintable(where + QStringLiteral(" record %1").arg(pair.entries[e].node)));
                    cutEntriesLeftOut += same ? 0 : 1;
                }
            }
            set.FullDepthInbreeding() = full;
        }
        // The cut entries whose F the pair's does not depend on were left out somewhere, when any was cut.
        if (limit >= 3 && wantedEvery == 1 && individuals.size() > 100)
            QVERIFY(cutEntriesLeftOut > 0);
    }

    // Without the full-depth inbreeding every walked record's F is computed over the walk: bit for bit what the
    // pass over all sires gives for the walked records, linked as in the walk (parents first), whichever way the
    // walk takes for them: over pedigrees with many sires side by side and inbreeding loops, cut by limits or
    // not, and over lines longer than the contributions stay exact in.
    void walkInbreedingEqualsPassOverAllSires_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("way");
        for (EWalkInbreedingWay way : {EWalkInbreedingWay::Cheaper, EWalkInbreedingWay::SireBySire}) {
            const char* name = way == EWalkInbreedingWay::Cheaper ? "cheaper" : "sire by sire";
            for (int limit : {-1, 4, 9})
                QTest::addRow("1000 animals, limit %d, %s", limit, name) << RandomTestPedigree(11, 1000) << limit << int(way);
            QTest::addRow("deep and wide, limit 6, %s", name) << DeepWidePedigree(5, 24) << 6 << int(way);
            QTest::addRow("crossed lines, no limit, %s", name) << CrossedLines(60) << -1 << int(way);
            QTest::addRow("crossed lines, limit 50, %s", name) << CrossedLines(60) << 50 << int(way);
            QTest::addRow("full-sib line, no limit, %s", name) << FullSibLine(71) << -1 << int(way);
            for (int limit : {-1, 5})
                QTest::addRow("sire to daughters, limit %d, %s", limit, name) << SireToDaughters(20) << limit << int(way);
        }
    }
    void walkInbreedingEqualsPassOverAllSires()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(int, way);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        CWorkProgressPacer pacer(nullptr);
        const CWayForcer forcer{EWalkInbreedingWay(way)};
        int computed = 0;
        for (qint32 family = 1; family <= set.FamilyCount(); family += 3) {
            const CRecordFamily* record = set.FamilyRecord(family);
            CPedigreeAnalysis analysis;
            if (AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(),
                                record->OffspringList(OffspringAll).value(0), true, true,
                                analysis) != EPedigreeAnalysisOutcome::Done)
                continue;
            const size_t count = analysis.entries.size();
            std::vector<CParentsEntry> local(count + 1);
            for (size_t e = 0; e < count; ++e)
                local[e + 1] = {analysis.links[e].sire + 1, analysis.links[e].dam + 1};
            std::vector<double> F(count + 1, 0.0);
            QVERIFY(ComputeAllInbreeding(local.data(), qint32(count), F.data(), nullptr, nullptr, nullptr, nullptr));
            for (size_t e = 0; e < count; ++e) {
                QVERIFY2(std::memcmp(&analysis.F[e], &F[e + 1], sizeof(double)) == 0,
                         qPrintable(QStringLiteral("family %1 record %2").arg(family).arg(analysis.entries[e].node)));
                computed += F[e + 1] > 0.0 ? 1 : 0;
            }
        }
        QVERIFY(computed > 0);
    }

    // Every way of computing the F of a walk that is not traced gives the same bits as the pass over all sires, with
    // or without the full-depth values of the records whose pedigree the limit did not cut: over random deep
    // pedigrees cut by a limit, where the sires side by side share many ancestors or few.
    void walkInbreedingSameEveryWay_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fullDepth");
        for (bool fullDepth : {false, true}) {
            const char* name = fullDepth ? "with full-depth F" : "without full-depth F";
            QTest::addRow("1000 animals, limit 5, %s", name) << RandomTestPedigree(23, 1000) << 5 << fullDepth;
            QTest::addRow("1000 animals, limit 12, %s", name) << RandomTestPedigree(29, 1000) << 12 << fullDepth;
            QTest::addRow("deep and wide, limit 7, %s", name) << DeepWidePedigree(7, 30) << 7 << fullDepth;
            QTest::addRow("deep and wide, limit 12, %s", name) << DeepWidePedigree(13, 30) << 12 << fullDepth;
        }
    }
    void walkInbreedingSameEveryWay()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(int, limit);
        QFETCH(bool, fullDepth);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        if (fullDepth)
            SetFullDepthInbreeding(set);
        CWorkProgressPacer pacer(nullptr);
        const CWantedAncestor everyAncestor = [](qint32) { return true; };
        QHash<int, int> ways;
        for (qint32 family = 1; family <= set.FamilyCount(); family += 5) {
            const CRecordFamily* record = set.FamilyRecord(family);
            const qint32 twin = record->OffspringList(OffspringAll).value(0);
            CPedigreeAnalysis reference;
            EWalkInbreedingWay taken = EWalkInbreedingWay::Cheaper;
            {
                const CWayForcer forcer(EWalkInbreedingWay::AllSires, &taken);
                const EPedigreeAnalysisOutcome outcome = AnalysePedigree(
                    set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, true, reference, everyAncestor);
                if (outcome == EPedigreeAnalysisOutcome::NoParents)
                    continue;
                QCOMPARE(outcome, EPedigreeAnalysisOutcome::Done);
            }
            if (taken != EWalkInbreedingWay::AllSires)
                continue; // traced, or nothing computed
            for (EWalkInbreedingWay way :
                 {EWalkInbreedingWay::Cheaper, EWalkInbreedingWay::Columns, EWalkInbreedingWay::SireBySire}) {
                CPedigreeAnalysis analysis;
                const CWayForcer forcer(way, &taken);
                QCOMPARE(AnalysePedigree(set, pacer, limit, record->SireNumber(), record->DamNumber(), twin, true, true,
                                         analysis, everyAncestor),
                         EPedigreeAnalysisOutcome::Done);
                // Lines too long for the columns keep to the pass over all sires.
                if (way != EWalkInbreedingWay::Cheaper)
                    QVERIFY(taken == way || taken == EWalkInbreedingWay::AllSires);
                ++ways[int(taken)];
                QCOMPARE(analysis.F.size(), reference.F.size());
                QCOMPARE(analysis.ancestralF.size(), reference.ancestralF.size());
                QVERIFY(std::memcmp(analysis.F.data(), reference.F.data(), reference.F.size() * sizeof(double)) == 0);
                QVERIFY(std::memcmp(analysis.ancestralF.data(), reference.ancestralF.data(),
                                    reference.ancestralF.size() * sizeof(double)) == 0);
            }
        }
        QVERIFY(ways.value(int(EWalkInbreedingWay::SireBySire)) > 0);
        QVERIFY(ways.value(int(EWalkInbreedingWay::Columns)) > 0);
    }
};

QTEST_GUILESS_MAIN(TestWalkInbreedingWays)
#include "tst_walkinbreedingways.moc"
