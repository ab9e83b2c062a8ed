/*
 * Exercises a record set and its records through Qt Test, mostly with small sets built by hand and
 * expected results worked out in advance. Each test function makes its own objects, so the tests
 * share no records; the global terminology is the one shared state, created before and destroyed
 * after each run. The functions ending in _data supply rows, and the function of the same name
 * without that ending fetches the columns and runs once per row. Where lookups depend on lists or
 * indexes, the tests fill these by hand and sort the indexes before asking. A fake engine stands
 * in for the threaded one, so that the calls handed on to it can be compared as a list of words.
 */
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkEngine.h"
#include "Terminology.h"

#include "CmnDateSpan.h"

#include <QtTest>

namespace {

// Takes day, month, year in that order, as SetGregorian does. A swapped day and month such as 2, 3
// would still be a real date, so a mistake here would not show by itself.
CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// Appends an individual and returns it for further set-up. The caller must not delete it, as the
// set holds it from then on. Numbers follow the order of the calls, the first being 1, which is
// why tests can name sires and dams by number; 0 stands for an unknown parent.
CRecordIndividual* AddIndividual(CRecordSet& set, qint32 sire, qint32 dam, const CCmnDate& birth = CCmnDate())
{
    // The static cast holds because the type asked for is the individual's own; asking for another
    // type here would make it undefined behaviour.
    auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
    individual->SetSireNumber(sire);
    individual->SetDamNumber(dam);
    individual->SetDateOfBirth(birth);
    set.AppendRecord(individual);
    return individual;
}

// Records the calls that reach the engine.
class CFakeEngine : public CRecordSetWorkEngine
{
public:
    // The list is borrowed and must outlive the engine, since the destructor still writes to it.
    explicit CFakeEngine(QStringList* calls) : calls(calls) {}
    ~CFakeEngine() override { calls->append("destroyed"); }
    void StartWorkThreads(bool queueMissingWork, CCmnProgressDialog*) override
    {
        // Both outcomes get their own word, so the test can tell whether the queue argument came
        // through the set unchanged.
        calls->append(queueMissingWork ? "start queue" : "start");
    }
    void StopWorkThreads() override { calls->append("stop"); }
    void AskWorkThreadsToStop() override { calls->append("ask"); }
    QVector<quint32> StatisticCodesOfGroup(ERecordType, quint32 group) const override
    {
        // Turns a group into the code of one statistic of a user field. For group 0x4D000000 the
        // mask changes nothing, subtracting 0x4C000000 leaves 0x1000000, and adding 0x300 gives
        // 0x1000300.
        return {(group & 0xFFFF0000) - 0x4C000000 + 0x300};
    }

private:
    QStringList* calls;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, except init,
// cleanup and the _data functions, which it calls around them. A new test must therefore be
// declared in this section to run at all.
class TestRecordSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordDefaults();
    void sexAndLiving_data();
    void sexAndLiving();
    void statisticsGraph();
    void newRecordSet();
    void requesterTags();
    void identifiers();
    void familyAndLitterLookups();
    void siblings();
    void workEngineInterface();
    void applicability_data();
    void applicability();
    void fixedValueTypes();
    void headings_data();
    void headings();
    void definitionDefaults_data();
    void definitionDefaults();
    void userFieldDefaults();
    void groupsOfCodes();
    void helpers();
};

// Runs before each test function, and again before each row of a data-driven one, so every row
// starts with newly created terminology.
void TestRecordSet::init()
{
    CreateGlobalTerminology();
}

void TestRecordSet::cleanup()
{
    DestroyGlobalTerminology();
}

void TestRecordSet::recordDefaults()
{
    // This record is never appended to a set, so the unique_ptr has to free it.
    std::unique_ptr<CRecord> record(CreateRecordOfType(RecordTypeIndividual));
    auto* individual = dynamic_cast<CRecordIndividual*>(record.get());
    // QVERIFY returns from the function on failure, which keeps the lines below from using a null
    // pointer when the cast fails.
    QVERIFY(individual);
    // Sex is 1 for male and 2 for female; 3 is the answer when no flag says either.
    QCOMPARE(individual->Sex(), 3);
    QVERIFY(!individual->IsDead());
    QCOMPARE(individual->FamilyNumber(), 0);
    QVERIFY(!individual->DateOfBirth().IsValid());
    QVERIFY(!individual->PropertyValues().IsAllocated());
    QCOMPARE(individual->RecordNumber(), 0);
    // Types outside the real kinds yield null, not a default record, so callers with an unchecked
    // type must test the result.
    QVERIFY(CreateRecordOfType(RecordTypeNone) == nullptr);
    QVERIFY(CreateRecordOfType(ERecordType(-1)) == nullptr);
    // Walks the enumeration from 0 to RecordTypeCount, so a type added there without a matching
    // record class is caught here.
    for (int type = 0; type < RecordTypeCount; ++type) {
        std::unique_ptr<CRecord> other(CreateRecordOfType(ERecordType(type)));
        QCOMPARE(int(other->RecordType()), type);
    }
}

// The flags are bits that add up: 0x1 male given, 0x2 female given, 0x4 male deduced, 0x8 female
// deduced, 0x40 dead deduced, 0x100 alive deduced. The rows with two bits set fix which one wins.
void TestRecordSet::sexAndLiving_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("sex");
    QTest::addColumn<bool>("deduced");
    QTest::addColumn<bool>("conflicting");
    QTest::addColumn<int>("rank");
    QTest::addColumn<bool>("dead");

