/*
 * Ties a wizard page to the data exchange: leaving it forwards saves the controls, and showing it
 * sets the Help button and the focus.
 */
#include "CmnWizardPageEx.h"

#include "CmnDataExchange.h"
#include "CmnWizardEx.h"
#include "CmnWidgetUtils.h"

#include <QAbstractButton>
#include <QBoxLayout>

CCmnWizardPageEx::CCmnWizardPageEx(QWidget* parent) : QWizardPage(parent), mainLayout(new QVBoxLayout) {}

CCmnWizardPageEx::~CCmnWizardPageEx()
{
    // Until FinishLayout installs it, the main layout has no owner.
    if (layout() != mainLayout)
        delete mainLayout;
}

void CCmnWizardPageEx::FinishLayout()
{
    // Setting the layout makes its widgets children of the page, so the tab order comes after it.
    setLayout(mainLayout);
    CmnOrderTabChain(this);
}

CCmnWizardEx* CCmnWizardPageEx::Wizard() const
{
    return qobject_cast<CCmnWizardEx*>(wizard());
}

bool CCmnWizardPageEx::validatePage()
{
    CCmnDataExchange dx(true, Wizard(), this);
    // False, from a field that fails, keeps the wizard on this page.
    return ExchangeData(dx);
}

void CCmnWizardPageEx::OnPageShown()
{
    if (QWizard* owner = wizard()) {
        if (QAbstractButton* help = owner->button(QWizard::HelpButton))
            help->setEnabled(HasHelp());
    }
    SetInitialFocus();
}
