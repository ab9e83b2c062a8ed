#pragma once

#include "CmnPrintPages.h"

#include <QPointer>
#include <QTextDocument>
#include <QSizeF>


// A text document's pages on a printer's paper, with a blank around them. The document is paginated at the
// screen's resolution once per paper size and painted page by page scaled onto the paper: left unpaginated,
// every print (each repaint of a preview) would copy the whole document and lay the copy out again. A document
// wider than the paper is laid out as wide as its content needs (up to a few times the paper) and shrunk, rather
// than broken into a letter per line.
class CCmnTextDocumentPages : public CCmnPrintPages
{
public:
    // The document is not owned; null for no pages.
    void SetDocument(QTextDocument* document);
    QTextDocument* Document() const { return document; }

    int PageCount(QPrinter* printer) override;
    void PaintPage(QPainter* painter, QPrinter* printer, int page) override;

private:
    // Lays the document out for the printer's paper unless it already is; false when there is nothing to lay out.
    bool LayOut(QPrinter* printer);

    QPointer<QTextDocument> document;
    // The paper the document was last laid out for, and how much it is shrunk onto it.
    QSizeF paper;
    qreal scale = 1.0;
};
