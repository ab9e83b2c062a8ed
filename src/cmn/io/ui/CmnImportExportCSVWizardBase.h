#pragma once

#include "CmnAutomaticOrCustomValue.h"
#include "CmnCsvFormat.h"
#include "CmnTextEncoding.h"
#include "CmnWizardEx.h"

// Option flags of the CSV wizards' pages (one word shared with CCmnAutomaticOrCustomPanel's chooser
// styles 1 and 4).
enum ECmnCSVPanelFlags : quint32
{
    CmnCSVPanelImport = 1,       // wording of the header check box; the chooser is a checkable group box
    CmnCSVPanelExport = 2,
    CmnCSVPanelRadioChooser = 4, // "Automatic" / "Custom" radio buttons
    CmnCSVPanelComment = 8,      // show the comment row
    CmnCSVPanelStripSpaces = 16, // show the strip-spaces row
};

// What the import and export CSV wizards share: the encoding and CSV format choices, the data file they
// are run for, the companion settings "showwizard", "textencoding" and "csvformat", and the custom values
// remembered per file in the file-specific settings.
class CCmnImportExportCSVWizardBase : public CCmnWizardEx
{
    Q_OBJECT
public:
    CCmnImportExportCSVWizardBase(const QString& fileName, QWidget* parent, Qt::WindowFlags flags);

    // Takes the custom values remembered for the file where nothing has set them yet, runs the wizard and,
    // when it is accepted, remembers the custom values in force for the file. Returns the dialog result.
    int ExecWithStoredSettings();

    bool showWizard = true;
    QString dataFileName;
    CmnAutomaticOrCustomValue<CmnTextEncoding> encodingChoice;
    CmnAutomaticOrCustomValue<CmnCsvFormat> formatChoice;

protected:
    // "showwizard": a non-empty value sets the show-wizard flag to (value != 0).
    void ApplySettings() override;
    // "textencoding" and "csvformat" values that parse become the custom values and are put in force;
    // with keepFollowing a value remembered for the file still replaces them.
    void ApplyChoiceSettings(bool keepFollowing);
};
