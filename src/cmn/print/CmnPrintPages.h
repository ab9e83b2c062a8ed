#pragma once

class QPainter;
class QPrinter;

// Pages that can be painted one at a time: a print preview then paints only the pages that come into view
// instead of every page before it shows the first.
class CCmnPrintPages
{
public:
    virtual ~CCmnPrintPages() = default;

    // The number of pages on the printer's paper; the first call for a paper lays the pages out.
    virtual int PageCount(QPrinter* printer) = 0;
    // Paints the page (numbered from 1) in the printer's device pixels, the origin at the top left of the page's
    // printable area.
    virtual void PaintPage(QPainter* painter, QPrinter* printer, int page) = 0;

    // Prints the printer's page range (every page without one); false when there was no page or the printer
    // could not be painted on.
    bool Print(QPrinter* printer);
};
