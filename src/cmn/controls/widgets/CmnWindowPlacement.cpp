/*
 * Positions and resizes child windows on the primary screen, and sets one-sided layout margins.
 * Both window functions work out the frame's new rectangle, push it inside the available area and
 * move the window there, since a move places the frame and not the client area.
 */
#include "CmnWindowPlacement.h"

#include "CmnWidgetUtils.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

QRect AvailableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void CmnCenterWindowOnPoint(QWidget* window, const QPoint& point)
{
    if (!window->parentWidget() || point.x() < 0 || point.y() < 0)
        return;
    const QRect frame = window->frameGeometry();
    // The client area is centred, then the frame's left and top borders are taken off: for point
    // (500, 400), a 200 x 100 window and borders of 8 and 30, the frame goes to (392, 320).
    const QPoint topLeft = point - QPoint(window->width() / 2, window->height() / 2)
        - (window->geometry().topLeft() - frame.topLeft());
    const QRect placed = CmnMoveRectInside(QRect(topLeft, frame.size()), AvailableScreenArea());
    window->move(placed.topLeft());
}

void CmnResizeAboutCenter(QWidget* window, const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (window->parentWidget()) {
        const QRect frame = window->frameGeometry();
        // The borders' share, added to the new size so that the whole future frame is checked.
        const QSize extra = frame.size() - window->size();
        // Half the growth goes to each side: from 200 to 300 wide, the left edge moves 50 to the
        // left.
        const QPoint topLeft = frame.topLeft()
            - QPoint((size.width() - window->width()) / 2, (size.height() - window->height()) / 2);
        const QRect placed = CmnMoveRectInside(QRect(topLeft, size + extra), AvailableScreenArea());
        window->move(placed.topLeft());
    }
    window->resize(size);
}

void CmnSetLayoutSideMargin(QLayout* layout, int alignment)
{
    const int margin = 5;
    switch (alignment) {
    case Qt::AlignLeft: layout->setContentsMargins(0, 0, margin, 0); break;
    case Qt::AlignRight: layout->setContentsMargins(margin, 0, 0, 0); break;
    case Qt::AlignTop: layout->setContentsMargins(0, 0, 0, margin); break;
    case Qt::AlignBottom: layout->setContentsMargins(0, margin, 0, 0); break;
    default: break;
    }
}
