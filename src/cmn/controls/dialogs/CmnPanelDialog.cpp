/*
 * Forwards data exchange, help and initial focus to the hosted panel; without a panel the exchange
 * still succeeds and the rest does nothing.
 */
#include "CmnPanelDialog.h"

#include "CmnPanel.h"

CCmnPanelDialog::CCmnPanelDialog(QWidget* parent) : CCmnDialogEx(parent) {}

void CCmnPanelDialog::SetPanel(const QSharedPointer<CCmnPanel>& newPanel)
{
    panel = newPanel;
    if (HasHelp())
        SetHelpButtonWanted(true);
    // The panel needs its What's-This texts by now. Qt hides a visible window whose flags change.
    if (panel && panel->HasWhatsThisTexts())
        setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
}

bool CCmnPanelDialog::ExchangeData(CCmnDataExchange& dx)
{
    if (panel && !panel->ExchangeData(dx))
        return false;
    return FinishExchange(dx);
}

bool CCmnPanelDialog::HasHelp() const
{
    return panel && panel->HasHelp();
}

void CCmnPanelDialog::ShowHelp(QWidget* parent)
{
    if (panel)
        panel->ShowHelp(parent);
}

void CCmnPanelDialog::SetInitialFocus()
{
    if (panel)
        panel->SetInitialFocus();
}
