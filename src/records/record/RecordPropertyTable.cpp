/*
 * Builds the property definitions of a record kind and works out where each value lies in a
 * record's buffer. AddPropertyDefinition appends a definition, enters its code in the hash slots
 * and marks the table as not laid out; ComputePropertyLayout then fixes the offsets and sizes that
 * the value code reads. Add all definitions first, then lay out, then bind values.
 */
#include "RecordPropertyTable.h"

// The result stays parallel to the given indexes, because an index outside the table yields a 0
// instead of being skipped.
QVector<quint32> CRecordPropertyTable::CodesOfIndexes(const QVector<int>& indexes) const
{
    QVector<quint32> codes;
    codes.reserve(indexes.size());
    for (int index : indexes)
        codes.append(index >= 0 && index < definitions.size() ? definitions.at(index).code : 0);
    return codes;
}

QVector<quint32> CRecordPropertyTable::Codes() const
{
    QVector<quint32> codes;
    codes.reserve(definitions.size());
    for (const CRecordPropertyDefinition& definition : definitions)
        codes.append(definition.code);
    return codes;
}

CRecordPropertyValueNames CRecordPropertyTable::ValueNamesAt(int index) const
{
    return index >= 0 && index < definitions.size() ? definitions.at(index).valueNames : CRecordPropertyValueNames();
}

// A code mapped twice keeps one slot with the later index, so lookups find the last definition
// added with it.
void CRecordPropertyTable::MapCode(quint32 code, int index)
{
    // The slots double once the next code would fill more than half: 16 slots take 8 codes, and
    // the ninth (2 * 9 > 16) moves them to 32. The old codes fit the new size, so the nested calls
    // do not grow it again, and they count mappedCodes up from zero.
    if (2 * (mappedCodes + 1) > codeSlots.size()) {
        const QVector<CodeSlot> old = codeSlots;
        codeSlots = QVector<CodeSlot>(qMax(16, 2 * codeSlots.size()));
        mappedCodes = 0;
        for (const CodeSlot& entry : old) {
            if (entry.index >= 0)
                MapCode(entry.code, entry.index);
        }
    }
    const int mask = codeSlots.size() - 1;
    int slot = CodeSlotOf(code, mask);
    while (codeSlots.at(slot).index >= 0 && codeSlots.at(slot).code != code)
        slot = (slot + 1) & mask;
    if (codeSlots.at(slot).index < 0)
        ++mappedCodes;
    codeSlots[slot] = CodeSlot{code, index};
}

void CRecordPropertyTable::Clear()
{
    *this = CRecordPropertyTable();
}

int AddPropertyDefinition(CRecordPropertyTable& table, quint32 code, ERecordPropertyType valueType,
                          const QString& heading, quint8 displayFormat, qint32 options,
                          const CRecordPropertyValueNames& valueNames)
{
    const int index = table.definitions.size();
    // An unmapped code makes IndexOfCode return -1, so definitions with code 4 are reached by
    // index alone.
    if (code != 4)
        table.MapCode(code, index);
    CRecordPropertyDefinition definition;
    definition.code = code;
    // A type number outside the known types (from a damaged file) becomes the none type: it has no slot.
    definition.valueType = valueType <= PropertyTypeNone ? valueType : PropertyTypeNone;
    definition.displayFormat = displayFormat;
    definition.options = options;
    definition.heading = heading;
    definition.heading.remove(QLatin1Char('"'));
    definition.valueNames = valueNames;
    table.definitions.append(definition);
    table.laidOut = false;
    return index;
}

int PropertyValueBits(ERecordPropertyType type)
{
    switch (type) {
    case PropertyTypeBit: return 1;
    case PropertyTypeInt8: return 8;
    case PropertyTypeInt16: return 16;
    case PropertyTypeInt32:
    case PropertyTypeFloat:
    case PropertyTypeAge: return 32;
    case PropertyTypeString:
    case PropertyTypeInt64:
    case PropertyTypeDouble:
    case PropertyTypeDate: return 64;
    default: return 0;
    }
}

// For an int32, a text and a bit, the states take 6 bits, so 1 byte. The text goes to byte 8, the
// bit to bit 128 and the int32 to byte 20, which gives a buffer of 24 bytes and an estimate of 24
// + 28 = 52.
void ComputePropertyLayout(CRecordPropertyTable& table)
{
    const int count = table.definitions.size();
    table.stateByteCount = quint32((2 * qint64(count) + 7) / 8);
    table.offsets.fill(-1, count);
    quint64 bit = 2 * quint64(count);
    quint32 owned = 0;
    for (int type = PropertyTypeString; type <= PropertyTypeAge; ++type) {
        const quint64 size = quint64(PropertyValueBits(ERecordPropertyType(type)));
        for (int index = 0; index < count; ++index) {
            if (table.definitions.at(index).valueType != type)
                continue;
            // Rounds up to the next multiple of the value's own size: bit 129 becomes 160 for a
            // 32-bit value.
            bit = (bit + size - 1) / size * size;
            table.offsets[index] = qint32(type == PropertyTypeBit ? bit : bit / 8);
            bit += size;
            if (type == PropertyTypeString)
                owned += 28;
            else if (type == PropertyTypeDate)
                owned += 8;
        }
    }
    table.bufferSize = quint32((bit + 7) / 8);
    table.memoryEstimate = table.bufferSize + owned;
    table.laidOut = true;
}

ERecordPropertyType PropertyValueTypeAt(const CRecordPropertyTable& table, int index)
{
    return index >= 0 && index < table.Count() ? table.DefinitionAt(index).valueType : PropertyTypeNone;
}

quint8 PropertyDisplayFormatAt(const CRecordPropertyTable& table, int index)
{
    return index >= 0 && index < table.Count() ? table.DefinitionAt(index).displayFormat : 0;
}

// Bits and ages count as not discrete, like the floating types.
bool ValueTypeIsDiscrete(ERecordPropertyType type)
{
    switch (type) {
    case PropertyTypeString:
    case PropertyTypeInt8:
    case PropertyTypeInt16:
    case PropertyTypeInt32:
    case PropertyTypeInt64:
    case PropertyTypeDate: return true;
    default: return false;
    }
}
