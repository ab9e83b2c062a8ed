/*
 * Lays one record's row of a group result on its side, so that each result column becomes a
 * property row. SetResults stores the result, its task and the record number, and the other
 * methods derive the type, columns and cells from these on demand. A cell whose row code is a
 * result column is read from the result, any other from the record itself. SetRecordSet has to
 * come first, because SetResults does nothing without a record set.
 */
#include "RecordSetExtendedWorkResultsPropertyModel.h"

#include "RecordGroupSummaryModel.h"

#include "RecordSetExtendedWorkResults.h"

#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordSet.h"

#include <algorithm>

void CRecordSetExtendedWorkResultsPropertyModel::SetRecordSet(const QSharedPointer<CRecordSet>& recordSet)
{
    beginResetModel();
    SetRecordSetPointer(recordSet);
    results.reset();
    task = TaskNone;
    recordNumber = 0;
    ClearPropertyRows();
    endResetModel();
}

// Null without results or a typed group. The pointer belongs to the current results, so fetch it
// again after SetResults rather than keep it.
const CRecordPropertyTable* CRecordSetExtendedWorkResultsPropertyModel::Columns() const
{
    return results && results->typedGroup ? results->typedGroup->columns.data() : nullptr;
}

void CRecordSetExtendedWorkResultsPropertyModel::SetResults(
    const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& newResults, ETask newTask, qint32 number,
    const QVector<quint32>& codes)
{
    if (!RecordSet())
        return;
    SavePropertySelection();
    // Assigned before the check below, since RecordType() and Columns() both read it.
    results = newResults;
    task = newTask;
    recordNumber = number;
    // Without a result record there is nothing to show: no rows of empty fields.
    const CRecordPropertyTable* columns = IsRecordOfType(RecordType(), number) ? Columns() : nullptr;
    QVector<quint32> rows;
    if (columns && codes.isEmpty()) {
        rows = columns->Codes();
    } else if (columns) {
        // A repeated code keeps its first place: 7, 9, 7 gives the rows 7, 9.
        for (quint32 code : RecordSet()->ApplicableCodes(RecordType(), codes, columns)) {
            if (!rows.contains(code))
                rows.append(code);
        }
    }
    BuildPropertyRows(rows);
    sectionHeadings.clear();
    // A non-null columns means that IsRecordOfType accepted the number, so the record can be
    // dereferenced; otherwise the headings stay cleared and no earlier record's name remains.
    if (columns && ColumnCount() > 1)
        sectionHeadings.insert(1, RecordSet()->Record(RecordType(), number)->IdText(*RecordSet()));
    RestorePropertySelection();
    if (RowCount() > 0 && ColumnCount() > 1)
        emit dataChanged(index(0, 1), index(RowCount() - 1, ColumnCount() - 1));
}

ERecordType CRecordSetExtendedWorkResultsPropertyModel::RecordType() const
{
    return results && results->typedGroup ? results->typedGroup->recordType : RecordTypeNone;
}

// A result column's own definition wins; a code the result lacks falls back to the base class.
ERecordPropertyType CRecordSetExtendedWorkResultsPropertyModel::PropertyValueType(quint32 code) const
{
    const CRecordPropertyTable* columns = Columns();
    const int index = columns ? columns->IndexOfCode(code) : -1;
    return index >= 0 ? columns->DefinitionAt(index).valueType : CRecordPropertyModel::PropertyValueType(code);
}

int CRecordSetExtendedWorkResultsPropertyModel::PropertyDisplayFormat(quint32 code) const
{
    const CRecordPropertyTable* columns = Columns();
    const int index = columns ? columns->IndexOfCode(code) : -1;
    return index >= 0 ? columns->DefinitionAt(index).displayFormat : CRecordPropertyModel::PropertyDisplayFormat(code);
}

// True means that the hint is to be replaced, a null one dropping it; false leaves the argument
// untouched and the current hint in place.
bool CRecordSetExtendedWorkResultsPropertyModel::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                                                   const CRecordSetWorkPriorityHintPtr& current,
                                                                   int firstRow, int firstColumn, int lastRow,
                                                                   int lastColumn) const
{
    const ERecordType type = RecordType();
    if (!RecordSet() || !IsValidRecordType(type))
        return false;
    QVector<ETask> tasks = TasksOfRows(type, firstRow, firstColumn, lastRow, lastColumn);
    // The task behind the shown results is hinted even when no row in view belongs to it.
    if (task != TaskNone && !tasks.contains(task))
        tasks.prepend(task);
    // Sorted so that the same tasks met in another row order still equal the current hint's.
    std::sort(tasks.begin(), tasks.end());
    QVector<CWorkIdPair> pairs;
    if (recordNumber > 0)
        pairs.append(qMakePair(recordNumber, 0));
    if (current && current->RecordType() == type && current->Tasks() == tasks && current->IdPairs() == pairs)
        return false;
    if (tasks.isEmpty() || pairs.isEmpty()) {
        hint.reset();
        return true;
    }
    auto newHint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    newHint->SetRecordType(type);
    newHint->SetIdPairs(pairs);
    newHint->SetTasks(tasks.constData(), tasks.size());
    hint = std::move(newHint);
    return true;
}

// The id and discriminator are ignored: a finished task answers with the codes of its whole group,
// whichever record it ran for.
QVector<quint32> CRecordSetExtendedWorkResultsPropertyModel::PropertyCodesOfTask(ERecordType type, qint32,
                                                                                 ETask finished, quint32) const
{
    return RecordSet() ? RecordSet()->PropertyCodesOfGroup(type, finished) : QVector<quint32>();
}

void CRecordSetExtendedWorkResultsPropertyModel::Cell(QVariant& result, const QModelIndex& index, int role,
                                                      int column, quint32 rowCode, quint32 cellCode) const
{
    const CRecordPropertyTable* columns = Columns();
    const int definition = columns ? columns->IndexOfCode(rowCode) : -1;
    if (definition < 0) {
        if (column == 0)
            RecordTypeFieldCell(result, index, role, RecordType());
        else
            RecordCell(result, index, role, RecordType(), recordNumber, cellCode);
        return;
    }
    if (column == 0) {
        QString heading = columns->DefinitionAt(definition).heading;
        if (heading.isEmpty())
            heading = RecordSet()->GetPropertyHeading(rowCode);
        FieldCell(result, index, role, ReplaceCaretWithSpace(heading));
        return;
    }
    // A definition was found, so columns, results and typedGroup are non-null here. A negative row
    // is ruled out before the cast to size_t, which would turn -1 into a huge index; the cell then
    // stays unset.
    const int row = results->typedGroup->group.IndexOfId(recordNumber);
    const CRecordPropertyRows* rows = results->typedGroup->rows.data();
    const int cellDefinition = columns->IndexOfCode(cellCode);
    if (rows && row >= 0 && size_t(row) < rows->size())
        ResultValueItemData(result, index, role, rows->at(size_t(row)), cellDefinition, *RecordSet(), settings);
}
