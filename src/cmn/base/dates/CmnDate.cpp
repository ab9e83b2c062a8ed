/*
 * Builds, compares, shifts and serialises dates held as a first and last day number plus a
 * calendar code. The public setters come down to Set, which gets day numbers from the calendar
 * functions and hands them to SetRange, where the range is checked and packed into the two words.
 * Stream input and FromWords write the words directly instead. Reading goes through ReadFrom to
 * SetFromStreamForm, which takes over the words only once they pass its checks.
 */
#include "CmnDate.h"

#include "CmnCalendars.h"

#include <QDataStream>
#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

// The data stream as a reader of fields for CCmnDate::ReadFrom.
struct CStreamFields
{
    QDataStream& stream;
    template <typename T>
    CStreamFields& operator>>(T& value)
    {
        stream >> value;
        return *this;
    }
    // The status of a QDataStream stays set after a failed read, so one check after several fields
    // covers them all.
    bool Ok() const { return stream.status() == QDataStream::Ok; }
};

// The code a setter writes: the five calendars keep theirs, anything else is Gregorian.
int StoredCalendar(int calendar)
{
    return calendar >= eCmnCalendarGregorian && calendar <= eCmnCalendarJulian ? calendar : eCmnCalendarGregorian;
}

// The year of a day plus the elapsed fraction of that year at the day's start; 0.0 outside the calendar.
double FractionalYearOfDay(int calendar, quint32 day)
{
    const int year = CmnCalendarFields(calendar, day).year;
    quint32 start = 0, end = 0;
    if (year == 0 || !CmnCalendarYearRange(calendar, year, start, end) || day < start)
        return 0.0;
    // The next year starts the day after this one ends, even past the calendar's last year.
    return year + double(day - start) / double(end + 1 - start);
}

} // namespace

// Takes the words unchecked, so the result may hold reversed days or a last day of 0; Normalise
// puts such dates in order.
CCmnDate CCmnDate::FromWords(quint32 firstWord, quint32 secondWord)
{
    CCmnDate date;
    date.first = firstWord;
    date.second = secondWord;
    return date;
}

bool CCmnDate::SetRange(quint32 firstDay, quint32 lastDay, int calendar)
{
    // The upper limit keeps the last day out of bits 28-31, where the calendar code is merged in
    // below.
    if (firstDay == 0 || lastDay == 0 || firstDay > lastDay || lastDay > kMaxDayNumber) {
        Clear();
        return false;
    }
    first = firstDay;
    second = lastDay | (quint32(calendar) << 28);
    return true;
}

bool CCmnDate::Set(int calendar, int day, int month, int year)
{
    Clear();
    const int stored = StoredCalendar(calendar);
    // The range functions' results are not tested: days left at 0 are rejected by SetRange, which
    // also clears the date.
    quint32 firstDay = 0, lastDay = 0;
    if (month == 0) {
        CmnCalendarYearRange(stored, year, firstDay, lastDay);
    } else if (day == 0) {
        CmnCalendarMonthRange(stored, month, year, firstDay, lastDay);
    } else {
        firstDay = lastDay = CmnCalendarDayNumber(stored, day, month, year);
    }
    return SetRange(firstDay, lastDay, stored);
}

bool CCmnDate::SetGregorian(int day, int month, int year, bool dualDated)
{
    return Set(dualDated ? eCmnCalendarGregorianDual : eCmnCalendarGregorian, day, month, year);
}

bool CCmnDate::SetJulian(int day, int month, int year)
{
    return Set(eCmnCalendarJulian, day, month, year);
}

bool CCmnDate::SetHebrew(int day, int month, int year)
{
    return Set(eCmnCalendarHebrew, day, month, year);
}

bool CCmnDate::SetFrench(int day, int month, int year)
{
    return Set(eCmnCalendarFrench, day, month, year);
}

CCmnDate CCmnDate::CurrentDate()
{
    const QDate today = QDate::currentDate();
    CCmnDate date;
    date.SetGregorian(today.day(), today.month(), today.year());
    return date;
}

bool CCmnDate::operator<(const CCmnDate& other) const
{
    // Two dates with equal days but different calendars are equivalent here, yet differ under
    // operator==.
    if (IsValid() != other.IsValid())
        return IsValid();
    if (first != other.first)
        return first < other.first;
    return LastDay() < other.LastDay();
}

int CCmnDate::DaysUntil(const CCmnDate& other) const
{
    if (!IsValid() || !other.IsValid())
        return -1;
    // Counts from the last day: a range of days 100-130 is 1 day before day 131 and -10 days from
    // day 120.
    return int(qint64(other.first) - qint64(LastDay()));
}

