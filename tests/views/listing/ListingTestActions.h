#pragma once

// What the user does in a record listing, and what the user sees of its selected record, for the tests of the
// listing and of the main window's listings.

#include "OurDelegate.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

// Clicks the heading of a property's column, scrolled into view first as the user would; whether it has one.
inline bool ClickListingHeading(CRecordSetTableWidget& listing, quint32 code)
{
    const int column = listing.Model()->ColumnOfProperty(code);
    if (column < 0)
        return false;
    QHeaderView* header = listing.View()->horizontalHeader();
    listing.View()->horizontalScrollBar()->setValue(header->sectionPosition(column));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
    return true;
}

// Scrolls a row into view and clicks it, with the modifiers; its record.
inline qint32 ClickListingRow(CRecordSetTableWidget& listing, int row,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView* view = listing.View();
    const QModelIndex index = listing.Model()->index(row, qMax(0, view->columnAt(0)));
    // Rows just come are laid out after events.
    QTest::qWaitFor([&] {
        view->scrollTo(index);
        return view->viewport()->rect().contains(view->visualRect(index));
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
    return listing.Model()->RecordNumberAt(row);
}

// What keeps the record from being the listing's current record, selected alone, with the current index on its row
// and the row in view; empty when nothing does.
inline QString ListingSelectionLack(const CRecordSetTableWidget& listing, qint32 number)
{
    const QTableView* view = listing.View();
    const int row = listing.Model()->RowOfRecord(number);
    if (row < 0)
        return QStringLiteral("record %1 is not listed").arg(number);
    if (listing.CurrentRecord() != number)
        return QStringLiteral("the current record is %1, not %2").arg(listing.CurrentRecord()).arg(number);
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.first().row() != row)
        return QStringLiteral("%1 rows selected, the first %2, not %3").arg(rows.size()).arg(rows.value(0).row()).arg(row);
    if (view->currentIndex().row() != row)
        return QStringLiteral("the current index is in row %1, not %2").arg(view->currentIndex().row()).arg(row);
    // The row's cell in the first column in view.
    const QRect cell = view->visualRect(listing.Model()->index(row, qMax(0, view->columnAt(0))));
    if (!cell.intersects(view->viewport()->rect()))
        return QStringLiteral("row %1 is out of view: %2 to %3 in a viewport %4 high")
            .arg(row)
            .arg(cell.top())
            .arg(cell.bottom())
            .arg(view->viewport()->height());
    return QString();
}

// Drags the right edge of a property's heading by dx pixels, as the user sizes its column; whether it has one.
inline bool DragListingHeadingEdge(CRecordSetTableWidget& listing, quint32 code, int dx)
{
    const int column = listing.Model()->ColumnOfProperty(code);
    if (column < 0)
        return false;
    QHeaderView* header = listing.View()->horizontalHeader();
    listing.View()->scrollTo(listing.Model()->index(qMax(0, listing.View()->rowAt(0)), column));
    const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    const QPoint end = edge + QPoint(dx, 0);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    // With the button held, which QTest's moves of a widget do not say.
    QMouseEvent move(QEvent::MouseMove, end, header->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    return true;
}

// The first heading or cell in view that the user sees cut short, column by column scrolled into view, but those of
// the property given; empty when none is. Each column is painted first: the delegate notes whether it showed a
// cell's text in full.
inline QString ListingTextCutShort(CRecordSetTableWidget& listing, quint32 skipped = 0)
{
    CRecordSummaryModelTableView* view = listing.View();
    const CRecordSetSummaryModel* model = listing.Model();
    const QHeaderView* header = view->horizontalHeader();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return QStringLiteral("the listing is not shown");
    const int scrolledTo = view->horizontalScrollBar()->value();
    QString lack;
    for (int column = 0; column < model->columnCount() && lack.isEmpty(); ++column) {
        const quint32 code = model->ColumnPropertyCode(column);
        if (code == 0 || code == skipped)
            continue;
        const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = view->columnWidth(column);
        if (width < header->sectionSizeHint(column)) {
            lack = QStringLiteral("heading \"%1\": %2 < %3").arg(heading).arg(width).arg(header->sectionSizeHint(column));
            break;
        }
        view->scrollTo(model->index(qMax(0, view->rowAt(0)), column));
        view->viewport()->grab();
        const int lastRow = view->rowAt(view->viewport()->height() - 1);
        for (int row = qMax(0, view->rowAt(0)); row <= (lastRow < 0 ? model->rowCount() - 1 : lastRow); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = view->Delegate()->TextForIndex(QStyleOptionViewItem(), index);
            if (!text.isEmpty() && !model->IsShownInFull(index)) {
                lack = QStringLiteral("\"%1\" in column \"%2\" of row %3: %4 wide, the text %5")
                           .arg(text, heading)
                           .arg(row)
                           .arg(width)
                           .arg(QFontMetrics(view->font()).horizontalAdvance(text));
                break;
            }
        }
    }
    view->horizontalScrollBar()->setValue(scrolledTo);
    return lack;
}
