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
