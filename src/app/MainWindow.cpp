#include "MainWindow.h"

#include "CmnAccelerators.h"
#include "CmnAppInfo.h"
#include "CmnBusyCursor.h"
#include "CmnFileUtils.h"
#include "CmnInbuiltSampleSelectDialog.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "CmnSettingsGroup.h"
#include "DocumentFile.h"
#include "RecordSet.h"

#include <QAction>
#include <QIcon>
#include <QMenuBar>
#include <QStatusBar>

namespace {

const QString kSampleFolder = QStringLiteral(":/inbuiltsample");

// Runs a document read or write under the modal progress dialog with phase numbering.
template <typename Operation>
QString RunDocumentOperation(const QString& title, Operation operation)
{
    CCmnBusyCursorGuard busy;
    CCmnProgressDialog dialog;
    dialog.InitModal(title);
    dialog.EnablePhaseNumbering();
    CDocumentProgressDialog progress(&dialog);
    return operation(&progress);
}

} // namespace

CMainWindow::CMainWindow()
{
    setWindowIcon(QIcon(CmnGetAppInfo()->iconPath));
    LoadWindowSettings();
    documentSettings = defaultDocumentSettings;

    CreateOpenAction(tr("&Open..."), tr("Open a pedigree file or import a text/CSV file"), tr("Open File"),
                     QString());
    examplesAction = new QAction(tr("Examples..."), this);
    examplesAction->setStatusTip(tr("Load various example (inbuilt) pedigrees"));
    connect(examplesAction, &QAction::triggered, this, &CMainWindow::Action_App_ImportInternalFile_Triggered);
    AddFileAction(examplesAction, tr("Open a sample (inbuilt) pedigree file"));
    CreateCloseAction(tr("Close..."), tr("Close document"));
    CreateSaveActions(tr("Save..."), tr("Save pedigree file"), tr("Save As..."), tr("Save pedigree as a new file"),
                      tr("Save As File"), QString());

    FinishFileMenu();
    RestoreWindowState();
    CreateMessagesDock();
    BuildHelpMenu();
    statusBar()->showMessage(tr("Ready"));
    SetDocumentFile(QString());
    UpdateDocumentActions();
    AssignMenuAccelerators(menuBar());
}

void CMainWindow::ExchangeMainWindowSettings(bool save)
{
    const CCmnSettingsGroup root(save);
    // The listing panes' groups ("mainpane/...") follow these once the panes exist.
    ExchangePreferenceSettings(&preferences, root.Child(PreferenceSettingsGroupName()),
                               PreferenceAndHighlightSettings());
    ExchangeDefaultDocumentSettings(&defaultDocumentSettings, root.Child(QStringLiteral("defaultdocumentsettings")),
                                    DocumentSettings());
    ExchangeSimulationSettings(&simulationSettings, root.Child(QStringLiteral("simulationsettings")),
                               SimulationSettings());
}

void CMainWindow::LoadWindowSettings()
{
    ExchangeMainWindowSettings(false);
}

void CMainWindow::SaveWindowSettings()
{
    ExchangeMainWindowSettings(true);
}

void CMainWindow::ShowWarning(const QString& text)
{
    ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName, text, nullptr);
}

bool CMainWindow::OpenDocument(const QString& path, unsigned flags)
{
    if (!CanCloseDocument())
        return false;
    const bool sample = flags & kOpenSample;
    const QString shownName = sample ? tr("Example") : path;
    if (CmnFileSuffix(path).toLower() != CmnGetAppInfo()->documentExtension) {
        ShowWarning(tr("<p>%1</p><p>Importing pedigrees from text files is not available in this version.</p>")
                        .arg(shownName.toHtmlEscaped()));
        return false;
    }

    auto loaded = QSharedPointer<CRecordSet>::create();
    CViewSettingsHash viewSettings;
    const QString result = RunDocumentOperation(tr("Loading"), [&](CDocumentProgress* progress) {
        return LoadDocumentFile(*loaded, progress, path, &viewSettings);
    });
    if (!result.isEmpty()) {
        // The open document, if any, stays as it was.
        ShowWarning(tr("<p>%1</p><p>%2</p>").arg(shownName.toHtmlEscaped(), result.toHtmlEscaped()));
        return false;
    }
    DocumentSettings settings = defaultDocumentSettings;
    if (!LoadDocumentViewSettings(&settings, viewSettings, loaded.data()))
        settings = defaultDocumentSettings;

    recordSet = loaded;
    documentSettings = settings;
    if (sample) {
        SetDocumentFile(QString(), shownName);
    } else {
        SetDocumentFile(path);
        AddToRecentFiles(path);
    }
    ClearMessages();
    UpdateDocumentActions();
    recordSet->StartWorkThreads(true, false, nullptr);
    return true;
}

void CMainWindow::CloseDocument()
{
    if (!CanCloseDocument())
        return;
    recordSet.reset();
    documentSettings = defaultDocumentSettings;
    SetDocumentFile(QString());
    UpdateDocumentActions();
}

bool CMainWindow::SaveDocument(const QString& path)
{
    if (!recordSet)
        return true;
    const QString result = RunDocumentOperation(tr("Saving"), [&](CDocumentProgress* progress) {
        return SaveDocumentFile(*recordSet, progress, path, SaveDocumentViewSettings(documentSettings));
    });
    if (!result.isEmpty()) {
        ShowWarning(tr("<p>%1</p><p>%2</p>").arg(path.toHtmlEscaped(), result.toHtmlEscaped()));
        return false;
    }
    recordSet->SetModified(false);
    SetDocumentFile(path);
    AddToRecentFiles(path);
    UpdateDocumentActions();
    return true;
}

bool CMainWindow::QuerySaveChanges(bool* save)
{
    *save = false;
    if (!recordSet || !recordSet->IsModified())
        return true;
    const int answer = CmnAskYesNoCancel(0, this, CmnGetAppInfo()->applicationName,
                                         tr("<p>You have changed the document settings.</p>"
                                            "<p>Do you want to save these changes?</p>"),
                                         nullptr);
    if (answer == QMessageBox::Cancel)
        return false;
    *save = answer == QMessageBox::Yes;
    return true;
}

void CMainWindow::Action_App_ImportInternalFile_Triggered()
{
    CCmnInbuiltSampleSelectDialog dialog(kSampleFolder, this);
    if (dialog.Exec() == QDialog::Accepted && !dialog.SelectedFilePath().isEmpty())
        OpenDocument(dialog.SelectedFilePath(), kOpenSample);
}

QString CMainWindow::AboutText() const
{
    return CCmnMainWindowEx::AboutText()
           + tr("<p>Pedigree analysis for breeders: ancestries, relationships, inbreeding, founder "
                "contributions and mate recommendations.</p>");
}
