/*
 * Presents the record group of an analysis result as a table that mixes result columns with
 * properties of the records. New results pass through TakeResults, which clears the rows, stores
 * the results and derives the columns from them; MakeRowsSpec then describes which rows to list
 * and how to sort them. For each cell the result's own value comes first, then the computed
 * "Result#", then the record's property. The results are shared state behind all of these, so they
 * change only within a model reset.
 */
#include "RecordGroupSummaryModel.h"

#include "RecordRowsBuilder.h"

#include "RecordSetExtendedWorkResults.h"

#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnTextUtils.h"

#include <algorithm>

void CRecordGroupSummaryModel::SetRecordSet(const QSharedPointer<CRecordSet>& recordSet)
{
    beginResetModel();
    ClearRows();
    // The results are dropped before the columns are rebuilt, so the model ends up with no columns
    // until new results arrive.
    SetRecordSetPointer(recordSet);
    results.reset();
    RebuildColumns();
    endResetModel();
}

void CRecordGroupSummaryModel::SetColumnCodeLists(const QVector<quint32>& identity, const QVector<quint32>& stored,
                                                  const QVector<quint32>& computed)
{
    // Only stores the lists; their order here is the column order that ResultColumnCodes uses. The
    // shown columns stay as they are until TakeResults or ApplyColumnCodeLists runs.
    codeLists[0] = identity;
    codeLists[1] = stored;
    codeLists[2] = computed;
}

void CRecordGroupSummaryModel::SetResults(const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& newResults)
{
    beginResetModel();
    TakeResults(newResults);
    endResetModel();
}

void CRecordGroupSummaryModel::TakeResults(
    const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& newResults)
{
    // The results are assigned before the columns are rebuilt because ResultColumnCodes reads
    // them.
    ClearRows();
    results = newResults;
    RebuildColumns();
}

void CRecordGroupSummaryModel::ApplyColumnCodeLists()
{
    QVector<quint32> codes = ResultColumnCodes();
    // Duplicates go as SetColumnPropertyCodes drops them, so that equal columns compare equal.
    QVector<quint32> unique;
    for (quint32 code : codes) {
        if (!unique.contains(code))
            unique.append(code);
    }
    // The comparison includes the order: the same codes in another sequence still cause a reset.
    if (unique == ColumnPropertyCodes())
        return;
    beginResetModel();
    ClearRows();
    RebuildColumns();
    endResetModel();
}

QVector<quint32> CRecordGroupSummaryModel::ResultColumnCodes() const
{
    if (!RecordSet() || !results || !results->typedGroup)
        return {};
    const CTypedRecordGroup& group = *results->typedGroup;
    // Result# leads the list even if the result also defines a column with that code; the repeat
    // is dropped when the codes are set.
    QVector<quint32> codes{ResultNumberCode};
    // Without a record type only the result's own columns apply: every one of them, in its order.
    if (!IsValidRecordType(group.recordType)) {
        const int count = group.columns ? group.columns->Count() : 0;
        for (int index = 0; index < count; ++index)
            codes.append(group.columns->DefinitionAt(index).code);
        return codes;
    }
    // The result's columns go along with each list, so a code can apply through the result as well
    // as through the record type.
    for (const QVector<quint32>& list : codeLists)
        codes += RecordSet()->ApplicableCodes(group.recordType, list, group.columns.data());
    return codes;
}

void CRecordGroupSummaryModel::RebuildColumns()
{
    SetColumnPropertyCodes(ResultColumnCodes());
}

ERecordType CRecordGroupSummaryModel::RecordType() const
{
    return results && results->typedGroup ? results->typedGroup->recordType : RecordTypeNone;
}

// The pointer leads into the held results, so it must not be kept past a change of results.
const CRecordPropertyDefinition* CRecordGroupSummaryModel::ResultColumn(quint32 code) const
{
    if (!results || !results->typedGroup || !results->typedGroup->columns)
        return nullptr;
    const CRecordPropertyTable& columns = *results->typedGroup->columns;
    const int index = columns.IndexOfCode(code);
    return index >= 0 ? &columns.DefinitionAt(index) : nullptr;
}

