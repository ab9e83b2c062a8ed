#pragma once

#include "CmnLockSignalsMixin.h"

#include <QLineEdit>

// The framework line edit. It remembers the widths in characters it was given (-1: none), so that they can
// be applied again when its font changes.
class CCmnLineEdit : public QLineEdit, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    int MinimumWidthInChars() const { return minimumWidthInChars; }
    int MaximumWidthInChars() const { return maximumWidthInChars; }

private:
    friend void CmnSetMinimumWidthInChars(CCmnLineEdit* edit, int chars);
    friend void CmnSetMaximumWidthInChars(CCmnLineEdit* edit, int chars);
    int minimumWidthInChars = -1;
    int maximumWidthInChars = -1;
};
