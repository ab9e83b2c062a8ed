/*
 * Passes each cell's shown-in-full state to and from the bit matrix, with invalid indexes kept
 * out.
 */
#include "CmnTableModel.h"

void CCmnTableModel::SetShownInFull(const QModelIndex& index, bool value) const
{
    if (index.isValid())
        shownInFull.SetBit(index.row(), index.column(), value);
}

bool CCmnTableModel::IsShownInFull(const QModelIndex& index) const
{
    return !index.isValid() || shownInFull.TestBit(index.row(), index.column());
}
