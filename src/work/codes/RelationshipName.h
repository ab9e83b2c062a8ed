#pragma once

#include <QString>

struct CRelationshipValue;

// The name of a relationship ("Half Brother", "G2-Grandfather", "2nd Cousin Once Removed"): the first count is
// the generations on the subject's side, the second on the relative's side, the kind 0 unknown, 1 half, 2 full,
// the flags bit 0 male, bit 1 female, bit 2 collateral. The explicit form adds "Full " and "1st ".
QString RelationshipName(const CRelationshipValue& relationship, bool explicitForm);
// The same of a packed 64-bit relationship value.
QString RelationshipName(qint64 packedValue, bool explicitForm);
// Whether relationship a is closer than b: the nearer generation, then the smaller distance between the counts,
// the descendant side, the higher kind, the direct line, then males before females before unknown sex. Relatives
// of both sex bits rank as males, so that the order stays a strict one for sorting.
bool IsCloserRelationship(const CRelationshipValue& a, const CRelationshipValue& b);
