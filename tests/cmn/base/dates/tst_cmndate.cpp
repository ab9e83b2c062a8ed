/*
 * Checks the conversion between calendar fields and continuous day numbers, and the date class
 * built on it. A date is a span from a first to a last day, packed into two words, with the
 * calendar code in the second word above the 28 bits of the day number. Known day numbers anchor
 * each calendar, loops over long ranges then convert there and back, and later tests cover
 * ordering, arithmetic, fractional years and the stream form. There is no year 0 in any calendar,
 * so zero fields can stand for "no date".
 */
#include "CmnCalendars.h"
#include "CmnDate.h"

#include <QDataStream>
#include <QtTest>

#include <limits>

// Qt Test runs a slot once for each row that the slot of the same name with _data adds, and QFETCH
// finds a column by its name.
class TestCmnDate : public QObject
{
    Q_OBJECT

private slots:
    void knownDayNumbers_data();
    void knownDayNumbers();
    void rejectedFields_data();
    void rejectedFields();
    void dayPastMonthEndRollsOver();
    void wholeMonths_data();
    void wholeMonths();
    void hebrewYearLengths();
    void hebrewAdarEnds_data();
    void hebrewAdarEnds();
    void conversionsRoundTrip_data();
    void conversionsRoundTrip();
    void dayNumberLimit();
    void ordering();
    void daysUntil();
    void addDays();
    void yearAfterMinusOne();
    void fractionalYear();
    void fractionalYearOfFirstDay_data();
    void fractionalYearOfFirstDay();
    void precisionReduction();
    void normalise();
    void streamForms_data();
    void streamForms();
    void corruptStreams_data();
    void corruptStreams();
    void variantRoundTrip();
};

namespace {

// Day 0 gives the whole month, day 0 with month 0 the whole year. The result of Set is dropped, so
// rejected fields come back as an invalid date.
CCmnDate Day(int calendar, int day, int month, int year)
{
    CCmnDate date;
    date.Set(calendar, day, month, year);
    return date;
}

} // namespace

void TestCmnDate::knownDayNumbers_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<quint32>("dayNumber");

    QTest::newRow("gregorian 2000-01-01") << 1 << 1 << 1 << 2000 << 2451545u;
    // The count starts at 1 here, and the Julian row for 2 January -4713 names the same day.
    // Number 0 is left to mean no day.
    QTest::newRow("gregorian first day") << 1 << 25 << 11 << -4714 << 1u;
    // Together with the Julian row for 4 October 1582 this pins the calendar change: 2299160 is
    // followed by 2299161.
    QTest::newRow("gregorian 1582-10-15") << 1 << 15 << 10 << 1582 << 2299161u;
    QTest::newRow("gregorian 1 BC 12-31") << 1 << 31 << 12 << -1 << 1721425u;
    // One more than 31 December -1 in the row before, since year 1 follows year -1 directly.
    QTest::newRow("gregorian 1 AD 01-01") << 1 << 1 << 1 << 1 << 1721426u;
    // Code 2 counts days as the Gregorian calendar does: 1 January 1750 is 2360235, and 31 days
    // later comes 2360266. The Julian 1 February would be 11 days later.
    QTest::newRow("dual-dated 1750-02-01") << 2 << 1 << 2 << 1750 << 2360266u;
    QTest::newRow("julian 1999-12-19") << 5 << 19 << 12 << 1999 << 2451545u;
    QTest::newRow("julian first day") << 5 << 2 << 1 << -4713 << 1u;
    QTest::newRow("julian 1582-10-04") << 5 << 4 << 10 << 1582 << 2299160u;
    QTest::newRow("hebrew first day") << 3 << 1 << 1 << 1 << 347998u;
    QTest::newRow("hebrew 1 Tishri 5760") << 3 << 1 << 1 << 5760 << 2451433u;
    QTest::newRow("hebrew 23 Tevet 5760") << 3 << 23 << 4 << 5760 << 2451545u;
    QTest::newRow("hebrew 15 Nisan 5784") << 3 << 15 << 8 << 5784 << 2460424u;
    // Hebrew months count from Tishri as 1; Adar II is 7 and Nisan 8. Adar II has 29 days, so 1
    // Nisan is 2460381 + 29 = 2460410 and 15 Nisan is 2460424, as in the row above.
    QTest::newRow("hebrew 1 Adar II 5784") << 3 << 1 << 7 << 5784 << 2460381u;
    QTest::newRow("french first day") << 4 << 1 << 1 << 1 << 2375840u;
    QTest::newRow("french 18 Brumaire 8") << 4 << 18 << 2 << 8 << 2378444u;
    // The French calendar covers 14 years: 14 * 365 days plus one leap day each in years 3, 7 and
    // 11 make 5113 days, which is 2380952 - 2375840 + 1.
    QTest::newRow("french last day") << 4 << 5 << 13 << 14 << 2380952u;
    QTest::newRow("other code is gregorian") << 9 << 1 << 1 << 2000 << 2451545u;
}

