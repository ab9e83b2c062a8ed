/*
 * Tests how records of a set present themselves: the texts, types, highlights, tooltips, search
 * matches and sort order they give for a property code and a role. A small record set with known
 * values is built before every test row and dropped after it, so a test may change records,
 * settings or the registered services freely. Most tests go through a helper that asks one record
 * for one role and returns the answer as a QVariant, where an invalid one means the record
 * supplied nothing. Sorting tests use the record comparison as the less-than of std::sort, so they
 * check its consistency as well as its order.
 */
#include "PreferenceSettings.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnAppSettings.h"
#include "CmnDateSpan.h"
#include "CmnHighlight.h"
#include "CmnTableModel.h"

#include <QFont>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Individual user fields of the fixture.
enum : quint32 {
    // The codes are 0x10000 apart. The next one, 0x1090000, serves as the missing code in the
    // header test, so a new field with that value would break that row.
    CodeName = 0x1000000,      // string
    CodeCoefficient = 0x1010000, // double, coefficient form
    CodeMate = 0x1020000,      // int32 naming an individual
    CodeCount = 0x1030000,     // int32 count
    CodeWeight = 0x1040000,    // float
    CodeScore = 0x1050000,     // double
    CodeAge = 0x1060000,       // age
    CodeLitters = 0x1070000,   // int32, zero means no value
    CodeComputed = 0x1080000   // double computed by an analysis
};

// A statistic, its seen-with and times-seen values, and its sample count.
constexpr quint32 CodeStatistic = 0x400100;
// The companions of 0x400100 are reached by or-ing in 4 and 8, which gives 0x400104 and 0x400108.
// The sample count lacks the 0x100 bit, so it cannot be formed from the statistic in the same way.
constexpr quint32 CodeSamples = 0x40000C;
constexpr quint32 CodeCountStatistic = 0x10000;
constexpr quint32 CodeCountSamples = 0x1000C;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes day, month and year in that order. The fixture also passes zero for day and month to give
// a period that names just a year.
CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// Supplies real model indexes and the shown-in-full state of a cell for the tooltip tests. It
// holds no data, because the values come from the record and not from the model.
class CTestTableModel : public CCmnTableModel
{
public:
    // Four rows and four columns are enough to make the cells (1, 2) and (0, 0) used by the tests
    // valid.
    int rowCount(const QModelIndex&) const override { return 4; }
    int columnCount(const QModelIndex&) const override { return 4; }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
};

// Stands in for the services that the presentation code asks for relationship names and for the
// properties to list in a tooltip.
class CTestServices : public CRecordPresentationServices
{
public:
    QString RelationshipName(qint64 packedValue, bool precise) const override
    {
        // Both arguments show in the text, so value 5 gives "relation 5!" when precise and
        // "relation 5" otherwise.
        return QStringLiteral("relation %1%2").arg(packedValue).arg(precise ? "!" : "");
    }
    QVector<quint32> TooltipPropertyCodes(const CRecordSet&, ERecordType) const override
    {
        // The order here is the order of the lines in the whole-record tooltip. The record number
        // is listed although the expected tooltip has no line for it. The same list is returned
        // for every record type.
        return {PropertyCodeRecordNumber, PropertyCodeSex, CodeName, CodeCount, CodeScore, PropertyCodeDateOfBirth};
    }
};

// Puts the flags in bits 0 to 5, the kind in bits 6 and 7, the second count from bit 8 and the
// first from bit 35. The parts are or-ed without masking, so the kind must stay within 0 to 3, the
// flags below 64 and the second count below 2^27. For example, (3, 2, 1, 5) has 512 + 64 + 5 = 581
// below bit 35.
qint64 PackRelationship(qint32 first, qint32 second, int kind, int flags)
{
    return (qint64(first) << 35) | (qint64(second) << 8) | (qint64(kind) << 6) | flags;
}

} // namespace

// Shares one fixture between the tests: six individuals, two families, two litters and three
// statistics records. Record numbers start at 1.
class TestRecordsPresentation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, then runs the other slots in the order declared. A slot ending in
    // _data runs before init, so it must not touch the record set, which is null at that time.
    void initTestCase();
    void init();
    void cleanup();
    void idTexts();
    void headerData_data();
    void headerData();
    void itemData_data();
    void itemData();
    void recordNumberOutsideRecords_data();
    void recordNumberOutsideRecords();
    void highlights();
    void tooltips();
    void propertyTooltips_data();
    void propertyTooltips();
    void statisticsTooltips_data();
    void statisticsTooltips();
    void wholeRecordTooltip();
    void findText_data();
    void findText();
    void sortWithNaN_data();
    void sortWithNaN();
    void sortOrders();
    void relationshipOrder();
    void recordNameOrders();

private:
    CRecordIndividual* Individual(int number) const { return set->IndividualRecord(number); }
    // Gives the position of a code in the table of individuals. It is negative for a code without
    // a definition there, so the result suits the property setters just for the fixture's own
    // codes.
    int Index(quint32 code) const { return set->PropertyTable(RecordTypeIndividual).IndexOfCode(code); }
    CRecordPropertyValues& Values(int individual) { return Individual(individual)->PropertyValues(); }
    // Starts from an invalid QVariant, so an answer the record does not give is seen as invalid.
    // Without an index there is no cell that could count as shown in full.
    QVariant Data(const CRecord* record, quint32 code, int role, const QModelIndex& index = QModelIndex()) const
    {
        QVariant data;
        record->Data(data, index, role, *set, code, settings);
        return data;
    }
    // The individual numbers sorted by a column.
    QVector<qint32> Sorted(quint32 code, bool descending, QVector<qint32> numbers = {}) const;

    // Non-null just between init and cleanup.
    std::unique_ptr<CRecordSet> set;
    PreferenceAndHighlightSettings settings;
    // Registered by address in init, so it has to live as long as the registration does. As a
    // member it outlasts each test.
    CTestServices services;
};

