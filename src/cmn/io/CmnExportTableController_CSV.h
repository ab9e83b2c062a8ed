#pragma once

#include "CmnCsvFormat.h"
#include "CmnExportTableController_TextFile.h"

#include <QStringList>

// Delimited text: one line per row joined in the CSV format in force. The label line and the row
// header cells are written only when the format has the header-line flag, so that columns stay aligned.
// Numbers are written as their raw text, every other cell as the view shows it.
class CCmnExportTableController_CSV : public CCmnExportTableController_TextFile
{
public:
    CCmnExportTableController_CSV(const QString& title, QWidget* parent);

    bool Open(const QString& fileName, const CmnAutomaticOrCustomValue<CmnTextEncoding>& encoding,
              const CmnAutomaticOrCustomValue<CmnCsvFormat>& format);

    void SetRowHeader(const QString& text) override;
    void BeginHeaderRow() override;
    void AddHeaderCell(const CmnExportCellFormat& format, const QString& label) override;
    void EndHeaderRow() override;
    void BeginDataRow() override;
    int CellTexts(const CmnExportCellFormat& format) const override
    {
        return format.IsNumber() ? CellRawText : CellDisplayText;
    }
    void AddDataCell(const CmnExportCellFormat& format, const QString& rawText, const QString& displayText) override;
    void EndDataRow() override;

private:
    CmnAutomaticOrCustomValue<CmnCsvFormat> format;
    QStringList row;
};