void TestCmnDate::knownDayNumbers()
{
    QFETCH(int, calendar);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(quint32, dayNumber);

    // Each row is checked in both directions and then through the class, so an error in the
    // conversion shows before one in the packing.
    QCOMPARE(CmnCalendarDayNumber(calendar, day, month, year), dayNumber);
    const CCmnDateFields fields = CmnCalendarFields(calendar, dayNumber);
    QCOMPARE(fields.year, year);
    QCOMPARE(fields.month, month);
    QCOMPARE(fields.day, day);

    CCmnDate date;
    QVERIFY(date.Set(calendar, day, month, year));
    QVERIFY(date.IsExactDay());
    QCOMPARE(date.FirstDay(), dayNumber);
    // A code outside 1 to 5 is stored as 1, so it never reaches the calendar bits.
    QCOMPARE(date.Calendar(), calendar >= 1 && calendar <= 5 ? calendar : 1);
}

void TestCmnDate::rejectedFields_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");

    QTest::newRow("all zero") << 1 << 0 << 0 << 0;
    for (int calendar = 1; calendar <= 5; ++calendar) {
        // Both a whole year 0 and a day in it must fail, whatever the calendar.
        QTest::addRow("year 0 whole year, calendar %d", calendar) << calendar << 0 << 0 << 0;
        QTest::addRow("year 0 day, calendar %d", calendar) << calendar << 1 << 1 << 0;
    }
    QTest::newRow("gregorian before first day") << 1 << 24 << 11 << -4714;
    QTest::newRow("gregorian year before -4714") << 1 << 1 << 1 << -4715;
    QTest::newRow("gregorian day 32") << 1 << 32 << 4 << 2000;
    QTest::newRow("gregorian month 13") << 1 << 1 << 13 << 2000;
    QTest::newRow("gregorian negative month") << 1 << 0 << -1 << 2000;
    // Most of this year lies before day 1, which is 25 November. A span that starts too early is
    // rejected as a whole, not cut to the part that fits.
    QTest::newRow("gregorian whole year -4714") << 1 << 0 << 0 << -4714;
    // This would be day 0, one before the first day the count knows.
    QTest::newRow("julian 1 January 4713 BC") << 5 << 1 << 1 << -4713;
    QTest::newRow("julian whole year -4713") << 5 << 0 << 0 << -4713;
    QTest::newRow("hebrew day 31") << 3 << 31 << 1 << 5760;
    QTest::newRow("hebrew month 14") << 3 << 1 << 14 << 5760;
    QTest::newRow("hebrew negative year") << 3 << 1 << 1 << -5;
    QTest::newRow("french year 15") << 4 << 1 << 1 << 15;
    QTest::newRow("french day 31") << 4 << 31 << 1 << 3;
    QTest::newRow("french month 14") << 4 << 1 << 14 << 3;
    // Year 14 has only 5 days in month 13, and there is no year 15 for a sixth day to roll into.
    QTest::newRow("french past year 14") << 4 << 6 << 13 << 14;
}

void TestCmnDate::rejectedFields()
{
    QFETCH(int, calendar);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);

    // Starting from a valid date shows that a failed Set clears the old value, calendar bits
    // included, instead of keeping it.
    CCmnDate date = Day(1, 1, 1, 2000);
    QVERIFY(!date.Set(calendar, day, month, year));
    QVERIFY(!date.IsValid());
    QCOMPARE(date.SecondWord(), 0u);
}

