/*
 * Serves a coefficient matrix to Qt views without storing a single table cell. A table cell passes
 * through MatrixCell, which undoes the transposition and maps each section through its side's
 * order to a results position; CellData then reads the value there. Sorting rebuilds just the
 * order and inverse vectors of a side, and transposing flips one flag. Both must carry persistent
 * indexes along, SortByRole by way of results positions, which no sort changes. Marks are kept by
 * entry id and sub-index, so they follow their entry through sorts and new results.
 */
#include "MatrixTableModel.h"

#include "ResultValues.h"

#include "CoefficientMatrixResults.h"

#include "Record.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnHighlight.h"
#include "CmnTextUtils.h"

#include <QBrush>
#include <QColor>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Display flag bit 0: values of at most this magnitude show blank.
constexpr qint32 kBlankTinyValuesFlag = 0x1;
constexpr double kBlankMagnitude = 1e-12;
// Display flag bit 1: the whole matrix is computed data.
constexpr qint32 kComputedMatrixFlag = 0x2;
// The saturation of a coloured cell per unit of its clamped value.
constexpr double kSaturationPerUnit = 150.0;

// Expects order to be a permutation of 0 to size - 1, since its values index the result directly.
// Order {2, 0, 1} gives inverse {1, 2, 0}: results entry 0 is shown as block 1.
void FillInverse(const QVector<int>& order, QVector<int>& inverse)
{
    inverse.fill(-1, order.size());
    for (int i = 0; i < order.size(); ++i)
        inverse[order[i]] = i;
}

} // namespace

CRecordSetMatrixTableModel::CRecordSetMatrixTableModel(QObject* parent)
    : COurModel(parent)
{
}

CRecordSetMatrixTableModel::~CRecordSetMatrixTableModel() = default;

int CRecordSetMatrixTableModel::EntryCount(bool rowSide) const
{
    if (!results)
        return 0;
    return rowSide ? results->RowCount() : results->ColumnCount();
}

// At least 1 even without results or with a zero span, because callers divide by it.
int CRecordSetMatrixTableModel::Span(bool rowSide) const
{
    if (!results)
        return 1;
    return qMax(1, rowSide ? results->rowSpan : results->columnSpan);
}

// Needs results and an entry within range. Callers get there from a position that MapSection
// accepted, or by looping up to EntryCount.
qint32 CRecordSetMatrixTableModel::EntryId(bool rowSide, int entry) const
{
    return rowSide ? results->RowId(entry) : results->ColumnId(entry);
}

int CRecordSetMatrixTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The table's rows are the results' rows unless transposed; columnCount makes the opposite
    // choice.
    const bool rowSide = !transposed;
    return EntryCount(rowSide) * Span(rowSide);
}

int CRecordSetMatrixTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const bool rowSide = transposed;
    return EntryCount(rowSide) * Span(rowSide);
}