// The date pattern is application-wide, so it is set once for the whole run. It puts the day
// first, like the expected texts such as 05/03/2020.
void TestRecordsPresentation::initTestCase()
{
    CmnCreateAppSettings();
    CmnGetAppSettings()->inputDatePattern = QStringLiteral("[[dd/]mm/]yyyy");
}

// Builds the fixture afresh for every data row. The expected values in the tests depend on these
// exact records, so a change here usually means changing several tests.
void TestRecordsPresentation::init()
{
    set = std::make_unique<CRecordSet>();
    set->SetIntegerIds(true);
    // Indexed by record number, with entry 0 as filler. Individual 1 has identifier 12, individual
    // 2 has 112 and individual 4 has 5. The values overlap as digits, so that searching and
    // numeric sorting can be told apart from exact matching and text order.
    set->IntIds() = {0, 12, 112, 120, 5, 21, 7};
    CRecordPropertyTable& table = set->PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, CodeName, PropertyTypeString, QStringLiteral("Name"), 0, 0);
    // The caret marks where a heading may break: the header test expects a newline in its place.
    AddPropertyDefinition(table, CodeCoefficient, PropertyTypeDouble, QStringLiteral("Coefficient^of X"),
                          PropertyFormatPercent3, 0);
    AddPropertyDefinition(table, CodeMate, PropertyTypeInt32, QStringLiteral("Mate"),
                          PropertyFormatRecordNumber + RecordTypeIndividual, 0);
    AddPropertyDefinition(table, CodeCount, PropertyTypeInt32, QStringLiteral("Count"), PropertyFormatGrouped, 0);
    AddPropertyDefinition(table, CodeWeight, PropertyTypeFloat, QStringLiteral("Weight"), 0, 0);
    AddPropertyDefinition(table, CodeScore, PropertyTypeDouble, QStringLiteral("Score"), 0, 0);
    AddPropertyDefinition(table, CodeAge, PropertyTypeAge, QStringLiteral("Age"), 0, 0);
    // With this option a stored zero counts as no value, which the sort test relies on.
    AddPropertyDefinition(table, CodeLitters, PropertyTypeInt32, QStringLiteral("Litters"), 0,
                          PropertyOptionZeroIsUnset);
    AddPropertyDefinition(table, CodeComputed, PropertyTypeDouble, QStringLiteral("Computed"), 0,
                          PropertyOptionComputed);
    // The layout has to follow the last definition and come before any record allocates its values
    // from this table.
    ComputePropertyLayout(table);

    // One case for each individual in turn: male given, female given, male deduced, female
    // deduced, both deduced, both given. The living flags vary too, and the third individual is
    // also marked as added automatically.
    const quint32 flags[] = {IndividualMaleGiven | IndividualAliveGiven,
                             IndividualFemaleGiven | IndividualDeadGiven,
                             IndividualMaleDeduced | IndividualAutoAdded,
                             IndividualFemaleDeduced | IndividualDeadDeduced,
                             IndividualMaleDeduced | IndividualFemaleDeduced,
                             IndividualMaleGiven | IndividualFemaleGiven};
    // Individuals 2 and 5 have no date of birth. The dates of 1 and 4 differ by two days, so
    // sorting has to compare the day as well as the year.
    const CCmnDate births[] = {Day(5, 3, 2020), CCmnDate(), Day(1, 1, 2019), Day(7, 3, 2020), CCmnDate(),
                               Day(1, 1, 2018)};
    for (int i = 0; i < 6; ++i) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->SetFlags(flags[i]);
        // Sequence numbers run from 10 to 15, so they cannot be mistaken for the record numbers 1
        // to 6.
        individual->SetSequenceNumber(10 + i);
        individual->SetDateOfBirth(births[i]);
        individual->PropertyValues().Allocate(&table);
        set->AppendRecord(individual);
    }
    SetPropertyString(Values(1), Index(CodeName), QStringLiteral("Blue Rex"));
    SetPropertyString(Values(2), Index(CodeName), QStringLiteral("Bella"));
    SetPropertyDouble(Values(1), Index(CodeCoefficient), 0.25);
    // Holds a record number, not an identifier: individual 2, shown as 112.
    SetPropertyInt32(Values(1), Index(CodeMate), 2);
    SetPropertyInt32(Values(1), Index(CodeCount), 1234567);
    SetPropertyDouble(Values(1), Index(CodeScore), 1.5);
    SetPropertyAge(Values(1), Index(CodeAge), CCmnDateSpan::FromFields(2, 3, 0));
    SetPropertyDouble(Values(1), Index(CodeComputed), 0.5);
    // Individual 2 has the computed property still waiting, while individual 1 has its value, so
    // both highlights can be tested.
    SetPropertyState(Values(2), Index(CodeComputed), PropertyStateAwaiting);

    auto* family = static_cast<CRecordFamily*>(CreateRecordOfType(RecordTypeFamily));
    family->SetSireNumber(1);
    family->SetDamNumber(2);
    set->AppendRecord(family);
    // The second family has a dam but no sire, for the "Unknown" text and the ordering of unknown
    // parents.
    family = static_cast<CRecordFamily*>(CreateRecordOfType(RecordTypeFamily));
    family->SetDamNumber(2);
    set->AppendRecord(family);
    auto* litter = static_cast<CRecordLitter*>(CreateRecordOfType(RecordTypeLitter));
    litter->SetSireNumber(1);
    litter->SetDamNumber(2);
    set->AppendRecord(litter);
    // Both litters have the same parents, so just the date of birth of this one separates them.
    litter = static_cast<CRecordLitter*>(CreateRecordOfType(RecordTypeLitter));
    litter->SetSireNumber(1);
    litter->SetDamNumber(2);
    litter->SetDateOfBirth(Day(5, 3, 2020));
    set->AppendRecord(litter);

    CRecordPropertyTable& statsTable = set->PropertyTable(RecordTypeStats);
    for (quint32 code : {CodeStatistic, CodeStatistic | 4, CodeStatistic | 8, CodeSamples, CodeCountStatistic,
                         CodeCountSamples})
        AddPropertyDefinition(statsTable, code, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(statsTable);
    for (int i = 0; i < 3; ++i) {
        auto* stats = static_cast<CRecordStats*>(CreateRecordOfType(RecordTypeStats));
        // The three statistics records are, in order, all records, the period 2020 and one with
        // neither, which is shown as undated.
        stats->SetAllRecords(i == 0);
        if (i == 1) {
            stats->SetPeriodStart(Day(0, 0, 2020));
            stats->SetPeriodEnd(Day(0, 0, 2020));
        }
        stats->PropertyValues().Allocate(&statsTable);
        set->AppendRecord(stats);
    }
    // Undoes changes made by an earlier row, such as the coefficient display format set by the
    // property tooltip test.
    settings = PreferenceAndHighlightSettings();
    SetRecordPresentationServices(&services);
}