void CCmnDate::AddDays(int n)
{
    if (!IsValid())
        return;
    // Signed 64-bit sums let a shift below day 1 show as negative instead of wrapping: first day 3
    // moved by -5 gives -2 and empties the date.
    const qint64 firstDay = qint64(first) + n;
    const qint64 lastDay = qint64(LastDay()) + n;
    if (firstDay < 1 || lastDay > qint64(kMaxDayNumber)) {
        Clear();
        return;
    }
    SetRange(quint32(firstDay), quint32(lastDay), Calendar());
}

int CCmnDate::Year(int calendar) const
{
    return IsValid() ? CmnCalendarFields(calendar, first).year : 0;
}

double CCmnDate::FractionalYear() const
{
    // The midpoint rounds down to a whole day: for all of 2001 it is 182 days after 1 January,
    // giving 2001 + 182/365, about 2001.499.
    return IsValid() ? FractionalYearOfDay(Calendar(), quint32((quint64(first) + LastDay()) / 2)) : 0.0;
}

double CCmnDate::FractionalYearOfFirstDay() const
{
    return IsValid() ? FractionalYearOfDay(Calendar(), first) : 0.0;
}

CCmnDate CCmnDate::DayAtFractionalYear(double value, int calendar)
{
    // Rounding down, not towards zero, keeps the fraction positive in negative years: -44.75 is a
    // quarter into year -45, matching FractionalYearOfDay.
    const double whole = std::floor(value);
    // Far beyond every calendar's years (and not a number).
    if (!(std::fabs(whole) < 1e6))
        return CCmnDate();
    const int stored = StoredCalendar(calendar);
    quint32 start = 0, end = 0;
    if (!CmnCalendarYearRange(stored, int(whole), start, end))
        return CCmnDate();
    // A day's own start, worked out from its day number, comes back a hair below the whole day.
    const double days = (value - whole) * double(end + 1 - start) + 1e-6;
    // For 2001.5, 182.5 days truncate to 182, which is 2 July. The cap keeps a value just under
    // the next year within this one.
    const quint32 day = std::min(end, start + quint32(days));
    CCmnDate date;
    date.SetRange(day, day, stored);
    return date;
}

void CCmnDate::ToMonthPrecision()
{
    if (!IsValid())
        return;
    // The fields are read before Set clears the date. A first day outside the calendar gives year
    // 0, which leaves the date empty.
    const CCmnDateFields fields = CmnCalendarFields(Calendar(), first);
    Set(Calendar(), 0, fields.month, fields.year);
}

void CCmnDate::ToYearPrecision()
{
    if (!IsValid())
        return;
    const CCmnDateFields fields = CmnCalendarFields(Calendar(), first);
    Set(Calendar(), 0, 0, fields.year);
}

void CCmnDate::Normalise()
{
    const quint32 calendarBits = second & ~kMaxDayNumber;
    const quint32 lastDay = LastDay();
    if (first == 0 || lastDay == 0) {
        first = 0;
        second = calendarBits;
    } else if (first > lastDay) {
        // A first day beyond 28 bits cannot become the last day: such a date is not a date.
        if (first > kMaxDayNumber) {
            first = 0;
            second = calendarBits;
        } else {
            // The second word must be written first, while first still holds the later day: days
            // 200 and 100 become 100 and 200.
            second = first | calendarBits;
            first = lastDay;
        }
    }
}

bool CCmnDate::ReadFromStream(QDataStream& stream)
{
    CStreamFields fields{stream};
    return ReadFrom(fields);
}

bool CCmnDate::SetFromStreamForm(quint8 tag, const quint32* words)
{
    quint32 firstWord = 0;
    quint32 secondWord = 0;
    if (tag == eTagExactDay) {
        secondWord = words[0];
        firstWord = secondWord & kMaxDayNumber;
        if (firstWord == 0)
            return false;
    } else if (tag == eTagRange) {
        firstWord = words[0];
        secondWord = words[1];
        // The writer never produces an empty or reversed range under this tag.
        if (firstWord == 0 || firstWord > (secondWord & kMaxDayNumber))
            return false;
    }
    // Reached with both words still 0 for the empty tag, so an empty date loads without a calendar
    // code.
    first = firstWord;
    second = secondWord;
    return true;
}

void CCmnDate::WriteToStream(QDataStream& stream) const
{
    if (!IsValid())
        stream << quint8(eTagEmpty);
    else if (IsExactDay())
        stream << quint8(eTagExactDay) << second;
    else
        stream << quint8(eTagRange) << first << second;
}

QDataStream& operator<<(QDataStream& stream, const CCmnDate& date)
{
    date.WriteToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, CCmnDate& date)
{
    if (!date.ReadFromStream(stream)) {
        // QDataStream ignores setStatus while an error is already set, so without the reset a read
        // past the end would keep its own status.
        stream.resetStatus();
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    return stream;
}
