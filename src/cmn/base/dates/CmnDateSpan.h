#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// How much of a date or span is shown.
enum ECmnDatePrecision : int {
    eCmnDatePrecisionYearMonthDay = 0,
    eCmnDatePrecisionYearMonth = 1,
    eCmnDatePrecisionYear = 2,
};

enum ECmnDateUnit : int {
    eCmnDateUnitDays = 0,
    eCmnDateUnitMonths = 1,
    eCmnDateUnitYears = 2,
};

// Groups of dates (CCmnDate::GroupStart, NextGroupStart and GroupLabel).
enum ECmnDateGrouping : int {
    eCmnDateGroupingCentury = 0,
    eCmnDateGroupingDecade = 1,
    eCmnDateGroupingHalfDecade = 2,
    eCmnDateGroupingYear = 3,
    eCmnDateGroupingQuarter = 4,
    eCmnDateGroupingMonth = 5,
};

// "Year, Month, Day", "Year, Month", "Year"; "??" for any other code.
QString CmnDatePrecisionName(int precision);
// "Days"/"Day", "Months"/"Month", "Years"/"Year"; "??" for any other code.
QString CmnDateUnitName(int unit, bool plural);
// "Centuries"/"Century" ... "Months"/"Month"; "??" for any other code.
QString CmnDateGroupingName(int grouping, bool plural);
// Years as count x 365.25 and months as count x 365.25 / 12 (truncated); days unchanged.
int CmnDateUnitsToDays(int unit, int count);

// A length of time that keeps the precision of the dates it came from: years, months and days packed
// in one word (bits 0-7 days, 8-15 months, 16-30 years). The word 255 means no span; every operation
// gives it for missing or invalid input. Day counts take 30 days a month and 360 days a year.
class CCmnDateSpan
{
public:
    static constexpr quint32 kNoSpan = 255;
    static constexpr int kMaxYears = 32767;

    CCmnDateSpan() = default;
    explicit CCmnDateSpan(quint32 word) : word(word) {}
    // No span when a field does not fit (years 0-32767, months and days 0-255).
    static CCmnDateSpan FromFields(int years, int months, int days);

    quint32 Word() const { return word; }
    bool IsValid() const { return word != kNoSpan; }
    int Years() const { return int((word >> 16) & 0x7FFF); }
    int Months() const { return int((word >> 8) & 0xFF); }
    int Days() const { return int(word & 0xFF); }

    bool operator==(const CCmnDateSpan& other) const { return word == other.word; }
    bool operator!=(const CCmnDateSpan& other) const { return word != other.word; }

    // (years x 12 + months) x 30 + days; 0 for no span.
    static int TotalDays(CCmnDateSpan span);
    // No span for a negative count; capped at 32767 years, 11 months and 29 days.
    static CCmnDateSpan FromTotalDays(qint64 days);
    static CCmnDateSpan Midpoint(CCmnDateSpan a, CCmnDateSpan b);
    // A number with an optional unit letter (Y, M or D, any case; else the default unit): "5y", "12".
    // No span for a negative number, a non-number or a value too large for its field.
    static CCmnDateSpan Parse(const QString& text, int defaultUnit);
    // "2y 3m 4d" cut to the precision; "<1y" or "<1m" for a non-zero span below the shown unit; empty
    // for no span and for a span of zeros.
    static QString ToText(CCmnDateSpan span, int precision);

private:
    quint32 word = kNoSpan;
};

Q_DECLARE_METATYPE(CCmnDateSpan)
