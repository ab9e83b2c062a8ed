#include "CmnExportTableController.h"

#include "CmnExportErrorReporter.h"

bool CmnExportCellFormat::IsText() const
{
    return valueType == String || valueType == Bit || valueType == Age || valueType == OtherText;
}

bool CmnExportCellFormat::IsNumber() const
{
    return valueType >= Int8 && valueType <= Double;
}

bool CmnExportCellFormat::SameStyle(const CmnExportCellFormat& other) const
{
    return valueType == other.valueType && percentage == other.percentage && precision == other.precision;
}

CCmnExportTableController::CCmnExportTableController(const QString& title, QWidget* parent)
    : title(title), parent(parent)
{
}

CCmnExportTableController::~CCmnExportTableController()
{
    if (!error.isEmpty())
        CmnReportExportError(parent, error);
}

void CCmnExportTableController::SetError(const QString& text)
{
    if (error.isEmpty())
        error = text;
}
