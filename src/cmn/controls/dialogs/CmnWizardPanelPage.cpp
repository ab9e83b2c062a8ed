/*
 * Hands the page contract on to the hosted panel; without a panel the exchange still succeeds,
 * there is no help, and the focus stays where it is.
 */
#include "CmnWizardPanelPage.h"

#include "CmnPanel.h"

bool CCmnWizardPanelPage::ExchangeData(CCmnDataExchange& dx)
{
    if (panel && !panel->ExchangeData(dx))
        return false;
    return FinishExchange(dx);
}

bool CCmnWizardPanelPage::HasHelp() const
{
    return panel && panel->HasHelp();
}

void CCmnWizardPanelPage::ShowHelp(QWidget* parent)
{
    if (panel)
        panel->ShowHelp(parent);
}

void CCmnWizardPanelPage::SetInitialFocus()
{
    if (panel)
        panel->SetInitialFocus();
}