Qt::ItemFlags CRecordSetMatrixTableModel::flags(const QModelIndex& index) const
{
    // No cell is editable, so views open no editor although data() answers Qt::EditRole.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// The order moves whole entries, and the sub-index within an entry stays put. With span 2 and
// order {2, 0, 1}, section 3 is block 1, sub-index 1; block 1 holds entry 0, so the position is 0
// * 2 + 1 = 1. Without results the entry count is 0 and any section gives -1.
qint32 CRecordSetMatrixTableModel::MapSection(bool rowSide, int section) const
{
    const int span = Span(rowSide);
    if (section < 0 || section >= EntryCount(rowSide) * span)
        return -1;
    const int block = section / span;
    const Side& side = rowSide ? rows : columns;
    const int entry = side.order.isEmpty() ? block : side.order.value(block, -1);
    return entry < 0 ? -1 : entry * span + section % span;
}

// Undoes MapSection: with span 2 and inverse {1, 2, 0}, position 1 is entry 0, sub-index 1, and
// returns to section 1 * 2 + 1 = 3. The position must not be negative; SortByRole checks that
// before calling.
int CRecordSetMatrixTableModel::SectionOfPosition(bool rowSide, qint32 position) const
{
    const int span = Span(rowSide);
    const int entry = position / span;
    const Side& side = rowSide ? rows : columns;
    const int block = side.inverse.isEmpty() ? entry : side.inverse.value(entry, -1);
    return block < 0 ? -1 : block * span + position % span;
}

bool CRecordSetMatrixTableModel::MatrixCell(int tableRow, int tableColumn, qint32* matrixRow,
                                            qint32* matrixColumn) const
{
    // The outputs stay untouched here, which is why callers preset them to -1. Past this point
    // both are written, even when the result is false.
    if (!results)
        return false;
    // MapSection works on the results' sides, so the swap has to come first.
    if (transposed)
        std::swap(tableRow, tableColumn);
    *matrixRow = MapSection(true, tableRow);
    *matrixColumn = MapSection(false, tableColumn);
    return *matrixRow >= 0 && *matrixColumn >= 0;
}

bool CRecordSetMatrixTableModel::IsMarked(bool rowSide, qint32 position) const
{
    const Side& side = rowSide ? rows : columns;
    // The negative position must be caught before EntryId, which would look up an entry that does
    // not exist.
    if (side.marked.isEmpty() || position < 0)
        return false;
    const int span = Span(rowSide);
    return side.marked.contains(MarkKey(EntryId(rowSide, position / span), position % span));
}

bool CRecordSetMatrixTableModel::IsRowMarked(int section) const
{
    return IsMarked(true, MapSection(true, section));
}

bool CRecordSetMatrixTableModel::IsColumnMarked(int section) const
{
    return IsMarked(false, MapSection(false, section));
}

void CRecordSetMatrixTableModel::ToggleMarkedRow(int section)
{
    ToggleMarked(true, section);
}

void CRecordSetMatrixTableModel::ToggleMarkedColumn(int section)
{
    ToggleMarked(false, section);
}

void CRecordSetMatrixTableModel::ToggleMarked(bool rowSide, int section)
{
    const qint32 position = MapSection(rowSide, section);
    if (position < 0)
        return;
    const int span = Span(rowSide);
    const MarkKey key(EntryId(rowSide, position / span), position % span);
    Side& side = rowSide ? rows : columns;
    // remove() reports whether the key was there, so one call both tests and unmarks.
    if (!side.marked.remove(key))
        side.marked.insert(key);
    const QVector<int> roles{Qt::FontRole, Qt::DecorationRole, CCmnHighlight::kHighlightRole};
    // A results row is a table row unless transposed.
    if (rowSide != transposed)
        emit dataChanged(index(section, 0), index(section, columnCount() - 1), roles);
    else
        emit dataChanged(index(0, section), index(rowCount() - 1, section), roles);
}

QVariant CRecordSetMatrixTableModel::data(const QModelIndex& index, int role) const
{
    qint32 row = -1;
    qint32 column = -1;
    // A true MatrixCell also guarantees that results exist, which CellData relies on.
    if (!index.isValid() || !MatrixCell(index.row(), index.column(), &row, &column))
        return QVariant();
    return CellData(index, role, row, column);
}

// Row and column are results positions; the index serves the tooltip alone. The first switch
// answers the roles that need no value, so cells with an unset value still get their alignment,
// highlight and tooltip. The second switch handles the roles that depend on the value.
QVariant CRecordSetMatrixTableModel::CellData(const QModelIndex& index, int role, qint32 row, qint32 column) const
{
    QVariant result;
    switch (role) {
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::FontRole:
    case Qt::DecorationRole:
    case CCmnHighlight::kHighlightRole:
        if (results->displayFlags & kComputedMatrixFlag)
            settings.Highlight(HighlightComputedField).ApplyToItemData(result, role, font);
        // Applied after the computed-field highlight and onto the same result, so a marked cell of
        // a computed matrix passes through both.
        if (IsMarked(true, row) || IsMarked(false, column))
            settings.Highlight(HighlightMatrix).ApplyToItemData(result, role, font);
        return result;
    case RecordValueTypeRole: return int(PropertyTypeDouble);
    case RecordDisplayFormatRole: return results->valueFormat;
    case Qt::ToolTipRole:
        if (settings.preferences.tooltipsEnabled)
            TooltipFromDisplay(result, index);
        return result;
    default: break;
    }
    const double value = results->Value(row, column);
    if (IsUnsetResultValue(value))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Blanks the display and edit text only: 5e-13 shows as an empty string, yet
        // RecordPlainTextRole still gives the exact number and the background is still coloured.
        if ((results->displayFlags & kBlankTinyValuesFlag) && std::fabs(value) <= kBlankMagnitude)
            return QString();
        return FormatPreferenceValue(settings.preferences, value, results->valueFormat);
    case RecordPlainTextRole: return CmnExactDoubleToString(value);
    case Qt::BackgroundRole: {
        if (hue < 0)
            return QVariant();
        // The diagonal is found by results positions, so it stays with its cells when either side
        // is sorted. With the default offset of -1 and range 0 to 1, a diagonal 1.25 becomes 0.25
        // and gets saturation 37, while 0.5 off the diagonal gets 75.
        double shade = row == column ? value + diagonalOffset : value;
        shade = qMax(minimum, qMin(maximum, shade));
        // Clamped in floating point: a range beyond 1.7 would pass the largest saturation, and a huge one the
        // range of int.
        const int saturation = int(qBound(0.0, shade * kSaturationPerUnit, 255.0));
        return QBrush(QColor::fromHsv(hue, saturation, 255, 255));
    }
    default: return QVariant();
    }
}