    QTest::newRow("none") << 0u << 3 << false << false << 4 << false;
    QTest::newRow("male and female given") << 0x3u << 1 << false << true << 4 << false;
    QTest::newRow("male deduced") << 0x4u << 1 << true << false << 4 << false;
    // 0x9 is 0x1 + 0x8. Evidence for both sexes counts as a conflict even when one side is merely
    // deduced, and the sex is then not reported as deduced.
    QTest::newRow("male given female deduced") << 0x9u << 1 << false << true << 4 << false;
    // 0x6 is 0x2 + 0x4. Male wins although female is the given one, so the order of the checks is
    // by sex and not by strength of evidence.
    QTest::newRow("female given male deduced") << 0x6u << 1 << false << true << 4 << false;
    QTest::newRow("female deduced") << 0x8u << 2 << true << false << 4 << false;
    // 0xA0 sets two bits, dead given and alive given. Dead wins, with rank 0, and the sex stays
    // unknown because no sex bit is set.
    QTest::newRow("dead and alive given") << 0xA0u << 3 << false << false << 0 << true;
    QTest::newRow("alive deduced") << 0x100u << 3 << false << false << 1 << false;
    // A deduced death counts as dead, yet ranks 3 and not 0 as a given one does, so rank and
    // IsDead must not be derived from each other by a simple comparison.
    QTest::newRow("dead deduced") << 0x40u << 3 << false << false << 3 << true;
}

void TestRecordSet::sexAndLiving()
{
    QFETCH(quint32, flags);
    QFETCH(int, sex);
    QFETCH(bool, deduced);
    QFETCH(bool, conflicting);
    QFETCH(int, rank);
    QFETCH(bool, dead);

    CRecordIndividual individual;
    individual.AddFlags(flags);
    QCOMPARE(individual.Sex(), sex);
    QCOMPARE(individual.SexIsDeduced(), deduced);
    QCOMPARE(individual.SexIsConflicting(), conflicting);
    QCOMPARE(individual.LivingStateRank(), rank);
    QCOMPARE(individual.IsDead(), dead);
}

void TestRecordSet::statisticsGraph()
{
    CRecordStats all;
    all.SetAllRecords(true);
    // Statistics over all records have no place on a date axis but can still be graphed, so the
    // two questions need separate answers.
    QVERIFY(!all.HasGraphPosition());
    QVERIFY(all.IsGraphable());
    QCOMPARE(all.GraphAxisTitle(), QString("Date"));

    CRecordStats period;
    period.SetPeriodStart(Day(1, 1, 2000));
    period.SetPeriodEnd(Day(1, 1, 2002));
    QVERIFY(period.HasGraphPosition());
    // The position is the middle of the period: 2000 to 2002 gives about 2001. The tolerance of
    // 0.01 year, some 3.7 days, absorbs the uneven lengths of a leap and a common year.
    QVERIFY(qAbs(period.GraphPosition() - 2001.0) < 0.01);
    QVERIFY(qAbs(period.GraphRange().second - 2002.0) < 0.01);

    // A period of whole years or months (as the statistics records' periods are) spans them from their first
    // days, with its point in the middle.
    CRecordStats year;
    year.SetPeriodStart(CCmnDate::GroupStart(Day(1, 1, 2001), eCmnDateGroupingYear));
    year.SetPeriodEnd(CCmnDate::NextGroupStart(Day(1, 1, 2001), eCmnDateGroupingYear));
    // QCOMPARE is fuzzy for a plain double but compares a pair with ==, so both ends must come out
    // exactly as 2001.0 and 2002.0.
    QCOMPARE(year.GraphRange(), qMakePair(2001.0, 2002.0));
    QCOMPARE(year.GraphPosition(), 2001.5);
    CRecordStats month;
    month.SetPeriodStart(CCmnDate::GroupStart(Day(17, 2, 2001), eCmnDateGroupingMonth));
    month.SetPeriodEnd(CCmnDate::NextGroupStart(Day(17, 2, 2001), eCmnDateGroupingMonth));
    // 17 February is first taken back to 1 February, which has 31 days of 2001 before it. The end
    // is the first day of the next group, 1 March, with 31 + 28 = 59 days before it.
    QCOMPARE(month.GraphRange(), qMakePair(2001.0 + 31.0 / 365.0, 2001.0 + 59.0 / 365.0));

    CRecordFamily family;
    QVERIFY(!family.IsGraphable());
    // A kind that cannot be graphed still answers with an empty range at 0, so callers should ask
    // IsGraphable first.
    QCOMPARE(family.GraphRange(), qMakePair(0.0, 0.0));
}

