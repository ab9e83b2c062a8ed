// The ways of working out the inbreeding of a walk's records, against each other and against passes over the whole
// pedigree: over the common ancestors wanted only, sire by sire, by columns and by the pass over all sires, and the
// pair's values from the whole-pedigree values; with and without the full-depth inbreeding, bit for bit.

#include "PedigreeAnalysisTestFixture.h"

#include <QHash>
#include <QRandomGenerator>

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
    // Makes every walk take a way while it lives.
    struct CWayForcer
    {
        explicit CWayForcer(EWalkInbreedingWay way, EWalkInbreedingWay* taken = nullptr)
        {
            SetWalkInbreedingWay(way, taken);
        }
        ~CWayForcer() { SetWalkInbreedingWay(EWalkInbreedingWay::Cheaper); }
    };

    // A breed club's herdbook in small: cohorts of 60 births (the first founders), each sire from the last 15 males
    // born in earlier years, each dam from the last 60 females; about 2% unknown sires and 2% unknown dams.
    static QVector<CTestIndividual> DeepWidePedigree(quint32 seed, int cohorts)
    {
        QRandomGenerator random(seed);
        QVector<CTestIndividual> individuals;
        QVector<qint32> males, females;
        for (int cohort = 0; cohort < cohorts; ++cohort) {
            const int maleCount = males.size();
            const int femaleCount = females.size();
            for (int k = 0; k < 60; ++k) {
                qint32 sire = 0;
                qint32 dam = 0;
                if (cohort > 0) {
                    sire = males.at(maleCount - 1 - int(random.bounded(qMin(maleCount, 15))));
                    dam = females.at(femaleCount - 1 - int(random.bounded(qMin(femaleCount, 60))));
                    const quint32 roll = random.bounded(50);
                    if (roll == 0)
                        sire = 0;
                    else if (roll == 1)
                        dam = 0;
                }
                const bool male = random.bounded(2) == 0;
                individuals.append({sire, dam, male ? IndividualMaleGiven : IndividualFemaleGiven,
                                    Day(1 + k % 28, 5, 1950 + cohort), CCmnDate()});
                (male ? males : females).append(individuals.size());
            }
        }
        return individuals;
    }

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

QTEST_GUILESS_MAIN(TestWalkInbreedingWays)
#include "tst_walkinbreedingways.moc"
