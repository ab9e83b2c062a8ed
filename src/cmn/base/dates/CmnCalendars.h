#pragma once

#include <QtGlobal>

// Calendar arithmetic on Julian Day Numbers for the calendars of ECmnCalendar (CmnDate.h). Day
// number 0 never denotes a day: every conversion gives 0 (or year, month and day 0) when there is no
// such day. Calendar codes other than Hebrew, French republican and Julian count as Gregorian.

// Year, month and day of a day number; all 0 for day 0, a day above CCmnDate::kMaxDayNumber, or a day
// outside the French republican span.
struct CCmnDateFields
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// The day number of a day (1-31, or 1-30 for Hebrew and French republican) of a month; a day past the
// month's end denotes the corresponding day of the following month. 0 when the fields are out of the
// calendar's limits or the day is not representable.
quint32 CmnCalendarDayNumber(int calendar, int day, int month, int year);
CCmnDateFields CmnCalendarFields(int calendar, quint32 dayNumber);

// First and last day of a whole month or a whole year; false when there is no such month or year.
bool CmnCalendarMonthRange(int calendar, int month, int year, quint32& firstDay, quint32& lastDay);
bool CmnCalendarYearRange(int calendar, int year, quint32& firstDay, quint32& lastDay);

// The highest month number of the calendar (13 for Hebrew and French republican, else 12).
int CmnCalendarMonthCount(int calendar);
// The number of months the year has (a common Hebrew year has no month 7, Adar Sheni).
int CmnCalendarMonthsInYear(int calendar, int year);
// False for month 7 of a common Hebrew year, whose number shares the days of month 6.
bool CmnCalendarMonthExists(int calendar, int month, int year);
// Position of a month within the given year, from 1. A common Hebrew year has no month 7 (Adar Sheni):
// the later months move up one, and month 7 itself takes the place of Adar, where its anniversary falls.
int CmnCalendarMonthOrdinal(int calendar, int month, int year);
// Length in days of an existing month; 0 when there is no such month.
int CmnCalendarMonthLength(int calendar, int month, int year);

// The year step years after year, skipping the year 0 that no calendar has (the year after -1 is 1).
int CmnCalendarAddYears(int year, int step);
// Years from year1 to year2, not counting the missing year 0.
int CmnCalendarYearsBetween(int year1, int year2);
