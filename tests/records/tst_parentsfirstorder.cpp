#include "DerivedRecords.h"
#include "ParentsFirstOrder.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QtTest>

namespace {

using CParentList = QVector<QPair<qint32, qint32>>;

QVector<CParentsEntry> Entries(const CParentList& list)
{
    QVector<CParentsEntry> entries{CParentsEntry()};
    for (const auto& pair : list)
        entries.append(CParentsEntry{pair.first, pair.second});
    return entries;
}

// Individuals named by letters from A, with the parents given, in a record set of individuals alone.
void BuildIndividuals(CRecordSet& set, const CParentList& list)
{
    set.ClearRecordSet();
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    set.TextIds().append(QString());
    for (int i = 0; i < list.size(); ++i) {
        auto* individual = new CRecordIndividual;
        individual->SetSireNumber(list.at(i).first);
        individual->SetDamNumber(list.at(i).second);
        individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
        set.AppendRecord(individual);
        set.TextIds().append(QString(QChar('A' + i)));
    }
}

QString Names(const CRecordSet& set)
{
    QString names;
    for (int n = 1; n <= set.IndividualCount(); ++n)
        names += set.IndividualIdText(n);
    return names;
}

} // namespace

class TestParentsFirstOrder : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void loops_data();
    void loops();
    void deepPedigreeWithoutRecursion();
    void breakingLoops_data();
    void breakingLoops();
    void breakingManyLoopsInOnePass();
    void putParentsFirst();
    void completeRecordSet();
    void individualBeforeParent();
};

void TestParentsFirstOrder::order_data()
{
    QTest::addColumn<CParentList>("parents");
    QTest::addColumn<QVector<qint32>>("expected");
    QTest::newRow("already parents-first") << CParentList{{0, 0}, {0, 0}, {1, 2}, {3, 2}} << QVector<qint32>{0, 1, 2, 3, 4};
    QTest::newRow("offspring before its parents") << CParentList{{2, 3}, {0, 0}, {0, 0}} << QVector<qint32>{0, 2, 3, 1};
    // Founders keep their order even when the walk meets the dam's line first.
    QTest::newRow("founders in their order") << CParentList{{3, 2}, {0, 0}, {0, 0}} << QVector<qint32>{0, 2, 3, 1};
    // X (sire Z), Y, Z (sire Y): Y, Z, X.
    QTest::newRow("grandparent last") << CParentList{{3, 0}, {0, 0}, {2, 0}} << QVector<qint32>{0, 2, 3, 1};
    QTest::newRow("founder after offspring") << CParentList{{0, 0}, {1, 0}, {0, 0}} << QVector<qint32>{0, 1, 3, 2};
    QTest::newRow("sire's line before dam's") << CParentList{{2, 3}, {5, 0}, {4, 0}, {0, 0}, {0, 0}}
                                              << QVector<qint32>{0, 4, 5, 2, 3, 1};
    QTest::newRow("unknown numbers") << CParentList{{7, 0}, {-1, 1}} << QVector<qint32>{0, 1, 2};
    QTest::newRow("empty") << CParentList{} << QVector<qint32>{0};
}

void TestParentsFirstOrder::order()
{
    QFETCH(CParentList, parents);
    QFETCH(QVector<qint32>, expected);
    const QVector<CParentsEntry> entries = Entries(parents);
    QVector<qint32> order;
    QVector<qint32> loop;
    QVERIFY(ParentsFirstOrder(entries.constData(), parents.size(), order, loop));
    QCOMPARE(order, expected);
    QVERIFY(loop.isEmpty());
}

void TestParentsFirstOrder::loops_data()
{
    QTest::addColumn<CParentList>("parents");
    QTest::addColumn<QString>("error");
    QTest::newRow("own dam") << CParentList{{0, 0}, {0, 2}} << QStringLiteral("'B' is its own ancestor: 'B' -> 'B'");
    QTest::newRow("own sire and dam") << CParentList{{1, 1}} << QStringLiteral("'A' is its own ancestor: 'A' -> 'A'");
    QTest::newRow("two animals") << CParentList{{2, 0}, {1, 0}}
                                 << QStringLiteral("'A' is its own ancestor: 'A' -> 'B' -> 'A'");
    QTest::newRow("loop above the start") << CParentList{{0, 0}, {1, 3}, {4, 0}, {0, 3}}
                                          << QStringLiteral("'C' is its own ancestor: 'C' -> 'D' -> 'C'");
}

// A loop is reported with the identifiers on it; nothing hangs and the record set is left as it was.
void TestParentsFirstOrder::loops()
{
    QFETCH(CParentList, parents);
    QFETCH(QString, error);
    CRecordSet set;
    BuildIndividuals(set, parents);
    const QString before = Names(set);
    QCOMPARE(set.PutParentsFirst(), error);
    QCOMPARE(Names(set), before);
    for (int n = 1; n <= parents.size(); ++n)
        QCOMPARE(set.IndividualRecord(n)->SireNumber(), parents.at(n - 1).first);
}

