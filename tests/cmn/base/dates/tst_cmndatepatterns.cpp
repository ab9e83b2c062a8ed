/*
 * Checks how dates are read and written by patterns whose square brackets mark optional parts, in
 * the Gregorian, dual-dated, Hebrew, French and Julian calendars. The tests are table-driven: a
 * function ending in _data fills rows, and its partner runs once for each row. Reading and writing
 * are tested apart first, then joined in round trips over the built-in pattern lists. Further
 * tests pin the order of those lists, the search for one pattern that reads a set of texts, month
 * names, and very deep or numerous brackets. The last test works from several threads, because
 * prepared patterns sit in a shared cache.
 */
#include "CmnDate.h"
#include "CmnDatePatterns.h"

#include <QDate>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Qt Test finds the tests through the private slots. A slot named x_data is no test of its own: it
// runs before x and supplies its rows, so the two names must change together, or QFETCH finds no
// data.
class TestCmnDatePatterns : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void twoDigitYears_data();
    void twoDigitYears();
    void format_data();
    void format();
    void roundTrip_data();
    void roundTrip();
    void spreadsheetDateTime_data();
    void spreadsheetDateTime();
    void patternLists();
    void builtInPatternsReadCommonWritings_data();
    void builtInPatternsReadCommonWritings();
    void patternReadingAll_data();
    void patternReadingAll();
    void monthNames();
    void manyOptionalParts_data();
    void manyOptionalParts();
    void formatManyOptionalParts_data();
    void formatManyOptionalParts();
    void parseOnManyThreads();
};

namespace {

// Builds the dates that rows expect. A day or month of 0 leaves that part unknown, which gives
// month-only and year-only dates. The calendar numbers used in the rows are 1 Gregorian, 2
// dual-dated, 3 Hebrew, 4 French and 5 Julian. The result of Set is dropped, so a row must pass
// fields that its calendar has; a mistake is not reported here.
CCmnDate MakeDate(int calendar, int day, int month, int year)
{
    CCmnDate date;
    date.Set(calendar, day, month, year);
    return date;
}

// Taken from the clock, since the window for two-digit years moves with the current year: in 2031
// this gives 31.
int CurrentTwoDigits()
{
    return QDate::currentDate().year() % 100;
}

} // namespace

