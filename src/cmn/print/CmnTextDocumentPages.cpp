#include "CmnTextDocumentPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {

// The blank around the printed document, in points (a centimetre is 28.3).
constexpr qreal kMarginPoints = 28.0;
// How much a wide document may be shrunk to fit the paper's width.
constexpr qreal kMostShrink = 3.0;
// The smallest type a table is shrunk to, in points: smaller type is hard to read on paper.
constexpr qreal kLeastTypePoints = 6.0;
// The share of the width a band of columns leaves free: laid out, a band comes out some thousandths wider than its
// columns add up to.
constexpr qreal kBandSlack = 0.01;
// How many pages cut by rows are laid out together: printing them one by one would lay out the rows that put
// each page in place as often as the page's own.
constexpr int kPagesAtOnce = 8;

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

// Copies the cell's format and text with its formats into the other cell, an empty one.
void CopyCell(const QTextTableCell& from, QTextTableCell to)
{
    to.setFormat(from.format());
    QTextCursor cursor = to.firstCursorPosition();
    bool first = true;
    for (QTextBlock block = from.firstCursorPosition().block(); block.isValid(); block = block.next()) {
        if (block.position() > from.lastCursorPosition().position())
            break;
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.setBlockFormat(block.blockFormat());
        cursor.setBlockCharFormat(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    }
}

// The width of the block's text on one line, its widest line where it breaks lines; and of its widest word.
qreal NaturalWidth(const QTextBlock& block, const QFont& defaultFont, QHash<int, QFontMetricsF>* metrics,
                   qreal* widestWord)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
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
            const qreal advance = found->horizontalAdvance(lines[i]);
            line += advance;
            // No word is wider than its line: most cells of a column are no wider than a word already seen.
            if (advance <= *widestWord)
                continue;
            for (const QString& word : lines[i].split(blanks, Qt::SkipEmptyParts))
                *widestWord = qMax(*widestWord, found->horizontalAdvance(word));
        }
    }
    return qMax(widest, line);
}

// The width a column takes beside its text: a fixed column width holds the cells' padding and borders, and the
// columns are set apart by the spacing.
qreal CellFrame(const QTextTableFormat& format)
{
    return 2 * (format.cellPadding() + format.border());
}

qreal ColumnFrame(const QTextTableFormat& format)
{
    return CellFrame(format) + format.cellSpacing();
}

// The cell of each column whose text is widest unbroken, and by how much the column could be narrowed were
// its cells broken between their words; none where a cell spans columns, which shares its width with other
// columns. Also the width of each column's text that is read best unbroken (its figures, and the widest word of
// its heading), and the sum of the columns' widest texts.
QVector<QTextTableCell> WidestCells(QTextDocument* document, QTextTable* table, qreal* narrowing,
                                    QVector<qreal>* readable, qreal* unbroken)
{
    const int columns = table->columns();
    QVector<qreal> widest(columns, -1.0);
    QVector<qreal> widestWord(columns, 0.0);
    QVector<qreal> widestData(columns, 0.0);
    QVector<QTextTableCell> widestCells(columns);
    QHash<int, QFontMetricsF> metrics;
    const QFont defaultFont = document->defaultFont();
    for (QTextBlock block = table->firstCursorPosition().block(); block.isValid(); block = block.next()) {
        if (block.position() > table->lastPosition())
            break;
        const QTextTableCell cell = table->cellAt(block.position());
        if (!cell.isValid() || cell.columnSpan() != 1)
            return {};
        const qreal width = NaturalWidth(block, defaultFont, &metrics, &widestWord[cell.column()]);
        if (cell.row() > 0)
            widestData[cell.column()] = qMax(widestData[cell.column()], width);
        if (width > widest[cell.column()]) {
            widest[cell.column()] = width;
            widestCells[cell.column()] = cell;
        }
    }
    *narrowing = 0;
    // A point of slack a column: the layout's measures round differently from the font metrics'.
    readable->resize(columns);
    *unbroken = 0;
    for (int column = 0; column < columns; ++column) {
        *unbroken += qMax<qreal>(0, widest[column]);
        *narrowing += qMax<qreal>(0, widest[column] - widestWord[column] - 1.0);
        // The heading may break between its words; the figures below it stay on one line. The point of slack
        // as in the narrowing.
        (*readable)[column] = qMax(widestData[column], widestWord[column]) + 1.0;
    }
    return widestCells;
}