void TestRecordSet::newRecordSet()
{
    CRecordSet set;
    for (int type = 0; type < RecordTypeCount; ++type) {
        // Slot 0 is taken from the start and is not counted, so that record numbers can be used
        // directly as indexes from 1 and 0 can mean no record.
        QCOMPARE(set.RecordVector(ERecordType(type)).size(), 1);
        QCOMPARE(set.RecordCount(ERecordType(type)), 0);
        QCOMPARE(set.PropertyTable(ERecordType(type)).Count(), 0);
        QCOMPARE(int(set.Prototype(ERecordType(type))->RecordType()), type);
    }
    // These two tags are registered by the set itself, so the first tag a caller adds gets index
    // 3.
    QCOMPARE(int(set.MissingRolesTag()), 1);
    QCOMPARE(int(set.MatchAnyTag()), 2);
    QVERIFY(!set.IsModified());
    QVERIFY(!set.HasUserFields());

    AddIndividual(set, 0, 0);
    AddIndividual(set, 0, 0);
    QCOMPARE(set.IndividualCount(), 2);
    QCOMPARE(set.IndividualRecord(2)->RecordNumber(), 2);
    // Appending null is harmless and returns 0, a number no real record gets; the count taken
    // after the two appends must not rely on it.
    QCOMPARE(set.AppendRecord(nullptr), 0);
    set.FreeRecords(RecordTypeIndividual);
    QCOMPARE(set.IndividualCount(), 0);
}

void TestRecordSet::requesterTags()
{
    CRecordSet set;
    // Registering a text that is already known returns its existing index, here the built-in 2,
    // and the count below stays at 2.
    QCOMPARE(set.RegisterRequesterTag("_matchany"), 2);
    QCOMPARE(set.RequesterTagCount(), 2);
    // Index 0 is the empty tag and is left out of the count.
    QCOMPARE(set.RequesterTagText(0), QString());
    QCOMPARE(set.RegisterRequesterTag("listing"), 3);
    QCOMPARE(set.RequesterTagText(3), QString("listing"));
    int last = 0;
    // With 3 already taken, "tag 0" gets 4 and "tag i" gets i + 4, so "tag 250" takes the last
    // index, 254. The remaining 49 calls, from "tag 251" on, fail with -1.
    for (int i = 0; i < 300; ++i)
        last = set.RegisterRequesterTag(QStringLiteral("tag %1").arg(i));
    // Indexes fit a byte, with 255 kept for "not registered".
    QCOMPARE(last, -1);
    QCOMPARE(set.RequesterTagCount(), 254);
    // A full table refuses new texts, but a known one is still found.
    QCOMPARE(set.RegisterRequesterTag("tag 0"), 4);
}

void TestRecordSet::identifiers()
{
    CRecordSet set;
    // The first entry is a filler for record number 0, which lets the lists be indexed by record
    // number.
    set.TextIds() = QStringList{QString(), "A-1", "B-2"};
    QCOMPARE(set.IndividualIdText(2), QString("B-2"));
    // Numbers past the end and below 0 give an empty text, so callers need no range check of their
    // own.
    QCOMPARE(set.IndividualIdText(3), QString());
    QCOMPARE(set.IndividualIdText(-1), QString());
    // With text identifiers in use, the integer identifier is 0, the same answer as for an unknown
    // record.
    QCOMPARE(set.IndividualIntId(1), qint64(0));
    CRecordIndividual individual;
    QCOMPARE(int(individual.IdValueType(set)), int(PropertyTypeString));

    set.SetIntegerIds(true);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Any detour through double would
    // turn it into 9007199254740992 and fail the next checks.
    set.IntIds() = QVector<qint64>{0, 9007199254740993LL, -4};
    QCOMPARE(set.IndividualIdText(1), QString("9007199254740993"));
    QCOMPARE(set.IndividualIntId(1), 9007199254740993LL);
    QCOMPARE(set.IndividualIdText(2), QString("-4"));
    QCOMPARE(set.IndividualIntId(7), qint64(0));
    QCOMPARE(int(individual.IdValueType(set)), int(PropertyTypeInt64));
    QCOMPARE(int(set.PropertyValueType(RecordTypeIndividual, PropertyCodeRecordName)), int(PropertyTypeInt64));

    // The display list is shorter than the identifiers: record 1 takes its text from it, while
    // record 2 has no entry and falls back to its integer, -4.
    set.SetIdDisplayTexts(QStringList{QString(), "Champion Rex"});
    QCOMPARE(set.IndividualIdText(1), QString("Champion Rex"));
    QCOMPARE(set.IndividualIdText(2), QString("-4"));
    // Display texts turn the record name into a string, but the identifier itself keeps its
    // integer type, so the two codes can differ in type.
    QCOMPARE(int(set.PropertyValueType(RecordTypeIndividual, PropertyCodeRecordName)), int(PropertyTypeString));
    QCOMPARE(int(set.PropertyValueType(RecordTypeIndividual, PropertyCodeId)), int(PropertyTypeInt64));
    set.ClearIdDisplayTexts();
    QVERIFY(!set.HasIdDisplayTexts());
}

