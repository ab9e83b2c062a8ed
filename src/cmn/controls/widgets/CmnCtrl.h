#pragma once

#include "CmnLockSignalsMixin.h"

#include <QList>
#include <QObject>
#include <QString>

class CCmnTabOrDialogOrPanelOrPageMixin;
class QLayout;
class QWidget;

// Base of the composite controls that live inside a page (font control, highlight control): a QObject
// owned by the page that lays its widgets into one container layout.
class CCmnCtrl : public QObject, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    CCmnCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix);

    // Stores the layout and its widgets (depth first); the first of them receives the focus.
    void SetContainer(QLayout* layout);
    // Gives the child the owning page's What's-This text of prefix + name; nothing without an owner or
    // when both are empty.
    void ApplyWhatsThis(QWidget* child, const QString& name);
    QLayout* Container() const { return container; }
    const QList<QWidget*>& Widgets() const { return widgets; }
    QWidget* FocusWidget() const { return focusWidget; }
    CCmnTabOrDialogOrPanelOrPageMixin* Owner() const { return owner; }
    const QString& WhatsThisPrefix() const { return whatsThisPrefix; }

private:
    CCmnTabOrDialogOrPanelOrPageMixin* owner;
    QString whatsThisPrefix;
    QLayout* container = nullptr;
    QList<QWidget*> widgets;
    QWidget* focusWidget = nullptr;
};
