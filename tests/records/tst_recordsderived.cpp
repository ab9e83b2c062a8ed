/*
 * Builds small and large pedigrees in a record set, runs the pass that derives sexes, living
 * flags, offspring lists, families and litters from them, and compares the results with
 * hand-written tables or with lists gathered independently. FillFixture lays out the twelve-animal
 * pedigree in import order, and BuildPedigree then puts founders first, renumbers and derives, in
 * that order, because the derived lists hold final record numbers. Tests whose records are already
 * in final order call BuildDerivedRecords directly. That call returns an empty string on success
 * and a message on cancellation or bad input, while warnings go into a separate list.
 * WatchProgress records the steps a dialog shows and lets a test act in the middle of one.
 */
#include "DerivedRecords.h"
#include "Record.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnProgressDialog.h"
#include "CmnThreadStart.h"
// The progress dialog needs the widgets of the offscreen platform, which keeps a few objects to the end.

#include <QHash>
#include <QMap>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>

using Numbers = QVector<qint32>;

namespace {

// Arguments run day, month, year, so Day(1, 3, 2010) is the first of March.
CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// One individual of the fixture, by its final record number.
struct CFixtureIndividual
{
    // The identifier also serves as the base of the display text, so "D" becomes "Name D".
    const char* id;
    // Sire and dam are final record numbers, that is row index plus one; 0 stands for an unknown
    // parent.
    qint32 sire;
    qint32 dam;
    // Holds only the flags handed in; the deduced sexes and the dead flag of number 7 are expected
    // from the pass and listed in the test.
    quint32 flags;
    CCmnDate birth;
    CCmnDate death;
};

// Twelve individuals: founders 1 to 4 (1 and 2 born on one day, 3 and 4 undated), the full siblings 5, 6 and 7 of
// 1 x 2 (5 and 6 litter mates), 8 of 1 x 3, and 9 to 12 in families of their own. D (4) is sire of 9 and 11 and
// dam of 10: the conflict. 7 has a date of death; 6 has one too but is given as alive.
const CFixtureIndividual kFixture[] = {
    {"A", 0, 0, IndividualMaleGiven, Day(1, 1, 2005), CCmnDate()},
    {"B", 0, 0, IndividualFemaleGiven, Day(1, 1, 2005), CCmnDate()},
    {"C", 0, 0, 0, CCmnDate(), CCmnDate()},
    {"D", 0, 0, 0, CCmnDate(), CCmnDate()},
    {"E", 1, 2, IndividualMaleGiven, Day(1, 3, 2010), CCmnDate()},
    {"F", 1, 2, IndividualFemaleGiven | IndividualAliveGiven, Day(1, 3, 2010), Day(4, 4, 2020)},
    {"G", 1, 2, 0, Day(5, 5, 2011), Day(6, 6, 2019)},
    {"H", 1, 3, IndividualFemaleGiven, Day(1, 3, 2010), CCmnDate()},
    {"I", 4, 6, IndividualFemaleGiven, Day(1, 1, 2013), CCmnDate()},
    {"J", 5, 4, IndividualMaleGiven, Day(1, 1, 2013), CCmnDate()},
    {"K", 4, 3, 0, Day(2, 2, 2012), CCmnDate()},
    {"L", 0, 3, IndividualFemaleGiven, Day(2, 2, 2012), CCmnDate()},
};
// Has to equal the number of rows in kFixture: it sizes the arrays of expected values and bounds
// the loops over record numbers.
constexpr int kFixtureCount = 12;
// The order in which the fixture is handed in: founders and offspring mixed, as an import may meet them.
const qint32 kInputOrder[kFixtureCount] = {5, 1, 6, 2, 7, 8, 3, 9, 10, 4, 11, 12};

// Chooses which identifier lists FillFixture sets. DisplayTexts keeps the text identifiers and
// adds a display text for each.
enum EIdKind { TextIds, IntegerIds, DisplayTexts };

// The offset keeps identifiers apart from record numbers, so a mix-up of the two shows: D, record
// 4, has identifier 1004.
qint64 IntegerIdOf(qint32 number) { return 1000 + number; }

// Fills a cleared record set with the fixture in input order, its parents and identifiers given by input
// position, as the import does before it puts founders first and renumbers.
void FillFixture(CRecordSet& set, EIdKind idKind)
{
    set.ClearRecordSet();
    // The inverse of kInputOrder: number 5 is handed in first, so inputPosition[5] is 1. Entry 0
    // is not used, as record numbers start at 1.
    qint32 inputPosition[kFixtureCount + 1] = {0};
    for (int position = 1; position <= kFixtureCount; ++position)
        inputPosition[kInputOrder[position - 1]] = position;
    // The layout comes before the loop, since each record allocates its property values from this
    // table.
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    set.SetIntegerIds(idKind == IntegerIds);
    // Each list opens with a placeholder, so that the entry at index n belongs to record n without
    // an offset.
    QStringList texts{QString()};
    QStringList displayTexts{QString()};
    QVector<qint64> integers{0};
    for (int position = 1; position <= kFixtureCount; ++position) {
        const qint32 number = kInputOrder[position - 1];
        const CFixtureIndividual& spec = kFixture[number - 1];
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        // Parents are translated from final numbers to input positions. I, number 9, stands at
        // position 8 and its parents 4 and 6 at positions 10 and 3, so its sire is given as 10, a
        // record that comes later. An unknown parent stays 0.
        individual->SetSireNumber(spec.sire ? inputPosition[spec.sire] : 0);
        individual->SetDamNumber(spec.dam ? inputPosition[spec.dam] : 0);
        individual->SetFlags(spec.flags);
        individual->SetDateOfBirth(spec.birth);
        individual->SetDateOfDeath(spec.death);
        individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
        set.AppendRecord(individual);
        texts.append(QString::fromLatin1(spec.id));
        displayTexts.append(QStringLiteral("Name %1").arg(spec.id));
        integers.append(IntegerIdOf(number));
    }
    // Just one of the two identifier lists is filled, matching the setting made by SetIntegerIds
    // above.
    if (idKind == IntegerIds)
        set.IntIds() = integers;
    else
        set.TextIds() = texts;
    if (idKind == DisplayTexts)
        set.SetIdDisplayTexts(displayTexts);
    // Both flags are switched on for the whole fixture; a test that wants them off has to clear
    // them after this function returns.
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
}

// Brings a filled set to its final state and returns the message of the last step, empty on
// success. The progress dialog may be null; warnings are added to the list passed in.
QString BuildPedigree(CRecordSet& set, CCmnProgressDialog* progress, QStringList& warnings)
{
    // The founders stand at input positions 2, 4, 7 and 10 as numbers 1 to 4, and the others
    // follow as 5 to 12. Moving founders ahead while keeping the order within both groups
    // therefore yields the numbering of kFixture, on which the expected tables rest.
    set.PutFoundersFirst();
    set.RenumberIndividuals();
    return BuildDerivedRecords(set, progress, warnings);
}

// Copies a list into a vector so that it can be compared with a literal. Taking the common base
// lets individuals, families and litters share it.
Numbers Offspring(const CRecordWithParents& record, EOffspringList which)
{
    return record.OffspringList(which).ToVector();
}

// Collects the dialog's step texts as its bar moves, and calls back at every value.
template <typename OnValue>
void WatchProgress(CCmnProgressDialog& dialog, QStringList& steps, OnValue onValue)
{
    // The dialog is watched through its bar, because a change of the bar's value is the moment at
    // which a step is known to be running.
    auto* bar = dialog.findChild<QProgressBar*>();
    QVERIFY(bar);
    QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&dialog, &steps, onValue](int value) {
        // A text is added only when it differs from the last one, so a step that moves the bar
        // many times gives one entry. A text set without a later move of the bar is not collected,
        // which is why the closing text has to be read from the dialog itself.
        if (steps.isEmpty() || steps.last() != dialog.labelText())
            steps.append(dialog.labelText());
        onValue(value);
    });
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and once per data row for those
// with data, so each run starts with a terminology of its own.
class TestRecordsDerived : public QObject
{
    Q_OBJECT

private slots:
    void init() { CreateGlobalTerminology(); }
    void cleanup()
    {
        DestroyGlobalTerminology();
        // A check that fails in largePedigreeSortedInSlices leaves that test before it restores
        // the limit, so the limit is put back here for the tests that follow.
        CmnSetWorkerThreadLimit(0);
    }
    void fixture_data();
    void fixture();
    void families();
    void litters();
    void emptySet();
    void withoutLittersAndDeaths();
    void ownSireAndDam();
    void litterDatesIgnoreCalendar();
    void parentOutOfRange();
    void cancelAtRecord2000();
    void largePedigreeSortedInSlices();
    void randomPedigreeLists_data();
    void randomPedigreeLists();
};

