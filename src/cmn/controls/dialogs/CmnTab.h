#pragma once

#include "CmnControls.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

class QBoxLayout;

// One page of a tab dialog. BuildTab creates the controls into the main layout and ends with
// FinishLayout; ExchangeData moves the data in both directions.
class CCmnTab : public CCmnWidget, public CCmnTabOrDialogOrPanelOrPageMixin
{
    Q_OBJECT
public:
    // Orientation Qt::Vertical gives a vertical main layout, any other a horizontal one.
    explicit CCmnTab(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);
    ~CCmnTab() override;

    virtual void BuildTab() = 0;
    // Called by the tab dialog when the user brings this tab forward.
    virtual void OnTabActivated() {}

    QBoxLayout* MainLayout() const { return mainLayout; }
    void SetAssignAccelerators(bool assign) { assignAccelerators = assign; }
    // Installs the main layout, with a trailing stretch when asked.
    void FinishLayout(bool addStretch);

protected:
    bool event(QEvent* event) override;

private:
    QBoxLayout* mainLayout;
    bool assignAccelerators = true;
};
