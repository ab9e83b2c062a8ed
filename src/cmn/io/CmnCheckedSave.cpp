/*
 * Saves through a temporary file in the order open, write, flush, sync, commit, with a step that
 * fails ending the save. Each function returns an error text, empty on success, and the caller
 * carries the flag for an existing file from the opening to the later steps for their messages.
 */
#include "CmnCheckedSave.h"

#include "CmnFileErrors.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <unistd.h>

QString CmnOpenSaveFile(QSaveFile& file, const QString& path, bool* existed)
{
    *existed = QFileInfo::exists(path);
    const QString notAFile = CmnNotAFileText(path);
    if (!notAFile.isEmpty())
        return notAFile;
    if (!file.open(QIODevice::WriteOnly))
        return CmnSaveFailureText(path, *existed, file);
    return QString();
}

QString CmnCancelSaveFile(QSaveFile& file, const QString& path, bool existed, const QString& otherText)
{
    // Described while the cut file still takes its room on the disk.
    const QString text = CmnSaveFailureText(path, existed, file, otherText);
    file.cancelWriting();
    return text;
}

QString CmnCommitSaveFile(QSaveFile& file, const QString& path, bool existed)
{
    // Flushed first, because the sync below covers just what has already left Qt's buffer for the
    // system.
    if (!file.flush())
        return CmnCancelSaveFile(file, path, existed);
    // The file object knows nothing of this failure, so the system's error text is passed along.
    if (::fsync(file.handle()) != 0)
        return CmnCancelSaveFile(file, path, existed, qt_error_string(errno));
    if (!file.commit())
        return CmnSaveFailureText(path, existed, file);
    return QString();
}

QString CmnSaveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    bool existed = false;
    const QString refused = CmnOpenSaveFile(file, path, &existed);
    if (!refused.isEmpty())
        return refused;
    // A short write counts as a failure, as does -1.
    if (file.write(bytes) != bytes.size())
        return CmnCancelSaveFile(file, path, existed);
    return CmnCommitSaveFile(file, path, existed);
}
