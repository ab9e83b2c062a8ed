#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

// The peak resident memory of the process so far (VmHWM), in bytes; 0 where the system does not tell.
inline quint64 BenchPeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}