// Withdraws the services before the set goes away, so that nothing stays registered between tests.
// A test that has already withdrawn them does no harm.
void TestRecordsPresentation::cleanup()
{
    SetRecordPresentationServices(nullptr);
    set.reset();
}

void TestRecordsPresentation::idTexts()
{
    QCOMPARE(Individual(3)->IdText(*set), QStringLiteral("120"));
    QCOMPARE(set->FamilyRecord(1)->IdText(*set), QStringLiteral("12 x 112"));
    QCOMPARE(set->FamilyRecord(2)->IdText(*set), QStringLiteral("Unknown %1 x 112").arg(TermWord(TermSire)));
    QCOMPARE(set->LitterRecord(1)->IdText(*set), QStringLiteral("12 x 112"));
    QCOMPARE(set->LitterRecord(2)->IdText(*set), QStringLiteral("12 x 112, 05/03/2020"));
    QCOMPARE(set->StatsRecord(1)->IdText(*set), QStringLiteral("All Records"));
    QCOMPARE(set->StatsRecord(3)->IdText(*set), QStringLiteral("Undated"));
    // There are two families, so 3 is past the end. Numbering starts at 1, so 0 is no individual
    // either. Both give an empty text.
    QCOMPARE(RecordDisplayText(*set, RecordTypeFamily, 3), QString());
    QCOMPARE(RecordDisplayText(*set, RecordTypeIndividual, 0), QString());

    // Display texts are indexed by record number like the identifiers, hence the empty first
    // entry. They replace the identifiers in the texts below, also inside the name of a family.
    set->SetIdDisplayTexts({QString(), "Rex", "Bella", "C", "D", "E", "F"});
    QCOMPARE(RecordDisplayTextWithId(*set, RecordTypeIndividual, 1), QStringLiteral("Rex (ID 12)"));
    QCOMPARE(RecordDisplayTextWithId(*set, RecordTypeFamily, 1), QStringLiteral("Rex x Bella"));
}

void TestRecordsPresentation::headerData_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const int individual = RecordTypeIndividual;
    QTest::newRow("record name without display texts") << individual << quint32(PropertyCodeRecordName)
        << int(Qt::DisplayRole) << QVariant(ReplaceCaretWithNewline(StandardPropertyHeading(38, true, true)));
    // The fixture uses integer identifiers, so columns that show an identifier, including the
    // record name and the sire, report a 64-bit type. The record number is a plain 32-bit count.
    QTest::newRow("record name type") << individual << quint32(PropertyCodeRecordName) << int(RecordValueTypeRole)
                                      << QVariant(int(PropertyTypeInt64));
    QTest::newRow("identifier type") << individual << quint32(PropertyCodeId) << int(RecordValueTypeRole)
                                     << QVariant(int(PropertyTypeInt64));
    QTest::newRow("record number type") << individual << quint32(PropertyCodeRecordNumber)
                                        << int(RecordValueTypeRole) << QVariant(int(PropertyTypeInt32));
    QTest::newRow("date of birth type") << individual << quint32(PropertyCodeDateOfBirth)
                                        << int(RecordValueTypeRole) << QVariant(int(PropertyTypeDate));
    QTest::newRow("sire type") << individual << quint32(PropertyCodeSire) << int(RecordValueTypeRole)
                               << QVariant(int(PropertyTypeInt64));
    QTest::newRow("own heading") << individual << quint32(CodeCoefficient) << int(Qt::DisplayRole)
                                 << QVariant(QStringLiteral("Coefficient\nof X"));
    QTest::newRow("value type") << individual << quint32(CodeWeight) << int(RecordValueTypeRole)
                                << QVariant(int(PropertyTypeFloat));
    QTest::newRow("display format") << individual << quint32(CodeCoefficient) << int(RecordDisplayFormatRole)
                                    << QVariant(int(PropertyFormatPercent3));
    // A code without a definition gives a valid but empty string, not an invalid QVariant.
    QTest::newRow("missing code") << individual << quint32(0x1090000) << int(Qt::DisplayRole)
                                  << QVariant(QString());
    QTest::newRow("statistics name") << int(RecordTypeStats) << quint32(PropertyCodeRecordName)
                                     << int(Qt::DisplayRole) << QVariant(QStringLiteral("Period"));
    QTest::newRow("litter date type") << int(RecordTypeLitter) << quint32(PropertyCodeLitterDateOfBirth)
                                      << int(RecordValueTypeRole) << QVariant(int(PropertyTypeDate));
}