void TestCmnDate::dayPastMonthEndRollsOver()
{
    // A day up to the calendar's longest month is accepted even where the month is shorter. Day 31
    // of April is thus 1 May, while day 32 is rejected in every month.
    QCOMPARE(Day(1, 31, 4, 2000).FirstDay(), Day(1, 1, 5, 2000).FirstDay());
    // Month 13 of year 3 has 6 days, so day 30 lies 24 days past its end: 24 of month 1 in year 4.
    QCOMPARE(Day(4, 30, 13, 3).FirstDay(), Day(4, 24, 1, 4).FirstDay());
    // A day without a month is ignored: the whole year.
    CCmnDate date;
    QVERIFY(date.SetGregorian(17, 0, 1990));
    QCOMPARE(date, Day(1, 0, 0, 1990));
}

void TestCmnDate::wholeMonths_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");

    // 1900 divides by 100 but not by 400, so it is a common year here, while the Julian row below
    // still has 29 days.
    QTest::newRow("february 1900") << 1 << 2 << 1900 << 28;
    QTest::newRow("february 2000") << 1 << 2 << 2000 << 29;
    QTest::newRow("julian february 1900") << 5 << 2 << 1900 << 29;
    QTest::newRow("february -4 is leap") << 1 << 2 << -4 << 29;
    QTest::newRow("february -1 is common") << 1 << 2 << -1 << 28;
    QTest::newRow("april") << 1 << 4 << 1990 << 30;
    QTest::newRow("french month 1") << 4 << 1 << 3 << 30;
    // Month 13 holds the days left over after twelve months of 30: 6 in a leap year such as 3,
    // otherwise 5.
    QTest::newRow("french complementary year 3") << 4 << 13 << 3 << 6;
    QTest::newRow("french complementary year 4") << 4 << 13 << 4 << 5;
    QTest::newRow("hebrew tishri") << 3 << 1 << 5760 << 30;
    QTest::newRow("hebrew elul") << 3 << 13 << 5760 << 29;
}

void TestCmnDate::wholeMonths()
{
    QFETCH(int, calendar);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, days);

    CCmnDate date;
    QVERIFY(date.Set(calendar, 0, month, year));
    QCOMPARE(date.FirstDay(), CmnCalendarDayNumber(calendar, 1, month, year));
    // Both ends belong to the span, hence the + 1: a 30-day month ends 29 after it begins.
    QCOMPARE(int(date.LastDay() - date.FirstDay() + 1), days);
    QVERIFY(date.HasMonth());
    QVERIFY(!date.IsExactDay());
    QCOMPARE(CmnCalendarMonthLength(calendar, month, year), days);
}

void TestCmnDate::hebrewYearLengths()
{
    // Over several centuries: every year has 353-355 days (12 months) or 383-385 (13 months), the
    // months tile the year exactly, and every day converts back to itself.
    for (int year = 5500; year <= 5900; ++year) {
        CCmnDate whole;
        QVERIFY(whole.SetHebrew(0, 0, year));
        const int length = int(whole.LastDay() - whole.FirstDay() + 1);
        const bool leap = CmnCalendarMonthsInYear(eCmnCalendarHebrew, year) == 13;
        QVERIFY2(leap ? (length >= 383 && length <= 385) : (length >= 353 && length <= 355),
            qPrintable(QStringLiteral("year %1 has %2 days").arg(year).arg(length)));
        // The 19-year cycle has 7 leap years. For 5784, 7 * 5784 + 1 = 40489 leaves 0, a leap
        // year; for 5783 the sum 40482 leaves 12, a common one.
        QCOMPARE(leap, ((7 * year + 1) % 19) < 7);
        // Carries the day on which the next month has to begin; a gap or an overlap between months
        // shows up as a mismatch.
        quint32 next = whole.FirstDay();
        for (int month = 1; month <= 13; ++month) {
            // Month numbers run to 13 in common years too, with 7 left out, so month 8 follows
            // month 6 directly and the later months keep their numbers.
            if (!CmnCalendarMonthExists(eCmnCalendarHebrew, month, year))
                continue;
            CCmnDate part;
            QVERIFY(part.SetHebrew(0, month, year));
            QCOMPARE(part.FirstDay(), next);
            const int days = int(part.LastDay() - part.FirstDay() + 1);
            QVERIFY(days == 29 || days == 30);
            next = part.LastDay() + 1;
        }
        QCOMPARE(next, whole.LastDay() + 1);
        // Steps by a week, so 51 days of a 12-month year and 55 of a 13-month year are converted
        // and brought back.
        for (quint32 n = whole.FirstDay(); n <= whole.LastDay(); n += 7) {
            const CCmnDateFields fields = CmnCalendarFields(eCmnCalendarHebrew, n);
            QCOMPARE(fields.year, year);
            QCOMPARE(CmnCalendarDayNumber(eCmnCalendarHebrew, fields.day, fields.month, fields.year), n);
        }
    }
}

