/*
 * Shows the properties of one or more records, either read directly from the records or as
 * combined values computed by the record set's work queue. SetRecordSet obtains the tag under
 * which the queue knows this model, and SetRecords then stores the records, rebuilds the rows and,
 * for a combined display, requests one result per stored property. Results that are not ready are
 * fetched again in Slot_WorkCompleted, and Cell reads them from combinedEntries. Withdraw takes
 * the model's hint and queued work back, and has to run while the old record set, tag and type are
 * still in place.
 */
#include "RecordSetPropertyModel.h"

#include "RecordSetWorkQueue.h"

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordSet.h"

#include <algorithm>

CRecordSetPropertyModel::CRecordSetPropertyModel(const QString& requesterName, QObject* parent)
    : CRecordPropertyModel(parent)
    , requesterName(requesterName)
{
}

CRecordSetPropertyModel::~CRecordSetPropertyModel()
{
    Withdraw();
}

// Does nothing without a record set or a tag. The test for a negative tag matters because the cast
// to quint8 would turn -1 into 255, a different requester. Work items are removed by record type,
// so recordType must still be the one they were requested with.
void CRecordSetPropertyModel::Withdraw()
{
    if (!RecordSet() || requesterTag < 0)
        return;
    if (CRecordSetWorkQueue* queue = WorkQueueOf(*RecordSet())) {
        queue->SetWorkPriorityHint(quint8(requesterTag), CRecordSetWorkPriorityHintPtr());
        if (IsValidRecordType(recordType))
            queue->RemoveWorkItemsOfKind(recordType, quint8(requesterTag));
    }
}

void CRecordSetPropertyModel::SetRecordSet(const QSharedPointer<CRecordSet>& recordSet)
{
    // Comes first: once the pointer is exchanged, the old tag would be applied to the new record
    // set's queue.
    Withdraw();
    beginResetModel();
    SetRecordSetPointer(recordSet);
    // The tag is issued by the record set, so each new set needs a registration of its own; -1
    // keeps Withdraw and RequestEntry from using the queue.
    requesterTag = recordSet ? recordSet->RegisterRequesterTag(requesterName) : -1;
    recordType = RecordTypeNone;
    recordNumbers.clear();
    combinedEntries.clear();
    ClearPropertyRows();
    endResetModel();
}

void CRecordSetPropertyModel::SetRecords(ERecordType type, const QVector<qint32>& numbers,
                                         const QVector<quint32>& codes)
{
    if (!RecordSet())
        return;
    // Also done when the type stays the same, since work still queued was requested for the
    // previous record list.
    if (recordType != RecordTypeNone)
        Withdraw();
    SavePropertySelection();
    recordType = type;
    recordNumbers = numbers;
    // Combined values do not depend on order, so a selection of 9, 4 makes the same request as 4,
    // 9. Separate record columns keep the caller's order, which is the order of the columns.
    if (combined || recordNumbers.size() < 2)
        std::sort(recordNumbers.begin(), recordNumbers.end());
    combinedEntries.clear();
    BuildPropertyRows(codes);
    RestorePropertySelection();
    if (RowCount() > 0 && ColumnCount() > 1)
        emit dataChanged(index(0, 1), index(RowCount() - 1, ColumnCount() - 1));
    // Left until the type, numbers and rows are set, because the requests are made from them.
    if (ShowsCombined())
        RequestCombinedEntries();
}

// One column for the field names and one per record: three records give four columns.
int CRecordSetPropertyModel::ColumnCount() const
{
    if (ShowsRecordColumns() && RecordSet())
        return recordNumbers.size() + 1;
    return CRecordPropertyModel::ColumnCount();
}

void CRecordSetPropertyModel::HorizontalHeader(QVariant& result, int role, int section) const
{
    // A record's column is headed by its name, read when asked: a million records cost no million headings.
    const bool named = section >= 1 && !ShowsCombined() && (ShowsRecordColumns() || section == 1);
    // Section 1 is record 0. Section 0 gives -1, which the test of named keeps away from at().
    const int recordIndex = section - 1;
    if (named && (role == Qt::DisplayRole || role == RecordPlainTextRole) && recordIndex < recordNumbers.size()) {
        const qint32 number = recordNumbers.at(recordIndex);
        if (IsRecordOfType(recordType, number)) {
            result = RecordSet()->Record(recordType, number)->IdText(*RecordSet());
            return;
        }
    }
    CRecordPropertyModel::HorizontalHeader(result, role, section);
}

// Record columns all share kind 1, so column 5 is kind 1 there but kind 5 otherwise.
int CRecordSetPropertyModel::ColumnKind(int column) const
{
    if (column == 0)
        return 0;
    return ShowsRecordColumns() ? 1 : column;
}

void CRecordSetPropertyModel::RequestCombinedEntries()
{
    // Only stored properties have combined values; the fixed fields of the records have none.
    const CRecordPropertyTable& table = RecordSet()->PropertyTable(recordType);
    for (auto cell = cellOfCode.constBegin(); cell != cellOfCode.constEnd(); ++cell) {
        if (!table.HasCode(cell.key()))
            continue;
        CCombinedEntry entry;
        entry.task = TaskMultiRecRoleValuesIdentical;
        auto request = QSharedPointer<CRecordSetWorkRequest>::create();
        request->recordIds = recordNumbers;
        request->discriminator = cell.key();
        entry.request = request;
        // Sets entry.result, so it runs before the entry is copied into the map. An entry without
        // a result is stored too: Slot_WorkCompleted looks it up when the work is done.
        RequestEntry(entry);
        combinedEntries.insert(cell.key(), entry);
    }
}