// The table's rows in the given ranges, of the given columns (all of them when none are given), in a document
// of the same fonts, frame and pages.
std::unique_ptr<QTextDocument> RowsDocument(QTextDocument* document, QTextTable* table,
                                            const QTextTableFormat& format, const QVector<QPair<int, int>>& ranges,
                                            QVector<int> columns = {})
{
    if (columns.isEmpty()) {
        for (int column = 0; column < table->columns(); ++column)
            columns.append(column);
    }
    int count = 0;
    for (const auto& range : ranges)
        count += range.second - range.first;
    auto copy = std::make_unique<QTextDocument>();
    copy->setUndoRedoEnabled(false);
    copy->setDefaultFont(document->defaultFont());
    copy->setDefaultTextOption(document->defaultTextOption());
    copy->setDocumentMargin(document->documentMargin());
    copy->rootFrame()->setFrameFormat(document->rootFrame()->frameFormat());
    copy->setPageSize(document->pageSize());
    QTextCursor cursor(copy.get());
    // One edit block: the copy then lays itself out once, not after every cell.
    cursor.beginEditBlock();
    QTextTable* copyTable = cursor.insertTable(std::max(count, 1), columns.size(), format);
    int row = 0;
    for (const auto& range : ranges) {
        for (int from = range.first; from < range.second; ++from, ++row) {
            for (int column = 0; column < columns.size(); ++column)
                CopyCell(table->cellAt(from, columns[column]), copyTable->cellAt(row, column));
        }
    }
    cursor.endEditBlock();
    return copy;
}

// The document's width unbroken, and the least it can be narrowed to by breaking its table's cells between words
// (the ideal width where that is not known). Laying out a table of ten thousand rows just to learn it takes
// seconds, and its columns are as wide as their widest cells: a table of those cells alone (left in the sample)
// has the same width.
// The width of the text of each column that is read best unbroken is left in readable (empty when the table
// cannot be printed in bands), and the width the table takes besides its columns in tableFrame.
qreal IdealWidth(QTextDocument* document, std::unique_ptr<QTextDocument>* sample, qreal* least,
                 QVector<qreal>* readable, qreal* tableFrame)
{
    QTextTable* table = SoleTable(document);
    qreal narrowing = 0;
    qreal unbroken = 0;
    readable->clear();
    const QVector<QTextTableCell> widestCells = table && table->rows() >= 2
                                                    ? WidestCells(document, table, &narrowing, readable, &unbroken)
                                                    : QVector<QTextTableCell>();
    if (widestCells.isEmpty()) {
        *least = document->idealWidth();
        return *least;
    }
    *sample = RowsDocument(document, table, table->format(), {});
    sample->get()->setPageSize(QSizeF());
    QTextTable* sampleTable = SoleTable(sample->get());
    for (int column = 0; column < widestCells.size(); ++column) {
        if (widestCells[column].isValid())
            CopyCell(widestCells[column], sampleTable->cellAt(0, column));
    }
    const qreal ideal = sample->get()->idealWidth();
    *least = ideal - narrowing;
    *tableFrame = ideal - unbroken - readable->size() * ColumnFrame(table->format());
    return ideal;
}

// Whether every cell of the table is one paragraph on one line of the same height, the first row apart: its
// rows are then all as high, and a page holds as many of them as any other page but the first.
bool RowsOfOneLine(QTextTable* table, const QFont& defaultFont)
{
    QHash<int, QFontMetricsF> metrics;
    int blockFormat = -1;
    qreal ascent = -1;
    qreal descent = -1;
    QTextBlock block = table->cellAt(std::min(1, table->rows() - 1), 0).firstCursorPosition().block();
    for (; block.isValid() && block.position() <= table->lastPosition(); block = block.next()) {
        const QTextTableCell cell = table->cellAt(block.position());
        if (!cell.isValid() || cell.columnSpan() != 1 || cell.rowSpan() != 1
            || cell.firstCursorPosition().block() != block || cell.lastCursorPosition().block() != block)
            return false;
        if (blockFormat < 0)
            blockFormat = block.blockFormatIndex();
        else if (block.blockFormatIndex() != blockFormat)
            return false;
        const auto sameHeight = [&](int formatIndex, const QTextCharFormat& format) {
            auto found = metrics.find(formatIndex);
            if (found == metrics.end())
                found = metrics.insert(formatIndex, QFontMetricsF(format.font().resolve(defaultFont)));
            if (ascent < 0) {
                ascent = found->ascent();
                descent = found->descent();
            }
            return found->ascent() == ascent && found->descent() == descent;
        };
        if (!sameHeight(block.charFormatIndex(), block.charFormat()))
            return false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().contains(QChar::LineSeparator)
                || !sameHeight(fragment.charFormatIndex(), fragment.charFormat()))
                return false;
        }
    }
    return true;
}