void TestRecordsDerived::fixture_data()
{
    // The enum travels as an int, which Qt Test can store and print without a registered type; the
    // test casts it back.
    QTest::addColumn<int>("idKind");
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<QString>("warning");
    // D is sire of 9 and 11 and dam of 10, hence two times and once. The text in front depends on
    // how individuals are identified: the identifier alone, or the display text with the
    // identifier in brackets.
    const QString warning = QStringLiteral(": appears as both Sire (2 times) and Dam (once)");
    QTest::newRow("text identifiers, no dialog") << int(TextIds) << false << "D" + warning;
    QTest::newRow("text identifiers, dialog") << int(TextIds) << true << "D" + warning;
    QTest::newRow("integer identifiers") << int(IntegerIds) << false << "1004" + warning;
    QTest::newRow("display texts") << int(DisplayTexts) << false << "Name D (ID D)" + warning;
}

// Founders first, renumbering with every identifier list, deduced sexes, living flags, offspring lists and the
// warning of an individual named both as sire and as dam.
void TestRecordsDerived::fixture()
{
    QFETCH(int, idKind);
    QFETCH(bool, withDialog);
    QFETCH(QString, warning);
    CRecordSet set;
    FillFixture(set, EIdKind(idKind));
    // Stays null in the rows without a dialog, and get() then hands null to the pass, so both ways
    // of running it are covered.
    std::unique_ptr<CCmnProgressDialog> dialog(withDialog ? new CCmnProgressDialog : nullptr);
    QStringList steps;
    if (dialog) {
        dialog->InitModal(QStringLiteral("Building"));
        WatchProgress(*dialog, steps, [](int) {});
    }
    // A line already in the list must survive: the pass appends its warnings and does not clear
    // what an earlier stage reported.
    QStringList warnings{QStringLiteral("earlier line")};
    const QString result = BuildPedigree(set, dialog.get(), warnings);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(warnings, QStringList({QStringLiteral("earlier line"), warning}));
    if (dialog) {
        // Every step with a range, in order (the sexes are deduced without one); the last text is the finish.
        const QStringList expectedSteps{
            "Using date of death to update living flags...", "Building offspring lists...",
            "Identifying families...", "Linking animals to families...", "Creating family records...",
            "Building family offspring lists...", "Building family lists...", "Identifying litters...",
            "Linking animals to litters ...", "Building litter offspring lists...", "Linking litters to families...",
            "Building animal+family litter lists...", "Trimming memory..."};
        QCOMPARE(steps, expectedSteps);
        QCOMPARE(dialog->labelText(), QStringLiteral("Finalizing ..."));
    }

    QCOMPARE(set.IndividualCount(), kFixtureCount);
    for (qint32 number = 1; number <= kFixtureCount; ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        const CFixtureIndividual& spec = kFixture[number - 1];
        QCOMPARE(individual->RecordNumber(), number);
        QCOMPARE(individual->SireNumber(), spec.sire);
        QCOMPARE(individual->DamNumber(), spec.dam);
        // Parents are asked of the record and of the set, since renumbering has to reach both.
        QCOMPARE(set.SireNumber(number), spec.sire);
        QCOMPARE(set.DamNumber(number), spec.dam);
        if (idKind == IntegerIds)
            QCOMPARE(set.IndividualIntId(number), IntegerIdOf(number));
        else
            QCOMPARE(set.TextIds().at(number), QString::fromLatin1(spec.id));
        if (idKind == DisplayTexts)
            QCOMPARE(set.IdDisplayTexts()->at(number), QStringLiteral("Name %1").arg(spec.id));
    }
    // Holds for this pedigree because each parent has a lower number than its offspring; J, for
    // example, is 10 and has parents 5 and 4.
    QVERIFY(set.ParentsBeforeOffspring());

    const quint32 male = IndividualMaleDeduced;
    const quint32 female = IndividualFemaleDeduced;
    // Deduced sexes are added to the given ones and come from being named as a parent. C has no
    // given sex and becomes female as a dam, while D, named in both roles, gets both flags. G is
    // marked dead from its date of death, but F has a date too and keeps only its alive flag. K,
    // with no sex, offspring or date of death, stays at 0.
    const quint32 expectedFlags[kFixtureCount] = {
        IndividualMaleGiven | male, IndividualFemaleGiven | female, female, male | female,
        IndividualMaleGiven | male, IndividualFemaleGiven | IndividualAliveGiven | female, IndividualDeadGiven,
        IndividualFemaleGiven, IndividualFemaleGiven, IndividualMaleGiven, 0, IndividualFemaleGiven};
    for (qint32 number = 1; number <= kFixtureCount; ++number)
        QCOMPARE(set.IndividualRecord(number)->Flags(), expectedFlags[number - 1]);

    struct Expected {
        qint32 parent;
        Numbers all, male, female, unknown;
    };
    // D's offspring as sire (9 and 11) and as dam (10) come together in one list in ascending
    // order. Number 7 stands for an individual without offspring, where each list must be empty.
    const Expected offspring[] = {
        {1, {5, 6, 7, 8}, {5}, {6, 8}, {7}},
        {2, {5, 6, 7}, {5}, {6}, {7}},
        {3, {8, 11, 12}, {}, {8, 12}, {11}},
        {4, {9, 10, 11}, {10}, {9}, {11}},
        {5, {10}, {10}, {}, {}},
        {6, {9}, {}, {9}, {}},
        {7, {}, {}, {}, {}},
    };
    for (const Expected& expected : offspring) {
        const CRecordIndividual& parent = *set.IndividualRecord(expected.parent);
        QCOMPARE(Offspring(parent, OffspringAll), expected.all);
        QCOMPARE(Offspring(parent, OffspringMale), expected.male);
        QCOMPARE(Offspring(parent, OffspringFemale), expected.female);
        QCOMPARE(Offspring(parent, OffspringUnknownSex), expected.unknown);
        // The four lists lie one behind the other, with no room between them.
        if (!expected.all.isEmpty()) {
            // For individual 1 the full list has four entries and the male list one, so the male
            // list starts 4 entries behind the first and the female list 5.
            const qint32* all = parent.OffspringList(OffspringAll).constData();
            QCOMPARE(parent.OffspringList(OffspringMale).constData(), all + expected.all.size());
            QCOMPARE(parent.OffspringList(OffspringFemale).constData(),
                     all + expected.all.size() + expected.male.size());
        }
    }
}

