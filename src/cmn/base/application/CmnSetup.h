#pragma once

class CmnAppInfo;
class QString;

// Turns the filled application-information record into process-wide state: the shared record, the
// application's names for the settings store, the default input date pattern and the meta types
// that travel in QVariant values and settings. Call once, before the application object and before
// any QSettings exists.
void CmnSetupApplication(const CmnAppInfo& info);

// The input date pattern that suits the system locale's short date format.
QString CmnDefaultInputDatePattern();
// The pattern that reads a short date format's dates: year-first formats give "yyyy[/mm[/dd]]", month-first ones
// "[mm/[dd/]]yyyy", all others "[[dd/]mm/]yyyy", each with the format's first separator ("/", "-", "." or a
// space) in place of "/" unless the format writes the month's name.
QString CmnInputDatePatternForFormat(const QString& shortDateFormat);
