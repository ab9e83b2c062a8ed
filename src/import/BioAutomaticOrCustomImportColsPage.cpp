/*
 * A wizard page that builds the column panel in its own layout and hands it the caller's choice by
 * pointer, so that the panel edits that choice in place. Saving the original data copies the
 * choice, and restoring writes the copy back over it.
 */
#include "BioAutomaticOrCustomImportColsPage.h"

#include "BioAutomaticOrCustomImportColsPanel.h"
#include "CmnAppInfo.h"

#include <QBoxLayout>

CBioAutomaticOrCustomImportColsPage::CBioAutomaticOrCustomImportColsPage(ImportColumnChoice* choice,
                                                                         const QStringList* headerFields,
                                                                         const QList<QStringList>* sampleRows,
                                                                         QWidget* wizard)
    : CCmnWizardPanelPage(wizard), choice(choice)
{
    setTitle(QStringLiteral("Columns"));
    const QString help = QStringLiteral("CBioAutomaticOrCustomImportColsPage.html");
    SetHelpPageName(help);
    const QString description =
        QStringLiteral("<p>%1 has deduced the input columns as shown below. If you need to make changes, click "
                       "<b>Customize</b>. Note the input columns must match the structure of your import file.</p>")
            .arg(CmnGetAppInfo()->applicationName);
    panel.reset(new CBioAutomaticOrCustomImportColsPanel(description, help, choice, headerFields, sampleRows,
                                                         MainLayout(), this));
    FinishLayout();
}

void CBioAutomaticOrCustomImportColsPage::SaveOriginalData()
{
    // The copy takes in the automatic and custom specs as well as the flag between them, so
    // restoring also undoes a new deduction.
    backup = *choice;
}

void CBioAutomaticOrCustomImportColsPage::RestoreOriginalData()
{
    *choice = backup;
}

CBioAutomaticOrCustomImportColsPanel* CBioAutomaticOrCustomImportColsPage::Panel() const
{
    // The constructor puts an object of this type into the panel pointer, which the cast relies
    // on.
    return static_cast<CBioAutomaticOrCustomImportColsPanel*>(panel.data());
}
