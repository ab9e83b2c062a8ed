#pragma once

#include "CmnLockSignalsMixin.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

class QAction;

// The framework push button. Bound to an action, it follows the action's enabled state, text (without a
// trailing "...", or a text override) and tool tip, and a click triggers the action.
class CCmnPushButton : public QPushButton, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // Binds the button to the action (null: none) and takes over its state at once.
    void SetAction(QAction* action);
    QAction* Action() const { return action; }
    // A text shown instead of the action's; empty: the action's own.
    void SetTextOverride(const QString& text);
    const QString& TextOverride() const { return textOverride; }

public slots:
    void Slot_changed_Action();
    void Slot_clicked(bool checked);

private:
    void FollowAction();

    QPointer<QAction> action;
    QString textOverride;
};
