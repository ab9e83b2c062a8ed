/*
 * Lays out record properties as a table with one row per property code, and leaves the drawing of
 * each cell to a derived model's Cell. BuildPropertyRows turns a list of codes into rows, value
 * columns and two opposite hashes: cell to code, which data() reads through CellCode, and code to
 * cell, which IndexesOfCode reads to find what to repaint. A change of the rows belongs between
 * SavePropertySelection and RestorePropertySelection, which find the selected rows again by their
 * code. Labels of the first column are made on demand and kept until the rows or the label style
 * change.
 */
#include "RecordPropertyModel.h"

#include "OurDelegate.h"

#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordSet.h"

#include <algorithm>

int CRecordPropertyModel::RowCount() const
{
    // Without a record set the table counts as empty even while rowCodes still holds rows.
    return RecordSet() ? rowCodes.size() : 0;
}

quint32 CRecordPropertyModel::CellCode(int row, int column) const
{
    if (column <= 0 || row < 0 || row >= rowCodes.size())
        return 0;
    // The hash is keyed by column kind, not by column, so several columns can show one code. A
    // pair that was never filled gives 0.
    return cellCodes.value(qMakePair(row, ColumnKind(column)), 0);
}

QVector<QModelIndex> CRecordPropertyModel::IndexesOfCode(quint32 code, int firstColumn, int lastColumn) const
{
    QVector<QModelIndex> indexes;
    const auto cell = cellOfCode.constFind(code);
    if (cell == cellOfCode.constEnd())
        return indexes;
    // The clamp also keeps the INT_MAX default from overflowing the loop counter.
    const int last = qMin(lastColumn, ColumnCount() - 1);
    for (int column = qMax(1, firstColumn); column <= last; ++column) {
        if (ColumnKind(column) == cell->second)
            indexes.append(index(cell->first, column));
    }
    return indexes;
}

bool CRecordPropertyModel::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>&,
                                             const CRecordSetWorkPriorityHintPtr&,
                                             int, int, int, int) const
{
    return false;
}

QVector<quint32> CRecordPropertyModel::PropertyCodesOfTask(ERecordType, qint32, ETask, quint32) const
{
    return QVector<quint32>();
}

int CRecordPropertyModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invalid root index has children, so a valid parent must report none.
    return parent.isValid() ? 0 : RowCount();
}

int CRecordPropertyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

Qt::ItemFlags CRecordPropertyModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CRecordPropertyModel::data(const QModelIndex& index, int role) const
{
    if (!RecordSet() || !index.isValid())
        return QVariant();
    if (role == Qt::ToolTipRole && !settings.preferences.tooltipsEnabled)
        return QVariant();
    // An index can outlive a shrinking of the rows. An override of RowCount must not exceed
    // rowCodes.size(), since rowCodes.at below relies on this check.
    if (index.row() >= RowCount() || index.column() >= ColumnCount())
        return QVariant();
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    QVariant result;
    Cell(result, index, role, index.column(), rowCodes.at(index.row()), CellCode(index.row(), index.column()));
    return result;
}

QVariant CRecordPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !RecordSet() || section < 0 || section >= ColumnCount())
        return QVariant();
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    QVariant result;
    HorizontalHeader(result, role, section);
    return result;
}

void CRecordPropertyModel::HorizontalHeader(QVariant& result, int role, int section) const
{
    switch (role) {
    case Qt::DisplayRole:
    case RecordPlainTextRole: {
        // A heading set for this very section wins over the label that all columns of its kind
        // share.
        const auto heading = sectionHeadings.constFind(section);
        if (heading != sectionHeadings.constEnd())
            result = *heading;
        else
            result = ReplaceCaretWithSpace(headerLabels.value(ColumnKind(section)));
        break;
    }
    case RecordValueTypeRole:
    case RecordDisplayFormatRole: result = 0; break;
    default: break;
    }
}

COurDelegate* CRecordPropertyModel::CreateDelegate(QObject* parent) const
{
    return new CRecordPropertyModelDelegate(parent);
}

