#include "RecordTableViews.h"

#include "OurDelegate.h"
#include "RecordPropertyModel.h"
#include "RecordSummaryModel.h"
#include "WorkRequester.h"

#include "RecordSetWorkQueue.h"

#include "PropertyCodes.h"
#include "RecordSet.h"

#include "CmnHeaderView.h"
#include "CmnTextUtils.h"
#include "CmnViewPresets.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// How soon a view's hint that met a held engine lock is sent again.
constexpr int kHintRetryMs = 5;

} // namespace

CRecordModelTableView::CRecordModelTableView(COurDelegate* delegate, const QString& settingsPrefix,
                                             QWidget* parent)
    : COurTableView(parent)
    , delegate(delegate)
    , settingsPrefix(settingsPrefix)
{
    delegate->setParent(this);
    setItemDelegate(delegate);
    CmnSetTableSingleRowSelection(this);
    setWordWrap(false);
    horizontalHeader()->setStretchLastSection(false);
    hintRetry = new QTimer(this);
    hintRetry->setSingleShot(true);
    hintRetry->setInterval(kHintRetryMs);
    connect(hintRetry, &QTimer::timeout, this, &CRecordModelTableView::SendHint);
}

CRecordModelTableView::~CRecordModelTableView()
{
    Withdraw();
}

void CRecordModelTableView::Withdraw()
{
    if (recordSet)
        WithdrawWorkRequester(*recordSet, requesterTag);
    currentHint.reset();
    hintRetry->stop();
}

void CRecordModelTableView::SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet)
{
    Withdraw();
    recordSet = newRecordSet;
    requesterTag = recordSet ? recordSet->RegisterRequesterTag(settingsPrefix) : -1;
    viewport()->update();
}

void CRecordModelTableView::RegisterHint(const CRecordSetWorkPriorityHintPtr& hint)
{
    currentHint = hint;
    SendHint();
}

void CRecordModelTableView::SendHint()
{
    // Painting does not wait for a work thread that holds the engine's lock: on a loaded machine one was kept
    // off a CPU for a tenth of a second and more while the window waited.
    CRecordSetWorkQueue* queue = recordSet && requesterTag >= 0 ? WorkQueueOf(*recordSet) : nullptr;
    if (queue && !queue->SetWorkPriorityHint(quint8(requesterTag), currentHint, false))
        hintRetry->start();
    else
        hintRetry->stop();
}

void CRecordModelTableView::paintEvent(QPaintEvent* event)
{
    QAbstractItemModel* itemModel = model();
    if (recordSet && itemModel && itemModel->rowCount() > 0 && itemModel->columnCount() > 0) {
        const QModelIndex topLeft = indexAt(QPoint(0, 0));
        if (topLeft.isValid()) {
            const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
            const QModelIndex right = indexAt(QPoint(viewport()->width() - 1, 0));
            const int lastRow = bottom.isValid() ? bottom.row() : itemModel->rowCount() - 1;
            const int lastColumn = right.isValid() ? right.column() : itemModel->columnCount() - 1;
            if (topLeft.row() > lastRow || topLeft.column() > lastColumn) {
                if (currentHint)
                    RegisterHint(CRecordSetWorkPriorityHintPtr());
            } else {
                QSharedPointer<CRecordSetWorkPriorityHint> hint;
                if (BuildPriorityHint(hint, currentHint, topLeft.column(), topLeft.row(), lastColumn, lastRow)) {
                    if (hint)
                        hint->SetReceiver(this, "Slot_WorkCompleted");
                    if (hint || currentHint)
                        RegisterHint(hint);
                }
            }
        }
    }
    COurTableView::paintEvent(event);
}

bool CRecordModelTableView::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>&,
                                              const CRecordSetWorkPriorityHintPtr&, int, int, int, int) const
{
    return false;
}

void CRecordModelTableView::UpdateCompletedCells(ERecordType, int, ETask, quint32) {}

void CRecordModelTableView::Slot_WorkCompleted(ERecordType eRecordType, int nID, ETask eTask,
                                               quint32 u32Discriminator)
{
    if (recordSet && model())
        UpdateCompletedCells(eRecordType, nID, eTask, u32Discriminator);
}