void TestRecordSet::familyAndLitterLookups()
{
    CRecordSet set;
    // Entries are sire, dam, family and are put in out of order on purpose. The lookups are valid
    // only after SortIndexes.
    set.FamilyIndex() = {{5, 6, 2}, {1, 2, 1}, {5, 9, 3}};
    set.LitterIndex() = {{5, 6, Day(2, 3, 2010), 2}, {5, 6, Day(1, 3, 2010), 1}, {1, 2, CCmnDate(), 3}};
    CCmnDate month;
    // Day 0 makes a date known only to the month, which covers a span of days and not a single
    // one.
    month.SetGregorian(0, 5, 2011);
    set.LitterIndex().append({5, 6, month, 4});
    set.SortIndexes();
    // Sorting goes by parents, so the pair 1, 2 moves to the front although it was entered second.
    QCOMPARE(set.FamilyIndex().first().family, 1);

    QCOMPARE(set.FindFamilyOfParents(5, 6), 2);
    QCOMPARE(set.FindFamilyOfParents(5, 9), 3);
    QCOMPARE(set.FindFamilyOfParents(5, 7), 0);
    // Sire and dam are not interchangeable: 6, 5 does not find the family of 5, 6.
    QCOMPARE(set.FindFamilyOfParents(6, 5), 0);
    // This pair lies past the last entry, where a search must stop and not read beyond the end.
    QCOMPARE(set.FindFamilyOfParents(9, 9), 0);

    QCOMPARE(set.FindLitterOfParents(5, 6, Day(1, 3, 2010)), 1);
    QCOMPARE(set.FindLitterOfParents(5, 6, Day(2, 3, 2010)), 2);
    QCOMPARE(set.FindLitterOfParents(5, 6, Day(3, 3, 2010)), 0);
    QCOMPARE(set.FindLitterOfParents(1, 2, CCmnDate()), 3);
    // A missing date is matched as a value of its own and not as a wildcard: an undated litter is
    // not found by a date, nor, below, a dated one without.
    QCOMPARE(set.FindLitterOfParents(1, 2, Day(1, 1, 2000)), 0);
    QCOMPARE(set.FindLitterOfParents(5, 6, CCmnDate()), 0);
    QCOMPARE(set.FindLitterOfParents(5, 6, month), 4);
    // The same first day with a different last day is another litter.
    CCmnDate firstOfMay = Day(1, 5, 2011);
    QCOMPARE(set.FindLitterOfParents(5, 6, firstOfMay), 0);
    // The calendar takes no part.
    CCmnDate julian = CCmnDate::FromWords(month.FirstWord(), (month.SecondWord() & CCmnDate::kMaxDayNumber) | (5u << 28));
    QCOMPARE(set.FindLitterOfParents(5, 6, julian), 4);
}

