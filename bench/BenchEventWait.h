#pragma once

// Waits for the calling thread's next events, at most the given milliseconds, and processes them. Qt's
// processEvents with a time limit ignores WaitForMoreEvents: a benchmark polling with it spins the window's thread
// for the whole wait and takes a core from the work it times. Without a time limit processEvents sleeps until an
// event comes; a timer of this wait's own bounds the sleep, so that a condition that no event reports is seen too.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

inline void BenchWaitForEvents(int timeoutMs)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