void TestCmnDate::hebrewAdarEnds_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("endsBeforeMonth");

    QTest::newRow("common year 5783: Adar ends before Nisan") << 5783 << 8;
    QTest::newRow("leap year 5784: Adar I ends before Adar II") << 5784 << 7;
}

void TestCmnDate::hebrewAdarEnds()
{
    QFETCH(int, year);
    QFETCH(int, endsBeforeMonth);

    CCmnDate adar;
    QVERIFY(adar.SetHebrew(0, 6, year));
    QCOMPARE(adar.FirstDay(), CmnCalendarDayNumber(eCmnCalendarHebrew, 1, 6, year));
    // The end of month 6 must come from the next month that exists: month 7 in a leap year, but
    // month 8 in a common one.
    QCOMPARE(adar.LastDay() + 1, CmnCalendarDayNumber(eCmnCalendarHebrew, 1, endsBeforeMonth, year));
    QCOMPARE(CmnCalendarFields(eCmnCalendarHebrew, adar.LastDay()).month, 6);
}

void TestCmnDate::conversionsRoundTrip_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<quint32>("from");
    QTest::addColumn<quint32>("to");

    QTest::newRow("gregorian early") << 1 << 1u << 40000u;
    QTest::newRow("gregorian around 1 AD") << 1 << 1700000u << 1740000u;
    QTest::newRow("gregorian modern") << 1 << 2400000u << 2480000u;
    QTest::newRow("julian early") << 5 << 1u << 40000u;
    QTest::newRow("julian around 1 AD") << 5 << 1700000u << 1740000u;
    QTest::newRow("hebrew start") << 3 << 347998u << 420000u;
    QTest::newRow("hebrew modern") << 3 << 2400000u << 2480000u;
    QTest::newRow("french whole span") << 4 << 2375840u << 2380952u;
}

// Walks every day of the range, so month ends, leap days and the step from year -1 to 1 are all
// crossed, not just sampled.
void TestCmnDate::conversionsRoundTrip()
{
    QFETCH(int, calendar);
    QFETCH(quint32, from);
    QFETCH(quint32, to);

    for (quint32 n = from; n <= to; ++n) {
        const CCmnDateFields fields = CmnCalendarFields(calendar, n);
        QVERIFY(fields.year != 0);
        if (CmnCalendarDayNumber(calendar, fields.day, fields.month, fields.year) != n)
            QFAIL(qPrintable(QStringLiteral("day %1 gives %2-%3-%4").arg(n).arg(fields.year).arg(fields.month).arg(fields.day)));
    }
    // The French calendar alone ends on both sides, so the days next to its span must give zero
    // fields rather than a made-up date.
    if (calendar == eCmnCalendarFrench) {
        QCOMPARE(CmnCalendarFields(calendar, to + 1).year, 0);
        QCOMPARE(CmnCalendarFields(calendar, from - 1).month, 0);
    }
    // Day number 0 means no day in every calendar.
    QCOMPARE(CmnCalendarFields(calendar, 0).year, 0);
}

void TestCmnDate::dayNumberLimit()
{
    // Day numbers from 2^28 would spill into the calendar bits.
    const CCmnDateFields last = CmnCalendarFields(eCmnCalendarGregorian, CCmnDate::kMaxDayNumber);
    CCmnDate date;
    QVERIFY(date.SetGregorian(last.day, last.month, last.year));
    // The last day itself still fits; the limit is inclusive.
    QCOMPARE(date.LastDay(), CCmnDate::kMaxDayNumber);
    QCOMPARE(date.Calendar(), 1);
    QVERIFY(!date.SetGregorian(last.day + 1, last.month, last.year));
    QVERIFY(!date.IsValid());
    QVERIFY(!date.SetGregorian(0, 0, last.year)); // the whole year reaches past the limit
    // Two billion years are some 730 billion days, far beyond 32 bits. An unchecked product would
    // wrap round and could look like a valid day number.
    QVERIFY(!date.SetGregorian(1, 1, 2000000000));
    QVERIFY(!date.SetHebrew(1, 1, 2000000000));
    QCOMPARE(CmnCalendarFields(1, CCmnDate::kMaxDayNumber + 1).year, 0);
}