const CRecordPropertyValues* CRecordGroupSummaryModel::ResultRow(qint32 recordNumber) const
{
    if (!results || !results->typedGroup || !results->typedGroup->rows)
        return nullptr;
    // Rows are matched by position: the record's index in the group is also its index in the rows.
    // The size check gives null when there are fewer rows than ids.
    const int row = results->typedGroup->group.IndexOfId(recordNumber);
    const CRecordPropertyRows& rows = *results->typedGroup->rows;
    return row >= 0 && size_t(row) < rows.size() ? &rows.at(size_t(row)) : nullptr;
}

ERecordPropertyType CRecordGroupSummaryModel::PropertyValueType(quint32 code) const
{
    // The result's definition takes precedence over the record set's for the same code, in step
    // with Cell, which also prefers the result's value.
    if (const CRecordPropertyDefinition* column = ResultColumn(code))
        return column->valueType;
    return CRecordSummaryModel::PropertyValueType(code);
}

int CRecordGroupSummaryModel::PropertyDisplayFormat(quint32 code) const
{
    if (const CRecordPropertyDefinition* column = ResultColumn(code))
        return column->displayFormat;
    return CRecordSummaryModel::PropertyDisplayFormat(code);
}

bool CRecordGroupSummaryModel::MakeRowsSpec(CRecordRowsSpec& spec) const
{
    if (!results || !results->typedGroup)
        return false;
    const CTypedRecordGroup& group = *results->typedGroup;
    // A group without a record type lists its rows (pairs, parents of records) by their numbers: no filter
    // applies, and only the results' columns sort them.
    const bool typed = IsValidRecordType(group.recordType);
    // Without a record type there is no record to fall back on, so both the rows and their columns
    // must be present.
    if (!typed && (!group.rows || !group.columns))
        return false;
    spec.type = group.recordType;
    spec.allRecords = false;
    spec.candidates = group.group.RecordNumbers();
    // The filter word is 0 for an untyped group; with any other word RecordPassesFilter would
    // reject its numbers for want of a valid type.
    spec.filterWord = typed ? FilterWord() : 0;
    spec.sortCode = SortPropertyCode();
    spec.descending = SortOrder() == Qt::DescendingOrder;
    spec.results = results->typedGroup;
    // The chosen sort code may be left from other results; if this untyped result lacks it, the
    // order falls back to Result#.
    if (!typed && !ResultColumn(spec.sortCode))
        spec.sortCode = ResultNumberCode;
    // Without a column of its own, "Result#" is the result's own order.
    if (spec.sortCode == ResultNumberCode && !ResultColumn(ResultNumberCode)) {
        // Example: ids 7, 3, 9 have the result numbers 1, 2, 3. Descending order turns the
        // candidates into 9, 3, 7, which show as 3, 2, 1.
        spec.sortCode = 0;
        if (spec.descending)
            std::reverse(spec.candidates.begin(), spec.candidates.end());
    }
    return true;
}

void CRecordGroupSummaryModel::HeaderCell(QVariant& result, int role, quint32 code) const
{
    const CRecordPropertyDefinition* column = ResultColumn(code);
    // Neither a result column nor Result#: the heading belongs to a property of the records.
    if (!column && code != ResultNumberCode) {
        RecordTypeHeader(result, role, RecordType(), code);
        return;
    }
    switch (role) {
    case Qt::DisplayRole:
    case RecordPlainTextRole: {
        QString heading = column ? column->heading : QString();
        if (heading.isEmpty())
            heading = RecordSet()->GetPropertyHeading(code);
        // A caret or a comma with a space marks a place to break the heading. "A^B, C" takes three
        // lines on screen and becomes "A B C" as plain text.
        const QString lineBreak = role == Qt::DisplayRole ? QStringLiteral("\n") : QStringLiteral(" ");
        result = heading.replace(QLatin1Char('^'), lineBreak).replace(QStringLiteral(", "), lineBreak);
        break;
    }
    // Without a definition the column can only be Result#, which Cell fills with an int and no
    // special format.
    case RecordValueTypeRole: result = int(column ? column->valueType : PropertyTypeInt32); break;
    case RecordDisplayFormatRole: result = int(column ? column->displayFormat : 0); break;
    default: break;
    }
}