void CRecordModelTableView::RestoreColumnWidths(QTableView* view, const QHash<int, qint16>& widths)
{
    const auto* recordModel = qobject_cast<const CRecordModel*>(view->model());
    if (!recordModel)
        return;
    for (int column = 0; column < recordModel->columnCount(); ++column) {
        const quint32 code = recordModel->ColumnPropertyCode(column);
        if (code == 0)
            continue;
        view->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
        const qint16 width = widths.value(int(code), 0);
        if (width > 0)
            view->setColumnWidth(column, width);
    }
}

void CRecordModelTableView::RestoreColumnWidthsByIndex(QTableView* view, const QHash<int, qint16>& widths)
{
    if (!view->model())
        return;
    // Only the stored widths, and no resize mode per column: a table with a column per record may have a
    // million columns, and the header keeps every section that is not like the others through each change of
    // the model's layout. The header's own mode is interactive.
    const int columns = view->model()->columnCount();
    for (auto width = widths.cbegin(); width != widths.cend(); ++width) {
        if (width.key() >= 0 && width.key() < columns && width.value() > 0)
            view->setColumnWidth(width.key(), width.value());
    }
}

// ---- CRecordSummaryModelTableView

CRecordSummaryModelTableView::CRecordSummaryModelTableView(const QString& settingsPrefix, QWidget* parent)
    : CRecordModelTableView(new CRecordSummaryModelDelegate, settingsPrefix, parent)
{
}

void CRecordSummaryModelTableView::setModel(QAbstractItemModel* newModel)
{
    if (QAbstractItemModel* old = model()) {
        disconnect(old, &QAbstractItemModel::layoutChanged, this, &CRecordSummaryModelTableView::ShowSortedColumn);
        disconnect(old, &QAbstractItemModel::modelReset, this, &CRecordSummaryModelTableView::ShowSortedColumn);
    }
    CRecordModelTableView::setModel(newModel);
    if (!qobject_cast<CRecordSummaryModel*>(newModel))
        return;
    // After the header's own handling, which keeps the arrow on its column number.
    connect(newModel, &QAbstractItemModel::layoutChanged, this, &CRecordSummaryModelTableView::ShowSortedColumn);
    connect(newModel, &QAbstractItemModel::modelReset, this, &CRecordSummaryModelTableView::ShowSortedColumn);
}

void CRecordSummaryModelTableView::ShowSortedColumn()
{
    const auto* summary = qobject_cast<const CRecordSummaryModel*>(model());
    if (!summary || !isSortingEnabled())
        return;
    // Only the arrow: the model keeps its sort (one by a property not listed stays until the owner changes it).
    const QSignalBlocker quiet(horizontalHeader());
    horizontalHeader()->setSortIndicator(summary->ColumnOfProperty(summary->SortPropertyCode()), summary->SortOrder());
}

bool CRecordSummaryModelTableView::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                                     const CRecordSetWorkPriorityHintPtr& current, int firstColumn,
                                                     int firstRow, int lastColumn, int lastRow) const
{
    const auto* summary = qobject_cast<const CRecordSummaryModel*>(model());
    if (!summary)
        return false;
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    const qint32 selectedRecord = selected.isEmpty() ? 0 : summary->RecordNumberAt(selected.first().row());
    QVector<CWorkIdPair> pairs;
    pairs.reserve(lastRow - firstRow + 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const qint32 number = summary->RecordNumberAt(row);
        pairs.append(qMakePair(number, number == selectedRecord ? 0 : 2));
    }
    std::sort(pairs.begin(), pairs.end());
    const ERecordType type = summary->RecordType();
    QVector<ETask> tasks;
    if (type != RecordTypeNone) {
        QVector<quint32> codes;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const quint32 code = summary->ColumnPropertyCode(column);
            if (code != 0 && RecordSet()->HasProperty(type, code))
                codes.append(code);
        }
        for (quint32 group : PropertyGroupsOfCodes(type, codes))
            tasks.append(ETask(group));
        std::sort(tasks.begin(), tasks.end());
    }
    if (current && current->RecordType() == type && current->Tasks() == tasks && current->IdPairs() == pairs)
        return false;
    if (tasks.isEmpty() || pairs.isEmpty()) {
        hint.reset();
        return true;
    }
    hint = QSharedPointer<CRecordSetWorkPriorityHint>::create();
    hint->SetRecordType(type);
    hint->SetIdPairs(pairs);
    hint->SetTasks(tasks.constData(), tasks.size());
    return true;
}

