#include "CmnTextDocumentPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The blank around the printed document, in points (a centimetre is 28.3).
constexpr qreal kMarginPoints = 28.0;
// How much a wide document may be shrunk to fit the paper's width.
constexpr qreal kMostShrink = 3.0;

// The table that is all of the document's content besides empty paragraphs, else null.
QTextTable* SoleTable(QTextDocument* document)
{
    QTextTable* table = nullptr;
    for (auto it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (table || !(table = qobject_cast<QTextTable*>(frame)))
                return nullptr;
        } else if (it.currentBlock().length() > 1) {
            return nullptr;
        }
    }
    return table;
}

// The width of the block's text on one line, its widest line where it breaks lines.
qreal NaturalWidth(const QTextBlock& block, const QFont& defaultFont, QHash<int, QFontMetricsF>* metrics)
{
    qreal widest = 0;
    qreal line = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        auto found = metrics->find(fragment.charFormatIndex());
        if (found == metrics->end())
            found = metrics->insert(fragment.charFormatIndex(),
                                    QFontMetricsF(fragment.charFormat().font().resolve(defaultFont)));
        const QStringList lines = fragment.text().split(QChar::LineSeparator);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                widest = qMax(widest, line);
                line = 0;
            }
            line += found->horizontalAdvance(lines[i]);
        }
    }
    return qMax(widest, line);
}

// The document's width unbroken. Laying out a table of ten thousand rows just to learn it takes seconds, and its
// columns are as wide as their widest cells: a table of those cells alone has the same width.
qreal IdealWidth(QTextDocument* document)
{
    QTextTable* table = SoleTable(document);
    if (!table || table->rows() < 2)
        return document->idealWidth();
    const int columns = table->columns();
    QVector<qreal> widest(columns, -1.0);
    QVector<QTextTableCell> widestCells(columns);
    QHash<int, QFontMetricsF> metrics;
    const QFont defaultFont = document->defaultFont();
    for (QTextBlock block = table->firstCursorPosition().block(); block.isValid(); block = block.next()) {
        if (block.position() > table->lastPosition())
            break;
        const QTextTableCell cell = table->cellAt(block.position());
        if (!cell.isValid() || cell.columnSpan() != 1)
            return document->idealWidth(); // spanning cells share their width with other columns
        const qreal width = NaturalWidth(block, defaultFont, &metrics);
        if (width > widest[cell.column()]) {
            widest[cell.column()] = width;
            widestCells[cell.column()] = cell;
        }
    }
    QTextDocument sample;
    sample.setUndoRedoEnabled(false);
    sample.setDefaultFont(defaultFont);
    sample.setDocumentMargin(document->documentMargin());
    sample.rootFrame()->setFrameFormat(document->rootFrame()->frameFormat());
    QTextCursor cursor(&sample);
    QTextTable* sampleTable = cursor.insertTable(1, columns, table->format());
    for (int column = 0; column < columns; ++column) {
        const QTextTableCell& cell = widestCells[column];
        if (!cell.isValid())
            continue;
        QTextCursor selection = cell.firstCursorPosition();
        selection.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        sampleTable->cellAt(0, column).firstCursorPosition().insertFragment(selection.selection());
    }
    return sample.idealWidth();
}

} // namespace

void CCmnTextDocumentPages::SetDocument(QTextDocument* newDocument)
{
    document = newDocument;
    paper = QSizeF();
}

bool CCmnTextDocumentPages::LayOut(QPrinter* printer)
{
    if (!document || !printer)
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dotsPerPoint = (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    const QSizeF newPaper = printer->pageRect(QPrinter::Point).size() * dotsPerPoint;
    if (newPaper.isEmpty())
        return false;
    if (newPaper != paper) {
        paper = newPaper;
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setMargin(kMarginPoints * dotsPerPoint);
        document->rootFrame()->setFrameFormat(frame);
        const qreal needed = IdealWidth(document) + 2 * frame.margin();
        scale = qBound<qreal>(1.0, needed / paper.width(), kMostShrink);
        document->setPageSize(paper * scale);
    }
    return true;
}

int CCmnTextDocumentPages::PageCount(QPrinter* printer)
{
    return LayOut(printer) ? document->pageCount() : 0;
}

void CCmnTextDocumentPages::PaintPage(QPainter* painter, QPrinter* printer, int page)
{
    if (!LayOut(printer))
        return;
    const QSizeF size = document->pageSize();
    const QRectF target = printer->pageRect(QPrinter::DevicePixel);
    const qreal toPrinter = target.width() / size.width();
    painter->scale(toPrinter, toPrinter);
    painter->translate(0, -(page - 1) * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, (page - 1) * size.height(), size.width(), size.height());
    painter->setClipRect(context.clip, Qt::IntersectClip);
    document->documentLayout()->draw(painter, context);
}