void TestRecordSet::siblings()
{
    CRecordSet set;
    const CCmnDate birth = Day(4, 4, 2015);
    AddIndividual(set, 0, 0);                 // 1 sire
    AddIndividual(set, 0, 0);                 // 2 dam
    AddIndividual(set, 1, 2, birth);          // 3
    AddIndividual(set, 1, 2, birth);          // 4
    AddIndividual(set, 1, 0, Day(1, 1, 2016)); // 5 dam unknown
    AddIndividual(set, 1, 2, Day(9, 9, 2017)); // 6 alone in its litter
    // The offspring lists are filled by hand here, because the sibling lookups read them and do
    // not scan the records for matching parents.
    set.ListStore().SetOffspringList(*set.IndividualRecord(1), OffspringAll, {3, 4, 5, 6});
    auto* litter = static_cast<CRecordLitter*>(CreateRecordOfType(RecordTypeLitter));
    litter->SetSireNumber(1);
    litter->SetDamNumber(2);
    litter->SetDateOfBirth(birth);
    // The list is attached to the record itself, so this works before the litter has been appended
    // and has a number.
    set.ListStore().SetOffspringList(*litter, OffspringAll, {3, 4});
    set.AppendRecord(litter);
    // This litter gets no parents or date of its own; individual 6 reaches it through the index
    // entry below.
    auto* alone = static_cast<CRecordLitter*>(CreateRecordOfType(RecordTypeLitter));
    set.ListStore().SetOffspringList(*alone, OffspringAll, {6});
    set.AppendRecord(alone);
    // The last member of each entry is the litter's record number, so it must follow the order of
    // the two appends above.
    set.LitterIndex() = {{1, 2, birth, 1}, {1, 2, Day(9, 9, 2017), 2}};
    set.SortIndexes();

    // Individual 3 has sire 1, dam 2 and birth 4 April 2015, which the index resolves to litter 1.
    // Its list is 3, 4, and leaving out 3 itself gives 4.
    QCOMPARE(set.LitterMatesOf(3), QVector<qint32>{4});
    QCOMPARE(set.LitterMatesOf(6), QVector<qint32>());
    // Individual 5 has no known dam, so no index entry fits and the result is empty.
    QCOMPARE(set.LitterMatesOf(5), QVector<qint32>());
    QCOMPARE(set.LitterMatesOf(1), QVector<qint32>());
    // Sire 1 has 3, 4, 5, 6, and 4 itself is dropped. Full siblings such as 3 stay in, so this is
    // not a list of half siblings alone.
    QCOMPARE(set.PaternalSiblingsOf(4), (QVector<qint32>{3, 5, 6}));
    // An unknown sire gives no siblings; individuals 1 and 2 both have sire 0 but are not related
    // by it.
    QCOMPARE(set.PaternalSiblingsOf(1), QVector<qint32>());
}

void TestRecordSet::workEngineInterface()
{
    // Declared outside the inner block because the engine's destructor writes to it when that
    // block ends.
    QStringList calls;
    {
        CRecordSet set;
        set.SetModified(true);
        // The first argument decides whether the modified mark is cleared, the second whether
        // missing work is queued. Neither call needs an engine to be set.
        set.StartWorkThreads(false, true, nullptr);
        QVERIFY(set.IsModified());
        set.StartWorkThreads(true, false, nullptr);
        QVERIFY(!set.IsModified());
        QCOMPARE(set.PropertyCodesOfGroup(RecordTypeStats, 0x4D000000), QVector<quint32>());

        // The set takes ownership here; the test keeps no pointer to the engine, just the list it
        // writes to.
        set.SetWorkEngine(std::unique_ptr<CRecordSetWorkEngine>(new CFakeEngine(&calls)));
        set.StartWorkThreads(false, true, nullptr);
        set.StopWorkThreads();
        QCOMPARE(set.PropertyCodesOfGroup(RecordTypeStats, 0x4D000000), QVector<quint32>{0x1000300});
        // Handed over with its threads only asked to stop: its owner frees it, which joins them.
        std::unique_ptr<CRecordSetWorkEngine> taken = set.TakeWorkEngine();
        QVERIFY(!set.WorkEngine());
    }
    // The exact list also shows what did not happen: the two starts without an engine left no
    // entry, and taking the engine asked its threads to stop without a second "stop". "destroyed"
    // comes from the taken pointer at the end of the block.
    QCOMPARE(calls, (QStringList{"start queue", "stop", "ask", "destroyed"}));
}

