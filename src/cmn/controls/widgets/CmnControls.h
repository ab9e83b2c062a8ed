/*
 * Gives Qt widgets a lock count that code filling them raises through CCmnSignalsLock and that
 * their change handlers test with SignalsLocked(). Unlike blockSignals, the count does not stop Qt
 * from emitting: a signal still reaches its slots, and quiet depends on the slot making the test.
 * The Qt constructors are inherited, so each class is created with its base's arguments. Only the
 * radio button adds a signal, emitted from its double-click handler.
 */
#pragma once

// The framework's thin subclasses of the Qt controls: each adds the signal-lock counter and nothing else,
// unless its own header says otherwise (line edit, push button, label, table view, header view).

#include "CmnLockSignalsMixin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGraphicsView>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

class QMouseEvent;

// The Qt class has to come first in the base list, because moc takes the first base as the QObject
// one; the mixin is a plain class, so no second QObject comes in. The classes below keep this
// order.
class CCmnCheckBox : public QCheckBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};

class CCmnComboBox : public QComboBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// With two guards alive on one spin box the count is 2, and SignalsLocked() turns false only when
// both have gone.
class CCmnSpinBox : public QSpinBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
};

class CCmnDoubleSpinBox : public QDoubleSpinBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
};

// The count belongs to this one object: locking the group box leaves the controls inside it
// unlocked.
class CCmnGroupBox : public QGroupBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};

class CCmnTextEdit : public QTextEdit, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
};

// Filling cells emits cellChanged even under a lock, so a handler connected to it has to test
// SignalsLocked() itself.
class CCmnTableWidget : public QTableWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
};

class CCmnTabWidget : public QTabWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
};

class CCmnToolButton : public QToolButton, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

class CCmnWidget : public QWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class CCmnFrame : public QFrame, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QFrame::QFrame;
};

class CCmnListWidget : public QListWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
};

class CCmnSlider : public QSlider, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QSlider::QSlider;
};

class CCmnSplitter : public QSplitter, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};

class CCmnStackedWidget : public QStackedWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
};

class CCmnProgressBar : public QProgressBar, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
};

class CCmnMenu : public QMenu, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QMenu::QMenu;
};

class CCmnToolBar : public QToolBar, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QToolBar::QToolBar;
};

class CCmnDockWidget : public QDockWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QDockWidget::QDockWidget;
};

class CCmnDialogButtonBox : public QDialogButtonBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QDialogButtonBox::QDialogButtonBox;
};

// Reaches QComboBox through QFontComboBox and not through CCmnComboBox, so a qobject_cast to
// CCmnComboBox gives null for it.
class CCmnFontComboBox : public QFontComboBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QFontComboBox::QFontComboBox;
};

class CCmnGraphicsView : public QGraphicsView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;
};

// A radio button that reports double clicks (a choice list confirms on them) before the usual handling.
class CCmnRadioButton : public QRadioButton, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

signals:
    // The event lives only while it is being delivered: a directly connected slot may read it, a
    // queued one must not.
    void SignalDoubleClicked(QMouseEvent* event);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
