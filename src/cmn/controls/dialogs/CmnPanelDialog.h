#pragma once

#include "CmnDialogEx.h"

#include <QSharedPointer>

class CCmnPanel;

// A dialog that hosts one panel and passes the page contract on to it.
class CCmnPanelDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CCmnPanelDialog(QWidget* parent = nullptr);

    // Shares ownership of the panel; a replaced panel goes with its last reference.
    void SetPanel(const QSharedPointer<CCmnPanel>& panel);
    const QSharedPointer<CCmnPanel>& Panel() const { return panel; }

    bool ExchangeData(CCmnDataExchange& dx) override;
    bool HasHelp() const override;
    void ShowHelp(QWidget* parent) override;
    void SetInitialFocus() override;

private:
    QSharedPointer<CCmnPanel> panel;
};