void TestRecordsPresentation::headerData()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    QVariant data;
    // Headers are asked of the prototype of a record type, so no particular record is needed.
    set->Prototype(ERecordType(type))->HeaderData(data, role, *set, code);
    QCOMPARE(data, expected);
}

void TestRecordsPresentation::itemData_data()
{
    QTest::addColumn<int>("individual");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const int display = Qt::DisplayRole;
    const int plain = RecordPlainTextRole;
    // The display role keeps the identifier as a number, while the plain text role in the next row
    // gives it as a string.
    QTest::newRow("identifier") << 1 << quint32(PropertyCodeId) << display << QVariant(qint64(12));
    QTest::newRow("identifier text") << 1 << quint32(PropertyCodeId) << plain << QVariant(QStringLiteral("12"));
    QTest::newRow("record name") << 2 << quint32(PropertyCodeRecordName) << display << QVariant(QStringLiteral("112"));
    QTest::newRow("record number") << 2 << quint32(PropertyCodeRecordNumber) << plain << QVariant(QStringLiteral("2"));
    // A number, so that exports write it as one and not as the grouped digits of the screen.
    QTest::newRow("record number type") << 2 << quint32(PropertyCodeRecordNumber) << int(RecordValueTypeRole)
                                        << QVariant(int(PropertyTypeInt32));
    // Individual 2 is built with i = 1, so its sequence number is 10 + 1 = 11.
    QTest::newRow("sequence") << 2 << quint32(PropertyCodeSequenceNumber) << display << QVariant(11);
    QTest::newRow("male") << 1 << quint32(PropertyCodeSex) << display
                          << QVariant(TermWord(TermMale, TermWordInitialOnly));
    QTest::newRow("deduced female") << 4 << quint32(PropertyCodeSex) << plain
                                    << QVariant(TermWord(TermFemale, TermWordInitialOnly));
    // When both sexes are deduced there is no sex to show. The cell is an empty string, unlike an
    // absent user field, which is an invalid QVariant.
    QTest::newRow("both deduced") << 5 << quint32(PropertyCodeSex) << display << QVariant(QString());
    QTest::newRow("alive") << 1 << quint32(PropertyCodeLiving) << display << QVariant(QStringLiteral("Alive"));
    QTest::newRow("dead deduced") << 4 << quint32(PropertyCodeLiving) << plain << QVariant(QStringLiteral("Dead"));
    QTest::newRow("birth") << 1 << quint32(PropertyCodeDateOfBirth) << display
                           << QVariant(QStringLiteral("05/03/2020"));
    // The plain text role writes dates in ISO form with a time part, independent of the date
    // pattern used for display.
    QTest::newRow("birth spreadsheet") << 1 << quint32(PropertyCodeDateOfBirth) << plain
                                       << QVariant(QStringLiteral("2020-03-05T00:00:00.000"));
    QTest::newRow("sire") << 1 << quint32(PropertyCodeSire) << display << QVariant();
    QTest::newRow("text") << 1 << quint32(CodeName) << display << QVariant(QStringLiteral("Blue Rex"));
    QTest::newRow("coefficient") << 1 << quint32(CodeCoefficient) << display << QVariant(0.25);
    // Plain text ignores the percent format of the definition, which is reported separately
    // through the display format role. Likewise the count below has no digit grouping.
    QTest::newRow("coefficient text") << 1 << quint32(CodeCoefficient) << plain << QVariant(QStringLiteral("0.25"));
    QTest::newRow("coefficient format") << 1 << quint32(CodeCoefficient) << int(RecordDisplayFormatRole)
                                        << QVariant(int(PropertyFormatPercent3));
    QTest::newRow("count text") << 1 << quint32(CodeCount) << plain << QVariant(QStringLiteral("1234567"));
    QTest::newRow("age") << 1 << quint32(CodeAge) << plain
                         << QVariant(CCmnDateSpan::ToText(CCmnDateSpan::FromFields(2, 3, 0), 2));
    QTest::newRow("absent") << 2 << quint32(CodeScore) << display << QVariant();
    QTest::newRow("absent text") << 2 << quint32(CodeScore) << plain << QVariant();
    // The stored value is record number 2, and the cell shows the identifier of that record, 112.
    QTest::newRow("mate") << 1 << quint32(CodeMate) << display << QVariant(QStringLiteral("112"));
    // Reports the type of the identifier shown, not the 32-bit type of the stored record number.
    QTest::newRow("mate type") << 1 << quint32(CodeMate) << int(RecordValueTypeRole)
                               << QVariant(int(PropertyTypeInt64));
    QTest::newRow("no mate") << 2 << quint32(CodeMate) << display << QVariant();
}

