#pragma once

#include <QFileDevice>
#include <QString>

// Texts for files that cannot be opened or saved, in the same words for the same cause.

// "<path> is not a file" when the path names something other than a regular file (a folder, a FIFO, a
// device): opening one would read nonsense or wait for a writer that never comes. Empty otherwise, also
// when nothing is there, which the caller's open reports.
QString CmnNotAFileText(const QString& path);

// Why saving the file failed: "The disk is full: <path> was not saved", "<folder> is read-only: <path> was
// not saved", or the system's text in place of the cause; followed by "; the previous version is
// unchanged." when the file existed before the save, else by ".". file is the file being written, whose
// content is to be discarded: its error tells the cause, else otherText (that of a device over it, or of
// a system call). Called while the cut file still takes its room on the disk, so that a full disk shows
// in its free space also when the system gave no reason; a write that stopped short without one is asked
// for it by writing once more at the end of the file.
QString CmnSaveFailureText(const QString& path, bool existed, QFileDevice& file, const QString& otherText = QString());
