/*
 * Draws the "More" cell of a picker popup and turns mouse and key input into its clicked signal.
 * The frame shadow doubles as the cell's state: sunken while pressed, raised once released or
 * focused, plain without focus. The signal goes out on release, not on press.
 */
#include "CmnItemPicker.h"

#include <QPainter>

CCmnItemPopupCustomSelector::CCmnItemPopupCustomSelector(QWidget* parent) : CCmnFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void CCmnItemPopupCustomSelector::mousePressEvent(QMouseEvent*)
{
    setFrameShadow(QFrame::Sunken);
    update();
}

void CCmnItemPopupCustomSelector::mouseReleaseEvent(QMouseEvent*)
{
    setFrameShadow(QFrame::Raised);
    // Repaints at once, since a slot on clicked() may open a dialog and hold up a queued update.
    repaint();
    emit clicked();
}

void CCmnItemPopupCustomSelector::mouseMoveEvent(QMouseEvent*)
{
    // Mouse tracking is on, so the focus follows the pointer without a button held.
    setFocus();
    update();
}

namespace {

bool IsArrowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

bool IsChooseKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void CCmnItemPopupCustomSelector::keyPressEvent(QKeyEvent* event)
{
    if (IsArrowKey(event->key()) && parentWidget())
        QApplication::sendEvent(parentWidget(), event); // the popup moves on through its grid
    else if (IsChooseKey(event->key()))
        setFrameShadow(QFrame::Sunken);
    else
        CCmnFrame::keyPressEvent(event);
}

void CCmnItemPopupCustomSelector::keyReleaseEvent(QKeyEvent* event)
{
    if (IsArrowKey(event->key()) && parentWidget())
    {
        QApplication::sendEvent(parentWidget(), event);
    }
    else if (IsChooseKey(event->key()))
    {
        // The shadow is restored before the signal, as for the mouse.
        setFrameShadow(QFrame::Raised);
        repaint();
        emit clicked();
    }
    else
    {
        CCmnFrame::keyReleaseEvent(event);
    }
}

void CCmnItemPopupCustomSelector::focusInEvent(QFocusEvent*)
{
    setFrameShadow(QFrame::Raised);
    update();
}

void CCmnItemPopupCustomSelector::focusOutEvent(QFocusEvent*)
{
    setFrameShadow(QFrame::Plain);
    update();
}

void CCmnItemPopupCustomSelector::paintEvent(QPaintEvent* event)
{
    CCmnFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), palette().button());
    painter.setPen(QPen(palette().buttonText(), 1));
    const QPoint centre = rect().center();
    // A pressed cell draws its three dots one pixel lower and further right.
    const int shift = frameShadow() == QFrame::Sunken ? 1 : 0;
    for (int dx : {-4, 0, 4})
        painter.drawRect(QRect(centre.x() + dx + shift, centre.y() + shift, 1, 1));
    // The focus is shown by a black outline along the cell's edge.
    if (hasFocus())
    {
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}
