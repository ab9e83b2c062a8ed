/*
 * Checks spans of years, months and days, and the date calculations that yield or use them. The
 * first tests cover the span itself: its packing into one word, reading, writing, and conversion
 * to and from a day count. Then come the period between two dates, with borrowing by the rules of
 * the calendar, and the grouping of dates into centuries down to months. Fixed rows pin single
 * results, while one test walks through long ranges of days to prove that group starts keep moving
 * forward, on which a loop over groups depends.
 */
#include "CmnCalendars.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <QtTest>

class TestCmnDateSpan : public QObject
{
    Q_OBJECT

private slots:
    void fields();
    void parse_data();
    void parse();
    void toText_data();
    void toText();
    void totalDays_data();
    void totalDays();
    void midpoint();
    void periodBetween_data();
    void periodBetween();
    void unitsToDays_data();
    void unitsToDays();
    void names();
    void groupStartAndLabel_data();
    void groupStartAndLabel();
    void groupStartsAlwaysAdvance_data();
    void groupStartsAlwaysAdvance();
    void groupWraps_data();
    void groupWraps();
};

namespace {

// Month or day 0 means unknown. The result of Set is not checked, so fields must exist in the
// calendar, for instance no month 7 in a common Hebrew year.
CCmnDate MakeDate(int calendar, int day, int month, int year)
{
    CCmnDate date;
    date.Set(calendar, day, month, year);
    return date;
}

// Fields out of range give an invalid span instead of a clipped one, which the first test checks.
CCmnDateSpan Span(int years, int months, int days)
{
    return CCmnDateSpan::FromFields(years, months, days);
}

} // namespace

void TestCmnDateSpan::fields()
{
    const CCmnDateSpan span = Span(2, 3, 4);
    // The word holds the days in the lowest byte, the months in the next and the years above them:
    // 2, 3 and 4 make 0x00020304.
    QCOMPARE(span.Word(), 0x00020304u);
    QCOMPARE(span.Years(), 2);
    QCOMPARE(span.Months(), 3);
    QCOMPARE(span.Days(), 4);
    QVERIFY(!CCmnDateSpan().IsValid());
    // A days byte of 255 marks the missing span, which is why a real span can have at most 254
    // days, though months go up to 255.
    QCOMPARE(CCmnDateSpan().Word(), 255u);
    QVERIFY(!Span(32768, 0, 0).IsValid());
    QVERIFY(!Span(0, 256, 0).IsValid());
    QVERIFY(!Span(0, 0, -1).IsValid());
    // Even the largest span, 0x7FFFFFFE, leaves the top bit clear, so years stop at 32767.
    QCOMPARE(Span(32767, 255, 254).Word() >> 31, 0u);
}

void TestCmnDateSpan::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("defaultUnit");
    QTest::addColumn<CCmnDateSpan>("span");

    QTest::newRow("years") << "5Y" << 0 << Span(5, 0, 0);
    QTest::newRow("lower-case years") << "5y" << 0 << Span(5, 0, 0);
    QTest::newRow("months") << "5m" << 0 << Span(0, 5, 0);
    QTest::newRow("days") << "7D" << 2 << Span(0, 0, 7);
    // The default unit applies to a number without a letter: 0 stands for days, 1 for months and 2
    // for years. An explicit letter overrides it, as in the row before.
    QTest::newRow("default days") << "12" << 0 << Span(0, 0, 12);
    QTest::newRow("default months") << "12" << 1 << Span(0, 12, 0);
    QTest::newRow("default years") << "12" << 2 << Span(12, 0, 0);
    // A letter that names no unit is ignored and the default is used, but a second number with its
    // own unit, as in "1y2m", makes the text invalid.
    QTest::newRow("other letter takes the default") << "12x" << 2 << Span(12, 0, 0);
    QTest::newRow("spaces") << " 7 d " << 2 << Span(0, 0, 7);
    QTest::newRow("negative") << "-3y" << 0 << CCmnDateSpan();
    // The days are not carried over into months: 300 exceeds the limit of 254, so the text is
    // refused.
    QTest::newRow("300 days do not fit") << "300d" << 0 << CCmnDateSpan();
    QTest::newRow("254 days") << "254d" << 0 << Span(0, 0, 254);
    QTest::newRow("256 months do not fit") << "256m" << 0 << CCmnDateSpan();
    QTest::newRow("largest years") << "32767y" << 0 << Span(32767, 0, 0);
    QTest::newRow("too many years") << "32768y" << 0 << CCmnDateSpan();
    // The number is larger than an integer can hold and must be refused, not wrapped into a small
    // value.
    QTest::newRow("huge number") << "99999999999999999999y" << 0 << CCmnDateSpan();
    QTest::newRow("empty") << "" << 0 << CCmnDateSpan();
    QTest::newRow("unit alone") << "y" << 0 << CCmnDateSpan();
    QTest::newRow("not a number") << "abc" << 0 << CCmnDateSpan();
    QTest::newRow("two units") << "1y2m" << 0 << CCmnDateSpan();
}

