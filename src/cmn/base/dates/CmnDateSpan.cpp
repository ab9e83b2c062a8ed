/*
 * Turns dates into lengths of time and into groups such as decades or quarters, and spans into
 * text and back. A span is built through FromFields, which checks the ranges and packs the word;
 * arithmetic on spans goes through a day count and back with TotalDays and FromTotalDays. The
 * group functions convert a date's first day to calendar fields, round those down and build a
 * whole month or year from the result. Missing or unusable input comes out as an empty date, span
 * or text instead of an error.
 */
#include "CmnDateSpan.h"

#include "CmnCalendars.h"
#include "CmnDate.h"
#include "CmnDatePatterns.h"

#include <cstdlib>

namespace {

constexpr int kDaysPerMonth = 30;
constexpr int kMonthsPerYear = 12;

// The year and month (0 unless grouping by quarter or month) that start the group of a date's first
// day, in the date's own calendar; false for an empty date or an unknown grouping.
bool GroupStartFields(const CCmnDate& date, int grouping, int& year, int& month)
{
    // The range test relies on the groupings being numbered without gaps from century to month.
    if (!date.IsValid() || grouping < eCmnDateGroupingCentury || grouping > eCmnDateGroupingMonth)
        return false;
    const CCmnDateFields fields = CmnCalendarFields(date.Calendar(), date.FirstDay());
    // Year 0 is taken as a failed conversion to the calendar, here and in the functions below.
    if (fields.year == 0)
        return false;
    year = fields.year;
    month = 0;
    switch (grouping) {
    // Integer division drops the remainder: 1987 gives century 1900, decade 1980 and half decade
    // 1985.
    case eCmnDateGroupingCentury: year = year / 100 * 100; break;
    case eCmnDateGroupingDecade: year = year / 10 * 10; break;
    case eCmnDateGroupingHalfDecade: year = year / 5 * 5; break;
    // Quarters start at months 1, 4, 7 and 10, so month 8 gives 7 / 3 * 3 + 1 = 7. In a calendar
    // with a month 13, that month starts a further group.
    case eCmnDateGroupingQuarter: month = (fields.month - 1) / 3 * 3 + 1; break;
    case eCmnDateGroupingMonth: month = fields.month; break;
    default: break;
    }
    return true;
}

// A whole month or year; a month number the year lacks (Adar Sheni of a common Hebrew year) starts
// at the next month, so that every group start begins a group of its own.
CCmnDate MakeGroupStart(int calendar, int year, int month)
{
    if (month != 0 && !CmnCalendarMonthExists(calendar, month, year))
        ++month;
    CCmnDate start;
    start.Set(calendar, 0, month, year);
    return start;
}

} // namespace

QString CmnDatePrecisionName(int precision)
{
    switch (precision) {
    case eCmnDatePrecisionYearMonthDay: return QStringLiteral("Year, Month, Day");
    case eCmnDatePrecisionYearMonth: return QStringLiteral("Year, Month");
    case eCmnDatePrecisionYear: return QStringLiteral("Year");
    default: return QStringLiteral("??");
    }
}

QString CmnDateUnitName(int unit, bool plural)
{
    switch (unit) {
    case eCmnDateUnitDays: return plural ? QStringLiteral("Days") : QStringLiteral("Day");
    case eCmnDateUnitMonths: return plural ? QStringLiteral("Months") : QStringLiteral("Month");
    case eCmnDateUnitYears: return plural ? QStringLiteral("Years") : QStringLiteral("Year");
    default: return QStringLiteral("??");
    }
}

QString CmnDateGroupingName(int grouping, bool plural)
{
    switch (grouping) {
    case eCmnDateGroupingCentury: return plural ? QStringLiteral("Centuries") : QStringLiteral("Century");
    case eCmnDateGroupingDecade: return plural ? QStringLiteral("Decades") : QStringLiteral("Decade");
    case eCmnDateGroupingHalfDecade: return plural ? QStringLiteral("Half Decades") : QStringLiteral("Half Decade");
    case eCmnDateGroupingYear: return plural ? QStringLiteral("Years") : QStringLiteral("Year");
    case eCmnDateGroupingQuarter: return plural ? QStringLiteral("Quarters") : QStringLiteral("Quarter");
    case eCmnDateGroupingMonth: return plural ? QStringLiteral("Months") : QStringLiteral("Month");
    default: return QStringLiteral("??");
    }
}

// Truncation drops part of a day: 2 years give 730 and 1 month gives 30. These are average
// calendar lengths, unlike the 360-day year of TotalDays, so the two day counts must not be mixed.
int CmnDateUnitsToDays(int unit, int count)
{
    switch (unit) {
    case eCmnDateUnitYears: return int(count * 365.25);
    case eCmnDateUnitMonths: return int(count * 365.25 / 12);
    default: return count;
    }
}

