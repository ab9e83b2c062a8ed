// The flat path counts of an ancestor walk against CollectAncestors' own lists, over random pedigrees with
// inbreeding loops and unknown parents, with and without the parents table, with generation limits, and in a
// work buffer or on the heap; and both against a count of their own over the records, where paths saturate and
// where a pedigree loops on itself.

#include "AncestorPathTable.h"
#include "PedigreeWalks.h"
#include "RecordPositionIndex.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <vector>

namespace {

// Per record and generation, the paths through the sire and through the dam: carried generation by generation
// from the records' own parents, saturating, over at most as many generations as there are ancestors plus one.
using CountsByRecord = std::map<qint32, std::map<qint32, QPair<qint64, qint64>>>;
CountsByRecord CountOverRecords(const CRecordSet& set, qint32 limit, qint32 sire, qint32 dam, qint32 ancestors)
{
    CountsByRecord counts;
    const qint32 n = set.IndividualCount();
    const qint32 starts[2] = {sire, dam};
    for (int side = 0; side < 2; ++side) {
        std::map<qint32, qint64> layer;
        if (starts[side] >= 1 && starts[side] <= n)
            layer[starts[side]] = 1;
        for (qint32 generation = 1; !layer.empty(); ++generation) {
            std::map<qint32, qint64> next;
            for (const auto& [record, paths] : layer) {
                QPair<qint64, qint64>& pair = counts[record][generation];
                (side == 0 ? pair.first : pair.second) = paths;
                if ((limit >= 0 && generation >= limit) || generation > ancestors)
                    continue;
                const CRecordIndividual* individual = set.IndividualRecord(record);
                for (qint32 parent : {individual->SireNumber(), individual->DamNumber()}) {
                    if (parent >= 1 && parent <= n)
                        next[parent] = SaturatingAdd(next[parent], paths);
                }
            }
            layer.swap(next);
        }
    }
    return counts;
}

} // namespace

