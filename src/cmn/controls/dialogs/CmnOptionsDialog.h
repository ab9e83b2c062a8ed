#pragma once

#include "CmnTabDialog.h"

// A tab dialog with a "Reset All" button: after the user confirms, ResetToDefaults runs and the dialog
// closes as accepted without saving the tabs.
class CCmnOptionsDialog : public CCmnTabDialog
{
    Q_OBJECT
public:
    explicit CCmnOptionsDialog(QWidget* parent = nullptr);

    bool IsResetDone() const { return resetDone; }
    void SetShowResetButton(bool show) { showResetButton = show; }
    // The reset button's text and the question it asks; set before the dialog is built.
    void SetResetTexts(const QString& buttonText, const QString& question)
    {
        resetButtonText = buttonText;
        resetQuestion = question;
    }

protected:
    void AddWidgetsAfterButtons(QBoxLayout* layout) override;
    virtual void ResetToDefaults() = 0;

protected slots:
    void Slot_clicked_ResetButton();

private:
    bool resetDone = false;
    bool showResetButton = true;
    QString resetButtonText;
    QString resetQuestion;
};
