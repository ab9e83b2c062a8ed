#pragma once

#include "CmnLockSignalsMixin.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

#include <QWizardPage>

class CCmnWizardEx;
class QVBoxLayout;

// A wizard page under the page contract: entering it loads its controls, Next saves and validates them.
// SaveOriginalData backs up the client data it edits the first time it is entered, and
// RestoreOriginalData puts the backup back when the wizard ends on a path without this page.
class CCmnWizardPageEx : public QWizardPage, public CCmnLockSignalsMixin, public CCmnTabOrDialogOrPanelOrPageMixin
{
    Q_OBJECT
public:
    explicit CCmnWizardPageEx(QWidget* parent = nullptr);
    ~CCmnWizardPageEx() override;

    bool validatePage() override;
    virtual void SaveOriginalData() = 0;
    virtual void RestoreOriginalData() = 0;
    // Enables the wizard's Help button when this page has help, then gives the initial focus.
    virtual void OnPageShown();

    QVBoxLayout* MainLayout() const { return mainLayout; }
    // Installs the main layout; the last step of every page constructor.
    void FinishLayout();

protected:
    CCmnWizardEx* Wizard() const;

private:
    QVBoxLayout* mainLayout;
};