QString CRecordSetMatrixTableModel::HeaderText(bool rowSide, int section) const
{
    const qint32 position = MapSection(rowSide, section);
    if (position < 0)
        return QString();
    const int span = Span(rowSide);
    const qint32 id = EntryId(rowSide, position / span);
    QString name;
    // Positive ids are individuals, named from the record set (the name stays empty without one).
    // Zero and negative ids are looked up among the side's own labels.
    if (id > 0) {
        if (recordSet)
            name = RecordDisplayText(*recordSet, RecordTypeIndividual, id);
    } else {
        name = (rowSide ? results->rowLabels : results->columnLabels).value(id);
    }
    // The number counts blocks in the current order, not results entries, so it changes hands when
    // the side is sorted. At span 2, section 5 gets number 3 and, for its sub-index 1, the dam's
    // term.
    QString text = QStringLiteral("%1 - %2").arg(name).arg(section / span + 1);
    if (span > 1)
        text = QStringLiteral("%1 - %2").arg(text, TermWord(position % span == 0 ? TermSire : TermDam));
    return text;
}

QVariant CRecordSetMatrixTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!results)
        return QVariant();
    switch (role) {
    case RecordValueTypeRole: return int(PropertyTypeDouble);
    case RecordDisplayFormatRole: return results->valueFormat;
    case Qt::DisplayRole:
    case Qt::EditRole:
    case RecordPlainTextRole: {
        // A vertical header describes the results' rows, and the columns while transposed; a
        // horizontal one the reverse.
        const bool rowSide = (orientation == Qt::Vertical) != transposed;
        const QString text = HeaderText(rowSide, section);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default: return QVariant();
    }
}

void CRecordSetMatrixTableModel::SetResults(const QSharedPointer<CRecordSet>& newRecordSet,
                                            const MatrixResultsPtr& newResults)
{
    if (!results && !newResults)
        return;
    beginResetModel();
    recordSet = newRecordSet;
    results = newResults;
    // Both members must be in place by now, since ordering reads the ids and values from the
    // results and the properties from the record set. The keys are those set earlier, so a new
    // matrix opens sorted like the last one.
    OrderSide(true);
    OrderSide(false);
    endResetModel();
}