void TestCmnDateSpan::parse()
{
    QFETCH(QString, text);
    QFETCH(int, defaultUnit);
    QFETCH(CCmnDateSpan, span);

    // Words are compared so that invalid spans match too and a failure shows the packed value.
    QCOMPARE(CCmnDateSpan::Parse(text, defaultUnit).Word(), span.Word());
}

void TestCmnDateSpan::toText_data()
{
    QTest::addColumn<CCmnDateSpan>("span");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");

    QTest::newRow("full") << Span(2, 3, 4) << 0 << "2y 3m 4d";
    // The precision names the smallest unit written: 0 days, 1 months, 2 years. Smaller units are
    // cut off, not rounded.
    QTest::newRow("to months") << Span(2, 3, 4) << 1 << "2y 3m";
    QTest::newRow("to years") << Span(2, 3, 4) << 2 << "2y";
    // When the cut leaves nothing of a span that is not zero, the text says that it is less than
    // one unit, so that it is not mistaken for no span.
    QTest::newRow("months below a year") << Span(0, 2, 0) << 2 << "<1y";
    QTest::newRow("days below a month") << Span(0, 0, 5) << 1 << "<1m";
    QTest::newRow("days below a year") << Span(0, 0, 5) << 2 << "<1y";
    QTest::newRow("months and days") << Span(0, 2, 5) << 0 << "2m 5d";
    // Units that are zero are skipped, in the middle too. A span of zeros therefore gives an empty
    // text, as a missing span does.
    QTest::newRow("years and days") << Span(1, 0, 5) << 0 << "1y 5d";
    QTest::newRow("zeros") << Span(0, 0, 0) << 0 << "";
    QTest::newRow("no span") << CCmnDateSpan() << 0 << "";
}

void TestCmnDateSpan::toText()
{
    QFETCH(CCmnDateSpan, span);
    QFETCH(int, precision);
    QFETCH(QString, text);

    QCOMPARE(CCmnDateSpan::ToText(span, precision), text);
}

void TestCmnDateSpan::totalDays_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<CCmnDateSpan>("span");

    // Day counts use years of 360 days and months of 30: 400 is 360 + 30 + 10, hence 1 year, 1
    // month and 10 days.
    QTest::newRow("400") << qint64(400) << Span(1, 1, 10);
    QTest::newRow("0") << qint64(0) << Span(0, 0, 0);
    QTest::newRow("negative") << qint64(-1) << CCmnDateSpan();
    // 32767 x 360 + 11 x 30 + 29 = 11796479 is the largest count that the fields can express in
    // this form. Greater counts are held at that span.
    QTest::newRow("largest") << qint64(11796479) << Span(32767, 11, 29);
    QTest::newRow("capped") << qint64(11796480) << Span(32767, 11, 29);
    QTest::newRow("far beyond") << (qint64(1) << 40) << Span(32767, 11, 29);
}

