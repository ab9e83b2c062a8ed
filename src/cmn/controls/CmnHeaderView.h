/*
 * Joins QHeaderView with CCmnLockSignalsMixin; the Qt class comes first, as moc requires.
 */
#pragma once

#include "CmnLockSignalsMixin.h"

#include <QHeaderView>

class CCmnHeaderView : public QHeaderView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QHeaderView::QHeaderView;
};
