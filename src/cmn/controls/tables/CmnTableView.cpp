/*
 * Computes column widths and row heights by asking the delegate for the size of cells across the
 * whole model. Both hints share one sampling helper, which limits the work on huge models, and
 * fall back to Qt's own hint while their switch is off. A separate measure gives one cell's width
 * in bold.
 */
#include "CmnTableView.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>

#include <algorithm>

namespace {

// The largest measure over the count sections of the header's orientation: all of them, or for more
// than kMaxMeasuredCells an even spread of that many plus (at most as many again) those in view.
template <typename Measure>
int LargestOverSections(const QHeaderView* header, int count, int viewLength, Measure measure)
{
    const int limit = CCmnTableView::kMaxMeasuredCells;
    int largest = 0;
    if (count <= limit) {
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, measure(i));
        return largest;
    }
    // With 25000 sections and a limit of 10000 this measures 0, 2, 5, 7 and so on up to 24997. The
    // product is taken in 64 bits because it can exceed an int.
    for (int i = 0; i < limit; ++i)
        largest = std::max(largest, measure(int(qint64(i) * count / limit)));
    // Sections can be moved, so the visible range is walked in visual order and each position is
    // mapped back to its logical index. A negative first means that no section is in view.
    const int first = header->visualIndexAt(0);
    if (first < 0)
        return largest;
    // When the sections end before the viewport does, no section lies at its far edge, and the
    // last one is taken.
    int last = header->visualIndexAt(viewLength - 1);
    if (last < 0)
        last = header->count() - 1;
    last = std::min(last, first + limit);
    for (int visual = first; visual <= last; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < count)
            largest = std::max(largest, measure(logical));
    }
    return largest;
}

} // namespace

int CCmnTableView::sizeHintForColumn(int column) const
{
    if (!sizeColumnsOverAllRows)
        return QTableView::sizeHintForColumn(column);
    const QAbstractItemModel* itemModel = model();
    if (!itemModel)
        return -1;
    ensurePolished();
    QStyleOptionViewItem option = viewOptions();
    const QModelIndex root = rootIndex();
    const int width =
        LargestOverSections(verticalHeader(), itemModel->rowCount(root), viewport()->height(), [&](int row) {
            const QModelIndex index = itemModel->index(row, column, root);
            // One option serves all rows, so the height must be set anew before each measurement.
            option.rect.setHeight(rowHeight(row));
            return itemDelegate(index)->sizeHint(option, index).width();
        });
    // The extra pixel is for the grid line, which takes its space from the cell.
    return itemModel->rowCount(root) > 0 && showGrid() ? width + 1 : width;
}

int CCmnTableView::BoldSizeHintForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    ensurePolished();
    QStyleOptionViewItem option = viewOptions();
    option.font.setBold(true);
    // The metrics do not follow the font by themselves; left alone they would still measure the
    // regular face.
    option.fontMetrics = QFontMetrics(option.font);
    option.rect.setHeight(rowHeight(index.row()));
    return itemDelegate(index)->sizeHint(option, index).width();
}

int CCmnTableView::sizeHintForRow(int row) const
{
    if (!sizeRowsOverAllColumns)
        return QTableView::sizeHintForRow(row);
    const QAbstractItemModel* itemModel = model();
    if (!itemModel)
        return -1;
    ensurePolished();
    QStyleOptionViewItem option = viewOptions();
    const QModelIndex root = rootIndex();
    const int height = LargestOverSections(
        horizontalHeader(), itemModel->columnCount(root), viewport()->width(), [&](int column) {
            const QModelIndex index = itemModel->index(row, column, root);
            // Wrapped text gets taller as its column gets narrower, so columns should have their
            // final widths before rows are sized.
            option.rect.setWidth(columnWidth(column));
            return itemDelegate(index)->sizeHint(option, index).height();
        });
    return itemModel->columnCount(root) > 0 && showGrid() ? height + 1 : height;
}
