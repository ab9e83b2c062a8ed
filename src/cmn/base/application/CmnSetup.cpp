#include "CmnSetup.h"

#include "CmnAppInfo.h"
#include "CmnDate.h"
#include "CmnHighlight.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaType>
#include <QString>

namespace {

QString& DefaultInputDatePattern()
{
    static QString pattern;
    return pattern;
}

} // namespace

QString CmnInputDatePatternForFormat(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        const QChar upper = c.toUpper();
        if (upper == QLatin1Char('M'))
            return QStringLiteral("[mm/[dd/]]yyyy");
        if (upper == QLatin1Char('D'))
            break;
    }
    return QStringLiteral("[[dd/]mm/]yyyy");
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