// Families are numbered by the order of their first member, and the founders, who share the pair 0
// and 0, form family 1. Each family is checked from its own record, through lookup by parents and
// through the flat table of parent families.
void TestRecordsDerived::families()
{
    CRecordSet set;
    FillFixture(set, TextIds);
    QStringList warnings;
    QVERIFY(BuildPedigree(set, nullptr, warnings).isEmpty());

    struct Expected {
        // sireFamily and damFamily are the families in which the parents themselves are offspring,
        // with 0 for an unknown parent. For the family of 4 and 6 they are 1 and 2.
        qint32 sire, dam, sireFamily, damFamily;
        Numbers all, male, female, unknown, litters;
    };
    // The sex lists follow the deduced sex as well as the given one: C counts as female, and D,
    // flagged with both sexes, is listed as male.
    const Expected families[] = {
        {0, 0, 0, 0, {1, 2, 3, 4}, {1, 4}, {2, 3}, {}, {1, 2}},
        {1, 2, 1, 1, {5, 6, 7}, {5}, {6}, {7}, {3, 4}},
        {1, 3, 1, 1, {8}, {}, {8}, {}, {5}},
        {4, 6, 1, 2, {9}, {}, {9}, {}, {6}},
        {5, 4, 2, 1, {10}, {10}, {}, {}, {7}},
        {4, 3, 1, 1, {11}, {}, {}, {11}, {8}},
        {0, 3, 0, 1, {12}, {}, {12}, {}, {9}},
    };
    QCOMPARE(set.FamilyCount(), 7);
    QCOMPARE(set.FamilyIndex().size(), 7);
    for (qint32 number = 1; number <= 7; ++number) {
        const CRecordFamily& family = *set.FamilyRecord(number);
        const Expected& expected = families[number - 1];
        QCOMPARE(family.RecordNumber(), number);
        QCOMPARE(family.SireNumber(), expected.sire);
        QCOMPARE(family.DamNumber(), expected.dam);
        QCOMPARE(family.SireFamilyNumber(), expected.sireFamily);
        QCOMPARE(family.DamFamilyNumber(), expected.damFamily);
        QCOMPARE(Offspring(family, OffspringAll), expected.all);
        QCOMPARE(Offspring(family, OffspringMale), expected.male);
        QCOMPARE(Offspring(family, OffspringFemale), expected.female);
        QCOMPARE(Offspring(family, OffspringUnknownSex), expected.unknown);
        QCOMPARE(family.LitterList().ToVector(), expected.litters);
        QCOMPARE(set.FindFamilyOfParents(expected.sire, expected.dam), number);
        QVERIFY(family.PropertyValues().IsAllocated());
        // The table holds two entries per family, sire's family at 2n and dam's at 2n + 1. Family
        // 4 thus has 1 at index 8 and 2 at index 9; indexes 0 and 1 belong to the number 0, which
        // is no family.
        QCOMPARE(set.FamilyParentsTable().at(2 * number), expected.sireFamily);
        QCOMPARE(set.FamilyParentsTable().at(2 * number + 1), expected.damFamily);
    }
    const qint32 familyOf[kFixtureCount] = {1, 1, 1, 1, 2, 2, 2, 3, 4, 5, 6, 7};
    // Lists the families in which an individual is a parent, in either role: D has 4 and 6 as sire
    // and 5 as dam. Only the first six rows are written out; the rest are empty by initialization,
    // as 7 to 12 have no offspring.
    const Numbers familyLists[kFixtureCount] = {{2, 3}, {2}, {3, 6, 7}, {4, 5, 6}, {5}, {4}};
    for (qint32 number = 1; number <= kFixtureCount; ++number) {
        QCOMPARE(set.IndividualRecord(number)->FamilyNumber(), familyOf[number - 1]);
        QCOMPARE(set.IndividualRecord(number)->FamilyList().ToVector(), familyLists[number - 1]);
    }
    // Family and litter tables are both filled by the pass with the same two definitions, and they
    // must already be laid out when it returns.
    for (ERecordType type : {RecordTypeFamily, RecordTypeLitter}) {
        const CRecordPropertyTable& table = set.PropertyTable(type);
        QCOMPARE(table.Codes(), QVector<quint32>({0x500000, 0x510000}));
        QVERIFY(table.IsLaidOut());
        QCOMPARE(int(table.DefinitionAt(0).valueType), int(PropertyTypeFloat));
        QCOMPARE(int(table.DefinitionAt(1).displayFormat), 3);
        QCOMPARE(table.DefinitionAt(1).options, 2);
        QVERIFY(table.DefinitionAt(0).heading.isEmpty());
    }
    QCOMPARE(set.RecordNumbers(RecordTypeFamily), Numbers({1, 2, 3, 4, 5, 6, 7}));
}

