#pragma once

#include "RecordTypes.h"

class CRecordSet;
class CWorkProgressPacer;
class WorkBufferArena;

// Derived per-record properties, each computed by one pass over all records of a kind and written into the
// records. Each pass does nothing when the kind's table lacks its code. They run on the GUI thread with the
// work threads stopped; the pacer keeps the GUI live and may stop a pass, which then returns false after
// setting the error state on the values it did not reach (never awaiting computation: no work item would
// compute them).

// Generation numbers from the parents' values of the same run (parents before offspring): 1 + the larger
// (0x470000) or 1 + the average (0x480000) of the parents' numbers, 0 for an unknown or absent parent.
bool ComputeGenerationNumberMax(CRecordSet& recordSet, ERecordType type, CWorkProgressPacer& pacer);
bool ComputeGenerationNumberAvg(CRecordSet& recordSet, ERecordType type, CWorkProgressPacer& pacer);
// Ages of individuals (code in brackets).
bool ComputeAgeAtDeath(CRecordSet& recordSet, CWorkProgressPacer& pacer);           // 0x4A0000
bool ComputeAgeIfLiving(CRecordSet& recordSet, CWorkProgressPacer& pacer);          // 0x4B0000
bool ComputeAgeAtFirstOffspring(CRecordSet& recordSet, CWorkProgressPacer& pacer);  // 0x4C0000
bool ComputeAgeAtLastOffspring(CRecordSet& recordSet, CWorkProgressPacer& pacer);   // 0x4D0000
bool ComputeGenerationalAge(CRecordSet& recordSet, CWorkProgressPacer& pacer);      // 0x490000
bool ComputeSireAgeAtBirth(CRecordSet& recordSet, CWorkProgressPacer& pacer);       // 0x4E0000
bool ComputeDamAgeAtBirth(CRecordSet& recordSet, CWorkProgressPacer& pacer);        // 0x4F0000
// The same three parental ages of litters, from the litter's date.
bool ComputeLitterGenerationalAge(CRecordSet& recordSet, CWorkProgressPacer& pacer); // 0x490000
bool ComputeLitterSireAge(CRecordSet& recordSet, CWorkProgressPacer& pacer);         // 0x4E0000
bool ComputeLitterDamAge(CRecordSet& recordSet, CWorkProgressPacer& pacer);          // 0x4F0000

// Counts. The sizes of a record's offspring lists (0x400000 all, 0x410000 male, 0x420000 female, 0x430000
// unknown sex) for individuals, families and litters.
bool ComputeOffspringListCount(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer);
// Families (0x450000) or litters (0x460000) in which an individual is sire or dam.
bool ComputeMatingCount(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer);
// Litters of each family (family 0x460000).
bool ComputeFamilyLitterCount(CRecordSet& recordSet, CWorkProgressPacer& pacer);
// Sibling counts of individuals, all from the parents' offspring counts: 0x700 siblings, 0x701 full,
// 0x702 litter mates, 0x703 half, 0x704 paternal, 0x705 maternal.
bool ComputeSiblingCount(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer);

// Why the inbreeding pass ended; the configuration pass words its message from it.
enum class EDerivedInbreedingOutcome { Done, Stopped, OutOfMemory, ParentsOutOfOrder };
// Inbreeding to maximum depth (0x500000) of every individual, stored as a float in the individual and in its
// family record. Values not computed get the error state.
EDerivedInbreedingOutcome ComputeInbreedingToMaximumDepth(CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                          WorkBufferArena* arena);
// Ancestral inbreeding (0x510000) from the stored 0x500000 of the parents, in record order; an individual
// whose parent's inbreeding is in error gets the error state too.
bool ComputeAncestralInbreeding(CRecordSet& recordSet, CWorkProgressPacer& pacer);
// A litter's copy (0x500000 or 0x510000) of its family's value.
bool CopyFamilyValueToLitters(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer);
