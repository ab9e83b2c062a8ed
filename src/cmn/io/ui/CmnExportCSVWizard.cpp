/*
 * Tags both page flag words as export and lets companion settings preset the choices without
 * shutting out values remembered for the data file.
 */
#include "CmnExportCSVWizard.h"

#include "CmnCSVWizardPages.h"

CCmnExportCSVWizard::CCmnExportCSVWizard(const QString& fileName, quint32 encodingPageFlags, quint32 formatPageFlags,
                                         QWidget* parent, Qt::WindowFlags flags)
    : CCmnImportExportCSVWizardBase(fileName, parent, flags)
{
    setWindowTitle(QStringLiteral("Export CSV"));
    encodingPage = new CCmnExportTextEncodingPage(encodingPageFlags | CmnCSVPanelExport, this);
    formatPage = new CCmnExportCSVFormatPage(formatPageFlags | CmnCSVPanelExport, this);
    AddTrackedPage(encodingPage);
    AddTrackedPage(formatPage);
}

void CCmnExportCSVWizard::ApplySettings()
{
    // True leaves customFollowsAutomatic as it was, which TakeStoredValue checks first.
    ApplyChoiceSettings(true);
    CCmnImportExportCSVWizardBase::ApplySettings();
}