// Litters divide a family by date of birth and are numbered by their first member, as families
// are.
void TestRecordsDerived::litters()
{
    CRecordSet set;
    FillFixture(set, TextIds);
    QStringList warnings;
    QVERIFY(BuildPedigree(set, nullptr, warnings).isEmpty());

    struct Expected {
        qint32 sire, dam, family;
        CCmnDate birth;
        Numbers all, male, female, unknown;
    };
    // A and B share a birthday and form litter 1; C and D, both undated, count as one litter too.
    // H was born on the same day as E and F but has another dam, so it gets litter 5 and not 3.
    const Expected litters[] = {
        {0, 0, 1, Day(1, 1, 2005), {1, 2}, {1}, {2}, {}},
        {0, 0, 1, CCmnDate(), {3, 4}, {4}, {3}, {}},
        {1, 2, 2, Day(1, 3, 2010), {5, 6}, {5}, {6}, {}},
        {1, 2, 2, Day(5, 5, 2011), {7}, {}, {}, {7}},
        {1, 3, 3, Day(1, 3, 2010), {8}, {}, {8}, {}},
        {4, 6, 4, Day(1, 1, 2013), {9}, {}, {9}, {}},
        {5, 4, 5, Day(1, 1, 2013), {10}, {10}, {}, {}},
        {4, 3, 6, Day(2, 2, 2012), {11}, {}, {}, {11}},
        {0, 3, 7, Day(2, 2, 2012), {12}, {}, {12}, {}},
    };
    QCOMPARE(set.LitterCount(), 9);
    for (qint32 number = 1; number <= 9; ++number) {
        const CRecordLitter& litter = *set.LitterRecord(number);
        const Expected& expected = litters[number - 1];
        QCOMPARE(litter.RecordNumber(), number);
        QCOMPARE(litter.SireNumber(), expected.sire);
        QCOMPARE(litter.DamNumber(), expected.dam);
        QCOMPARE(litter.FamilyNumber(), expected.family);
        QVERIFY(litter.DateOfBirth() == expected.birth);
        QCOMPARE(Offspring(litter, OffspringAll), expected.all);
        QCOMPARE(Offspring(litter, OffspringMale), expected.male);
        QCOMPARE(Offspring(litter, OffspringFemale), expected.female);
        QCOMPARE(Offspring(litter, OffspringUnknownSex), expected.unknown);
        // The lookup must also work with an invalid date, as for litter 2, and with unknown
        // parents.
        QCOMPARE(set.FindLitterOfParents(expected.sire, expected.dam, expected.birth), number);
    }
    const qint32 litterOf[kFixtureCount] = {1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9};
    const Numbers litterLists[kFixtureCount] = {{3, 4, 5}, {3, 4}, {5, 8, 9}, {6, 7, 8}, {7}, {6}};
    for (qint32 number = 1; number <= kFixtureCount; ++number) {
        QCOMPARE(set.IndividualRecord(number)->LitterNumber(), litterOf[number - 1]);
        QCOMPARE(set.IndividualRecord(number)->LitterList().ToVector(), litterLists[number - 1]);
    }
    // The individual asked about is left out of its own litter mates.
    QCOMPARE(set.LitterMatesOf(5), Numbers({6}));
}

