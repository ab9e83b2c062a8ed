/*
 * Writes the table as HTML row by row, so that only the current row is held here. BeginDocument
 * opens the table and EndDocument closes it; in between, header and data rows fill the same list,
 * which WriteRow turns into one line. The Begin call of a row empties the list, so it must come
 * before the row header and cells.
 */
#include "CmnExportTableController_HTML.h"

#include "CmnHtml.h"

CCmnExportTableController_HTML::CCmnExportTableController_HTML(const QString& title, QWidget* parent)
    : CCmnExportTableController_TextFile(title, parent)
{
}

void CCmnExportTableController_HTML::BeginDocument(bool /*rowHeaders*/, int /*rows*/, int /*columns*/)
{
    WriteLine(QStringLiteral("<!DOCTYPE HTML PUBLIC\n"
                             "  \"-//W3C//DTD HTML 4.01//EN\"\n"
                             "  \"http://www.w3.org/TR/html4/strict.dtd\">\n"
                             "<html><head>"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />"
                             "</head><body><table border='1'>"));
}

void CCmnExportTableController_HTML::SetRowHeader(const QString& text)
{
    // Takes the tag of its row: th among the labels, td in a data row.
    row.append(text);
}

void CCmnExportTableController_HTML::BeginHeaderRow()
{
    row.clear();
}

void CCmnExportTableController_HTML::AddHeaderCell(const CmnExportCellFormat& /*format*/, const QString& label)
{
    row.append(label);
}

void CCmnExportTableController_HTML::EndHeaderRow()
{
    WriteRow(QStringLiteral("th"), true);
}

void CCmnExportTableController_HTML::BeginDataRow()
{
    row.clear();
}

void CCmnExportTableController_HTML::AddDataCell(const CmnExportCellFormat& /*format*/, const QString& /*rawText*/,
                                                 const QString& displayText)
{
    row.append(displayText);
}

void CCmnExportTableController_HTML::EndDataRow()
{
    WriteRow(QStringLiteral("td"), false);
}

void CCmnExportTableController_HTML::EndDocument()
{
    WriteLine(QStringLiteral("</table></body></html>"));
}

// The labels flag matters only for empty texts: a data row of "7" and "" gets a non-breaking space
// in its second cell, while the same texts as labels leave that cell empty.
void CCmnExportTableController_HTML::WriteRow(const QString& tag, bool labels)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    QString line = QStringLiteral("<tr>");
    // qAsConst keeps the loop from detaching the list.
    for (const QString& text : qAsConst(row)) {
        line += open;
        // A data cell that is empty gets a blank so that browsers still draw its borders.
        line += text.isEmpty() && !labels ? QStringLiteral("&nbsp;") : CmnHtmlEscape(text);
        line += close;
    }
    line += QLatin1String("</tr>");
    WriteLine(line);
}
