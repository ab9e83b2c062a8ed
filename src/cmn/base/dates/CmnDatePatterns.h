#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

class CCmnDate;

// Date text patterns (parsed and formatted by CCmnDate::Parse and CCmnDate::Format) and month names.
//
// Fields: d and dd the day, m and mm the month number, mmm the short and mmmm the full month name
// (upper case when written MMM or MMMM), yy a two-digit year and yyyy a two- or four-digit year; any
// other character separates fields. "[" and "]" enclose an optional part: parsing tries a pattern with
// and without each optional part, formatting drops an optional part whose first field has no text.

// The built-in input patterns: 24 base patterns, each followed by its ":", "-" and space variants (96 patterns);
// then the 24 with dots; then the year-first "yyyy[/mm[/dd]]" and "yyyy[/m[/d]]", each followed by its ":",
// "-", space and dot variants (130 in all).
const QStringList& CmnDatePatterns();
// Every input pattern, each followed by an upper-case month-name variant where it has a month name.
const QStringList& CmnDateDisplayPatterns();

// The pattern that reads every one of the texts (Gregorian dates written in a way not known beforehand, such
// as an imported column's): the preferred pattern when it does, else the first that does of the preferred
// pattern with its separator replaced by a slash, dash, dot or space, then "yyyy[/mm[/dd]]" with each of them.
// A year-first pattern reads only texts that start with a four-digit year, so that two-digit years keep their
// day- or month-first reading. Empty when none does, or when the texts or the preferred pattern are empty.
QString CmnDatePatternReadingAll(const QStringList& texts, const QString& preferred);

// Short and full name of a month of the calendar (Hebrew, French republican, else Gregorian); empty
// for month 0 and "?" for a month the calendar does not have.
void CmnMonthNames(int calendar, int month, QString& shortName, QString& fullName);
// The month whose upper-case full (or short) name is the upper-case word, or starts with it when not
// exact; 0 when none does.
int CmnMonthFromName(int calendar, const QString& upperWord, bool exact, bool fullName);

// A pattern prepared once for many texts, such as the dates of an imported column: Parse gives what
// CCmnDate::Parse gives for the pattern and calendar, without looking the pattern up for every text.
class CCmnDateParser
{
public:
    CCmnDateParser(const QString& pattern, int calendar);
    CCmnDate Parse(QStringView text) const;

    // A field (its kind, 0 for none) or a separator of one way of reading the pattern.
    struct SToken
    {
        int field = 0;
        QString text;
    };

private:
    QVector<QVector<SToken>> alternatives;
    int calendar;
};