// Dates sort by first day, then by last day: January 1990 comes before the whole year 1990, as
// both start on 1 January, and 5 May comes after both. Invalid dates go to the end.
void TestCmnDate::ordering()
{
    QVector<CCmnDate> dates { CCmnDate(), Day(1, 5, 5, 1990), Day(1, 0, 0, 1990), Day(1, 0, 1, 1990),
        Day(5, 1, 1, 1800) };
    std::sort(dates.begin(), dates.end());
    QCOMPARE(dates[0], Day(5, 1, 1, 1800));
    QCOMPARE(dates[1], Day(1, 0, 1, 1990));
    QCOMPARE(dates[2], Day(1, 0, 0, 1990));
    QCOMPARE(dates[3], Day(1, 5, 5, 1990));
    QVERIFY(!dates[4].IsValid());
    // std::sort needs a strict order, so no date may be less than itself, not even an empty one.
    QVERIFY(!(CCmnDate() < CCmnDate()));
    // The calendar takes no part.
    QVERIFY(!(Day(1, 1, 1, 2000) < Day(5, 19, 12, 1999)));
    QVERIFY(!(Day(5, 19, 12, 1999) < Day(1, 1, 1, 2000)));
}

void TestCmnDate::daysUntil()
{
    QCOMPARE(Day(1, 1, 1, 2000).DaysUntil(Day(1, 11, 1, 2000)), 10);
    // The distance runs from the last day of the first date to the first day of the other: 31
    // January to 1 February is 1.
    QCOMPARE(Day(1, 0, 1, 2000).DaysUntil(Day(1, 1, 2, 2000)), 1);
    // An empty date on either side gives -1.
    QCOMPARE(Day(1, 1, 1, 2000).DaysUntil(CCmnDate()), -1);
    QCOMPARE(CCmnDate().DaysUntil(Day(1, 1, 1, 2000)), -1);
    QCOMPARE(Day(1, 2, 1, 2000).DaysUntil(Day(1, 1, 1, 2000)), -1);
}

void TestCmnDate::addDays()
{
    CCmnDate date = Day(5, 0, 1, 2000);
    const CCmnDate start = date;
    // Both ends move by the same number of days and the span keeps its length. January of the
    // Julian year 2000 becomes 1 February to 2 March, not the month of February.
    date.AddDays(31);
    QCOMPARE(date.FirstDay(), start.FirstDay() + 31);
    QCOMPARE(date.LastDay(), start.LastDay() + 31);
    QCOMPARE(date.Calendar(), 5);
    date.AddDays(-31);
    QCOMPARE(date, start);

    CCmnDate empty;
    empty.AddDays(5);
    QVERIFY(!empty.IsValid());

    // This is day 1. One day less would be 0, so the date becomes empty and loses its calendar
    // code as well.
    CCmnDate early = Day(1, 25, 11, -4714);
    early.AddDays(-1);
    QVERIFY(!early.IsValid());
    QCOMPARE(early.SecondWord(), 0u);

    // Only the last day would cross the limit here, yet the whole date must become empty;
    // otherwise the carry would change the calendar bits.
    CCmnDate late = CCmnDate::FromWords(CCmnDate::kMaxDayNumber - 1, CCmnDate::kMaxDayNumber | (1u << 28));
    late.AddDays(1);
    QVERIFY(!late.IsValid());
    QCOMPARE(late.SecondWord(), 0u);
}

