/*
 * Tests the upkeep of a record set: clearing it, building its parent tables, finalizing it,
 * marking properties as pending, and sorting and searching its individuals. Most tests fill a set
 * through AddIndividual or BuildPedigree and then compare the tables it derives with ones worked
 * out by hand. Individuals are numbered from 1 in the order they are added, and 0 stands for an
 * unknown parent, so tables indexed by number carry an extra entry at the front. A parent may be
 * named before it has been added, because the links are plain numbers.
 */
#include "DerivedRecords.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetMaintenance.h"
#include "RecordSetWorkEngine.h"
#include "Terminology.h"

#include <QtTest>

using Numbers = QVector<qint32>;
using Codes = QVector<quint32>;
using ParentPairs = QVector<QPair<qint32, qint32>>;

namespace {

void AddIndividual(CRecordSet& set, qint32 sire, qint32 dam, quint32 flags = 0)
{
    auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
    individual->SetSireNumber(sire);
    individual->SetDamNumber(dam);
    individual->SetFlags(flags);
    set.AppendRecord(individual);
}

// A record set of individuals with the given parents, identifiers "1", "2", ..., built into a full pedigree.
void BuildPedigree(CRecordSet& set, const ParentPairs& parents)
{
    // Has to come before the identifiers are set, since clearing the set empties them too.
    set.ClearRecordSet();
    // The empty entry belongs to number 0. Because of it the size of the list is the number of the
    // individual just added, so the first one gets "1".
    QStringList ids{QString()};
    for (const auto& pair : parents) {
        AddIndividual(set, pair.first, pair.second);
        ids.append(QString::number(ids.size()));
    }
    set.TextIds() = ids;
    QStringList warnings;
    // The returned text is empty on success and is otherwise shown as the reason for the failed
    // check.
    const QString result = BuildDerivedRecords(set, nullptr, warnings);
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

// Records the calls that reach the engine.
class CFakeEngine : public CRecordSetWorkEngine
{
public:
    // The list belongs to the test and not to the engine, so that the calls can still be read once
    // the set owns the engine.
    explicit CFakeEngine(QStringList* calls) : calls(calls) {}
    void StartWorkThreads(bool, CCmnProgressDialog*) override { calls->append("start"); }
    void StopWorkThreads() override { calls->append("stop"); }
    QVector<quint32> StatisticCodesOfGroup(ERecordType, quint32) const override { return {}; }
    void ClearWork() override { calls->append("clear"); }

private:
    QStringList* calls;
};

} // namespace

class TestRecordsMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and around each of its data rows, so
    // no test sees terminology left by another.
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void clearRecordSet();
    void parentsTable_data();
    void parentsTable();
    void finalize();
    void markPropertiesPending();
    void applicableCodes();
    void sexSortRank_data();
    void sexSortRank();
    void compareIndividualIds();
    void collectOffspringOfParents_data();
    void collectOffspringOfParents();
};

void TestRecordsMaintenance::clearRecordSet()
{
    // Declared before the set, so it is destroyed after it. The set owns the fake engine, which
    // writes to this list through a pointer.
    QStringList engineCalls;
    CRecordSet set;
    BuildPedigree(set, {{0, 0}, {0, 0}, {1, 2}});
    // This and the following setters give the set something to lose; without them the checks for
    // empty texts and false flags below would pass even if clearing skipped those members.
    AddPropertyDefinition(set.PropertyTable(RecordTypeStats), 0x10000, PropertyTypeInt32, QString(), 0, 0);
    set.SetIdDisplayTexts({QString(), "a", "b", "c"});
    set.SetHeaderText(QStringLiteral("header"));
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
    QVERIFY(set.FamilyCount() > 0);
    QVERIFY(set.Prototype(RecordTypeFamily)->PropertyValues().IsAllocated());

    set.SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine>(new CFakeEngine(&engineCalls)));

    // Twice: clearing an empty set leaves it empty as well.
    for (int pass = 0; pass < 2; ++pass) {
        engineCalls.clear();
        set.ClearRecordSet();
        // The order matters: the work threads are stopped before their work is cleared, and the
        // engine stays attached for the second pass.
        QCOMPARE(engineCalls, QStringList({"stop", "clear"}));
        for (int type = 0; type < RecordTypeCount; ++type) {
            QCOMPARE(set.RecordCount(ERecordType(type)), 0);
            QCOMPARE(set.PropertyTable(ERecordType(type)).Count(), 0);
            QVERIFY(!set.PropertyTable(ERecordType(type)).IsLaidOut());
            // The prototypes survive the clearing, but without allocated values, as the property
            // tables they were laid out for are empty again.
            QVERIFY(set.Prototype(ERecordType(type)));
            QVERIFY(!set.Prototype(ERecordType(type))->PropertyValues().IsAllocated());
            QVERIFY(set.RecordNumbers(ERecordType(type)).isEmpty());
        }
        // The entry for number 0 remains, so looking up an unknown parent still works in an empty
        // set.
        QCOMPARE(set.ParentsTable().size(), 1);
        QVERIFY(!set.ParentsBeforeOffspring());
        QVERIFY(set.FamilyParentsTable().isEmpty());
        QVERIFY(!set.HasIdDisplayTexts());
        QVERIFY(set.TextIds().isEmpty());
        QVERIFY(set.IntIds().isEmpty());
        QVERIFY(!set.HasIntegerIds());
        QVERIFY(set.HeaderText().isEmpty());
        QVERIFY(set.FamilyIndex().isEmpty());
        QVERIFY(set.LitterIndex().isEmpty());
        QVERIFY(!set.HasLitters());
        QVERIFY(!set.HasDatesOfDeath());
    }
}

