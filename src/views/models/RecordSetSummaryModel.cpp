/*
 * Feeds the base model's row building and paints the highlights of tagged and marked records. When
 * its rows are stale, the base asks MakeRowsSpec what to list, then calls Cell and
 * VerticalHeaderCell with the record number of a row. Tags and marker are kept by record number,
 * not by row, so they outlast sorts and filters. Changing them repaints rows found through
 * RowOfRecord but does not rebuild the list.
 */
#include "RecordSetSummaryModel.h"

#include "RecordRowsBuilder.h"

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordSet.h"

void CRecordSetSummaryModel::SetRecordSet(const QSharedPointer<CRecordSet>& recordSet, ERecordType type)
{
    beginResetModel();
    ClearRows();
    SetRecordSetPointer(recordSet);
    // Without a record set the type falls back to none, so MakeRowsSpec and SetTaggedList refuse
    // to work.
    recordType = recordSet ? type : RecordTypeNone;
    tags.Clear();
    marker = 0;
    endResetModel();
}

bool CRecordSetSummaryModel::MakeRowsSpec(CRecordRowsSpec& spec) const
{
    // On false the base class shows an empty listing.
    if (!IsValidRecordType(recordType))
        return false;
    spec.type = recordType;
    spec.filterWord = FilterWord();
    spec.taggedOnly = taggedOnly;
    spec.tags = tags;
    spec.sortCode = SortPropertyCode();
    spec.descending = SortOrder() == Qt::DescendingOrder;
    return true;
}

void CRecordSetSummaryModel::RepaintRows(int first, int last)
{
    // Callers pass -1 when no changed record has a row, as when the filter hides it.
    if (first < 0 || last < first)
        return;
    emit headerDataChanged(Qt::Vertical, first, last);
    if (ColumnCount() > 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount() - 1));
}

bool CRecordSetSummaryModel::SetTagged(qint32 number, bool tagged)
{
    return SetTaggedList(QVector<qint32>{number}, tagged);
}

bool CRecordSetSummaryModel::SetTaggedList(const QVector<qint32>& numbers, bool tagged)
{
    if (!RecordSet() || !IsValidRecordType(recordType))
        return false;
    const int count = RecordSet()->RecordCount(recordType);
    bool changed = false;
    int first = -1;
    int last = -1;
    for (qint32 number : numbers) {
        // Record numbers start at 1. A number repeated in the list is skipped the second time, its
        // bit already being set as asked.
        if (number < 1 || number > count || tags.TestBit(number) == tagged)
            continue;
        tags.SetBit(number, tagged);
        changed = true;
        const int row = RowOfRecord(number);
        if (row >= 0) {
            // One span covers all changed rows: rows 7, 3 and 9 repaint 3 to 9, including
            // unchanged ones between.
            first = first < 0 ? row : qMin(first, row);
            last = qMax(last, row);
        }
    }
    RepaintRows(first, last);
    return changed;
}

void CRecordSetSummaryModel::SetMarker(qint32 number)
{
    if (number == marker)
        return;
    const qint32 old = marker;
    marker = qMax(0, number);
    // The marker's highlight is painted into every cell of its row, not only into its heading.
    for (qint32 changed : {old, marker}) {
        // Marker 0 means none and has no row.
        const int row = changed > 0 ? RowOfRecord(changed) : -1;
        RepaintRows(row, row);
    }
}

void CRecordSetSummaryModel::HeaderCell(QVariant& result, int role, quint32 code) const
{
    RecordTypeHeader(result, role, recordType, code);
}

void CRecordSetSummaryModel::ApplyRecordHighlights(QVariant& result, int role, qint32 number) const
{
    if (tags.TestBit(number) && IsRecordOfType(recordType, number)) {
        EHighlightEntry entry = HighlightTaggedRecord;
        if (recordType == RecordTypeIndividual) {
            const quint32 flags = RecordSet()->IndividualRecord(number)->Flags();
            // The male flags are tested first, so they win if both sexes are flagged.
            if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
                entry = HighlightTaggedMale;
            else if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
                entry = HighlightTaggedFemale;
        }
        settings.Highlight(entry).ApplyToItemData(result, role, font);
    }
    // Number 0 stands for no record and must not match a cleared marker.
    if (number == marker && marker > 0)
        settings.Highlight(HighlightMarkedRecord).ApplyToItemData(result, role, font);
}

void CRecordSetSummaryModel::Cell(QVariant& result, const QModelIndex& index, int role, qint32 recordNumber,
                                  quint32 code) const
{
    if (role == Qt::FontRole || role == CCmnHighlight::kHighlightRole)
        ApplyRecordHighlights(result, role, recordNumber);
    RecordCell(result, index, role, recordType, recordNumber, code);
}

void CRecordSetSummaryModel::VerticalHeaderCell(QVariant& result, int role, int row, qint32 recordNumber) const
{
    // Unlike the cells, the heading also takes a highlight's decoration.
    if (role == Qt::FontRole || role == CCmnHighlight::kHighlightRole || role == Qt::DecorationRole)
        ApplyRecordHighlights(result, role, recordNumber);
    RecordVerticalHeader(result, role, row, recordType, recordNumber);
}
