/*
 * Turns record types into fixed, untranslated keys or into display names worded by the
 * terminology, and makes the enum known to Qt by name.
 */
#include "RecordTypes.h"

#include "Terminology.h"

QString RecordTypeKey(ERecordType type)
{
    switch (type) {
    case RecordTypeFamily: return QStringLiteral("FAMILY");
    case RecordTypeIndividual: return QStringLiteral("INDIVIDUAL");
    case RecordTypeLitter: return QStringLiteral("LITTER");
    case RecordTypeStats: return QStringLiteral("STATS");
    default: return QString();
    }
}

QString RecordTypeName(ERecordType type, bool plural)
{
    const int flags = plural ? TermWordPlural : 0;
    switch (type) {
    case RecordTypeFamily: return TermWord(TermFamily, flags);
    case RecordTypeIndividual: return TermWord(TermAnimal, flags);
    case RecordTypeLitter: return TermWord(TermLitter, flags);
    // Ignores the plural flag, so one and many read the same.
    case RecordTypeStats: return QStringLiteral("Stats");
    default: return QString();
    }
}

void RegisterRecordMetaTypes()
{
    // Queued connections look argument types up by this spelling, so it must match the signal
    // signatures.
    qRegisterMetaType<ERecordType>("ERecordType");
}