// Types are 0 family, 1 individual, 2 litter and 3 statistics. The column "has" asks whether the
// set offers the property now, "stores" whether this kind of record would keep a value for it. The
// property tables are empty here, so a computed code can be stored yet not present.
void TestRecordSet::applicability_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("litters");
    QTest::addColumn<bool>("deaths");
    QTest::addColumn<bool>("has");
    QTest::addColumn<bool>("stores");

    QTest::newRow("name of stats") << 3 << 32u << true << true << true << false;
    QTest::newRow("record number of stats") << 3 << 33u << false << false << true << true;
    QTest::newRow("sequence of family") << 0 << 34u << true << true << false << false;
    QTest::newRow("sire of litter") << 2 << 35u << true << true << true << true;
    // Without litters the date is still a property of the litter kind but is no longer stored; the
    // next row turns that one setting on and changes just that answer.
    QTest::newRow("litter date without dates") << 2 << 42u << false << false << true << false;
    QTest::newRow("litter date") << 2 << 42u << true << false << true << true;
    QTest::newRow("litter sibs without dates") << 1 << 0x702u << false << false << false << false;
    QTest::newRow("litter sibs") << 1 << 0x702u << true << false << false << true;
    QTest::newRow("full sibs") << 1 << 0x701u << false << false << false << true;
    QTest::newRow("stats count") << 3 << 0x10002u << false << false << false << true;
    QTest::newRow("offspring count of litter") << 2 << 0x400000u << true << false << false << true;
    QTest::newRow("family count of family") << 0 << 0x450000u << true << false << false << false;
    QTest::newRow("litter count of family") << 0 << 0x460000u << true << false << false << true;
    QTest::newRow("age at death without deaths") << 1 << 0x4A0000u << true << false << false << false;
    QTest::newRow("age at death") << 1 << 0x4A0000u << true << true << false << true;
    QTest::newRow("age if living of litter") << 2 << 0x4B0000u << true << true << false << false;
    QTest::newRow("generational age of litter") << 2 << 0x490000u << true << false << false << true;
    QTest::newRow("completeness") << 0 << 0x580000u << false << false << false << true;
    // The same group as the row above with a modifier of 0x100 added: a family stores the plain
    // figure but not this variant of it.
    QTest::newRow("completeness modifier") << 0 << 0x580100u << false << false << false << false;
    QTest::newRow("user field") << 3 << 0x1000000u << false << false << false << true;
    QTest::newRow("relation column") << 1 << 0x600u << true << true << false << false;
}

void TestRecordSet::applicability()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(bool, litters);
    QFETCH(bool, deaths);
    QFETCH(bool, has);
    QFETCH(bool, stores);

    // A new set per row matters, as the two settings would otherwise carry over from one row to
    // the next.
    CRecordSet set;
    set.SetHasLitters(litters);
    set.SetHasDatesOfDeath(deaths);
    QCOMPARE(set.HasProperty(ERecordType(type), code), has);
    QCOMPARE(set.StoresPropertyOfCode(ERecordType(type), code), stores);
}

void TestRecordSet::fixedValueTypes()
{
    CRecordSet set;
    // The last two numbers are the display format and the options, here 4 and 3.
    AddPropertyDefinition(set.PropertyTable(RecordTypeFamily), 0x400000, PropertyTypeInt32, QString(), 4, 3);
    AddPropertyDefinition(set.PropertyTable(RecordTypeFamily), 34, PropertyTypeDouble, QString(), 2, 0);
    // The layout is computed after the last definition has been added, so it covers both.
    ComputePropertyLayout(set.PropertyTable(RecordTypeFamily));
    QVERIFY(set.HasProperty(RecordTypeFamily, 0x400000));
    QCOMPARE(int(set.PropertyValueType(RecordTypeFamily, 0x400000)), int(PropertyTypeInt32));
    QCOMPARE(int(set.PropertyDisplayFormat(RecordTypeFamily, 0x400000)), 4);
    // A code with no definition in the table has no type and format 0, even though the
    // neighbouring code 0x400000 is defined.
    QCOMPARE(int(set.PropertyValueType(RecordTypeFamily, 0x410000)), int(PropertyTypeNone));
    QCOMPARE(int(set.PropertyDisplayFormat(RecordTypeFamily, 0x410000)), 0);
    // A fixed code asked of a kind it does not fit answers the kind's definition.
    QCOMPARE(int(set.PropertyValueType(RecordTypeFamily, 34)), int(PropertyTypeDouble));
    QCOMPARE(int(set.PropertyValueType(RecordTypeIndividual, 34)), int(PropertyTypeInt32));
    QCOMPARE(int(set.PropertyValueType(RecordTypeLitter, 42)), int(PropertyTypeDate));
    QCOMPARE(int(set.PropertyValueType(RecordTypeFamily, 35)), int(PropertyTypeString));
    QCOMPARE(int(set.PropertyValueType(RecordTypeIndividual, 39)), int(PropertyTypeString));
}

void TestRecordSet::headings_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("symbolic");
    QTest::addColumn<bool>("concise");
    QTest::addColumn<QString>("heading");

    // Codes are built from parts: 0x500000 is the group, 0x300 the mean, and the low byte the sex,
    // so 0x500301 in the next row is the same mean for males. The style changes the group's name
    // as well, from "F" to the long form.
    QTest::newRow("coi mean") << 0x500300u << true << true << "F, Mean";
    QTest::newRow("coi mean males") << 0x500301u << false << false << "Inbreeding^Coefficient, Mean, Males";
    QTest::newRow("absent small code") << 0x50u << true << true << "";
    QTest::newRow("user field") << 0x1000000u << true << true << "Coat";
    QTest::newRow("user field statistic") << 0x1000600u << false << true << "Coat, Std. Dev.";
    // A user field that is not defined shows "?", while an unknown built-in group, in the next
    // row, gives an empty heading.
    QTest::newRow("missing user field") << 0x1010000u << true << true << "?";
    QTest::newRow("no heading of group") << 0x700000u << true << true << "";
    QTest::newRow("offspring count samples") << 0x40000Cu << false << false << "#Offspring, #Samples";
    QTest::newRow("catalogue first") << 0x1F0104u << false << true << "Min^#Occs^With";
    QTest::newRow("unknown sex") << 0x10003u << false << false << "#Unknown^Sex";
}

