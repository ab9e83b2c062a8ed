#pragma once

#include "CmnControls.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

class QBoxLayout;
class QGridLayout;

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
    // A row of a grid from the column on: a label with the control as its buddy, then the control, which takes
    // the object name and that name's What's-This text.
    void AddLabelledControl(QGridLayout* grid, int row, int column, const QString& label, QWidget* control,
                            const QString& name);

protected:
    bool event(QEvent* event) override;

private:
    QBoxLayout* mainLayout;
    bool assignAccelerators = true;
};