void TestRecordsMaintenance::parentsTable_data()
{
    QTest::addColumn<ParentPairs>("parents");
    QTest::addColumn<bool>("ordered");
    // Being ordered takes more than each parent having a lower number than its offspring. Here 2
    // has sire 1, which is in order, but founder 3 comes after 2, and that alone makes the result
    // false.
    QTest::newRow("founder after offspring") << ParentPairs{{0, 0}, {1, 0}, {0, 0}} << false;
    QTest::newRow("parent after offspring") << ParentPairs{{0, 0}, {3, 0}, {0, 0}} << false;
    QTest::newRow("parents first") << ParentPairs{{0, 0}, {0, 0}, {1, 2}} << true;
    // Individual 2 is its own dam, so a parent's number must be strictly lower than that of its
    // offspring.
    QTest::newRow("own parent") << ParentPairs{{0, 0}, {0, 2}} << false;
    QTest::newRow("founders only") << ParentPairs{{0, 0}, {0, 0}} << true;
}

void TestRecordsMaintenance::parentsTable()
{
    QFETCH(ParentPairs, parents);
    QFETCH(bool, ordered);
    CRecordSet set;
    for (const auto& pair : parents)
        AddIndividual(set, pair.first, pair.second);
    set.BuildParentsTable();
    QCOMPARE(set.ParentsBeforeOffspring(), ordered);
    QCOMPARE(set.ParentsTable().size(), parents.size() + 1);
    // Number 0 has itself as sire, so a walk up the pedigree can step past a founder without a
    // special case.
    QCOMPARE(set.SireNumber(0), 0);
    for (int number = 1; number <= parents.size(); ++number) {
        QCOMPARE(set.SireNumber(number), parents.at(number - 1).first);
        QCOMPARE(set.DamNumber(number), parents.at(number - 1).second);
    }

    set.FreeRecords(RecordTypeIndividual);
    set.BuildParentsTable();
    QCOMPARE(set.ParentsTable().size(), 1);
    // A set without individuals reports false, although no parent is out of order in it.
    QVERIFY(!set.ParentsBeforeOffspring());
}

void TestRecordsMaintenance::finalize()
{
    CRecordSet set;
    QCOMPARE(set.FinalizeRecordSet(nullptr), QString());
    // Even without families the table holds the pair for family 0.
    QCOMPARE(set.FamilyParentsTable(), Numbers({0, 0}));
    for (int type = 0; type < RecordTypeCount; ++type) {
        QVERIFY(set.RecordNumbers(ERecordType(type)).isEmpty());
        QVERIFY(set.Prototype(ERecordType(type))->PropertyValues().Table() == &set.PropertyTable(ERecordType(type)));
    }

    BuildPedigree(set, {{0, 0}, {0, 0}, {1, 2}, {3, 2}});
    QCOMPARE(set.RecordNumbers(RecordTypeIndividual), Numbers({1, 2, 3, 4}));
    QCOMPARE(set.RecordNumbers(RecordTypeFamily), Numbers({1, 2, 3}));
    // The table holds two entries per family, the families of the sire and of the dam, starting
    // with family 0. Founders 1 and 2 form family 1 with the pair 0, 0. Individual 3 comes from 1
    // x 2, both of family 1, so family 2 has 1, 1. Individual 4 comes from 3 x 2, so family 3 has
    // 2, 1.
    QCOMPARE(set.FamilyParentsTable(), Numbers({0, 0, 0, 0, 1, 1, 2, 1}));
}

