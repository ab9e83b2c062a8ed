#pragma once

#include "WorkFlags.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>

class CCmnProgressDialog;

// Keeps a long loop responsive whatever its grain: the loop calls Poll as often as it likes, and at most
// every few tens of milliseconds the pacer sets the progress value, lets the GUI process its events and
// tests the abandon and stop flags and the dialog's cancel. A loop that polls only every so many records
// would freeze the GUI when one record takes long, which is why the pace is kept by a clock.
class CWorkProgressPacer
{
public:
    CWorkProgressPacer(CCmnProgressDialog* progress, const std::atomic<bool>* abandon = nullptr,
                       const std::atomic<bool>* stop = nullptr);

    // False once the work must end (flag set or cancel pressed); the value is shown when it is time to.
    bool Poll(int value)
    {
        if (stopped)
            return false;
        // The flags are read at every call, so that stopping the threads never waits for the next showing.
        if (Flagged())
            return PollNow(value);
        if (clock.elapsed() < nextPollMs)
            return true;
        return PollNow(value);
    }
    // Shows the value, processes events and tests for cancel at once.
    bool PollNow(int value);
    // Starts a new stretch of progress from 0 to the maximum, with an optional step text.
    void Begin(int maximum, const QString& stepText = QString());
    bool Stopped() const { return stopped; }
    CCmnProgressDialog* Dialog() const { return progress; }
    // The longest time between two progress updates so far, in milliseconds (what the user sees as freezes).
    qint64 MaxGapMs() const { return maxGapMs; }
    // For tests: the time between two showings (0: events at every poll).
    void SetPollIntervalMs(qint64 milliseconds) { pollIntervalMs = milliseconds; }

private:
    bool Flagged() const { return WorkFlagged(abandon, stop); }

    CCmnProgressDialog* progress = nullptr;
    const std::atomic<bool>* abandon = nullptr;
    const std::atomic<bool>* stop = nullptr;
    QElapsedTimer clock;
    qint64 nextPollMs = 0;
    qint64 lastUpdateMs = 0;
    qint64 maxGapMs = 0;
    qint64 pollIntervalMs;
    bool stopped = false;
};