void TestRecordsPresentation::itemData()
{
    QFETCH(int, individual);
    QFETCH(quint32, code);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    QCOMPARE(Data(Individual(individual), code, role), expected);
}

void TestRecordsPresentation::recordNumberOutsideRecords_data()
{
    QTest::addColumn<qint32>("number");
    // The fixture has six individuals, so 7 is the first number without a record.
    QTest::newRow("past the last") << 7;
    QTest::newRow("far past") << 1000000;
    QTest::newRow("negative") << -3;
}

void TestRecordsPresentation::recordNumberOutsideRecords()
{
    QFETCH(qint32, number);
    // Overwrites a valid mate with a number that names nobody. The answer has to be an invalid
    // QVariant in all three roles, rather than the bare number.
    SetPropertyInt32(Values(1), Index(CodeMate), number);
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(RecordPlainTextRole)})
        QCOMPARE(Data(Individual(1), CodeMate, role), QVariant());
    QVariant data;
    RecordNameItemData(data, QModelIndex(), Qt::DisplayRole, number, PropertyFormatRecordNumber + RecordTypeFamily,
                       *set, settings);
    QVERIFY(!data.isValid());
    // The parents of a family are record numbers too.
    set->FamilyRecord(1)->SetSireNumber(number);
    // The cell is left empty, while the name of the family falls back to the same "Unknown" text
    // as a family whose sire was not set.
    QCOMPARE(Data(set->FamilyRecord(1), PropertyCodeSire, Qt::DisplayRole), QVariant());
    QCOMPARE(set->FamilyRecord(1)->IdText(*set), QStringLiteral("Unknown %1 x 112").arg(TermWord(TermSire)));
}

void TestRecordsPresentation::highlights()
{
    const int role = CCmnHighlight::kHighlightRole;
    // A missing highlight or a map without this entry ends as an invalid QColor, so the comparison
    // fails plainly instead of needing its own check.
    const auto textColour = [](const QVariant& data) { return data.toMap().value("TEXTCOLOR").value<QColor>(); };
    // A conflicting sex is an error; a computed value and one awaiting computation are marked.
    QCOMPARE(textColour(Data(Individual(6), PropertyCodeSex, role)), QColor(Qt::red));
    QCOMPARE(textColour(Data(Individual(3), PropertyCodeSex, role)), QColor(Qt::darkGray));
    // A sex that was given and does not conflict needs no mark, in contrast to the deduced one of
    // individual 3.
    QVERIFY(!Data(Individual(1), PropertyCodeSex, role).isValid());
    QCOMPARE(textColour(Data(Individual(1), CodeComputed, role)), QColor(Qt::blue));
    QCOMPARE(Data(Individual(2), CodeComputed, role).toMap().value("HATCHSTYLE").toInt(), 6);
    QVERIFY(!Data(Individual(1), CodeScore, role).isValid());
    QCOMPARE(textColour(Data(Individual(4), PropertyCodeLiving, role)), QColor(Qt::darkGray));
    // Auto-added individuals are shown in italics in every column, over the font the view gives.
    for (int individual : {1, 3}) {
        // The font is passed in already filled, which the Data helper cannot do because it starts
        // from an empty QVariant. The size must survive, since the record is to change just the
        // italics.
        QVariant font = QFont(QStringLiteral("Sans"), 10);
        Individual(individual)->Data(font, QModelIndex(), Qt::FontRole, *set, PropertyCodeRecordName, settings);
        QCOMPARE(font.value<QFont>().italic(), individual == 3);
        QCOMPARE(font.value<QFont>().pointSize(), 10);
    }
}

void TestRecordsPresentation::tooltips()
{
    CTestTableModel model;
    // The cell is independent of the record asked: it serves to look up whether the view shows
    // that cell in full.
    const QModelIndex cell = model.index(1, 2);
    // A shortened cell shows its value; a cell shown in full has no tooltip.
    QCOMPARE(Data(Individual(1), CodeName, Qt::ToolTipRole, cell), QVariant(QStringLiteral("Blue Rex")));
    QCOMPARE(Data(Individual(1), CodeMate, Qt::ToolTipRole, cell), QVariant(QStringLiteral("112")));
    QCOMPARE(Data(set->LitterRecord(2), PropertyCodeLitterDateOfBirth, Qt::ToolTipRole, cell),
             QVariant(QStringLiteral("05/03/2020")));
    model.SetShownInFull(cell, true);
    QVERIFY(!Data(Individual(1), CodeName, Qt::ToolTipRole, cell).isValid());
    QVERIFY(!Data(set->LitterRecord(2), PropertyCodeLitterDateOfBirth, Qt::ToolTipRole, cell).isValid());
}

void TestRecordsPresentation::propertyTooltips_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("coefficientFormat");
    QTest::addColumn<bool>("shownInFull");
    QTest::addColumn<QVariant>("expected");
    // The stored coefficient is 0.25 in all rows. The preference decides its form: 2 gives 1/4, 1
    // gives 25.0% and 0 gives no tooltip, whatever percent format the definition has.
    QTest::newRow("fraction") << quint32(CodeCoefficient) << 2 << false << QVariant(QStringLiteral("1/4"));
    QTest::newRow("percentage") << quint32(CodeCoefficient) << 1 << false << QVariant(QStringLiteral("25.0%"));
    QTest::newRow("number") << quint32(CodeCoefficient) << 0 << false << QVariant();
    // The count is defined with digit grouping and so has a tooltip. The score in the next row has
    // no format and gets none.
    QTest::newRow("count") << quint32(CodeCount) << 1 << false << QVariant(QStringLiteral("1,234,567"));
    QTest::newRow("plain") << quint32(CodeScore) << 1 << false << QVariant();
    QTest::newRow("shown in full") << quint32(CodeCount) << 1 << true << QVariant();
}

