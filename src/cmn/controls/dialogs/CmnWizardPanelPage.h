#pragma once

#include "CmnWizardPageEx.h"

#include <QSharedPointer>

class CCmnPanel;

// A wizard page that hosts one panel (given by the subclass) and passes the page contract on to it.
class CCmnWizardPanelPage : public CCmnWizardPageEx
{
    Q_OBJECT
public:
    using CCmnWizardPageEx::CCmnWizardPageEx;

    bool ExchangeData(CCmnDataExchange& dx) override;
    bool HasHelp() const override;
    void ShowHelp(QWidget* parent) override;
    void SetInitialFocus() override;

protected:
    QSharedPointer<CCmnPanel> panel;
};
