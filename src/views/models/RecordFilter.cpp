/*
 * Decides whether one record belongs in a listing under a filter word. The word is cut into
 * fields; each field that chooses a condition adds one verdict to a CFilterVerdict, which joins
 * them by "or" for Include and by "and" for Restrict To. Individuals have fields of their own,
 * while families and litters share the parent fields and litters add a date field. The same bits
 * mean different things by type: 0x100 is "dead" for an individual and "date known" for a litter,
 * so a word has to be read with its record type.
 */
#include "RecordFilter.h"

#include "Record.h"
#include "RecordSet.h"

namespace {

// Collects the verdicts of the chosen conditions in the filter's mode.
class CFilterVerdict
{
public:
    explicit CFilterVerdict(bool include)
        : include(include)
    {
    }

    void Add(bool holds)
    {
        if (include)
            passes = passes || holds;
        else
            passes = passes && holds;
    }
    // With no verdict added the starting value stands: Restrict To passes and Include does not.
    // The word 0x80000000 therefore lists no record, whereas 0 lists all.
    bool Passes() const { return passes; }

private:
    // Has to stay declared above passes, whose initializer reads it; members are initialized in
    // declaration order.
    bool include;
    // "Include" starts from no condition holding, "Restrict To" from none failing.
    bool passes = !include;
};

bool IsFounder(const CRecordIndividual& individual)
{
    // Both parents must be absent: an individual with only a sire recorded is a non-founder.
    return individual.SireNumber() == 0 && individual.DamNumber() == 0;
}

bool IsLiving(const CRecordIndividual& individual)
{
    // Living is the absence of both death bits, so an individual about whom nothing is stated
    // counts as living.
    return !(individual.Flags() & (IndividualDeadGiven | IndividualDeadDeduced));
}

bool IndividualPasses(quint32 word, const CRecordIndividual& individual)
{
    // Example: 0x82 is Female (0x2) plus Living (0x80) and needs both to hold; 0x80000082 is
    // satisfied by either one.
    CFilterVerdict verdict(word & RecordFilterInclude);
    const quint32 flags = individual.Flags();
    const bool male = flags & (IndividualMaleGiven | IndividualMaleDeduced);
    const bool female = flags & (IndividualFemaleGiven | IndividualFemaleDeduced);
    switch (word & RecordFilterSexMask) {
    case RecordFilterMale: verdict.Add(male); break;
    case RecordFilterFemale: verdict.Add(female); break;
    case RecordFilterUnknownSex: verdict.Add(!male && !female); break;
    default: break;
    }
    // In this field and the two below, 0 and the value with both bits set (0x18, 0x60, 0x180)
    // match no case and add no verdict. The sex field differs: there both bits mean unknown sex.
    switch (word & RecordFilterFounderMask) {
    case RecordFilterFounders: verdict.Add(IsFounder(individual)); break;
    case RecordFilterNonFounders: verdict.Add(!IsFounder(individual)); break;
    default: break;
    }
    // The offspring list rather than the deduced sex bits: a parent of stated sex has offspring too.
    const bool hasOffspring = !individual.OffspringList(OffspringAll).isEmpty();
    switch (word & RecordFilterOffspringMask) {
    case RecordFilterWithOffspring: verdict.Add(hasOffspring); break;
    case RecordFilterWithoutOffspring: verdict.Add(!hasOffspring); break;
    default: break;
    }
    switch (word & RecordFilterLifeMask) {
    case RecordFilterLiving: verdict.Add(IsLiving(individual)); break;
    case RecordFilterDead: verdict.Add(!IsLiving(individual)); break;
    default: break;
    }
    return verdict.Passes();
}

// One parent condition of a family or litter; 0 chooses nothing.
void AddParentCondition(CFilterVerdict& verdict, quint32 condition, const CRecordSet& recordSet, qint32 parent)
{
    // Adding false for an unchosen condition would make Restrict To reject every record.
    if (condition == 0)
        return;
    const bool known = parent >= 1 && parent <= recordSet.IndividualCount();
    // Tested before the parent is looked up, since this is the one condition that an absent parent
    // meets.
    if (condition == RecordFilterParentMissing) {
        verdict.Add(!known);
        return;
    }
    // An absent parent fails even "dead" and "non-founder", and the return keeps IndividualRecord
    // from being called with an invalid number.
    if (!known) {
        verdict.Add(false);
        return;
    }
    const CRecordIndividual& individual = *recordSet.IndividualRecord(parent);
    switch (condition) {
    case RecordFilterParentKnown: verdict.Add(true); break;
    case RecordFilterParentLiving: verdict.Add(IsLiving(individual)); break;
    case RecordFilterParentDead: verdict.Add(!IsLiving(individual)); break;
    case RecordFilterParentFounder: verdict.Add(IsFounder(individual)); break;
    case RecordFilterParentNonFounder: verdict.Add(!IsFounder(individual)); break;
    case RecordFilterParentLivingFounder: verdict.Add(IsLiving(individual) && IsFounder(individual)); break;
    default: verdict.Add(false); break; // values 8 to 15 name no condition
    }
}

} // namespace

bool RecordPassesFilter(quint32 filterWord, const CRecordSet& recordSet, ERecordType type, qint32 recordNumber)
{
    // Precedes the range check, so the word 0 passes even a number that names no record.
    if (filterWord == 0)
        return true;
    if (!IsValidRecordType(type) || recordNumber < 1 || recordNumber > recordSet.RecordCount(type))
        return false;
    const bool include = filterWord & RecordFilterInclude;
    switch (type) {
    case RecordTypeIndividual: return IndividualPasses(filterWord, *recordSet.IndividualRecord(recordNumber));
    case RecordTypeFamily:
    case RecordTypeLitter: {
        const auto* record = static_cast<const CRecordWithParents*>(recordSet.Record(type, recordNumber));
        CFilterVerdict verdict(include);
        AddParentCondition(verdict, filterWord & RecordFilterSireMask, recordSet, record->SireNumber());
        // The dam's field is shifted down to share the sire's condition values. Example: in 0x51
        // the sire's field is 1, known, and the dam's is 0x50 >> 4 = 5, founder.
        AddParentCondition(verdict, (filterWord & RecordFilterDamMask) >> RecordFilterDamShift, recordSet,
                           record->DamNumber());
        if (type == RecordTypeLitter) {
            const bool dated = static_cast<const CRecordLitter*>(record)->DateOfBirth().IsValid();
            switch (filterWord & RecordFilterLitterDateMask) {
            case RecordFilterLitterDateKnown: verdict.Add(dated); break;
            case RecordFilterLitterDateMissing: verdict.Add(!dated); break;
            default: break;
            }
        }
        return verdict.Passes();
    }
    // Other record types have no conditions, which gives the same outcome as a verdict with
    // nothing added.
    default: return !include;
    }
}
