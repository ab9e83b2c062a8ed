#pragma once

#include "RecordTypes.h"

class CRecordSet;

// Filter words of a listing: bit 31 chooses "Include" (a record is listed when any chosen condition holds)
// over "Restrict To" (listed only when every chosen condition holds); the other bits hold one field per filter
// group. The word 0 lists every record.
enum ERecordFilter : quint32 {
    RecordFilterInclude = 0x80000000,
    // Individuals.
    RecordFilterSexMask = 0x3,
    RecordFilterMale = 0x1,
    RecordFilterFemale = 0x2,
    RecordFilterUnknownSex = 0x3,
    RecordFilterFounderMask = 0x18,
    RecordFilterFounders = 0x8,
    RecordFilterNonFounders = 0x10,
    RecordFilterOffspringMask = 0x60,
    RecordFilterWithOffspring = 0x20,
    RecordFilterWithoutOffspring = 0x40,
    RecordFilterLifeMask = 0x180,
    RecordFilterLiving = 0x80,
    RecordFilterDead = 0x100,
    // Families and litters: the sire's field and the dam's field, each one of the parent conditions below.
    RecordFilterSireMask = 0xF,
    RecordFilterDamMask = 0xF0,
    RecordFilterDamShift = 4,
    RecordFilterParentKnown = 1,
    RecordFilterParentMissing = 2,
    RecordFilterParentLiving = 3,
    RecordFilterParentDead = 4,
    RecordFilterParentFounder = 5,
    RecordFilterParentNonFounder = 6,
    RecordFilterParentLivingFounder = 7,
    // Litters.
    RecordFilterLitterDateMask = 0x300,
    RecordFilterLitterDateKnown = 0x100,
    RecordFilterLitterDateMissing = 0x200
};

// Whether a record passes a filter word. Reads only fields that the work threads leave alone.
bool RecordPassesFilter(quint32 filterWord, const CRecordSet& recordSet, ERecordType type, qint32 recordNumber);
