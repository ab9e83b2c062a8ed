// The general relations: every task's relatives with their relationships on a hand pedigree, the pruned
// searches against a walk of every path on random pedigrees with loops, and the listings of one and several
// individuals with their merge in the request's order.

#include "RelativesTestFixture.h"

#include "GeneralRelations.h"
#include "RecordAnalyses.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QtTest>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

namespace {

// Checks the search for relatives and the listings built on it at three levels. Search calls
// FindGeneralRelations directly and writes each hit as text, which is compared with hand-worked
// lists and with COracle, a plain recursive walk that must give the same records, relationships
// and order. The listing tests send requests through the engine's queue and compare whole rows,
// for one individual and for several merged. The last test drives state and steps by hand on four
// threads. Throughout, the order of the rows is part of the expected result, so the walks take the
// sire's side before the dam's.
QString RelationText(qint32 record, const Relationship& r)
{
    return QStringLiteral("%1:%2,%3,%4,%5").arg(record).arg(r.firstCount).arg(r.secondCount).arg(r.kind).arg(r.flags);
}

// The two vectors filled by the search run in parallel: entry k of one belongs to entry k of the
// other. Nothing here can ask the pacer to stop, so a search that ends early returns the text
// "stopped", which matches no expected list and fails the comparison.
QStringList Search(const CRecordSet& set, ETask task, qint32 subject, qint32 generations)
{
    CWorkProgressPacer pacer(nullptr);
    QVector<Relationship> relationships;
    QVector<qint32> records;
    RecordPositionIndex index(set, set.IndividualCount());
    if (!FindGeneralRelations(pacer, generations, set, task, subject, relationships, records, index))
        return {QStringLiteral("stopped")};
    QStringList texts;
    for (int k = 0; k < records.size(); ++k)
        texts << RelationText(records.at(k), relationships.at(k));
    return texts;
}

// Every path walked as written, without skipping anything met before.
class COracle
{
public:
    // Only a reference to the set is kept, so it must outlive the oracle. An oracle serves one
    // Run: the records found stay in its members and would mix with those of a second task.
    COracle(const CRecordSet& set, qint32 subject, qint32 generations)
        : set(set), subject(subject), generations(generations)
    {
    }