class tst_AncestorPathTable : public QObject
{
    Q_OBJECT

private slots:
    void equalsCollectAncestors_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("parentsTable");
        QTest::addColumn<bool>("buffer");
        for (quint32 seed = 1; seed <= 3; ++seed) {
            for (int limit : {-1, 0, 1, 3, 6}) {
                for (bool table : {true, false})
                    QTest::addRow("seed %u, limit %d, %s", seed, limit, table ? "parents table" : "records")
                        << seed << limit << table << (seed != 2);
            }
        }
    }
    // Every family's pair: the same generations and counts for every ancestor; the counts of one ancestor
    // copied over another's leave nothing of the other behind.
    void equalsCollectAncestors()
    {
        QFETCH(quint32, seed);
        QFETCH(int, limit);
        QFETCH(bool, parentsTable);
        QFETCH(bool, buffer);
        std::vector<double> memory(buffer ? 1 << 16 : 0);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(seed, 250)).isEmpty());
        if (parentsTable)
            set.BuildParentsTable();
        else
            set.ResetParentsTable();
        QCOMPARE(set.ParentsTable().size() == set.IndividualCount() + 1, parentsTable);
        CWorkProgressPacer pacer(nullptr);
        AncestorGenerationCounts copied;
        for (qint32 family = 1; family <= set.FamilyCount(); ++family) {
            const qint32 sire = set.FamilyRecord(family)->SireNumber();
            const qint32 dam = set.FamilyRecord(family)->DamNumber();
            RecordPositionIndex map(set, set.IndividualCount());
            QVector<AncestorGenerationCounts> paths;
            QVector<qint32> ancestors;
            QVERIFY(CollectAncestors(set, pacer, limit, sire, dam, &paths, &ancestors, map));
            CAncestorPathTable table;
            WorkBufferArena arena(memory.data(), memory.size() * 8);
            // Whatever the buffer held before reads as no paths.
            std::fill(memory.begin(), memory.end(), 1e300);
            QVERIFY(table.Count(set, pacer, limit, sire, dam, ancestors, map, arena));
            QCOMPARE(arena.UsedBytes() > 0, buffer && !ancestors.isEmpty());
            // Youngest first and back, so that short lists follow long ones.
            for (int pass = 0; pass < 2; ++pass) {
                for (int k = 0; k < ancestors.size(); ++k) {
                    const int at = pass == 0 ? ancestors.size() - 1 - k : k;
                    const AncestorGenerationCounts& want = paths.at(at);
                    table.CopyTo(at, copied);
                    const QString where = QStringLiteral("family %1, ancestor %2").arg(family).arg(ancestors.at(at));
                    QVERIFY2(copied.firstGeneration == want.firstGeneration, qPrintable(where));
                    QVERIFY2(copied.lastGeneration == want.lastGeneration, qPrintable(where));
                    QVERIFY2(copied.firstGeneration >= 1, qPrintable(where));
                    for (int g = 0; g < qMax(copied.counts.size(), want.counts.size()); ++g) {
                        const QPair<qint64, qint64> none;
                        QVERIFY2(copied.counts.value(g, none) == want.counts.value(g, none),
                                 qPrintable(where + QStringLiteral(", generation %1").arg(g)));
                    }
                }
            }
        }
    }

    void equalCountOverRecords_data()
    {
        QTest::addColumn<QVector<CTestIndividual>>("individuals");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("parentsTable");
        QTest::addColumn<bool>("saturated");
        for (bool table : {true, false}) {
            const char* parents = table ? "parents table" : "records";
            for (int limit : {-1, 0, 2, 5})
                QTest::addRow("random, limit %d, %s", limit, parents)
                    << RandomTestPedigree(7, 300) << false << limit << table << false;
            // 2^69 paths to the founders.
            QTest::addRow("full sibs, %s", parents) << FullSibLine(71) << false << -1 << table << true;
            QTest::addRow("full sibs, limit 64, %s", parents) << FullSibLine(71) << false << 64 << table << false;
            // The first founder's sire is the youngest male: the paths go round until the guard stops them.
            QTest::addRow("loop, %s", parents) << FullSibLine(6) << true << -1 << table << false;
        }
    }
    // Every family's pair, or the youngest pair, counted both ways: the counts over the records, bit for bit.
    void equalCountOverRecords()
    {
        QFETCH(QVector<CTestIndividual>, individuals);
        QFETCH(bool, loop);
        QFETCH(int, limit);
        QFETCH(bool, parentsTable);
        QFETCH(bool, saturated);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
        const qint32 n = set.IndividualCount();
        if (loop)
            set.IndividualRecord(1)->SetSireNumber(n - 1);
        if (parentsTable)
            set.BuildParentsTable();
        else
            set.ResetParentsTable();
        QVector<QPair<qint32, qint32>> pairs{{n - 1, n}};
        for (qint32 family = 1; family <= set.FamilyCount() && !loop; ++family)
            pairs.append({set.FamilyRecord(family)->SireNumber(), set.FamilyRecord(family)->DamNumber()});
        CWorkProgressPacer pacer(nullptr);
        bool sawMax = false;
        for (const auto& [sire, dam] : qAsConst(pairs)) {
            RecordPositionIndex map(set, n);
            QVector<AncestorGenerationCounts> paths;
            QVector<qint32> ancestors;
            QVERIFY(CollectAncestors(set, pacer, limit, sire, dam, &paths, &ancestors, map));
            CAncestorPathTable table;
            WorkBufferArena arena(nullptr, 0);
            QVERIFY(table.Count(set, pacer, limit, sire, dam, ancestors, map, arena));
            CountsByRecord want = CountOverRecords(set, limit, sire, dam, ancestors.size());
            QCOMPARE(qint32(want.size()), ancestors.size());
            // Round the loop up to one generation more than there are ancestors.
            if (loop) {
                qint32 deepest = 0;
                for (const auto& byRecord : want)
                    deepest = qMax(deepest, byRecord.second.rbegin()->first);
                QCOMPARE(deepest, ancestors.size() + 1);
            }
            AncestorGenerationCounts copied;
            for (int k = 0; k < ancestors.size(); ++k) {
                const std::map<qint32, QPair<qint64, qint64>>& byGeneration = want[ancestors.at(k)];
                table.CopyTo(k, copied);
                const QString where =
                    QStringLiteral("pair %1 %2, ancestor %3").arg(sire).arg(dam).arg(ancestors.at(k));
                for (const AncestorGenerationCounts& got : {paths.at(k), copied}) {
                    QVERIFY2(got.firstGeneration == byGeneration.begin()->first, qPrintable(where));
                    QVERIFY2(got.lastGeneration == byGeneration.rbegin()->first, qPrintable(where));
                    for (qint32 g = 0; g < got.counts.size(); ++g) {
                        const auto at = byGeneration.find(g);
                        const QPair<qint64, qint64> expected =
                            at == byGeneration.end() ? QPair<qint64, qint64>() : at->second;
                        QVERIFY2(got.counts.at(g) == expected,
                                 qPrintable(where + QStringLiteral(", generation %1").arg(g)));
                        sawMax = sawMax || expected.first == PathCountMax;
                    }
                }
            }
        }
        QCOMPARE(sawMax, saturated);
    }

    // No ancestors, one parent only, and a stopped walk.
    void edges()
    {
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(4, 120)).isEmpty());
        CWorkProgressPacer pacer(nullptr);
        CAncestorPathTable table;
        RecordPositionIndex map(set, set.IndividualCount());
        WorkBufferArena arena(nullptr, 0);
        QVERIFY(table.Count(set, pacer, -1, 0, 0, {}, map, arena));
        // The youngest known dam alone: every path through the dam, none through the sire.
        qint32 dam = 0;
        for (qint32 r = set.IndividualCount(); r >= 1 && dam == 0; --r)
            dam = set.IndividualRecord(r)->DamNumber();
        QVERIFY(dam > 0);
        QVector<AncestorGenerationCounts> paths;
        QVector<qint32> ancestors;
        QVERIFY(CollectAncestors(set, pacer, -1, 0, dam, &paths, &ancestors, map));
        QVERIFY(table.Count(set, pacer, -1, 0, dam, ancestors, map, arena));
        AncestorGenerationCounts copied;
        for (int k = 0; k < ancestors.size(); ++k) {
            table.CopyTo(k, copied);
            for (int g = copied.firstGeneration; g <= copied.lastGeneration; ++g) {
                QCOMPARE(copied.counts.at(g).first, qint64(0));
                QCOMPARE(copied.counts.at(g).second, paths.at(k).counts.at(g).second);
            }
        }
        table.CopyTo(0, copied);
        QCOMPARE(copied.firstGeneration, 1);
        QCOMPARE(copied.counts.at(1).second, qint64(1));
        std::atomic<bool> stop{true};
        CWorkProgressPacer stopped(nullptr, nullptr, &stop);
        QVERIFY(!table.Count(set, stopped, -1, 0, dam, ancestors, map, arena));
    }
};

QTEST_GUILESS_MAIN(tst_AncestorPathTable)
#include "tst_ancestorpathtable.moc"