void CRecordSummaryModelTableView::UpdateCompletedCells(ERecordType type, int id, ETask task, quint32)
{
    const auto* summary = qobject_cast<const CRecordSummaryModel*>(model());
    if (!summary || summary->RecordType() != type)
        return;
    const int row = summary->RowOfRecord(id);
    if (row < 0)
        return;
    for (quint32 code : RecordSet()->PropertyCodesOfGroup(type, task)) {
        const int column = summary->ColumnOfProperty(code);
        if (column >= 0)
            update(summary->index(row, column));
    }
}

void CRecordSummaryModelTableView::updateGeometries()
{
    if (model() && !verticalHeader()->isHidden()) {
        const QFontMetrics metrics(verticalHeader()->font());
        const int marker = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        const int margins = 4 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        const int width = metrics.horizontalAdvance(CmnFormatIntGrouped(qMax(1, model()->rowCount()))) + marker + margins;
        if (verticalHeader()->minimumWidth() != width)
            verticalHeader()->setMinimumWidth(width);
    }
    CRecordModelTableView::updateGeometries();
}

// ---- CRecordPropertyModelTableView

CRecordPropertyModelTableView::CRecordPropertyModelTableView(const QString& settingsPrefix, QWidget* parent)
    : CRecordModelTableView(new CRecordPropertyModelDelegate, settingsPrefix, parent)
{
    verticalHeader()->hide();
    verticalHeader()->setSectionsClickable(false);
    // A record's heading ("Unknown Sire x Unknown Dam, 01/03/2010") is often longer than a column of the default
    // width: the last column takes the room left in the view, and a heading still too long for its column is
    // drawn elided, whole in its tool tip, rather than cut at both ends.
    auto* header = new CCmnHeaderView(Qt::Horizontal, this);
    header->setHighlightSections(true);
    header->setSectionsClickable(true);
    header->setTextElideMode(Qt::ElideRight);
    setHorizontalHeader(header);
    header->setStretchLastSection(true);
    // Columns of the default width that the user may resize, set once for the header: with a column per record
    // there may be a million sections, none of which may cost a call or a measurement of its own.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Wide enough for most headings and names, which a fitted column could not afford to measure.
    header->setDefaultSectionSize(fontMetrics().averageCharWidth() * 22);
}

bool CRecordPropertyModelTableView::BuildPriorityHint(QSharedPointer<CRecordSetWorkPriorityHint>& hint,
                                                      const CRecordSetWorkPriorityHintPtr& current, int firstColumn,
                                                      int firstRow, int lastColumn, int lastRow) const
{
    const auto* properties = qobject_cast<const CRecordPropertyModel*>(model());
    return properties && properties->BuildPriorityHint(hint, current, firstRow, firstColumn, lastRow, lastColumn);
}

void CRecordPropertyModelTableView::UpdateCompletedCells(ERecordType type, int id, ETask task,
                                                         quint32 discriminator)
{
    const auto* properties = qobject_cast<const CRecordPropertyModel*>(model());
    if (!properties || properties->RecordType() != type)
        return;
    // Only the columns in view repaint (a column per record may make a million); the others paint the new
    // values when they are scrolled to.
    const int firstColumn = qMax(0, columnAt(0));
    const int lastVisible = columnAt(viewport()->width() - 1);
    const int lastColumn = lastVisible >= 0 ? lastVisible : properties->columnCount() - 1;
    for (quint32 code : properties->PropertyCodesOfTask(type, id, task, discriminator)) {
        for (const QModelIndex& cell : properties->IndexesOfCode(code, firstColumn, lastColumn))
            update(cell);
    }
}
