/*
 * Looks up the role word that the compute settings hold for a column-set context, then strips the
 * roles for which the record set has no data. The age roles are judged last, because they depend
 * on the date roles that survive the earlier steps.
 */
#include "ColumnSetMasks.h"

#include "DocumentSettings.h"
#include "RecordSet.h"

quint32 ColumnSetMask(const CRecordSet& recordSet, qint32 context)
{
    const quint32* words = recordSet.ComputeSettings().roleMasks; // main list, relations, statistics, tooltip
    // A context outside the enumeration keeps this word, which has the low 24 bits set except bit
    // 1.
    quint32 mask = 0xFFFFFD;
    switch (context) {
    case ColumnSetRelations: mask = words[1]; break;
    case ColumnSetMainList: mask = words[0]; break;
    case ColumnSetTooltip: mask = words[3]; break;
    case ColumnSetAll:
    case ColumnSetAllRoles: mask = words[0] | words[1] | words[2] | words[3]; break;
    default: break;
    }
    return CleanColumnSetMask(recordSet, mask);
}

quint32 CleanColumnSetMask(const CRecordSet& recordSet, quint32 mask)
{
    if (!recordSet.HasIdDisplayTexts())
        mask &= ~quint32(DocumentRoleExternalID);
    if (!recordSet.HasLitters())
        mask &= ~quint32(DocumentRoleLitterCount | DocumentRoleDateOfBirth);
    if (!recordSet.HasDatesOfDeath())
        mask &= ~quint32(DocumentRoleDateOfDeath);
    if (!recordSet.HasUserFields())
        mask &= ~quint32(DocumentRoleUserFields);
    // This tests the mask rather than the record set, so a birth date role left out of the word
    // takes the three ages with it, just as missing litters do.
    if (!(mask & DocumentRoleDateOfBirth))
        mask &= ~quint32(DocumentRoleAgeIfLiving | DocumentRoleAgeAtDeath | DocumentRoleGenerationalAges);
    if (!(mask & DocumentRoleDateOfDeath))
        mask &= ~quint32(DocumentRoleAgeAtDeath);
    return mask;
}