// The left of each column's text and the table's right, as laid out.
QVector<qreal> ColumnEdges(QTextDocument* document, QTextTable* table)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QVector<qreal> edges;
    for (int column = 0; column < table->columns(); ++column)
        edges.append(layout->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block()).left());
    edges.append(layout->frameBoundingRect(table).right());
    return edges;
}

// How much the document may be shrunk with its type still readable, and no more than a few papers' width.
qreal MostShrink(const QFont& font, qreal dotsPerPoint)
{
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() / dotsPerPoint;
    return qBound<qreal>(1.0, points / kLeastTypePoints, kMostShrink);
}

} // namespace

CCmnTextDocumentPages::CCmnTextDocumentPages() = default;
CCmnTextDocumentPages::~CCmnTextDocumentPages() = default;

void CCmnTextDocumentPages::SetDocument(QTextDocument* newDocument, int repeated)
{
    document = newDocument;
    repeatedColumns = qMax(0, repeated);
    paper = QSizeF();
    rows = {};
    pageDocument.reset();
    ForgetBands();
}

void CCmnTextDocumentPages::ForgetBands()
{
    bands.clear();
    for (LaidOutBand& band : laidOut)
        band = LaidOutBand();
}

bool CCmnTextDocumentPages::MakeBands(QPrinter* printer, const QVector<qreal>& readable, qreal tableFrame,
                                      qreal mostShrink)
{
    const int columns = readable.size();
    bandRepeated = std::min(repeatedColumns, columns - 1);
    if (columns - bandRepeated < 2)
        return false;
    const qreal columnFrame = ColumnFrame(SoleTable(document)->format());
    const qreal margin = document->rootFrame()->frameFormat().margin();
    const qreal width = (paper.width() * mostShrink - 2 * margin - tableFrame) * (1.0 - kBandSlack);
    qreal repeatedWidth = 0;
    for (int column = 0; column < bandRepeated; ++column)
        repeatedWidth += readable[column] + columnFrame;
    QVector<Band> made;
    qreal widest = 0;
    for (int column = bandRepeated; column < columns; column = made.last().end) {
        Band band;
        band.first = band.end = column;
        qreal bandWidth = repeatedWidth;
        // At least one column a band, however wide.
        while (band.end < columns
               && (band.end == band.first || bandWidth + readable[band.end] + columnFrame <= width))
            bandWidth += readable[band.end++] + columnFrame;
        widest = qMax(widest, bandWidth);
        made.append(band);
    }
    if (made.size() < 2)
        return false;
    bands = made;
    readableWidths = readable;
    // Every band in the same type: as small as the widest band needs.
    scale = qBound<qreal>(1.0, (widest + tableFrame + 2 * margin) / paper.width(), mostShrink);
    // Counted from the last band, so that the first, which a print or a preview shows first, stays laid out.
    for (int band = bands.size() - 1; band >= 0; --band) {
        if (!ShowBand(printer, band)) {
            bands.clear();
            return false;
        }
        bands[band].pages = laidOut[0].pages->PageCount(printer);
    }
    return true;
}

bool CCmnTextDocumentPages::ShowBand(QPrinter* printer, int band)
{
    if (laidOut[0].band == band)
        return laidOut[0].pages->PageCount(printer) > 0;
    // The older band goes before the next is laid out.
    if (laidOut[1].band != band)
        laidOut[1] = LaidOutBand();
    std::swap(laidOut[0], laidOut[1]);
    if (laidOut[0].band != band) {
        QTextTable* table = SoleTable(document);
        QVector<int> columns;
        for (int column = 0; column < bandRepeated; ++column)
            columns.append(column);
        for (int column = bands[band].first; column < bands[band].end; ++column)
            columns.append(column);
        // Each column as wide as it reads best: laid out freely, a band narrower than its headings unbroken
        // would narrow every column, its figures too ("1.5" over "8").
        QTextTableFormat format = table->format();
        QVector<QTextLength> widths;
        for (int column : qAsConst(columns))
            widths.append(QTextLength(QTextLength::FixedLength, readableWidths[column] + CellFrame(format)));
        format.setColumnWidthConstraints(widths);
        laidOut[0].band = band;
        laidOut[0].document = RowsDocument(document, table, format, {{0, table->rows()}}, columns);
        laidOut[0].pages = std::make_unique<CCmnTextDocumentPages>();
        laidOut[0].pages->SetDocument(laidOut[0].document.get(), 0);
        laidOut[0].pages->fixedScale = scale;
    }
    return laidOut[0].pages->PageCount(printer) > 0;
}