// A line of descent as long as the herdbook, each animal listed before its sire.
void TestParentsFirstOrder::deepPedigreeWithoutRecursion()
{
    const int n = 200000;
    QVector<CParentsEntry> entries(n + 1);
    for (qint32 i = 1; i < n; ++i)
        entries[i].sire = i + 1;
    QVector<qint32> order;
    QVector<qint32> loop;
    QVERIFY(ParentsFirstOrder(entries.constData(), n, order, loop));
    QCOMPARE(order.size(), n + 1);
    for (qint32 position = 1; position <= n; ++position)
        QCOMPARE(order.at(position), n + 1 - position);
    entries[n].dam = 1;
    QVERIFY(!ParentsFirstOrder(entries.constData(), n, order, loop));
    QCOMPARE(loop.size(), n);
}

void TestParentsFirstOrder::breakingLoops_data()
{
    QTest::addColumn<CParentList>("parents");
    QTest::addColumn<QVector<qint32>>("loops");    // the loops handed over, each followed by 0
    QTest::addColumn<QVector<qint32>>("expected"); // the order after the loops are broken
    // A is its own sire: A becomes a founder, still first among them.
    QTest::newRow("own sire") << CParentList{{1, 0}, {0, 0}, {1, 2}} << QVector<qint32>{1, 0}
                              << QVector<qint32>{0, 1, 2, 3};
    // A and B are each other's sire: found from A, so B loses its parents; then A follows B.
    QTest::newRow("two animals") << CParentList{{2, 0}, {1, 0}} << QVector<qint32>{1, 2, 0}
                                 << QVector<qint32>{0, 2, 1};
    // C's dam link is skipped once its sire closed a loop: the links of a broken individual are gone.
    QTest::newRow("dam after sire") << CParentList{{3, 0}, {0, 0}, {1, 1}} << QVector<qint32>{1, 3, 0}
                                    << QVector<qint32>{0, 2, 3, 1};
    // Two loops in one walk; D, a founder from the start, keeps its place before C.
    QTest::newRow("two loops") << CParentList{{2, 0}, {1, 0}, {3, 4}, {0, 0}} << QVector<qint32>{1, 2, 0, 3, 0}
                               << QVector<qint32>{0, 2, 3, 4, 1};
}

// Each loop is handed over once with its line of descent, the walk goes on in the same pass, and every
// parent that remains comes before its offspring.
void TestParentsFirstOrder::breakingLoops()
{
    QFETCH(CParentList, parents);
    QFETCH(QVector<qint32>, loops);
    QFETCH(QVector<qint32>, expected);
    QVector<CParentsEntry> entries = Entries(parents);
    QVector<qint32> order;
    QVector<qint32> seen;
    QVERIFY(ParentsFirstOrderBreakingLoops(entries.data(), parents.size(), order, [&seen](const CParentLoop& loop) {
        for (qint32 k = 0; k < loop.Size(); ++k)
            seen.append(loop.At(k));
        seen.append(0);
        return true;
    }));
    QCOMPARE(seen, loops);
    QCOMPARE(order, expected);
    QVector<qint32> again;
    QVector<qint32> loop;
    QVERIFY(ParentsFirstOrder(entries.constData(), parents.size(), again, loop));
}

// A thousand loops through one deep line of descent are mended in one walk: each is found without
// searching the stack, and a false answer ends the walk at once.
void TestParentsFirstOrder::breakingManyLoopsInOnePass()
{
    const int n = 100000;
    QVector<CParentsEntry> entries(n + 1);
    for (qint32 i = 1; i < n; ++i)
        entries[i].sire = i + 1;
    for (qint32 i = n - 999; i <= n; ++i)
        entries[i].dam = 1;
    int calls = 0;
    QVector<qint32> order;
    QVERIFY(ParentsFirstOrderBreakingLoops(entries.data(), n, order, [&calls, n](const CParentLoop& loop) {
        ++calls;
        return loop.At(0) == 1 && loop.Size() == loop.Last() && loop.Last() > n - 1000;
    }));
    QCOMPARE(calls, 1000);
    QCOMPARE(order.size(), n + 1);
    QVector<qint32> position(n + 1);
    for (qint32 p = 1; p <= n; ++p)
        position[order.at(p)] = p;
    for (qint32 i = 1; i <= n; ++i) {
        for (qint32 parent : {entries.at(i).sire, entries.at(i).dam}) {
            if (parent)
                QVERIFY(position.at(parent) < position.at(i));
        }
    }
    for (qint32 i = n - 999; i <= n; ++i)
        entries[i].dam = 1;
    calls = 0;
    QVERIFY(!ParentsFirstOrderBreakingLoops(entries.data(), n, order, [&calls](const CParentLoop&) {
        ++calls;
        return false;
    }));
    QCOMPARE(calls, 1);
}

