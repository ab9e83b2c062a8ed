/*
 * Joins QTableView with CCmnLockSignalsMixin; the Qt class comes first, as moc requires.
 */
#pragma once

#include "CmnLockSignalsMixin.h"

#include <QTableView>

class CCmnTableView : public QTableView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QTableView::QTableView;
};
