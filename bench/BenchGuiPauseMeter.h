#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The largest gap between the ticks of a 5 ms timer while it runs: the longest pause of the GUI thread.
class CGuiPauseMeter : public QObject
{
public:
    CGuiPauseMeter()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            maxGap = qMax(maxGap, now - last);
            last = now;
        });
    }
    void Start()
    {
        clock.start();
        last = 0;
        maxGap = 0;
        timer.start();
    }
    qint64 Stop()
    {
        timer.stop();
        return qMax(maxGap, clock.elapsed() - last);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxGap = 0;
};
