#include "CmnExportTableController_TextDocument.h"

#include "CmnSystemMemory.h"

#include <QLocale>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Measured with 10,000 rows of 10 short cells: about 190 bytes a cell for the document itself and
// 700 more for its layout once it is printed.
constexpr quint64 kBytesPerCell = 900;

} // namespace

CCmnExportTableController_TextDocument::CCmnExportTableController_TextDocument(const QString& title, QWidget* parent)
    : CCmnExportTableController(title, parent), document(std::make_unique<QTextDocument>())
{
    // The document is built once and never edited: an undo history would double its memory.
    document->setUndoRedoEnabled(false);
    boldFormat.setFontWeight(QFont::Bold);
}

CCmnExportTableController_TextDocument::~CCmnExportTableController_TextDocument()
{
    if (table)
        cursor.endEditBlock();
}

void CCmnExportTableController_TextDocument::SetFont(const QFont& newFont)
{
    font = newFont;
    fontSet = true;
}

QTextDocument* CCmnExportTableController_TextDocument::Document() const
{
    return document.get();
}

quint64 CCmnExportTableController_TextDocument::EstimatedBytes(qint64 cells)
{
    return quint64(qMax<qint64>(cells, 0)) * kBytesPerCell;
}

void CCmnExportTableController_TextDocument::BeginDocument(bool rowHeaders, int rows, int columns)
{
    if (!error.isEmpty())
        return;
    const int tableRows = qMax(rows, 0) + 1;
    const int tableColumns = qMax(columns, 0) + (rowHeaders ? 1 : 0);
    const quint64 needed = EstimatedBytes(qint64(tableRows) * tableColumns);
    const quint64 available = CmnMemoryAvailable();
    if (needed > available) {
        const QLocale locale;
        SetError(QStringLiteral("The table of %1 rows is too large for a document: it needs about %2 MB of "
                                "memory, and %3 MB are free. Export it as a text, CSV, HTML or XML file instead.")
                     .arg(locale.toString(rows), locale.toString(needed >> 20), locale.toString(available >> 20)));
        return;
    }
    if (tableColumns < 1)
        return; // Qt makes no table without columns
    if (fontSet)
        document->setDefaultFont(font);
    cursor = QTextCursor(document.get());
    cursor.movePosition(QTextCursor::End);
    QTextTableFormat format;
    format.setCellPadding(2.0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Built straight into the document: building it aside and copying it in would hold it twice.
    // One edit block for the whole table: the document then lays itself out once, not after every cell.
    cursor.beginEditBlock();
    table = cursor.insertTable(tableRows, tableColumns, format);
    row = 0;
    column = 0;
}

void CCmnExportTableController_TextDocument::AddCell(const QString& text, const QTextCharFormat& format)
{
    if (!table || row >= table->rows() || column >= table->columns())
        return;
    QTextCursor cellCursor = table->cellAt(row, column).firstCursorPosition();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // A line end would start a paragraph, which the ODF writer turns into a cell of its own:
        // break the line within the paragraph instead.
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cellCursor.insertText(lines, format);
    } else {
        cellCursor.insertText(text, format);
    }
    ++column;
}

void CCmnExportTableController_TextDocument::SetRowHeader(const QString& text)
{
    AddCell(text, boldFormat);
}

void CCmnExportTableController_TextDocument::BeginHeaderRow()
{
    column = 0;
}

void CCmnExportTableController_TextDocument::AddHeaderCell(const CmnExportCellFormat& /*format*/, const QString& label)
{
    AddCell(label, boldFormat);
}

void CCmnExportTableController_TextDocument::EndHeaderRow()
{
    ++row;
}

void CCmnExportTableController_TextDocument::BeginDataRow()
{
    column = 0;
}

void CCmnExportTableController_TextDocument::AddDataCell(const CmnExportCellFormat& /*format*/,
                                                         const QString& /*rawText*/, const QString& displayText)
{
    AddCell(displayText, plainFormat);
}

void CCmnExportTableController_TextDocument::EndDataRow()
{
    ++row;
}

void CCmnExportTableController_TextDocument::EndDocument()
{
    if (table)
        cursor.endEditBlock();
    table = nullptr;
}