void TestCmnDateSpan::totalDays()
{
    QFETCH(qint64, days);
    QFETCH(CCmnDateSpan, span);

    QCOMPARE(CCmnDateSpan::FromTotalDays(days).Word(), span.Word());
    // A capped count cannot be recovered from its span, and a negative one has no span, so the way
    // back is checked only below the cap.
    if (span.IsValid() && days < 11796480)
        QCOMPARE(qint64(CCmnDateSpan::TotalDays(span)), days);
}

void TestCmnDateSpan::midpoint()
{
    QCOMPARE(CCmnDateSpan::TotalDays(CCmnDateSpan()), 0);
    // The midpoint is taken on day counts: 360 and 720 give 540, which is 1 year and 6 months.
    // Halves are cut down, so 1 and 2 days give 1.
    QCOMPARE(CCmnDateSpan::Midpoint(Span(1, 0, 0), Span(2, 0, 0)), Span(1, 6, 0));
    QCOMPARE(CCmnDateSpan::Midpoint(Span(0, 0, 1), Span(0, 0, 2)), Span(0, 0, 1));
    // Both spans count 11804024 days, which is beyond the cap, so even the midpoint of two equal
    // spans comes back as the capped span.
    QCOMPARE(CCmnDateSpan::Midpoint(Span(32767, 255, 254), Span(32767, 255, 254)), Span(32767, 11, 29));
    QVERIFY(!CCmnDateSpan::Midpoint(Span(1, 0, 0), CCmnDateSpan()).IsValid());
}

