#pragma once

#include <QtGlobal>

class CRecordIndividual;

// Sort rank of an individual's sex bits: 0 given male with a female mark, 1 given female with deduced male,
// 2 deduced male and female only, 3 given male, 4 given female, 5 deduced male, 6 deduced female, 7 unknown.
// Conflicting records sort first and unknown ones last.
int SexSortRank(quint32 flags);

// Less-than test of two individuals by SexSortRank; descending reverses it.
bool CompareIndividualSex(const CRecordIndividual& a, const CRecordIndividual& b, bool descending);
