#pragma once

#include "PropertyCodeNames.h"
#include "RecordTypes.h"

#include <QString>
#include <QVector>

// Recompute groups (the task that computes a derived property).
enum EPropertyGroup : quint32 {
    PropertyGroupNone = 0,
    PropertyGroupLivingStatus = 0x04000000,
    PropertyGroupPedigreeAnalysis = 0x06000000,
    PropertyGroupGenerationMax = 0x42000000,
    PropertyGroupGenerationAvg = 0x44000000,
    PropertyGroupAgeAtDeath = 0x46000000,
    PropertyGroupAgeIfLiving = 0x48000000,
    PropertyGroupStatistics = 0x4C000000
};

inline bool IsUserFieldCode(quint32 code) { return code >= FirstUserFieldCode && code <= LastUserFieldCode; }

// The records that hold a fixed field.
enum EFixedPropertyHolders {
    FixedPropertyNotFixed,
    FixedPropertyOfAllRecords,      // name and number
    FixedPropertyOfIndividuals,
    FixedPropertyOfParentedRecords, // families, individuals and litters: sire and dam
    FixedPropertyOfLitters
};
// The holders of a fixed field; FixedPropertyNotFixed for any other code.
EFixedPropertyHolders FixedPropertyHolders(quint32 code);
// Whether records of a kind hold the fields of those holders (fields of all records: whatever the kind).
bool HoldsFixedProperty(ERecordType type, EFixedPropertyHolders holders);

// Resolves the heading notation: "[long:short]" by the concise flag, "{symbol|text}" by the symbolic flag.
// A group that lacks its separator or closer is left unchanged from there on.
QString ResolveHeadingNotation(const QString& text, bool symbolic, bool concise);
// Whether a code has a heading in the standard catalogue.
bool HasStandardPropertyHeading(quint32 code);
// The catalogue heading of a code in a label style, with the terminology words inserted; empty when absent.
QString StandardPropertyHeading(quint32 code, bool symbolic, bool concise);
// The heading of a statistic modifier (low 16 bits of a statistics code).
QString StatisticHeading(quint32 modifier, bool concise);
// The sex part of that heading (bits 0 and 1 of the modifier); empty for all sexes.
QString StatisticSexHeading(quint32 modifier, bool concise);
QString ReplaceCaretWithSpace(const QString& text);
QString ReplaceCaretWithNewline(const QString& text);

// The recompute group of a code for a kind; 0 when no work computes it.
quint32 PropertyGroupOfCode(ERecordType type, quint32 code);
// The non-zero groups of codes, without duplicates, in order of first appearance.
QVector<quint32> PropertyGroupsOfCodes(ERecordType type, const QVector<quint32>& codes);
// Whether a task's result is stored in records of a kind: 1 per record, 2 and 0 special, 4 not stored.
int RoleCodeWorkClass(ERecordType type, quint32 task);

// The value type of a statistic (bits 8 to 11 of a code) over values of a base type.
ERecordPropertyType StatisticValueType(ERecordPropertyType base, quint32 code);