void TestRecordsPresentation::propertyTooltips()
{
    QFETCH(quint32, code);
    QFETCH(int, coefficientFormat);
    QFETCH(bool, shownInFull);
    QFETCH(QVariant, expected);
    CTestTableModel model;
    const QModelIndex cell = model.index(0, 0);
    model.SetShownInFull(cell, shownInFull);
    settings.preferences.coefficientDisplayFormat = coefficientFormat;
    QVariant data;
    // Goes straight to the property function, which takes the position in the table and not the
    // code.
    RecordPropertyItemData(Values(1), data, cell, Qt::ToolTipRole, Index(code), settings);
    QCOMPARE(data, expected);
}

void TestRecordsPresentation::statisticsTooltips_data()
{
    QTest::addColumn<qint32>("seenWith");
    QTest::addColumn<qint32>("timesSeen");
    QTest::addColumn<qint32>("samples");
    QTest::addColumn<QVariant>("expected");
    // Individual 2 has identifier 112. Seen three times, it leaves 3 - 1 = 2 others.
    QTest::newRow("others") << 2 << 3 << 7 << QVariant(QStringLiteral("With 112 +2 others, #samples 7"));
    // Two sightings leave one other, in the singular, and a sample count of zero is left out of
    // the text.
    QTest::newRow("one other") << 2 << 2 << 0 << QVariant(QStringLiteral("With 112 +1 other"));
    QTest::newRow("alone") << 4 << 1 << 1234 << QVariant(QStringLiteral("With 5, #samples 1,234"));
    // Without a valid individual there is no tooltip at all, even though a sample count of 7 is
    // present. The next two rows expect the same for numbers outside 1 to 6.
    QTest::newRow("nobody") << 0 << 3 << 7 << QVariant();
    QTest::newRow("past the last") << 7 << 3 << 7 << QVariant();
    QTest::newRow("negative") << -1 << 3 << 7 << QVariant();
}

void TestRecordsPresentation::statisticsTooltips()
{
    QFETCH(qint32, seenWith);
    QFETCH(qint32, timesSeen);
    QFETCH(qint32, samples);
    QFETCH(QVariant, expected);
    CRecordStats* stats = set->StatsRecord(2);
    CRecordPropertyValues& values = stats->PropertyValues();
    const CRecordPropertyTable& table = set->PropertyTable(RecordTypeStats);
    SetPropertyInt32(values, table.IndexOfCode(CodeStatistic | 4), seenWith);
    SetPropertyInt32(values, table.IndexOfCode(CodeStatistic | 8), timesSeen);
    SetPropertyInt32(values, table.IndexOfCode(CodeSamples), samples);
    QCOMPARE(Data(stats, CodeStatistic, Qt::ToolTipRole), expected);
    // A statistic without a seen-with value tells its sample count.
    SetPropertyInt32(values, table.IndexOfCode(CodeCountSamples), samples);
    // Comparing as strings lets an unset tooltip equal an empty text.
    QCOMPARE(Data(stats, CodeCountStatistic, Qt::ToolTipRole).toString(), SampleCountText(samples));
}

void TestRecordsPresentation::wholeRecordTooltip()
{
    // The count is an int shown grouped; the score, a plain double, with the preference decimals.
    const QString expected = QStringLiteral("%1: %2\nName: Blue Rex\nCount: 1,234,567\nScore: 1.50\n%3: 05/03/2020")
                                 .arg(ReplaceCaretWithSpace(StandardPropertyHeading(PropertyCodeSex, true, true)),
                                      TermWord(TermMale, TermWordInitialOnly),
                                      ReplaceCaretWithSpace(StandardPropertyHeading(PropertyCodeDateOfBirth, true,
                                                                                    true)));
    QCOMPARE(Data(Individual(1), PropertyCodeRecordName, Qt::ToolTipRole).toString(), expected);
    // The services name the same properties for statistics, yet the record yields an empty text.
    // It is a valid string, not an invalid QVariant.
    QCOMPARE(Data(set->StatsRecord(1), PropertyCodeRecordName, Qt::ToolTipRole), QVariant(QString()));
    // Without services there is no list of properties to show, and the tooltip has to come out
    // empty rather than fail.
    SetRecordPresentationServices(nullptr);
    QCOMPARE(Data(Individual(1), PropertyCodeRecordNumber, Qt::ToolTipRole), QVariant(QString()));
}

void TestRecordsPresentation::findText_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QVector<qint32>>("matches");
    // Matches anywhere in the identifier: "12" is found in 12, 112 and 120.
    QTest::newRow("identifier") << quint32(PropertyCodeId) << "12" << QVector<qint32>{1, 2, 3};
    QTest::newRow("identifier none") << quint32(PropertyCodeId) << "99" << QVector<qint32>{};
    QTest::newRow("record name") << quint32(PropertyCodeRecordName) << "2" << QVector<qint32>{1, 2, 3, 5};
    // Individual 6 has both sexes given and is found as male and as female. Individual 5, with
    // both deduced, is found as neither. The "m" inside "Female" does not count, since individuals
    // 2 and 4 are not matched.
    QTest::newRow("males") << quint32(PropertyCodeSex) << "m" << QVector<qint32>{1, 3, 6};
    QTest::newRow("females") << quint32(PropertyCodeSex) << "Female" << QVector<qint32>{2, 4, 6};
    // An empty search text matches no sex, not even that of individual 5, which is shown empty.
    QTest::newRow("empty sex") << quint32(PropertyCodeSex) << "" << QVector<qint32>{};
    // The stored name is "Blue Rex", so the search ignores case.
    QTest::newRow("text field") << quint32(CodeName) << "rex" << QVector<qint32>{1};
    QTest::newRow("text field or name") << quint32(CodeName) << "b" << QVector<qint32>{1, 2};
}

