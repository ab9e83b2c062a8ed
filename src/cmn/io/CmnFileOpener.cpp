#include "CmnFileOpener.h"

#include "CmnFileErrors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

QString CannotOpenText(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file '%1' for reading: %2").arg(path, reason);
}

} // namespace

bool CmnOpenFileForReading(QFile& file, QString* errorText)
{
    const QString path = file.fileName();
    if (path.startsWith(QLatin1Char(':'))) {
        if (!file.open(QIODevice::ReadOnly))
            return Fail(errorText, CannotOpenText(path, file.errorString()));
        return true;
    }
    // Checked before opening, so that a device is never opened; and again on what was opened, as a FIFO may
    // take the path in between: without waiting, which a FIFO's open does only with O_NONBLOCK.
    QString notAFile = CmnNotAFileText(path);
    if (!notAFile.isEmpty())
        return Fail(errorText, notAFile);
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return Fail(errorText, CannotOpenText(path, qt_error_string(errno)));
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        notAFile = CmnNotAFileText(path);
        return Fail(errorText, notAFile.isEmpty() ? CannotOpenText(path, QStringLiteral("not a file")) : notAFile);
    }
    // Reads wait for the disk as usual.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0)
        ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return Fail(errorText, CannotOpenText(path, file.errorString()));
    }
    return true;
}
