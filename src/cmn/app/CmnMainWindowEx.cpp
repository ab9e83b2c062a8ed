/*
 * Runs the document side of a main window on Qt: it creates the menu actions, builds the menus,
 * and carries out the fixed steps of opening, saving and closing. A derived window creates its own
 * actions first, then has the File menu built and finished, because a menu takes up just the
 * actions that exist when it is built. Saving moves between SaveToFile and SaveAs until a name has
 * the document extension or the user cancels. Closing asks CanCloseDocument, which may enter that
 * same save path. The document's path, suffix and title are shared state, set in SetDocumentFile
 * and read by the save steps.
 */
#include "CmnMainWindowEx.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnControls.h"
#include "CmnDate.h"
#include "CmnFileUtils.h"
#include "CmnHighlight.h"
#include "CmnMessageBox.h"
#include "CmnSaveFileDialog.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnThreadStart.h"
#include "CmnViewStates.h"
#include "CmnWidgetUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QWhatsThis>

namespace {

// These keys name values in the users' stored settings. Renaming one makes the window forget what
// was saved under the old key.
const QString kRecentFilesKey = QStringLiteral("mainwindow/mru");
const QString kGeometryKey = QStringLiteral("mainwindow/geometry");
const QString kWindowStateKey = QStringLiteral("mainwindow/windowstate");

// Lower case lets "X.ABC" match a document extension "abc". The extension from the application
// info is compared as it stands, so it must itself be lower case to match.
QString LowerSuffix(const QString& path)
{
    return CmnFileSuffix(path).toLower();
}

const QString& ApplicationName()
{
    return CmnGetAppInfo()->applicationName;
}

} // namespace

// Creates the actions but no menus, so that a derived constructor can still add its own before the
// first call of FileMenu. The application info must be filled in by then, since the action texts
// contain the application name.
CCmnMainWindowEx::CCmnMainWindowEx() : CCmnMainWindow(nullptr)
{
    // Registration by name lets Qt carry these types as arguments of queued signals, which it
    // copies through the meta-type system.
    qRegisterMetaType<CCmnHighlight>("CCmnHighlight");
    qRegisterMetaType<CCmnDate>("CCmnDate");

    // A default QSettings takes its location from the organisation and application names of
    // QCoreApplication, so these must be set before the window is constructed.
    recentFiles = QSettings().value(kRecentFilesKey).toStringList();
    // An empty entry would show as a numbered menu item without a name and ask OpenDocument for an
    // empty path.
    recentFiles.removeAll(QString());

    const QString& name = ApplicationName();
    // No slot is passed because QWidget::close returns bool and does not fit the slot type of
    // CreateAction; the connection follows separately. Exit therefore passes through closeEvent
    // and can be refused there.
    exitAction = CreateAction(tr("Exit"), tr("Exit %1").arg(name), nullptr);
    exitAction->setShortcut(QKeySequence::Quit);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    aboutAction = CreateAction(tr("About %1...").arg(name), tr("Show information about %1").arg(name),
                               &CCmnMainWindowEx::Action_App_About_Triggered);
    helpIndexAction = CreateAction(tr("Help Index..."), tr("Show application help"),
                                   &CCmnMainWindowEx::Action_App_HelpIndex_Triggered);
    helpIndexAction->setShortcut(QKeySequence::HelpContents);
    // Window managers on Linux rarely show a title-bar help button, so What's-This mode lives in the
    // Help menu (Shift+F1).
    whatsThisAction = QWhatsThis::createAction(this);
    // The action stays null when its help page does not exist. The same holds for the other
    // optional help actions, which is why BuildHelpMenu tests each of them before adding it.
    if (CmnHelpPageExists(QStringLiteral("support.html")))
        supportAction = CreateAction(tr("Product Support..."), tr("%1 support").arg(name),
                                     &CCmnMainWindowEx::Action_App_HelpSupport_Triggered);
    if (CmnHelpPageExists(QStringLiteral("faq.html")))
        faqAction = CreateAction(tr("Frequently Asked Questions..."), tr("Frequently asked questions"),
                                 &CCmnMainWindowEx::Action_App_HelpFAQ_Triggered);
    if (CmnUserGuideExists())
        userGuideAction = CreateAction(tr("Display User Guide (PDF)..."), tr("Display User Guide"),
                                       &CCmnMainWindowEx::Action_App_HelpUserGuidePDF_Triggered);
    // A fixed set of hidden actions is made once. FillRecentFileActions later changes their text,
    // data and visibility, so the menu need not be rebuilt when the list changes.
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = CreateAction(QString(), QString(), &CCmnMainWindowEx::Action_OpenMRU);
        action->setVisible(false);
        recentFileActions.append(action);
    }
    if (CmnHelpPageExists(QStringLiteral("revisionhistory.html")))
        revisionHistoryAction = CreateAction(tr("Revision History..."),
                                             tr("Displays product revision history (changes)"),
                                             &CCmnMainWindowEx::Action_App_HelpRevisionHistory_Triggered);
    if (CmnHelpPageExists(QStringLiteral("releasenotes.html")))
        releaseNotesAction = CreateAction(tr("Release Notes..."), tr("Displays product release notes"),
                                          &CCmnMainWindowEx::Action_App_HelpReleaseNotes_Triggered);
    setAcceptDrops(true);
}

