#pragma once

#include <QtGlobal>

class QDataStream;

// The stored blocks of the settings records (view settings, simulation settings, pane view states):
// a data stream at the Qt 4.8 version, opened by a tag byte and a zero version byte.
// Sets the stream version and writes the tag and the version byte.
void StartSettingsBlock(QDataStream& out, quint8 tag);
// Sets the stream version and reads the tag and the version byte; false unless both match.
bool OpenSettingsBlock(QDataStream& in, quint8 tag);