void TestCmnDateSpan::periodBetween_data()
{
    QTest::addColumn<CCmnDate>("a");
    QTest::addColumn<CCmnDate>("b");
    QTest::addColumn<CCmnDateSpan>("span");

    QTest::newRow("across a year end") << MakeDate(1, 15, 12, 2000) << MakeDate(1, 20, 1, 2002) << Span(1, 1, 5);
    // When the days fall short, one month is given up and the length of the earlier date's month
    // is added: 15 - 20 + 31 = 26. In the next row January lends its 31 days: 1 - 31 + 31 = 1.
    QTest::newRow("borrowing days") << MakeDate(1, 20, 12, 2000) << MakeDate(1, 15, 1, 2002) << Span(1, 0, 26);
    QTest::newRow("borrowing January") << MakeDate(1, 31, 1, 2001) << MakeDate(1, 1, 3, 2001) << Span(0, 1, 1);
    QTest::newRow("same day") << MakeDate(1, 5, 5, 1990) << MakeDate(1, 5, 5, 1990) << Span(0, 0, 0);
    QTest::newRow("months") << MakeDate(1, 0, 11, 1990) << MakeDate(1, 0, 2, 1991) << Span(0, 3, 0);
    // The less exact date decides the precision. The first has no day, so the 17 is disregarded
    // and November to February counts as 3 months.
    QTest::newRow("month and day") << MakeDate(1, 0, 11, 1990) << MakeDate(1, 17, 2, 1991) << Span(0, 3, 0);
    QTest::newRow("year and day") << MakeDate(1, 0, 0, 1990) << MakeDate(1, 17, 2, 1995) << Span(5, 0, 0);
    QTest::newRow("later date first") << MakeDate(1, 20, 1, 2002) << MakeDate(1, 15, 12, 2000) << Span(1, 1, 5);
    // Year 1 follows year -1 directly, so this is one year, not two.
    QTest::newRow("across year 0") << MakeDate(1, 1, 1, -1) << MakeDate(1, 1, 1, 1) << Span(1, 0, 0);
    QTest::newRow("empty") << CCmnDate() << MakeDate(1, 1, 1, 2000) << CCmnDateSpan();
    // Julian February 1900 has 29 days, which the Gregorian rules would not give.
    QTest::newRow("julian february") << MakeDate(5, 29, 2, 1900) << MakeDate(5, 1, 3, 1900) << Span(0, 0, 1);
    // The Julian February of 1900 lends 29 days: 28 - 29 + 29 = 28.
    QTest::newRow("julian borrowing february") << MakeDate(5, 29, 2, 1900) << MakeDate(5, 28, 3, 1900) << Span(0, 0, 28);
    // A common Hebrew year has no Adar Sheni: Adar to Nisan is one month.
    QTest::newRow("hebrew common year") << MakeDate(3, 1, 6, 5783) << MakeDate(3, 1, 8, 5783) << Span(0, 1, 0);
    QTest::newRow("hebrew leap year") << MakeDate(3, 1, 6, 5784) << MakeDate(3, 1, 8, 5784) << Span(0, 2, 0);
    // From Elul, month 13, the count runs over Tishri to month 2 of the next year, which makes 2.
    QTest::newRow("hebrew across new year") << MakeDate(3, 0, 13, 5783) << MakeDate(3, 0, 2, 5784) << Span(0, 2, 0);
    QTest::newRow("hebrew 30 days of Adar I") << MakeDate(3, 30, 6, 5784) << MakeDate(3, 1, 8, 5784)
                                              << Span(0, 1, 1);
    QTest::newRow("hebrew whole year") << MakeDate(3, 1, 1, 5783) << MakeDate(3, 1, 1, 5784) << Span(1, 0, 0);
    // 5782 and 5784 have thirteen months, 5783 and 5785 twelve: a month keeps its name, not its place.
    QTest::newRow("hebrew leap to common year") << MakeDate(3, 15, 9, 5782) << MakeDate(3, 15, 9, 5783)
                                                << Span(1, 0, 0);
    QTest::newRow("hebrew common to leap year") << MakeDate(3, 15, 8, 5783) << MakeDate(3, 15, 8, 5784)
                                                << Span(1, 0, 0);
    QTest::newRow("hebrew months over a common year") << MakeDate(3, 0, 13, 5782) << MakeDate(3, 0, 1, 5784)
                                                      << Span(1, 1, 0);
    // Adar Sheni has no counterpart in the common year 5785, so Adar completes the year.
    QTest::newRow("hebrew adar sheni falls on adar") << MakeDate(3, 0, 7, 5784) << MakeDate(3, 0, 6, 5785)
                                                     << Span(1, 0, 0);
    // The complementary days count as a month of their own, although they are just five or six
    // days long.
    QTest::newRow("french complementary days") << MakeDate(4, 1, 13, 3) << MakeDate(4, 1, 1, 4) << Span(0, 1, 0);
    QTest::newRow("french across year") << MakeDate(4, 0, 12, 3) << MakeDate(4, 0, 2, 4) << Span(0, 3, 0);
    // Year 3 has six complementary days to lend: 2 - 6 + 6 = 2 days, and the one month between the
    // numbers is used up.
    QTest::newRow("french borrowing complementary days") << MakeDate(4, 6, 13, 3) << MakeDate(4, 2, 1, 4)
                                                         << Span(0, 0, 2);
}

void TestCmnDateSpan::periodBetween()
{
    QFETCH(CCmnDate, a);
    QFETCH(CCmnDate, b);
    QFETCH(CCmnDateSpan, span);

    QCOMPARE(CCmnDate::PeriodBetween(a, b).Word(), span.Word());
}

void TestCmnDateSpan::unitsToDays_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("days");

    // A year counts 365.25 days here and the fraction is cut off: two years are 730, four are
    // 1461. This differs from the 360-day years used for the day counts of spans.
    QTest::newRow("2 years") << 2 << 2 << 730;
    QTest::newRow("4 years") << 2 << 4 << 1461;
    QTest::newRow("1 month") << 1 << 1 << 30;
    QTest::newRow("12 months") << 1 << 12 << 365;
    QTest::newRow("7 days") << 0 << 7 << 7;
    // An unknown unit is taken as days, so the count comes back unchanged.
    QTest::newRow("other unit") << 9 << 7 << 7;
}

