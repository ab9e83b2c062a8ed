#pragma once

#include <QVector>

class CRecordSet;

// Siblings of an individual as record numbers, never the individual itself. The paternal siblings, the
// litter mates and all siblings together are the record set's own (PaternalSiblingsOf, LitterMatesOf,
// CollectOffspringOfParents).

// The other offspring of the family of the individual's sire and dam; empty unless both are known.
QVector<qint32> FullSiblingsOf(const CRecordSet& recordSet, qint32 individual);
// The sire's offspring by another dam, then the dam's offspring by another sire; empty unless both parents
// are known.
QVector<qint32> HalfSiblingsOf(const CRecordSet& recordSet, qint32 individual);
// The dam's other offspring; empty when the dam is unknown.
QVector<qint32> MaternalSiblingsOf(const CRecordSet& recordSet, qint32 individual);

// Column-set contexts of ColumnSetMask.
enum EColumnSetContext : qint32 {
    ColumnSetRelations = 1,
    ColumnSetMainList = 2,
    ColumnSetTooltip = 3,
    ColumnSetAll = 4,
    ColumnSetAllRoles = 5
};
// The enabled-role word of a column set, cleared of the roles the record set cannot fill.
quint32 ColumnSetMask(const CRecordSet& recordSet, qint32 context);
// A role word cleared of the roles the record set cannot fill, as ColumnSetMask clears it.
quint32 CleanColumnSetMask(const CRecordSet& recordSet, quint32 mask);