// With no individuals the pass succeeds even with litters switched on and a dialog attached, and
// it leaves no family for the unknown parent pair.
void TestRecordsDerived::emptySet()
{
    CRecordSet set;
    set.ClearRecordSet();
    set.SetHasLitters(true);
    QStringList warnings;
    CCmnProgressDialog dialog;
    QCOMPARE(BuildDerivedRecords(set, &dialog, warnings), QString());
    QCOMPARE(set.FamilyCount(), 0);
    QCOMPARE(set.LitterCount(), 0);
    QVERIFY(set.FamilyIndex().isEmpty());
    QVERIFY(warnings.isEmpty());
    // The two entries for number 0 are there even without a family, so the offsets 2n and 2n + 1
    // hold from family 1 on.
    QCOMPARE(set.FamilyParentsTable(), Numbers({0, 0}));
}

// Without the has-litters flag no litter exists; without the dates-of-death flag no living flag changes.
void TestRecordsDerived::withoutLittersAndDeaths()
{
    CRecordSet set;
    FillFixture(set, TextIds);
    // Has to follow FillFixture, which switches both flags on.
    set.SetHasLitters(false);
    set.SetHasDatesOfDeath(false);
    QStringList warnings;
    QVERIFY(BuildPedigree(set, nullptr, warnings).isEmpty());
    QCOMPARE(set.LitterCount(), 0);
    QVERIFY(set.LitterIndex().isEmpty());
    QCOMPARE(set.FamilyCount(), 7);
    // The litter property table still gets its two definitions, although no litter uses them.
    QCOMPARE(set.LitterPropertyTable().Count(), 2);
    for (qint32 number = 1; number <= kFixtureCount; ++number) {
        QCOMPARE(set.IndividualRecord(number)->LitterNumber(), 0);
        QVERIFY(set.IndividualRecord(number)->LitterList().isEmpty());
    }
    // G has a date of death, yet without the flag for the set that date is not used.
    QVERIFY(!set.IndividualRecord(7)->IsDead());
}

// One individual is named as both parents of another. It must appear once in each count of the
// warning, and its offspring and family must each be listed once, not once per role.
void TestRecordsDerived::ownSireAndDam()
{
    CRecordSet set;
    set.ClearRecordSet();
    set.TextIds() = QStringList{QString(), QStringLiteral("Adam"), QStringLiteral("Selfed")};
    // The loop value is the parent number: record 1 gets 0 for both parents and record 2 gets 1
    // for both. The records are already in final order, so no renumbering is needed.
    for (qint32 parent : {0, 1}) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(parent);
        individual->SetDamNumber(parent);
        set.AppendRecord(individual);
    }
    QStringList warnings;
    QVERIFY(BuildDerivedRecords(set, nullptr, warnings).isEmpty());
    QCOMPARE(warnings, QStringList{QStringLiteral("Adam: appears as both Sire (once) and Dam (once)")});
    const CRecordIndividual& adam = *set.IndividualRecord(1);
    QCOMPARE(Offspring(adam, OffspringAll), Numbers({2}));
    QCOMPARE(adam.FamilyList().ToVector(), Numbers({2}));
    // Deduced as both sire and dam, Adam is reported as male, the same choice that puts D among
    // the males in the fixture.
    QCOMPARE(adam.Sex(), 1);
    QCOMPARE(Offspring(*set.FamilyRecord(2), OffspringAll), Numbers({2}));
}

// Litter mates share sire, dam and the days of their date of birth, whatever calendar the dates are in.
void TestRecordsDerived::litterDatesIgnoreCalendar()
{
    CRecordSet set;
    set.ClearRecordSet();
    set.SetHasLitters(true);
    const quint32 day = Day(1, 3, 2010).FirstDay();
    // The third and fourth dates differ only in bit 0x10000000 of the second word, which must not
    // split a litter. The fifth has a second word one higher, so it is another date although its
    // first day is the same.
    const CCmnDate births[] = {CCmnDate(), CCmnDate(), CCmnDate::FromWords(day, day),
                               CCmnDate::FromWords(day, day | 0x10000000), CCmnDate::FromWords(day, day + 1)};
    QStringList ids{QString()};
    for (const CCmnDate& birth : births) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        // Only the dated records get parents. Records 1 and 2 stay undated founders and share
        // litter 1, which leaves litters 2 and 3 for the dates under test.
        if (birth.IsValid()) {
            individual->SetSireNumber(1);
            individual->SetDamNumber(2);
        }
        individual->SetDateOfBirth(birth);
        set.AppendRecord(individual);
        ids.append(QString::number(ids.size()));
    }
    set.TextIds() = ids;
    QStringList warnings;
    QVERIFY(BuildDerivedRecords(set, nullptr, warnings).isEmpty());
    QCOMPARE(set.LitterCount(), 3);
    QCOMPARE(Offspring(*set.LitterRecord(2), OffspringAll), Numbers({3, 4}));
    QCOMPARE(Offspring(*set.LitterRecord(3), OffspringAll), Numbers({5}));
}

