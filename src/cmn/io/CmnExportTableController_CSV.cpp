/*
 * Gathers the cells of one row in a list and writes them as a single joined line when the row
 * ends. Label and data rows share that list, so a Begin call must precede the cells of its row.
 * The format stored by Open decides both the joining and whether labels are written.
 */
#include "CmnExportTableController_CSV.h"

CCmnExportTableController_CSV::CCmnExportTableController_CSV(const QString& title, QWidget* parent)
    : CCmnExportTableController_TextFile(title, parent)
{
}

bool CCmnExportTableController_CSV::Open(const QString& fileName,
                                         const CmnAutomaticOrCustomValue<CmnTextEncoding>& encoding,
                                         const CmnAutomaticOrCustomValue<CmnCsvFormat>& choice)
{
    format = choice;
    return CCmnExportTableController_TextFile::Open(fileName, encoding);
}

void CCmnExportTableController_CSV::SetRowHeader(const QString& text)
{
    if (format.Value().headerLine)
        row.append(text);
}

void CCmnExportTableController_CSV::BeginHeaderRow()
{
    row.clear();
}

void CCmnExportTableController_CSV::AddHeaderCell(const CmnExportCellFormat& /*format*/, const QString& label)
{
    row.append(label);
}

void CCmnExportTableController_CSV::EndHeaderRow()
{
    // Without the flag the gathered labels are dropped by the clear in BeginDataRow.
    if (format.Value().headerLine)
        WriteLine(format.Value().JoinFields(row));
}

void CCmnExportTableController_CSV::BeginDataRow()
{
    row.clear();
}

void CCmnExportTableController_CSV::AddDataCell(const CmnExportCellFormat& cellFormat, const QString& rawText,
                                                const QString& displayText)
{
    // Must agree with CellTexts: the walker may leave the other text empty.
    row.append(cellFormat.IsNumber() ? rawText : displayText);
}

void CCmnExportTableController_CSV::EndDataRow()
{
    WriteLine(format.Value().JoinFields(row));
}
