#pragma once

#include "RecordTypes.h"

#include <QString>
#include <QVector>

// Property codes of the fixed record fields.
enum EFixedPropertyCode : quint32 {
    PropertyCodeRecordName = 32,
    PropertyCodeRecordNumber = 33,
    PropertyCodeSequenceNumber = 34,
    PropertyCodeSire = 35,
    PropertyCodeDam = 36,
    PropertyCodeSex = 37,
    PropertyCodeId = 38,
    PropertyCodeLiving = 39,
    PropertyCodeDateOfBirth = 40,
    PropertyCodeDateOfDeath = 41,
    PropertyCodeLitterDateOfBirth = 42
};

constexpr quint32 FirstUserFieldCode = 0x1000000;
constexpr quint32 LastUserFieldCode = 0x1FFFFFF;
// Codes of a statistic, a modifier and a sex selection share their high 16 bits with their base property.
constexpr quint32 PropertyCodeGroupMask = 0xFFFF0000;

// Recompute groups (the task that computes a derived property).
enum EPropertyGroup : quint32 {
    PropertyGroupNone = 0,
    PropertyGroupPedigreeAnalysis = 0x06000000,
    PropertyGroupGenerationMax = 0x42000000,
    PropertyGroupGenerationAvg = 0x44000000,
    PropertyGroupAgeAtDeath = 0x46000000,
    PropertyGroupAgeIfLiving = 0x48000000,
    PropertyGroupStatistics = 0x4C000000
};

inline bool IsUserFieldCode(quint32 code) { return code >= FirstUserFieldCode && code <= LastUserFieldCode; }

// Resolves the heading notation: "[long:short]" by the concise flag, "{symbol|text}" by the symbolic flag.
// A group that lacks its separator or closer is left unchanged from there on.
QString ResolveHeadingNotation(const QString& text, bool symbolic, bool concise);
// Whether a code has a heading in the standard catalogue.
bool HasStandardPropertyHeading(quint32 code);
// The catalogue heading of a code in a label style, with the terminology words inserted; empty when absent.
QString StandardPropertyHeading(quint32 code, bool symbolic, bool concise);
// The heading of a statistic modifier (low 16 bits of a statistics code).
QString StatisticHeading(quint32 modifier, bool concise);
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
