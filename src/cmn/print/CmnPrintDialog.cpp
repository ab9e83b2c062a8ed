#include "CmnPrintDialog.h"

#include "CmnBusyCursor.h"
#include "CmnPrinter.h"

CCmnPrintDialog::CCmnPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    CmnSetPrinterCreator(printer);
}

CCmnPrintDialog::~CCmnPrintDialog() = default;

int CCmnPrintDialog::exec()
{
    CmnBeginSuspendBusyCursor();
    const int result = QPrintDialog::exec();
    CmnEndSuspendBusyCursor();
    return result;
}
