#pragma once

#include <QString>

class QWidget;

// How one exported header or cell is to be typed: the value type (the record property type codes,
// which the framework knows only as numbers), whether it is shown as a percentage, and the precision
// and format text the models give. Two formats with equal type, percentage flag and precision share a
// spreadsheet style.
struct CmnExportCellFormat
{
    enum EValueType : int
    {
        String = 0,
        Bit = 1,
        Int8 = 2,
        Int16 = 3,
        Int32 = 4,
        Int64 = 5,
        Float = 6,
        Double = 7,
        Date = 8,
        Age = 9,
        OtherText = 10,
    };

    int valueType = String;
    bool percentage = false;
    int precision = -1;
    QString format;

    static bool IsTextType(int type);   // String, Bit, Age, OtherText
    static bool IsNumberType(int type); // Int8 to Double
    bool IsText() const { return IsTextType(valueType); }
    bool IsNumber() const { return IsNumberType(valueType); }
    bool SameStyle(const CmnExportCellFormat& other) const;
};

// One export of a table: the table walker of the item views calls, in this order,
//  1. when NeedsPrepass: PrepareColumn for every column, then PrepareCell for every cell row by row
//     while the error is empty;
//  2. BeginDocument;
//  3. BeginHeaderRow, SetRowHeader("") with row headers, AddHeaderCell per column, EndHeaderRow,
//     AfterHeaderRows;
//  4. for every row while the error is empty: BeginDataRow, SetRowHeader with row headers,
//     AddDataCell per column, EndDataRow;
//  5. unless cancelled: AfterDataRows, EndDocument.
// The first failure is kept in error (the walker puts "Cancelled" there itself) and reported when
// the controller is destroyed.
class CCmnExportTableController
{
public:
    enum ECellText : int
    {
        CellRawText = 1,
        CellDisplayText = 2,
    };

    CCmnExportTableController(const QString& title, QWidget* parent);
    virtual ~CCmnExportTableController();
    CCmnExportTableController(const CCmnExportTableController&) = delete;
    CCmnExportTableController& operator=(const CCmnExportTableController&) = delete;

    virtual bool NeedsPrepass() const { return false; }
    virtual void PrepareColumn(const CmnExportCellFormat& /*format*/) {}
    virtual void PrepareCell(const CmnExportCellFormat& /*format*/) {}
    virtual void BeginDocument(bool /*rowHeaders*/, int /*rows*/, int /*columns*/) {}
    virtual void SetRowHeader(const QString& /*text*/) {}
    virtual void BeginHeaderRow() {}
    virtual void AddHeaderCell(const CmnExportCellFormat& /*format*/, const QString& /*label*/) {}
    virtual void EndHeaderRow() {}
    virtual void AfterHeaderRows() {}
    virtual void BeginDataRow() {}
    // Which of a data cell's texts AddDataCell reads (CellRawText, CellDisplayText): the walker leaves the other
    // empty rather than format ten million cells for nothing.
    virtual int CellTexts(const CmnExportCellFormat& /*format*/) const { return CellRawText | CellDisplayText; }
    // rawText is the value without display formatting (dates as "yyyy-MM-ddT00:00:00.000"),
    // displayText what the view shows.
    virtual void AddDataCell(const CmnExportCellFormat& /*format*/, const QString& /*rawText*/,
                             const QString& /*displayText*/) {}
    virtual void EndDataRow() {}
    virtual void AfterDataRows() {}
    virtual void EndDocument() {}

    // Keeps the text unless a failure is already set.
    void SetError(const QString& text);

    QString error;
    QString title;
    int decimals = 6;        // of fractional numbers in spreadsheet number formats
    int percentDecimals = 2; // of percentages in spreadsheet number formats

protected:
    QWidget* parent;
};
