/*
 * Checks how individuals are grouped by birth period into statistics records, and which
 * statistics, codes and column masks come out for a property or a display context. Each test takes
 * its rows from the matching _data function and works on a fresh record set, so only the global
 * terminology outlives a function body. The record-building tests load a pedigree, define the
 * count columns and only then build, and the smaller one flattens the result into a string to
 * compare. The code and mask tests build no records: they set up user fields or role words and
 * compare the returned numbers.
 */
#include "RecordPropertyValues.h"
#include "ColumnSetMasks.h"
#include "StatsRecords.h"
#include "StatisticCodes.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include "CmnBitArray.h"
#include "CmnDateSpan.h"

#include <QtTest>

namespace {

using Parts = QVector<quint32>;

// Individuals born in 1999, 2001, 2001 and one undated; 1 male, 2 female, 3 and 4 of unknown sex.
QVector<CTestIndividual> BirthFixture(bool undated)
{
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(3, 4, 1999), CCmnDate()},
                                         {0, 0, IndividualFemaleGiven, Day(5, 6, 2001), CCmnDate()},
                                         {0, 0, 0, Day(7, 8, 2001), CCmnDate()}};
    // The undated animal goes last, so it becomes number 4 and the others keep numbers 1 to 3 in
    // the expected strings.
    if (undated)
        individuals.append({0, 0, 0, CCmnDate(), CCmnDate()});
    return individuals;
}

// Gives the statistics table four integer columns, 0x10000 to 0x10003. Call it before building the
// records, since Describe looks up 0x10000 and reads each record's count from that column.
void DefineCountColumns(CRecordSet& set)
{
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeStats);
    for (quint32 code = 0x10000; code <= 0x10003; ++code)
        AddPropertyDefinition(table, code, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(table);
}

// Turns all statistics records into one comparable line, in record order. "365:2,3=2/011" reads as
// a 365-day period with members 2 and 3, a stored count of 2, no males, one female and one of
// unknown sex. The stored count and the list sizes come from different places, so a mismatch
// between them shows up in the string.
QString Describe(const CRecordSet& set)
{
    QStringList records;
    const int countIndex = set.StatsPropertyTable().IndexOfCode(0x10000);
    for (int k = 1; k <= set.StatsCount(); ++k) {
        const CRecordStats* record = set.StatsRecord(k);
        // The all-records test comes first, so that record's dates are never looked at. For 1999
        // and 2001 the difference is expected to be 365, the full length of either year, not 364.
        const QString label = record->IsAllRecords() ? QStringLiteral("all")
            : record->PeriodStart().IsValid()      ? QString::number(record->PeriodEnd().FirstDay() - record->PeriodStart().FirstDay())
                                                   : QStringLiteral("undated");
        QStringList members;
        for (qint32 member : record->MemberList(OffspringAll))
            members.append(QString::number(member));
        // The last three counts are joined without separators, so the text is unambiguous only
        // while each has one digit, as in these small fixtures.
        records.append(QStringLiteral("%1:%2=%3/%4%5%6").arg(label, members.join(QLatin1Char(',')))
                           .arg(GetPropertyInt32(record->PropertyValues(), countIndex))
                           .arg(record->MemberList(OffspringMale).size())
                           .arg(record->MemberList(OffspringFemale).size())
                           .arg(record->MemberList(OffspringUnknownSex).size()));
    }
    return records.join(QLatin1Char(' '));
}

// An individual property table with user fields of several types, some with a statistics entry.
void DefineUserFields(CRecordSet& set)
{
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    auto add = [&](quint32 code, ERecordPropertyType type, const QString& stats) {
        CRecordPropertyValueNames names;
        // A null string leaves the STATS entry out altogether. That differs from an entry with no
        // known keyword: the int16 field without one is expected to offer 0x107F, the field with
        // "nothing|known" offers 0.
        if (!stats.isNull())
            names.insert(QStringLiteral("STATS"), stats);
        AddPropertyDefinition(table, code, type, QStringLiteral("Field"), 0, 0, names);
    };
    add(0x1000000, PropertyTypeString, QStringLiteral("MEAN|SD"));
    add(0x1010000, PropertyTypeFloat, QString());
    add(0x1020000, PropertyTypeInt16, QString());
    // Lower case, padding spaces and an empty last part must all be tolerated; the expected
    // options are 0x14, mean and standard deviation.
    add(0x1030000, PropertyTypeInt32, QStringLiteral(" mean | sd |"));
    add(0x1040000, PropertyTypeDouble, QStringLiteral("v|sexspecific|range"));
    add(0x1050000, PropertyTypeInt8, QStringLiteral("nothing|known"));
    ComputePropertyLayout(table);
}

} // namespace

class TestStatsRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every data row, not just once per function, so each row
    // starts with newly created terminology.
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void build_data();
    void build();
    void periodsOfManyAnimals_data();
    void periodsOfManyAnimals();
    void optionsForProperty_data();
    void optionsForProperty();
    void codesForProperty_data();
    void codesForProperty();
    void columnSetMask_data();
    void columnSetMask();
};

void TestStatsRecords::build_data()
{
    QTest::addColumn<bool>("undated");
    QTest::addColumn<bool>("litters");
    QTest::addColumn<QVector<int>>("tagged"); // empty: not tagged-only
    QTest::addColumn<bool>("statsRole");
    QTest::addColumn<QString>("expected"); // period length in days or "all": members = count/males/females/unknown

    QTest::newRow("yearly") << false << true << QVector<int>{} << true
                            << "365:1=1/100 365:2,3=2/011 all:1,2,3=3/111";
    // The undated animal gets a record of its own after the dated periods and is counted in the
    // final record too. No record appears for 2000, when nobody was born.
    QTest::newRow("undated share a record") << true << true << QVector<int>{} << true
                                            << "365:1=1/100 365:2,3=2/011 undated:4=1/001 all:1,2,3,4=4/112";
    QTest::newRow("tagged only") << false << true << QVector<int>{3} << true << "365:3=1/001 all:3=1/001";
    // The list holds only 0, so it is not empty and turns on tagged-only, yet no tag is set.
    // Periods without members vanish, while the all-records entry stays with a count of 0.
    QTest::newRow("tagged only, none tagged") << false << true << QVector<int>{0} << true << "all:=0/000";
    QTest::newRow("without litters") << false << false << QVector<int>{} << true << "all:1,2,3=3/111";
    QTest::newRow("statistics role off") << false << true << QVector<int>{} << false << "";
}

void TestStatsRecords::build()
{
    QFETCH(bool, undated);
    QFETCH(bool, litters);
    QFETCH(QVector<int>, tagged);
    QFETCH(bool, statsRole);
    QFETCH(QString, expected);
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, BirthFixture(undated)).isEmpty());
    set.SetHasLitters(litters);
    DefineCountColumns(set);
    // Clearing the lowest bit of the third role word must suppress every record, even the one for
    // all animals; both builds still return true and store their settings.
    if (!statsRole)
        set.ComputeSettings().roleMasks[2] &= ~1u;
    CCmnBitArray tags;
    for (int number : tagged) {
        if (number > 0)
            tags.SetBit(number, true);
    }
    CWorkProgressPacer pacer(nullptr);
    const bool taggedOnly = !tagged.isEmpty();
    // A build by centuries with the other tag choice first: the rebuild replaces every record and what it was
    // built with.
    QVERIFY(BuildStatsRecords(set, 0, tags, !taggedOnly, pacer));
    QCOMPARE(set.ComputeSettings().statsTaggedOnly, !taggedOnly);
    QVERIFY(BuildStatsRecords(set, 3, tags, taggedOnly, pacer));
    QCOMPARE(Describe(set), expected);
    QCOMPARE(int(set.ComputeSettings().statsDateGrouping), 3);
    QCOMPARE(set.ComputeSettings().statsTaggedOnly, taggedOnly);
    // The kind's number list must run from 1 to the record count without gaps, also after a
    // rebuild that replaced earlier records.
    QVector<qint32> listed;
    for (qint32 number = 1; number <= set.StatsCount(); ++number)
        listed.append(number);
    QCOMPARE(set.RecordNumbers(RecordTypeStats), listed);
    ClearStatsRecords(set);
    QCOMPARE(set.StatsCount(), 0);
    QVERIFY(set.RecordNumbers(RecordTypeStats).isEmpty());
}

void TestStatsRecords::periodsOfManyAnimals_data()
{
    // Animals in runs of one birth date each, as litter mates follow one another.
    QTest::addColumn<int>("run");
    QTest::newRow("each born on a day of its own") << 1;
    QTest::newRow("litters") << 5;
    QTest::newRow("long runs") << 40;
}

