#pragma once

#include "RecordTypes.h"

#include <QVector>

#include <functional>

class CRecordSet;
class CWorkProgressPacer;
class WorkBufferArena;

// Derived per-record properties, computed from parents, offspring lists and dates and written into the
// records. They run on the GUI thread with the work threads stopped (the sweeps whose records take their values
// independently of one another in chunks on a few helpers beside it, with the same values whatever threads
// start); the pacer keeps the GUI live and may stop them, which leaves the error state on the values not
// computed (never awaiting computation: no work item would compute them).
//
// A batch computes and writes its values in a few sweeps over the records, each record's values in one
// visit; what a record needs of other records (its parents' generation numbers, births and offspring
// counts, matings counted over families and litters) comes from narrow arrays held only while a sweep reads
// them, since the pass's peak memory counts every one. A code that the kind's table lacks is skipped.

// Why the inbreeding computation ended; the configuration pass words its message from it.
enum class EDerivedInbreedingOutcome { Done, Stopped, OutOfMemory, ParentsOutOfOrder };

// One derived property of a kind. The codes (individuals unless said otherwise):
// - GenerationMaxCode (families, individuals, litters): 1 + the larger of the parents' generation numbers;
//   GenerationAvgCode: 1 + their average. A parent's value is that of this batch when it computes the
//   individuals' values (so parents must come before their offspring), else the stored one; 0 for an unknown or
//   absent parent.
// - Ages: AgeAtDeathCode, AgeIfLivingCode (birth to today unless dead), AgeAtFirstOffspringCode and
//   AgeAtLastOffspringCode (offspring born after the individual), GenerationalAgeCode (both parents born
//   earlier), SireAgeAtBirthCode and DamAgeAtBirthCode; for litters the last three from the litter's date.
// - Counts: OffspringCountCode to UnknownSexOffspringCountCode (families, individuals, litters) the sizes of
//   the offspring lists (all, male, female, unknown sex); FamilyCountCode and LitterCountCode the families and
//   litters in which an individual is sire or dam; family LitterCountCode the family's litters; the sibling
//   counts (SiblingCountCode to MaternalSiblingCountCode) from the parents' offspring counts.
// - InbreedingCode: inbreeding to maximum depth, also written into the individual's family;
//   AncestralInbreedingCode: ancestral inbreeding from the parents' inbreeding in record order (an individual
//   whose parent's inbreeding is in error is in error too), also into the family; litters copy both from their
//   family.
struct CDerivedPropertyRow
{
    ERecordType type;
    quint32 code;
};

struct CDerivedPropertiesResult
{
    bool stopped = false;
    EDerivedInbreedingOutcome inbreeding = EDerivedInbreedingOutcome::Done;
    // Besides the rows' own: the (type, code) of values the batch wrote into every record of the kind (the
    // families' copies of their members' inbreeding).
    QVector<CDerivedPropertyRow> alsoWritten;
};

// The inbreeding to maximum depth of every individual (entry 0 unused; not-a-number where the computation
// did not reach), computed ahead of the batch that writes it: the configuration pass computes it before it
// lays the tables out again, while the work arrays' memory is not yet taken by the new values. The work
// arrays go back to the system at the end.
struct CDerivedInbreeding
{
    bool computed = false;
    QVector<double> F;
    EDerivedInbreedingOutcome outcome = EDerivedInbreedingOutcome::Done;
};
CDerivedInbreeding ComputeDerivedInbreeding(CRecordSet& recordSet, CWorkProgressPacer& pacer, WorkBufferArena* arena);

// Computes the rows (a row may use the values of the rows before it) and writes them. The call before each
// row gets its position, when the sweep that computes the row begins. The inbreeding values are written even
// after a stop, since they were computed; given inbreeding computed ahead, the batch takes it over instead of
// computing it. Throws std::bad_alloc.
CDerivedPropertiesResult ComputeDerivedProperties(CRecordSet& recordSet, const QVector<CDerivedPropertyRow>& rows,
                                                  CWorkProgressPacer& pacer, WorkBufferArena* inbreedingArena,
                                                  const std::function<void(int row)>& beforeRow = {},
                                                  CDerivedInbreeding* inbreeding = nullptr);

// One row alone; false when the pacer stopped it.
bool ComputeDerivedProperty(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer);
// The inbreeding row alone, with the arena its work arrays come from (null: the heap).
EDerivedInbreedingOutcome ComputeInbreedingToMaximumDepth(CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                          WorkBufferArena* arena);
