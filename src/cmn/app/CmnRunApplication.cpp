/*
 * Takes the program from its shown main window to a first document and then into the event loop. A
 * document named on the command line wins; otherwise a loop offers the welcome window and, where
 * that is switched off or has nothing to choose from, falls back to the last file, a new document
 * or a file selection. Each pass reads the remembered answer and the most recent file anew, so a
 * failed open can lead to a different result next time. The remembered answer lives in the
 * application settings, and the wording and switches come from the application info, which must be
 * filled beforehand.
 */
#include "CmnRunApplication.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnEnumSelectDialog.h"
#include "CmnHelpViewer.h"
#include "CmnMainWindowEx.h"
#include "CmnMessageBox.h"
#include "CmnTextFiles.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>

namespace {

void ShowInformation(QWidget* parent, const QString& text)
{
    ShowMessageDontAskAgain(false, parent, CmnGetAppInfo()->applicationName, text, nullptr);
}

// Without settings the answer is 0, the same as no remembered answer, so the welcome window stays
// enabled.
int RememberedWelcomeAnswer()
{
    const CmnAppSettings* settings = CmnGetAppSettings();
    return settings ? settings->DontAskAgainResult(kCmnWelcomeMessageId) : 0;
}

void RememberWelcomeAnswer(int button)
{
    if (CmnAppSettings* settings = CmnGetAppSettings())
        settings->SetDontAskAgainResult(kCmnWelcomeMessageId, button);
}

enum class EWelcomeOutcome { Handled, Fallback, Again };

// One pass of the welcome window; Again when the last file failed to open and the window is to be shown anew.
EWelcomeOutcome RunWelcomeDialog(CCmnMainWindowEx& mainWindow)
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    CCmnEnumRadioSelectDialog dialog(&mainWindow);
    dialog.setWindowTitle(QObject::tr("%1 - Welcome").arg(info.applicationName));
    dialog.SetPrompt(QObject::tr("<p>Welcome to %1.</p><p>How would you like to start?</p>").arg(info.applicationName));
    dialog.SetCheckBoxText(QObject::tr("Don't show this window in future"));

    // Ids are handed out in the order of the choices. With a recent file, two file actions and a
    // new action they are 0, then 1 and 2, then 3, and opening an existing file gets 4. An id left
    // at -1 marks a choice that is not offered.
    int nextId = 0;
    int recentId = -1;
    int firstActionId = -1;
    int newId = -1;
    QHash<int, QAction*> actionsById;
    const QString recent = mainWindow.MostRecentFile();
    const QString recentName = QFileInfo(recent).fileName();
    // A path that ends in a slash has no file name to show, so it is not offered either.
    if (!recent.isEmpty() && !recentName.isEmpty()) {
        recentId = nextId++;
        dialog.AddChoice(QObject::tr("Open the file you used last [%1]").arg(recentName), recentId);
    }
    for (const auto& entry : mainWindow.FileActions()) {
        if (entry.second.isEmpty())
            continue;
        if (firstActionId < 0)
            firstActionId = nextId;
        actionsById.insert(nextId, entry.first);
        dialog.AddChoice(entry.second, nextId++);
    }
    if (mainWindow.NewAction()) {
        newId = nextId++;
        dialog.AddChoice(QObject::tr("Create a new %1").arg(info.documentWord), newId);
    }
    const int openId = nextId;
    dialog.AddChoice(QObject::tr("Open an existing %1").arg(info.documentWord), openId);

    // Id 0 here means that nothing was offered before it. A window with a single choice is
    // pointless, so the caller's fallback takes over.
    if (openId == 0) {
        if (info.reopenLast)
            ShowInformation(&mainWindow, QObject::tr("<p>%1 will now display a file selection window.</p>"
                                                     "<p>Use this to select the %2 you wish to open.</p>")
                                             .arg(info.applicationName, info.documentWord));
        return EWelcomeOutcome::Fallback;
    }

    // The first choice offered is preselected, in the order last file, file action, new document,
    // existing file.
    dialog.SetCurrentValue(recentId >= 0 ? recentId : firstActionId >= 0 ? firstActionId : newId >= 0 ? newId : openId);
    // Cancelling also counts as handled: the program starts without a document and the check box
    // is ignored.
    if (dialog.Exec() != QDialog::Accepted)
        return EWelcomeOutcome::Handled;

