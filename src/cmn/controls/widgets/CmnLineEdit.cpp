/*
 * Saves the text on gaining focus and checks the edited text on losing it.
 */
#include "CmnLineEdit.h"

#include <QValidator>

void CCmnLineEdit::focusInEvent(QFocusEvent* event)
{
    if (restoreOnInvalidInput)
        focusInText = text();
    QLineEdit::focusInEvent(event);
}

void CCmnLineEdit::focusOutEvent(QFocusEvent* event)
{
    if (restoreOnInvalidInput && isModified() && validator()) {
        QString current = text();
        int position = cursorPosition();
        // Intermediate input is refused here too, not only Invalid.
        if (validator()->validate(current, position) != QValidator::Acceptable)
            setText(focusInText);
    }
    // The base runs last, so a slot on editingFinished already finds the restored text.
    QLineEdit::focusOutEvent(event);
}
