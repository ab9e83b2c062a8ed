#pragma once

#include <QString>

class QFile;

// Opens the file of file.fileName() for reading, the one way every file the program reads is opened. A path
// that names something other than a regular file (a folder, a FIFO, a device) is refused at once with
// CmnNotAFileText's "<path> is not a file": opening a FIFO would wait for a writer that never comes, before any
// progress or cancel, and a device gives endless or endlessly awaited bytes. False with errorText set to that
// text, or to "Cannot open file '<path>' for reading: <reason>"; resource paths (":/...") open as usual. The
// file is opened on the handle that was checked, which leaves its fileName() empty.
bool CmnOpenFileForReading(QFile& file, QString* errorText);