void TestCmnDatePatterns::parse_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("calendar");
    QTest::addColumn<CCmnDate>("expected");

    // The brackets nest, so a day can be present only together with a month. The pattern stands
    // for three writings: dd/mm/yyyy, mm/yyyy and yyyy.
    const QString dayFirst = QStringLiteral("[[dd/]mm/]yyyy");
    QTest::newRow("exact day") << dayFirst << "17/05/1990" << 1 << MakeDate(1, 17, 5, 1990);
    QTest::newRow("month only") << dayFirst << "5/1990" << 1 << MakeDate(1, 0, 5, 1990);
    QTest::newRow("year only") << dayFirst << "1990" << 1 << MakeDate(1, 0, 0, 1990);
    QTest::newRow("text is trimmed") << dayFirst << "  17/05/1990 " << 1 << MakeDate(1, 17, 5, 1990);
    // The day is there but the month between the slashes is empty, which none of the three
    // writings allows.
    QTest::newRow("missing month") << dayFirst << "17//1990" << 1 << CCmnDate();
    // A day that its month does not have is no date, never the next month's.
    QTest::newRow("31 April") << dayFirst << "31/04/2003" << 1 << CCmnDate();
    QTest::newRow("31 February") << dayFirst << "31/02/2001" << 1 << CCmnDate();
    QTest::newRow("29 February 1900") << dayFirst << "29/02/1900" << 1 << CCmnDate();
    QTest::newRow("29 February 2001") << dayFirst << "29/02/2001" << 1 << CCmnDate();
    // 2000 is divisible by 400 and so is a leap year, while 1900 above is divisible by 100 only
    // and is not.
    QTest::newRow("29 February 2000") << dayFirst << "29/02/2000" << 1 << MakeDate(1, 29, 2, 2000);
    QTest::newRow("29 February 2004") << dayFirst << "29/02/2004" << 1 << MakeDate(1, 29, 2, 2004);
    QTest::newRow("30 April") << dayFirst << "30/04/2003" << 1 << MakeDate(1, 30, 4, 2003);
    QTest::newRow("year first, 31 February") << "yyyy/mm/dd" << "2020/02/31" << 1 << CCmnDate();
    QTest::newRow("year first, 29 February") << "yyyy/mm/dd" << "2020/02/29" << 1 << MakeDate(1, 29, 2, 2020);
    // The Julian calendar has a leap year every four years without exception, so the text refused
    // above for calendar 1 is a real day here.
    QTest::newRow("julian 29 February 1900") << dayFirst << "29/02/1900" << 5 << MakeDate(5, 29, 2, 1900);
    QTest::newRow("julian 31 June") << dayFirst << "31/06/1900" << 5 << CCmnDate();
    QTest::newRow("french day 31") << "[[d ]mmmm ]yyyy" << "31 Vendemiaire 0003" << 4 << CCmnDate();
    // The thirteenth French month holds five days, and a sixth in leap years such as year 3. Year
    // 2 is a common year, so its day 6 does not exist.
    QTest::newRow("french complementary day 6 of a common year")
        << "[[d ]mmmm ]yyyy" << "6 JourComplementairs 0002" << 4 << CCmnDate();
    QTest::newRow("day 32") << dayFirst << "32/04/2000" << 1 << CCmnDate();
    QTest::newRow("day 0") << dayFirst << "00/04/2000" << 1 << CCmnDate();
    QTest::newRow("three-digit year") << dayFirst << "17/05/199" << 1 << CCmnDate();
    QTest::newRow("five-digit year") << dayFirst << "17/05/19901" << 1 << CCmnDate();
    QTest::newRow("trailing text") << dayFirst << "17/05/1990x" << 1 << CCmnDate();
    QTest::newRow("empty text") << dayFirst << "" << 1 << CCmnDate();
    // The same text gives 6 May here and 5 June in the next row. Nothing in the text settles the
    // order, only the pattern does.
    QTest::newRow("month first tried first") << "[mm/[dd/]]yyyy" << "05/06/1990" << 1 << MakeDate(1, 6, 5, 1990);
    QTest::newRow("day first tried first") << dayFirst << "05/06/1990" << 1 << MakeDate(1, 5, 6, 1990);
    QTest::newRow("month first, month only") << "[mm/[dd/]]yyyy" << "05/1990" << 1 << MakeDate(1, 0, 5, 1990);
    // A space in the pattern takes a run of spaces but needs at least one, whereas a dash takes
    // exactly one dash.
    QTest::newRow("space takes many spaces") << "[[dd ]mm ]yyyy" << "17   05  1990" << 1 << MakeDate(1, 17, 5, 1990);
    QTest::newRow("space needs a space") << "[[dd ]mm ]yyyy" << "1705 1990" << 1 << CCmnDate();
    QTest::newRow("dash takes one dash") << "[[dd-]mm-]yyyy" << "17-05-1990" << 1 << MakeDate(1, 17, 5, 1990);
    QTest::newRow("dash not two") << "[[dd-]mm-]yyyy" << "17--05-1990" << 1 << CCmnDate();
    // Spaces around a separator in the pattern are not demanded of the text: "dd/ " reads "17/".
    QTest::newRow("pattern separator trimmed") << "[[dd/ ]mm/ ]yyyy" << "17/05/1990" << 1 << MakeDate(1, 17, 5, 1990);
    QTest::newRow("short name") << "[[d ]mmm ]yyyy" << "7 may 1990" << 1 << MakeDate(1, 7, 5, 1990);
    QTest::newRow("upper-case pattern") << "[[DD ]MMM ]YYYY" << "17 MAY 1990" << 1 << MakeDate(1, 17, 5, 1990);
    // The token mmm takes the short name and mmmm the full one. Neither accepts the other's form
    // or a piece of a name, as "Janu" shows below.
    QTest::newRow("full name under short token") << "[[d ]mmm ]yyyy" << "7 January 1990" << 1 << CCmnDate();
    QTest::newRow("full name") << "[[d ]mmmm ]yyyy" << "7 January 1990" << 1 << MakeDate(1, 7, 1, 1990);
    QTest::newRow("prefix of a name") << "[[d ]mmmm ]yyyy" << "7 Janu 1990" << 1 << CCmnDate();
    QTest::newRow("julian") << dayFirst << "19/12/1999" << 5 << MakeDate(5, 19, 12, 1999);
    QTest::newRow("dual-dated") << dayFirst << "01/02/1750" << 2 << MakeDate(2, 1, 2, 1750);
    QTest::newRow("hebrew name") << "[[d ]mmmm ]yyyy" << "23 Tevet 5760" << 3 << MakeDate(3, 23, 4, 5760);
    // Adar Sheni is month 7 and exists in leap years such as 5784. In a common year the number 7
    // is skipped, which the month arithmetic has to allow for.
    QTest::newRow("hebrew adar sheni") << "[[d ]mmmm ]yyyy" << "1 AdarSheni 5784" << 3 << MakeDate(3, 1, 7, 5784);
    QTest::newRow("french year in four digits") << "[[dd ]mmmm ]yyyy" << "12 Vendemiaire 0003" << 4
                                               << MakeDate(4, 12, 1, 3);
    // The completion of two-digit years to a current century is not applied to the French
    // calendar, so its years need four digits.
    QTest::newRow("french year in two digits") << "[[dd ]mmmm ]yyyy" << "12 Vendemiaire 03" << 4 << CCmnDate();
    QTest::newRow("french complementary days")
        << "[[d ]mmmm ]yyyy" << "3 JourComplementairs 0004" << 4 << MakeDate(4, 3, 13, 4);
    // The full name is held with a space, yet it is read with or without one, and in lower case as
    // well.
    QTest::newRow("french complementary days with space")
        << "[[d ]mmmm ]yyyy" << "3 jour complementairs 0004" << 4 << MakeDate(4, 3, 13, 4);
    QTest::newRow("french short name") << "[[d ]mmm ]yyyy" << "3 comp 0004" << 4 << MakeDate(4, 3, 13, 4);
    // There is no year 0, so four digits alone do not make a year.
    QTest::newRow("french year 0000") << "yyyy" << "0000" << 4 << CCmnDate();
    // A field that is not known spoils only the writings that contain it. With the optional part
    // left out, as in the next row, the pattern still reads.
    QTest::newRow("unknown field") << "[q/]yyyy" << "3/1990" << 1 << CCmnDate();
    QTest::newRow("unknown field left out") << "[q/]yyyy" << "1990" << 1 << MakeDate(1, 0, 0, 1990);
    QTest::newRow("empty pattern") << "" << "1990" << 1 << CCmnDate();
    // Two brackets open and one closes. The closed pair around "dd/" stays optional, but what
    // follows the unclosed bracket is required, so a bare year fails and "05/1990" in the next row
    // reads.
    QTest::newRow("unclosed bracket") << "[[dd/]mm/yyyy" << "1990" << 1 << CCmnDate();
    QTest::newRow("unclosed bracket, whole") << "[[dd/]mm/yyyy" << "05/1990" << 1 << MakeDate(1, 0, 5, 1990);
    // A closing bracket without a partner counts as plain text that must be present in the input.
    QTest::newRow("stray closing bracket") << "yyyy]" << "1990]" << 1 << MakeDate(1, 0, 0, 1990);
}

