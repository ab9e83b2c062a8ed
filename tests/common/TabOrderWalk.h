#pragma once

// Walks the Tab key's path through a shown window and tells where it leaves reading order.

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace TabOrderWalk {

// The widget's rectangle in the window, or that of its outermost group box that does not hold the other
// widget: a group box's contents are read as one block.
inline QRect BlockRect(QWidget* widget, const QWidget* other)
{
    QWidget* block = widget;
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget())
        if (qobject_cast<QGroupBox*>(parent) && !parent->isAncestorOf(other))
            block = parent;
    return QRect(block->mapTo(block->window(), QPoint(0, 0)), block->size());
}

// Whether the step from one rectangle to the next goes on in reading order: down to a later row, or right
// within the row (the two overlap vertically). A pixel or two of overlap is the frames'.
inline bool GoesOn(const QRect& from, const QRect& to)
{
    constexpr int slack = 2;
    if (to.top() >= from.top() + from.height() - slack)
        return true;
    const bool sameRow = to.top() < from.top() + from.height() && from.top() < to.top() + to.height();
    return sameRow && to.left() >= from.left() + from.width() - slack;
}

inline QString Describe(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        name = QString::fromLatin1(widget->metaObject()->className());
    const QRect rect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return QStringLiteral("%1 at (%2,%3)").arg(name).arg(rect.x()).arg(rect.y());
}

// Shows the window, presses Tab round the whole chain from the widget that has the focus and returns every step
// that goes back up or left beyond the one step that wraps round from the last control to the first; empty
// when the path follows the screen. Any other control that keeps the Tab key for itself ends the walk with a fault.
inline QStringList Faults(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("the window never became active")};
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window, Qt::Key_Tab);
    QWidget* const start = QApplication::focusWidget();
    if (!start)
        return {QStringLiteral("no control takes the focus")};
    QList<QWidget*> visited{start};
    QStringList backward;
    QWidget* current = start;
    for (int step = 0; step < 1000; ++step) {
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        // A text editor types Tab; the chain goes on from it as Qt's focus chain does.
        if (next == current && (qobject_cast<QPlainTextEdit*>(current) || qobject_cast<QTextEdit*>(current))) {
            for (next = current->nextInFocusChain(); next != current; next = next->nextInFocusChain())
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
                    break;
            next->setFocus(Qt::TabFocusReason);
        }
        if (!next || next == current)
            return {QStringLiteral("Tab stays in ") + Describe(current)};
        if (!GoesOn(BlockRect(current, next), BlockRect(next, current)))
            backward.append(Describe(current) + QStringLiteral(" -> ") + Describe(next));
        if (next == start)
            return backward.size() > 1 ? backward : QStringList();
        if (visited.contains(next))
            return {QStringLiteral("Tab goes round without coming back to ") + Describe(start)};
        visited.append(next);
        current = next;
    }
    return {QStringLiteral("Tab never comes back to ") + Describe(start)};
}

} // namespace TabOrderWalk
