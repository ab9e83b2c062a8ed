#pragma once

#include "CmnDialog.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

#include <QDialogButtonBox>

class CCmnDialogButtonBox;
class QBoxLayout;
class QVBoxLayout;

// A dialog that follows the page contract: Exec lays it out with its button box, loads the data and
// runs it; Ok saves through ExchangeData and closes only when every field passes.
class CCmnDialogEx : public CCmnDialog, public CCmnTabOrDialogOrPanelOrPageMixin
{
    Q_OBJECT
public:
    explicit CCmnDialogEx(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CCmnDialogEx() override;

    // Subclasses fill the main layout before Exec.
    QVBoxLayout* MainLayout() const { return mainLayout; }
    CCmnDialogButtonBox* ButtonBox() const { return buttonBox; }

    void SetStandardButtons(QDialogButtonBox::StandardButtons buttons) { standardButtons = buttons; }
    // Vertical puts the buttons in a column to the right of the content.
    void SetButtonOrientation(Qt::Orientation orientation) { buttonOrientation = orientation; }
    void SetHelpButtonWanted(bool wanted) { helpButtonWanted = wanted; }
    void SetAssignAccelerators(bool assign) { assignAccelerators = assign; }

    // Installs the main layout with the button box; done once, by Exec.
    void FinishLayout();
    int Exec();
    void accept() override;

protected:
    virtual void AddWidgetsBeforeButtons(QBoxLayout*) {}
    virtual void AddWidgetsAfterButtons(QBoxLayout*) {}

protected slots:
    void Slot_HelpRequested() override;

private:
    QVBoxLayout* mainLayout;
    QDialogButtonBox::StandardButtons standardButtons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    Qt::Orientation buttonOrientation = Qt::Horizontal;
    bool helpButtonWanted = false;
    CCmnDialogButtonBox* buttonBox = nullptr;
    bool assignAccelerators = true;
    bool layoutFinished = false;
};