void TestRecordSet::headings()
{
    QFETCH(quint32, code);
    QFETCH(bool, symbolic);
    QFETCH(bool, concise);
    QFETCH(QString, heading);

    CRecordSet set;
    // The user field is defined for individuals alone, yet GetPropertyHeading takes no record type
    // and must find the name there.
    AddPropertyDefinition(set.PropertyTable(RecordTypeIndividual), 0x1000000, PropertyTypeInt32, "Coat", 0, 0);
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    set.SetLabelStyle(symbolic, concise);
    QCOMPARE(set.GetPropertyHeading(code), heading);
}

void TestRecordSet::definitionDefaults_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("options");

    QTest::newRow("inbreeding") << 0x500000u << int(PropertyTypeFloat) << 3 << 2;
    QTest::newRow("ancestral inbreeding") << 0x510000u << int(PropertyTypeFloat) << 3 << 2;
    // The same group changes type with the statistic: the total, 0x900, needs 64 bits, and the
    // mean, 0x300, in the next row is a double.
    QTest::newRow("ancestors seen total") << 0x560900u << int(PropertyTypeInt64) << 4 << 2;
    QTest::newRow("ancestors seen mean") << 0x560300u << int(PropertyTypeDouble) << 0 << 2;
    QTest::newRow("generational age total") << 0x490900u << int(PropertyTypeNone) << 0 << 2;
    QTest::newRow("generation avg mode") << 0x480500u << int(PropertyTypeNone) << 0 << 2;
    QTest::newRow("offspring seen with") << 0x400204u << int(PropertyTypeInt32) << 7 << 2;
    QTest::newRow("offspring times seen") << 0x400308u << int(PropertyTypeInt32) << 4 << 2;
    // Options are bits: 3 is 2 + 1, where 1 marks that a value of 0 means none.
    QTest::newRow("sibling count") << 0x703u << int(PropertyTypeInt32) << 4 << 3;
    QTest::newRow("relation column") << 0x600u << int(PropertyTypeNone) << 0 << 2;
    QTest::newRow("completeness") << 0x580000u << int(PropertyTypeFloat) << 1 << 2;
    QTest::newRow("cv of generation") << 0x470800u << int(PropertyTypeDouble) << 1 << 2;
    QTest::newRow("age if living mean") << 0x4B0300u << int(PropertyTypeAge) << 0 << 2;
    QTest::newRow("stats count males") << 0x10001u << int(PropertyTypeInt32) << 4 << 2;
    // A record's own count of 0 is none; a statistic of counts and a statistics record's count of 0 are figures.
    QTest::newRow("offspring count") << 0x400000u << int(PropertyTypeInt32) << 4 << 3;
    QTest::newRow("stats count") << 0x10000u << int(PropertyTypeInt32) << 4 << 2;
    QTest::newRow("families standard deviation, females") << 0x450602u << int(PropertyTypeDouble) << 0 << 2;
    QTest::newRow("offspring sample count") << 0x40000Cu << int(PropertyTypeInt32) << 4 << 2;
    QTest::newRow("generation number max") << 0x470000u << int(PropertyTypeInt32) << 4 << 2;
    QTest::newRow("unknown group") << 0x700000u << int(PropertyTypeNone) << 0 << 2;
}

void TestRecordSet::definitionDefaults()
{
    QFETCH(quint32, code);
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(int, options);

    CRecordSet set;
    // The set has no definitions, so these answers come from the code number alone.
    QCOMPARE(int(set.PropertyValueTypeOfCode(code)), type);
    QCOMPARE(int(set.PropertyDisplayFormatOfCode(code)), format);
    QCOMPARE(set.PropertyOptionsOfCode(code), options);
    QVERIFY(set.PropertyValueNamesOfCode(code).isEmpty());
}