CCmnDateSpan CCmnDateSpan::FromFields(int years, int months, int days)
{
    // The check comes before packing because an oversized field would spill into the bits of its
    // neighbour.
    if (years < 0 || years > kMaxYears || months < 0 || months > 255 || days < 0 || days > 255)
        return CCmnDateSpan();
    // For example, 2 years, 3 months and 4 days pack to 0x00020304.
    return CCmnDateSpan((quint32(years) << 16) | (quint32(months) << 8) | quint32(days));
}

int CCmnDateSpan::TotalDays(CCmnDateSpan span)
{
    if (!span.IsValid())
        return 0;
    return (span.Years() * kMonthsPerYear + span.Months()) * kDaysPerMonth + span.Days();
}

// Splits the count into 30-day months and those into years: 400 days are 13 months and 10 days,
// thus 1 year, 1 month and 10 days. TotalDays turns that back into 400.
CCmnDateSpan CCmnDateSpan::FromTotalDays(qint64 days)
{
    if (days < 0)
        return CCmnDateSpan();
    const qint64 months = days / kDaysPerMonth;
    const qint64 years = months / kMonthsPerYear;
    // Beyond the largest year the result is capped, since FromFields would otherwise refuse it and
    // a long span would turn into no span.
    if (years > kMaxYears)
        return FromFields(kMaxYears, kMonthsPerYear - 1, kDaysPerMonth - 1);
    return FromFields(int(years), int(months % kMonthsPerYear), int(days % kDaysPerMonth));
}

CCmnDateSpan CCmnDateSpan::Midpoint(CCmnDateSpan a, CCmnDateSpan b)
{
    if (!a.IsValid() || !b.IsValid())
        return CCmnDateSpan();
    // Half a day is dropped. The midpoint of 1y (360 days) and 1y 1m (390) is 375 days, which
    // reads as 1y 15d.
    return FromTotalDays((qint64(TotalDays(a)) + TotalDays(b)) / 2);
}

CCmnDateSpan CCmnDateSpan::Parse(const QString& text, int defaultUnit)
{
    QString number = text.trimmed();
    if (number.isEmpty())
        return CCmnDateSpan();
    int unit = defaultUnit;
    const QChar last = number.back();
    if (!last.isDigit()) {
        const QChar letter = last.toUpper();
        if (letter == QLatin1Char('Y'))
            unit = eCmnDateUnitYears;
        else if (letter == QLatin1Char('M'))
            unit = eCmnDateUnitMonths;
        else if (letter == QLatin1Char('D'))
            unit = eCmnDateUnitDays;
        // The unit letter has to go before the number is converted; the second trim below then
        // allows a space between them, as in "5 y".
        number.chop(1);
    }
    bool ok = false;
    const qlonglong value = number.trimmed().toLongLong(&ok, 10);
    // A value too large for its field gives no span rather than a truncated one.
    if (!ok || value < 0 || value > kMaxYears)
        return CCmnDateSpan();
    switch (unit) {
    case eCmnDateUnitYears: return FromFields(int(value), 0, 0);
    case eCmnDateUnitMonths: return FromFields(0, int(value), 0);
    default: return FromFields(0, 0, int(value));
    }
}

QString CCmnDateSpan::ToText(CCmnDateSpan span, int precision)
{
    if (!span.IsValid())
        return QString();
    QString text;
    const auto add = [&text](int value, char unit) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(value) + QLatin1Char(unit);
    };
    if (span.Years() != 0)
        add(span.Years(), 'y');
    if (precision != eCmnDatePrecisionYear && span.Months() != 0)
        add(span.Months(), 'm');
    if (precision == eCmnDatePrecisionYearMonthDay && span.Days() != 0)
        add(span.Days(), 'd');
    // Reached with parts that the precision hides: 5 months shown as years give "<1y", and 12 days
    // shown as year and month give "<1m". A span of zeros stays empty.
    if (text.isEmpty() && (span.Months() != 0 || span.Days() != 0))
        text = precision == eCmnDatePrecisionYear ? QStringLiteral("<1y") : QStringLiteral("<1m");
    return text;
}