// A parent number that names no individual stops the pass with a message instead of reaching outside the records.
void TestRecordsDerived::parentOutOfRange()
{
    CRecordSet set;
    set.ClearRecordSet();
    set.TextIds() = QStringList{QString(), QStringLiteral("Ok"), QStringLiteral("Stray")};
    // Record 1 has no sire and record 2 names sire 7 in a set of two, so the message must carry
    // the identifier of record 2.
    for (qint32 sire : {0, 7}) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(sire);
        set.AppendRecord(individual);
    }
    QStringList warnings;
    QCOMPARE(BuildDerivedRecords(set, nullptr, warnings), QStringLiteral("Stray: parent record number out of range"));
    QCOMPARE(set.FamilyCount(), 0);
}

// The user cancels when the families are being numbered and the bar has reached record 2000.
void TestRecordsDerived::cancelAtRecord2000()
{
    CRecordSet set;
    set.ClearRecordSet();
    const int count = 5000;
    QStringList ids{QString()};
    for (int number = 1; number <= count; ++number) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        // Each record from 3 on has the two before it as parents, so no pair repeats. The founders
        // are family 1 and record n opens family n - 1.
        if (number > 2) {
            individual->SetSireNumber(number - 2);
            individual->SetDamNumber(number - 1);
        }
        set.AppendRecord(individual);
        ids.append(QString::number(number));
    }
    set.TextIds() = ids;

    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Building"));
    QStringList stepsSeen;
    int cancelledAt = -1;
    WatchProgress(dialog, stepsSeen, [&dialog, &cancelledAt](int value) {
        // Other steps pass the value 2000 as well, so the label is checked to cancel in the
        // intended one.
        if (value == 2000 && dialog.labelText() == QLatin1String("Linking animals to families...")) {
            cancelledAt = value;
            dialog.cancel();
        }
    });
    QStringList warnings;
    QCOMPARE(BuildDerivedRecords(set, &dialog, warnings), QStringLiteral("Cancelled"));
    QCOMPARE(cancelledAt, 2000);
    // The step for living flags is absent because this set was not told that it has dates of
    // death.
    QCOMPARE(stepsSeen, QStringList({QStringLiteral("Building offspring lists..."),
                                     QStringLiteral("Identifying families..."),
                                     QStringLiteral("Linking animals to families...")}));
    // Family numbers were already written to individuals when the cancel came, but no family
    // record had been created. Record 2000 was still linked, to family 1999, and record 2001 was
    // not reached.
    QCOMPARE(set.FamilyCount(), 0);
    QCOMPARE(set.IndividualRecord(2000)->FamilyNumber(), 1999);
    QCOMPARE(set.IndividualRecord(2001)->FamilyNumber(), 0);
}

