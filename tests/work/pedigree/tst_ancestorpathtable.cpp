// The flat path counts of an ancestor walk against CollectAncestors' own lists, over random pedigrees with
// inbreeding loops and unknown parents, with and without the parents table, with generation limits, and in a
// work buffer or on the heap.

#include "AncestorPathTable.h"
#include "PedigreeWalks.h"
#include "RecordPositionIndex.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <atomic>
#include <vector>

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
