#include "MainWindow.h"
#include "PreferencesDialog.h"

#include "CmnProgressDialog.h"
#include "DocumentFile.h"
#include "RecordSet.h"

#include <QScopedValueRollback>

void CMainWindow::Action_App_Preferences_Triggered()
{
    if (RefusedWhileBusy())
        return;
    CPreferencesDialog dialog(this);
    if (const CmnAppSettings* appSettings = CmnGetAppSettings())
        dialog.appSettings = *appSettings;
    if (const SystemSettings* systemSettings = SystemSettings::Instance())
        dialog.systemSettings = *systemSettings;
    dialog.terminology = GlobalTerminology();
    dialog.preferences = preferences;
    if (dialog.Run() != QDialog::Accepted)
        return;

    // The work threads read the results cache size, the terminology words and the label styles: they stop before
    // any of them changes. Meanwhile the window goes on, but nothing may start them again.
    const QScopedValueRollback<bool> operation(documentOperation, true);
    if (const QSharedPointer<CRecordSet> stopped = recordSet) {
        CCmnProgressDialog progress(this);
        progress.InitModalNoCancel(tr("Applying Preferences"));
        CDocumentProgressDialog stopping(&progress);
        StopWorkThreadsUnderProgress(*stopped, &stopping);
    }
    // Without threads this costs nothing; it makes sure of any record set the events may have installed.
    if (recordSet)
        recordSet->StopWorkThreads();
    CmnSetAppSettings(dialog.appSettings);
    SystemSettings::SetInstance(dialog.systemSettings.workerThreadCount, dialog.systemSettings.resultsCacheSize);
    SetGlobalTerminology(dialog.terminology);
    preferences = dialog.preferences;
    ApplyPreferencesToPanes();
    // The new thread count takes effect here; the document stays modified as it was and no work is added.
    if (recordSet)
        recordSet->StartWorkThreads(false, false, nullptr);
}
