/*
 * Joins QPushButton with CCmnLockSignalsMixin; the Qt class comes first, as moc requires.
 */
#pragma once

#include "CmnLockSignalsMixin.h"

#include <QPushButton>

class CCmnPushButton : public QPushButton, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};
