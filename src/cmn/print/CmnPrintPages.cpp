/*
 * Prints a page range by painting each page in turn with one painter.
 */
#include "CmnPrintPages.h"

#include <QPainter>
#include <QPrinter>

bool CCmnPrintPages::Print(QPrinter* printer)
{
    const int pages = PageCount(printer);
    if (pages < 1)
        return false;
    // Zero means no limit. Of 10 pages, a range of 3 to 20 prints 3 to 10.
    const int first = printer->fromPage() > 0 ? qMin(printer->fromPage(), pages) : 1;
    const int last = printer->toPage() > 0 ? qMin(printer->toPage(), pages) : pages;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (int number = first; number <= last; ++number) {
        // begin() has already opened the first sheet.
        if (number > first && !printer->newPage())
            break;
        painter.save();
        PaintPage(&painter, printer, number);
        painter.restore();
    }
    return painter.end();
}
