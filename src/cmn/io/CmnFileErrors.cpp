/*
 * Words the reason why a path cannot be used or a file was not saved. For a failed save it takes
 * the error of the file, or else the caller's text, asks the system when neither names a cause,
 * and then tries explanations in a fixed order, probing folder, file and free space.
 */
#include "CmnFileErrors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A disk with less room than this after a failed write has been filled by it.
constexpr quint64 kFullDiskBytes = 64 * 1024;

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

bool SaysDiskFull(QFileDevice::FileError error, const QString& systemText)
{
    // Qt reports a write that found no space as a resource error.
    return error == QFileDevice::ResourceError
        || (!systemText.isEmpty()
            && (systemText.contains(qt_error_string(ENOSPC)) || systemText.contains(qt_error_string(EDQUOT))));
}

// "Unknown error" is treated like an empty text, so that the probes get their turn.
bool KnowsCause(const QString& systemText)
{
    return !systemText.isEmpty() && systemText != QLatin1String("Unknown error");
}

// A write that stopped short leaves no reason; one more byte at the end of the file gives it.
int WriteErrorOf(int handle)
{
    const char byte = 0;
    // The probe leaves a zero byte in the file when it succeeds, so it suits only a file that is
    // to be discarded. A result of 0 means no cause was found.
    if (::lseek(handle, 0, SEEK_END) < 0)
        return errno;
    return ::write(handle, &byte, 1) < 0 ? errno : 0;
}

bool IsReadOnly(const QString& path)
{
    const QByteArray folder = QFile::encodeName(FolderOf(path));
    // errno is valid only after access has failed. Other failures, such as a missing folder, do
    // not count as read-only.
    return ::access(folder.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

bool HasNoRoom(const QString& path)
{
    struct statvfs info {};
    // Blocks free to ordinary processes times the block unit: 15 blocks of 4096 bytes are 61440,
    // below the limit of 65536, while 16 are not.
    return ::statvfs(QFile::encodeName(FolderOf(path)).constData(), &info) == 0
        && quint64(info.f_bavail) * quint64(info.f_frsize) < kFullDiskBytes;
}

} // namespace

QString CmnNotAFileText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return QString();
    return QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(path));
}

QString CmnSaveFailureText(const QString& path, bool existed, QFileDevice& file, const QString& otherText)
{
    QFileDevice::FileError error = file.error();
    QString systemText = error != QFileDevice::NoError ? file.errorString() : otherText;
    if (!KnowsCause(systemText) && file.isOpen() && file.handle() >= 0) {
        const int cause = WriteErrorOf(file.handle());
        if (cause) {
            error = cause == ENOSPC ? QFileDevice::ResourceError : QFileDevice::WriteError;
            systemText = qt_error_string(cause);
        }
    }
    QString reason;
    // A reported full disk comes first. Low free space is only a hint, so the read-only checks go
    // before it.
    if (SaysDiskFull(error, systemText))
        reason = QStringLiteral("The disk is full");
    else if (IsReadOnly(path))
        reason = QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(FolderOf(path)));
    else if (existed && !QFileInfo(path).isWritable())
        reason = QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(path));
    else if (HasNoRoom(path))
        reason = QStringLiteral("The disk is full");
    else if (KnowsCause(systemText))
        reason = systemText;
    else
        reason = QStringLiteral("The file could not be written in full");
    const QString text = QStringLiteral("%1: %2 was not saved").arg(reason, QDir::toNativeSeparators(path));
    return existed ? text + QStringLiteral("; the previous version is unchanged.") : text + QLatin1Char('.');
}
