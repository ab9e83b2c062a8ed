#pragma once

// What the user does in a record listing, and what the user sees of its selected record, for the tests of the
// listing and of the main window's listings.

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"

#include <QHeaderView>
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
