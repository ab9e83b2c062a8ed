#pragma once

#include "CmnLockSignalsMixin.h"

#include <QTableView>

// The framework table view. Its size hints can measure columns over all rows and rows over all columns
// of the model, not only over the cells scrolled into view.
class CCmnTableView : public QTableView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Models with more rows (or columns) than this are measured over an even spread of that many of
    // them plus the ones in view, so that sizing a huge model stays quick.
    static constexpr int kMaxMeasuredCells = 10000;

    void SetSizeColumnsOverAllRows(bool on) { sizeColumnsOverAllRows = on; }
    bool SizeColumnsOverAllRows() const { return sizeColumnsOverAllRows; }
    void SetSizeRowsOverAllColumns(bool on) { sizeRowsOverAllColumns = on; }
    bool SizeRowsOverAllColumns() const { return sizeRowsOverAllColumns; }

    int sizeHintForColumn(int column) const override;
    int sizeHintForRow(int row) const override;
    // The width the cell needs in the bold face a highlighted (tagged) row may draw it in.
    int BoldSizeHintForIndex(const QModelIndex& index) const;

private:
    bool sizeColumnsOverAllRows = false;
    bool sizeRowsOverAllColumns = false;
};