// More animals than one sort of their birth months takes, born in an order unrelated to their numbers: every
// month gets one record, in order, holding exactly the animals born in it.
void TestStatsRecords::periodsOfManyAnimals()
{
    QFETCH(int, run);
    constexpr int Animals = 70000;
    constexpr int Months = 1200;
    // 7919 shares no factor with 1200, so 1200 successive runs hit every month once. With runs of
    // one, animals 0, 1 and 2 fall in months 0, 719 and 238. Even runs of 40 give 1750 runs, so no
    // month is left without births.
    const auto monthOf = [run](qint64 animal) { return int((animal / run * 7919) % Months); };
    QVector<CTestIndividual> individuals;
    QVector<int> born(Months);
    for (int i = 0; i < Animals; ++i) {
        const int month = monthOf(i);
        ++born[month];
        // The day stays within 1 to 28, which is valid in February too. Month 719 becomes December
        // 1959, so with runs of one, animal 1 is born on 2 December 1959.
        individuals.append({0, 0, 0, Day(1 + i / run % 28, 1 + month % 12, 1900 + month / 12), CCmnDate()});
    }
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, individuals).isEmpty());
    set.SetHasLitters(true);
    DefineCountColumns(set);
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(BuildStatsRecords(set, eCmnDateGroupingMonth, CCmnBitArray(), false, pacer));
    // One record for each month, plus the final one for all animals.
    QCOMPARE(set.StatsCount(), Months + 1);
    for (int k = 1; k <= Months; ++k) {
        const CRecordStats* record = set.StatsRecord(k);
        QCOMPARE(record->PeriodStart(), CCmnDate::GroupStart(Day(1, 1 + (k - 1) % 12, 1900 + (k - 1) / 12),
                                                             eCmnDateGroupingMonth));
        // Member numbers start at 1 but the loop that created the animals started at 0, hence the
        // subtraction. The size check below then catches animals missing from the month.
        for (qint32 member : record->MemberList(OffspringAll))
            QCOMPARE(monthOf(member - 1), k - 1);
        QCOMPARE(record->MemberList(OffspringAll).size(), born.at(k - 1));
    }
    QCOMPARE(set.StatsRecord(Months + 1)->MemberList(OffspringAll).size(), Animals);
}

void TestStatsRecords::optionsForProperty_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("varianceOn");
    QTest::addColumn<quint32>("expected");

    const int individual = RecordTypeIndividual;
    const int family = RecordTypeFamily;
    QTest::newRow("fixed field") << individual << 40u << true << 0u;
    QTest::newRow("offspring count, individual") << individual << 0x400000u << true << 0x107Fu;
    QTest::newRow("offspring count, family") << family << 0x400000u << true << 0x7Fu;
    QTest::newRow("age if living") << individual << 0x4B0000u << true << 0u;
    QTest::newRow("inbreeding") << individual << 0x500000u << true << 0x77u;
    QTest::newRow("text field ignores its entry") << individual << 0x1000000u << true << 0u;
    // 0x1077 is the int16 field's 0x107F without bit 0x08, the mode. Bit 0x1000 marks sex-specific
    // statistics and is expected for individuals but not for families.
    QTest::newRow("float without entry has no mode") << individual << 0x1010000u << true << 0x1077u;
    QTest::newRow("int16 without entry") << individual << 0x1020000u << true << 0x107Fu;
    QTest::newRow("int16 on families") << family << 0x1020000u << true << 0x7Fu;
    QTest::newRow("keywords in lower case with spaces") << individual << 0x1030000u << true << 0x14u;
    QTest::newRow("sex-specific keyword") << individual << 0x1040000u << true << 0x1021u;
    QTest::newRow("variance switched off") << individual << 0x1040000u << false << 0x1001u;
    QTest::newRow("unknown keywords only") << individual << 0x1050000u << true << 0u;
    QTest::newRow("undefined user field") << individual << 0x1100000u << true << 0u;
}

void TestStatsRecords::optionsForProperty()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(bool, varianceOn);
    QFETCH(quint32, expected);
    CRecordSet set;
    set.ClearRecordSet();
    DefineUserFields(set);
    // The cast makes the complement work on an unsigned value. Masking out variance takes bit 0x20
    // away, so the sex-specific field goes from 0x1021 to 0x1001.
    const quint32 enabled = varianceOn ? StatisticAll : (StatisticAll & ~quint32(StatisticVariance));
    QCOMPARE(StatsOptionsForProperty(set, ERecordType(type), code, enabled), expected);
}

