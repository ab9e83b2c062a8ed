/*
 * Converts dates of four calendars to and from one running day number, so a date passes from one
 * calendar to another by way of that number. Day number 0 means no such day, and a calendar value
 * not recognised is treated as Gregorian. Month and year ranges are built on the same conversions.
 * Years run from -1 straight to 1, which the conversions and the year arithmetic at the end both
 * allow for.
 */
#include "CmnCalendars.h"

#include "CmnDate.h"

#include <cstdlib>

namespace {

// Years far enough out that no day number of theirs fits 28 bits; rejecting them first keeps the
// 64-bit arithmetic below from overflowing.
constexpr qint64 kYearLimit = 1000000;

constexpr qint64 kFrenchFirstDay = 2375840; // 1 Vendemiaire of year 1 (22 September 1792)
constexpr qint64 kFrenchLastDay = 2380952; // last complementary day of year 14
constexpr qint64 kFrenchOffset = 2375474;

constexpr qint64 kHebrewOffset = 347997; // the day before 1 Tishri of year 1
constexpr qint64 kHebrewFirstDay = 347998;
// A day has 24 hours of 1080 parts. A month is 29 days and 13753 parts: 29 * 25920 + 13753 =
// 765433.
constexpr qint64 kPartsPerDay = 25920;
constexpr qint64 kPartsPerMonth = 765433;
constexpr qint64 kFirstNewMoon = 31524;

int BaseCalendar(int calendar)
{
    switch (calendar) {
    case eCmnCalendarHebrew:
    case eCmnCalendarFrench:
    case eCmnCalendarJulian:
        return calendar;
    default:
        return eCmnCalendarGregorian;
    }
}

quint32 ToDayNumber(qint64 n)
{
    return n >= 1 && n <= qint64(CCmnDate::kMaxDayNumber) ? quint32(n) : 0;
}

bool IsGregorianLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int JulianOrGregorianMonthLength(bool gregorian, int month, int year)
{
    static const int lengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && (gregorian ? IsGregorianLeap(year) : year % 4 == 0))
        return 29;
    return lengths[month - 1];
}

// Year shifted so that there is no year 0 and counted from March, with the March-based month.
void ShiftYearAndMonth(int month, int year, qint64& shiftedYear, qint64& marchMonth)
{
    // The offset keeps the shifted year positive, so that integer division rounds down. Year -1
    // becomes 4800 and year 1 becomes 4801, closing the gap at 0. January and February become
    // months 10 and 11 of the year before, which puts the leap day at the year's end.
    shiftedYear = qint64(year) + (year < 0 ? 4801 : 4800);
    if (month < 3) {
        marchMonth = month + 9;
        --shiftedYear;
    } else {
        marchMonth = month - 3;
    }
}

