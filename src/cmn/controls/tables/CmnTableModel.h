#pragma once

#include "CmnBitMatrix.h"

#include <QAbstractTableModel>

// Base of the program's table models. Per cell it keeps whether the delegate last showed the cell's
// text in full, so that the model offers a tool tip only for shortened texts.
class CCmnTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Const: the delegate records what it painted through the const model of an index; this is paint
    // state, not model data.
    void SetShownInFull(const QModelIndex& index, bool shownInFull) const;
    // False for a cell never recorded; true for an invalid index.
    bool IsShownInFull(const QModelIndex& index) const;

protected:
    mutable CCmnBitMatrix shownInFull;
};
