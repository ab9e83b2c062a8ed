#pragma once

// Whether a widget has painted since the watch was last cleared: the benchmarks time a change until the user
// sees it.

#include "BenchEventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>

class CPaintWatch : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    // Processes events until the watched widget has painted.
    void WaitForPaint()
    {
        while (!painted)
            BenchWaitForEvents(5);
    }
    bool painted = false;
};

// Milliseconds from a change until the watched widget has painted.
inline double UntilPainted(CPaintWatch& watch, const std::function<void()>& change)
{
    QElapsedTimer timer;
    timer.start();
    watch.painted = false;
    change();
    watch.WaitForPaint();
    return timer.nsecsElapsed() / 1e6;
}
