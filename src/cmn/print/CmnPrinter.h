#pragma once

#include <QPrinter>

// The framework's printer. Qt 5 keeps a printer's preview mode private and has no PostScript output, so
// the printer carries both as flags of its own: the print preview raises the preview flag while its owner
// paints the preview pages, and the PostScript flag asks that file output be converted to PostScript.
class CCmnPrinter : public QPrinter
{
public:
    using QPrinter::QPrinter;

    bool IsPreviewMode() const { return previewMode; }
    void SetPreviewMode(bool preview) { previewMode = preview; }
    // Only meaningful with the PDF output format.
    bool IsPostScriptOutput() const { return postScriptOutput; }
    void SetPostScriptOutput(bool postScript) { postScriptOutput = postScript; }

private:
    bool previewMode = false;
    bool postScriptOutput = false;
};

// Sets the printer's creator to the application name.
void CmnSetPrinterCreator(QPrinter* printer);
// The printer's preview flag; false for a printer that is no CCmnPrinter.
bool CmnIsPrinterInPreviewMode(const QPrinter* printer);
// True when file output of the printer is to be PostScript rather than PDF.
bool CmnIsPrinterPostScriptOutput(const QPrinter* printer);
