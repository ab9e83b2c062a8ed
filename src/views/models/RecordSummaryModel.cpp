#include "RecordSummaryModel.h"

#include "OurDelegate.h"
#include "RecordRowsBuilder.h"

#include "CmnBusyCursor.h"
#include "PropertyCodes.h"
#include "RecordSet.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Longest slice of row building on the GUI thread.
constexpr int kSliceMilliseconds = 12;
// How long a build whose slice found the value lock held waits before it tries again.
constexpr int kLockRetryMilliseconds = 2;
// Rows indexed between two looks at the clock.
constexpr int kIndexedTogether = 1 << 16;
// Lists in record order without a filter are built at once up to this many times the foreground rows (80,000 by
// default): building a million and indexing them, with the views taking them, held the window for 25 ms, for over
// 100 ms on a loaded machine; and where the host takes back the memory a program frees, so that fresh memory is
// slow to touch, the 180,000 families of a million animals held it for 3 ms, and once for over 100 ms.
constexpr int kQuickForegroundFactor = 4;

// The views keep data for every row, and making it for a million rows in one layout change held the window for
// 5-7 ms, and once for over 100 ms on a loaded machine: an empty listing takes the rows of a background build in
// ranges, range after range for this long, then events (a range each turn of events filled it 0.3 s later).
constexpr int kRangesMilliseconds = 4;

// The rows of one range: as many as a list built at once.
int RowsPerRange(int foregroundRows)
{
    return qMax(1, kQuickForegroundFactor * foregroundRows);
}

} // namespace

CRecordSummaryModel::CRecordSummaryModel(QObject* parent)
    : CRecordModel(parent)
    , sliceTimer(new QTimer(this))
{
    sliceTimer->setSingleShot(true);
    sliceTimer->setInterval(0);
    connect(sliceTimer, &QTimer::timeout, this, &CRecordSummaryModel::Slot_BuildRows);
}

CRecordSummaryModel::~CRecordSummaryModel() = default;

void CRecordSummaryModel::ClearRows()
{
    DropBuild();
    rows.Clear();
    stale = true;
}

void CRecordSummaryModel::InvalidateRows()
{
    DropBuild();
    stale = true;
}

void CRecordSummaryModel::DropBuild() const
{
    builder.reset();
    indexer.reset();
    built.reset();
    shownRows = -1;
    sliceTimer->stop();
    FollowBuildWithCursor();
}

void CRecordSummaryModel::FollowBuildWithCursor() const
{
    if (!IsBuildingRows())
        busyCursor.reset();
    else if (!busyCursor)
        busyCursor = std::make_unique<CCmnBusyCursorGuard>();
}