void TestRecordsMaintenance::markPropertiesPending()
{
    CRecordSet set;
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, 0x1000000, PropertyTypeString, QStringLiteral("Colour"), 0, 0);
    AddPropertyDefinition(table, 0x1010000, PropertyTypeInt32, QStringLiteral("Score"), 0, 0);
    AddPropertyDefinition(table, 0x1020000, PropertyTypeString, QStringLiteral("Breeder"), 0, 0);
    ComputePropertyLayout(table);
    for (int number = 1; number <= 2; ++number) {
        AddIndividual(set, 0, 0);
        CRecordPropertyValues& values = set.IndividualRecord(number)->PropertyValues();
        values.Allocate(&table);
        SetPropertyString(values, 0, QStringLiteral("Brindle"));
        SetPropertyInt32(values, 1, 7);
        SetPropertyString(values, 2, QStringLiteral("Kennel"));
    }

    // Neither call may change a value: the first names codes that the table does not define, the
    // second names no record type.
    set.MarkPropertiesPending(RecordTypeIndividual, {0x1234, 0x500000});
    set.MarkPropertiesPending(RecordTypeNone, {0x1000000});
    for (int number = 1; number <= 2; ++number) {
        const CRecordPropertyValues& values = set.IndividualRecord(number)->PropertyValues();
        QCOMPARE(values.IndexesInState(PropertyStatePresent), QVector<int>({0, 1, 2}));
    }

    // The unknown code in the middle is skipped without stopping the rest. The codes are given out
    // of table order, yet the indexes come back ascending as 0 and 1.
    set.MarkPropertiesPending(RecordTypeIndividual, {0x1010000, 0x1234, 0x1000000});
    for (int number = 1; number <= 2; ++number) {
        const CRecordPropertyValues& values = set.IndividualRecord(number)->PropertyValues();
        QCOMPARE(values.IndexesInState(PropertyStateAwaiting), QVector<int>({0, 1}));
        // Marking a value as pending also drops its old content, while the property that was not
        // named keeps its text.
        QCOMPARE(GetPropertyString(values, 0), QString());
        QCOMPARE(GetPropertyString(values, 2), QStringLiteral("Kennel"));
    }
}

void TestRecordsMaintenance::applicableCodes()
{
    CRecordSet set;
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeFamily);
    AddPropertyDefinition(table, 0x500000, PropertyTypeFloat, QString(), 3, 2);
    ComputePropertyLayout(table);
    CRecordPropertyTable other;
    AddPropertyDefinition(other, 0x1000000, PropertyTypeString, QStringLiteral("Colour"), 0, 0);

    const Codes codes{0x500000, PropertyCodeSex, 0x1000000, PropertyCodeSire, 0x999};
    // A code is kept if the type's own table defines it, if the extra table does, or if it is a
    // built-in code that fits the record type. Sex does not fit a family but sire does, and 0x999
    // is found nowhere. The kept codes stay in the order in which they were asked for.
    QCOMPARE(set.ApplicableCodes(RecordTypeFamily, codes, nullptr), Codes({0x500000, PropertyCodeSire}));
    QCOMPARE(set.ApplicableCodes(RecordTypeFamily, codes, &other),
             Codes({0x500000, 0x1000000, PropertyCodeSire}));
    QCOMPARE(set.ApplicableCodes(RecordTypeNone, codes, &other), Codes({0x1000000}));
    QCOMPARE(set.ApplicableCodes(RecordTypeNone, codes, nullptr), Codes());
    // The individual table is empty here, so 0x500000 falls out although the family table defines
    // it.
    QCOMPARE(set.ApplicableCodes(RecordTypeIndividual, codes, nullptr), Codes({PropertyCodeSex, PropertyCodeSire}));
}