void CRecordGroupSummaryModel::Cell(QVariant& result, const QModelIndex& index, int role, qint32 recordNumber,
                                    quint32 code) const
{
    const CRecordPropertyValues* row = ResultRow(recordNumber);
    // Both must be found: a record may have a row while the code is no result column, and a result
    // column may lack a row for this record.
    if (row && ResultColumn(code)) {
        ResultCell(result, index, role, *row, code);
        return;
    }
    if (code == ResultNumberCode) {
        // The number is the record's place in the group, counted from 1, not its row on screen, so
        // sorting does not change it.
        if (role == Qt::DisplayRole || role == RecordPlainTextRole)
            result = results->typedGroup->group.IndexOfId(recordNumber) + 1;
        return;
    }
    // For an untyped group RecordCell rejects the number, and the cell keeps the result it was
    // given.
    RecordCell(result, index, role, RecordType(), recordNumber, code);
}

void CRecordGroupSummaryModel::ResultCell(QVariant& result, const QModelIndex& index, int role,
                                          const CRecordPropertyValues& row, quint32 code) const
{
    const CRecordPropertyTable& columns = *results->typedGroup->columns;
    const int definition = columns.IndexOfCode(code);
    if (role == Qt::ToolTipRole) {
        // Cut-off text takes priority: the sample details appear only when the cell already shows
        // its value whole.
        if (TooltipFromDisplay(result, index))
            return;
        // Codes below the group step get no sample details, nor do the seen-with and times-seen
        // columns, which are themselves the counts used below.
        if (code < PropertyCodeGroupStep || (code & (StatisticPartSeenWith | StatisticPartTimesSeen)) != 0)
            return;
        // Reads a companion count of the same row, whatever its integer width. A missing column, a
        // value not present or a non-integer type gives 0.
        const auto intValue = [&](quint32 other) -> qint64 {
            const int i = columns.IndexOfCode(other);
            if (i < 0 || GetPropertyState(row, i) != PropertyStatePresent)
                return 0;
            switch (PropertyValueTypeAt(columns, i)) {
            case PropertyTypeInt8: return GetPropertyInt8(row, i);
            case PropertyTypeInt16: return GetPropertyInt16(row, i);
            case PropertyTypeInt32: return GetPropertyInt32(row, i);
            case PropertyTypeInt64: return GetPropertyInt64(row, i);
            default: return 0;
            }
        };
        // The counts are read as 64-bit but passed on as int: -3 becomes 0 and 3000000000 becomes
        // 2147483647.
        const auto clamp = [](qint64 value) { return int(qBound<qint64>(0, value, 0x7FFFFFFF)); };
        // Clears bits 4 to 11, which hold the statistic part, and puts the sample count part
        // there. Example: 0x12345 is reduced to 0x12005 before the part is added.
        const quint32 samplesCode = (code & ~0xFF0u) | StatisticPartSampleCount;
        // Tests for the column, not its value. Without a seen-with column the sample count alone
        // is described; with one whose count is 0 the tooltip stays empty.
        if (columns.IndexOfCode(code | StatisticPartSeenWith) < 0) {
            const QString text = SampleCountText(clamp(intValue(samplesCode)));
            if (!text.isEmpty())
                result = text;
        } else if (const qint64 seenWith = intValue(code | StatisticPartSeenWith)) {
            result = DescribeRecordGroup(*RecordSet(), clamp(seenWith), clamp(intValue(code | StatisticPartTimesSeen)),
                                         clamp(intValue(samplesCode)));
        }
        return;
    }
    ResultValueItemData(result, index, role, row, definition, *RecordSet(), settings);
}

void ResultValueItemData(QVariant& result, const QModelIndex& index, int role, const CRecordPropertyValues& row,
                         int definition, const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings)
{
    const CRecordPropertyTable* columns = row.Table();
    // An index of -1, as IndexOfCode gives for an unknown code, ends here and leaves the result
    // untouched.
    if (!columns || definition < 0 || definition >= columns->Count())
        return;
    const CRecordPropertyDefinition& column = columns->DefinitionAt(definition);
    // The comparison takes every display format from PropertyFormatRecordNumber upward as a record
    // reference, so a plain integer format has to be numbered below it.
    if (column.valueType == PropertyTypeInt32 && column.displayFormat >= PropertyFormatRecordNumber) {
        // The value is read only when its state is present; otherwise the number 0, which no
        // record has, is passed on.
        const qint32 number = GetPropertyState(row, definition) == PropertyStatePresent
            ? GetPropertyInt32(row, definition)
            : 0;
        RecordNameItemData(result, index, role, number, column.displayFormat, recordSet, settings);
        return;
    }
    RecordPropertyItemData(row, result, index, role, definition, settings);
}
