#pragma once

// The help keys as the user presses them in a window, and What's-This mode as the user sees it.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWhatsThis>
#include <QWidget>
#include <QtTest>

// Presses the key with the modifiers where the user's key goes: to the control of the window that has the focus,
// else to the window. False when the window never became active.
inline bool CmnPressKeyInWindow(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
    return true;
}

// Watches what a click in What's-This mode shows: the first What's-This text on the way from the clicked widget to
// its window, the text Qt shows, and whether Qt's What's-This window is on the screen. Leaves the mode and hides
// the text when it goes.
class CmnWhatsThisWatcher : public QObject
{
public:
    CmnWhatsThisWatcher() { qApp->installEventFilter(this); }
    ~CmnWhatsThisWatcher() override
    {
        qApp->removeEventFilter(this);
        QWhatsThis::leaveWhatsThisMode();
        QWhatsThis::hideText();
    }
    CmnWhatsThisWatcher(const CmnWhatsThisWatcher&) = delete;
    CmnWhatsThisWatcher& operator=(const CmnWhatsThisWatcher&) = delete;

    // Shift+F1 in the window, then a click on the control; the text shown, empty when none is.
    QString ClickInWhatsThisMode(QWidget* window, QWidget* control)
    {
        shown.clear();
        if (!CmnPressKeyInWindow(window, Qt::Key_F1, Qt::ShiftModifier) || !QWhatsThis::inWhatsThisMode())
            return QString();
        QTest::mouseClick(control, Qt::LeftButton);
        return TextOnScreen() ? shown : QString();
    }

    // Whether Qt's window with a What's-This text is visible.
    static bool TextOnScreen()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QWhatsThat") && widget->isVisible())
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WhatsThis && shown.isEmpty() && object->isWidgetType())
            shown = static_cast<QWidget*>(object)->whatsThis();
        return false;
    }

private:
    QString shown;
};
