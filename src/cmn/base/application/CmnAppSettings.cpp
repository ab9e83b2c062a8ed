/*
 * Keeps the process-wide settings object and carries it to and from a settings group, with one
 * exchange routine serving both directions. The object has to be created before it can be loaded,
 * saved or replaced. The second half opens URLs and help: a help page goes to the installed URL
 * opener or the desktop, and the reported outcome decides whether the viewer inside the program
 * takes over. The What's-This part parses brace-marked text into a shared table and wraps single
 * entries as HTML.
 */
#include "CmnAppSettings.h"

#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "CmnTextUtils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// Null until CmnCreateAppSettings and again after CmnDeleteAppSettings, so callers of
// CmnGetAppSettings must check the pointer.
std::unique_ptr<CmnAppSettings> appSettings;
CmnUrlOpener urlOpener;
CmnHelpPageViewer helpPageViewer;

bool OpenerIsXdgOpen()
{
    // Qt's X11 and Wayland services start "xdg-open" (or a desktop's own opener) and report success once it
    // started; "xdg-open" then fails with a message on the terminal where the desktop has no program for the URL.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen")
           || platform.startsWith(QLatin1String("wayland"));
}

// The outcome may arrive at once or, when xdg-open is started, only after this function has
// returned. The callback therefore must not refer to the caller's local variables.
void OpenUrlOnDesktop(const QUrl& url, const CmnUrlOpened& done)
{
    if (!OpenerIsXdgOpen()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(false);
        return;
    }
    // Owned by the application, so that an opener still running at the end goes with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto finish = [process, done](bool opened) {
        // Disconnecting first keeps the outcome from being told twice. The process is deleted
        // later because this runs inside one of its own signals.
        process->disconnect();
        process->deleteLater();
        // An opener stopped as the program ends has nothing left to tell.
        if (!QCoreApplication::closingDown())
            done(opened);
    };
    // A program that does not start reports no exit.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // Other errors are left to the finished signal; a crash, for instance, arrives there with
        // an exit status that is not normal.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                     });
    // The encoded URL is pure ASCII, so the Latin-1 conversion loses nothing.
    process->start(opener, {QString::fromLatin1(url.toEncoded())});
}

int LocaleMeasurementUnits()
{
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? 1 : 0;
}

QString UserGuidePath()
{
    return CmnApplicationDirPath() + QLatin1String("/userguide.pdf");
}

} // namespace

CmnAppSettings::CmnAppSettings()
    : inputDatePattern(CmnDefaultInputDatePattern())
    , measurementUnits(LocaleMeasurementUnits())
{
}

void CmnAppSettings::SetDontAskAgainResult(int id, int button)
{
    // A button of 0 means no answer, which is also what DontAskAgainResult returns for an unknown
    // id, so the entry is removed rather than stored.
    if (button != 0)
        dontAskAgainResults.insert(id, button);
    else
        dontAskAgainResults.remove(id);
}

int CmnAppSettings::DontAskAgainResult(int id) const
{
    return dontAskAgainResults.value(id, 0);
}

QString CmnAppSettings::StringValue(const QString& name, const QString& defaultValue) const
{
    return strings.value(name, defaultValue);
}

void CmnCreateAppSettings()
{
    if (!appSettings)
        appSettings = std::make_unique<CmnAppSettings>();
}

CmnAppSettings* CmnGetAppSettings()
{
    return appSettings.get();
}

void CmnDeleteAppSettings()
{
    appSettings.reset();
}

void CmnSetAppSettings(const CmnAppSettings& settings)
{
    // The values are copied into the existing object, so pointers obtained from CmnGetAppSettings
    // stay valid.
    if (appSettings)
        *appSettings = settings;
}

QString CmnFormatDontAskAgainResults(const QHash<int, int>& results)
{
    // Id 102 with button 1024 becomes "102,1024", and further pairs follow after a semicolon. The
    // order is that of the hash and carries no meaning.
    QStringList entries;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        entries.append(QStringLiteral("%1,%2").arg(it.key()).arg(it.value()));
    return entries.join(QLatin1Char(';'));
}