void TestCmnDateSpan::unitsToDays()
{
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(int, days);

    QCOMPARE(CmnDateUnitsToDays(unit, count), days);
}

void TestCmnDateSpan::names()
{
    QCOMPARE(CmnDatePrecisionName(0), QStringLiteral("Year, Month, Day"));
    QCOMPARE(CmnDatePrecisionName(1), QStringLiteral("Year, Month"));
    QCOMPARE(CmnDatePrecisionName(2), QStringLiteral("Year"));
    QCOMPARE(CmnDatePrecisionName(3), QStringLiteral("??"));
    QCOMPARE(CmnDateUnitName(0, true), QStringLiteral("Days"));
    QCOMPARE(CmnDateUnitName(1, false), QStringLiteral("Month"));
    QCOMPARE(CmnDateUnitName(2, true), QStringLiteral("Years"));
    QCOMPARE(CmnDateUnitName(-1, true), QStringLiteral("??"));
    const QStringList plural = { "Centuries", "Decades", "Half Decades", "Years", "Quarters", "Months" };
    const QStringList singular = { "Century", "Decade", "Half Decade", "Year", "Quarter", "Month" };
    for (int grouping = 0; grouping < 6; ++grouping) {
        QCOMPARE(CmnDateGroupingName(grouping, true), plural[grouping]);
        QCOMPARE(CmnDateGroupingName(grouping, false), singular[grouping]);
    }
    QCOMPARE(CmnDateGroupingName(6, true), QStringLiteral("??"));
}

void TestCmnDateSpan::groupStartAndLabel_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<CCmnDate>("start");
    QTest::addColumn<QString>("label");

    const CCmnDate day = MakeDate(1, 17, 5, 1987);
    QTest::newRow("century") << day << 0 << MakeDate(1, 0, 0, 1900) << "1900-99";
    QTest::newRow("decade") << day << 1 << MakeDate(1, 0, 0, 1980) << "1980-9";
    QTest::newRow("half decade, upper") << day << 2 << MakeDate(1, 0, 0, 1985) << "1985-9";
    QTest::newRow("half decade, lower") << MakeDate(1, 0, 0, 1982) << 2 << MakeDate(1, 0, 0, 1980) << "1980-4";
    QTest::newRow("year") << day << 3 << MakeDate(1, 0, 0, 1987) << "1987";
    QTest::newRow("quarter from its start") << MakeDate(1, 9, 4, 1990) << 4 << MakeDate(1, 0, 4, 1990)
                                            << "Apr-Jun 1990";
    // The start is moved back to April, the first month of the calendar quarter, but the label
    // counts three months from the date's own month. The two agree only when the date lies in the
    // first month of its quarter.
    QTest::newRow("quarter label not rounded") << MakeDate(1, 9, 5, 1990) << 4 << MakeDate(1, 0, 4, 1990)
                                               << "May-Jul 1990";
    QTest::newRow("month") << day << 5 << MakeDate(1, 0, 5, 1987) << "May 1987";
    QTest::newRow("dual dating kept") << MakeDate(2, 1, 2, 1750) << 5 << MakeDate(2, 0, 2, 1750) << "Feb 1750";
    // This century would begin in year 0, which does not exist, so the start is empty, while the
    // label can still be written.
    QTest::newRow("century of year 0") << MakeDate(1, 0, 0, 50) << 0 << CCmnDate() << "0-99";
    QTest::newRow("hebrew month") << MakeDate(3, 15, 7, 5784) << 5 << MakeDate(3, 0, 7, 5784) << "Ads 5784";
    // Hebrew quarters begin at months 1, 4, 7, 10 and 13. Month 7 is missing in the common year
    // 5783, so the quarter starts with Nisan, month 8.
    QTest::newRow("hebrew quarter of Nisan, common year") << MakeDate(3, 15, 8, 5783) << 4 << MakeDate(3, 0, 8, 5783)
                                                          << "Nsn-Svn 5783";
    // The last French quarter holds month 13 alone, so the label ends at that month instead of
    // running past the year.
    QTest::newRow("french last quarter") << MakeDate(4, 2, 13, 3) << 4 << MakeDate(4, 0, 13, 3) << "Comp-Comp 3";
    QTest::newRow("unknown grouping") << day << 6 << CCmnDate() << "";
    QTest::newRow("empty") << CCmnDate() << 3 << CCmnDate() << "";
}

