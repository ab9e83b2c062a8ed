/*
 * Stops one key's presses before the watched object sees them.
 */
#include "CmnKeyEventEater.h"

#include <QKeyEvent>

CCmnKeyEventEater::CCmnKeyEventEater(QObject* parent, int key) : QObject(parent), key(key)
{
}

bool CCmnKeyEventEater::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for key events; releases of the key
    // pass.
    if (enabled && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key)
        return true;
    return QObject::eventFilter(watched, event);
}