qint64 GregorianToDay(int day, int month, int year)
{
    if (year == 0 || year < -4714)
        return 0;
    qint64 y = 0, m = 0;
    ShiftYearAndMonth(month, year, y, m);
    // 1 January 2000 has y 6799 and m 10: 2447124 + 36159 + 306 + 1 - 32045 = 2451545. The month
    // term counts the days before a month: 0, 31, 61 and 92 for March to June.
    const qint64 n = (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (m * 153 + 2) / 5 + day - 32045;
    return n > 0 ? n : 0;
}

qint64 JulianToDay(int day, int month, int year)
{
    if (year == 0 || year < -4713)
        return 0;
    qint64 y = 0, m = 0;
    ShiftYearAndMonth(month, year, y, m);
    // 1 January -4713 comes to 0 and so counts as no day; 2 January is day 1.
    const qint64 n = y * 1461 / 4 + (m * 153 + 2) / 5 + day - 32083;
    return n > 0 ? n : 0;
}

// The common tail of the Gregorian and Julian reverse conversions, from the March-based day of year.
CCmnDateFields FromMarchDayOfYear(qint64 year, qint64 dayOfYear)
{
    // Inverts the month term: day of year 307 gives t 1532, month 10 and day 1, which becomes 1
    // January of the following year.
    const qint64 t = dayOfYear * 5 - 3;
    qint64 month = t / 153;
    const qint64 day = (t % 153) / 5 + 1;
    if (month < 10) {
        month += 3;
    } else {
        month -= 9;
        ++year;
    }
    year -= 4800;
    // Without a year 0, the year before 1 is -1.
    if (year <= 0)
        --year;
    CCmnDateFields fields;
    fields.year = int(year);
    fields.month = int(month);
    fields.day = int(day);
    return fields;
}

CCmnDateFields DayToGregorian(qint64 n)
{
    // Counts in quarter days, of which a mean century has 146097 and a mean Julian year 1461. The
    // remainder is moved to the last quarter of its day before the year is split off. Day 2451545
    // gives century 67, then year 6799 and day of year 307.
    qint64 t = 4 * n + 128179;
    const qint64 century = t / 146097;
    t = ((t % 146097) / 4) * 4 + 3;
    const qint64 year = 100 * century + t / 1461;
    return FromMarchDayOfYear(year, (t % 1461) / 4 + 1);
}

CCmnDateFields DayToJulian(qint64 n)
{
    const qint64 t = 4 * n + 128331;
    return FromMarchDayOfYear(t / 1461, (t % 1461) / 4 + 1);
}

qint64 FrenchToDay(int day, int month, int year)
{
    if (year < 1 || year > 14 || month < 1 || month > 13 || day < 1 || day > 30)
        return 0;
    // The first day gives 365 + 0 + 1 + 2375474 = 2375840. Rounding down the year term makes years
    // 3, 7 and 11 one day longer, in step with FrenchComplementaryDays.
    const qint64 n = qint64(year) * 1461 / 4 + (month - 1) * 30 + day + kFrenchOffset;
    // Days past the fourteenth year cannot be converted back, so they are not accepted either.
    return n <= kFrenchLastDay ? n : 0;
}

CCmnDateFields DayToFrench(qint64 n)
{
    CCmnDateFields fields;
    if (n < kFrenchFirstDay || n > kFrenchLastDay)
        return fields;
    const qint64 t = 4 * (n - kFrenchOffset) - 1;
    const qint64 dayOfYear = (t % 1461) / 4;
    fields.year = int(t / 1461);
    fields.month = int(dayOfYear / 30 + 1);
    fields.day = int(dayOfYear % 30 + 1);
    return fields;
}

int FrenchComplementaryDays(int year)
{
    return year % 4 == 3 ? 6 : 5;
}

// Years 3, 6, 8, 11, 14, 17 and 19 of each 19-year cycle have 13 months.
bool IsHebrewLeap(qint64 year)
{
    return ((7 * year + 1) % 19 + 19) % 19 < 7;
}

// Day number of 1 Tishri of the year (year 1 and later).
qint64 HebrewNewYear(qint64 year)
{
    // For year 1 no months have elapsed: 31524 parts are day 1 and 5604 parts, a Monday, with no
    // delay, so the result is 347998.
    const qint64 monthsElapsed = (235 * year - 234) / 19;
    const qint64 parts = kFirstNewMoon + monthsElapsed * kPartsPerMonth;
    qint64 day = parts / kPartsPerDay;
    const qint64 partsOfDay = parts % kPartsPerDay;
    int weekday = int(day % 7); // 0 is Sunday
    // The new year moves a day when the new moon falls at noon or later (18 * 1080 = 19440 parts).
    // The Tuesday and Monday limits keep a common year from reaching 356 days and a leap year from
    // shrinking to 382.
    if (partsOfDay >= 19440 || (!IsHebrewLeap(year) && weekday == 2 && partsOfDay >= 9924)
        || (IsHebrewLeap(year - 1) && weekday == 1 && partsOfDay >= 16789)) {
        ++day;
        weekday = (weekday + 1) % 7;
    }
    // The new year may not fall on Sunday, Wednesday or Friday. This test must follow the first
    // delay, which can itself lead to such a day: a Tuesday moved to Wednesday ends on Thursday.
    if (weekday == 0 || weekday == 3 || weekday == 5)
        ++day;
    return day + kHebrewOffset;
}

// First day of a month (1-13) of a Hebrew year; in a common year month 7 falls on month 6.
qint64 HebrewMonthStart(int month, qint64 newYear, qint64 nextNewYear)
{
    // The second and third months vary in length, so months from the fourth on are counted back
    // from the next new year. In a year of 354 days month 4 starts 354 + 1 - 237 - 29 = 89 days
    // after the new year. Leap years have 59 days of Adar in place of 29.
    const qint64 length = nextNewYear - newYear;
    const qint64 adar = length > 380 ? 59 : 29;
    switch (month) {
    case 1: return newYear;
    case 2: return newYear + 30;
    case 3: return newYear + (length == 355 || length == 385 ? 60 : 59);
    case 4: return nextNewYear + 1 - 237 - adar;
    case 5: return nextNewYear + 1 - 208 - adar;
    case 6: return nextNewYear + 1 - 178 - adar;
    default: {
        static const int offsets[7] = { 207, 178, 148, 119, 89, 60, 30 };
        return nextNewYear + 1 - offsets[month - 7];
    }
    }
}

qint64 HebrewToDay(int day, int month, int year)
{
    if (year < 1 || year > kYearLimit || month < 1 || month > 13 || day < 1 || day > 30)
        return 0;
    return HebrewMonthStart(month, HebrewNewYear(year), HebrewNewYear(year + 1LL)) + day - 1;
}

CCmnDateFields DayToHebrew(qint64 n)
{
    CCmnDateFields fields;
    if (n < kHebrewFirstDay)
        return fields;
    // Estimate from the mean year, then settle on the last new year not after the day.
    qint64 year = qint64(double(n - kHebrewOffset) / 365.2468) + 1;
    while (year > 1 && HebrewNewYear(year) > n)
        --year;
    while (HebrewNewYear(year + 1) <= n)
        ++year;
    const qint64 newYear = HebrewNewYear(year);
    const qint64 nextNewYear = HebrewNewYear(year + 1);
    const bool leap = IsHebrewLeap(year);
    int month = 13;
    // Searches from the last month down for the first that starts on or before the day. Month 7 of
    // a common year starts with month 6 and would be found before it, so it is passed over.
    while (month > 1 && (HebrewMonthStart(month, newYear, nextNewYear) > n || (month == 7 && !leap)))
        --month;
    fields.year = int(year);
    fields.month = month;
    fields.day = int(n - HebrewMonthStart(month, newYear, nextNewYear) + 1);
    return fields;
}

} // namespace