void TestCmnDatePatterns::parse()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, calendar);
    QFETCH(CCmnDate, expected);

    // The static call and a prepared parser must agree, whichever of the two the callers use.
    QCOMPARE(CCmnDate::Parse(text, pattern, calendar), expected);
    // A parser prepared once reads the same, text after text.
    const CCmnDateParser parser(pattern, calendar);
    QCOMPARE(parser.Parse(text), expected);
    // A text that fails in between must leave nothing behind in the parser: the same text is read
    // again afterwards and has to give the first result.
    QCOMPARE(parser.Parse(QStringLiteral("x")), CCmnDate());
    QCOMPARE(parser.Parse(text), expected);
}

void TestCmnDatePatterns::twoDigitYears_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");

    // Two digits mean this century up to the current year and the last century beyond it. If the
    // current year is 2031, "31" is 2031 and "32" is 1932.
    const int current = CurrentTwoDigits();
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QTest::newRow("this year") << "yy" << twoDigits(current) << 2000 + current;
    // In a year ending in 99 the next value would be 100, which is not a two-digit text, so the
    // row is left out.
    if (current < 99)
        QTest::newRow("next year is last century") << "yy" << twoDigits(current + 1) << 1900 + current + 1;
    // Ninety-nine lies past the current year until 2099 itself, when it becomes the current year.
    QTest::newRow("99") << "yy" << "99" << (99 > current ? 1999 : 2099);
    // An expected year of 0 means that the text is refused. "00" is refused under yy but gives
    // 2000 under yyyy, so the two tokens differ here.
    QTest::newRow("00 under yy") << "yy" << "00" << 0;
    QTest::newRow("00 under yyyy") << "yyyy" << "00" << 2000;
    QTest::newRow("two digits under yyyy") << "yyyy" << twoDigits(current) << 2000 + current;
    // The token yy takes exactly two digits, while yyyy takes two or four.
    QTest::newRow("four digits under yy") << "yy" << "1990" << 0;
    QTest::newRow("one digit") << "yyyy" << "7" << 0;
}

void TestCmnDatePatterns::twoDigitYears()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, year);

    const CCmnDate date = CCmnDate::Parse(text, pattern, eCmnCalendarGregorian);
    // An unread text gives an empty date, whose year is 0, so the refused rows pass through this
    // same comparison.
    QCOMPARE(date.Year(eCmnCalendarGregorian), year);
    // Comparing the whole date also proves that no month or day was filled in. Year 0 is skipped
    // because no date can be built from it.
    if (year != 0)
        QCOMPARE(date, MakeDate(1, 0, 0, year));
}