// Families and litters of a pedigree larger than one slice of the index sorts: one per distinct parent pair
// (and date of birth), numbered in the order of their first member, the same with and without a dialog, and with
// the passes that run side by side on fewer threads or on none when thread starts fail or the "#Worker threads"
// preference is 1 (then none is started).
void TestRecordsDerived::largePedigreeSortedInSlices()
{
    const int count = 80000;
    // The last enumerator is the number of variants and sizes the arrays. NoDialog is the
    // reference with which the others are compared at the end.
    enum { NoDialog, WithDialog, OneThread, NoThread, OneWorkerThread, Variants };
    QVector<qint32> familyNumbers[Variants];
    QVector<qint32> litterNumbers[Variants];
    QVector<qint32> lists[Variants];
    for (int variant = NoDialog; variant < Variants; ++variant) {
        const bool withDialog = variant == WithDialog;
        if (variant == OneThread)
            CmnSetThreadStartFailureForTest(1, -1);
        else if (variant == NoThread)
            CmnSetThreadStartFailureForTest(0, -1);
        CmnSetWorkerThreadLimit(variant == OneWorkerThread ? 1 : 0);
        CRecordSet set;
        set.ClearRecordSet();
        ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
        // A fixed seed, started anew for each variant, gives the same pedigree each time; the
        // comparison between variants depends on it.
        QRandomGenerator random(7);
        QStringList ids{QString()};
        for (int number = 1; number <= count; ++number) {
            auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
            // The first 100 are founders. Later sires fall within 1 to 300 and dams anywhere among
            // the earlier records, so parents always precede offspring and few pairs repeat. That
            // gives enough families to pass the size checked below.
            if (number > 100) {
                individual->SetSireNumber(1 + int(random.bounded(quint32(number - 1))) % 300);
                individual->SetDamNumber(1 + int(random.bounded(quint32(number - 1))));
            }
            individual->SetDateOfBirth(Day(1 + int(random.bounded(3u)), 1, 2000));
            individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
            set.AppendRecord(individual);
            ids.append(QString::number(number));
        }
        set.TextIds() = ids;
        set.SetHasLitters(true);
        CCmnProgressDialog dialog;
        dialog.InitModal(QStringLiteral("Building"));
        QStringList warnings;
        QCOMPARE(BuildPedigree(set, withDialog ? &dialog : nullptr, warnings), QString());
        // The count is read before the test settings are put back, and both are put back before
        // the checks so that they do not carry over into the next variant.
        const int starts = CmnThreadStartsForTest();
        CmnSetThreadStartFailureForTest(-1);
        CmnSetWorkerThreadLimit(0);
        // On a machine with a single hardware thread the pass need not try to start threads, so
        // the count is not required there.
        if ((variant == OneThread || variant == NoThread) && QThread::idealThreadCount() > 1)
            QVERIFY(starts > 1);
        if (variant == OneWorkerThread)
            QCOMPARE(starts, 0);
        // Every list the passes lay, in record order.
        for (qint32 number = 1; number <= count; ++number) {
            const CRecordIndividual* individual = set.IndividualRecord(number);
            // Negative markers close each list, as record numbers are never negative. Without
            // them, lists 1 and 2, 3 would look the same as 1, 2 and 3.
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
                lists[variant] += individual->OffspringList(EOffspringList(list)).ToVector() << -1;
            lists[variant] += individual->FamilyList().ToVector() << -2;
            lists[variant] += individual->LitterList().ToVector() << -3;
        }
        for (qint32 number = 1; number <= set.FamilyCount(); ++number) {
            const CRecordFamily* family = set.FamilyRecord(number);
            lists[variant] += family->OffspringList(OffspringAll).ToVector() << family->LitterList().ToVector()
                << family->SireFamilyNumber() << family->DamFamilyNumber() << -4;
        }
        for (qint32 number = 1; number <= set.LitterCount(); ++number)
            lists[variant] += set.LitterRecord(number)->OffspringList(OffspringAll).ToVector() << -5;

        QHash<QPair<qint32, qint32>, qint32> familyOfPair;
        QSet<QPair<qint64, quint32>> litterKeys;
        qint32 highestFamily = 0;
        for (qint32 number = 1; number <= count; ++number) {
            const CRecordIndividual* individual = set.IndividualRecord(number);
            const auto pair = qMakePair(individual->SireNumber(), individual->DamNumber());
            const qint32 family = individual->FamilyNumber();
            if (!familyOfPair.contains(pair)) {
                // A pair met for the first time must carry the next unused number; this checks
                // numbering by first member, not just that members of a pair agree.
                QCOMPARE(family, highestFamily + 1);
                familyOfPair.insert(pair, family);
                highestFamily = family;
            }
            QCOMPARE(family, familyOfPair.value(pair));
            const CRecordLitter* litter = set.LitterRecord(individual->LitterNumber());
            QVERIFY(litter);
            QCOMPARE(qMakePair(litter->SireNumber(), litter->DamNumber()), pair);
            QCOMPARE(litter->DateOfBirth(), individual->DateOfBirth());
            // Sire in the upper and dam in the lower 32 bits make one number per pair, which
            // together with the first day identifies a litter.
            litterKeys.insert(qMakePair(qint64(pair.first) << 32 | pair.second, individual->DateOfBirth().FirstDay()));
            familyNumbers[variant].append(family);
            litterNumbers[variant].append(individual->LitterNumber());
        }
        QCOMPARE(set.FamilyCount(), familyOfPair.size());
        QCOMPARE(set.LitterCount(), litterKeys.size());
        QVERIFY(set.FamilyCount() > 2 * (1 << 15)); // three slices, two rounds of merges
    }
    for (int variant = WithDialog; variant < Variants; ++variant) {
        QCOMPARE(familyNumbers[variant], familyNumbers[NoDialog]);
        QCOMPARE(litterNumbers[variant], litterNumbers[NoDialog]);
        QVERIFY(lists[variant] == lists[NoDialog]);
    }
}

void TestRecordsDerived::randomPedigreeLists_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("count");
    // Parents drawn from every individual (loops, own sire and dam) or only from those before.
    QTest::addColumn<bool>("loops");
    QTest::addColumn<int>("unknownPercent");
    QTest::addColumn<bool>("litters");
    QTest::newRow("acyclic, few unknown") << 11u << 3000 << false << 5 << true;
    QTest::newRow("loops, many unknown") << 12u << 3000 << true << 40 << true;
    QTest::newRow("loops, no litters") << 13u << 2000 << true << 10 << false;
    // With only 12 individuals and parents drawn from all of them, repeated pairs, own parents and
    // loops come up often.
    QTest::newRow("tiny with loops") << 14u << 12 << true << 20 << true;
}

