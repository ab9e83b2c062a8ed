/*
 * Keeps a single override cursor however many long operations are nested: it is set when the busy
 * count leaves zero and restored when the count returns there. During a suspension the busy count
 * still moves but the cursor is left alone.
 */
#include "CmnBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

int busyCount = 0;
int suspendCount = 0;

// The counts are kept even without a GUI application (tools and tests), which has no cursor.
bool HasCursor()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void SetWaitCursor()
{
    if (HasCursor())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void RestoreCursor()
{
    if (HasCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

void CmnAddBusyCursor(int delta)
{
    const int before = busyCount;
    if (before + delta < 0)
        return;
    busyCount = before + delta;
    // The end of the suspension looks at the count as it is then, so changes made meanwhile still
    // take effect.
    if (suspendCount != 0)
        return;
    if (before == 0 && busyCount != 0)
        SetWaitCursor();
    else if (before != 0 && busyCount == 0)
        RestoreCursor();
}

int CmnBusyCursorCount()
{
    return busyCount;
}

void CmnBeginSuspendBusyCursor()
{
    ++suspendCount;
    if (suspendCount == 1 && busyCount != 0)
        RestoreCursor();
}

void CmnEndSuspendBusyCursor()
{
    if (suspendCount == 0)
        return;
    --suspendCount;
    if (suspendCount == 0 && busyCount != 0)
        SetWaitCursor();
}