void TestCmnDatePatterns::format_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("calendar");
    QTest::addColumn<QString>("text");

    const CCmnDate day = MakeDate(1, 17, 5, 1990);
    const CCmnDate month = MakeDate(1, 0, 5, 1990);
    const CCmnDate year = MakeDate(1, 0, 0, 1990);
    const QString dayFirst = QStringLiteral("[[dd/]mm/]yyyy");
    const QString monthFirst = QStringLiteral("[mm/[dd/]]yyyy");
    QTest::newRow("day, day first") << day << dayFirst << 1 << "17/05/1990";
    // The day is unknown, so its optional part goes together with the slash inside the brackets:
    // "[dd/]" writes nothing and "05/1990" remains.
    QTest::newRow("month, day first") << month << dayFirst << 1 << "05/1990";
    QTest::newRow("year, day first") << year << dayFirst << 1 << "1990";
    QTest::newRow("day, month first") << day << monthFirst << 1 << "05/17/1990";
    QTest::newRow("month, month first") << month << monthFirst << 1 << "05/1990";
    QTest::newRow("year, month first") << year << monthFirst << 1 << "1990";
    QTest::newRow("short numbers") << MakeDate(1, 5, 5, 1990) << "[[d/]m/]yyyy" << 1 << "5/5/1990";
    QTest::newRow("two-digit year") << day << "[[dd/]mm/]yy" << 1 << "17/05/90";
    QTest::newRow("short name") << day << "[[dd ]mmm ]yyyy" << 1 << "17 May 1990";
    // Upper case in a month-name token asks for an upper-case name. When reading, the case of the
    // token makes no difference.
    QTest::newRow("upper short name") << day << "[[dd ]MMM ]yyyy" << 1 << "17 MAY 1990";
    QTest::newRow("full name") << MakeDate(1, 0, 9, 1990) << "[[dd ]mmmm ]yyyy" << 1 << "September 1990";
    QTest::newRow("upper full name") << MakeDate(1, 0, 9, 1990) << "[[dd ]MMMM ]yyyy" << 1 << "SEPTEMBER 1990";
    QTest::newRow("mixed-case name token") << day << "[[dd ]Mmm ]yyyy" << 1 << "17 MAY 1990";
    // Writing is stricter than reading: DD is read as a day but writes nothing. Its slash stands
    // outside brackets and therefore stays, which gives "/05/1990".
    QTest::newRow("upper-case day token") << day << "DD/mm/yyyy" << 1 << "/05/1990";
    // A letter that is no token is dropped, but the space before it is plain text and is kept.
    QTest::newRow("unknown token") << day << "yyyy q" << 1 << "1990 ";
    QTest::newRow("digits are copied") << day << "yyyy 12" << 1 << "1990 12";
    // Under dual dating the year once began on 25 March. The first of February 1750 falls before
    // that, so both years are written, 1749/50, and the yy token in the next row writes the same.
    QTest::newRow("dual-dated") << MakeDate(2, 1, 2, 1750) << dayFirst << 2 << "01/02/1749/50";
    QTest::newRow("dual-dated two digits") << MakeDate(2, 1, 2, 1750) << "yy" << 2 << "1749/50";
    // yyyy pads to four digits, and yy writes the last two digits of the year: 987 gives "0987"
    // and "87", and 7 gives "07".
    QTest::newRow("year below 1000") << MakeDate(1, 0, 0, 987) << "yyyy" << 1 << "0987";
    QTest::newRow("year below 1000, two digits") << MakeDate(1, 0, 0, 987) << "yy" << 1 << "87";
    QTest::newRow("year below 10, two digits") << MakeDate(1, 0, 0, 7) << "yy" << 1 << "07";
    // The sign of a year before Christ is not written, so such a text does not read back to the
    // same date.
    QTest::newRow("BC year") << MakeDate(1, 0, 0, -44) << "yyyy" << 1 << "0044";
    // The date is converted to the calendar asked for: 1 January 2000 is thirteen days earlier in
    // the Julian count, 19 December 1999.
    QTest::newRow("in the julian calendar") << MakeDate(1, 1, 1, 2000) << dayFirst << 5 << "19/12/1999";
    QTest::newRow("hebrew") << MakeDate(3, 23, 4, 5760) << "[[d ]mmmm ]yyyy" << 3 << "23 Tevet 5760";
    QTest::newRow("hebrew adar of a common year") << MakeDate(3, 0, 6, 5783) << "[[d ]mmmm ]yyyy" << 3 << "Adar 5783";
    QTest::newRow("french") << MakeDate(4, 12, 1, 3) << "[[dd ]mmmm ]yyyy" << 4 << "12 Vendemiaire 0003";
    // A day that the calendar cannot express gives an empty text as a whole, not a text with gaps.
    QTest::newRow("outside the french span") << day << dayFirst << 4 << "";
    QTest::newRow("empty date") << CCmnDate() << dayFirst << 1 << "";
    QTest::newRow("empty pattern") << day << "" << 1 << "";
    // Writing treats an unclosed bracket as reading does: the part after it is still used.
    QTest::newRow("unclosed bracket") << month << "yyyy[/mm" << 1 << "1990/05";
    // An optional part that starts with its separator loses it with its empty field.
    QTest::newRow("day, year first") << day << "yyyy[-mm[-dd]]" << 1 << "1990-05-17";
    QTest::newRow("month, year first") << month << "yyyy[-mm[-dd]]" << 1 << "1990-05";
    QTest::newRow("year, year first") << year << "yyyy[-mm[-dd]]" << 1 << "1990";
    // The spaces and parentheses belong to the optional part, so they vanish with the unknown day
    // and the year and month touch: "199005".
    QTest::newRow("separators on both sides") << month << "yyyy[ (dd) ]mm" << 1 << "199005";
}

