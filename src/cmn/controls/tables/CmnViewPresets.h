#pragma once

class QTableView;
class QWidget;

// Single selection of one cell at a time, rows of fixed height.
void CmnSetTableSingleItemSelection(QTableView* view);
// Single selection of whole rows, rows of fixed height.
void CmnSetTableSingleRowSelection(QTableView* view);
// Fixes the widget's height at n + 1 line spacings of its font (the extra line for frame and margins).
void CmnSetFixedHeightInLines(QWidget* widget, int lines);
