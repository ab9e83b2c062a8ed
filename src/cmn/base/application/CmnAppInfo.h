#pragma once

#include <QString>
#include <QStringList>

// What the running application is: its names, versions, organisation, the file types it opens and
// the words its messages use for files and documents. The entry function fills a local record and
// CmnSetupApplication copies it into the process-wide one that every window reads.
class CmnAppInfo
{
public:
    CmnAppInfo();

    // Application name (trimmed), its lower-case form and the icon resource path made from it.
    void SetProductName(const QString& name);
    // Registers "txt" and "csv" as text files.
    void AddTextFileType();
    // Registers one extension as the application's own document type.
    void AddDocumentFileType(const QString& extension);
    // Appends a filter entry for the extensions to the open-dialog filter and registers them in lower case.
    void AddFileType(const QStringList& extensions, const QString& description);
    void SetDocumentExtension(const QString& extension);
    // The application name without spaces, used as a default file name.
    QString CompactProductName() const;

    QString buildDate;
    QString organisationName;
    QString organisationKeyPrefix;
    QString organisationDomain;
    QString shortCode;
    QString shortCodeLower;
    QString productName;
    QString productNameLower;
    QString applicationName;
    QString applicationNameLower;
    QString version;
    QString fullVersion;
    QString iconPath;
    QString webAddress;
    QString webUrl;
    int firstYear = 2011;
    QStringList extensions;
    QString openDialogFilter;
    QString documentExtension;
    QString documentTypeDescription;
    bool askToOpen = true;
    bool reopenLast = false;
    QString fileWord;
    QString documentWord;
    int welcome = 0;
};

// The process-wide record; filled once by CmnSetupApplication and only read afterwards.
CmnAppInfo* CmnGetAppInfo();