void TestCmnDatePatterns::format()
{
    QFETCH(CCmnDate, date);
    QFETCH(QString, pattern);
    QFETCH(int, calendar);
    QFETCH(QString, text);

    QCOMPARE(CCmnDate::Format(date, pattern, calendar), text);
}

void TestCmnDatePatterns::roundTrip_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("fourDigitOnly");

    // Two-digit years come back only within the window of the current century.
    QTest::newRow("gregorian this year") << 1 << QDate::currentDate().year() << false;
    QTest::newRow("gregorian 1990") << 1 << 1990 << true;
    QTest::newRow("julian 1700") << 5 << 1700 << true;
    QTest::newRow("hebrew 5784") << 3 << 5784 << true;
    QTest::newRow("french 3") << 4 << 3 << true;
}

void TestCmnDatePatterns::roundTrip()
{
    QFETCH(int, calendar);
    QFETCH(int, year);
    QFETCH(bool, fourDigitOnly);

    QVector<CCmnDate> dates;
    // Day 0 adds month-only dates. Month 13 exists in the Hebrew and French calendars, and month 7
    // of Hebrew 5784 is Adar Sheni.
    for (int month : { 1, 7, 12, 13 }) {
        for (int day : { 0, 1, 9, 28 }) {
            CCmnDate date;
            // Set refuses combinations that the calendar lacks, such as day 28 of the five or six
            // French complementary days, so one grid of months and days serves the five rows.
            if (date.Set(calendar, day, month, year))
                dates << date;
        }
    }
    dates << MakeDate(calendar, 0, 0, year);
    int checked = 0;
    for (const QString& pattern : CmnDateDisplayPatterns()) {
        // A yy pattern would write 1990 as "90" but 1700 as "00", and the century could not be
        // recovered.
        if (fourDigitOnly && !pattern.contains(QLatin1String("yyyy")))
            continue;
        for (const CCmnDate& date : dates) {
            const QString text = CCmnDate::Format(date, pattern, calendar);
            const CCmnDate back = CCmnDate::Parse(text, pattern, calendar);
            // QFAIL is used instead of a plain comparison so that the message names the day, the
            // pattern and the text among the many combinations.
            if (back != date)
                QFAIL(qPrintable(QStringLiteral("%1 with %2 gives \"%3\"").arg(date.FirstDay()).arg(pattern, text)));
            ++checked;
        }
    }
    // Keeps the test from passing with hardly anything checked, should the filter or the list
    // change. With 13 dates it demands 1040 round trips, that is 80 patterns.
    QVERIFY(checked >= 80 * dates.size());
}

void TestCmnDatePatterns::spreadsheetDateTime_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<QString>("text");

    QTest::newRow("exact day") << MakeDate(1, 17, 5, 1990) << "1990-05-17T00:00:00.000";
    // The target has no form for a partly known date, so a month or year is written as its first
    // day, at midnight.
    QTest::newRow("month") << MakeDate(1, 0, 5, 1990) << "1990-05-01T00:00:00.000";
    QTest::newRow("year") << MakeDate(1, 0, 0, 1990) << "1990-01-01T00:00:00.000";
    // The dual-dated day keeps its fields and the later of its two years: 1749/50 is written as
    // 1750.
    QTest::newRow("dual-dated") << MakeDate(2, 1, 2, 1750) << "1750-02-01T00:00:00.000";
    // 23 Tevet 5760 is 1 January 2000, so other calendars are converted to the Gregorian one
    // first.
    QTest::newRow("hebrew") << MakeDate(3, 23, 4, 5760) << "2000-01-01T00:00:00.000";
    QTest::newRow("french year") << MakeDate(4, 0, 0, 1) << "1792-09-22T00:00:00.000";
    // Years before Christ give an empty text, as an empty date does.
    QTest::newRow("BC") << MakeDate(1, 0, 0, -5) << "";
    QTest::newRow("empty") << CCmnDate() << "";
}

void TestCmnDatePatterns::spreadsheetDateTime()
{
    QFETCH(CCmnDate, date);
    QFETCH(QString, text);

    QCOMPARE(CCmnDate::ToSpreadsheetDateTime(date), text);
}

