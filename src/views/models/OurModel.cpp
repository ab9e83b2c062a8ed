/*
 * Shares settings and font among table models and answers record questions for the models built on
 * them. ApplyPreferences stores the settings and signals views to repaint; RecordCell later hands
 * the same settings to the record being shown. Record models pass a record type, number and
 * property code down to the record set, after a check that the number exists. Without a record set
 * the queries fall back to neutral values such as 0, -1 or PropertyTypeNone.
 */
#include "OurModel.h"

#include "OurDelegate.h"

#include "Record.h"
#include "RecordSet.h"

#include "CmnTextUtils.h"

#include <QPrinter>

COurDelegate* COurModel::CreateDelegate(QObject* parent) const
{
    return new COurDelegate(parent);
}

void COurModel::ApplyPreferences(const PreferenceAndHighlightSettings& newSettings, const QFont& newFont)
{
    // Every new document applies them again: repainting a listing of a million rows for nothing costs the
    // header a walk over every row.
    if (newSettings == settings && newFont == font)
        return;
    settings = newSettings;
    font = newFont;
    // An empty model has no valid corner cells: rowCount() - 1 would be -1. Rows and columns are
    // tested separately below because a model may have headings in one direction only.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void COurModel::Slot_paintRequested_printPreview(QPrinter* printer)
{
    if (printer)
        printPages.Print(printer);
}

void CRecordModel::DetachRecordSet()
{
    if (!recordSet)
        return;
    // The pointer is dropped inside the reset, so views discard their indexes before the model
    // begins to answer without records.
    beginResetModel();
    recordSet.reset();
    endResetModel();
}

int CRecordModel::ColumnOfProperty(quint32) const
{
    return -1;
}

quint32 CRecordModel::ColumnPropertyCode(int) const
{
    return 0;
}

ERecordPropertyType CRecordModel::PropertyValueType(quint32 code) const
{
    return recordSet ? recordSet->PropertyValueType(RecordType(), code) : PropertyTypeNone;
}

int CRecordModel::PropertyDisplayFormat(quint32 code) const
{
    return recordSet ? recordSet->PropertyDisplayFormat(RecordType(), code) : 0;
}

qint32 CRecordModel::RecordNumberAt(int) const
{
    return 0;
}

int CRecordModel::RowOfRecord(qint32) const
{
    return -1;
}

bool CRecordModel::IsRecordOfType(ERecordType type, qint32 number) const
{
    // Record numbers start at 1: with 5 records, 1 to 5 pass while 0 and 6 fail. Callers rely on
    // this before they dereference Record().
    return recordSet && IsValidRecordType(type) && number >= 1 && number <= recordSet->RecordCount(type);
}

void CRecordModel::RecordCell(QVariant& result, const QModelIndex& index, int role, ERecordType type,
                              qint32 number, quint32 code) const
{
    if (!IsRecordOfType(type, number))
        return;
    if (!recordSet->HasProperty(type, code)) {
        // Only the display text is cleared for a property that the type lacks; for other roles the
        // result stays as the caller passed it.
        if (role == Qt::DisplayRole)
            result = QVariant();
        return;
    }
    // The record takes the value lock itself.
    recordSet->Record(type, number)->Data(result, index, role, *recordSet, code, settings);
}

void CRecordModel::RecordTypeHeader(QVariant& result, int role, ERecordType type, quint32 code) const
{
    if (!recordSet || !IsValidRecordType(type))
        return;
    // The heading comes from the type's prototype, so it needs no actual record.
    if (const CRecord* prototype = recordSet->Prototype(type))
        prototype->HeaderData(result, role, *recordSet, code);
}

void CRecordModel::RecordVerticalHeader(QVariant& result, int role, int row, ERecordType type, qint32 number) const
{
    if (role != Qt::DisplayRole)
        return;
    if (settings.preferences.recordNamesInHorizontalHeader && IsRecordOfType(type, number))
        result = recordSet->Record(type, number)->IdText(*recordSet);
    else
        result = CmnFormatIntGrouped(row + 1);
}

bool COurModel::TooltipFromDisplay(QVariant& result, const QModelIndex& index) const
{
    // May be called while answering the tooltip role: it asks data() for the display role, a
    // different one, so the request does not loop.
    if (IsShownInFull(index))
        return false;
    result = data(index, Qt::DisplayRole);
    return true;
}