    // Turns a task into walks. The mask bits are 1 for the ancestors, 2 for their siblings, 4 for
    // the descendants of those siblings, 8 for half and 16 for full siblings only, 32 to leave out
    // the dam's side and 64 to leave out the sire's. So 66 = 64 + 2 finds maternal uncles and
    // aunts, and 20 = 16 + 4 full cousins. Any other task finds nothing.
    QStringList Run(quint32 task)
    {
        switch (task) {
        case 0x22000000: Nephews(0); break;
        case 0x24000000: Nephews(8); break;
        case 0x26000000: Nephews(16); break;
        case 0x28000000: Line(2, 0); break;
        case 0x2A000000: Line(66, 0); break;
        case 0x2C000000: Line(34, 0); break;
        case 0x2E000000: Line(10, 0); break;
        case 0x30000000: Line(18, 0); break;
        case 0x32000000: Line(4, 0); break;
        case 0x34000000: Line(68, 0); break;
        case 0x36000000: Line(36, 0); break;
        case 0x38000000: Line(12, 0); break;
        case 0x3A000000: Line(20, 0); break;
        // All relatives come in a fixed order: siblings, their descendants, own descendants, then
        // the ancestors with their collateral lines. As ties keep what was found first, another
        // order would change both the list and some relationships.
        case 0x3C000000:
            for (qint32 s : set.CollectOffspringOfParents(subject))
                Add(s, 1, 1, Kind(subject, s), 0);
            Nephews(0);
            // Own descendants count as one up and start at two down, so a child is 1,2 like a
            // nephew; the collateral flag, 4, is what tells them apart.
            Walk(subject, 1, 2, 0, generations, 0, 0, 1);
            Line(7, generations);
            break;
        default: break;
        }
        QStringList texts;
        // The list follows the order of discovery, since the hash has no order to rely on.
        for (int k = 0; k < order.size(); ++k)
            texts << RelationText(order.at(k), found.value(order.at(k)));
        return texts;
    }

private:
    const CRecordIndividual& I(qint32 r) const { return *set.IndividualRecord(r); }
    // Gives 2 when both parents agree, 1 when only some do, and 0 as soon as one of the four
    // parents is unknown. It expects two animals already known to share a parent, because it does
    // not check for that.
    int Kind(qint32 a, qint32 b) const
    {
        if (!I(a).SireNumber() || !I(a).DamNumber() || !I(b).SireNumber() || !I(b).DamNumber())
            return 0;
        return I(a).SireNumber() == I(b).SireNumber() && I(a).DamNumber() == I(b).DamNumber() ? 2 : 1;
    }
    // Kind 0 passes only when neither filter bit is set, so a sibling with an unknown parent
    // counts as neither half nor full.
    bool Passes(quint32 mask, int kind) const { return !((mask & 16) && kind != 2) && !((mask & 8) && kind != 1); }
    // Keeps one relationship per record. A later path replaces it only when up + down is strictly
    // smaller, and the record keeps its place in the order. From 16, record 11 is first met as 3,2
    // through 10 and 6, then becomes 2,1 as the full brother of the dam 13, still listed right
    // after 6.
    void Add(qint32 r, qint32 up, qint32 down, int kind, int flags)
    {
        const quint32 f = I(r).Flags();
        Relationship value;
        value.firstCount = up;
        value.secondCount = down;
        value.kind = kind;
        // The sex bits of the record become 1 for male and 2 for female, added to the flags of the
        // path; with neither known, nothing is added.
        value.flags = flags | ((f & 5) ? 1 : ((f & 10) ? 2 : 0));
        if (!found.contains(r)) {
            order.append(r);
            found.insert(r, value);
        } else if (up + down < found[r].firstCount + found[r].secondCount) {
            found[r] = value;
        }
    }
    // Adds the descendants of parent, where depth 1 is its children. Down is depth + 1 because
    // parent itself is one step below the common ancestor. A negative limit goes to the end of
    // each line.
    void Walk(qint32 parent, qint32 up, int kind, int flags, qint32 limit, qint32 x1, qint32 x2, qint32 depth)
    {
        for (qint32 child : I(parent).OffspringList(OffspringAll)) {
            // Called from Ancestor, x1 and x2 are the subject's parents: skipping them with all
            // below keeps the subject and its own descendants out of the cousins. The value 0
            // skips nobody, since no record has that number.
            if (child == x1 || child == x2)
                continue;
            Add(child, up, depth + 1, kind, flags);
            // The child is added before the limit is tested, so limits 0 and 1 both give exactly
            // one generation.
            if (limit < 0 || depth < limit)
                Walk(child, up, kind, flags, limit, x1, x2, depth + 1);
        }
    }
    void Nephews(quint32 mask)
    {
        for (qint32 s : set.CollectOffspringOfParents(subject)) {
            const int kind = Kind(subject, s);
            if (Passes(mask, kind))
                Walk(s, 1, kind, 4, generations, 0, 0, 1);
        }
    }
    // Handles the ancestor r in generation g, then its parents. Up is g + 1 and down is 1, so a
    // parent is 2,1 and a grandparent 3,1. The siblings of r have the same counts but carry the
    // collateral flag.
    void Ancestor(qint32 r, qint32 g, quint32 mask, qint32 extra)
    {
        if (mask & 1)
            Add(r, g + 1, 1, 2, 0);
        for (qint32 s : set.CollectOffspringOfParents(r)) {
            const int kind = Kind(r, s);
            if (!Passes(mask, kind))
                continue;
            if (mask & 2)
                Add(s, g + 1, 1, kind, 4);
            // With extra 0 the walk goes g generations below the sibling: from a parent only to
            // first cousins, from a grandparent one generation further. A negative extra removes
            // the limit, otherwise extra generations are added to g.
            if (mask & 4)
                Walk(s, g + 1, kind, 0, extra < 0 ? -1 : g + extra, I(subject).SireNumber(), I(subject).DamNumber(), 1);
        }
        // Tested after r has been handled, so the parents are looked at even when generations is
        // 0. A negative value climbs until the parents are unknown.
        if (generations >= 0 && g >= generations)
            return;
        if (I(r).SireNumber())
            Ancestor(I(r).SireNumber(), g + 1, mask, extra);
        if (I(r).DamNumber())
            Ancestor(I(r).DamNumber(), g + 1, mask, extra);
    }
    // Starts with the parents as generation 1. Each side is entered only if its mask bit allows it
    // and the parent is known.
    void Line(quint32 mask, qint32 extra)
    {
        if (!(mask & 64) && I(subject).SireNumber())
            Ancestor(I(subject).SireNumber(), 1, mask, extra);
        if (!(mask & 32) && I(subject).DamNumber())
            Ancestor(I(subject).DamNumber(), 1, mask, extra);
    }