void TestCmnDatePatterns::patternLists()
{
    const QStringList& patterns = CmnDatePatterns();
    // The indexes are pinned because stored settings refer to patterns by position. The list falls
    // into 96 older patterns, 24 with dots from index 96 and 10 with the year first from index
    // 120, which makes 130. Inserting a pattern in front of others shifts their indexes.
    QCOMPARE(patterns.size(), 130);
    QCOMPARE(patterns[0], QStringLiteral("[mm/[dd/]]yyyy"));
    QCOMPARE(patterns[1], QStringLiteral("[mm:[dd:]]yyyy"));
    QCOMPARE(patterns[2], QStringLiteral("[mm-[dd-]]yyyy"));
    QCOMPARE(patterns[3], QStringLiteral("[mm [dd ]]yyyy"));
    QCOMPARE(patterns[48], QStringLiteral("[[dd/]mm/]yyyy"));
    QCOMPARE(patterns[95], QStringLiteral("[[dd ]mmmm ]yy"));
    QCOMPARE(patterns[96], QStringLiteral("[mm.[dd.]]yyyy"));
    QCOMPARE(patterns[119], QStringLiteral("[[dd.]mmmm.]yy"));
    QCOMPARE(patterns[120], QStringLiteral("yyyy[/mm[/dd]]"));
    QCOMPARE(patterns[122], QStringLiteral("yyyy[-mm[-dd]]"));
    QCOMPARE(patterns[129], QStringLiteral("yyyy[.m[.d]]"));
    // The list is handed out by reference to one lasting object, so callers may keep the reference
    // between calls.
    QCOMPARE(&CmnDatePatterns(), &patterns);

    const QStringList& display = CmnDateDisplayPatterns();
    QCOMPARE(display.size(), 210);
    QCOMPARE(display[0], QStringLiteral("[mm/[dd/]]yyyy"));
    // The display list pairs a month-name pattern with an upper-case twin, since the two write
    // different texts, though they read the same ones. That shifts its indexes, so an index of one
    // list does not fit the other.
    QCOMPARE(display[8], QStringLiteral("[mmm/[dd/]]yyyy"));
    QCOMPARE(display[9], QStringLiteral("[MMM/[dd/]]yyyy"));
    QCOMPARE(display[159], QStringLiteral("[[dd ]MMMM ]yy"));
    QCOMPARE(display[200], QStringLiteral("yyyy[/mm[/dd]]"));
    QCOMPARE(display[209], QStringLiteral("yyyy[.m[.d]]"));
}

void TestCmnDatePatterns::builtInPatternsReadCommonWritings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<CCmnDate>("date");

    // What databases, spreadsheets and statistics packages write, and the short dates of much of Europe.
    QTest::newRow("ISO day") << "2001-02-10" << "yyyy[-mm[-dd]]" << MakeDate(1, 10, 2, 2001);
    QTest::newRow("ISO month") << "2001-02" << "yyyy[-mm[-dd]]" << MakeDate(1, 0, 2, 2001);
    QTest::newRow("ISO year") << "2001" << "yyyy[-mm[-dd]]" << MakeDate(1, 0, 0, 2001);
    QTest::newRow("year first, slashes") << "2001/02/10" << "yyyy[/mm[/dd]]" << MakeDate(1, 10, 2, 2001);
    QTest::newRow("year first, dots") << "2001.12.31" << "yyyy[.mm[.dd]]" << MakeDate(1, 31, 12, 2001);
    QTest::newRow("year first, short numbers") << "2001-2-3" << "yyyy[-m[-d]]" << MakeDate(1, 3, 2, 2001);
    QTest::newRow("day first, dots") << "10.02.2001" << "[[dd.]mm.]yyyy" << MakeDate(1, 10, 2, 2001);
    QTest::newRow("day first, dots, month") << "02.2001" << "[[dd.]mm.]yyyy" << MakeDate(1, 0, 2, 2001);
    QTest::newRow("month first, dots") << "02.10.2001" << "[mm.[dd.]]yyyy" << MakeDate(1, 10, 2, 2001);
    // With yy, "01" falls inside the window and becomes 2001. The texts must be exact, because
    // each row is also written back and compared.
    QTest::newRow("day first, dots, short") << "3.2.01" << "[[d.]m.]yy" << MakeDate(1, 3, 2, 2001);
    QTest::newRow("day first, dots, month name") << "10.Feb.2001" << "[[dd.]mmm.]yyyy" << MakeDate(1, 10, 2, 2001);
}

void TestCmnDatePatterns::builtInPatternsReadCommonWritings()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(CCmnDate, date);

    // Among the built-in patterns, after those whose indexes stored settings hold.
    const int index = CmnDatePatterns().indexOf(pattern);
    QVERIFY2(index >= 96, qPrintable(QStringLiteral("%1 is at %2 of the built-in patterns").arg(pattern).arg(index)));
    QVERIFY2(CmnDateDisplayPatterns().contains(pattern), qPrintable(pattern + " is not offered for display"));
    QCOMPARE(CCmnDate::Parse(text, pattern, eCmnCalendarGregorian), date);
    QCOMPARE(CCmnDate::Format(date, pattern, eCmnCalendarGregorian), text);
}

