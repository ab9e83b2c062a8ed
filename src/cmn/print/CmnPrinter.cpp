/*
 * Answers questions about CCmnPrinter's flags for any QPrinter, using a dynamic cast that also
 * copes with null.
 */
#include "CmnPrinter.h"

#include "CmnAppInfo.h"

void CmnSetPrinterCreator(QPrinter* printer)
{
    if (printer)
        printer->setCreator(CmnGetAppInfo()->applicationName);
}

bool CmnIsPrinterInPreviewMode(const QPrinter* printer)
{
    const auto* own = dynamic_cast<const CCmnPrinter*>(printer);
    return own && own->IsPreviewMode();
}

bool CmnIsPrinterPostScriptOutput(const QPrinter* printer)
{
    const auto* own = dynamic_cast<const CCmnPrinter*>(printer);
    // The flag alone is not enough: native output yields false.
    return own && own->IsPostScriptOutput() && own->outputFormat() == QPrinter::PdfFormat;
}