void TestRecordsPresentation::findText()
{
    QFETCH(quint32, code);
    QFETCH(QString, find);
    QFETCH(QVector<qint32>, matches);
    QVector<qint32> found;
    for (qint32 number = 1; number <= set->IndividualCount(); ++number)
        if (Individual(number)->MatchesText(*set, find, code))
            found.append(number);
    QCOMPARE(found, matches);
}

// An empty list stands for all individuals. The direction is handed to the comparison instead of
// reversing the result, because records without a value stay last both ways.
QVector<qint32> TestRecordsPresentation::Sorted(quint32 code, bool descending, QVector<qint32> numbers) const
{
    if (numbers.isEmpty())
        for (qint32 number = 1; number <= set->IndividualCount(); ++number)
            numbers.append(number);
    const int index = set->PropertyTable(RecordTypeIndividual).IndexOfCode(code);
    // Standard properties such as the date of birth may have no definition in the table. Their
    // index is then negative and there are no options to read.
    const qint32 options = index < 0 ? 0 : set->PropertyTable(RecordTypeIndividual).DefinitionAt(index).options;
    // std::sort needs a strict ordering: the comparison must be false for equal records, in the
    // descending direction too.
    std::sort(numbers.begin(), numbers.end(), [&](qint32 a, qint32 b) {
        return set->IndividualRecord(a)->CompareProperty(*set->IndividualRecord(b), *set, descending, code, index,
                                                         options);
    });
    return numbers;
}

void TestRecordsPresentation::sortWithNaN_data()
{
    QTest::addColumn<quint32>("code");
    QTest::newRow("double") << quint32(CodeScore);
    QTest::newRow("float") << quint32(CodeWeight);
}

void TestRecordsPresentation::sortWithNaN()
{
    // A plain less-than is false for NaN on either side, which makes NaN equal to every number and
    // breaks the ordering std::sort requires. The comparison has to set such records apart.
    QFETCH(quint32, code);
    // Many records, so that std::sort runs its unguarded partitions over NaN values.
    const int count = 3000;
    const int index = Index(code);
    const CRecordPropertyTable& table = set->PropertyTable(RecordTypeIndividual);
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    QRandomGenerator random(17);
    for (int i = 0; i < count; ++i) {
        auto* individual = static_cast<CRecordIndividual*>(CreateRecordOfType(RecordTypeIndividual));
        individual->PropertyValues().Allocate(&table);
        // Kind 0 stores NaN, kind 1 leaves the value unset, and kinds 2 and 3 store a whole number
        // from -50 to 49. About half of the records therefore hold a number, with many duplicates
        // among them.
        const int kind = random.bounded(4);
        const double value = kind == 0 ? kNaN : random.bounded(100) - 50.0;
        if (kind != 1) {
            if (code == CodeWeight)
                SetPropertyFloat(individual->PropertyValues(), index, float(value));
            else
                SetPropertyDouble(individual->PropertyValues(), index, value);
        }
        set->AppendRecord(individual);
    }
    // Reads float and double fields alike. The stored numbers are small whole ones, so the
    // conversion from float is exact.
    const auto valueOf = [&](qint32 number) {
        return GetPropertyAsDouble(set->IndividualRecord(number)->PropertyValues(), index);
    };
    // A record counts when its value is present and is a number, so unset and NaN values fall into
    // one group.
    const auto counts = [&](qint32 number) {
        return GetPropertyState(set->IndividualRecord(number)->PropertyValues(), index) == PropertyStatePresent
            && !std::isnan(valueOf(number));
    };
    for (bool descending : {false, true}) {
        const QVector<qint32> sorted = Sorted(code, descending);
        QCOMPARE(sorted.size(), set->IndividualCount());
        // Values first in order, then every record without a number, in both directions.
        const auto firstAbsent = std::find_if_not(sorted.begin(), sorted.end(), counts);
        // Finding the first record without a number is not enough: a number after it would mean
        // the two groups are mixed.
        QVERIFY(std::none_of(firstAbsent, sorted.end(), counts));
        QVERIFY(std::is_sorted(sorted.begin(), firstAbsent, [&](qint32 a, qint32 b) {
            return descending ? valueOf(a) > valueOf(b) : valueOf(a) < valueOf(b);
        }));
        // Guards against passing on an almost empty range. About 1500 of the 3000 records should
        // hold numbers, and more than 1000 are required.
        QVERIFY(firstAbsent - sorted.begin() > count / 3);
    }
}