quint32 CmnCalendarDayNumber(int calendar, int day, int month, int year)
{
    // Widened before abs, because the lowest int has no positive counterpart.
    if (year == 0 || std::abs(qint64(year)) > kYearLimit)
        return 0;
    switch (BaseCalendar(calendar)) {
    case eCmnCalendarHebrew:
        return ToDayNumber(HebrewToDay(day, month, year));
    case eCmnCalendarFrench:
        return ToDayNumber(FrenchToDay(day, month, year));
    case eCmnCalendarJulian:
        // The day is checked against 31, not against the month's length, here and for Gregorian
        // dates: 31 April gives the number of 1 May.
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return 0;
        return ToDayNumber(JulianToDay(day, month, year));
    default:
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return 0;
        return ToDayNumber(GregorianToDay(day, month, year));
    }
}

CCmnDateFields CmnCalendarFields(int calendar, quint32 dayNumber)
{
    if (dayNumber == 0 || dayNumber > CCmnDate::kMaxDayNumber)
        return CCmnDateFields();
    switch (BaseCalendar(calendar)) {
    case eCmnCalendarHebrew:
        return DayToHebrew(dayNumber);
    case eCmnCalendarFrench:
        return DayToFrench(dayNumber);
    case eCmnCalendarJulian:
        return DayToJulian(dayNumber);
    default:
        return DayToGregorian(dayNumber);
    }
}

bool CmnCalendarMonthRange(int calendar, int month, int year, quint32& firstDay, quint32& lastDay)
{
    // Month 7 of a common Hebrew year is accepted here and gives the range of month 6, whereas
    // CmnCalendarMonthLength returns 0 for it.
    firstDay = CmnCalendarDayNumber(calendar, 1, month, year);
    lastDay = 0;
    if (firstDay == 0)
        return false;
    if (BaseCalendar(calendar) == eCmnCalendarHebrew) {
        // The month ends the day before the next month that the year has: Adar of a common year runs
        // to the eve of Nisan, and Elul to the eve of the next new year.
        qint64 next = 0;
        if (month == 13) {
            next = HebrewNewYear(year + 1LL);
        } else {
            const int nextMonth = (month + 1 == 7 && !IsHebrewLeap(year)) ? 8 : month + 1;
            next = HebrewMonthStart(nextMonth, HebrewNewYear(year), HebrewNewYear(year + 1LL));
        }
        lastDay = ToDayNumber(next - 1);
    } else {
        lastDay = ToDayNumber(qint64(firstDay) + CmnCalendarMonthLength(calendar, month, year) - 1);
    }
    // Both ends are set or both are 0, even when just the end passes the largest day number.
    if (lastDay == 0)
        firstDay = 0;
    return lastDay != 0;
}

