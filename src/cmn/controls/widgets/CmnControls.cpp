/*
 * Passes a radio button's double click to connected slots, then to Qt.
 */
#include "CmnControls.h"

void CCmnRadioButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit SignalDoubleClicked(event);
    QRadioButton::mouseDoubleClickEvent(event);
}