void TestRecordsPresentation::sortOrders()
{
    // Dates of birth: undated individuals last both ways.
    QCOMPARE(Sorted(PropertyCodeDateOfBirth, false), (QVector<qint32>{6, 3, 1, 4, 2, 5}));
    QCOMPARE(Sorted(PropertyCodeDateOfBirth, true), (QVector<qint32>{4, 1, 3, 6, 2, 5}));
    // A zero that means no value sorts last.
    SetPropertyInt32(Values(1), Index(CodeLitters), 3);
    SetPropertyInt32(Values(3), Index(CodeLitters), 1);
    // Individual 1 has 3, individual 3 has 1 and individual 2 has no value. Treating that as zero
    // would put 2 first here.
    QCOMPARE(Sorted(CodeLitters, false, {1, 2, 3}), (QVector<qint32>{3, 1, 2}));
    QCOMPARE(Sorted(CodeLitters, true, {1, 2, 3}), (QVector<qint32>{1, 3, 2}));
    // Ages: records without one last both ways.
    SetPropertyAge(Values(3), Index(CodeAge), CCmnDateSpan::FromFields(1, 0, 0));
    QCOMPARE(Sorted(CodeAge, false, {1, 2, 3}), (QVector<qint32>{3, 1, 2}));
    QCOMPARE(Sorted(CodeAge, true, {1, 2, 3}), (QVector<qint32>{1, 3, 2}));
    // Texts: empty ones last both ways.
    QCOMPARE(Sorted(CodeName, false, {3, 1, 2}), (QVector<qint32>{2, 1, 3}));
    QCOMPARE(Sorted(CodeName, true, {3, 2, 1}), (QVector<qint32>{1, 2, 3}));
    // Identifiers as numbers; sexes by rank.
    QCOMPARE(Sorted(PropertyCodeId, false), (QVector<qint32>{4, 6, 1, 5, 2, 3}));
    // The expected ranks are both given, both deduced, male given, female given, male deduced,
    // female deduced.
    QCOMPARE(Sorted(PropertyCodeSex, false), (QVector<qint32>{6, 5, 1, 2, 3, 4}));
    QCOMPARE(Sorted(PropertyCodeRecordNumber, true), (QVector<qint32>{6, 5, 4, 3, 2, 1}));
}

void TestRecordsPresentation::relationshipOrder()
{
    const auto before = [](qint64 a, qint64 b) {
        return CompareRelationshipValues(UnpackRelationshipValue(a), UnpackRelationshipValue(b));
    };
    // Checks the packing helper against the unpacking code first, as the order checks below depend
    // on both using the same bit layout.
    const CRelationshipValue unpacked = UnpackRelationshipValue(PackRelationship(3, 2, 1, 5));
    QCOMPARE(unpacked.firstCount, 3);
    QCOMPARE(unpacked.secondCount, 2);
    QCOMPARE(unpacked.kind, 1);
    QCOMPARE(unpacked.flags, 5);
    QVERIFY(before(PackRelationship(1, 1, 0, 0), PackRelationship(2, 2, 0, 0)));
    QVERIFY(before(PackRelationship(2, 2, 0, 0), PackRelationship(2, 3, 0, 0)));
    // Both pairs add up to 5, so a comparison by sum alone could not separate them. The lower
    // first count goes first.
    QVERIFY(before(PackRelationship(2, 3, 0, 0), PackRelationship(3, 2, 0, 0)));
    // With equal counts the higher kind goes first, the reverse of the order of the counts.
    QVERIFY(before(PackRelationship(2, 2, 2, 0), PackRelationship(2, 2, 1, 0)));
    // With equal counts and kind the flags decide, though not by their numeric value: the checks
    // here give the order 1, 2, 0, 4.
    QVERIFY(before(PackRelationship(2, 2, 1, 0), PackRelationship(2, 2, 1, 4)));
    QVERIFY(before(PackRelationship(2, 2, 1, 1), PackRelationship(2, 2, 1, 2)));
    QVERIFY(before(PackRelationship(2, 2, 1, 2), PackRelationship(2, 2, 1, 0)));
    // Flags 1 and 3 rank the same, so neither goes before the other.
    QVERIFY(!before(PackRelationship(2, 2, 1, 1), PackRelationship(2, 2, 1, 3)));
    QVERIFY(!before(PackRelationship(2, 2, 1, 3), PackRelationship(2, 2, 1, 1)));
}

void TestRecordsPresentation::recordNameOrders()
{
    const auto before = [&](ERecordType type, qint32 a, qint32 b, bool descending) {
        return set->Record(type, a)->CompareIds(*set->Record(type, b), *set, descending);
    };
    // A known sire sorts before an unknown one in both directions.
    QVERIFY(before(RecordTypeFamily, 1, 2, false));
    QVERIFY(before(RecordTypeFamily, 1, 2, true));
    QVERIFY(!before(RecordTypeFamily, 2, 1, true));
    // Litters of the same parents by date: the undated one last ascending.
    QVERIFY(before(RecordTypeLitter, 2, 1, false));
    QVERIFY(before(RecordTypeLitter, 1, 2, true));
    // Statistics: all records, dated, undated; descending reverses it.
    QVERIFY(before(RecordTypeStats, 1, 2, false) && before(RecordTypeStats, 2, 3, false));
    QVERIFY(before(RecordTypeStats, 3, 2, true) && before(RecordTypeStats, 2, 1, true));
    // A record does not come before itself, as a strict ordering demands.
    QVERIFY(!before(RecordTypeStats, 2, 2, false));
    // Display texts order individuals when present.
    set->SetIdDisplayTexts({QString(), "b", "A", "c", "d", "e", "f"});
    // By identifier, individual 1 with 12 would precede individual 2 with 112. The texts "A" and
    // "b" turn that round.
    QVERIFY(before(RecordTypeIndividual, 2, 1, false));
    QVERIFY(before(RecordTypeIndividual, 1, 2, true));
}

// Runs the tests with a QCoreApplication, so they must not need a window or a screen. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRecordsPresentation)
#include "tst_recordspresentation.moc"
