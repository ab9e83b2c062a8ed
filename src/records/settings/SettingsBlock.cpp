/*
 * Writes and checks the two-byte header of a settings block, fixing the stream version first so
 * that later fields encode alike.
 */
#include "SettingsBlock.h"

#include <QDataStream>

void StartSettingsBlock(QDataStream& out, quint8 tag)
{
    out.setVersion(QDataStream::Qt_4_8);
    out << tag << quint8(0);
}

bool OpenSettingsBlock(QDataStream& in, quint8 tag)
{
    in.setVersion(QDataStream::Qt_4_8);
    quint8 readTag = 0;
    quint8 version = 0;
    in >> readTag >> version;
    return in.status() == QDataStream::Ok && readTag == tag && version == 0;
}
