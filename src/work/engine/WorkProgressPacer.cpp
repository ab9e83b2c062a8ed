#include "WorkProgressPacer.h"

#include "CmnProgressDialog.h"

#include <QCoreApplication>

namespace {
// A tenth of the 100 ms after which a window feels frozen: one slow stretch of work, the painting of the events
// and a busy machine taking the thread away for a while (often 50-90 ms on a shared virtual machine) must still
// fit. Processing the events costs little next to it.
constexpr qint64 PollIntervalMs = 10;
}

CWorkProgressPacer::CWorkProgressPacer(CCmnProgressDialog* newProgress, const std::atomic<bool>* newAbandon,
                                       const std::atomic<bool>* newStop)
    : progress(newProgress), abandon(newAbandon), stop(newStop), pollIntervalMs(PollIntervalMs)
{
    clock.start();
}

bool CWorkProgressPacer::PollNow(int value)
{
    const qint64 now = clock.elapsed();
    maxGapMs = qMax(maxGapMs, now - lastUpdateMs);
    lastUpdateMs = now;
    nextPollMs = now + pollIntervalMs;
    if ((abandon && abandon->load()) || (stop && stop->load()))
        stopped = true;
    if (progress && !stopped) {
        progress->SetProgressValue(value);
        QCoreApplication::processEvents();
        if (progress->WasCanceled())
            stopped = true;
    }
    // Processing events takes time of its own; the next stretch is measured from its end.
    lastUpdateMs = clock.elapsed();
    return !stopped;
}

void CWorkProgressPacer::Begin(int maximum, const QString& stepText)
{
    if (progress) {
        if (!stepText.isEmpty())
            progress->SetStepText(stepText);
        progress->BeginProgress(maximum);
    }
    PollNow(0);
}