bool CmnCalendarYearRange(int calendar, int year, quint32& firstDay, quint32& lastDay)
{
    const int base = BaseCalendar(calendar);
    firstDay = CmnCalendarDayNumber(base, 1, 1, year);
    lastDay = 0;
    if (firstDay != 0) {
        switch (base) {
        case eCmnCalendarHebrew:
            lastDay = ToDayNumber(HebrewNewYear(year + 1LL) - 1);
            break;
        case eCmnCalendarFrench:
            lastDay = CmnCalendarDayNumber(base, FrenchComplementaryDays(year), 13, year);
            break;
        default:
            lastDay = CmnCalendarDayNumber(base, 31, 12, year);
            break;
        }
    }
    if (lastDay == 0)
        firstDay = 0;
    return lastDay != 0;
}

// The highest month number, not the months of a given year: a common Hebrew year leaves out number
// 7 but still ends with 13.
int CmnCalendarMonthCount(int calendar)
{
    const int base = BaseCalendar(calendar);
    return base == eCmnCalendarHebrew || base == eCmnCalendarFrench ? 13 : 12;
}

int CmnCalendarMonthsInYear(int calendar, int year)
{
    if (BaseCalendar(calendar) == eCmnCalendarHebrew)
        return IsHebrewLeap(year) ? 13 : 12;
    return CmnCalendarMonthCount(calendar);
}

bool CmnCalendarMonthExists(int calendar, int month, int year)
{
    if (month < 1 || month > CmnCalendarMonthCount(calendar))
        return false;
    return !(BaseCalendar(calendar) == eCmnCalendarHebrew && month == 7 && !IsHebrewLeap(year));
}

int CmnCalendarMonthOrdinal(int calendar, int month, int year)
{
    // Closes the gap left by month 7: in a common year month 8 is the seventh and month 13 the
    // twelfth.
    if (BaseCalendar(calendar) == eCmnCalendarHebrew && month >= 7 && !IsHebrewLeap(year))
        return month - 1;
    return month;
}

int CmnCalendarMonthLength(int calendar, int month, int year)
{
    if (!CmnCalendarMonthExists(calendar, month, year))
        return 0;
    switch (BaseCalendar(calendar)) {
    case eCmnCalendarHebrew: {
        quint32 firstDay = 0, lastDay = 0;
        // The Hebrew length comes from the range, while CmnCalendarMonthRange takes the length
        // from here for the other calendars, so the two do not call each other endlessly.
        return CmnCalendarMonthRange(calendar, month, year, firstDay, lastDay) ? int(lastDay - firstDay + 1) : 0;
    }
    case eCmnCalendarFrench:
        return month == 13 ? FrenchComplementaryDays(year) : 30;
    case eCmnCalendarJulian:
        return JulianOrGregorianMonthLength(false, month, year);
    default:
        return JulianOrGregorianMonthLength(true, month, year);
    }
}

int CmnCalendarAddYears(int year, int step)
{
    // Crossing from one era to the other skips year 0: -2 plus 5 gives 3, corrected to 4, and 1
    // minus 1 gives -1.
    int result = year + step;
    if (year < 0 && result >= 0)
        ++result;
    else if (year > 0 && result <= 0)
        --result;
    return result;
}

int CmnCalendarYearsBetween(int year1, int year2)
{
    // The counterpart of CmnCalendarAddYears: from -2 to 4 is 6 less the missing year, so 5.
    int years = year2 - year1;
    if (year1 < 0 && year2 > 0)
        --years;
    else if (year1 > 0 && year2 < 0)
        ++years;
    return years;
}