void TestStatsRecords::codesForProperty_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("sampleCountRole");
    QTest::addColumn<Parts>("expected");

    const int individual = RecordTypeIndividual;
    // Seven option bits give eight statistic codes, because the range yields both 0x100 and 0x200;
    // 0x00C, the sample count, closes the list.
    QTest::newRow("all statistics, main list")
        << individual << 0x1020000u << 2 << true << Parts{0x100, 0x200, 0x300, 0x600, 0x700, 0x800, 0x400, 0x500, 0x00C};
    QTest::newRow("records and counts of extremes")
        << individual << 0x1040000u << 4 << true << Parts{0x100, 0x104, 0x108, 0x200, 0x204, 0x208, 0x700, 0x00C};
    QTest::newRow("no sample count without its role") << individual << 0x1030000u << 2 << false << Parts{0x300, 0x600};
    QTest::newRow("other kinds always count") << int(RecordTypeFamily) << 0x1030000u << 2 << false
                                              << Parts{0x300, 0x600, 0x00C};
    // The text field offers no statistics, so the sample count is dropped as well, even though its
    // role is on.
    QTest::newRow("no statistics, no count") << individual << 0x1000000u << 4 << true << Parts{};
}

void TestStatsRecords::codesForProperty()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(int, context);
    QFETCH(bool, sampleCountRole);
    QFETCH(Parts, expected);
    CRecordSet set;
    set.ClearRecordSet();
    DefineUserFields(set);
    // The bit is set or cleared in every role word, so the outcome does not depend on which word a
    // context reads.
    for (quint32& mask : set.ComputeSettings().roleMasks)
        mask = sampleCountRole ? (mask | 0x800000u) : (mask & ~0x800000u);
    QCOMPARE(StatsCodesForProperty(set, ERecordType(type), code, context, StatisticAll), expected);
    if (type == RecordTypeIndividual) {
        // Statistics records summarise individuals, by sex where the property asks for it.
        const QVector<quint32> parts = StatsCodesForProperty(set, RecordTypeIndividual, code, 4, StatisticAll);
        const bool bySex = StatsOptionsForProperty(set, RecordTypeIndividual, code, StatisticAll) & StatisticSexSpecific;
        QVector<quint32> codes;
        // Sex fills the two lowest bits, which the parts leave free, and all parts of one sex come
        // before the next. For field 0x1040000, part 0x104 with sex 2 gives 0x1040106, and eight
        // parts by four sexes make 32 codes.
        for (quint32 sex = 0; sex <= (bySex ? 3u : 0u); ++sex) {
            for (quint32 part : parts)
                codes.append(code | part | sex);
        }
        QCOMPARE(StatisticCodesOfGroup(set, RecordTypeStats, 0x4C000000 | code, StatisticAll), codes);
        QVERIFY(StatisticCodesOfGroup(set, RecordTypeIndividual, 0x4C000000 | code, StatisticAll).isEmpty());
    }
}

void TestStatsRecords::columnSetMask_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("datesAndDeaths");
    QTest::addColumn<quint32>("expected");

    // Role words: main list 0x11, relations 0x22, statistics 0x44, tooltip 0x800088.
    QTest::newRow("unknown context, bare record set") << 9 << false << 0xFF44D9u;
    // Compared with the bare record set, the dates add 0x3B20: six columns that are offered only
    // when such dates exist.
    QTest::newRow("unknown context, dates of birth and death") << 9 << true << 0xFF7FF9u;
    QTest::newRow("relations") << 1 << true << 0x22u;
    QTest::newRow("main list") << 2 << true << 0x11u;
    QTest::newRow("tooltip") << 3 << true << 0x800088u;
    // The four words combine to 0x8000FF, but bit 0x04 is expected to be missing from the result.
    QTest::newRow("all words") << 4 << true << 0x8000FBu;
    // The relations word 0x22 loses 0x20, the litter count, and keeps 0x02.
    QTest::newRow("litter count needs dates of birth") << 1 << false << 0x2u;
}

void TestStatsRecords::columnSetMask()
{
    QFETCH(int, context);
    QFETCH(bool, datesAndDeaths);
    QFETCH(quint32, expected);
    CRecordSet set;
    set.ClearRecordSet();
    set.SetHasLitters(datesAndDeaths);
    set.SetHasDatesOfDeath(datesAndDeaths);
    quint32* words = set.ComputeSettings().roleMasks;
    // Context 9 stands for an unknown one, so the role words keep the values they had after
    // clearing.
    if (context != 9) {
        words[0] = 0x11;
        words[1] = 0x22;
        words[2] = 0x44;
        words[3] = 0x800088;
    }
    QCOMPARE(ColumnSetMask(set, context), expected);
}

// The guiless main needs no display. The moc include after it is required because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(TestStatsRecords)
#include "tst_statsrecords.moc"