bool CCmnTextDocumentPages::CutRows(QTextDocument* sample)
{
    QTextTable* table = SoleTable(document);
    if (!sample || !table || !RowsOfOneLine(table, document->defaultFont()))
        return false;
    // Only the paragraphs around a table that every document has: a page of rows has them too.
    int paragraphs = 0;
    for (auto it = document->rootFrame()->begin(); !it.atEnd(); ++it)
        paragraphs += it.currentFrame() ? 0 : 1;
    if (paragraphs != 2)
        return false;
    const int count = table->rows();
    // Columns as wide as the whole table's, which are those of its widest cells alone laid out on the page,
    // fixed so that a few rows of it are laid out the same.
    sample->setPageSize(document->pageSize());
    QTextTable* sampleTable = SoleTable(sample);
    const int columns = table->columns();
    const QVector<qreal> edges = ColumnEdges(sample, sampleTable);
    // Fixed widths are set off from the laid out ones by the cells' padding and borders: learn by how much.
    QVector<QTextLength> widths;
    for (int column = 0; column < columns; ++column)
        widths.append(QTextLength(QTextLength::FixedLength, edges[column + 1] - edges[column]));
    for (int attempt = 0;; ++attempt) {
        QTextTableFormat fixed = sampleTable->format();
        fixed.setColumnWidthConstraints(widths);
        sampleTable->setFormat(fixed);
        const QVector<qreal> laidOut = ColumnEdges(sample, sampleTable);
        bool same = qAbs(laidOut.first() - edges.first()) < 0.01;
        for (int column = 0; column < columns; ++column) {
            const qreal off = (edges[column + 1] - edges[column]) - (laidOut[column + 1] - laidOut[column]);
            same = same && qAbs(off) < 0.01;
            widths[column] = QTextLength(QTextLength::FixedLength, widths[column].rawValue() + off);
        }
        if (same) {
            rows.format = fixed;
            break;
        }
        if (attempt == 1)
            return false;
    }
    // The rows on the first page and on each later one, from a few pages of the table.
    for (int probe = std::min(count, 64);; probe = std::min(count, probe * 2)) {
        std::unique_ptr<QTextDocument> probed = RowsDocument(document, table, rows.format, {{0, probe}});
        QTextTable* probedTable = SoleTable(probed.get());
        QAbstractTextDocumentLayout* layout = probed->documentLayout();
        const qreal pageHeight = probed->pageSize().height();
        QVector<int> perPage;
        for (int row = 0; row < probe; ++row) {
            const QTextBlock block = probedTable->cellAt(row, 0).firstCursorPosition().block();
            const int page = int(layout->blockBoundingRect(block).top() / pageHeight);
            if (page < perPage.size() - 1 || page > perPage.size())
                return false; // a row taller than a page
            if (page == perPage.size())
                perPage.append(0);
            ++perPage[page];
        }
        if (probe == count) {
            rows.pages = probed->pageCount();
            rows.first = perPage.first();
            rows.later = perPage.size() > 1 ? perPage[1] : count;
            if (perPage.size() > 2 && perPage.mid(1, perPage.size() - 2).count(rows.later) != perPage.size() - 2)
                return false;
            break;
        }
        if (perPage.size() > 2) {
            rows.first = perPage[0];
            rows.later = perPage[1];
            // The last page, and any the paragraph after the table spills onto.
            rows.count = count;
            rows.pages =
                RowPages() - 2 + RowsDocument(document, table, rows.format, PageRows(RowPages(), 1))->pageCount();
            break;
        }
    }
    rows.count = count;
    return true;
}

int CCmnTextDocumentPages::RowPages() const
{
    return 1 + (rows.count > rows.first ? (rows.count - rows.first + rows.later - 1) / rows.later : 0);
}

