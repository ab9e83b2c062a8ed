/*
 * Runs a dialog around a main layout that subclasses fill, and moves data between its fields and
 * the program through ExchangeData. Exec finishes the layout, loads the fields, sets the focus and
 * blocks until the dialog ends; accept runs the same exchange in the saving direction. The button
 * and accelerator settings are read once, when the layout is finished, so they must be set before
 * that.
 */
#include "CmnDialogEx.h"

#include "CmnAccelerators.h"
#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>

CCmnDialogEx::CCmnDialogEx(QWidget* parent, Qt::WindowFlags flags)
    : CCmnDialog(parent, flags), mainLayout(new QVBoxLayout)
{
    setWindowTitle(CmnGetAppInfo()->applicationName);
}

CCmnDialogEx::~CCmnDialogEx()
{
    // Until FinishLayout installs it, the main layout has no owner.
    if (!layoutFinished)
        delete mainLayout;
}

void CCmnDialogEx::FinishLayout()
{
    if (layoutFinished)
        return;
    layoutFinished = true;
    QBoxLayout* outer = mainLayout;
    if (buttonOrientation == Qt::Vertical) {
        // In a vertical arrangement the main layout becomes a child of this row, so the dialog
        // comes to own both through setLayout.
        outer = new QHBoxLayout;
        outer->addLayout(mainLayout);
    }
    AddWidgetsBeforeButtons(outer);
    if (HasHelp())
        helpButtonWanted = true;
    QDialogButtonBox::StandardButtons buttons = standardButtons;
    if (helpButtonWanted)
        buttons |= QDialogButtonBox::Help;
    buttonBox = new CCmnDialogButtonBox(buttons, buttonOrientation);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &CCmnDialogEx::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &CCmnDialogEx::reject);
    connect(buttonBox, &QDialogButtonBox::helpRequested, this, &CCmnDialogEx::Slot_HelpRequested);
    outer->addWidget(buttonBox);
    AddWidgetsAfterButtons(outer);
    setLayout(outer);
    // Laid-out widgets become children of the dialog only in setLayout, so the calls that take the
    // dialog come after it.
    CmnOrderTabChain(this);
    if (assignAccelerators)
        AssignWidgetAccelerators(this);
}

int CCmnDialogEx::Exec()
{
    FinishLayout();
    // Changing window flags hides a visible window, so this comes before the dialog is shown.
    if (HasWhatsThisTexts())
        setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
    // False loads the fields; accept passes true to save them.
    CCmnDataExchange dx(false, this);
    ExchangeData(dx);
    SetInitialFocus();
    return CmnExecModal(this);
}

void CCmnDialogEx::accept()
{
    CCmnDataExchange dx(true, this);
    if (ExchangeData(dx))
        QDialog::accept();
}

void CCmnDialogEx::Slot_HelpRequested()
{
    CmnShowHelpOf(this, this);
}