void TestRecordsMaintenance::sexSortRank_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("rank");
    // The rows use bit 0x1 for male given, 0x2 for female given, 0x4 for male deduced and 0x8 for
    // female deduced. Contradictory sexes get the lowest ranks, 0 to 2, and so sort to the front;
    // then come given, deduced and unknown.
    QTest::newRow("male given, female deduced") << quint32(0x1 | 0x8) << 0;
    QTest::newRow("male and female given") << quint32(0x1 | 0x2) << 0;
    QTest::newRow("female given, male deduced") << quint32(0x2 | 0x4) << 1;
    QTest::newRow("both deduced") << quint32(0x4 | 0x8) << 2;
    // A deduced sex that agrees with the given one does not change the rank, and neither does the
    // unrelated bit 0x80.
    QTest::newRow("male given") << quint32(0x1 | 0x4 | 0x80) << 3;
    QTest::newRow("female given") << quint32(0x2 | 0x8) << 4;
    QTest::newRow("male deduced") << quint32(0x4) << 5;
    QTest::newRow("female deduced") << quint32(0x8 | 0x20) << 6;
    QTest::newRow("unknown") << quint32(0) << 7;
}

void TestRecordsMaintenance::sexSortRank()
{
    QFETCH(quint32, flags);
    QFETCH(int, rank);
    QCOMPARE(SexSortRank(flags), rank);
    CRecordIndividual individual;
    individual.SetFlags(flags);
    CRecordIndividual unknown;
    // The individual without flags has rank 7, the highest, so the others all sort before it. In
    // the row for rank 7 both are equal and the answer is false in either direction.
    QCOMPARE(CompareIndividualSex(individual, unknown, false), rank < 7);
    QCOMPARE(CompareIndividualSex(unknown, individual, true), rank < 7);
    // A sort needs a strict order, in which nothing comes before itself.
    QVERIFY(!CompareIndividualSex(individual, individual, false));
}

void TestRecordsMaintenance::compareIndividualIds()
{
    CRecordSet set;
    set.TextIds() = QStringList{QString(), QStringLiteral("müller"), QStringLiteral("Muller"), QStringLiteral("Zed")};
    // Case and accents are ignored, so these two identifiers are equal and neither comes before
    // the other.
    QVERIFY(!set.CompareIndividualIds(1, 2, false));
    QVERIFY(!set.CompareIndividualIds(2, 1, false));
    QVERIFY(set.CompareIndividualIds(1, 3, false));
    QVERIFY(!set.CompareIndividualIds(1, 3, true));
    QVERIFY(set.CompareIndividualIds(3, 1, true));

    set.SetIntegerIds(true);
    set.IntIds() = QVector<qint64>{0, 120, 12, 5000000000LL};
    // With integer identifiers the texts no longer count: 2 now comes before 1 because 12 < 120,
    // where the texts compared as equal. The third value does not fit into 32 bits.
    QVERIFY(set.CompareIndividualIds(2, 1, false));
    QVERIFY(set.CompareIndividualIds(1, 3, false));
    QVERIFY(set.CompareIndividualIds(3, 1, true));
    QVERIFY(!set.CompareIndividualIds(1, 1, true));
}

void TestRecordsMaintenance::collectOffspringOfParents_data()
{
    QTest::addColumn<ParentPairs>("parents");
    QTest::addColumn<qint32>("individual");
    QTest::addColumn<Numbers>("siblings");
    // 1 x 2 have 3, 4 and 5; 1 has 6 with 7, 2 has 8 with 9.
    const ParentPairs pairs{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {1, 2}, {1, 7}, {0, 0}, {9, 2}, {0, 0}};
    // Sire 1 has 3, 4, 5 and 6, dam 2 has 3, 4, 5 and 8. The result joins both lists, names the
    // full siblings 4 and 5 once and leaves out 3 itself.
    QTest::newRow("full and half siblings") << pairs << 3 << Numbers({4, 5, 6, 8});
    // Individuals 2, 7 and 9 have unknown parents as well, but sharing the number 0 does not make
    // them siblings of 1.
    QTest::newRow("founder") << pairs << 1 << Numbers();
    // 3 and 4 have an unknown sire: only the dam's other offspring count.
    QTest::newRow("unknown sire") << ParentPairs{{0, 0}, {0, 0}, {0, 2}, {0, 2}, {1, 2}} << 3 << Numbers({4, 5});
    QTest::newRow("unknown dam") << ParentPairs{{0, 0}, {0, 0}, {1, 0}, {1, 2}} << 3 << Numbers({4});
}

void TestRecordsMaintenance::collectOffspringOfParents()
{
    QFETCH(ParentPairs, parents);
    QFETCH(qint32, individual);
    QFETCH(Numbers, siblings);
    CRecordSet set;
    BuildPedigree(set, parents);
    QCOMPARE(set.CollectOffspringOfParents(individual), siblings);
}

QTEST_GUILESS_MAIN(TestRecordsMaintenance)
#include "tst_recordsmaintenance.moc"