void CRecordPropertyModel::ClearPropertyRows()
{
    // RecordTypeFieldCell notices stale labels only by their count and style, so new rows of the
    // same number would keep the old labels if these stayed.
    fieldLabels.clear();
    headerLabels.clear();
    rowCodes.clear();
    cellCodes.clear();
    cellOfCode.clear();
    sectionHeadings.clear();
}

void CRecordPropertyModel::BuildPropertyRows(const QVector<quint32>& codes)
{
    ClearPropertyRows();
    if (!RecordSet())
        return;
    const quint32* masks = RecordSet()->ComputeSettings().roleMasks;
    // A part of the statistics is listed as soon as one of the four roles asks for it.
    const quint32 viewMask = masks[0] | masks[1] | masks[2] | masks[3];
    QVector<quint32> taken;
    QVector<quint32> qualifiers;
    for (quint32 code : codes) {
        quint32 qualifier = 0;
        if (code >= PropertyCodeGroupStep) {
            qualifier = code & 0xFFC;
            bool allowed = true;
            switch (code & (StatisticPartSeenWith | StatisticPartTimesSeen)) {
            case StatisticPartSeenWith: allowed = viewMask & DocumentRoleMinMaxRecord; break;
            case StatisticPartTimesSeen: allowed = viewMask & DocumentRoleMinMaxTimes; break;
            case StatisticPartSampleCount: allowed = viewMask & DocumentRoleSampleCount; break;
            default: break;
            }
            if (!allowed)
                continue;
        }
        taken.append(code);
        if (!qualifiers.contains(qualifier))
            qualifiers.append(qualifier);
    }
    // The binary search below needs this order, and it makes the columns independent of the order
    // of the codes. Plain codes have qualifier 0 and so come first.
    std::sort(qualifiers.begin(), qualifiers.end());
    headerLabels.append(QStringLiteral("Field"));
    const bool concise = settings.preferences.conciseLabels;
    for (quint32 qualifier : qualifiers)
        headerLabels.append(StatisticHeading(qualifier, concise));
    QHash<quint32, int> rowOfBase;
    for (quint32 code : taken) {
        // Bits 2 to 11 choose the column, all others the row. If 0x5015 and 0x5019 are statistic
        // codes, both have base 0x5001 and share a row, with qualifiers 0x014 and 0x018.
        const quint32 base = code >= PropertyCodeGroupStep ? code & ~0xFFCu : code;
        int row = rowOfBase.value(base, -1);
        if (row < 0) {
            row = rowCodes.size();
            rowOfBase.insert(base, row);
            rowCodes.append(base);
        }
        const quint32 qualifier = code >= PropertyCodeGroupStep ? code & 0xFFC : 0;
        // Each qualifier was collected above, so the search finds it exactly. With qualifiers 0,
        // 0x014 and 0x018, the last is at position 2 and gets column 3, after "Field".
        const int column =
            1 + int(std::lower_bound(qualifiers.begin(), qualifiers.end(), qualifier) - qualifiers.begin());
        cellCodes.insert(qMakePair(row, column), code);
        cellOfCode.insert(code, qMakePair(row, column));
    }
}

void CRecordPropertyModel::SavePropertySelection()
{
    // Emitted before the list is read, because selection models and views may create persistent
    // indexes in answer to this signal.
    emit layoutAboutToBeChanged();
    savedIndexes = persistentIndexList();
    savedPlaces.clear();
    // Code 0 marks an index whose row is already gone. The column is kept by number, not by its
    // statistic.
    for (const QModelIndex& index : savedIndexes)
        savedPlaces.append(qMakePair(index.row() < rowCodes.size() ? rowCodes.at(index.row()) : 0u, index.column()));
}

void CRecordPropertyModel::RestorePropertySelection()
{
    QModelIndexList moved;
    for (const QPair<quint32, int>& place : savedPlaces) {
        const int row = place.first == 0 ? -1 : rowCodes.indexOf(place.first);
        // A lost place gets an invalid index instead of being skipped: both lists passed to
        // changePersistentIndexList must match entry by entry.
        moved.append(row < 0 || place.second >= ColumnCount() ? QModelIndex() : index(row, place.second));
    }
    changePersistentIndexList(savedIndexes, moved);
    savedIndexes.clear();
    savedPlaces.clear();
    emit layoutChanged();
    emit SignalLayoutChangeComplete();
}

