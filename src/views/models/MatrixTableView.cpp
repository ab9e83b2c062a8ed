/*
 * Sets up a table view with its own delegate and headers, and turns clicks on either header into
 * one signal that carries the orientation.
 */
#include "MatrixTableView.h"

#include "OurDelegate.h"

#include "CmnHeaderView.h"

namespace {

// A QHeaderView made by hand is not clickable by default, unlike those QTableView creates, and
// would then never emit sectionClicked.
CCmnHeaderView* MatrixHeader(Qt::Orientation orientation, QWidget* parent)
{
    auto* header = new CCmnHeaderView(orientation, parent);
    header->setHighlightSections(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    return header;
}

} // namespace

CRecordSetMatrixTableView::CRecordSetMatrixTableView(QWidget* parent)
    : COurTableView(parent)
    , delegate(new COurDelegate(this))
{
    setItemDelegate(delegate);
    setWordWrap(false);
    setHorizontalHeader(MatrixHeader(Qt::Horizontal, this));
    setVerticalHeader(MatrixHeader(Qt::Vertical, this));
    // Connected only after the headers are installed, since horizontalHeader() and
    // verticalHeader() would otherwise return the ones being replaced.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CRecordSetMatrixTableView::Slot_sectionClicked_HorzHeader);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            &CRecordSetMatrixTableView::Slot_sectionClicked_VertHeader);
}

void CRecordSetMatrixTableView::Slot_sectionClicked_HorzHeader(int nSection)
{
    emit SignalHeaderSectionClicked(Qt::Horizontal, nSection);
}

void CRecordSetMatrixTableView::Slot_sectionClicked_VertHeader(int nSection)
{
    emit SignalHeaderSectionClicked(Qt::Vertical, nSection);
}