void TestParentsFirstOrder::putParentsFirst()
{
    CRecordSet set;
    // Named c (sire a, dam e), a (sire b), b, d (sire c), e; identifiers A to E.
    BuildIndividuals(set, {{2, 5}, {3, 0}, {0, 0}, {1, 0}, {0, 0}});
    set.SetIdDisplayTexts({QString(), "c", "a", "b", "d", "e"});
    QVERIFY(!set.ParentsBeforeOffspring());
    QCOMPARE(set.PutParentsFirst(), QString());
    QCOMPARE(Names(set), QStringLiteral("beacd"));
    set.ClearIdDisplayTexts();
    QCOMPARE(Names(set), QStringLiteral("CEBAD"));
    QVERIFY(set.ParentsBeforeOffspring());
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(set.IndividualRecord(n)->RecordNumber(), n);
    // b 1, e 2, a 3 (sire b), c 4 (sire a, dam e), d 5 (sire c).
    QCOMPARE(set.SireNumber(3), 1);
    QCOMPARE(set.SireNumber(4), 3);
    QCOMPARE(set.DamNumber(4), 2);
    QCOMPARE(set.SireNumber(5), 4);

    // Once in order, the records stay where they are.
    const CRecord* first = set.IndividualRecord(1);
    set.SetModified(false);
    QCOMPARE(set.PutParentsFirst(), QString());
    QCOMPARE(set.IndividualRecord(1), first);
    QVERIFY(!set.IsModified());
}

// Families and litters follow, numbered in the order of their first member as a build numbers them.
void TestParentsFirstOrder::completeRecordSet()
{
    CreateGlobalTerminology();
    CRecordSet set;
    // D and E (sire A, dam B), A, B, F (sire D, dam C), C.
    BuildIndividuals(set, {{3, 4}, {3, 4}, {0, 0}, {0, 0}, {1, 6}, {0, 0}});
    set.SetIntegerIds(true);
    set.IntIds() = {0, 40, 50, 10, 20, 60, 30};
    set.TextIds().clear();
    QStringList warnings;
    QCOMPARE(BuildDerivedRecords(set, nullptr, warnings), QString());
    DestroyGlobalTerminology();
    QCOMPARE(set.FamilyCount(), 3);
    QCOMPARE(set.PutParentsFirst(), QString());
    QCOMPARE(set.IntIds(), (QVector<qint64>{0, 10, 20, 30, 40, 50, 60}));
    // Families: the founders' (1), A x B (2), D x C (3).
    QCOMPARE(set.IndividualRecord(1)->FamilyNumber(), 1);
    QCOMPARE(set.IndividualRecord(4)->FamilyNumber(), 2);
    QCOMPARE(set.IndividualRecord(6)->FamilyNumber(), 3);
    const CRecordFamily* family = set.FamilyRecord(3);
    QCOMPARE(family->SireNumber(), 4);
    QCOMPARE(family->DamNumber(), 3);
    QCOMPARE(family->OffspringList(OffspringAll).ToVector(), QVector<qint32>{6});
    QCOMPARE(family->SireFamilyNumber(), 2);
    QCOMPARE(family->DamFamilyNumber(), 1);
    QCOMPARE(set.FindFamilyOfParents(1, 2), 2);
    QCOMPARE(set.FindFamilyOfParents(4, 3), 3);
    QCOMPARE(set.IndividualRecord(1)->OffspringList(OffspringAll).ToVector(), (QVector<qint32>{4, 5}));
    QCOMPARE(set.IndividualRecord(1)->FamilyList().ToVector(), QVector<qint32>{2});
    QCOMPARE(set.IndividualRecord(4)->FamilyList().ToVector(), QVector<qint32>{3});
    QCOMPARE(set.FamilyParentsTable().size(), 8);
    QCOMPARE(set.FamilyParentsTable().at(6), 2);
    QVERIFY(set.ParentsBeforeOffspring());
}

void TestParentsFirstOrder::individualBeforeParent()
{
    CRecordSet set;
    BuildIndividuals(set, {{0, 0}, {1, 0}, {0, 0}});
    QCOMPARE(FirstIndividualBeforeParent(set), 0);
    QCOMPARE(IndividualBeforeParentText(set), QString());
    set.IndividualRecord(2)->SetDamNumber(3);
    qint32 parent = 0;
    QCOMPARE(FirstIndividualBeforeParent(set, &parent), 2);
    QCOMPARE(parent, 3);
    QCOMPARE(IndividualBeforeParentText(set), QStringLiteral("'B' is listed before its parent 'C'"));
    set.IndividualRecord(1)->SetSireNumber(1);
    QCOMPARE(IndividualBeforeParentText(set), QStringLiteral("'A' is named as its own parent"));

    // Polled between records over many individuals, with the same answer: the last one names a later parent.
    CParentList many(3000, {0, 0});
    for (int i = 1; i < many.size(); ++i)
        many[i] = {i, 0};
    many.back().second = qint32(many.size());
    CRecordSet large;
    BuildIndividuals(large, many);
    int polls = 0;
    QCOMPARE(FirstIndividualBeforeParent(large, &parent, [&polls] { ++polls; }), qint32(many.size()));
    QCOMPARE(parent, qint32(many.size()));
    QVERIFY(polls >= 3);
}

QTEST_GUILESS_MAIN(TestParentsFirstOrder)
#include "tst_parentsfirstorder.moc"
