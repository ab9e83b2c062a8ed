#pragma once

#include "CmnExportTableController_TextFile.h"

#include <QStringList>
#include <QVector>

#include <memory>

class QXmlStreamWriter;

// A workbook in the XML spreadsheet format of 2003, read by spreadsheet programs: one worksheet
// "Sheet1" holding the labels as strings and the cells typed by their value type, with a style per
// number format. The pre-pass collects the styles, which the workbook lists before the table.
class CCmnExportTableController_XLSXML : public CCmnExportTableController_TextFile
{
public:
    CCmnExportTableController_XLSXML(const QString& title, QWidget* parent);
    ~CCmnExportTableController_XLSXML() override;

    // UTF-8 with LF line ends and no byte-order mark.
    bool Open(const QString& fileName);

    bool NeedsPrepass() const override { return true; }
    void PrepareColumn(const CmnExportCellFormat& format) override;
    void PrepareCell(const CmnExportCellFormat& format) override;
    void BeginDocument(bool rowHeaders, int rows, int columns) override;
    void SetRowHeader(const QString& text) override;
    void AddHeaderCell(const CmnExportCellFormat& format, const QString& label) override;
    void EndHeaderRow() override;
    int CellTexts(const CmnExportCellFormat& /*format*/) const override { return CellRawText; }
    void AddDataCell(const CmnExportCellFormat& format, const QString& rawText, const QString& displayText) override;
    void EndDataRow() override;
    void EndDocument() override;

private:
    // The style of a format: 0 for text; registers a new style when asked to.
    int StyleIndex(const CmnExportCellFormat& format, bool add);
    QString NumberFormat(const CmnExportCellFormat& format) const;
    bool Writing() const;
    // Starts the row unless it is open; false once the export has failed.
    bool OpenRow();
    void CloseRow();
    void WriteStringCell(const QString& text);
    void WriteDataCell(const CmnExportCellFormat& format, const QString& rawText);
    // Moves the written text to the file once enough has gathered (all of it when asked); a full disk
    // or any other failure stops the export after the row.
    void WriteOut(bool all);

    // The writer writes into a text that goes to the file in large pieces: written straight to a
    // device, its many small encoded writes cost more than the rest of the export.
    QString text;
    std::unique_ptr<QXmlStreamWriter> xml;
    QVector<CmnExportCellFormat> styles; // 0: the default style
    QVector<int> columnStyles;
    bool rowOpen = false;
};
