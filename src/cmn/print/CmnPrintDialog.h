#pragma once

#include "CmnLockSignalsMixin.h"

#include <QPrintDialog>

// The system print dialog; the printer's creator is the application name. A print to file is proposed in the
// folder the last one was written to, remembered as the export dialogs remember theirs (CmnAskSaveFileName).
class CCmnPrintDialog : public QPrintDialog, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    CCmnPrintDialog(QPrinter* printer, QWidget* parent = nullptr);
    ~CCmnPrintDialog() override;

    // 1 when accepted: the printer then holds the user's choices.
    int exec() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
