#include "CmnProgressDialog.h"

#include "CmnTextUtils.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>

CCmnProgressDialog::CCmnProgressDialog(QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(parent, flags)
{
    // Qt 5 shows a progress dialog on its own once minimumDuration has passed after construction,
    // even when the operation never reports; reset() stops that timer so that it shows only on progress.
    reset();
}

CCmnProgressDialog::CCmnProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum,
                                       int maximum, QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent, flags)
{
    reset();
}

void CCmnProgressDialog::InitModalWindow(const QString& title)
{
    if (!title.isEmpty())
        setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setAutoReset(false);
}

void CCmnProgressDialog::InitModal(const QString& title)
{
    InitModalWindow(title);
    setCancelButtonText(tr("&Cancel"));
}

void CCmnProgressDialog::InitModalNoCancel(const QString& title)
{
    InitModalWindow(title);
    setCancelButton(nullptr);
}

void CCmnProgressDialog::EnablePhaseNumbering()
{
    phaseNumbering = true;
}

void CCmnProgressDialog::BeginProgress(int maximum)
{
    SetProgressValue(0);
    setMaximum(maximum);
}

void CCmnProgressDialog::SetStepText(const QString& text)
{
    if (!phaseNumbering) {
        setLabelText(text);
        return;
    }
    ++phase;
    subPhase = -1;
    setLabelText(tr("Phase %1").arg(phase));
}

void CCmnProgressDialog::SetProgressValue(int value)
{
    if (phaseNumbering) {
        if (subPhase == -1) {
            subPhase = 0;
        } else if (value < lastValue) {
            ++subPhase;
            setLabelText(tr("Phase %1.%2").arg(phase).arg(CmnAlphaNumericLabel(subPhase)));
        }
        lastValue = value;
    }
    setValue(value);
}

bool CCmnProgressDialog::WasCanceled() const
{
    return wasCanceled();
}

void CCmnProgressDialog::setVisible(bool visible)
{
    if (visible && wasCanceled())
        return;
    QProgressDialog::setVisible(visible);
}

void CCmnProgressDialog::changeEvent(QEvent* event)
{
    QProgressDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange && event->type() != QEvent::FontChange)
        return;
    // Frames set titles in a type at least as large as the dialog's, often bold, beside an icon and three
    // buttons about a title bar high each, with a margin on either side.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int frame = 5 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    int width = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + frame;
    if (const QScreen* shown = screen())
        width = qMin(width, shown->availableGeometry().width());
    setMinimumWidth(width);
}