// Returns whether the result is at hand. The same request serves twice, first to start the work
// and then, after the completion call, to collect what it produced.
bool CRecordSetPropertyModel::RequestEntry(CCombinedEntry& entry)
{
    CRecordSetWorkQueue* queue = RecordSet() && requesterTag >= 0 ? WorkQueueOf(*RecordSet()) : nullptr;
    if (!queue)
        return false;
    auto hint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    // The slot is given as a string, so renaming Slot_WorkCompleted means changing it here as
    // well.
    hint->SetReceiver(this, "Slot_WorkCompleted");
    hint->SetRecordType(recordType);
    hint->SetIdPair(0, 0);
    hint->SetTask(entry.task);
    entry.result = queue->RequestWork(quint8(requesterTag), recordType, entry.task, entry.request, 0, hint);
    return entry.result != nullptr;
}

// The call carries no result, only what was finished, so the entry is requested again. Calls for
// another type or task, for a code no longer requested or for an entry already filled are ignored.
void CRecordSetPropertyModel::Slot_WorkCompleted(ERecordType eRecordType, int, ETask eTask,
                                                 quint32 u32Discriminator)
{
    if (eRecordType != recordType || !ShowsCombined())
        return;
    auto entry = combinedEntries.find(u32Discriminator);
    if (entry == combinedEntries.end() || entry->task != eTask || entry->result)
        return;
    // Still without a result, the entry keeps waiting and nothing is repainted.
    if (!RequestEntry(*entry))
        return;
    for (const QModelIndex& cell : IndexesOfCode(u32Discriminator))
        emit dataChanged(cell, cell);
}

bool CRecordSetPropertyModel::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                                const CRecordSetWorkPriorityHintPtr& current, int firstRow,
                                                int firstColumn, int lastRow, int lastColumn) const
{
    if (!RecordSet() || !IsValidRecordType(recordType))
        return false;
    const QVector<ETask> tasks = TasksOfRows(recordType, firstRow, firstColumn, lastRow, lastColumn);
    // With a column per record only the records in view: the engine matches its queue against the pairs under
    // its lock, and a million of them held the work threads up at every scroll step.
    QVector<CWorkIdPair> pairs;
    if (ShowsRecordColumns()) {
        // Column c shows record c - 1. With two records and columns 0 to 3 in view, last is 2 and
        // the loop takes columns 1 and 2, which are records 0 and 1.
        const int last = qMin(lastColumn, recordNumbers.size());
        for (int column = qMax(1, firstColumn); column <= last; ++column)
            pairs.append(qMakePair(recordNumbers.at(column - 1), 0));
    } else {
        for (qint32 number : recordNumbers)
            pairs.append(qMakePair(number, 0));
    }
    // std::unique drops only adjacent equals, so the sort has to precede it: 8, 3, 8 becomes 3, 8.
    // The fixed order also lets the comparison below recognise an unchanged set.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    if (current && current->RecordType() == recordType && current->Tasks() == tasks && current->IdPairs() == pairs)
        return false;
    if (tasks.isEmpty() || pairs.isEmpty()) {
        hint.reset();
        return true;
    }
    auto newHint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    newHint->SetRecordType(recordType);
    newHint->SetIdPairs(pairs);
    newHint->SetTasks(tasks.constData(), tasks.size());
    hint = std::move(newHint);
    return true;
}

// In a combined display the discriminator is the property code itself, so a finished task touches
// that one code; otherwise it touches its whole group.
QVector<quint32> CRecordSetPropertyModel::PropertyCodesOfTask(ERecordType type, qint32, ETask task,
                                                              quint32 discriminator) const
{
    if (!RecordSet() || type != recordType || recordNumbers.isEmpty())
        return QVector<quint32>();
    if (!ShowsCombined())
        return RecordSet()->PropertyCodesOfGroup(type, task);
    QVector<quint32> codes;
    const auto entry = combinedEntries.constFind(discriminator);
    if (entry != combinedEntries.constEnd() && entry->task == task)
        codes.append(discriminator);
    return codes;
}

void CRecordSetPropertyModel::Cell(QVariant& result, const QModelIndex& index, int role, int column,
                                   quint32 rowCode, quint32 cellCode) const
{
    if (column == 0) {
        RecordTypeFieldCell(result, index, role, recordType);
        return;
    }
    if (ShowsCombined()) {
        const auto entry = combinedEntries.constFind(cellCode);
        if (entry == combinedEntries.constEnd())
            return;
        const auto row = entry->result.dynamicCast<CRecordSetExtendedWorkResults_Row>();
        // Null both while the result is pending and when it is of another class. Only the font,
        // highlight and decoration roles answer then, so the cell is marked but has no text.
        if (!row) {
            if (role == Qt::FontRole || role == CCmnHighlight::kHighlightRole || role == Qt::DecorationRole)
                settings.Highlight(HighlightDataNotReadyField).ApplyToItemData(result, role, font);
            return;
        }
        const int definition = row->table.IndexOfCode(cellCode);
        if (definition < 0)
            return;
        // The error state of a combined value is shown as text, and the value type and display
        // format become 0 instead of the property's own; other roles stay unset.
        if (GetPropertyState(row->values, definition) == PropertyStateError) {
            if (role == Qt::DisplayRole || role == RecordPlainTextRole)
                result = QStringLiteral("Multi Valued");
            else if (role == RecordValueTypeRole || role == RecordDisplayFormatRole)
                result = 0;
            return;
        }
        RecordPropertyItemData(row->values, result, index, role, definition, settings);
        return;
    }
    // Without record columns the first record fills the cell. An empty list fails the test below,
    // and the result stays unset.
    const int recordIndex = ShowsRecordColumns() ? column - 1 : 0;
    if (recordIndex < recordNumbers.size())
        RecordCell(result, index, role, recordType, recordNumbers.at(recordIndex), cellCode);
}
