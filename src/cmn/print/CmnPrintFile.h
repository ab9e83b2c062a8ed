#pragma once

#include <QString>

#include <functional>

class QPrinter;

// The converter that turns PDF into PostScript: pdftops, else Ghostscript; empty when neither is on the
// path.
QString CmnFindPostScriptConverter();

// Converts a PDF file into a PostScript file with the converter above, waiting at most the time limit while
// the window repaints. Empty on success, else the message.
QString CmnConvertPdfToPostScript(const QString& pdfPath, const QString& psPath, int timeLimitMs = 120000);

// Prints a document into a PDF or PostScript file: the paint function paints every page into the printer,
// which writes a temporary file in the target folder; only when the printer reports no error, the PDF is
// complete and the conversion succeeded does the file replace the target. The printer's output file name
// is the target afterwards. A target that is not a regular file is refused before anything is painted. Empty
// on success, else the message; on failure the target is as it was.
QString CmnPrintToFile(QPrinter* printer, const QString& path, bool postScript,
                       const std::function<void(QPrinter*)>& paint);

// Prints with a printer as the print dialog set it up: into the file it chose, if any, as CmnPrintToFile writes
// one, else on the printer. The paint function paints every page and returns false when its painter could not
// begin. Empty on success, else the message.
QString CmnPrintAsChosen(QPrinter* printer, const std::function<bool(QPrinter*)>& paint);