    const CRecordSet& set;
    qint32 subject;
    qint32 generations;
    // Holds the records in the order first met; found holds the best relationship of each.
    QVector<qint32> order;
    QHash<qint32, Relationship> found;
};

const quint32 M = IndividualMaleGiven;
const quint32 F = IndividualFemaleGiven;

// Founders 1 (M), 2, 3 (M), 4, 5 (M); 6 (M) and 7 full siblings of 1 x 2, 8 (M) and 9 of 3 x 4, 10 (M) their
// half brother of 5 x 2; 11 (M) and 13 of 6 x 9 and 12 of 8 x 7 are double first cousins; 14 (M) of 10 and an
// unknown dam; 15 (M) of 11 x 12 and 16 of 14 x 13. 6 and 7, 11 and 13, 15 and 16 share birth dates.
QVector<CTestIndividual> HandPedigree()
{
    // The position in the list is the record number, counted from 1, and 0 stands for an unknown
    // parent. Adding an animal in the middle would shift the numbers in all expected rows.
    const CCmnDate founders = Day(1, 1, 2000);
    return {{0, 0, M, founders, {}},
            {0, 0, F, founders, {}},
            {0, 0, M, founders, {}},
            {0, 0, F, founders, {}},
            {0, 0, M, founders, {}},
            {1, 2, M, Day(1, 1, 2001), {}},
            {1, 2, F, Day(1, 1, 2001), {}},
            {3, 4, M, Day(1, 2, 2001), {}},
            {3, 4, F, Day(1, 2, 2001), {}},
            {5, 2, M, Day(1, 6, 2001), {}},
            {6, 9, M, Day(1, 1, 2003), {}},
            {8, 7, F, Day(1, 2, 2003), {}},
            {6, 9, F, Day(1, 1, 2003), {}},
            {10, 0, M, Day(1, 6, 2003), {}},
            {11, 12, M, Day(1, 1, 2005), {}},
            {14, 13, F, Day(1, 1, 2005), {}}};
}

// The rows with each relationship by its name.
QStringList NamedRows(const CTypedRecordGroup& group)
{
    // The relationship columns hold packed 64-bit values, which would otherwise print as plain
    // numbers.
    return Rows(group, ELongCells::RelationshipNames);
}

} // namespace

