#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The four record kinds of a pedigree; the value indexes the record set's per-kind vectors and tables.
enum ERecordType : qint32 {
    RecordTypeFamily = 0,
    RecordTypeIndividual = 1,
    RecordTypeLitter = 2,
    RecordTypeStats = 3,
    RecordTypeNone = 4
};

constexpr int RecordTypeCount = 4;

// Value type of a record property; the numbers are stored in document files.
enum ERecordPropertyType : quint8 {
    PropertyTypeString = 0,
    PropertyTypeBit = 1,
    PropertyTypeInt8 = 2,
    PropertyTypeInt16 = 3,
    PropertyTypeInt32 = 4,
    PropertyTypeInt64 = 5,
    PropertyTypeFloat = 6,
    PropertyTypeDouble = 7,
    PropertyTypeDate = 8,
    PropertyTypeAge = 9,
    PropertyTypeNone = 10
};

// Two-bit state of one property value of a record.
enum ERecordPropertyState : quint8 {
    PropertyStateNone = 0,
    PropertyStateAwaiting = 1,
    PropertyStateError = 2,
    PropertyStatePresent = 3
};

inline bool IsValidRecordType(int type) { return type >= 0 && type < RecordTypeCount; }

// Storage key of a record type ("FAMILY", "INDIVIDUAL", "LITTER", "STATS"); empty for any other value.
QString RecordTypeKey(ERecordType type);
// Display name of a record type from the terminology words ("Stats" for statistics records).
QString RecordTypeName(ERecordType type, bool plural);

// Registers ERecordType with the meta-type system under its own name, for queued calls that carry it;
// called once at application set-up.
void RegisterRecordMetaTypes();

Q_DECLARE_METATYPE(ERecordType)