// The window is the parent and deletes the action with itself. A null slot leaves the action
// unconnected, for a caller that makes its own connection.
QAction* CCmnMainWindowEx::CreateAction(const QString& text, const QString& statusTip,
                                        void (CCmnMainWindowEx::*slot)())
{
    auto* action = new QAction(text, this);
    action->setStatusTip(statusTip);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

// Besides making the command, a non-null openAction switches on the recent files in FinishFileMenu
// and lets OpenExistingDocument work.
QAction* CCmnMainWindowEx::CreateOpenAction(const QString& text, const QString& statusTip, const QString& caption,
                                            const QString& filter)
{
    openAction = CreateAction(text, statusTip, &CCmnMainWindowEx::Action_App_FileOpen_Triggered);
    openAction->setShortcut(QKeySequence::Open);
    openCaption = caption;
    openFilter = filter.isEmpty() ? CmnGetAppInfo()->openDialogFilter : filter;
    return openAction;
}

QAction* CCmnMainWindowEx::CreateCloseAction(const QString& text, const QString& statusTip)
{
    closeAction = CreateAction(text, statusTip, &CCmnMainWindowEx::Action_App_CloseFile_Triggered);
    closeAction->setShortcut(QKeySequence::Close);
    return closeAction;
}

void CCmnMainWindowEx::CreateSaveActions(const QString& saveText, const QString& saveTip, const QString& saveAsText,
                                         const QString& saveAsTip, const QString& caption, const QString& filter)
{
    saveAction = CreateAction(saveText, saveTip, &CCmnMainWindowEx::Action_App_SaveFile_Triggered);
    saveAction->setShortcut(QKeySequence::Save);
    saveAsAction = CreateAction(saveAsText, saveAsTip, &CCmnMainWindowEx::Action_App_SaveAsFile_Triggered);
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    saveCaption = caption;
    saveFilter = filter;
    if (saveFilter.isEmpty()) {
        // Builds a filter in Qt's form: the description "Text document" with the extension "txt"
        // gives "Text document (*.txt)".
        const CmnAppInfo& info = *CmnGetAppInfo();
        saveFilter = QStringLiteral("%1 (*.%2)").arg(info.documentTypeDescription, info.documentExtension);
    }
}

// Stores the pointer without taking ownership, so the action must live as long as the window uses
// it.
void CCmnMainWindowEx::SetNewAction(QAction* action)
{
    newAction = action;
    connect(newAction, &QAction::triggered, this, &CCmnMainWindowEx::Action_App_FileNew_Triggered);
}

void CCmnMainWindowEx::AddFileAction(QAction* action, const QString& welcomeText)
{
    fileActions.append({action, welcomeText});
}

// A list number other than 0 counts as 1, so the index stays inside the two-element array.
void CCmnMainWindowEx::AddDocumentAction(int list, QAction* action)
{
    documentActions[list == 0 ? 0 : 1].append(action);
}

// The first call fixes the contents from the actions present at that moment; later calls return
// the same menu. An action created through the builders afterwards would not appear in it.
QMenu* CCmnMainWindowEx::FileMenu()
{
    if (fileMenu)
        return fileMenu;
    fileMenu = menuBar()->addMenu(tr("&File"));
    // Adds a line only when something stands above it, so that the menu does not open with a
    // separator when the earlier sections are empty.
    auto separate = [this] {
        if (!fileMenu->isEmpty())
            fileMenu->addSeparator();
    };
    if (newAction)
        fileMenu->addAction(newAction);
    if (openAction)
        fileMenu->addAction(openAction);
    for (const auto& entry : qAsConst(fileActions))
        fileMenu->addAction(entry.first);
    if (saveAction || !documentActions[0].isEmpty()) {
        separate();
        if (saveAction)
            fileMenu->addAction(saveAction);
        if (saveAsAction)
            fileMenu->addAction(saveAsAction);
        fileMenu->addActions(documentActions[0]);
    }
    if (!documentActions[1].isEmpty()) {
        separate();
        fileMenu->addActions(documentActions[1]);
    }
    if (closeAction) {
        separate();
        fileMenu->addAction(closeAction);
    }
    return fileMenu;
}

// The menu is created on first use, so the order in which the menu functions are first called
// decides the order in the menu bar. CreateMessagesDock calls this one too.
QMenu* CCmnMainWindowEx::ViewMenu()
{
    if (!viewMenu)
        viewMenu = menuBar()->addMenu(tr("View"));
    return viewMenu;
}

QMenu* CCmnMainWindowEx::HelpMenu()
{
    if (!helpMenu) {
        menuBar()->addSeparator();
        helpMenu = menuBar()->addMenu(tr("&Help"));
    }
    return helpMenu;
}

// Call this once, after the derived window has added its own items: each call appends a further
// separator and Exit to the end of the menu.
void CCmnMainWindowEx::FinishFileMenu()
{
    QMenu* menu = FileMenu();
    if (openAction) {
        if (!menu->isEmpty())
            recentFileSeparator = menu->addSeparator();
        menu->addActions(recentFileActions);
        // Runs after the separator has been stored, because it also hides that separator when
        // there are no recent files.
        FillRecentFileActions();
    }
    menu->addSeparator();
    menu->addAction(exitAction);
}

// Items that the derived window has already put into the Help menu stay on top, set off by a
// separator. Like FinishFileMenu, it appends on each call and so belongs in the setup once.
void CCmnMainWindowEx::BuildHelpMenu()
{
    QMenu* menu = HelpMenu();
    if (!menu->isEmpty())
        menu->addSeparator();
    menu->addAction(helpIndexAction);
    menu->addAction(whatsThisAction);
    for (QAction* action : {faqAction, userGuideAction}) {
        if (action)
            menu->addAction(action);
    }
    menu->addSeparator();
    if (supportAction)
        menu->addAction(supportAction);
    // Without a support action two separators follow each other here; QMenu by default shows such
    // a run as one line.
    menu->addSeparator();
    menu->addAction(aboutAction);
    for (QAction* action : {releaseNotesAction, revisionHistoryAction}) {
        if (action)
            menu->addAction(action);
    }
}

void CCmnMainWindowEx::CreateMessagesDock()
{
    messagesDock = new CCmnDockWidget(tr("Messages"), this);
    // QMainWindow finds a dock in a saved state by its object name, so changing this name loses
    // the stored position.
    messagesDock->setObjectName(QStringLiteral("dw-messages"));
    messagesDock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    messagesList = new CCmnListWidget(messagesDock);
    messagesList->setObjectName(QStringLiteral("MessagesList"));
    messagesDock->setWidget(messagesList);
    // restoreDockWidget succeeds when a state restored earlier already holds a place for this
    // dock. Otherwise the dock has no area yet and is put at the bottom.
    if (!restoreDockWidget(messagesDock))
        addDockWidget(Qt::BottomDockWidgetArea, messagesDock);
    messagesDock->hide();
    ViewMenu()->addAction(messagesDock->toggleViewAction());
}

void CCmnMainWindowEx::RestoreWindowState()
{
    QSettings settings;
    const QByteArray state = settings.value(kWindowStateKey).toByteArray();
    // A first start, or a stored geometry that does not hold together (a damaged settings file), places the
    // window as new.
    if (state.isEmpty() || !CmnRestoreGeometry(this, settings.value(kGeometryKey).toByteArray())) {
        // Without a window manager to maximize it (or once the user restores it) the window still gets
        // a useful size.
        const QSize desktop = CmnAvailableDesktopSize();
        // Three quarters of each side: a desktop of 1920 x 1080 gives a window of 1440 x 810.
        if (desktop.isValid())
            resize(desktop * 3 / 4);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // Runs in both cases, so a usable dock and toolbar layout is still passed on when just the
    // geometry was rejected.
    CmnRestoreMainWindowState(this, state, 0);
}

// Lines are dropped when CreateMessagesDock has not been called. With show false they are added
// without changing whether the dock is visible.
void CCmnMainWindowEx::AddMessages(const QStringList& lines, bool show)
{
    if (!messagesList)
        return;
    messagesList->addItems(lines);
    if (show && !lines.isEmpty() && messagesDock)
        messagesDock->show();
}

void CCmnMainWindowEx::ClearMessages()
{
    if (messagesList)
        messagesList->clear();
    // An empty dock would keep its height from the listing, which in a small window shows one row then; the
    // next message shows it again.
    if (messagesDock)
        messagesDock->hide();
}

// With a title the window reads "App - Title"; with a file it reads "name.abc - App".
// IsDocumentOpen must already give the new state when this is called, since an open document
// without path or title is shown as "untitled." plus the extension.
void CCmnMainWindowEx::SetDocumentFile(const QString& path, const QString& title)
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    // A leading colon marks a Qt resource path, which is kept as it is. Other paths are made
    // absolute so that they still hold after the working folder changes.
    documentPath = path.isEmpty() || path.startsWith(QLatin1Char(':')) ? path : QFileInfo(path).absoluteFilePath();
    documentSuffix = LowerSuffix(documentPath);
    documentTitle = title;
    if (!title.isEmpty()) {
        setWindowFilePath(QString());
        setWindowTitle(info.applicationName + QLatin1String(" - ") + title);
    } else {
        QString name = documentPath;
        if (name.isEmpty() && IsDocumentOpen() && !info.documentExtension.isEmpty())
            name = QLatin1String("untitled.") + info.documentExtension;
        setWindowFilePath(name);
        // Linux window managers show the title as it is, so it names the document itself.
        setWindowTitle(name.isEmpty() ? info.applicationName
                                      : QFileInfo(name).fileName() + QLatin1String(" - ") + info.applicationName);
    }
    // Called last, so that an override sees the new path, suffix and window title together.
    DocumentFileChanged();
}

// Destroying a std::thread that is still joinable ends the program through std::terminate, so the
// last write is waited for here.
CCmnMainWindowEx::~CCmnMainWindowEx()
{
    if (recentFilesWriter.joinable())
        recentFilesWriter.join();
}

QStringList CCmnMainWindowEx::RecentFiles() const
{
    return recentFiles;
}

QString CCmnMainWindowEx::MostRecentFile() const
{
    const QStringList files = RecentFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CCmnMainWindowEx::AddToRecentFiles(const QString& path)
{
    if (path.isEmpty())
        return;
    // Command lines pass relative paths, which mean nothing once the working folder changes.
    const QString entry = path.startsWith(QLatin1Char(':')) ? path : QFileInfo(path).absoluteFilePath();
    // Removing before adding moves a known file to the front instead of listing it twice. With
    // five entries A B C D E, adding C gives C A B D E, and adding F gives F A B C D.
    recentFiles.removeAll(entry);
    recentFiles.prepend(entry);
    while (recentFiles.size() > kRecentFileCount)
        recentFiles.removeLast();
    FillRecentFileActions();
    // One write at a time, so that the last list is the one that stays; the previous write is long done by now.
    if (recentFilesWriter.joinable())
        recentFilesWriter.join();
    // Uses a QSettings object of its own, so none is shared between threads, and sync writes the
    // change out before the function returns.
    const auto write = [](const QStringList& files) {
        QSettings settings;
        settings.setValue(kRecentFilesKey, files);
        settings.sync();
    };
    // The thread gets its own copy of the list, so the window may change recentFiles while the
    // write runs. If no thread can be started, the list is written here, and the caller waits for
    // it.
    if (!CmnStartThread(recentFilesWriter, [write, files = recentFiles] { write(files); }))
        write(recentFiles);
}

void CCmnMainWindowEx::FillRecentFileActions()
{
    const QStringList files = RecentFiles();
    // The settings may hold more entries than there are actions; the surplus is not shown, and the
    // next AddToRecentFiles cuts it off.
    const int count = qMin(int(kRecentFileCount), files.size());
    for (int i = 0; i < recentFileActions.size(); ++i) {
        QAction* action = recentFileActions.at(i);
        if (i < count) {
            // The text shows the number as access key and the bare file name, such as "&1
            // name.abc". The full path travels in the action's data, where Action_OpenMRU reads
            // it.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files.at(i)).fileName()));
            action->setData(files.at(i));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    if (recentFileSeparator)
        recentFileSeparator->setVisible(count > 0);
}

// The default asks nothing: it lets the close go on without saving. A window with changes to lose
// overrides it.
bool CCmnMainWindowEx::QuerySaveChanges(bool* save)
{
    *save = false;
    return true;
}

void CCmnMainWindowEx::OpenExistingDocument()
{
    if (openAction)
        Action_App_FileOpen_Triggered();
}

// Writes only under the document extension; other names are handed to SaveAs, which calls back
// with the name chosen. For the extension "abc", "x.ABC" is saved, "x.txt" brings the message and
// then the dialog, and "x" goes straight to the dialog. DocumentSaved follows only a successful
// write.
bool CCmnMainWindowEx::SaveToFile(const QString& path, unsigned flags)
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    const QString suffix = LowerSuffix(path);
    if (!suffix.isEmpty() && suffix == info.documentExtension) {
        const bool saved = SaveDocument(path);
        if (saved)
            DocumentSaved(path);
        return saved;
    }
    if (!(flags & kSaveNoExtensionMessage) && !suffix.isEmpty()) {
        const QString text = tr("<p>You must use the file extension '%1' when saving.</p>");
        ShowMessageDontAskAgain(false, this, info.applicationName, text.arg(info.documentExtension), nullptr);
    }
    return SaveAs();
}

bool CCmnMainWindowEx::SaveAs()
{
    // With nothing open there is nothing to save, which counts as success so that a caller can
    // carry on.
    if (!IsDocumentOpen())
        return true;
    if (RefusedWhileBusy())
        return false;
    QString name = AskSaveFileName();
    if (name.isEmpty())
        return false;
    // The name "tree" becomes "tree.abc", a file the dialog may not have asked about, so its
    // existence is checked after the extension is added. Any answer but Yes starts again with the
    // file dialog.
    if (CmnFileSuffix(name).isEmpty()) {
        name += QLatin1Char('.') + CmnGetAppInfo()->documentExtension;
        // A platform dialog that ignores the default suffix asked about the name as typed, if at all.
        if (QFileInfo::exists(name)
            && CmnAskYesNo(true, this, ApplicationName(),
                           tr("<p>%1 already exists.</p><p>Do you want to replace it?</p>")
                               .arg(QFileInfo(name).fileName().toHtmlEscaped()),
                           nullptr)
                   != QMessageBox::Yes)
            return SaveAs();
    }
    // Flag 0 keeps the message on, so a user who typed another extension learns why the dialog
    // comes back.
    return SaveToFile(name, 0);
}

bool CCmnMainWindowEx::CanCloseDocument()
{
    if (!IsDocumentOpen())
        return true;
    bool save = false;
    if (!QuerySaveChanges(&save))
        return false;
    // The path may be empty or that of an imported file. The user did not pick that name for
    // saving, so the extension message is left out and SaveAs asks directly. A cancelled or failed
    // save returns false and keeps the document open.
    if (save)
        return SaveToFile(documentPath, kSaveNoExtensionMessage);
    // Reached when the user declines to save or there is nothing to save. An override of
    // DocumentSaved must therefore not take the call as proof that a file was written.
    DocumentSaved(documentPath);
    return true;
}

// Reads IsDocumentOpen at the moment of the call, so it has to run after a document has been
// opened or closed, not before.
void CCmnMainWindowEx::UpdateDocumentActions()
{
    const bool open = IsDocumentOpen();
    if (closeAction)
        closeAction->setEnabled(open);
    if (saveAction)
        saveAction->setEnabled(open);
    if (saveAsAction)
        saveAsAction->setEnabled(open);
    for (const QList<QAction*>& list : documentActions) {
        for (QAction* action : list)
            action->setEnabled(open);
    }
}

QString CCmnMainWindowEx::AskOpenFileName()
{
    return QFileDialog::getOpenFileName(this, openCaption, QString(), openFilter);
}

QString CCmnMainWindowEx::AskSaveFileName()
{
    // The dialog adds the suffix of the document filter before it asks about overwriting, so a name typed
    // without the extension cannot replace an existing document unasked.
    CmnSaveFileQuestion question;
    question.kind = QStringLiteral("Document");
    question.caption = saveCaption;
    // Qt separates filters with two semicolons: "A (*.a);;B (*.b)" becomes two entries.
    question.filters = saveFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    question.proposedName = ProposedSaveName();
    question.proposedFolderFirst = true;
    QString name;
    return CmnAskSaveFileName(this, question, &name) ? name : QString();
}

QString CCmnMainWindowEx::ProposedSaveName() const
{
    // A sample's resource path is no folder to save in.
    if (!documentPath.isEmpty() && !documentPath.startsWith(QLatin1Char(':')))
        return documentPath;
    // A document shown as "Sample" with the extension "abc" is proposed as "Sample.abc".
    return documentTitle.isEmpty() ? QString() : documentTitle + QLatin1Char('.') + CmnGetAppInfo()->documentExtension;
}

QString CCmnMainWindowEx::AboutText() const
{
    const CmnAppInfo& info = *CmnGetAppInfo();
    return tr("<p><b>%1</b> version %2</p><p>Build date %3</p><p>Copyright &copy; %4 %5</p><p>%6</p>")
        .arg(info.applicationName, info.fullVersion, info.buildDate, QString::number(info.firstYear),
             info.organisationName, info.webAddress);
}

bool CCmnMainWindowEx::event(QEvent* event)
{
    return CmnHandleWhatsThisClicked(event) || CCmnMainWindow::event(event);
}

// The busy check comes first, so that no question about saving opens over a running operation.
// Geometry and layout are stored only once the close is certain.
void CCmnMainWindowEx::closeEvent(QCloseEvent* event)
{
    // Also without a document open, when nothing asks whether to close one: the window would close, and the
    // application quit, under the running operation.
    if (RefusedWhileBusy() || !CanCloseDocument()) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    // Qt stores this version number with the state and refuses to restore a state under a
    // different one; RestoreWindowState passes 0 as well.
    settings.setValue(kWindowStateKey, saveState(0));
    event->accept();
}

// Qt delivers no drop to a window that has not accepted the drag, so a first item that is not a
// local file is turned away here.
void CCmnMainWindowEx::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

// Only the first file is opened; further files in the same drop are ignored.
void CCmnMainWindowEx::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    Slot_FileName_Dropped(urls.first().toLocalFile());
}

void CCmnMainWindowEx::Action_App_FileNew_Triggered()
{
    NewDocument();
}

void CCmnMainWindowEx::Slot_FileName_Dropped(const QString& path)
{
    OpenDocument(path, 0);
}

void CCmnMainWindowEx::Action_App_FileOpen_Triggered()
{
    if (RefusedWhileBusy())
        return;
    const QString path = AskOpenFileName();
    if (!path.isEmpty())
        OpenDocument(path, 0);
}

// Unsaved changes are not asked about at this point, so a CloseDocument override that could lose
// them has to call CanCloseDocument first.
void CCmnMainWindowEx::Action_App_CloseFile_Triggered()
{
    CloseDocument();
}

void CCmnMainWindowEx::Action_App_SaveFile_Triggered()
{
    if (!IsDocumentOpen())
        return;
    // A simulated, imported or sample document has no file of its own yet: Save asks for one.
    if (!documentPath.isEmpty() && documentSuffix == CmnGetAppInfo()->documentExtension)
        SaveToFile(documentPath, 0);
    else
        SaveAs();
}

void CCmnMainWindowEx::Action_App_SaveAsFile_Triggered()
{
    SaveAs();
}

// sender() is set only while a signal is being delivered, so calling this slot directly does
// nothing.
void CCmnMainWindowEx::Action_OpenMRU()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        OpenDocument(action->data().toString(), 0);
}

void CCmnMainWindowEx::Action_App_About_Triggered()
{
    if (RefusedWhileBusy())
        return;
    QMessageBox::about(this, tr("About %1").arg(ApplicationName()), AboutText());
}

void CCmnMainWindowEx::Action_App_HelpIndex_Triggered()
{
    CmnShowHelpPage(CmnHelpContentsPage());
}

// The page names in this and the following help slots must match those tested in the constructor,
// which creates each optional action only if its page exists. The slots themselves repeat no such
// test.
void CCmnMainWindowEx::Action_App_HelpFAQ_Triggered()
{
    CmnShowHelpPage(QStringLiteral("faq.html"));
}

void CCmnMainWindowEx::Action_App_HelpUserGuidePDF_Triggered()
{
    CmnShowUserGuide();
}

void CCmnMainWindowEx::Action_App_HelpSupport_Triggered()
{
    CmnShowHelpPage(QStringLiteral("support.html"));
}

void CCmnMainWindowEx::Action_App_HelpReleaseNotes_Triggered()
{
    CmnShowHelpPage(QStringLiteral("releasenotes.html"));
}

void CCmnMainWindowEx::Action_App_HelpRevisionHistory_Triggered()
{
    CmnShowHelpPage(QStringLiteral("revisionhistory.html"));
}