class TestGeneralRelations : public QObject
{
    Q_OBJECT

private slots:
    // The analyses are registered once, before any test asks for one. The terminology is made anew
    // for every test function and data row.
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // (record: up, down, kind, flags) in search order; flags 1 male, 2 female, 4 collateral.
    void handPedigree_data()
    {
        QTest::addColumn<quint32>("task");
        QTest::addColumn<int>("subject");
        QTest::addColumn<int>("generations");
        QTest::addColumn<QStringList>("found");
        // 7 is out of 1 x 2, so 6 shares both parents and comes first; 10 shares only the dam 2
        // and follows as kind 1.
        QTest::newRow("sibs all: full, then half through the dam")
            << 0x16000000u << 7 << 1 << QStringList{"6:1,1,2,1", "10:1,1,1,1"};
        QTest::newRow("sibs half") << 0x18000000u << 7 << 1 << QStringList{"10:1,1,1,1"};
        QTest::newRow("sibs full") << 0x1A000000u << 7 << 1 << QStringList{"6:1,1,2,1"};
        QTest::newRow("full sibs need both parents") << 0x1A000000u << 14 << 1 << QStringList{};
        QTest::newRow("litter mates") << 0x1C000000u << 11 << 1 << QStringList{"13:1,1,2,2"};
        QTest::newRow("litter mates need both parents") << 0x1C000000u << 14 << 1 << QStringList{};
        QTest::newRow("sire's offspring: kind by dams") << 0x1E000000u << 7 << 1 << QStringList{"6:1,1,2,1"};
        QTest::newRow("dam's offspring: kind by sires")
            << 0x20000000u << 7 << 1 << QStringList{"6:1,1,2,1", "10:1,1,1,1"};
        QTest::newRow("no parents, no siblings") << 0x16000000u << 1 << 1 << QStringList{};
        // 12 and then 15 descend from the full sister 7, 14 and 16 from the half brother 10. Each
        // keeps the kind of the sibling it descends from, and 4 is added to its sex: 6 for a
        // female, 5 for a male.
        QTest::newRow("nephews all generations")
            << 0x22000000u << 6 << -1 << QStringList{"12:1,2,2,6", "15:1,3,2,5", "14:1,2,1,5", "16:1,3,1,6"};
        QTest::newRow("nephews one generation") << 0x22000000u << 6 << 1 << QStringList{"12:1,2,2,6", "14:1,2,1,5"};
        QTest::newRow("half nephews") << 0x24000000u << 6 << -1 << QStringList{"14:1,2,1,5", "16:1,3,1,6"};
        QTest::newRow("full nephews") << 0x26000000u << 6 << 1 << QStringList{"12:1,2,2,6"};
        QTest::newRow("uncles and aunts, one generation")
            << 0x28000000u << 11 << 1 << QStringList{"7:2,1,2,6", "10:2,1,1,5", "8:2,1,2,5"};
        QTest::newRow("maternal uncles") << 0x2A000000u << 11 << 1 << QStringList{"8:2,1,2,5"};
        QTest::newRow("paternal uncles and aunts") << 0x2C000000u << 11 << 1 << QStringList{"7:2,1,2,6", "10:2,1,1,5"};
        QTest::newRow("half uncles") << 0x2E000000u << 11 << 1 << QStringList{"10:2,1,1,5"};
        QTest::newRow("full uncles and aunts") << 0x30000000u << 11 << 1 << QStringList{"7:2,1,2,6", "8:2,1,2,5"};
        // 7 and 10 are met through the sire's sire 6. The dam's side comes later and meets 10
        // again through 7, also at 3,1, so its entry and place stay as they were.
        QTest::newRow("great uncles and aunts: the tie keeps the first")
            << 0x28000000u << 15 << 2
            << QStringList{"13:2,1,2,6", "7:3,1,2,6", "10:3,1,1,5", "8:3,1,2,5", "9:3,1,2,6", "6:3,1,2,5"};
        // 12 is reached through 7, the sister of the sire, and through 8, the brother of the dam,
        // both times at 2,2.
        QTest::newRow("double first cousin listed once")
            << 0x32000000u << 11 << 1 << QStringList{"12:2,2,2,2", "14:2,2,1,1"};
        QTest::newRow("maternal cousins") << 0x34000000u << 11 << 1 << QStringList{"12:2,2,2,2"};
        QTest::newRow("paternal cousins") << 0x36000000u << 11 << 1 << QStringList{"12:2,2,2,2", "14:2,2,1,1"};
        QTest::newRow("half cousins") << 0x38000000u << 11 << 1 << QStringList{"14:2,2,1,1"};
        QTest::newRow("full cousins") << 0x3A000000u << 11 << 1 << QStringList{"12:2,2,2,2"};
        // No limit on the generations lets the search climb further but does not lengthen the
        // cousin lines: 15, a child of 11 and 12, is not listed.
        QTest::newRow("cousins of a subject without a dam: no cousin's descendants")
            << 0x32000000u << 14 << -1 << QStringList{"11:2,2,1,1", "13:2,2,1,2", "12:2,2,1,2"};
        QTest::newRow("all relatives of a founder: descendants only")
            << 0x3C000000u << 1 << -1
            << QStringList{"6:1,2,2,1", "11:1,3,2,1", "15:1,4,2,1", "13:1,3,2,2", "16:1,4,2,2", "7:1,2,2,2",
                           "12:1,3,2,2"};
        QTest::newRow("all relatives, unknown dam")
            << 0x3C000000u << 14 << -1
            << QStringList{"16:1,2,2,2", "10:2,1,2,1", "6:2,1,1,5", "11:2,2,1,1", "15:2,3,1,1", "13:2,2,1,2",
                           "7:2,1,1,6", "12:2,2,1,2", "5:3,1,2,1", "2:3,1,2,2"};
        // 15 is first met as 3,3 below 6 and then as 2,2 below 11, the dam's brother, so 4
        // replaces 6. For 7 both sides give 3,1, so the half relationship found first on the
        // sire's side stays.
        QTest::newRow("all relatives: smaller sums replace, ties keep the first")
            << 0x3C000000u << 16 << -1
            << QStringList{"14:2,1,2,1", "10:3,1,2,1", "6:3,1,1,5", "11:2,1,2,5", "15:2,2,2,1",
                           "7:3,1,1,6", "12:3,2,1,2", "5:4,1,2,1", "2:4,1,2,2", "13:2,1,2,2",
                           "1:4,1,2,1", "9:3,1,2,2", "8:3,1,2,5", "3:4,1,2,1", "4:4,1,2,2"};
        // A task number with something in its low bits is not taken for the task it is near to.
        QTest::newRow("low bits find nothing") << 0x16000002u << 7 << 1 << QStringList{};
        QTest::newRow("another analysis finds nothing") << 0x14000000u << 7 << 1 << QStringList{};
    }
    void handPedigree()
    {
        QFETCH(quint32, task);
        QFETCH(int, subject);
        QFETCH(int, generations);
        QFETCH(QStringList, found);
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, HandPedigree()));
        QCOMPARE(Search(set, ETask(task), subject, generations), found);
    }

    // Skipping what was met before changes nothing: lists, relationships and order equal a walk of every path.
    void prunedEqualsEveryPath_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("generations");
        QTest::addColumn<int>("size");
        for (quint32 seed : {3u, 17u, 29u}) {
            for (int generations : {-1, 0, 2, 4})
                QTest::addRow("seed %u, generations %d", seed, generations) << seed << generations << 90;
        }
        // Deeper loops, where walks without a limit pass over what earlier ones covered.
        for (quint32 seed : {5u, 41u})
            QTest::addRow("seed %u, 140 animals, all generations", seed) << seed << -1 << 140;
    }
    void prunedEqualsEveryPath()
    {
        QFETCH(quint32, seed);
        QFETCH(int, generations);
        QFETCH(int, size);
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, RandomTestPedigree(seed, size)));
        // Adds up what was found, so that the final check fails if the comparisons only matched
        // empty lists.
        int relatives = 0;
        // The subjects come from the end and the middle of the pedigree: with 90 animals 90, 75,
        // 60 and 45, which gives them ancestors in varying numbers.
        for (qint32 subject : {size, size - 15, size - 30, size / 2}) {
            // Steps through the 14 tasks that the oracle knows. The sibling tasks, numbered below
            // these, are checked on the hand pedigree alone.
            for (quint32 task = 0x22000000; task <= 0x3C000000; task += 0x02000000) {
                const QStringList expected = COracle(set, subject, generations).Run(task);
                QCOMPARE(Search(set, ETask(task), subject, generations), expected);
                relatives += expected.size();
            }
        }
        QVERIFY(relatives > 100);
    }

    void stopsOnTheFlag()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, RandomTestPedigree(3, 200)));
        // The flag is up before the search begins, and the poll lets the pacer see it at once, so
        // the result does not depend on how soon the search itself would look.
        std::atomic<bool> stop{true};
        CWorkProgressPacer pacer(nullptr, &stop, &stop);
        pacer.PollNow(0);
        QVector<Relationship> relationships;
        QVector<qint32> records;
        RecordPositionIndex index(set, set.IndividualCount());
        QVERIFY(!FindGeneralRelations(pacer, -1, set, ETask(0x3C000000), 200, relationships, records, index));
    }

    // One individual: row numbers, relationships by name, and the other parent of the sibling tasks.
    void singleListing_data()
    {
        // The heading has three cases: a null string means that there is no other parent column,
        // an empty one a column without a heading, and "sire" or "dam" a column headed by that
        // word.
        QTest::addColumn<quint32>("task");
        QTest::addColumn<int>("subject");
        QTest::addColumn<CParameterMap>("parameters");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("otherHeading");
        // The cells are record, row number, relationship and other parent. 10 shares the dam 2
        // with 7, so its other parent is its sire 5.
        QTest::newRow("sibs: a full sibling's other parent is 0, a half sibling's is its sire")
            << 0x16000000u << 7 << CParameterMap{} << QStringList{"6 1 Full Brother 0", "10 2 Half Brother 5"}
            << "";
        QTest::newRow("dam's offspring under the sire word")
            << 0x20000000u << 7 << CParameterMap{} << QStringList{"6 1 Full Brother 0", "10 2 Half Brother 5"}
            << "sire";
        QTest::newRow("sire's offspring under the dam word")
            << 0x1E000000u << 11 << CParameterMap{} << QStringList{"13 1 Full Sister 0"} << "dam";
        QTest::newRow("full sibs have no other parent column")
            << 0x1A000000u << 7 << CParameterMap{} << QStringList{"6 1 Full Brother"} << QString();
        // Males are left out before the rows are numbered, so the numbers run from 1 to 5 without
        // gaps and the order of the search is kept.
        QTest::newRow("females only, numbered as kept")
            << 0x3C000000u << 14 << CParameterMap{{"GENERATIONS", -1}, {"SEXSELECT", 2}}
            << QStringList{"16 1 Daughter", "13 2 Half 1st Cousin", "7 3 Half Aunt", "12 4 Half 1st Cousin",
                           "2 5 Grandmother"}
            << QString();
    }
    void singleListing()
    {
        QFETCH(quint32, task);
        QFETCH(int, subject);
        QFETCH(CParameterMap, parameters);
        QFETCH(QStringList, rows);
        QFETCH(QString, otherHeading);
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, HandPedigree()));
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeIndividual, ETask(task), Request({subject}, parameters));
        QVERIFY(group);
        QCOMPARE(NamedRows(*group), rows);
        const int other = group->columns->IndexOfCode(ResultOtherParentCode);
        // isNull tells the null string from the empty one, which isEmpty would not.
        QCOMPARE(other >= 0, !otherHeading.isNull());
        if (other >= 0) {
            const QString heading = group->columns->DefinitionAt(other).heading;
            if (otherHeading == QLatin1String("sire"))
                QCOMPARE(heading, TermWord(TermSire));
            else if (otherHeading == QLatin1String("dam"))
                QCOMPARE(heading, TermWord(TermDam));
            else
                QVERIFY(heading.isEmpty());
        }
        QCOMPARE(PropertyDisplayFormatAt(*group->columns, group->columns->IndexOfCode(ResultRelationshipCode)),
                 quint8(PropertyFormatRelationship));
    }

    // A record type without relatives still answers with a group, only without rows, so callers
    // need not handle a null result for it.
    void otherRecordTypesHaveNoRelatives()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, HandPedigree()));
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeFamily, TaskGeneralRelationsFirst, Request({1}));
        QVERIFY(group);
        QCOMPARE(group->group.Count(), 0);
    }

    void mergeEntries()
    {
        const auto rel = [](qint32 up, qint32 down, int kind, int flags) {
            Relationship r;
            r.firstCount = up;
            r.secondCount = down;
            r.kind = kind;
            r.flags = flags;
            return r;
        };
        // Starts an entry with 11 as both closest and furthest, then adds the others in turn. An
        // equal relationship from 12 raises both counts and leaves 11 in place, so the first
        // subject wins a tie.
        MergedRelationshipEntry entry = NewRelationshipEntry(11, rel(2, 2, 2, 1));
        MergeRelationshipEntry(entry, 12, rel(2, 2, 2, 1));
        QCOMPARE(entry.subjects, 2);
        QCOMPARE(entry.closestSubject, 11);
        QCOMPARE(entry.closestCount, 2);
        QCOMPARE(entry.furthestSubject, 11);
        QCOMPARE(entry.furthestCount, 2);
        // 1,1 is closer than 2,2, so 13 takes over the closest end with a new count of 1, while
        // the furthest end keeps its two.
        MergeRelationshipEntry(entry, 13, rel(1, 1, 1, 1));
        QCOMPARE(entry.closestSubject, 13);
        QCOMPARE(entry.closestCount, 1);
        QCOMPARE(entry.furthestCount, 2);
        // 3,2 is further than anything before, so only the furthest end changes hands. The number
        // of subjects has gone up with each merge, whichever end it touched.
        MergeRelationshipEntry(entry, 14, rel(3, 2, 0, 1));
        QCOMPARE(entry.furthestSubject, 14);
        QCOMPARE(entry.furthestCount, 1);
        QCOMPARE(entry.subjects, 4);
    }

    // Several individuals: times seen, closest and furthest with their subjects and counts.
    void multipleListing()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, HandPedigree()));
        // Cousins of 11 and of 13 (full siblings): 12 and 14 are found from both at equal relationships; of 14:
        // 11, 13 and 12, the last as a half cousin.
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeIndividual, ETask(0x32000000), Request({11, 13, 14}, {{"GENERATIONS", -1}}));
        QVERIFY(group);
        // Each row reads record, row number, times seen, then relationship, subject and count for
        // the closest and again for the furthest. 12 is a full cousin of 11 and 13 and a half
        // cousin of 14, all at 2,2: with equal counts full ranks closer than half. Where all
        // relationships are equal, as for 14, both ends show the same subject and count.
        QCOMPARE(NamedRows(*group),
                 (QStringList{"12 1 3 Full 1st Cousin 11 2 Half 1st Cousin 14 1",
                              "14 2 2 Half 1st Cousin 11 2 Half 1st Cousin 11 2",
                              "11 3 1 Half 1st Cousin 14 1 Half 1st Cousin 14 1",
                              "13 4 1 Half 1st Cousin 14 1 Half 1st Cousin 14 1"}));
        const CRecordPropertyTable& table = *group->columns;
        QCOMPARE(table.Count(), 8);
        // The format carries the record type as an offset, so the subject is shown as the number
        // of an individual.
        QCOMPARE(PropertyDisplayFormatAt(table, table.IndexOfCode(ResultClosestCode | ResultRelationshipSubject)),
                 quint8(PropertyFormatRecordNumber + RecordTypeIndividual));
    }

    void multipleSexFilterDoesNotCount()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, HandPedigree()));
        const QSharedPointer<CTypedRecordGroup> group =
            RunRequest(set, RecordTypeIndividual, ETask(0x32000000),
                       Request({11, 14}, {{"GENERATIONS", -1}, {"SEXSELECT", 1}}));
        QVERIFY(group);
        // The females 12 and 13 get no row and use up no row number: 14, which comes after 12
        // without the filter, is numbered 1 here.
        QCOMPARE(NamedRows(*group), (QStringList{"14 1 1 Half 1st Cousin 11 1 Half 1st Cousin 11 1",
                                                 "11 2 1 Half 1st Cousin 14 1 Half 1st Cousin 14 1"}));
    }

    // Steps run on four threads and deliver in any order: the rows stay those of the request's order.
    void mergeIdenticalOnFourThreads()
    {
        CRecordSet set;
        QVERIFY(PrepareRelativesTestSet(set, RandomTestPedigree(7, 300)));
        QVector<qint32> sources;
        for (qint32 r = 300; r > 280; --r)
            sources.append(r);
        const CRecordSetWorkRequestPtr request = Request(sources, {{"GENERATIONS", 3}});
        const ETask task = ETask(0x3C000000);
        // A fixed seed gives the same series of delivery orders in each execution of the test;
        // only the timing of the threads varies.
        std::mt19937 random(9);
        QStringList first;
        for (int run = 0; run < 50; ++run) {
            // Declared before the steps so that it is destroyed after them.
            std::unique_ptr<CRecordSetWorkItemState> state(
                CreateWorkItemState(&set, task, RecordTypeIndividual, 0, request));
            QVERIFY(state);
            std::vector<std::unique_ptr<CRecordSetWorkItemStep>> steps;
            // A step is given its place k in the request when it is created, which lets the merge
            // follow the request whatever order the deliveries come in.
            for (int k = 0; k < sources.size(); ++k)
                steps.emplace_back(state->CreateStep(task, RecordTypeIndividual, 0, request, 0, k));
            std::atomic<bool> flag{false};
            QMutex lock;
            std::vector<int> delivery(steps.size());
            std::iota(delivery.begin(), delivery.end(), 0);
            std::shuffle(delivery.begin(), delivery.end(), random);
            // Taking the next number is atomic, so each step is worked and delivered by exactly
            // one thread.
            std::atomic<int> next{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([&] {
                    for (int n = next++; n < int(delivery.size()); n = next++) {
                        const size_t k = size_t(delivery[size_t(n)]);
                        // The searches run side by side on the shared set, without the lock and
                        // without a work buffer.
                        steps[k]->Work(&set, &flag, &flag, nullptr, 0, nullptr);
                        // Deliveries go into the one state, so they take turns. The lock ends with
                        // each pass of the loop, before the next search.
                        QMutexLocker locker(&lock);
                        steps[k]->DeliverResults(state.get(), RecordTypeIndividual, 0, task, request, 0, nullptr, 0,
                                                 nullptr);
                    }
                });
            }
            // All deliveries must be in before ResultsReady builds the rows, and the threads use
            // local variables by reference, so none may outlive this block.
            for (std::thread& thread : threads)
                thread.join();
            state->ResultsReady(RecordTypeIndividual, 0, task, request, 0, nullptr, 0, nullptr);
            auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(state->results.data());
            QVERIFY(group);
            const QStringList rows = NamedRows(*group->typedGroup);
            // Keeps the comparison from passing on empty or nearly empty listings.
            QVERIFY(rows.size() > 20);
            // The first run sets the pattern for the other 49, each with its own shuffled order.
            if (run == 0)
                first = rows;
            else
                QCOMPARE(rows, first);
        }
    }
};

// A core application is enough for these tests, and the moc output for the class above has to be
// compiled into this same source.
QTEST_GUILESS_MAIN(TestGeneralRelations)
#include "tst_generalrelations.moc"
