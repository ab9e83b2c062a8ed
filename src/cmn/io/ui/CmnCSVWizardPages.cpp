/*
 * Builds the encoding and column format pages of the CSV import and export wizards. Each
 * constructor gives the base class the address of a choice stored in the wizard, creates the panel
 * that edits this same choice in the page's main layout, and then finishes the layout. The base
 * class backs up and restores the choice through that address, so page and panel must refer to the
 * same one.
 */
#include "CmnCSVWizardPages.h"

#include "CmnAppInfo.h"
#include "CmnCSVWizardPanels.h"
#include "CmnExportCSVWizard.h"
#include "CmnImportCSVWizard.h"

#include <QBoxLayout>

namespace {

const char* const kNoChanges = "<p>NOTE: In most cases you need make no changes, just click <b>Next</b> to proceed.</p>";

QString WithAppName(const char* text)
{
    // The text needs a "%1" for the application name. The note is appended after the substitution,
    // so it is not searched for placeholders.
    return QString::fromLatin1(text).arg(CmnGetAppInfo()->applicationName) + QLatin1String(kNoChanges);
}

} // namespace

CCmnImportTextEncodingPage::CCmnImportTextEncodingPage(quint32 flags, CCmnImportCSVWizard* wizard)
    : TCmnAutomaticOrCustomValuePage(&wizard->encodingChoice, QStringLiteral("Character Encoding"), wizard)
{
    const QString help = QStringLiteral("CCmnImportTextEncodingPage.html");
    SetHelpPageName(help);
    // The panel takes the wizard itself rather than the choice, because it also calls the wizard
    // to deduce the encoding and to decode the sample.
    panel.reset(new CCmnImportTextEncodingPanel(
        WithAppName("<p>%1 has deduced the encoding of your input file as shown. If you need to alter these, "
                    "click <b>Customize</b>.</p>"),
        help, flags, wizard, MainLayout()));
    FinishLayout();
}

CCmnImportCSVFormatPage::CCmnImportCSVFormatPage(quint32 flags, CCmnImportCSVWizard* wizard)
    : TCmnAutomaticOrCustomValuePage(&wizard->formatChoice, QStringLiteral("Column Formatting"), wizard)
{
    const QString help = QStringLiteral("CCmnImportCSVFormatPage.html");
    SetHelpPageName(help);
    // As on the encoding page, the import panel reaches formatChoice through the wizard, which it
    // also asks to deduce the format and split the sample.
    panel.reset(new CCmnImportCSVFormatPanel(
        WithAppName("<p>%1 has deduced the column formatting of the input data as shown below. To use custom "
                    "settings instead, click <b>Customize</b> &amp; make changes.</p>"),
        help, flags, wizard, MainLayout()));
    FinishLayout();
}

CCmnExportTextEncodingPage::CCmnExportTextEncodingPage(quint32 flags, CCmnExportCSVWizard* wizard)
    : TCmnAutomaticOrCustomValuePage(&wizard->encodingChoice, QStringLiteral("Character Encoding"), wizard)
{
    const QString help = QStringLiteral("CCmnExportTextEncodingPage.html");
    SetHelpPageName(help);
    // Export has no input to deduce from, so the base panel is used directly with the address of
    // the choice.
    panel.reset(new CCmnImportExportTextEncodingBasePanel(
        QStringLiteral("<p>The <b>Character Encoding</b> controls the low-level format of the output file - "
                       "character set, line endings etc. If you need to alter these, click <b>Customize</b>.</p>")
            + QLatin1String(kNoChanges),
        help, flags, &wizard->encodingChoice, MainLayout()));
    FinishLayout();
}

CCmnExportCSVFormatPage::CCmnExportCSVFormatPage(quint32 flags, CCmnExportCSVWizard* wizard)
    : TCmnAutomaticOrCustomValuePage(&wizard->formatChoice, QStringLiteral("Column Formatting"), wizard)
{
    const QString help = QStringLiteral("CCmnExportCSVFormatPage.html");
    SetHelpPageName(help);
    // The description does not name the application, so the note is added here without
    // WithAppName.
    panel.reset(new CCmnImportExportCSVFormatBasePanel(
        QStringLiteral("<p>The <b>Column Formatting</b> controls how the columns of text in the output file are "
                       "structured. To use custom settings, click <b>Customize</b> &amp; make changes.</p>")
            + QLatin1String(kNoChanges),
        help, flags, &wizard->formatChoice, MainLayout()));
    FinishLayout();
}