void TestRecordSet::userFieldDefaults()
{
    CRecordSet set;
    // Without a definition, a user field's statistic has no source type to derive from, so it gets
    // none, format 0 and the plain options 2.
    QCOMPARE(int(set.PropertyValueTypeOfCode(0x1000300)), int(PropertyTypeNone));
    QCOMPARE(int(set.PropertyDisplayFormatOfCode(0x1000300)), 0);
    QCOMPARE(set.PropertyOptionsOfCode(0x1000300), 2);

    CRecordPropertyValueNames names;
    names.insert("1", "One");
    AddPropertyDefinition(set.PropertyTable(RecordTypeIndividual), 0x1000000, PropertyTypeInt16, "Score", 2, 1, names);
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    QVERIFY(set.HasUserFields());
    QCOMPARE(int(set.PropertyValueTypeOfCode(0x1000000)), int(PropertyTypeInt16));
    // The mean of 16-bit integers needs fractions and becomes a double; the mode, 0x500, is one of
    // the values themselves and keeps the field's type.
    QCOMPARE(int(set.PropertyValueTypeOfCode(0x1000300)), int(PropertyTypeDouble));
    QCOMPARE(int(set.PropertyValueTypeOfCode(0x1000500)), int(PropertyTypeInt16));
    QCOMPARE(int(set.PropertyDisplayFormatOfCode(0x1000300)), 2);
    // The mean takes over the field's format 2, but 0x800, the coefficient of variation, has its
    // own format 1 whatever the field uses.
    QCOMPARE(int(set.PropertyDisplayFormatOfCode(0x1000800)), 1);
    // The mean of a field whose zero means none is a figure at 0 all the same.
    QCOMPARE(set.PropertyOptionsOfCode(0x1000300), 2);
    // The field was defined with options 1 and reports 3, as the 2 is added to what the definition
    // holds.
    QCOMPARE(set.PropertyOptionsOfCode(0x1000000), 3);
    // Names are looked up by the field below the statistic: 0x1000301, the mean for males, leads
    // back to 0x1000000.
    QCOMPARE(set.PropertyValueNamesOfCode(0x1000301).value("1"), QString("One"));
}

void TestRecordSet::groupsOfCodes()
{
    CRecordSet set;
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeIndividual, PropertyGroupPedigreeAnalysis),
             (QVector<quint32>{0x520000, 0x540000, 0x550000, 0x560000, 0x570000, 0x580000}));
    // Each setting governs its own codes: ancestralInbreeding adds 0x530000, and switching off
    // pedigreeMetrics removes 0x540000 to 0x580000. 0x520000 depends on neither.
    set.ComputeSettings().ancestralInbreeding = true;
    set.ComputeSettings().pedigreeMetrics = false;
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeLitter, PropertyGroupPedigreeAnalysis),
             (QVector<quint32>{0x520000, 0x530000}));
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeStats, PropertyGroupPedigreeAnalysis), QVector<quint32>());
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeFamily, PropertyGroupAgeAtDeath), QVector<quint32>());
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeIndividual, 0x04000000), QVector<quint32>());
    // Expansion keeps the order of the request and drops the repeated group, so 0x4B0000 stays
    // ahead of the smaller 0x470000.
    QCOMPARE(set.ExpandPropertyGroups(RecordTypeIndividual,
                                      {PropertyGroupAgeIfLiving, PropertyGroupGenerationMax, PropertyGroupAgeIfLiving}),
             (QVector<quint32>{0x4B0000, 0x470000}));
}

void TestRecordSet::helpers()
{
    CRecordSetComputeSettings settings;
    // The kinds match the low byte of a statistic's code: 0 for all, then males, females and
    // unknown sex. Without gender-specific metrics just 0 is left.
    QCOMPARE(KindListFromFlag(settings), (QVector<int>{0, 1, 2, 3}));
    settings.offspringGenderSpecificMetrics = false;
    QCOMPARE(KindListFromFlag(settings), QVector<int>{0});

    // The pairs must be in ascending order of their first number for the search to work. A missing
    // key gives -1, so a stored value of -1 could not be told from it.
    const QVector<QPair<int, int>> map{{2, 20}, {5, 50}, {9, 90}};
    QCOMPARE(SortedIntMapFind(map, 5), 50);
    QCOMPARE(SortedIntMapFind(map, 6), -1);
    QCOMPARE(SortedIntMapFind(map, 10), -1);
    QCOMPARE(SortedIntMapFind({}, 1), -1);

    CRecordSet set;
    AddPropertyDefinition(set.PropertyTable(RecordTypeIndividual), 0x500000, PropertyTypeFloat, QString(), 3, 2);
    const CRecordSetPropertyCursor cursor(set, RecordTypeIndividual, 0x500000, 7);
    QCOMPARE(cursor.index, 0);
    QCOMPARE(int(cursor.displayFormat), 3);
    QCOMPARE(cursor.options, 2);
    QCOMPARE(cursor.extra, 7u);
    // An absent property leaves the cursor with index -1, which must be checked before the index
    // is used.
    const CRecordSetPropertyCursor absent(set, RecordTypeFamily, 0x500000);
    QCOMPARE(absent.index, -1);
    QCOMPARE(absent.options, 0);
}

// Runs the tests with a core application and no GUI, so they need no display. The moc file is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
