#pragma once

#include "CmnMainWindow.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <thread>

class CCmnDockWidget;
class CCmnListWidget;
class QAction;
class QMenu;

// The framework's document-oriented main window: the File, View and Help menus, recent files, the
// Messages dock, the stored window geometry, the document name in the title bar, and the fixed flows of
// Open, Save, Save As, Close and closing the window. The program's main window supplies the document
// through the virtual operations.
class CCmnMainWindowEx : public CCmnMainWindow
{
    Q_OBJECT
public:
    static constexpr int kRecentFileCount = 5;
    // SaveToFile flag: no extension message before Save As.
    static constexpr unsigned kSaveNoExtensionMessage = 0x1;

    CCmnMainWindowEx();
    // Waits for the recent files to be written to the settings.
    ~CCmnMainWindowEx() override;

    virtual void LoadWindowSettings() {}
    // Called after the event loop ended with exit code 0.
    virtual void SaveWindowSettings() {}
    virtual bool NewDocument() { return true; }
    // Opens or imports the file; true when a document is now open from it.
    virtual bool OpenDocument(const QString& path, unsigned flags) { return false; }
    virtual void CloseDocument() {}
    virtual bool IsDocumentOpen() const { return false; }
    bool SaveToFile(const QString& path, unsigned flags);
    virtual bool SaveDocument(const QString& path) { return true; }
    virtual void DocumentSaved(const QString& path) {}
    // Asks whether to save unsaved changes; false means cancel.
    virtual bool QuerySaveChanges(bool* save);
    virtual void DocumentFileChanged() {}
    void OpenExistingDocument();
    // Asks for a name and saves there; a name without extension gets the document extension, and an
    // existing file of that name is replaced only when the user agrees. False when cancelled or failed.
    bool SaveAs();
    // True when nothing is open or the user has settled unsaved changes.
    bool CanCloseDocument();
    virtual void UpdateDocumentActions();

    // Builders for the derived window's constructor, called before the File menu is first built. An
    // empty filter is the application's own.
    QAction* CreateOpenAction(const QString& text, const QString& statusTip, const QString& caption,
                              const QString& filter);
    QAction* CreateCloseAction(const QString& text, const QString& statusTip);
    void CreateSaveActions(const QString& saveText, const QString& saveTip, const QString& saveAsText,
                           const QString& saveAsTip, const QString& caption, const QString& filter);
    // An extra File-menu action; a non-empty welcome text offers it in the welcome window.
    void AddFileAction(QAction* action, const QString& welcomeText);
    // Actions enabled only while a document is open: list 0 follows Save As, list 1 has its own section.
    void AddDocumentAction(int list, QAction* action);
    // The New command, connected to NewDocument.
    void SetNewAction(QAction* action);

    QMenu* FileMenu();
    QMenu* ViewMenu();
    QMenu* HelpMenu();
    void FinishFileMenu();
    void BuildHelpMenu();
    void CreateMessagesDock();
    // Restores the stored geometry and state, or shows the window maximized on a first start.
    void RestoreWindowState();

    void AddMessages(const QStringList& lines, bool show);
    // Empties the Messages dock and hides it.
    void ClearMessages();

    // The document path (made absolute) and an optional title shown instead of the file name.
    void SetDocumentFile(const QString& path, const QString& title = QString());
    // The list changes at once; the settings file is written on a thread of its own, since its lock and sync to the
    // disk can hold the window for a tenth of a second on a busy machine.
    void AddToRecentFiles(const QString& path);
    // The newest entry of the recent files, empty when there is none.
    QString MostRecentFile() const;
    QStringList RecentFiles() const;

    const QString& DocumentPath() const { return documentPath; }
    const QString& DocumentSuffix() const { return documentSuffix; }
    QAction* NewAction() const { return newAction; }
    QAction* OpenAction() const { return openAction; }
    QAction* SaveAction() const { return saveAction; }
    QAction* SaveAsAction() const { return saveAsAction; }
    QAction* CloseAction() const { return closeAction; }
    QAction* WhatsThisAction() const { return whatsThisAction; }
    const QList<QPair<QAction*, QString>>& FileActions() const { return fileActions; }
    const QList<QAction*>& RecentFileActions() const { return recentFileActions; }
    CCmnDockWidget* MessagesDock() const { return messagesDock; }
    CCmnListWidget* MessagesList() const { return messagesList; }

public slots:
    void Action_App_FileNew_Triggered();
    void Slot_FileName_Dropped(const QString& path);
    void Action_App_FileOpen_Triggered();
    void Action_App_CloseFile_Triggered();
    void Action_App_SaveFile_Triggered();
    void Action_App_SaveAsFile_Triggered();
    void Action_OpenMRU();
    void Action_App_About_Triggered();
    void Action_App_HelpIndex_Triggered();
    void Action_App_HelpFAQ_Triggered();
    void Action_App_HelpUserGuidePDF_Triggered();
    void Action_App_HelpSupport_Triggered();
    void Action_App_HelpReleaseNotes_Triggered();
    void Action_App_HelpRevisionHistory_Triggered();

protected:
    // Asked before a command of the window opens a modal dialog (the file dialogs, About) and before the window
    // closes; true refuses. A window whose long operations process events before their own modal progress
    // dialog holds the input refuses while one runs, and tells the user why: opened in those events, the dialog
    // would run nested, the operation's progress dialog would come over it and hold its input while the
    // operation waited under it, and the window would stay stuck until the operation was cancelled.
    virtual bool RefusedWhileBusy() { return false; }
    // The file dialogs; empty when the user cancels. The save dialog adds the document extension to a
    // name typed without one before it asks about overwriting; it proposes ProposedSaveName and opens in the
    // folder of the document saved last, unless the proposal names a folder of its own.
    virtual QString AskOpenFileName();
    virtual QString AskSaveFileName();
    // The name Save As proposes: a document read from a file of another type (an imported pedigree) the file's
    // name and folder, with the document extension in place of its suffix; one without a file (a simulated
    // pedigree) the title it is shown under; empty when it has neither.
    QString ProposedSaveName() const;
    // The body of the About box.
    virtual QString AboutText() const;

    // A link clicked in a control's What's-This text opens its help page.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* CreateAction(const QString& text, const QString& statusTip, void (CCmnMainWindowEx::*slot)());
    void FillRecentFileActions();

    QMenu* fileMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QList<QPair<QAction*, QString>> fileActions;
    QAction* closeAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QList<QAction*> documentActions[2];
    QAction* exitAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* helpIndexAction = nullptr;
    QAction* whatsThisAction = nullptr;
    QAction* supportAction = nullptr;
    QAction* faqAction = nullptr;
    QAction* userGuideAction = nullptr;
    QAction* releaseNotesAction = nullptr;
    QAction* revisionHistoryAction = nullptr;
    QList<QAction*> recentFileActions;
    // The recent files as read from the settings at the start, then as the window changed them.
    QStringList recentFiles;
    std::thread recentFilesWriter;
    QAction* recentFileSeparator = nullptr;
    QString openCaption;
    QString openFilter;
    QString saveCaption;
    QString saveFilter;
    QString documentPath;
    QString documentSuffix;
    QString documentTitle;
    CCmnDockWidget* messagesDock = nullptr;
    CCmnListWidget* messagesList = nullptr;
};
