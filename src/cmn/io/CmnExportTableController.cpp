/*
 * Sorts value type codes into text and number, and holds an export's failure until the destructor
 * hands it to the reporter.
 */
#include "CmnExportTableController.h"

#include "CmnExportErrorReporter.h"

bool CmnExportCellFormat::IsTextType(int type)
{
    return type == String || type == Bit || type == Age || type == OtherText;
}

bool CmnExportCellFormat::IsNumberType(int type)
{
    // Needs Int8 (2) to Double (7) to stay consecutive; Date (8) counts as neither number nor
    // text.
    return type >= Int8 && type <= Double;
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