QVector<QPair<int, int>> CCmnTextDocumentPages::PageRows(int page, int pages) const
{
    // Laid out as in the whole table: the first page's rows before the pages (the first of them is then the
    // second page), and the next page's first row after them (it goes over the last one's bottom as there).
    if (page <= 1)
        return {{0, std::min(rows.count, rows.first + (pages - 1) * rows.later + 1)}};
    const int from = std::min(rows.count, rows.first + (page - 2) * rows.later);
    const int to = std::min(rows.count, from + pages * rows.later + 1);
    return {{0, rows.first}, {from, to}};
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
        rows = {};
        pageDocument.reset();
        ForgetBands();
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setMargin(kMarginPoints * dotsPerPoint);
        document->rootFrame()->setFrameFormat(frame);
        // Cells break between words only: "#Offspring" broken into "#Offsprin" and "g" reads as two words.
        QTextOption wrapping = document->defaultTextOption();
        wrapping.setWrapMode(QTextOption::WordWrap);
        document->setDefaultTextOption(wrapping);
        std::unique_ptr<QTextDocument> sample;
        qreal least = 0;
        QVector<qreal> readable;
        qreal tableFrame = 0;
        const qreal needed = IdealWidth(document, &sample, &least, &readable, &tableFrame) + 2 * frame.margin();
        const qreal mostShrink = MostShrink(document->defaultFont(), dotsPerPoint);
        if (fixedScale <= 0 && least + 2 * frame.margin() > paper.width() * mostShrink
            && MakeBands(printer, readable, tableFrame, mostShrink))
            return true;
        // A table whose words alone are wider than the papers it may take is shrunk until they fit.
        scale = qMax(fixedScale > 0 ? fixedScale : qBound<qreal>(1.0, needed / paper.width(), mostShrink),
                     (least + 2 * frame.margin()) / paper.width());
        document->setPageSize(paper * scale);
        // Cells wrap on a document narrower than the table unbroken (a point for the rounding).
        rows.cut = needed <= paper.width() * scale + 1.0 && CutRows(sample.get());
    }
    return true;
}

int CCmnTextDocumentPages::PageCount(QPrinter* printer)
{
    if (!LayOut(printer))
        return 0;
    if (!bands.isEmpty()) {
        int pages = 0;
        for (const Band& band : qAsConst(bands))
            pages += band.pages;
        return pages;
    }
    return rows.cut ? rows.pages : document->pageCount();
}

bool CCmnTextDocumentPages::PagesCutByRows() const
{
    return bands.isEmpty() ? rows.cut : laidOut[0].pages && laidOut[0].pages->PagesCutByRows();
}

void CCmnTextDocumentPages::PaintPage(QPainter* painter, QPrinter* printer, int page)
{
    if (!LayOut(printer))
        return;
    if (!bands.isEmpty()) {
        for (int band = 0; band < bands.size(); page -= bands[band++].pages) {
            if (page <= bands[band].pages) {
                if (ShowBand(printer, band))
                    laidOut[0].pages->PaintPage(painter, printer, page);
                return;
            }
        }
        return;
    }
    QTextDocument* painted = document;
    int pageInPainted = page;
    if (rows.cut) {
        // Pages past the table's rows hold only what follows the table: they follow its last page's rows.
        const int rowPage = std::min(page, RowPages());
        if (!pageDocument || rowPage < pageDocumentFirst || rowPage > pageDocumentLast) {
            // A page on its own, as a preview shows it first; the pages after it together when it is followed.
            const bool following = pageDocument && rowPage == pageDocumentLast + 1;
            pageDocumentFirst = rowPage;
            pageDocumentLast = std::min(RowPages(), rowPage + (following ? kPagesAtOnce : 1) - 1);
            pageDocument = RowsDocument(document, SoleTable(document), rows.format,
                                        PageRows(pageDocumentFirst, pageDocumentLast - pageDocumentFirst + 1));
        }
        painted = pageDocument.get();
        pageInPainted = page - pageDocumentFirst + (pageDocumentFirst <= 1 ? 1 : 2);
    }
    const QSizeF size = painted->pageSize();
    const QRectF target = printer->pageRect(QPrinter::DevicePixel);
    const qreal toPrinter = target.width() / size.width();
    painter->scale(toPrinter, toPrinter);
    painter->translate(0, -(pageInPainted - 1) * size.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, (pageInPainted - 1) * size.height(), size.width(), size.height());
    painter->setClipRect(context.clip, Qt::IntersectClip);
    painted->documentLayout()->draw(painter, context);
}
