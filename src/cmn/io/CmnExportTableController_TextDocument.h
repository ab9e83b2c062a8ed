#pragma once

#include "CmnExportTableController.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>

#include <memory>

class QTextDocument;
class QTextTable;

// A rich-text document holding the table, with the labels and row headers in bold, which the callers
// print, preview or save as PDF, PostScript or ODT. A table too large for the free memory is refused
// at BeginDocument, with a message naming its row count.
class CCmnExportTableController_TextDocument : public CCmnExportTableController
{
public:
    CCmnExportTableController_TextDocument(const QString& title, QWidget* parent);
    ~CCmnExportTableController_TextDocument() override;

    // The document's default font, applied at BeginDocument.
    void SetFont(const QFont& font);
    QTextDocument* Document() const;

    // The memory a document needs for a table of so many cells, as measured with short texts.
    static quint64 EstimatedBytes(qint64 cells);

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
    void AddCell(const QString& text, const QTextCharFormat& format);

    std::unique_ptr<QTextDocument> document;
    QTextCursor cursor;
    QTextTable* table = nullptr;
    int row = 0;
    int column = 0;
    QFont font;
    bool fontSet = false;
    QTextCharFormat boldFormat;
    QTextCharFormat plainFormat;
};
