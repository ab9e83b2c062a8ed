/*
 * Carries an edit of the document settings from the dialog into the program. Without an open
 * document, an accepted edit goes into the default settings and nothing is computed. With one
 * open, the edited copy is compared block by block with the document's settings, and the
 * differences become a list of tasks plus two flags. RecomputeDocument then stops the work
 * threads, installs the settings, queues the tasks, brings the panes up to date and starts the
 * threads again; that order matters because the threads and panes share the record set.
 */
#include "MainWindow.h"

#include "DocumentSettingsDialog.h"
#include "DocumentSettingsRecompute.h"
#include "MainWindowPanes.h"

#include "CmnAppInfo.h"
#include "CmnBusyCursor.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "DocumentFile.h"
#include "RecordSet.h"

#include <QScopedValueRollback>

void CMainWindow::Action_App_DocumentSettings_Triggered()
{
    if (RefusedWhileBusy())
        return;
    if (!recordSet) {
        ShowMessageDontAskAgain(false, this, CmnGetAppInfo()->applicationName,
                                tr("There is no pedigree document open. Changing the document settings will alter "
                                   "the <b>default</b> settings when you import or simulate a new pedigree."),
                                nullptr);
        DocumentSettings edited = defaultDocumentSettings;
        // Takes over just the blocks the dialog edits, so the view state held in the defaults
        // keeps its values.
        if (EditDocumentSettings(&edited, defaultDocumentSettings))
            CopyEditableDocumentSettings(&defaultDocumentSettings, edited);
        return;
    }
    DocumentSettings edited = documentSettings;
    if (EditDocumentSettings(&edited, defaultDocumentSettings))
        ApplyEditedDocumentSettings(edited);
}

// Returns true when the dialog was accepted. On any other outcome *current is left as it was, so
// callers can pass a scratch copy and drop it.
bool CMainWindow::EditDocumentSettings(DocumentSettings* current, const DocumentSettings& defaults)
{
    CDocumentSettingsDialog dialog(recordSet, this);
    dialog.current = *current;
    dialog.defaults = defaults;
    if (dialog.Exec() != QDialog::Accepted)
        return false;
    *current = dialog.current;
    return true;
}

// Returns false when no document is open or when nothing differs, in which case no thread is
// stopped and the document is not marked modified.
bool CMainWindow::ApplyEditedDocumentSettings(const DocumentSettings& edited)
{
    if (!recordSet)
        return false;
    const CCmnBusyCursorGuard busy;
    // Starts from the document's own settings and takes over the blocks that differ, so whatever
    // the dialog does not edit comes from the document and not from the edited copy.
    DocumentSettings settings = documentSettings;
    bool changed = false;
    bool recomputeAll = false;
    bool dropCache = false;
    CRecordCodePairs recompute;
    // Compared in their stored forms, as the document keeps them.
    for (quint32 DocumentSettings::*mask : {&DocumentSettings::mainListRoles, &DocumentSettings::associatedRecordsRoles,
                                            &DocumentSettings::statsRoles, &DocumentSettings::tooltipRoles}) {
        // A changed role mask adds no task and sets neither flag; it still leads to
        // RecomputeDocument, through which the panes receive the new mask.
        if (SaveMainListSettings(edited.*mask) != SaveMainListSettings(settings.*mask)) {
            changed = true;
            settings.*mask = edited.*mask;
        }
    }
    if (SaveGeneralDocumentSettings(edited.general) != SaveGeneralDocumentSettings(settings.general)) {
        changed = true;
        // Must run before the assignment below, since it compares the edited values with the old
        // ones. A change of InbreedingGens alone, for example, gives one family pedigree pair and
        // three pairs per ancestor task, with both flags still false.
        recompute += ListRecomputeForGeneralSettings(edited.general, settings.general, &recomputeAll, &dropCache);
        settings.general = edited.general;
    }
    if (edited.matingValues != settings.matingValues) {
        changed = true;
        // The flag is set here and not cleared, so a cache drop asked for by the general settings
        // survives this call.
        recompute += ListRecomputeForMatingValues(edited.matingValues, settings.matingValues, &dropCache);
        settings.matingValues = edited.matingValues;
    }
    if (!changed)
        return false;
    RecomputeDocument(settings, recompute, recomputeAll, dropCache);
    return true;
}

void CMainWindow::RecomputeDocument(const DocumentSettings& settings, const CRecordCodePairs& recompute,
                                    bool recomputeAll, bool dropCache)
{
    if (!recordSet) {
        documentSettings = settings;
        return;
    }
    // Closing, saving, another document or a statistics rebuild wait until the panes have the new settings.
    const QScopedValueRollback<bool> operation(documentOperation, true);
    const CCmnBusyCursorGuard busy;
    CCmnProgressDialog progress(this);
    progress.InitModal(tr("Adjusting"));
    progress.EnablePhaseNumbering();
    recordSet->SetModified(true);
    // The record set stays whatever the events do while its threads reach their stops.
    const QSharedPointer<CRecordSet> adjusted = recordSet;
    {
        // Lives in its own block so that it is gone before the same progress dialog is used for
        // queueing and for the panes.
        CDocumentProgressDialog stopping(&progress);
        StopWorkThreadsUnderProgress(*adjusted, &stopping);
    }
    // Replaced once the threads have stopped, and before the loops below hand this member to the
    // panes.
    documentSettings = settings;
    QueueDocumentTasks(&progress, recomputeAll, dropCache, recompute, true);
    CMainWindowRecordListingPane* individuals = ListingPaneOfType(RecordTypeIndividual);
    // Without a pane listing individuals, the statistics are rebuilt with an empty tagged set.
    const CCmnBitArray tagged = individuals ? individuals->TaggedSet() : CCmnBitArray();
    for (CMainWindowPane* pane : qAsConst(panes))
        pane->RebuildStats(documentSettings, tagged, &progress);
    // Every pane has just rebuilt its statistics, so a rebuild still waiting from earlier has
    // nothing left to do.
    statsRebuildPending = false;
    // The panes' widgets withdraw their requests and ask again before the missing property work of every record is
    // queued: each withdrawal walks the queue, which held the window for half a second at a million animals.
    for (CMainWindowPane* pane : qAsConst(panes))
        pane->ApplyDocumentSettings(&progress, documentSettings);
    recordSet->StartWorkThreads(false, true, &progress);
    EnableTabsByPanes(true);
    if (QWidget* page = tabWidget->currentWidget())
        page->update();
    UpdateDocumentActions();
}
