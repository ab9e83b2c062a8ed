/*
 * Manages tabs that are added first and built later. Exec builds the dialog once but loads the
 * tabs on each call, chooses the initial tab and then enters the modal loop. Ok comes back through
 * accept, which saves the tabs and closes only if all succeed. The signals lock separates tab
 * changes made by this setup from those of the user, and only the latter activate a tab.
 */
#include "CmnTabDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnTab.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QPushButton>

CCmnTabDialog::CCmnTabDialog(QWidget* parent, Qt::WindowFlags flags)
    : CCmnDialog(parent, flags), tabWidget(new CCmnTabWidget(this))
{
    tabWidget->setUsesScrollButtons(false);
}

void CCmnTabDialog::AddTab(CCmnTab* tab, const QString& label)
{
    tabs.append(tab);
    tabWidget->addTab(tab, label);
}

void CCmnTabDialog::SetCurrentTab(QWidget* tab)
{
    if (tab && tabWidget->indexOf(tab) >= 0)
        tabWidget->setCurrentWidget(tab);
}

CCmnTab* CCmnTabDialog::CurrentTab() const
{
    const int index = tabWidget->currentIndex();
    return index >= 0 ? qobject_cast<CCmnTab*>(tabWidget->widget(index)) : nullptr;
}

bool CCmnTabDialog::ExchangeAllTabs(bool save)
{
    // Stops at the first failure, so tabs before it have already exchanged their data and those
    // after it have not.
    for (CCmnTab* tab : tabs) {
        CCmnDataExchange dx(save, this, tab);
        if (!tab->ExchangeData(dx))
            return false;
    }
    return true;
}

void CCmnTabDialog::BuildDialog()
{
    if (buttonBox)
        return; // built by an earlier Exec
    bool helpWanted = false;
    for (CCmnTab* tab : tabs) {
        // Built before it is asked for help, so a help page named in BuildTab still counts. One
        // tab with help is enough for the button.
        tab->BuildTab();
        helpWanted = tab->HasHelp() || helpWanted;
    }
    auto* layout = new QVBoxLayout;
    layout->addWidget(tabWidget);
    AddWidgetsBeforeButtons(layout);
    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (helpWanted)
        buttons |= QDialogButtonBox::Help;
    buttonBox = new CCmnDialogButtonBox(buttons, Qt::Horizontal);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &CCmnTabDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &CCmnTabDialog::reject);
    connect(buttonBox, &QDialogButtonBox::helpRequested, this, &CCmnTabDialog::Slot_HelpRequested);
    // Connected only now: tabs added before the dialog is built are not "activated".
    connect(tabWidget, &QTabWidget::currentChanged, this, &CCmnTabDialog::Slot_currentChanged_TabWidget);
    layout->addWidget(buttonBox);
    AddWidgetsAfterButtons(layout);
    setLayout(layout);
    CmnOrderTabChain(this);
    UpdateHelpButton();
}

void CCmnTabDialog::UpdateHelpButton()
{
    if (!buttonBox)
        return;
    // The button is missing when no tab had help at build time.
    if (QPushButton* help = buttonBox->button(QDialogButtonBox::Help)) {
        const CCmnTab* tab = CurrentTab();
        help->setEnabled(tab && tab->HasHelp());
    }
}

int CCmnTabDialog::Exec()
{
    {
        // Held until the initial tab is chosen, so that selecting it does not run OnTabActivated.
        // It ends before the modal loop, where the user's tab changes must get through.
        CCmnSignalsLock lock(this);
        BuildDialog();
        ExchangeAllTabs(false);
        UpdateHelpButton();
        for (const CCmnTab* tab : qAsConst(tabs)) {
            if (tab->HasWhatsThisTexts()) {
                setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
                break;
            }
        }
        // A QPointer, so an initial tab deleted meanwhile reads as null and the index is used
        // instead.
        QWidget* chosen = initialTab;
        if (!chosen && initialTabIndex >= 0)
            chosen = tabWidget->widget(initialTabIndex);
        if (chosen) {
            SetCurrentTab(chosen);
            // The slot skips its focus step while signals are locked, so the initial tab gets its
            // focus here.
            if (CCmnTab* tab = qobject_cast<CCmnTab*>(chosen); tab && tabs.contains(tab))
                tab->SetInitialFocus();
        }
    }
    return CmnExecModal(this);
}

void CCmnTabDialog::accept()
{
    if (ExchangeAllTabs(true))
        QDialog::accept();
}

void CCmnTabDialog::OnTabActivated(CCmnTab* tab)
{
    tab->OnTabActivated();
}

void CCmnTabDialog::Slot_HelpRequested()
{
    CmnShowHelpOf(CurrentTab(), this);
}

void CCmnTabDialog::Slot_currentChanged_TabWidget(int index)
{
    if (!SignalsLocked() && index >= 0 && index < tabWidget->count()) {
        if (CCmnTab* tab = qobject_cast<CCmnTab*>(tabWidget->widget(index)); tab && tabs.contains(tab)) {
            OnTabActivated(tab);
            tab->SetInitialFocus();
        }
    }
    // Runs even under the lock, since the button follows the current tab however it became
    // current.
    UpdateHelpButton();
}