void CRecordSummaryModel::EnsureRows() const
{
    if (!stale || builder)
        return;
    CRecordRowsSpec spec;
    if (!RecordSet() || !MakeRowsSpec(spec)) {
        rows.Clear();
        stale = false;
        return;
    }
    const int count = spec.allRecords ? RecordSet()->RecordCount(spec.type) : spec.candidates.size();
    const bool quick = spec.filterWord == 0 && (spec.sortCode == 0 || spec.sortCode == PropertyCodeRecordNumber);
    spec.foregroundRows = foregroundRows;
    try {
        auto job = std::make_unique<CRecordRowsBuilder>(RecordSet(), std::move(spec));
        if ((quick && count / kQuickForegroundFactor <= foregroundRows) || count <= foregroundRows) {
            job->Run(-1);
            rows.RecordNumbers() = job->TakeRows();
            BuildRecordGroup(rows);
            stale = false;
            return;
        }
        // The old rows stay until the new ones are ready.
        auto* self = const_cast<CRecordSummaryModel*>(this);
        job->SetNotify(self, [self] { self->Slot_BuildRows(); });
        builder = std::move(job);
        sliceTimer->start(0);
        FollowBuildWithCursor();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

void CRecordSummaryModel::OutOfMemory() const
{
    // The listing stays as it was rather than stop the program; the user can narrow it with a filter.
    qWarning("Out of memory building the rows of a listing");
    DropBuild();
    stale = false;
}

void CRecordSummaryModel::Slot_BuildRows()
{
    if (shownRows >= 0) {
        ShowMoreRows(RowsPerRange(foregroundRows));
        return;
    }
    if (!builder)
        return;
    try {
        if (!built) {
            if (!builder->Run(kSliceMilliseconds)) {
                // The sort thread calls again when it is done; a work thread holding the value lock is given a
                // moment.
                if (!builder->IsSortingInBackground())
                    sliceTimer->start(builder->WaitsForValueLock() ? kLockRetryMilliseconds : 0);
                return;
            }
            auto rowsBuilt = std::make_unique<CRecordGroup>();
            if (!builder->TakeIndexedRows(rowsBuilt.get())) {
                rowsBuilt->RecordNumbers() = builder->TakeRows();
                indexer = std::make_unique<CRecordGroupIndexer>(*rowsBuilt);
            }
            built = std::move(rowsBuilt);
        }
        if (indexer) {
            // The rows' index first, in slices, and the views take them after events: each is a stretch of its
            // own at a million rows.
            QElapsedTimer clock;
            clock.start();
            bool done = indexer->Step(kIndexedTogether);
            while (!done && clock.elapsed() < kSliceMilliseconds)
                done = indexer->Step(kIndexedTogether);
            if (done)
                indexer.reset();
            sliceTimer->start(0);
            return;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return;
    }
    if (rows.Count() == 0 && built->Count() > RowsPerRange(foregroundRows)) {
        // No row to keep a selection on: the views take the rows as inserted ranges.
        rows = std::move(*built);
        builder.reset();
        built.reset();
        stale = false;
        shownRows = 0;
        ShowMoreRows(RowsPerRange(foregroundRows));
        return;
    }
    Reorder();
    rows = std::move(*built);
    builder.reset();
    built.reset();
    stale = false;
    FollowBuildWithCursor();
    Refresh();
    emit SignalRowsReady();
}

void CRecordSummaryModel::ShowAllRows()
{
    if (shownRows >= 0)
        ShowMoreRows(rows.Count());
}

void CRecordSummaryModel::ShowMoreRows(int rangeRows)
{
    QElapsedTimer clock;
    clock.start();
    const int count = rows.Count();
    do {
        const int last = shownRows + qMin(rangeRows, count - shownRows) - 1;
        const bool lastRange = last + 1 == count;
        beginInsertRows(QModelIndex(), shownRows, last);
        shownRows = lastRange ? -1 : last + 1;
        endInsertRows();
        if (lastRange) {
            FollowBuildWithCursor();
            emit SignalLayoutChangeComplete();
            emit SignalRowsReady();
            return;
        }
        // Otherwise a receiver may have changed the rows (a sort, a reset), which took them over.
    } while (shownRows >= 0 && clock.elapsed() < kRangesMilliseconds);
    if (shownRows >= 0)
        sliceTimer->start(0);
}

int CRecordSummaryModel::RecordCount() const
{
    EnsureRows();
    return rows.Count();
}

qint32 CRecordSummaryModel::RecordNumberAt(int row) const
{
    EnsureRows();
    return row >= 0 && row < rows.Count() ? rows.RecordNumbers().at(row) : 0;
}

int CRecordSummaryModel::RowOfRecord(qint32 recordNumber) const
{
    EnsureRows();
    const int row = rows.IndexOfId(recordNumber);
    // None yet while the views have not been given that row: a repaint or a selection of it would be out of range.
    return shownRows >= 0 && row >= shownRows ? -1 : row;
}

QVector<qint32> CRecordSummaryModel::RecordNumbers() const
{
    EnsureRows();
    return rows.RecordNumbers();
}

void CRecordSummaryModel::SetColumnPropertyCodes(const QVector<quint32>& codes)
{
    columnCodes.clear();
    columnOfCode.clear();
    for (quint32 code : codes) {
        if (columnOfCode.contains(code))
            continue;
        columnOfCode.insert(code, columnCodes.size());
        columnCodes.append(code);
    }
    // No columns (no results yet) keep the owner's sort for the next ones.
    if (sortCode != 0 && !columnCodes.isEmpty() && !columnOfCode.contains(sortCode)) {
        sortCode = 0;
        sortOrder = Qt::AscendingOrder;
    }
}

void CRecordSummaryModel::SetSortKey(quint32 code, Qt::SortOrder order)
{
    sortCode = code;
    sortOrder = order;
}

void CRecordSummaryModel::Reorder()
{
    if (reorderDepth++ > 0)
        return;
    emit layoutAboutToBeChanged();
    savedIndexes = persistentIndexList();
    savedPlaces.clear();
    savedPlaces.reserve(savedIndexes.size());
    for (const QModelIndex& index : savedIndexes) {
        const qint32 number = index.row() < RecordCount() ? RecordNumberAt(index.row()) : 0;
        savedPlaces.append(qMakePair(number, index.column()));
    }
}

void CRecordSummaryModel::Refresh()
{
    if (reorderDepth == 0 || --reorderDepth > 0)
        return;
    QModelIndexList moved;
    moved.reserve(savedPlaces.size());
    const int columns = columnCount();
    for (const QPair<qint32, int>& place : savedPlaces) {
        const int row = place.first < 1 ? -1 : RowOfRecord(place.first);
        moved.append(row < 0 || place.second >= columns ? QModelIndex() : index(row, place.second));
    }
    changePersistentIndexList(savedIndexes, moved);
    savedIndexes.clear();
    savedPlaces.clear();
    emit layoutChanged();
    emit SignalLayoutChangeComplete();
}

int CRecordSummaryModel::ColumnOfProperty(quint32 code) const
{
    return RecordSet() ? columnOfCode.value(code, -1) : -1;
}

quint32 CRecordSummaryModel::ColumnPropertyCode(int column) const
{
    return RecordSet() && column >= 0 && column < columnCodes.size() ? columnCodes.at(column) : 0;
}

int CRecordSummaryModel::ColumnCount() const
{
    return RecordSet() ? columnCodes.size() : 0;
}

int CRecordSummaryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return shownRows >= 0 ? shownRows : RecordCount();
}

int CRecordSummaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

Qt::ItemFlags CRecordSummaryModel::flags(const QModelIndex& index) const
{
    return RecordSet() && index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CRecordSummaryModel::data(const QModelIndex& index, int role) const
{
    if (!RecordSet() || !index.isValid())
        return QVariant();
    if (role == Qt::ToolTipRole && !settings.preferences.tooltipsEnabled)
        return QVariant();
    if (index.row() >= RecordCount() || index.column() >= ColumnCount())
        return QVariant();
    const quint32 code = ColumnPropertyCode(index.column());
    if (code == 0)
        return QVariant();
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    QVariant result;
    Cell(result, index, role, RecordNumberAt(index.row()), code);
    return result;
}

QVariant CRecordSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!RecordSet() || section < 0)
        return QVariant();
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    QVariant result;
    if (orientation == Qt::Horizontal) {
        const quint32 code = ColumnPropertyCode(section);
        if (section < ColumnCount() && code != 0)
            HeaderCell(result, role, code);
    } else if (section < RecordCount()) {
        if (role == Qt::TextAlignmentRole)
            result = int(Qt::AlignRight | Qt::AlignVCenter);
        VerticalHeaderCell(result, role, section, RecordNumberAt(section));
    }
    return result;
}

void CRecordSummaryModel::VerticalHeaderCell(QVariant& result, int role, int row, qint32 recordNumber) const
{
    RecordVerticalHeader(result, role, row, RecordType(), recordNumber);
}

void CRecordSummaryModel::sort(int column, Qt::SortOrder order)
{
    const quint32 code = ColumnPropertyCode(column);
    // The unsorted order has no direction.
    if (code == 0)
        order = Qt::AscendingOrder;
    if (code == sortCode && order == sortOrder)
        return;
    sortCode = code;
    sortOrder = order;
    Reorder();
    InvalidateRows();
    Refresh();
}

COurDelegate* CRecordSummaryModel::CreateDelegate(QObject* parent) const
{
    return new CRecordSummaryModelDelegate(parent);
}