QHash<int, int> CmnParseDontAskAgainResults(const QString& text)
{
    QHash<int, int> results;
    for (const QString& entry : text.split(QLatin1Char(';'))) {
        const QStringList parts = entry.split(QLatin1Char(','));
        // Empty text splits into one entry with a single part, which is skipped here, so it gives
        // an empty table. Of entries with the same id the last one wins.
        if (parts.size() == 2)
            results.insert(parts.at(0).toInt(), parts.at(1).toInt());
    }
    return results;
}

void ExchangeCmnAppSettings(CmnAppSettings* settings, const CCmnSettingsGroup& group, const CmnAppSettings& defaults)
{
    group.ExchangeString(QStringLiteral("inputdateformat"), &settings->inputDatePattern, defaults.inputDatePattern,
                         CCmnSettingsGroup::kEmptyGivesDefault);
    group.ExchangeInt(QStringLiteral("measurementunits"), &settings->measurementUnits, defaults.measurementUnits, 0, 1);

    // The table travels as text. When saving, this text is written and the table stays untouched;
    // when loading, the table is rebuilt from what was read.
    QString answers = CmnFormatDontAskAgainResults(settings->dontAskAgainResults);
    group.ExchangeString(QStringLiteral("dontaskagainresults"), &answers,
                         CmnFormatDontAskAgainResults(defaults.dontAskAgainResults));
    if (!group.IsSave())
        settings->dontAskAgainResults = CmnParseDontAskAgainResults(answers);

    group.ExchangeBool(QStringLiteral("firsttimerun"), &settings->firstTimeRun, defaults.firstTimeRun);

    // The list of names is stored beside the values because loading has to know which keys to ask
    // for. The names "a,b" lead to the keys "string_a" and "string_b", so a name must not contain
    // a comma.
    const QStringList names = settings->strings.keys();
    QString joinedNames = names.join(QLatin1Char(','));
    const QString defaultNames = QStringList(defaults.strings.keys()).join(QLatin1Char(','));
    group.ExchangeString(QStringLiteral("strings"), &joinedNames, defaultNames);
    if (group.IsSave()) {
        for (const QString& name : names) {
            QString value = settings->strings.value(name);
            group.ExchangeString(QStringLiteral("string_") + name, &value, QString());
        }
        return;
    }
    // Strings missing from the loaded list must not survive from before.
    settings->strings.clear();
    for (const QString& name : joinedNames.split(QLatin1Char(','))) {
        // An empty list of names splits into one empty name, which names nothing.
        if (name.isEmpty())
            continue;
        QString value;
        group.ExchangeString(QStringLiteral("string_") + name, &value, defaults.StringValue(name));
        settings->strings.insert(name, value);
    }
}

void ExchangeCmnAppSettingsGroup(const CCmnSettingsGroup& group)
{
    if (!appSettings)
        return;
    // Cleared before the exchange, so that the saved value already tells the next start that the
    // program has run.
    if (group.IsSave())
        appSettings->firstTimeRun = false;
    ExchangeCmnAppSettings(appSettings.get(), group, CmnAppSettings());
}

QString CmnPreferencesMenuLocationText()
{
    return QStringLiteral("<b>%1</b> (on the <b>File</b> menu)").arg(CmnPreferencesTitle());
}

QString CmnApplicationDirPath()
{
    return QCoreApplication::applicationDirPath();
}

QString CmnHelpFolderPath()
{
    return CmnApplicationDirPath() + QLatin1String("/help/");
}

QString CmnHelpFolderUrl()
{
    return QUrl::fromLocalFile(CmnHelpFolderPath()).toString();
}

QString CmnCompiledHelpFolder()
{
    return QStringLiteral(":/help/");
}

bool CmnHelpPageExists(const QString& page)
{
    // The page must come without a "#" part, which would be taken as part of the file name.
    return !page.isEmpty() && QFileInfo(CmnHelpFolderPath() + page).isFile();
}

void CmnSetUrlOpener(const CmnUrlOpener& opener)
{
    urlOpener = opener;
}

QString CmnHelpContentsPage()
{
    return QStringLiteral("index.html");
}

