/*
 * Turns a property's state and, where it is present, its value into 64 bits. Floats and doubles go
 * in by bit pattern, so even a change in the last bit shows; integers and string hashes are
 * shifted up three bits and combined with the state.
 */
#pragma once

#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"

#include <QHash>
#include <QString>

#include <cstring>

// The state and value of one property as bits for a benchmark's checksum: a changed analysis shows as a changed sum.
inline quint64 PropertyValueBits(const CRecordPropertyTable& table, const CRecordPropertyValues& values, int index)
{
    quint64 bits = quint64(GetPropertyState(values, index));
    if (GetPropertyState(values, index) != PropertyStatePresent)
        return bits;
    switch (PropertyValueTypeAt(table, index)) {
    case PropertyTypeFloat: {
        const float value = GetPropertyFloat(values, index);
        quint32 word = 0;
        std::memcpy(&word, &value, sizeof word);
        return bits << 32 | word;
    }
    case PropertyTypeDouble: {
        const double value = GetPropertyDouble(values, index);
        quint64 word = 0;
        std::memcpy(&word, &value, sizeof word);
        return bits ^ word;
    }
    case PropertyTypeInt64: return bits ^ quint64(GetPropertyInt64(values, index)) << 3;
    case PropertyTypeString: return bits ^ quint64(qHash(GetPropertyString(values, index))) << 3;
    // The cast through quint32 stops sign extension: -1 becomes 0xFFFFFFFF and, shifted,
    // 0x7FFFFFFF8.
    case PropertyTypeInt32: return bits ^ quint64(quint32(GetPropertyInt32(values, index))) << 3;
    default: return bits;
    }
}
