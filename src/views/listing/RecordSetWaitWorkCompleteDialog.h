#pragma once

#include "CmnProgressDialog.h"

#include <QBasicTimer>

class CRecordSet;
class CRecordSetWorkQueue;

// Lets the GUI thread wait until the record set's work is done: a progress bar of the outstanding work, a
// Cancel button, and closing by itself when nothing is left.
class CRecordSetWaitWorkCompleteDialog : public CCmnProgressDialog
{
    Q_OBJECT

public:
    CRecordSetWaitWorkCompleteDialog(CRecordSet* recordSet, QWidget* parent = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CRecordSetWaitWorkCompleteDialog() override;

    // Shows the dialog application-modal; 1 when all work completed, else the dialog's result (0 after Cancel).
    int RunModal();

public slots:
    void Slot_AllWorkComplete();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Finish();

    CRecordSetWorkQueue* queue = nullptr;
    QBasicTimer timer;
    bool done = false;
};
