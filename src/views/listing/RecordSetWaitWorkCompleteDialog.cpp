/*
 * Holds the caller in a nested event loop while a record set's queue still has work, and shows how
 * much is done. Two paths lead to Finish(): the completion call to Slot_AllWorkComplete(), for
 * which RunModal() registers, and the poll in timerEvent(). Finish() sets done, by which
 * RunModal() tells completion from Cancel.
 */
#include "RecordSetWaitWorkCompleteDialog.h"

#include "RecordSet.h"
#include "RecordSetWorkQueue.h"

#include "CmnAppInfo.h"

#include <QCoreApplication>
#include <QTimerEvent>

namespace {

constexpr int PollMilliseconds = 250;

int ProgressValue(qint64 units)
{
    return int(qBound<qint64>(0, units, 0x7FFFFFFF));
}

qint64 OutstandingUnits(const CRecordSetWorkQueue* queue)
{
    // Without a queue nothing is outstanding, so the first timer tick ends the dialog.
    return queue ? queue->OutstandingWorkUnits() : 0;
}

} // namespace

CRecordSetWaitWorkCompleteDialog::CRecordSetWaitWorkCompleteDialog(CRecordSet* recordSet, QWidget* parent,
                                                                   Qt::WindowFlags flags)
    : CCmnProgressDialog(QStringLiteral("Waiting for calculations to complete..."), QStringLiteral("Cancel"), 0, 0,
                         parent, flags)
    , queue(recordSet ? WorkQueueOf(*recordSet) : nullptr)
{
    setMaximum(ProgressValue(OutstandingUnits(queue)));
    if (const CmnAppInfo* info = CmnGetAppInfo())
        setWindowTitle(info->applicationName);
    timer.start(PollMilliseconds, this);
}

CRecordSetWaitWorkCompleteDialog::~CRecordSetWaitWorkCompleteDialog()
{
    if (queue)
        queue->UnregisterAllWorkCompleteListener(this);
}

int CRecordSetWaitWorkCompleteDialog::RunModal()
{
    if (queue)
        queue->RegisterAllWorkCompleteListener(this);
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    if (queue)
        queue->UnregisterAllWorkCompleteListener(this);
    // A completion call queued meanwhile is delivered now rather than to a later event loop.
    QCoreApplication::processEvents();
    // done outranks the result of exec(), so a completion delivered only by processEvents() still
    // gives 1.
    return done ? 1 : result;
}

void CRecordSetWaitWorkCompleteDialog::Slot_AllWorkComplete()
{
    Finish();
}

void CRecordSetWaitWorkCompleteDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer.timerId()) {
        CCmnProgressDialog::timerEvent(event);
        return;
    }
    const qint64 outstanding = OutstandingUnits(queue);
    // With a maximum of 1000 and 400 units left this shows 600; if added work exceeds the maximum,
    // the negative difference is clamped to 0.
    setValue(ProgressValue(maximum() - outstanding));
    if (outstanding == 0)
        Finish();
}

void CRecordSetWaitWorkCompleteDialog::Finish()
{
    done = true;
    // Closes the dialog, which ends its event loop.
    reset();
}
