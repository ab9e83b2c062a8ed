/*
 * Small helpers for widgets: a start folder for pictures, widths counted in characters, the
 * widgets of a layout, the Tab order, and rectangles kept within bounds. The Tab order is built in
 * two passes: a recursive walk first gathers the focusable widgets in reading order, then each is
 * linked behind the one before it. None of the helpers keeps state of its own, apart from the
 * character counts stored in the line edit.
 */
#include "CmnWidgetUtils.h"

#include "CmnLineEdit.h"

#include <QBoxLayout>
#include <QDir>
#include <QFormLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

QString CmnDefaultPicturesFolder()
{
    for (QStandardPaths::StandardLocation location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation})
    {
        // The system may name a folder that was never created, hence the test for existence.
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

int CmnWidthInChars(const QWidget* widget, int chars)
{
    // With an "x" 7 pixels wide, 10 characters give 7 * 12 = 84 pixels.
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('x')) * (chars + 2);
}

void CmnSetMinimumWidthInChars(CCmnLineEdit* edit, int chars)
{
    // The count is kept beside the width, which holds only for the font of this moment.
    edit->minimumWidthInChars = chars;
    edit->setMinimumWidth(CmnWidthInChars(edit, chars));
}

void CmnSetMaximumWidthInChars(CCmnLineEdit* edit, int chars)
{
    edit->maximumWidthInChars = chars;
    edit->setMaximumWidth(CmnWidthInChars(edit, chars));
}

QList<QWidget*> CmnLayoutWidgets(const QLayout* layout)
{
    QList<QWidget*> widgets;
    if (!layout)
        return widgets;
    for (int i = 0; i < layout->count(); ++i)
    {
        // An item that is neither widget nor layout, such as a spacer, is passed over; a widget's
        // own inner layout is not entered.
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            widgets.append(widget);
        else if (QLayout* nested = item->layout())
            widgets.append(CmnLayoutWidgets(nested));
    }
    return widgets;
}

namespace {

// Declared ahead because the two overloads call each other: a layout hands over its widgets, and a
// widget its own layout.
void AppendTabStops(const QLayout* layout, QList<QWidget*>* stops);

void AppendTabStops(QWidget* widget, QList<QWidget*>* stops)
{
    // A window has a focus chain of its own and cannot be linked into this one.
    if (widget->isWindow())
        return;
    // Added before its contents, so a container that takes focus itself comes ahead of its
    // children.
    if (widget->focusPolicy() & Qt::TabFocus)
        stops->append(widget);
    if (const QLayout* own = widget->layout())
        AppendTabStops(own, stops);
}

// The items of the layout in reading order: by row, then by column (or form role), else in their own order
// turned round for a box laid out right to left or bottom to top.
QList<QLayoutItem*> ItemsInReadingOrder(const QLayout* layout)
{
    struct CPlace
    {
        int row = 0;
        int column = 0;
        QLayoutItem* item = nullptr;
    };
    QList<CPlace> places;
    const auto* grid = qobject_cast<const QGridLayout*>(layout);
    const auto* form = qobject_cast<const QFormLayout*>(layout);
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    const bool reversed =
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < layout->count(); ++i) {
        CPlace place;
        place.item = layout->itemAt(i);
        // Negated indexes turn the order round: three items get rows 0, -1, -2 and sort as third,
        // second, first. Grids and forms overwrite this row below.
        place.row = reversed ? -i : i;
        if (grid) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &place.row, &place.column, &rowSpan, &columnSpan);
        } else if (form) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &place.row, &role);
            // The roles rise from label to field, so a label sorts before the field of its row.
            place.column = int(role);
        }
        places.append(place);
    }
    // Stable, so that items sharing a grid cell keep their order in the layout.
    std::stable_sort(places.begin(), places.end(), [](const CPlace& a, const CPlace& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    QList<QLayoutItem*> items;
    for (const CPlace& place : qAsConst(places))
        items.append(place.item);
    return items;
}

void AppendTabStops(const QLayout* layout, QList<QWidget*>* stops)
{
    for (QLayoutItem* item : ItemsInReadingOrder(layout)) {
        if (QWidget* widget = item->widget())
            AppendTabStops(widget, stops);
        else if (const QLayout* nested = item->layout())
            AppendTabStops(nested, stops);
    }
}

} // namespace

void CmnOrderTabChain(QWidget* root)
{
    QList<QWidget*> stops;
    if (const QLayout* layout = root->layout())
        AppendTabStops(layout, &stops);
    // Each call puts the second widget right behind the first, so the links are made from the
    // front: A to B, then B to C. Fewer than two stops change nothing.
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

QRect CmnMoveRectInside(QRect rect, const QRect& bounds)
{
    // With bounds 0 to 99, a rectangle at 80 and 40 wide has its right edge at 119 and moves to
    // 60.
    if (rect.right() > bounds.right())
        rect.moveRight(bounds.right());
    else if (rect.left() < bounds.left())
        rect.moveLeft(bounds.left());
    if (rect.bottom() > bounds.bottom())
        rect.moveBottom(bounds.bottom());
    else if (rect.top() < bounds.top())
        rect.moveTop(bounds.top());
    return rect;
}

QSize CmnAvailableDesktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size is invalid (-1 x -1), not zero.
    return screen ? screen->availableGeometry().size() : QSize();
}

QString AppendAsciiChar(const QString& text, int code)
{
    return text + QChar(code);
}
