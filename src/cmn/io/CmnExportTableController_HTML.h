#pragma once

#include "CmnExportTableController_TextFile.h"

#include <QStringList>

// An HTML 4.01 document holding one bordered table: a row of th labels, then a row of td cells per
// data row with the texts the view shows ("&nbsp;" for an empty one). A row header is the row's first cell.
class CCmnExportTableController_HTML : public CCmnExportTableController_TextFile
{
public:
    CCmnExportTableController_HTML(const QString& title, QWidget* parent);

    void BeginDocument(bool rowHeaders, int rows, int columns) override;
    void SetRowHeader(const QString& text) override;
    void BeginHeaderRow() override;
    void AddHeaderCell(const CmnExportCellFormat& format, const QString& label) override;
    void EndHeaderRow() override;
    void BeginDataRow() override;
    int CellTexts(const CmnExportCellFormat& /*format*/) const override { return CellDisplayText; }
    void AddDataCell(const CmnExportCellFormat& format, const QString& rawText, const QString& displayText) override;
    void EndDataRow() override;
    void EndDocument() override;

private:
    void WriteRow(const QString& tag, bool labels);

    QStringList row;
};
