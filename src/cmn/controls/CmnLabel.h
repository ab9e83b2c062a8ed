/*
 * Joins QLabel with CCmnLockSignalsMixin; the Qt class comes first, as moc requires.
 */
#pragma once

#include "CmnLockSignalsMixin.h"

#include <QLabel>

class CCmnLabel : public QLabel, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};
