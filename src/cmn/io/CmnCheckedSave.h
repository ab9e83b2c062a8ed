#pragma once

#include <QString>

class QByteArray;
class QSaveFile;

// The two ends of a save through a QSaveFile, which writes a new file beside the old one and puts it in place
// only when all of it was written, in the words of CmnFileErrors.

// Opens `file`, a QSaveFile on `path`, for writing; `existed` tells whether something was there. Refuses what
// exists and is not a regular file ("<path> is not a file"): put in place, the new file would replace a device
// or a FIFO. An empty text on success.
QString CmnOpenSaveFile(QSaveFile& file, const QString& path, bool* existed);

// Puts the written file in place of the old one, once its last bytes and the system's copy of it have reached
// the disk: Qt 5's commit would put a cut file in place when the last flush or the sync to the disk fails. On
// failure the new file is discarded (the old one stays) and the text tells why. An empty text on success.
QString CmnCommitSaveFile(QSaveFile& file, const QString& path, bool existed);

// Why the save failed while `file` was being written (otherText: the text of a device over it, if it failed
// first); the new file is discarded.
QString CmnCancelSaveFile(QSaveFile& file, const QString& path, bool existed, const QString& otherText = QString());

// The whole save of a file made in memory first: Qt's writers of zipped documents, drawings and images may close
// the device they are given, and closing a QSaveFile ends the program, so they write into a buffer whose bytes
// come here. An empty text on success; on failure the old file stays and the text tells why.
QString CmnSaveBytes(const QString& path, const QByteArray& bytes);