void TestCmnDate::yearAfterMinusOne()
{
    QCOMPARE(CmnCalendarAddYears(-1, 1), 1);
    QCOMPARE(CmnCalendarAddYears(1, -1), -1);
    // From -5, four years lead to -1, the fifth to 1 and the tenth to 6.
    QCOMPARE(CmnCalendarAddYears(-5, 10), 6);
    QCOMPARE(CmnCalendarAddYears(1990, 10), 2000);
    QCOMPARE(CmnCalendarYearsBetween(-1, 1), 1);
    QCOMPARE(CmnCalendarYearsBetween(1990, 2000), 10);
    QCOMPARE(Day(1, 31, 12, -1).FirstDay() + 1, Day(1, 1, 1, 1).FirstDay());
}

void TestCmnDate::fractionalYear()
{
    // 0.0 cannot be mistaken for a date, since there is no year 0.
    QCOMPARE(CCmnDate().FractionalYear(), 0.0);
    QCOMPARE(Day(1, 1, 1, 2000).FractionalYear(), 2000.0);
    // A span is placed at its middle: the middle day of 365 has 182 days before it.
    QCOMPARE(Day(1, 0, 0, 2001).FractionalYear(), 2001.0 + 182.0 / 365.0);
    // There is no year 15 whose start could give the length of year 14, so the last year has to be
    // measured without it.
    const double french = Day(4, 0, 0, 14).FractionalYear();
    QVERIFY(french > 14.4 && french < 14.6);
    // 1 January 2000 is 19 December 1999 in the Julian calendar, so the year depends on the
    // calendar asked for. Outside a calendar's span the answer is 0.
    QCOMPARE(Day(1, 1, 1, 2000).Year(eCmnCalendarJulian), 1999);
    QCOMPARE(Day(1, 1, 1, 2000).Year(eCmnCalendarFrench), 0);
    // Converting NaN or a value out of range to an integer is undefined in C++, so both must be
    // turned away before that step.
    QVERIFY(!CCmnDate::DayAtFractionalYear(std::numeric_limits<double>::quiet_NaN(), 1).IsValid());
    QVERIFY(!CCmnDate::DayAtFractionalYear(1e300, 1).IsValid());
    // 0.5 would fall in year 0.
    QVERIFY(!CCmnDate::DayAtFractionalYear(0.5, 1).IsValid());
}

void TestCmnDate::fractionalYearOfFirstDay_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<double>("start");
    // A whole year or month begins where its first day does, not at its middle.
    QTest::newRow("whole year") << Day(1, 0, 0, 2001) << 2001.0;
    QTest::newRow("whole month") << Day(1, 0, 2, 2001) << 2001.0 + 31.0 / 365.0;
    // 31 December is day 366 of 2000, with 365 days before it, so the value stays below 2001.
    QTest::newRow("last day of a leap year") << Day(1, 31, 12, 2000) << 2000.0 + 365.0 / 366.0;
    QTest::newRow("before the first year") << Day(1, 1, 1, -1) << -1.0;
    // 1700 is a Julian leap year: January and February have 31 + 29 = 60 days, out of 366.
    QTest::newRow("julian") << Day(5, 0, 3, 1700) << 1700.0 + 60.0 / 366.0;
    QTest::newRow("hebrew") << Day(3, 0, 0, 5761) << 5761.0;
    QTest::newRow("empty") << CCmnDate() << 0.0;
}

void TestCmnDate::fractionalYearOfFirstDay()
{
    QFETCH(CCmnDate, date);
    QFETCH(double, start);
    QCOMPARE(date.FractionalYearOfFirstDay(), start);
    if (!date.IsValid()) {
        // The 0.0 of an empty date leads back to an empty date.
        QVERIFY(!CCmnDate::DayAtFractionalYear(start, eCmnCalendarGregorian).IsValid());
        return;
    }
    // Back from the axis to the first day, and from a point inside the day to the same day.
    const CCmnDate first = CCmnDate::DayAtFractionalYear(start, date.Calendar());
    // The start is a rounded double, such as 2001 + 31/365. Cutting it off without care could land
    // on the day before.
    QVERIFY2(first.IsExactDay() && first.FirstDay() == date.FirstDay() && first.Calendar() == date.Calendar(),
             qPrintable(QStringLiteral("day %1 instead of %2").arg(first.FirstDay()).arg(date.FirstDay())));
    // This adds half a day in a year of 366 days and about 0.53 of a day in the longest Hebrew
    // year of 385, so it never reaches the next day.
    const double inside = start + 0.5 / 366.0;
    QCOMPARE(CCmnDate::DayAtFractionalYear(inside, date.Calendar()).FirstDay(), date.FirstDay());
}

