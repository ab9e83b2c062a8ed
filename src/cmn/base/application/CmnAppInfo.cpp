/*
 * Collects the application's identity and file types in one record, from which window titles,
 * messages and the open dialog take their text. The product name has to be set before the document
 * type or extension, because their descriptions are built from it at the time of the call.
 */
#include "CmnAppInfo.h"

#include "CmnFileUtils.h"

CmnAppInfo::CmnAppInfo()
    : organisationName(QStringLiteral("Orvane Technologies Ltd"))
    , organisationKeyPrefix(QStringLiteral("ORVANE"))
    , organisationDomain(QStringLiteral("orvane.co.uk"))
{
}

void CmnAppInfo::SetProductName(const QString& name)
{
    applicationName = name.trimmed();
    applicationNameLower = applicationName.toLower();
    iconPath = QStringLiteral(":/%1-96x96.png").arg(applicationName);
}

void CmnAppInfo::AddTextFileType()
{
    AddFileType({QStringLiteral("txt"), QStringLiteral("csv")}, QStringLiteral("Text files"));
}

void CmnAppInfo::AddDocumentFileType(const QString& extension)
{
    AddFileType({extension}, QStringLiteral("%1 files").arg(applicationName));
}

void CmnAppInfo::AddFileType(const QStringList& fileExtensions, const QString& description)
{
    if (fileExtensions.isEmpty())
        return;
    if (!openDialogFilter.isEmpty())
        openDialogFilter += QLatin1String(";;");
    // Entries are joined with ";;", Qt's separator between dialog filters. The filter gets the
    // extensions as given, while the registered list holds them in lower case.
    openDialogFilter += CmnFileDialogFilter(description, fileExtensions);
    for (const QString& extension : fileExtensions)
        extensions.append(extension.toLower());
}

void CmnAppInfo::SetDocumentExtension(const QString& extension)
{
    documentExtension = extension.toLower();
    documentTypeDescription = QStringLiteral("%1 files").arg(applicationName);
}

QString CmnAppInfo::CompactProductName() const
{
    // Only blanks are removed, so "My Plan 2" gives "MyPlan2".
    QString name = applicationName;
    name.remove(QLatin1Char(' '));
    return name;
}

CmnAppInfo* CmnGetAppInfo()
{
    static CmnAppInfo info;
    return &info;
}
