#pragma once

#include "RecordTypes.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

// Bits of a property definition's option word.
enum ERecordPropertyOption : qint32 {
    PropertyOptionZeroIsUnset = 0x1,   // a zero number or an empty text means no value
    PropertyOptionComputed = 0x2,      // a computed property, shown with the computed highlight
    PropertyOptionRelationship = 0x4   // an int64 value is a packed relationship
};

// Display formats with a meaning in the record layer.
enum ERecordPropertyDisplayFormat : quint8 {
    PropertyFormatPlain = 0,
    PropertyFormatPercent1 = 1,
    PropertyFormatPercent2 = 2,
    PropertyFormatPercent3 = 3,
    PropertyFormatGrouped = 4,
    PropertyFormatRelationship = 5,
    PropertyFormatRecordNumber = 6 // plus the record type: 6 to 9
};

using CRecordPropertyValueNames = QHash<QString, QString>;

// One property of a record kind or of a result row.
struct CRecordPropertyDefinition
{
    quint32 code = 0;
    ERecordPropertyType valueType = PropertyTypeNone;
    quint8 displayFormat = 0;
    qint32 options = 0;
    QString heading; // empty: the standard heading of the code
    CRecordPropertyValueNames valueNames; // stored text -> display text, shared between copies
};

// The property definitions of one record kind and the layout of a record's value buffer: the two-bit states
// first, then the values grouped by type (texts, bits, int8, int16, ...), each aligned to its own size.
// Copies share the definitions.
class CRecordPropertyTable
{
public:
    CRecordPropertyTable() = default;

    int Count() const { return definitions.size(); }
    const CRecordPropertyDefinition& DefinitionAt(int index) const { return definitions.at(index); }
    const QVector<CRecordPropertyDefinition>& Definitions() const { return definitions; }
    // The definition index of a code, or -1. A probe of an open-addressed table: analyses look codes up
    // under the engine lock for every record they touch.
    int IndexOfCode(quint32 code) const
    {
        if (codeSlots.isEmpty())
            return -1;
        const int mask = codeSlots.size() - 1;
        for (int slot = CodeSlotOf(code, mask);; slot = (slot + 1) & mask) {
            const CodeSlot& entry = codeSlots.at(slot);
            if (entry.index < 0 || entry.code == code)
                return entry.index;
        }
    }
    bool HasCode(quint32 code) const { return IndexOfCode(code) >= 0; }
    // The codes of the definitions at the given indexes, in that order (0 for an index outside the table).
    QVector<quint32> CodesOfIndexes(const QVector<int>& indexes) const;
    // The codes of all definitions in table order.
    QVector<quint32> Codes() const;
    // A shared copy of a definition's value names; empty for an index outside the table.
    CRecordPropertyValueNames ValueNamesAt(int index) const;

    bool IsLaidOut() const { return laidOut; }
    quint32 BufferSize() const { return bufferSize; }
    quint32 StateByteCount() const { return stateByteCount; }
    // Byte offset of a value (bit offset for a bit property); -1 before layout or for the none type.
    qint32 OffsetAt(int index) const { return offsets.value(index, -1); }
    // Bytes per record: the buffer plus the texts and dates held beside it.
    quint32 MemoryEstimate() const { return memoryEstimate; }

    // Empties the table.
    void Clear();

private:
    friend int AddPropertyDefinition(CRecordPropertyTable& table, quint32 code, ERecordPropertyType valueType,
                                     const QString& heading, quint8 displayFormat, qint32 options,
                                     const CRecordPropertyValueNames& valueNames);
    friend void ComputePropertyLayout(CRecordPropertyTable& table);

    // A code and its definition index; an index of -1 marks an empty slot.
    struct CodeSlot
    {
        quint32 code = 0;
        int index = -1;
    };
    // Codes often differ only in their upper half (base properties a group step apart): the product's high bits
    // are folded down, or all of them would start probing at slot 0.
    static int CodeSlotOf(quint32 code, int mask)
    {
        const quint32 h = code * 0x9E3779B1u;
        return int(h ^ (h >> 16)) & mask;
    }
    // Maps a code to an index, replacing an earlier index of the code; grows the slots to keep them at most
    // half full, so that a probe ends soon.
    void MapCode(quint32 code, int index);

    QVector<CRecordPropertyDefinition> definitions;
    QVector<CodeSlot> codeSlots; // a power of two in size, or empty
    int mappedCodes = 0;
    bool laidOut = false;
    quint32 bufferSize = 0;
    quint32 stateByteCount = 0;
    QVector<qint32> offsets;
    quint32 memoryEstimate = 0;
};

// Appends a definition and maps its code (code 4 is not mapped); double quotes are removed from the heading.
// Returns the new index. The table must be laid out again before values are bound to it, and a table that
// values are bound to must not change: build the new layout in another table and move the values with
// CRecordPropertyValues::CopyFrom.
int AddPropertyDefinition(CRecordPropertyTable& table, quint32 code, ERecordPropertyType valueType,
                          const QString& heading, quint8 displayFormat, qint32 options,
                          const CRecordPropertyValueNames& valueNames = CRecordPropertyValueNames());
// Computes the state bytes, the value offsets, the buffer size and the memory estimate.
void ComputePropertyLayout(CRecordPropertyTable& table);

// The value type and display format at an index; none and 0 outside the table.
ERecordPropertyType PropertyValueTypeAt(const CRecordPropertyTable& table, int index);
quint8 PropertyDisplayFormatAt(const CRecordPropertyTable& table, int index);
// Types whose values can be counted as equal (the mode statistic): texts, integers and dates.
bool ValueTypeIsDiscrete(ERecordPropertyType type);
// Size of a value in bits (its alignment too); 0 for the none type.
int PropertyValueBits(ERecordPropertyType type);
