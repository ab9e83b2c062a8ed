#include "CmnSystemMemory.h"

#include <QFile>

quint64 CmnMemoryAvailable(bool withSwap)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ~quint64(0);
    quint64 total = 0;
    bool available = false;
    // A short file: every line is read, and the two keys are near its top. A file of /proc has no size,
    // so that QFile reports its end before the first read: read until a line comes back empty.
    for (int line = 0; line < 256; ++line) {
        const QByteArray text = file.readLine(256);
        if (text.isEmpty())
            break;
        const bool memory = text.startsWith("MemAvailable:");
        if (!memory && !(withSwap && text.startsWith("SwapFree:")))
            continue;
        bool ok = false;
        const quint64 kilobytes = text.mid(text.indexOf(':') + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        if (!ok)
            return ~quint64(0);
        total += kilobytes * 1024;
        available = available || memory;
    }
    return available ? total : ~quint64(0);
}
