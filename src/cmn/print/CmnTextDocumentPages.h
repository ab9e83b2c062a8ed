#pragma once

#include "CmnPrintPages.h"

#include <QPair>
#include <QPointer>
#include <QSizeF>
#include <QTextDocument>
#include <QTextFormat>
#include <QVector>

#include <array>
#include <memory>


// A text document's pages on a printer's paper, with a blank around them. The document is paginated at the
// screen's resolution once per paper size and painted page by page scaled onto the paper: left unpaginated,
// every print (each repaint of a preview) would copy the whole document and lay the copy out again. A document
// wider than the paper is laid out as wide as its content needs (up to a few times the paper) and shrunk, rather
// than broken into a letter per line. A table whose rows are all one line high is not laid out whole: its pages
// are cut by counting rows, and each is painted from a document of its own rows, with the columns fixed as wide
// as the whole table's (a table of ten thousand rows takes seconds to lay out). The type is shrunk no smaller than
// can be read: a table too wide for that is printed in bands of its columns side by side, as a spreadsheet prints
// them, all the pages of one band before the next band's ("down, then over"), each band led by the table's first
// columns, those that name its rows.
class CCmnTextDocumentPages : public CCmnPrintPages
{
public:
    CCmnTextDocumentPages();
    ~CCmnTextDocumentPages() override;

    // The document is not owned; null for no pages. The number of leading columns of its table that every band
    // repeats.
    void SetDocument(QTextDocument* document, int repeatedColumns = 1);
    QTextDocument* Document() const { return document; }

    int PageCount(QPrinter* printer) override;
    void PaintPage(QPainter* painter, QPrinter* printer, int page) override;
    // Whether the pages laid out last were cut by counting rows rather than by laying out the whole document.
    bool PagesCutByRows() const;

private:
    // Lays the document out for the printer's paper unless it already is; false when there is nothing to lay out.
    bool LayOut(QPrinter* printer);
    // Cuts the sole table's pages by counting its rows, given a table of its widest cells; false when its rows
    // are not all one line high or the cut could not be made like the whole layout's.
    bool CutRows(QTextDocument* sample);
    // The pages holding the table's rows, and the rows (ranges of them) that pages from the given one on are
    // painted from.
    int RowPages() const;
    QVector<QPair<int, int>> PageRows(int page, int pages) const;
    // Splits the table's columns past the repeated ones into bands that fit the paper shrunk at most so far, given
    // the width of each column's text that is read best unbroken and what the table takes besides its columns,
    // and counts each band's pages; false when the table fits in one band or cannot be split.
    bool MakeBands(QPrinter* printer, const QVector<qreal>& readable, qreal tableFrame, qreal mostShrink);
    // Lays the band's own document out unless it is one of those laid out already, and makes it the first of
    // them; false when it holds no page.
    bool ShowBand(QPrinter* printer, int band);
    void ForgetBands();

    QPointer<QTextDocument> document;
    int repeatedColumns = 1;
    // The scale the pages are shrunk by whatever their width (a band's, as wide as the other bands'); 0 for none.
    qreal fixedScale = 0;
    // The paper the document was last laid out for, and how much it is shrunk onto it.
    QSizeF paper;
    qreal scale = 1.0;
    // The pages cut by rows: rows on the first page and on each later one, the pages (those that only what
    // follows the table spills onto included), and the table's format with its column widths fixed.
    struct
    {
        bool cut = false;
        int count = 0;
        int first = 0;
        int later = 0;
        int pages = 0;
        QTextTableFormat format;
    } rows;
    // The document the last page cut by rows was painted from, with the pages around it that it holds.
    std::unique_ptr<QTextDocument> pageDocument;
    int pageDocumentFirst = 0;
    int pageDocumentLast = 0;
    // The bands of columns past the first ones that every band repeats (none when the table is printed whole),
    // with the pages of each. Only the two bands last shown have a document and pages of their own, the last
    // first: a preview may show the pages where one band ends and the next begins at once, and the table is held
    // not much more than once again.
    struct Band
    {
        int first = 0;
        int end = 0;
        int pages = 0;
    };
    QVector<Band> bands;
    // The width of each column's text that is read best unbroken: the bands' columns are fixed as wide.
    QVector<qreal> readableWidths;
    int bandRepeated = 0;
    struct LaidOutBand
    {
        int band = -1;
        std::unique_ptr<QTextDocument> document;
        std::unique_ptr<CCmnTextDocumentPages> pages;
    };
    std::array<LaidOutBand, 2> laidOut;
};
