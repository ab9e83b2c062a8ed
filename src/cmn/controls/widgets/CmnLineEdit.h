#pragma once

#include "CmnLockSignalsMixin.h"

#include <QLineEdit>
#include <QString>

class QFocusEvent;

// The framework line edit. It remembers the widths in characters it was given (-1: none), so that they can
// be applied again when its font changes, and it can put back the text it held when it got the focus if
// the user leaves it holding text its validator does not accept.
class CCmnLineEdit : public QLineEdit, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    int MinimumWidthInChars() const { return minimumWidthInChars; }
    int MaximumWidthInChars() const { return maximumWidthInChars; }

    // Set by the owner: leaving the edit with modified text that the validator does not accept restores the
    // text of focus-in.
    bool restoreOnInvalidInput = false;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend void CmnSetMinimumWidthInChars(CCmnLineEdit* edit, int chars);
    friend void CmnSetMaximumWidthInChars(CCmnLineEdit* edit, int chars);
    int minimumWidthInChars = -1;
    int maximumWidthInChars = -1;
    QString focusInText;
};