void TestCmnDateSpan::groupStartAndLabel()
{
    QFETCH(CCmnDate, date);
    QFETCH(int, grouping);
    QFETCH(CCmnDate, start);
    QFETCH(QString, label);

    QCOMPARE(CCmnDate::GroupStart(date, grouping), start);
    // The label is asked for in the date's own calendar, which gives Hebrew and French month names
    // in those rows.
    QCOMPARE(CCmnDate::GroupLabel(date, grouping, date.Calendar()), label);
}

void TestCmnDateSpan::groupStartsAlwaysAdvance_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<CCmnDate>("from");
    QTest::addColumn<CCmnDate>("to");

    // The ranges take in the awkward places: the missing year 0, the changing year lengths of the
    // Hebrew calendar, and the French calendar from its first to its last day.
    QTest::newRow("gregorian") << 1 << MakeDate(1, 1, 1, 1890) << MakeDate(1, 31, 12, 2010);
    QTest::newRow("gregorian BC") << 1 << MakeDate(1, 1, 1, -210) << MakeDate(1, 31, 12, 20);
    QTest::newRow("dual-dated") << 2 << MakeDate(2, 1, 1, 1740) << MakeDate(2, 31, 12, 1760);
    QTest::newRow("julian") << 5 << MakeDate(5, 1, 1, 1690) << MakeDate(5, 31, 12, 1710);
    QTest::newRow("hebrew") << 3 << MakeDate(3, 1, 1, 5770) << MakeDate(3, 29, 13, 5790);
    QTest::newRow("french") << 4 << MakeDate(4, 1, 1, 1) << MakeDate(4, 5, 13, 14);
}

void TestCmnDateSpan::groupStartsAlwaysAdvance()
{
    QFETCH(int, calendar);
    QFETCH(CCmnDate, from);
    QFETCH(CCmnDate, to);

    QVERIFY(from.IsValid() && to.IsValid());
    // The loop relies on the grouping numbers being consecutive from century to month.
    for (int grouping = eCmnDateGroupingCentury; grouping <= eCmnDateGroupingMonth; ++grouping) {
        // Every day: its group starts no later than it (for A.D. years) and the next group after it.
        for (quint32 n = from.FirstDay(); n <= to.FirstDay(); n += 3) {
            // Builds an exact day from its number: the first and last day are the same, and the
            // calendar number sits above bit 27 of the second word.
            const CCmnDate day = CCmnDate::FromWords(n, n | (quint32(calendar) << 28));
            const CCmnDate next = CCmnDate::NextGroupStart(day, grouping);
            // An invalid next start is accepted, since the calendar can come to its end, as the
            // French one does after year 14.
            if (next.IsValid() && next.FirstDay() <= n)
                QFAIL(qPrintable(QStringLiteral("grouping %1: day %2 has next group start %3").arg(grouping).arg(n).arg(next.FirstDay())));
            const CCmnDate start = CCmnDate::GroupStart(day, grouping);
            if (start.IsValid() && day.Year(calendar) > 0 && start.FirstDay() > n)
                QFAIL(qPrintable(QStringLiteral("grouping %1: day %2 has group start %3").arg(grouping).arg(n).arg(start.FirstDay())));
        }
        // A walk over group starts advances every time and stays on group starts.
        CCmnDate start = CCmnDate::GroupStart(from, grouping);
        // The group of the first day may begin in the missing year 0 and then has no start, so the
        // walk sets out from the next group.
        if (!start.IsValid())
            start = CCmnDate::NextGroupStart(from, grouping);
        int steps = 0;
        while (start.IsValid() && start.FirstDay() <= to.FirstDay()) {
            const CCmnDate next = CCmnDate::NextGroupStart(start, grouping);
            if (!next.IsValid())
                break;
            // A start that stood still would keep a loop over groups running for ever, so each
            // step must be strictly later.
            QVERIFY(next.FirstDay() > start.FirstDay());
            // Centuries and decades of the first years start at the missing year 0.
            const CCmnDate again = CCmnDate::GroupStart(next, grouping);
            if (again.IsValid())
                QCOMPARE(again, next);
            start = next;
            // Stops a walk that makes no real headway. The longest range, 230 years by months,
            // needs about 2760 steps.
            QVERIFY(++steps < 100000);
        }
        // French centuries and decades lie past the calendar's fourteen years.
        QVERIFY(steps > 0 || grouping < eCmnDateGroupingYear);
    }
}

