#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class CCmnSettingsGroup;
class QUrl;

// Application-wide choices that belong to no document, stored under "cmnsystemsettings".
// A default-constructed record holds the defaults (locale-derived date pattern and units).
class CmnAppSettings
{
public:
    CmnAppSettings();

    // A non-zero button is remembered for the message id; 0 forgets the id.
    void SetDontAskAgainResult(int id, int button);
    // The remembered QMessageBox::StandardButton for the id, 0 when the question is to be asked.
    int DontAskAgainResult(int id) const;
    QString StringValue(const QString& name, const QString& defaultValue = QString()) const;

    QString inputDatePattern;
    QHash<int, int> dontAskAgainResults;
    int measurementUnits; // 1 metric, 0 imperial
    bool firstTimeRun = true;
    QHash<QString, QString> strings; // named texts, e.g. "CmnLastPicFolder"
};

// The process-wide record: created before the application object, freed at the end of the entry function.
void CmnCreateAppSettings();
CmnAppSettings* CmnGetAppSettings();
void CmnDeleteAppSettings();
void CmnSetAppSettings(const CmnAppSettings& settings);

void ExchangeCmnAppSettings(CmnAppSettings* settings, const CCmnSettingsGroup& group, const CmnAppSettings& defaults);
// Exchanges the process-wide record; saving marks the first run as over.
void ExchangeCmnAppSettingsGroup(const CCmnSettingsGroup& group);

// The stored form of the remembered answers: "id,button" entries joined by ";". Malformed entries
// are skipped when reading.
QString CmnFormatDontAskAgainResults(const QHash<int, int>& results);
QHash<int, int> CmnParseDontAskAgainResults(const QString& text);

// Where remembered answers are reset, for message texts.
QString CmnPreferencesMenuLocationText();

// Help pages live in a "help" folder beside the program; the user guide is "userguide.pdf" there too. The
// program carries the same pages compiled in, under CmnCompiledHelpFolder.
QString CmnApplicationDirPath();
QString CmnHelpFolderPath();
QString CmnHelpFolderUrl();
QString CmnCompiledHelpFolder();
bool CmnHelpPageExists(const QString& page);
bool CmnUserGuideExists();

// The page every window's help key shows where the window has no page of its own.
QString CmnHelpContentsPage();

// Told once whether a program opened the URL: at once where that is known at once, else later, from the event
// loop of the thread that asked.
using CmnUrlOpened = std::function<void(bool opened)>;
// Stands in for the desktop's opener: true when it opened the URL.
using CmnUrlOpener = std::function<bool(const QUrl& url)>;
// Replaces the desktop's opener (tests stand in for a machine with or without a browser); an empty one
// restores it.
void CmnSetUrlOpener(const CmnUrlOpener& opener);
// Opens the URL through the opener. On X11 and Wayland the desktop's opener is "xdg-open", whose exit status
// tells whether it found a program for the URL; Qt would report success once it started. Without "xdg-open" the
// URL fails at once.
void CmnOpenUrl(const QUrl& url, const CmnUrlOpened& done = CmnUrlOpened());
// Shows a help page ("Page.html" or "Page.html#part") within the program; the widgets layer installs its viewer
// at start-up.
using CmnHelpPageViewer = std::function<void(const QString& page)>;
void CmnSetHelpPageViewer(const CmnHelpPageViewer& viewer);
// Opens the page with the desktop's handler and, when the desktop cannot (no browser, no page beside the
// program), with the program's own viewer once that is known; an empty page name opens nothing.
void CmnShowHelpPage(const QString& page);
void CmnShowUserGuide();

// The What's-This texts by key (help page name, ":" and control name), loaded at start-up.
QHash<QString, QString>& CmnWhatsThisDefinitions();
// Reads definitions of the form "{begin key,extra}body{end}" from the lines of the definitions file;
// a definition that is never ended is not stored, a later one replaces an earlier one of the same key.
QHash<QString, QString> CmnParseWhatsThisDefinitions(const QStringList& lines);
// The HTML document shown for a What's-This text, with image paths turned to the program's resources.
QString CmnWhatsThisHtml(const QString& text);
