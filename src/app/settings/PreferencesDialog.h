#pragma once

#include "CmnAppSettings.h"
#include "CmnOptionsDialog.h"
#include "PreferenceSettings.h"
#include "SystemSettings.h"
#include "Terminology.h"

#include <functional>

class CBioTerminologySettingsTab;
class CPreferenceGeneralSettingsTab;
class CPreferenceHighlightSettingsTab;
class CSystemSettingsTab;

// The program's preferences: the "General", "Highlighting", "Terminology" and "System" tabs over current copies
// of the four records, which the caller fills before Run and reads back after it was accepted. "Reset All"
// replaces every current copy by its default and closes the dialog as accepted.
class CPreferencesDialog : public CCmnOptionsDialog
{
    Q_OBJECT
public:
    // Runs in place of the modal dialog while set (tests and benchmarks): it edits the current copies and
    // returns the dialog's result.
    using RunHook = std::function<int(CPreferencesDialog& dialog)>;
    static void SetRunHook(const RunHook& hook);

    explicit CPreferencesDialog(QWidget* parent = nullptr);

    // The hook's result while one is set, else Exec's.
    int Run();

    PreferenceAndHighlightSettings preferences;
    CmnAppSettings appSettings;
    BioTerminologySettings terminology;
    SystemSettings systemSettings;

    // The built-in records that "Reset All" restores.
    const PreferenceAndHighlightSettings defaultPreferences;
    const CmnAppSettings defaultAppSettings;
    const BioTerminologySettings defaultTerminology;
    const SystemSettings defaultSystemSettings;

    CPreferenceGeneralSettingsTab* GeneralTab() const { return generalTab; }
    CPreferenceHighlightSettingsTab* HighlightTab() const { return highlightTab; }
    CBioTerminologySettingsTab* TerminologyTab() const { return terminologyTab; }
    CSystemSettingsTab* SystemTab() const { return systemTab; }

protected:
    void ResetToDefaults() override;

private:
    CPreferenceGeneralSettingsTab* generalTab;
    CPreferenceHighlightSettingsTab* highlightTab;
    CBioTerminologySettingsTab* terminologyTab;
    CSystemSettingsTab* systemTab;
};