void CRecordPropertyModel::FieldCell(QVariant& result, const QModelIndex& index, int role,
                                     const QString& heading) const
{
    switch (role) {
    case Qt::DisplayRole:
    case RecordPlainTextRole: result = QString(heading).replace(QLatin1Char('\n'), QLatin1Char(' ')); break;
    case RecordValueTypeRole:
    case RecordDisplayFormatRole: result = 0; break;
    case Qt::ToolTipRole: TooltipFromDisplay(result, index); break;
    default: break;
    }
}

QString CRecordPropertyModel::RowHeading(ERecordType type, quint32 rowCode, bool symbolic) const
{
    const quint32 property = rowCode >= PropertyCodeGroupStep ? rowCode & PropertyCodeGroupMask : rowCode;
    // The record type's heading of a code would give its symbols again.
    if (symbolic || !HasStandardPropertyHeading(property)) {
        // An empty heading from the record type falls through to the standard one below.
        QVariant heading;
        RecordTypeHeader(heading, Qt::DisplayRole, type, rowCode);
        if (!heading.toString().isEmpty())
            return heading.toString();
    }
    const bool concise = RecordSet()->ComputeSettings().conciseLabels;
    QString text = HasStandardPropertyHeading(property) ? StandardPropertyHeading(property, symbolic, concise)
                                                : RecordSet()->GetPropertyHeading(property);
    const QString sex = rowCode >= PropertyCodeGroupStep ? StatisticSexHeading(rowCode, concise) : QString();
    if (!sex.isEmpty())
        text += QStringLiteral(", ") + sex;
    return ReplaceCaretWithSpace(text);
}

void CRecordPropertyModel::RecordTypeFieldCell(QVariant& result, const QModelIndex& index, int role,
                                               ERecordType type) const
{
    if (!RecordSet() || index.row() >= rowCodes.size())
        return;
    const CRecordSetComputeSettings& labels = RecordSet()->ComputeSettings();
    // Gives 0 to 3, for example 3 for symbolic and concise together, so the initial -1 never
    // matches.
    const int style = (labels.symbolicLabels ? 1 : 0) | (labels.conciseLabels ? 2 : 0);
    if (fieldLabels.size() != rowCodes.size() || fieldLabelStyle != style) {
        fieldLabels.clear();
        for (quint32 rowCode : rowCodes)
            fieldLabels.append(RowHeading(type, rowCode, labels.symbolicLabels));
        QHash<QString, int> uses;
        for (const QString& label : qAsConst(fieldLabels))
            ++uses[label];
        // The counts are taken before any label is replaced, so both rows of a pair labelled "GN"
        // see 2 and both change to words.
        for (int row = 0; row < rowCodes.size(); ++row) {
            if (uses.value(fieldLabels.at(row)) > 1)
                fieldLabels[row] = RowHeading(type, rowCodes.at(row), false);
        }
        fieldLabelStyle = style;
    }
    FieldCell(result, index, role, fieldLabels.at(index.row()));
}

QVector<ETask> CRecordPropertyModel::TasksOfRows(ERecordType type, int firstRow, int firstColumn, int lastRow,
                                                int lastColumn) const
{
    QVector<quint32> codes;
    for (int row = qMax(0, firstRow); row <= lastRow && row < rowCodes.size(); ++row) {
        for (int column = qMax(1, firstColumn); column <= lastColumn && column < ColumnCount(); ++column) {
            const quint32 code = CellCode(row, column);
            // Columns of the same kind repeat a code, hence the check for duplicates.
            if (code != 0 && RecordSet()->HasProperty(type, code) && !codes.contains(code))
                codes.append(code);
        }
    }
    QVector<ETask> tasks;
    for (quint32 group : PropertyGroupsOfCodes(type, codes))
        tasks.append(ETask(group));
    // Sorted, the result does not depend on the order in which the cells were visited.
    std::sort(tasks.begin(), tasks.end());
    return tasks;
}