// The order of the arguments does not matter. The period runs from the first day of the earlier
// date to the last day of the later one, both in the earlier date's calendar, and is only as fine
// as the less precise date: months need a month in both, days an exact day in both.
CCmnDateSpan CCmnDate::PeriodBetween(const CCmnDate& a, const CCmnDate& b)
{
    if (!a.IsValid() || !b.IsValid())
        return CCmnDateSpan();
    // Of two dates that start on the same day, the one that ends first counts as the earlier.
    const bool aEarlier = a.FirstDay() < b.FirstDay() || (a.FirstDay() == b.FirstDay() && a.LastDay() <= b.LastDay());
    const CCmnDate& earlier = aEarlier ? a : b;
    const CCmnDate& later = aEarlier ? b : a;
    const int calendar = earlier.Calendar();
    const CCmnDateFields from = CmnCalendarFields(calendar, earlier.FirstDay());
    const CCmnDateFields to = CmnCalendarFields(calendar, later.LastDay());
    if (from.year == 0 || to.year == 0)
        return CCmnDateSpan();
    int years = CmnCalendarYearsBetween(from.year, to.year);
    int months = 0;
    int days = 0;
    if (earlier.HasMonth() && later.HasMonth()) {
        // Months are counted from the earlier month's anniversary in the later year, or in the year
        // before it, by their place in that year: Hebrew years differ in their months.
        int borrowed = 0;
        if (earlier.IsExactDay() && later.IsExactDay()) {
            days = to.day - from.day;
            if (days < 0) {
                // Borrows the length of the earlier date's month. From 15 November 2000 to 10
                // February 2001, the days are 10 - 15 + 30 = 25, with one month borrowed.
                days += CmnCalendarMonthLength(calendar, from.month, from.year);
                borrowed = 1;
            }
        }
        const int toOrdinal = CmnCalendarMonthOrdinal(calendar, to.month, to.year);
        // Both ordinals are taken in the later year, so that they count the same sequence of
        // months.
        months = toOrdinal - CmnCalendarMonthOrdinal(calendar, from.month, to.year) - borrowed;
        if (months < 0) {
            const int yearBefore = CmnCalendarAddYears(to.year, -1);
            // The anniversary has not been reached in the later year, so the months left in the
            // year before are added to those of the later year. In the example above, 2 - 11 - 1
            // is negative, so the months become 12 - 11 + 2 - 1 = 2 and the years drop from 1 to
            // 0.
            months = CmnCalendarMonthsInYear(calendar, yearBefore)
                - CmnCalendarMonthOrdinal(calendar, from.month, yearBefore) + toOrdinal - borrowed;
            --years;
        }
    }
    if (years < 0 || months < 0 || days < 0)
        return CCmnDateSpan();
    return CCmnDateSpan::FromFields(years, months, days);
}

CCmnDate CCmnDate::GroupStart(const CCmnDate& date, int grouping)
{
    int year = 0, month = 0;
    if (!GroupStartFields(date, grouping, year, month))
        return CCmnDate();
    return MakeGroupStart(date.Calendar(), year, month);
}

CCmnDate CCmnDate::NextGroupStart(const CCmnDate& date, int grouping)
{
    int year = 0, month = 0;
    if (!GroupStartFields(date, grouping, year, month))
        return CCmnDate();
    // Indexed by the grouping, so the order must match the codes of century, decade, half decade
    // and year. GroupStartFields has already refused codes outside the enum, and quarter and month
    // have their own cases.
    static const int yearSteps[] = { 100, 10, 5, 1 };
    switch (grouping) {
    case eCmnDateGroupingQuarter: month += 3; break;
    case eCmnDateGroupingMonth: month += 1; break;
    default: year = CmnCalendarAddYears(year, yearSteps[grouping]); break;
    }
    // Month 12 plus one, or quarter start 10 plus three, gives 13, which in a 12-month calendar
    // wraps to month 1 of the next year. Year groupings keep month 0 and never wrap.
    if (month > CmnCalendarMonthCount(date.Calendar())) {
        month = 1;
        year = CmnCalendarAddYears(year, 1);
    }
    return MakeGroupStart(date.Calendar(), year, month);
}

// The calendar of the label may differ from the date's own, so the fields are converted again from
// the first day.
QString CCmnDate::GroupLabel(const CCmnDate& date, int grouping, int calendar)
{
    if (!date.IsValid())
        return QString();
    const CCmnDateFields fields = CmnCalendarFields(calendar, date.FirstDay());
    if (fields.year == 0)
        return QString();
    const int year = fields.year;
    const QString yearText = QString::number(year);
    QString shortName, fullName;
    switch (grouping) {
    case eCmnDateGroupingCentury:
        return QString::number(year / 100 * 100) + QStringLiteral("-99");
    case eCmnDateGroupingDecade:
        return QString::number(year / 10 * 10) + QStringLiteral("-9");
    case eCmnDateGroupingHalfDecade:
        // The ending depends on the half of the decade: 1992 gives "1990-4" and 1997 gives
        // "1995-9".
        return QString::number(year / 5 * 5) + (std::abs(year) % 10 < 5 ? QStringLiteral("-4") : QStringLiteral("-9"));
    case eCmnDateGroupingYear:
        return yearText;
    case eCmnDateGroupingQuarter: {
        CmnMonthNames(calendar, fields.month, shortName, fullName);
        QString lastShort;
        // The label runs from the date's own month to two months later, so it expects a date at
        // the start of a quarter. The cap keeps the last month within the calendar when its final
        // group is shorter.
        CmnMonthNames(calendar, qMin(fields.month + 2, CmnCalendarMonthCount(calendar)), lastShort, fullName);
        return shortName + QLatin1Char('-') + lastShort + QLatin1Char(' ') + yearText;
    }
    case eCmnDateGroupingMonth:
        CmnMonthNames(calendar, fields.month, shortName, fullName);
        return shortName + QLatin1Char(' ') + yearText;
    default:
        return QString();
    }
}