void CRecordSetMatrixTableModel::SetTranspose(bool transpose)
{
    if (transpose == transposed)
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Flipped before the new indexes are made, so that they are built for the new shape. The
    // orders do not change, so swapping row and column is enough: cell (2, 5) becomes (5, 2).
    transposed = transpose;
    for (const QModelIndex& old : before)
        after.append(index(old.column(), old.row()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit SignalLayoutChangeComplete();
}

// Keys equal to the current ones re-sort nothing, but the layout signals are emitted all the same.
void CRecordSetMatrixTableModel::SortByRole(const CMatrixSortKey& rowKey, const CMatrixSortKey& columnKey)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QVector<QPair<qint32, qint32>> positions;
    positions.reserve(before.size());
    // Positions have to be taken while the old orders still stand; once OrderSide has run, the old
    // sections would map to other entries.
    for (const QModelIndex& old : before) {
        qint32 row = -1;
        qint32 column = -1;
        MatrixCell(old.row(), old.column(), &row, &column);
        positions.append({row, column});
    }
    if (rowKey != rows.key) {
        rows.key = rowKey;
        OrderSide(true);
    }
    if (columnKey != columns.key) {
        columns.key = columnKey;
        OrderSide(false);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& position : qAsConst(positions)) {
        int row = position.first < 0 ? -1 : SectionOfPosition(true, position.first);
        int column = position.second < 0 ? -1 : SectionOfPosition(false, position.second);
        // Row and column are sections of the results' sides here, so a transposed table needs them
        // swapped back.
        if (transposed)
            std::swap(row, column);
        // An index that maps to no cell becomes invalid rather than pointing at a wrong one.
        after.append(row < 0 || column < 0 ? QModelIndex() : index(row, column));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit SignalLayoutChangeComplete();
}

void CRecordSetMatrixTableModel::SetColourCoding(int newHue, double newMinimum, double newMaximum,
                                                 double newDiagonalOffset)
{
    // Clamped before the comparison, so a hue of 400 over a current 359 counts as no change.
    newHue = qBound(-1, newHue, 359);
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-12; };
    if (newHue == hue && same(newMinimum, minimum) && same(newMaximum, maximum)
        && same(newDiagonalOffset, diagonalOffset))
        return;
    hue = newHue;
    minimum = newMinimum;
    maximum = newMaximum;
    diagonalOffset = newDiagonalOffset;
}

// Clearing first makes every early return leave the results' own order, since empty vectors mean
// just that. A key index of 0 or more wins over a role set along with it.
void CRecordSetMatrixTableModel::OrderSide(bool rowSide)
{
    Side& side = rowSide ? rows : columns;
    side.order.clear();
    side.inverse.clear();
    if (!results || (side.key.role == 0 && side.key.index < 0))
        return;
    QVector<int> order;
    if (side.key.index >= 0)
        OrderByValues(rowSide, order);
    else
        OrderByProperty(rowSide, order);
    side.order = std::move(order);
    FillInverse(side.order, side.inverse);
}

// An entry is judged by its sub-index 0 alone: at span 2, entry 3 is read at position 6 and its
// second line follows along. Values are read once up front instead of at each comparison, and ties
// keep the results' order.
void CRecordSetMatrixTableModel::OrderByValues(bool rowSide, QVector<int>& order) const
{
    const int count = EntryCount(rowSide);
    const int span = Span(rowSide);
    const qint32 position = (rowSide ? rows : columns).key.index;
    // The key outlives its results, so its position may lie beyond a smaller matrix that came
    // later. Every entry then gets NaN instead of a read out of range.
    const bool inRange = position < EntryCount(!rowSide) * Span(!rowSide);
    std::vector<std::pair<double, int>> keyed(static_cast<size_t>(count));
    for (int entry = 0; entry < count; ++entry) {
        double value = std::nan("");
        if (inRange)
            value = rowSide ? results->Value(entry * span, position) : results->Value(position, entry * span);
        keyed[size_t(entry)] = {value, entry};
    }
    // A plain "<" would not do: NaN among the values breaks the strict weak ordering that
    // std::stable_sort requires.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                         return ResultValueLess(a.first, b.first);
                     });
    order.resize(count);
    for (int i = 0; i < count; ++i)
        order[i] = keyed[size_t(i)].second;
}

// Leaves the identity order when there is no record set. Otherwise entries without a record come
// first, in their own order, and the rest are sorted: ids {4, -1, 2} put entry 1 first and then
// sort entries 0 and 2.
void CRecordSetMatrixTableModel::OrderByProperty(bool rowSide, QVector<int>& order) const
{
    const int count = EntryCount(rowSide);
    order.resize(count);
    std::iota(order.begin(), order.end(), 0);
    if (!recordSet)
        return;
    const CRecordSet& set = *recordSet;
    const int individuals = set.IndividualCount();
    // The upper bound matters as much as the sign, because the comparison below dereferences the
    // record of each id let through.
    const auto isRecord = [&](int entry) {
        const qint32 id = EntryId(rowSide, entry);
        return id > 0 && id <= individuals;
    };
    // Named entries stand for no record: their values are unset, and unset values come first.
    const auto firstRecord = std::stable_partition(order.begin(), order.end(),
                                                   [&](int entry) { return !isRecord(entry); });
    const CRecordSetPropertyCursor cursor(set, RecordTypeIndividual, quint32((rowSide ? rows : columns).key.role));
    // Computed values are written by the work threads under the engine mutex.
    QMutexLocker lock(&set.EngineMutex());
    std::stable_sort(firstRecord, order.end(), [&](int a, int b) {
        const CRecord* first = set.Record(RecordTypeIndividual, EntryId(rowSide, a));
        const CRecord* second = set.Record(RecordTypeIndividual, EntryId(rowSide, b));
        return first->CompareProperty(*second, set, false, cursor.code, cursor.index, cursor.options);
    });
}
