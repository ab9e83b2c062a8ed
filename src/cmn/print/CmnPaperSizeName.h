#pragma once

#include <QString>

// The name of a QPrinter::PaperSize (QPageSize::PageSizeId) code, with its dimensions in brackets when
// asked, as in "A4 (210 x 297mm)". Code 30 is "Custom" without dimensions; unknown codes are "Unknown".
QString CmnPaperSizeName(int code, bool withDimensions);
