/*
 * Hooks into the base dialog's build step, so the button's visibility and text are read once, when
 * the dialog is built; the question is read at each click.
 */
#include "CmnOptionsDialog.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnTextUtils.h"

#include <QMessageBox>

CCmnOptionsDialog::CCmnOptionsDialog(QWidget* parent)
    : CCmnTabDialog(parent),
      resetButtonText(QStringLiteral("Reset All")),
      resetQuestion(QStringLiteral(
          "<p>This will reset all preferences to their default settings.</p><p>Are you sure about that?</p>"))
{
    setWindowTitle(CmnPreferencesTitle());
}

void CCmnOptionsDialog::AddWidgetsAfterButtons(QBoxLayout*)
{
    if (!showResetButton)
        return;
    auto* button = new CCmnPushButton(resetButtonText);
    ButtonBox()->addButton(button, QDialogButtonBox::ActionRole);
    connect(button, &QPushButton::clicked, this, &CCmnOptionsDialog::Slot_clicked_ResetButton);
}

void CCmnOptionsDialog::Slot_clicked_ResetButton()
{
    if (CmnAskYesNo(true, this, CmnGetAppInfo()->applicationName, resetQuestion, nullptr) != QMessageBox::Yes)
        return;
    ResetToDefaults();
    resetDone = true;
    // Bypasses CCmnTabDialog::accept, which would first save the tabs, whose controls may still
    // hold the values from before the reset, over the defaults.
    QDialog::accept();
}