void CmnOpenUrl(const QUrl& url, const CmnUrlOpened& done)
{
    // An empty callback is replaced by one that does nothing, so the code below can call it
    // unconditionally.
    const CmnUrlOpened tell = done ? done : [](bool) {};
    if (urlOpener)
        tell(urlOpener(url));
    else
        OpenUrlOnDesktop(url, tell);
}

void CmnSetHelpPageViewer(const CmnHelpPageViewer& viewer)
{
    helpPageViewer = viewer;
}

bool CmnUserGuideExists()
{
    return QFileInfo(UserGuidePath()).isFile();
}

void CmnShowHelpPage(const QString& page)
{
    if (page.isEmpty())
        return;
    // The viewer installed when the outcome is known.
    const auto showInProgram = [page] {
        if (helpPageViewer)
            helpPageViewer(page);
    };
    // For "index.html#top" the file checked is "index.html", while the URL opened below keeps
    // "#top".
    if (!CmnHelpPageExists(page.section(QLatin1Char('#'), 0, 0))) {
        showInProgram();
        return;
    }
    CmnOpenUrl(QUrl(CmnHelpFolderUrl() + page), [showInProgram](bool opened) {
        if (!opened)
            showInProgram();
    });
}

void CmnShowUserGuide()
{
    CmnOpenUrl(QUrl::fromLocalFile(UserGuidePath()));
}

QHash<QString, QString>& CmnWhatsThisDefinitions()
{
    static QHash<QString, QString> definitions;
    return definitions;
}

// An entry has the form "{begin key,extra}body{end word}", with the keywords in either case. For
// "{begin K1,Hello}text{end now}" the key "K1" gets "textHellonow". Text outside an entry is
// ignored, other braces inside a body are dropped with their content, and an entry without its end
// is not stored. A later entry replaces an earlier one with the same key.
QHash<QString, QString> CmnParseWhatsThisDefinitions(const QStringList& lines)
{
    QHash<QString, QString> table;
    QString key;
    QString text;
    QString brace;
    bool inBrace = false;

    const auto closeBrace = [&] {
        inBrace = false;
        const QString content = brace.trimmed();
        const QString upper = content.toUpper();
        if (upper.startsWith(QLatin1String("BEGIN "))) {
            // Taken from the original spelling, not the upper-case copy, so the key keeps its
            // case. Until the end brace it also holds the extra text after the comma.
            key = content.mid(6);
            text.clear();
        } else if (upper == QLatin1String("END") || upper.startsWith(QLatin1String("END "))) {
            // The extra text of the begin brace, then any word after "end", follow the body.
            const int comma = key.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                text += key.mid(comma + 1);
                key.truncate(comma);
            }
            if (content.size() > 4)
                text += content.mid(4);
            table.insert(key, text);
            // An empty key marks the space between entries, where characters are not collected.
            key.clear();
        }
    };

    for (const QString& line : lines) {
        for (const QChar c : line) {
            if (inBrace) {
                if (c == QLatin1Char('}'))
                    closeBrace();
                else
                    brace += c;
            } else if (c == QLatin1Char('{')) {
                inBrace = true;
                brace.clear();
            } else if (!key.isEmpty()) {
                text += c;
            }
        }
        // A line break counts as one blank.
        if (inBrace)
            brace += QLatin1Char(' ');
        else if (!key.isEmpty())
            text += QLatin1Char(' ');
    }
    return table;
}

QString CmnWhatsThisHtml(const QString& text)
{
    static const QString styleSheet = QStringLiteral(
        "body { color: #4C2626; }div.example { background-color: #E5F3E5; }span.example { background-color: "
        "#E5F3E5; }table.flushbullet { border-top:0px; border-right:0px; border-bottom:0px; border-left:0px; }");
    QString body = text;
    // Pictures are redirected from the images folder to the compiled-in resources. Only the form
    // with a single quote is matched.
    body.replace(QLatin1String("src='images/"), QLatin1String("src=':/cmn/pixmaps/"));
    // Both values go into one call, which fills the places in a single pass. With two chained
    // calls, a "%2" within the first value would be replaced as well.
    return QStringLiteral("<html><style type=\"text/css\">%1</style><body>%2</body></html>").arg(styleSheet, body);
}
