/*
 * Starts the program and takes it down in reverse order: process-wide records first, then the
 * application object, then the main window. Settings are loaded into the records before the window
 * is built and saved after it is destroyed, so the records must outlive both. The nested blocks in
 * RunMain and RunMainWindow enforce this order through destructors.
 */
#include "RunMain.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnProxyStyleEx.h"
#include "CmnRunApplication.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"
#include "MainWindow.h"
#include "RecordPresentation.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "ViewPropertyCodes.h"

#include <QApplication>
#include <QDate>
#include <QSettings>

namespace {

// This and the four names below are keys in the settings store, used for loading and saving alike;
// after a rename, settings saved under the old name are no longer found.
QString CmnSystemSettingsGroupName()
{
    return QStringLiteral("cmnsystemsettings");
}

QString CmnPreferenceHiddenSettingsGroupName()
{
    return QStringLiteral("cmnpreferencehiddensettings");
}

QString CmnFileSpecificHiddenSettingsGroupName()
{
    return QStringLiteral("cmnfilespecifichiddensettings");
}

QString TerminologySettingsGroupName()
{
    return QStringLiteral("bioterminologysettings");
}

QString SystemSettingsGroupName()
{
    return QStringLiteral("systemsettings");
}

// The day this file was compiled, as "yyyy/MM/dd", from the compiler's "Mmm dd yyyy".
QString CompiledDateText()
{
    // The compiler pads a one-digit day with a second space, as in "Mar  5 2024"; simplified()
    // reduces it to one, so the split gives three parts.
    const QStringList parts = QString::fromLatin1(__DATE__).simplified().split(QLatin1Char(' '));
    // Each month name takes three letters, so "Mar" is found at 6 and 6 / 3 + 1 gives 3; "Dec" at
    // 33 gives 12.
    const int month = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec").indexOf(parts.value(0)) / 3 + 1;
    return QDate(parts.value(2).toInt(), month, parts.value(1).toInt()).toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

// Outside any namespace: the macro declares the resource function of the library.
static void InitResources()
{
    // The name must match the base name of the resource collection. Without this call, resources
    // linked in from a static library may not be registered, and paths starting with ":/" would
    // not be found.
    Q_INIT_RESOURCE(brindlow);
}

void FillBrindlowAppInfo(CmnAppInfo* info)
{
    // The short code's lower-case form names companion files: "herd.txt" has "herd-pop.txt".
    info->shortCode = QStringLiteral("Pop");
    info->shortCodeLower = QStringLiteral("pop");
    info->productName = QStringLiteral("Brindlow");
    info->productNameLower = info->productName.toLower();
    info->SetProductName(QStringLiteral("Brindlow"));
    info->buildDate = CompiledDateText();
    info->version = QStringLiteral("2.4");
    info->fullVersion = QStringLiteral("2.4.01");
    info->AddTextFileType();
    // The extension is given twice, as a file type and as the document extension, so change both
    // together.
    info->AddDocumentFileType(QStringLiteral("brw"));
    info->SetDocumentExtension(QStringLiteral("brw"));
    info->welcome = 1;
    info->fileWord = QStringLiteral("file");
    info->documentWord = QStringLiteral("pedigree file");
    info->firstYear = 2011;
}

// Only creates the records; their saved values arrive later through ExchangeProcessSettingsGroups.
// A record added here needs its counterpart in DeleteProcessRecords.
void CreateProcessRecords()
{
    CmnCreateAppSettings();
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    CreateGlobalTerminology();
    SystemSettings::CreateInstance();
    SetStartupEditableTermWords();
    InstallViewPresentationServices();
}

void DeleteProcessRecords()
{
    CmnDeleteAppSettings();
    CmnDeletePreferenceHiddenSettings();
    CmnDeleteFileSpecificHiddenSettings();
    DestroyGlobalTerminology();
    SystemSettings::DestroyInstance();
    SetRecordPresentationServices(nullptr);
}

void ExchangeProcessSettingsGroups(bool save, QSharedPointer<QSettings> settings)
{
    // The direction lives in the root group, so one list of calls both loads and saves, and the
    // two cannot drift apart.
    const CCmnSettingsGroup root(save, settings);
    ExchangeCmnAppSettingsGroup(root.Child(CmnSystemSettingsGroupName()));
    ExchangeCmnPreferenceHiddenSettings(root.Child(CmnPreferenceHiddenSettingsGroupName()));
    ExchangeCmnFileSpecificHiddenSettings(root.Child(CmnFileSpecificHiddenSettingsGroupName()));
    ExchangeTerminologySettings(root.Child(TerminologySettingsGroupName()));
    ExchangeSystemSettings(root.Child(SystemSettingsGroupName()));
}

int RunMainWindow(QApplication& application)
{
    // Loaded before the window exists, so its constructor already sees the saved values.
    ExchangeProcessSettingsGroups(false);
    // The main window gives its controls their What's-This texts as it builds them.
    CmnLoadWhatsThisDefinitions(QStringLiteral(":/WhatsThisDefs.txt"));
    int exitCode = 0;
    {
        // The block destroys the window before the groups are saved, so changes its destructor
        // still makes to the records are saved too.
        CMainWindow mainWindow;
        exitCode = CmnRunApplication(application, mainWindow);
    }
    ExchangeProcessSettingsGroups(true);
    return exitCode;
}

int RunMain(int argc, char** argv)
{
    CmnSetUpMemoryAllocator();
    InitResources();
    int exitCode = 0;
    {
        CmnAppInfo info;
        FillBrindlowAppInfo(&info);
        CmnSetupApplication(info);
        CreateProcessRecords();
        // Framework dialogs carry a title bar and a system menu but no context-help button.
        QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);
        {
            // QApplication keeps a reference to argc, which therefore has to live as long as it
            // does. The block ends the application, and the style it owns, before the records are
            // deleted.
            QApplication application(argc, argv);
            // The application owns the style; the style takes over the current one as its base.
            QApplication::setStyle(new CCmnProxyStyleEx(QApplication::style()));
            exitCode = RunMainWindow(application);
        }
        DeleteProcessRecords();
    }
    return exitCode;
}