    const int choice = dialog.CurrentValue();
    if (choice == recentId) {
        // Leaving here skips the check box, so a file that fails to open never switches the window
        // off.
        if (!mainWindow.OpenDocument(recent, 0))
            return EWelcomeOutcome::Again;
    } else if (QAction* action = actionsById.value(choice)) {
        action->trigger();
    } else if (choice == newId) {
        mainWindow.NewDocument();
    } else {
        mainWindow.OpenExistingDocument();
    }

    if (dialog.CheckBoxValue()) {
        // Any non-zero button switches the window off, because 0 stands for no answer.
        RememberWelcomeAnswer(QMessageBox::Ok);
        if (info.reopenLast)
            ShowInformation(&mainWindow,
                            QObject::tr("<p>From now on, whenever you run %1 it will always try to open the %2 "
                                        "you used most recently.</p>"
                                        "<p>Use the <b>File</b> menu to open a different %3.</p>")
                                .arg(info.applicationName, info.documentWord, info.fileWord));
    }
    return EWelcomeOutcome::Handled;
}

} // namespace

void CmnLoadWhatsThisDefinitions(const QString& path)
{
    const QStringList lines = CmnReadTextFileLines(path);
    // The new definitions replace the whole table; they are not merged into it.
    if (!lines.isEmpty())
        CmnWhatsThisDefinitions() = CmnParseWhatsThisDefinitions(lines);
}

bool CmnOpenCommandLineDocument(CCmnMainWindowEx& mainWindow, const QStringList& arguments)
{
    // The first argument is the program's own name, so a document needs at least two.
    if (arguments.size() < 2)
        return false;
    const QString& argument = arguments.at(1);
    const QString lowerArgument = argument.toLower();
    for (const QString& extension : CmnGetAppInfo()->extensions) {
        // With the extension "txt", "Report.TXT" matches, but a file named just "txt" does not, as
        // the dot is part of the comparison.
        if (lowerArgument.endsWith(QLatin1Char('.') + extension.toLower())) {
            mainWindow.OpenDocument(argument, 0);
            return true;
        }
    }
    return false;
}

void CmnRunWelcomeSequence(CCmnMainWindowEx& mainWindow)
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    // The last file is reopened by the fallback once per start: a file that keeps failing must not
    // bring the same sequence round for ever.
    bool reopenTried = false;
    for (;;) {
        if (info.welcome != 0 && RememberedWelcomeAnswer() == 0) {
            const EWelcomeOutcome outcome = RunWelcomeDialog(mainWindow);
            if (outcome == EWelcomeOutcome::Handled)
                return;
            if (outcome == EWelcomeOutcome::Again)
                continue;
        }
        const QString recent = mainWindow.MostRecentFile();
        if (info.reopenLast && !recent.isEmpty() && !reopenTried) {
            reopenTried = true;
            if (mainWindow.OpenDocument(recent, 0))
                return;
            if (info.welcome != 0) {
                // Storing 0 removes the remembered answer, so the next pass shows the welcome
                // window again and the user can choose something other than the failing file.
                RememberWelcomeAnswer(0);
                continue;
            }
        }
        if (mainWindow.NewAction())
            mainWindow.NewDocument();
        else if (info.askToOpen)
            mainWindow.OpenExistingDocument();
        return;
    }
}

void CmnOpenStartDocument(CCmnMainWindowEx& mainWindow, const QStringList& arguments)
{
    // A matching argument whose file fails to open still suppresses the welcome sequence.
    if (!CmnOpenCommandLineDocument(mainWindow, arguments))
        CmnRunWelcomeSequence(mainWindow);
}

int CmnRunApplication(QApplication& application, CCmnMainWindowEx& mainWindow)
{
    // The message box and help viewer are installed first, so that they are already in place while
    // the start document is opened, which happens before the event loop runs.
    CmnInstallExportErrorMessageBox();
    CmnInstallHelpPageViewer();
    mainWindow.show();
    CmnOpenStartDocument(mainWindow, QCoreApplication::arguments());
    const int exitCode = application.exec();
    if (exitCode == 0)
        mainWindow.SaveWindowSettings();
    return exitCode;
}