void TestCmnDateSpan::groupWraps_data()
{
    QTest::addColumn<CCmnDate>("date");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<CCmnDate>("next");

    QTest::newRow("december") << MakeDate(1, 5, 12, 1990) << 5 << MakeDate(1, 0, 1, 1991);
    QTest::newRow("last quarter") << MakeDate(1, 5, 11, 1990) << 4 << MakeDate(1, 0, 1, 1991);
    // Year 0 is stepped over: the year after -1 is 1.
    QTest::newRow("year after -1") << MakeDate(1, 5, 11, -1) << 3 << MakeDate(1, 0, 0, 1);
    // In the common year 5783 Adar is followed by month 8, while in the leap year of the next row
    // it is followed by month 7.
    QTest::newRow("hebrew adar of a common year") << MakeDate(3, 5, 6, 5783) << 5 << MakeDate(3, 0, 8, 5783);
    QTest::newRow("hebrew adar I of a leap year") << MakeDate(3, 5, 6, 5784) << 5 << MakeDate(3, 0, 7, 5784);
    QTest::newRow("hebrew elul") << MakeDate(3, 5, 13, 5783) << 5 << MakeDate(3, 0, 1, 5784);
    // Month 11 lies in the quarter of months 10 to 12, so the next quarter is Elul alone, month
    // 13, and after that the new year begins.
    QTest::newRow("hebrew quarter to elul") << MakeDate(3, 5, 11, 5783) << 4 << MakeDate(3, 0, 13, 5783);
    QTest::newRow("hebrew elul quarter") << MakeDate(3, 5, 13, 5783) << 4 << MakeDate(3, 0, 1, 5784);
    QTest::newRow("hebrew quarter skipping adar sheni") << MakeDate(3, 5, 4, 5783) << 4 << MakeDate(3, 0, 8, 5783);
    QTest::newRow("french complementary days") << MakeDate(4, 2, 13, 3) << 5 << MakeDate(4, 0, 1, 4);
    QTest::newRow("french fructidor") << MakeDate(4, 2, 12, 3) << 5 << MakeDate(4, 0, 13, 3);
    // Year 14 is the last of this calendar, so there is no next group and the date is empty.
    QTest::newRow("french past year 14") << MakeDate(4, 2, 13, 14) << 5 << CCmnDate();
}

void TestCmnDateSpan::groupWraps()
{
    QFETCH(CCmnDate, date);
    QFETCH(int, grouping);
    QFETCH(CCmnDate, next);

    QCOMPARE(CCmnDate::NextGroupStart(date, grouping), next);
}

QTEST_APPLESS_MAIN(TestCmnDateSpan)
#include "tst_cmndatespan.moc"
