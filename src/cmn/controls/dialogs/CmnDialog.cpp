/*
 * A dialog base that keeps either its size or its whole geometry in QSettings under a key.
 * InitGeometry chooses between the two and reads the stored value, showEvent applies a size that
 * is waiting, and the destructor writes the state at that moment. With an empty key nothing is
 * read or written. CmnExecModal runs a dialog with the busy cursor suspended.
 */
#include "CmnDialog.h"

#include "CmnBusyCursor.h"
#include "CmnHelpKeys.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnViewStates.h"
#include "CmnWidgetUtils.h"
#include "CmnWindowPlacement.h"

#include <QDataStream>
#include <QSettings>
#include <QShowEvent>

CCmnDialog::CCmnDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    CmnInstallHelpKeys(this, [this] { Slot_HelpRequested(); });
}

CCmnDialog::~CCmnDialog()
{
    // The QDialog part still exists at this point, so its size and geometry can be read.
    if (geometryKey.isEmpty())
        return;
    QSettings settings;
    if (rememberSize) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The same stream version is set for writing and reading, so that the bytes stay readable
        // under another Qt version.
        stream.setVersion(QDataStream::Qt_5_15);
        stream << size();
        settings.setValue(geometryKey + QLatin1String("/size"), bytes);
    } else {
        settings.setValue(geometryKey + QLatin1String("/geometry"), saveGeometry());
    }
}

void CCmnDialog::InitGeometry(const QString& key, bool rememberSizeOnly, double widthFraction, double heightFraction)
{
    geometryKey = key;
    rememberSize = rememberSizeOnly;
    if (key.isEmpty())
        return;
    const QSize desktop = CmnAvailableDesktopSize();
    // A fraction below 0.1 in either direction means that there is no default size.
    bool useFractions = widthFraction >= 0.1 && heightFraction >= 0.1;
    QSettings settings;
    if (rememberSize) {
        const QByteArray bytes = settings.value(key + QLatin1String("/size")).toByteArray();
        if (!bytes.isEmpty()) {
            QDataStream stream(bytes);
            stream.setVersion(QDataStream::Qt_5_15);
            QSize stored;
            stream >> stored;
            // The stored size must be smaller than the desktop in both directions: on 1920 x 1080,
            // a stored 1920 x 1000 is dropped and the fractions apply.
            if (stream.status() == QDataStream::Ok && stored.width() > 0 && stored.width() < desktop.width()
                && stored.height() > 0 && stored.height() < desktop.height()) {
                pendingSize = stored;
                sizePending = true;
                useFractions = false;
            }
        }
    } else {
        const QByteArray bytes = settings.value(key + QLatin1String("/geometry")).toByteArray();
        if (CmnRestoreGeometry(this, bytes))
            useFractions = false;
    }
    if (useFractions) {
        // On a 1920 x 1080 desktop, fractions of 0.5 and 0.75 give 960 x 810. The size then waits
        // for showEvent.
        pendingSize = QSize(int(desktop.width() * widthFraction), int(desktop.height() * heightFraction));
        sizePending = true;
    }
}

void CCmnDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored, and
    // must not undo the user's resizing.
    if (!event->spontaneous() && sizePending)
        CmnResizeAboutCenter(this, pendingSize);
}

bool CCmnDialog::event(QEvent* event)
{
    // QDialog gets the event only when it was not handled as a click in a What's This text.
    return CmnHandleWhatsThisClicked(event) || QDialog::event(event);
}

void CCmnDialog::Slot_HelpRequested()
{
    CmnShowHelpOf(nullptr, this);
}

int CmnExecModal(QDialog* dialog)
{
    // The two calls must stay paired around exec(), which returns only once the dialog is closed.
    CmnBeginSuspendBusyCursor();
    const int result = dialog->exec();
    CmnEndSuspendBusyCursor();
    return result;
}