void TestCmnDatePatterns::patternReadingAll_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QString>("expected");

    const QString dayFirst = QStringLiteral("[[dd/]mm/]yyyy");
    const QString monthFirst = QStringLiteral("[mm/[dd/]]yyyy");
    // The preferred pattern wins when it reads the texts, even though others might read them too.
    QTest::newRow("the preferred pattern reads") << QStringList{"10/02/2001", "2001", "03/2001"} << dayFirst
                                                 << dayFirst;
    // "10/02/2001" fits both orders. The preferred pattern settles whether the month or the day
    // comes first, here as in the rows with dots and dashes.
    QTest::newRow("month first stays month first") << QStringList{"10/02/2001"} << monthFirst << monthFirst;
    QTest::newRow("ISO") << QStringList{"2001-02-10", " 1999-12-31 "} << dayFirst << "yyyy[-mm[-dd]]";
    // One pattern must read the whole set. Its optional parts let full dates, months and years
    // stand side by side.
    QTest::newRow("ISO, month and year") << QStringList{"2001-02-10", "2001-02", "2001"} << monthFirst
                                         << "yyyy[-mm[-dd]]";
    QTest::newRow("year first, slashes") << QStringList{"2001/02/10"} << dayFirst << "yyyy[/mm[/dd]]";
    QTest::newRow("year first, dots") << QStringList{"2001.02.10"} << dayFirst << "yyyy[.mm[.dd]]";
    QTest::newRow("dots, day first") << QStringList{"10.02.2001", "31.12.1999"} << dayFirst << "[[dd.]mm.]yyyy";
    QTest::newRow("dots, month first") << QStringList{"02.10.2001"} << monthFirst << "[mm.[dd.]]yyyy";
    QTest::newRow("dots, two-digit years") << QStringList{"3.2.01", "10.12.99"} << "[[d/]m/]yy" << "[[d.]m.]yy";
    QTest::newRow("dots, month names") << QStringList{"10.Feb.2001"} << "[[dd/]mmm/]yyyy" << "[[dd.]mmm.]yyyy";
    QTest::newRow("dashes, day first") << QStringList{"10-02-2001"} << dayFirst << "[[dd-]mm-]yyyy";
    // Two digits first are a day (or month) as before, never a year.
    QTest::newRow("two-digit year first stays day first") << QStringList{"10-02-01"} << dayFirst << "[[dd-]mm-]yyyy";
    QTest::newRow("no two-digit year first") << QStringList{"99-12-31"} << dayFirst << "";
    // Each text can be read by some pattern, but no single one reads both, so the answer is empty.
    QTest::newRow("two writings") << QStringList{"2001-02-10", "10.02.2001"} << dayFirst << "";
    QTest::newRow("a day no month has") << QStringList{"2001-02-30"} << dayFirst << "";
    // The built-in list holds colon patterns such as [mm:[dd:]]yyyy, which could take this for 5
    // December. The empty answer shows that a clock time is not mistaken for a date.
    QTest::newRow("times") << QStringList{"12:05:30"} << dayFirst << "";
    QTest::newRow("names") << QStringList{"Rex"} << dayFirst << "";
    // An empty set would trivially suit the preferred pattern, yet the answer is empty, as there
    // is nothing to judge by.
    QTest::newRow("no texts") << QStringList{} << dayFirst << "";
    // Without a preferred pattern no search is made, although the ISO pattern would read this
    // text.
    QTest::newRow("no preferred pattern") << QStringList{"2001-02-10"} << "" << "";
}

void TestCmnDatePatterns::patternReadingAll()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, preferred);
    QFETCH(QString, expected);

    QCOMPARE(CmnDatePatternReadingAll(texts, preferred), expected);
}

void TestCmnDatePatterns::monthNames()
{
    QString shortName, fullName;
    CmnMonthNames(eCmnCalendarGregorian, 5, shortName, fullName);
    QCOMPARE(shortName, QStringLiteral("May"));
    QCOMPARE(fullName, QStringLiteral("May"));
    CmnMonthNames(eCmnCalendarJulian, 9, shortName, fullName);
    QCOMPARE(fullName, QStringLiteral("September"));
    CmnMonthNames(eCmnCalendarHebrew, 7, shortName, fullName);
    QCOMPARE(shortName, QStringLiteral("Ads"));
    QCOMPARE(fullName, QStringLiteral("AdarSheni"));
    CmnMonthNames(eCmnCalendarFrench, 13, shortName, fullName);
    // The stored full name has a space in it, while the lookup further down finds it without one
    // and in upper case.
    QCOMPARE(shortName, QStringLiteral("Comp"));
    QCOMPARE(fullName, QStringLiteral("Jour Complementairs"));
    // A month past the end of the calendar gives question marks, whereas month 0, which means
    // unknown, gives empty names.
    CmnMonthNames(eCmnCalendarGregorian, 13, shortName, fullName);
    QCOMPARE(shortName, QStringLiteral("?"));
    QCOMPARE(fullName, QStringLiteral("?"));
    CmnMonthNames(eCmnCalendarGregorian, 0, shortName, fullName);
    QVERIFY(shortName.isEmpty() && fullName.isEmpty());

    // The third argument asks for a whole name instead of a beginning, and the fourth selects full
    // instead of short names. Thus "SEP" is month 9 among the short names but 0, not found, among
    // whole full names.
    QCOMPARE(CmnMonthFromName(eCmnCalendarFrench, QStringLiteral("JOURCOMPLEMENTAIRS"), true, true), 13);
    QCOMPARE(CmnMonthFromName(eCmnCalendarGregorian, QStringLiteral("SEP"), true, false), 9);
    QCOMPARE(CmnMonthFromName(eCmnCalendarGregorian, QStringLiteral("SEP"), true, true), 0);
    QCOMPARE(CmnMonthFromName(eCmnCalendarGregorian, QStringLiteral("SEPT"), false, true), 9);
    // "JU" begins both June and July; the earlier month is returned.
    QCOMPARE(CmnMonthFromName(eCmnCalendarGregorian, QStringLiteral("JU"), false, true), 6);
    QCOMPARE(CmnMonthFromName(eCmnCalendarHebrew, QStringLiteral("AAV"), true, false), 12);
    // An empty text is the beginning of any name, so it needs its own answer of 0, or the first
    // month would be returned.
    QCOMPARE(CmnMonthFromName(eCmnCalendarHebrew, QString(), false, true), 0);
}