// Every list of every individual, family and litter against lists gathered here from the parents, dates and sexes
// alone, record by record.
void TestRecordsDerived::randomPedigreeLists()
{
    QFETCH(quint32, seed);
    QFETCH(int, count);
    QFETCH(bool, loops);
    QFETCH(int, unknownPercent);
    QFETCH(bool, litters);
    CRecordSet set;
    set.ClearRecordSet();
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    QRandomGenerator random(seed);
    QStringList ids{QString()};
    // Draws a parent number, or 0 with the given percentage. With loops the pool is the whole set,
    // the individual itself included; without them it is the earlier records, so number 1 has an
    // empty pool and gets 0.
    const auto parent = [&](int number) {
        if (int(random.bounded(100u)) < unknownPercent)
            return 0;
        const int pool = loops ? count : number - 1;
        return pool > 0 ? 1 + int(random.bounded(quint32(pool))) : 0;
    };
    for (int number = 1; number <= count; ++number) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetSireNumber(parent(number));
        // About one in twenty gets its sire as dam too, so the case of one individual in both
        // roles occurs in the rows without loops as well.
        individual->SetDamNumber(random.bounded(20u) == 0 ? individual->SireNumber() : parent(number));
        const quint32 sexes[] = {0, IndividualMaleGiven, IndividualFemaleGiven};
        individual->SetFlags(sexes[random.bounded(3u)]);
        // About a quarter stay undated and the rest share three days, so that litters with several
        // members and undated ones both arise.
        if (random.bounded(4u) != 0)
            individual->SetDateOfBirth(Day(1 + int(random.bounded(3u)), 1, 2000));
        individual->PropertyValues().Allocate(&set.IndividualPropertyTable());
        set.AppendRecord(individual);
        ids.append(QString::number(number));
    }
    set.TextIds() = ids;
    set.SetHasLitters(litters);
    QStringList warnings;
    QCOMPARE(BuildPedigree(set, nullptr, warnings), QString());

    using Key = QPair<qint32, qint32>;
    QMap<Key, Numbers> familyMembers;
    QMap<QPair<Key, qint64>, Numbers> litterMembers;
    QVector<Numbers> offspring(count + 1);
    // The expectations are gathered after renumbering and read only parents and dates from the
    // records, not the families, litters or lists under test. Going up by number keeps each
    // gathered list ascending.
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        const Key pair(individual->SireNumber(), individual->DamNumber());
        familyMembers[pair].append(number);
        const CCmnDate& birth = individual->DateOfBirth();
        // Undated members share the key -1, which no valid date can give, as its first day is an
        // unsigned 32-bit value widened to 64 bits.
        litterMembers[qMakePair(pair, birth.IsValid() ? qint64(birth.FirstDay()) : -1)].append(number);
        if (pair.first)
            offspring[pair.first].append(number);
        // An individual that is both sire and dam of a child gets that child once.
        if (pair.second && pair.second != pair.first)
            offspring[pair.second].append(number);
    }
    // Checks the full list and then the three by sex, each of which must keep the ascending order
    // of the full one. The comparison relies on Sex() using the same values as the enumerators
    // from OffspringMale to OffspringUnknownSex.
    const auto checkOffspring = [&set](const CRecordWithParents& record, Numbers all) {
        std::sort(all.begin(), all.end());
        QCOMPARE(Offspring(record, OffspringAll), all);
        for (int list = OffspringMale; list <= OffspringUnknownSex; ++list) {
            Numbers ofSex;
            for (qint32 child : all) {
                if (set.IndividualRecord(child)->Sex() == list)
                    ofSex.append(child);
            }
            QCOMPARE(Offspring(record, EOffspringList(list)), ofSex);
        }
    };
    // The families and litters whose pair an individual belongs to, once each.
    const auto ofParent = [](const CRecordWithParents& record, qint32 number) {
        return record.SireNumber() == number || record.DamNumber() == number;
    };
    // Litters are gathered by parent pair in ascending number, the order in which a family must
    // list its own. Without litters the map stays empty and each family must have an empty list.
    QMap<Key, Numbers> littersOfPair;
    for (qint32 litter = 1; litter <= set.LitterCount(); ++litter) {
        const CRecordLitter* record = set.LitterRecord(litter);
        littersOfPair[Key(record->SireNumber(), record->DamNumber())].append(litter);
    }
    QVector<Numbers> familyLists(count + 1);
    QVector<Numbers> litterLists(count + 1);
    QCOMPARE(set.FamilyCount(), familyMembers.size());
    for (qint32 number = 1; number <= set.FamilyCount(); ++number) {
        const CRecordFamily& family = *set.FamilyRecord(number);
        const Key pair(family.SireNumber(), family.DamNumber());
        QVERIFY(familyMembers.contains(pair));
        checkOffspring(family, familyMembers.value(pair));
        QCOMPARE(family.LitterList().ToVector(), littersOfPair.value(pair));
        // Both entries of the pair can be the same individual; the check for a number already
        // present keeps the family from being expected twice. An unknown parent, 0, gets no list.
        for (qint32 parentNumber : {pair.first, pair.second}) {
            if (parentNumber && ofParent(family, parentNumber) && !familyLists[parentNumber].contains(number))
                familyLists[parentNumber].append(number);
        }
    }
    QCOMPARE(set.LitterCount(), litters ? litterMembers.size() : 0);
    for (qint32 number = 1; number <= set.LitterCount(); ++number) {
        const CRecordLitter& litter = *set.LitterRecord(number);
        const CCmnDate& birth = litter.DateOfBirth();
        const auto key = qMakePair(Key(litter.SireNumber(), litter.DamNumber()),
                                   birth.IsValid() ? qint64(birth.FirstDay()) : -1);
        QVERIFY(litterMembers.contains(key));
        checkOffspring(litter, litterMembers.value(key));
        for (qint32 parentNumber : {key.first.first, key.first.second}) {
            if (parentNumber && !litterLists[parentNumber].contains(number))
                litterLists[parentNumber].append(number);
        }
    }
    // Runs last because the expected family and litter lists of an individual are complete only
    // after the two loops above.
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual& individual = *set.IndividualRecord(number);
        checkOffspring(individual, offspring.at(number));
        QCOMPARE(individual.FamilyList().ToVector(), familyLists.at(number));
        QCOMPARE(individual.LitterList().ToVector(), litterLists.at(number));
    }
}

// Creates the application object that the progress dialogs, being widgets, cannot do without.
QTEST_MAIN(TestRecordsDerived)
#include "tst_recordsderived.moc"
