/*
 * Hands the dialog's own working copies to four tabs by address, so that what the tabs change is
 * what the caller reads back, and lets a process-wide hook stand in for the modal loop.
 */
#include "PreferencesDialog.h"

#include "BioTerminologySettingsTab.h"
#include "PreferenceGeneralSettingsTab.h"
#include "PreferenceHighlightSettingsTab.h"
#include "SystemSettingsTab.h"

namespace {

CPreferencesDialog::RunHook& Hook()
{
    static CPreferencesDialog::RunHook hook;
    return hook;
}

} // namespace

void CPreferencesDialog::SetRunHook(const RunHook& hook)
{
    Hook() = hook;
}

// The records are declared before the tab pointers, so they already exist when their addresses are
// taken here.
CPreferencesDialog::CPreferencesDialog(QWidget* parent)
    : CCmnOptionsDialog(parent),
      generalTab(new CPreferenceGeneralSettingsTab(&preferences.preferences)),
      highlightTab(new CPreferenceHighlightSettingsTab(&preferences.highlights)),
      terminologyTab(new CBioTerminologySettingsTab(&terminology)),
      systemTab(new CSystemSettingsTab(&systemSettings, &appSettings))
{
    AddTab(generalTab, tr("General"));
    AddTab(highlightTab, tr("Highlighting"));
    AddTab(terminologyTab, tr("Terminology"));
    AddTab(systemTab, tr("System"));
}

int CPreferencesDialog::Run()
{
    const RunHook& hook = Hook();
    return hook ? hook(*this) : Exec();
}

void CPreferencesDialog::ResetToDefaults()
{
    // Assigned in place, because the system tab, for one, keeps pointers to these members.
    preferences = defaultPreferences;
    appSettings = defaultAppSettings;
    terminology = defaultTerminology;
    systemSettings = defaultSystemSettings;
}
