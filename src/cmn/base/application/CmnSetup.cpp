#include "CmnSetup.h"

#include "CmnAppInfo.h"
#include "CmnDate.h"
#include "CmnHighlight.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaType>
#include <QString>

#include <algorithm>

namespace {

QString& DefaultInputDatePattern()
{
    static QString pattern;
    return pattern;
}

} // namespace

QString CmnInputDatePatternForFormat(const QString& shortDateFormat)
{
    const QString upper = shortDateFormat.toUpper();
    const int day = upper.indexOf(QLatin1Char('D'));
    const int month = upper.indexOf(QLatin1Char('M'));
    const int year = upper.indexOf(QLatin1Char('Y'));
    // The first day or month field, -1 when there is neither.
    const int dayOrMonth = day < 0 ? month : month < 0 ? day : std::min(day, month);
    QString pattern;
    if (dayOrMonth >= 0 && year >= 0 && year < dayOrMonth)
        pattern = QStringLiteral("yyyy[/mm[/dd]]");
    else if (dayOrMonth >= 0 && dayOrMonth == month)
        pattern = QStringLiteral("[mm/[dd/]]yyyy");
    else
        pattern = QStringLiteral("[[dd/]mm/]yyyy");
    // The locale's own separator, where the built-in patterns have it ("dd.MM.yy", "yyyy-MM-dd"); a format with a
    // month name ("d MMM yy") keeps the slash of the numbers that files hold.
    if (upper.contains(QLatin1String("MMM")))
        return pattern;
    for (const QChar c : shortDateFormat) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' '))
            return pattern.replace(QLatin1Char('/'), c);
    }
    return pattern;
}

QString CmnDefaultInputDatePattern()
{
    QString& pattern = DefaultInputDatePattern();
    // Before set-up (tools and tests) the locale gives the same answer set-up would.
    if (pattern.isEmpty())
        return CmnInputDatePatternForFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    return pattern;
}

void CmnSetupApplication(const CmnAppInfo& info)
{
    CmnAppInfo& shared = *CmnGetAppInfo();
    shared = info;
    if (shared.webAddress.isEmpty())
        shared.webAddress = QStringLiteral("www.%1/%2").arg(shared.organisationDomain, shared.applicationNameLower);
    if (shared.webUrl.isEmpty())
        shared.webUrl = QStringLiteral("http://") + shared.webAddress;

    DefaultInputDatePattern() = CmnInputDatePatternForFormat(QLocale::system().dateFormat(QLocale::ShortFormat));

    QCoreApplication::setOrganizationName(shared.organisationName);
    QCoreApplication::setOrganizationDomain(shared.organisationDomain);
    QCoreApplication::setApplicationName(shared.applicationName);
    QCoreApplication::setApplicationVersion(shared.fullVersion);

    qRegisterMetaType<CCmnDate>("CCmnDate");
    qRegisterMetaTypeStreamOperators<CCmnDate>("CCmnDate");
    qRegisterMetaType<CCmnHighlight>("CCmnHighlight");
    qRegisterMetaTypeStreamOperators<CCmnHighlight>("CCmnHighlight");
}