void TestCmnDate::precisionReduction()
{
    CCmnDate date = Day(2, 17, 2, 1750);
    // The span widens to the month that holds the day, and then to the year, counted in the date's
    // own calendar, which stays as it was.
    date.ToMonthPrecision();
    QCOMPARE(date, Day(2, 0, 2, 1750));
    date.ToYearPrecision();
    QCOMPARE(date, Day(2, 0, 0, 1750));
    QCOMPARE(date.Calendar(), 2);

    CCmnDate hebrew = Day(3, 10, 6, 5783);
    hebrew.ToMonthPrecision();
    QCOMPARE(hebrew, Day(3, 0, 6, 5783));

    CCmnDate empty;
    empty.ToYearPrecision();
    QVERIFY(!empty.IsValid());
}

void TestCmnDate::normalise()
{
    // The second word carries the last day and calendar code 3. Swapping the whole words would
    // move the code into the first word, so only the day numbers may change places.
    CCmnDate reversed = CCmnDate::FromWords(200, 100 | (3u << 28));
    reversed.Normalise();
    QCOMPARE(reversed.FirstDay(), 100u);
    QCOMPARE(reversed.LastDay(), 200u);
    QCOMPARE(reversed.Calendar(), 3);

    // A date with just one of its two days is no date: both day numbers become 0, but calendar
    // code 5 stays in the second word.
    CCmnDate half = CCmnDate::FromWords(100, 0 | (5u << 28));
    half.Normalise();
    QCOMPARE(half.FirstWord(), 0u);
    QCOMPARE(half.SecondWord(), 5u << 28);
}

void TestCmnDate::streamForms_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<int>("size");

    // One tag byte, then nothing for an empty date, 4 bytes for a single day, or 4 + 4 for a span.
    // That makes 1, 5 or 9 bytes.
    QTest::newRow("empty") << CCmnDate() << 1;
    QTest::newRow("exact day") << Day(1, 17, 5, 1990) << 5;
    QTest::newRow("dual-dated day") << Day(2, 1, 2, 1750) << 5;
    QTest::newRow("month") << Day(3, 0, 6, 5784) << 9;
    QTest::newRow("year") << Day(4, 0, 0, 3) << 9;
}

void TestCmnDate::streamForms()
{
    QFETCH(CCmnDate, date);
    QFETCH(int, size);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << date;
    }
    QCOMPARE(bytes.size(), size);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    // Starts from another valid date, so reading an empty one must really overwrite it.
    CCmnDate read = Day(1, 1, 1, 2000);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read, date);
}

void TestCmnDate::corruptStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("tag 1") << QByteArray::fromHex("01");
    QTest::newRow("tag 4") << QByteArray::fromHex("04");
    QTest::newRow("exact day cut short") << QByteArray::fromHex("02001E");
    QTest::newRow("exact day 0") << QByteArray::fromHex("0210000000");
    QTest::newRow("range cut short") << QByteArray::fromHex("000025683A");
    QTest::newRow("range reversed") << QByteArray::fromHex("000025683A10256839");
    QTest::newRow("range first day 0") << QByteArray::fromHex("000000000010256839");
    QTest::newRow("range first beyond 28 bits") << QByteArray::fromHex("00F0000000F0000001");
}

void TestCmnDate::corruptStreams()
{
    QFETCH(QByteArray, bytes);

    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    const CCmnDate before = Day(1, 1, 1, 2000);
    // Unlike a failed Set, a failed read leaves the target as it was.
    CCmnDate read = before;
    in >> read;
    // Input that ends too early has to give this status as well, where QDataStream by itself
    // reports ReadPastEnd.
    QCOMPARE(in.status(), QDataStream::ReadCorruptData);
    QCOMPARE(read, before);
}

void TestCmnDate::variantRoundTrip()
{
    const CCmnDate date = Day(3, 0, 6, 5783);
    // The test columns of type CCmnDate also travel as QVariant and need the same metatype.
    const QVariant value = QVariant::fromValue(date);
    QCOMPARE(value.value<CCmnDate>(), date);
}

// The date code needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestCmnDate)
#include "tst_cmndate.moc"
