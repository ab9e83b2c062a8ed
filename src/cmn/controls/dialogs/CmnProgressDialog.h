#pragma once

#include "CmnLockSignalsMixin.h"

#include <QProgressDialog>

// The one modal progress dialog of long operations on the GUI thread. With phase numbering on it
// shows "Phase 1", "Phase 1.a", ... instead of step texts, so that multi-pass operations show that
// they move on even when a pass restarts its bar.
class CCmnProgressDialog : public QProgressDialog, public CCmnLockSignalsMixin
{
    Q_OBJECT

public:
    explicit CCmnProgressDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    CCmnProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum, int maximum,
                       QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void InitModal(const QString& title);
    void InitModalNoCancel(const QString& title);
    void EnablePhaseNumbering();
    void BeginProgress(int maximum);
    void SetStepText(const QString& text);
    void SetProgressValue(int value);
    bool WasCanceled() const;
    // Once cancelled the dialog stays hidden until it is reset: the progress that the operation still reports on
    // its way out would show it again at once (QProgressDialog shows itself on progress), and the user would take
    // the click for lost.
    void setVisible(bool visible) override;

protected:
    // Keeps the dialog wide enough for its whole title: the bar alone sizes it narrower than the title shows in
    // the window frame beside the frame's icon and buttons.
    void changeEvent(QEvent* event) override;

private:
    void InitModalWindow(const QString& title);

    bool phaseNumbering = false;
    int phase = 0;
    int subPhase = 0; // -1: the next value only arms the counter
    int lastValue = 0;
};
