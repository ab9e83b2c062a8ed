/*
 * Applies common selection and height settings to views and widgets.
 */
#include "CmnViewPresets.h"

#include <QHeaderView>
#include <QTableView>

namespace {

void SetSingleSelection(QTableView* view, QAbstractItemView::SelectionBehavior behavior)
{
    view->setSelectionBehavior(behavior);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fixed sections can be resized neither by the user nor automatically.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

} // namespace

void CmnSetTableSingleItemSelection(QTableView* view)
{
    SetSingleSelection(view, QAbstractItemView::SelectItems);
}

void CmnSetTableSingleRowSelection(QTableView* view)
{
    SetSingleSelection(view, QAbstractItemView::SelectRows);
}

void CmnSetFixedHeightInLines(QWidget* widget, int lines)
{
    // Four lines at a spacing of 15 give 75 pixels. Later font changes are not followed, so set
    // the font first.
    widget->setFixedHeight((lines + 1) * widget->fontMetrics().lineSpacing());
}