void TestCmnDatePatterns::manyOptionalParts_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");

    // Five thousand nested pairs must be worked out without exhausting the stack or the time.
    QTest::newRow("deeply nested") << QString(5000, QLatin1Char('[')) + "yyyy" + QString(5000, QLatin1Char(']'))
                                   << "1990" << true;
    QTest::newRow("unclosed") << QString(5000, QLatin1Char('[')) + "yyyy" << "1990" << true;
    // Sixty pairs would allow 2 to the power of 60 writings, so just the first ones are tried. Six
    // slashes would need 54 pairs left out, which is not reached, and the text is refused.
    QTest::newRow("many pairs, first alternatives") << "yyyy" + QStringLiteral("[/]").repeated(60) << "1990//////"
                                                    << false;
    // The writing that keeps the optional parts comes first and the one without the last part soon
    // after, so 60 and 59 slashes are both found.
    QTest::newRow("many pairs, all kept") << "yyyy" + QStringLiteral("[/]").repeated(60)
                                          << "1990" + QString(60, QLatin1Char('/')) << true;
    QTest::newRow("many pairs, last left out") << "yyyy" + QStringLiteral("[/]").repeated(60)
                                               << "1990" + QString(59, QLatin1Char('/')) << true;
}

void TestCmnDatePatterns::manyOptionalParts()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, parses);

    // Twice: the second time from the cache.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(CCmnDate::Parse(text, pattern, eCmnCalendarGregorian).IsValid(), parses);
}

void TestCmnDatePatterns::formatManyOptionalParts_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<QString>("text");

    // The input pattern comes from the settings file and formats every date shown: nesting this deep
    // must not exhaust the call stack.
    const int depth = 100000;
    const QString open(depth, QLatin1Char('['));
    const QString close(depth, QLatin1Char(']'));
    QTest::newRow("deeply nested year") << open + "yyyy" + close << MakeDate(1, 0, 0, 1990) << "1990";
    QTest::newRow("deeply nested day") << open + "dd/" + close + "yyyy" << MakeDate(1, 17, 5, 1990) << "17/1990";
    // The unknown day empties the innermost pair, and the pairs around it then go as well, without
    // leaving the slash behind.
    QTest::newRow("deeply nested day dropped") << open + "dd/" + close + "yyyy" << MakeDate(1, 0, 5, 1990) << "1990";
    QTest::newRow("unclosed") << open + "mm/yyyy" << MakeDate(1, 0, 5, 1990) << "05/1990";
    // Writing does not try alternatives as reading does: it decides on a pair by its own fields.
    // So the limit on the number of writings does not apply, and a thousand pairs all come out.
    QTest::newRow("many pairs") << "yyyy" + QStringLiteral("[/mm]").repeated(1000) << MakeDate(1, 0, 5, 1990)
                                << "1990" + QStringLiteral("/05").repeated(1000);
}

void TestCmnDatePatterns::formatManyOptionalParts()
{
    QFETCH(QString, pattern);
    QFETCH(CCmnDate, date);
    QFETCH(QString, text);

    QCOMPARE(CCmnDate::Format(date, pattern, eCmnCalendarGregorian), text);
}

void TestCmnDatePatterns::parseOnManyThreads()
{
    // Work threads parse and format dates: the shared alternatives cache must hold up, including while
    // it is emptied for new patterns.
    const QStringList& patterns = CmnDatePatterns();
    // The threads count failures instead of calling QCOMPARE, which would merely return from the
    // lambda. The counter is atomic because six threads may raise it at once.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The variable t is captured by value, since the loop changes it while the thread runs.
        // The two references stay valid because the threads are joined before the function ends.
        threads.emplace_back([&patterns, &failures, t] {
            const CCmnDate date = MakeDate(1, 1 + t, 3, 1995);
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < patterns.size(); ++i) {
                    // Each thread starts seven patterns further on than the one before, so at a
                    // given moment they tend to ask for different patterns. The remainder wraps
                    // the index around the end of the list.
                    const QString& pattern = patterns[(i + 7 * t) % patterns.size()];
                    if (CCmnDate::Parse(CCmnDate::Format(date, pattern, 1), pattern, 1) != date)
                        ++failures;
                }
            }
        });
    }
    // Joining must come before the count is read, and a std::thread destroyed while still joinable
    // ends the program.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
}

// The tests need no application object or event loop. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestCmnDatePatterns)
#include "tst_cmndatepatterns.moc"
