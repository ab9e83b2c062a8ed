/*
 * Finds siblings by going through the offspring list of a family or parent and dropping the
 * individual itself and, where a parent's list is used, children whose parents do not fit. Results
 * keep the order of those lists, and a number that names no individual gives an empty result.
 */
#include "Siblings.h"

#include "Record.h"
#include "RecordSet.h"

namespace {

const CRecordIndividual* Individual(const CRecordSet& recordSet, qint32 number)
{
    // Valid numbers start at 1, so an unknown parent (0) gives null just like a number past the
    // end, and callers need one test.
    return number > 0 && number <= recordSet.IndividualCount() ? recordSet.IndividualRecord(number) : nullptr;
}

// Empty for a number that names no individual.
CRecordNumberList OffspringOf(const CRecordSet& recordSet, qint32 parent)
{
    const CRecordIndividual* record = Individual(recordSet, parent);
    return record ? record->OffspringList(OffspringAll) : CRecordNumberList();
}

} // namespace

QVector<qint32> FullSiblingsOf(const CRecordSet& recordSet, qint32 individual)
{
    QVector<qint32> siblings;
    const CRecordIndividual* subject = Individual(recordSet, individual);
    if (!subject || !subject->SireNumber() || !subject->DamNumber())
        return siblings;
    // The family is looked up by the pair, hence the need for both parents; a result outside
    // 1..FamilyCount counts as no family.
    const qint32 family = recordSet.FindFamilyOfParents(subject->SireNumber(), subject->DamNumber());
    if (family <= 0 || family > recordSet.FamilyCount())
        return siblings;
    for (qint32 child : recordSet.FamilyRecord(family)->OffspringList(OffspringAll)) {
        if (child != individual)
            siblings.append(child);
    }
    return siblings;
}

QVector<qint32> HalfSiblingsOf(const CRecordSet& recordSet, qint32 individual)
{
    QVector<qint32> siblings;
    const CRecordIndividual* subject = Individual(recordSet, individual);
    if (!subject || !subject->SireNumber() || !subject->DamNumber())
        return siblings;
    const qint32 sire = subject->SireNumber();
    const qint32 dam = subject->DamNumber();
    auto collect = [&](qint32 parent, bool bySire) {
        for (qint32 child : OffspringOf(recordSet, parent)) {
            const CRecordIndividual* record = Individual(recordSet, child);
            if (!record || child == individual)
                continue;
            // Offspring of the sire with another dam, of the dam with another sire.
            const bool otherParent = bySire ? record->SireNumber() == sire && record->DamNumber() != dam
                                            : record->DamNumber() == dam && record->SireNumber() != sire;
            if (otherParent)
                siblings.append(child);
        }
    };
    // The two passes cannot give the same child, as the first requires the shared sire and the
    // second a different one. With sire 5 and dam 8, a child of 5 and 9 comes from the first, one
    // of 7 and 8 from the second, and one of 5 and 8 from neither. An unknown other parent (0)
    // counts as different.
    collect(sire, true);
    collect(dam, false);
    return siblings;
}

QVector<qint32> MaternalSiblingsOf(const CRecordSet& recordSet, qint32 individual)
{
    QVector<qint32> siblings;
    const CRecordIndividual* subject = Individual(recordSet, individual);
    if (!subject)
        return siblings;
    // Sires are not compared, so full siblings are included. An unknown dam yields an empty list
    // here and needs no check of its own.
    for (qint32 child : OffspringOf(recordSet, subject->DamNumber())) {
        const CRecordIndividual* record = Individual(recordSet, child);
        if (child != individual && record && record->DamNumber() == subject->DamNumber())
            siblings.append(child);
    }
    return siblings;
}
