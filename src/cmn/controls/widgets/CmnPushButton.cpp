/*
 * Mirrors a QAction onto a button and sends clicks back to it. Binding, a new override and the
 * action's changed signal all lead to FollowAction, which copies state from the action to the
 * button only.
 */
#include "CmnPushButton.h"

#include <QAction>

void CCmnPushButton::SetAction(QAction* newAction)
{
    if (action)
        disconnect(action, &QAction::changed, this, &CCmnPushButton::Slot_changed_Action);
    action = newAction;
    if (action)
        connect(action, &QAction::changed, this, &CCmnPushButton::Slot_changed_Action);
    // Without UniqueConnection, each further SetAction call would add a connection and one click
    // would trigger the action several times.
    connect(this, &QPushButton::clicked, this, &CCmnPushButton::Slot_clicked, Qt::UniqueConnection);
    FollowAction();
}

void CCmnPushButton::SetTextOverride(const QString& text)
{
    textOverride = text;
    FollowAction();
}

void CCmnPushButton::Slot_changed_Action()
{
    if (!SignalsLocked())
        FollowAction();
}

void CCmnPushButton::Slot_clicked(bool)
{
    if (SignalsLocked() || !action)
        return;
    if (isEnabled() && action->isEnabled())
        action->trigger();
}

void CCmnPushButton::FollowAction()
{
    if (!action)
        return;
    setEnabled(action->isEnabled());
    QString shown = textOverride;
    // The dots are cut from the action's text only: "Open..." shows as "Open", while an override
    // is shown as given.
    if (shown.isEmpty()) {
        shown = action->text();
        if (shown.endsWith(QLatin1String("...")))
            shown.chop(3);
    }
    if (shown != text())
        setText(shown);
    if (action->toolTip() != toolTip())
        setToolTip(action->toolTip());
}
