#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

class QDataStream;
class CCmnDateSpan;

// Calendar codes, kept in the top four bits of a date's second word. Any other code is treated as
// Gregorian wherever a calendar is chosen from the code.
enum ECmnCalendar : int {
    eCmnCalendarNone = 0,
    eCmnCalendarGregorian = 1,
    eCmnCalendarGregorianDual = 2, // a year written as 1749/50, stored as the later year
    eCmnCalendarHebrew = 3,
    eCmnCalendarFrench = 4, // French republican
    eCmnCalendarJulian = 5,
};

// A date as a range of Julian Day Numbers with the calendar it was entered in, so that dates known
// only to the month or the year keep their precision. Plain value of two words; empty when the first
// day is 0.
//   first word:  Julian Day Number of the first day
//   second word: bits 0-27 the last day, bits 28-31 the calendar code
// Precision follows from the range: an exact day when first equals last, month precision when the
// range is shorter than 100 days, year precision otherwise.
class CCmnDate
{
public:
    // The highest day number a date can hold (28 bits of the second word).
    static constexpr quint32 kMaxDayNumber = 0x0FFFFFFF;

    CCmnDate() = default;
    // The stored form of a date, as kept in record values.
    static CCmnDate FromWords(quint32 firstWord, quint32 secondWord);
    quint32 FirstWord() const { return first; }
    quint32 SecondWord() const { return second; }

    quint32 FirstDay() const { return first; }
    quint32 LastDay() const { return second & kMaxDayNumber; }
    int Calendar() const { return int(second >> 28); }

    bool IsValid() const { return first != 0; }
    bool IsExactDay() const { return IsValid() && first == LastDay(); }
    // Month precision or better: the range is shorter than 100 days.
    bool HasMonth() const { return IsValid() && LastDay() >= first && LastDay() - first < 100; }

    // Setters: day 0 means no day, month 0 no month (a day without a month is ignored). Each clears the
    // date first and returns false, leaving it empty, when the fields give no representable day.
    bool SetGregorian(int day, int month, int year, bool dualDated = false);
    bool SetJulian(int day, int month, int year);
    bool SetHebrew(int day, int month, int year);
    bool SetFrench(int day, int month, int year);
    // Dispatches on the calendar code: 3 Hebrew, 4 French republican, 5 Julian, otherwise Gregorian
    // (dual-dated for code 2).
    bool Set(int calendar, int day, int month, int year);
    void Clear() { first = second = 0; }

    // Today as an exact Gregorian day.
    static CCmnDate CurrentDate();

    // Orders by first day, then by last day; the calendar takes no part. Empty dates sort last.
    bool operator<(const CCmnDate& other) const;
    bool operator==(const CCmnDate& other) const { return first == other.first && second == other.second; }
    bool operator!=(const CCmnDate& other) const { return !(*this == other); }

    // The other date's first day minus this date's last day; -1 when either date is empty.
    int DaysUntil(const CCmnDate& other) const;
    // Moves both days by n, keeping the calendar; the date becomes empty when a day would leave the
    // representable range.
    void AddDays(int n);
    // The year of the first day in the given calendar; 0 for an empty date or a day outside the calendar.
    int Year(int calendar) const;
    // The year of the range's midpoint plus the elapsed fraction of that year, in the date's own calendar.
    double FractionalYear() const;
    // The same at the start of the first day: where the date begins on an axis of years (the whole year 2001
    // begins at 2001.0, the middle of its days is 2001.5).
    double FractionalYearOfFirstDay() const;
    // The exact day at a point of such an axis, in the calendar's years; empty where the calendar has no
    // such year.
    static CCmnDate DayAtFractionalYear(double value, int calendar);
    // Replace the date by the whole month, or the whole year, that holds its first day.
    void ToMonthPrecision();
    void ToYearPrecision();
    // Swaps reversed days; clears both days (keeping the calendar) when either is 0.
    void Normalise();

    // Stream form: quint8 3 for an empty date; quint8 2 and the second word for an exact day;
    // quint8 0 and both words for any other range.
    bool ReadFromStream(QDataStream& stream);
    void WriteToStream(QDataStream& stream) const;
    // ReadFromStream through a reader of the stream's big-endian fields (reader >> quint8 and quint32, and
    // reader.Ok() after them): a reader that takes the fields straight out of its buffer spares the stream's
    // calls per field, which at a million records' dates took a tenth of a second.
    template <typename Reader>
    bool ReadFrom(Reader& reader);

    // Text patterns (see CmnDatePatterns.h): "[" and "]" enclose optional parts; d, dd, m, mm, mmm,
    // mmmm, yy and yyyy are the fields. Parse gives the empty date when nothing matches.
    static CCmnDate Parse(const QString& text, const QString& pattern, int calendar);
    static QString Format(const CCmnDate& date, const QString& pattern, int calendar);
    // The date as a spreadsheet date-time (yyyy-mm-ddT00:00:00.000) in the Gregorian calendar, taking
    // the first day of a month or year range; empty for an empty date or a year outside 1-9999.
    static QString ToSpreadsheetDateTime(const CCmnDate& date);

    // The span from the earlier date to the later one, measured in the earlier date's calendar;
    // no span when either date is empty.
    static CCmnDateSpan PeriodBetween(const CCmnDate& a, const CCmnDate& b);

    // Groups by century, decade, half decade, year, quarter or month (ECmnDateGrouping). GroupStart
    // gives the whole month or year that starts the date's group; NextGroupStart the start of the next
    // group, always later than the date (empty past the calendar's range).
    static CCmnDate GroupStart(const CCmnDate& date, int grouping);
    static CCmnDate NextGroupStart(const CCmnDate& date, int grouping);
    static QString GroupLabel(const CCmnDate& date, int grouping, int calendar);

private:
    enum EStreamTag : quint8 { eTagRange = 0, eTagExactDay = 2, eTagEmpty = 3 };

    bool SetRange(quint32 firstDay, quint32 lastDay, int calendar);
    // The date of a stream form from its tag and the words that followed it; false, leaving the date as it
    // was, for a form the writer never produces.
    bool SetFromStreamForm(quint8 tag, const quint32* words);

    quint32 first = 0;
    quint32 second = 0;
};

template <typename Reader>
bool CCmnDate::ReadFrom(Reader& reader)
{
    quint8 tag = 0;
    reader >> tag;
    const int wordCount = tag == eTagRange ? 2 : tag == eTagExactDay ? 1 : tag == eTagEmpty ? 0 : -1;
    if (!reader.Ok() || wordCount < 0)
        return false;
    quint32 words[2] = {0, 0};
    for (int i = 0; i < wordCount; ++i)
        reader >> words[i];
    return reader.Ok() && SetFromStreamForm(tag, words);
}

Q_DECLARE_METATYPE(CCmnDate)

QDataStream& operator<<(QDataStream& stream, const CCmnDate& date);
QDataStream& operator>>(QDataStream& stream, CCmnDate& date);
