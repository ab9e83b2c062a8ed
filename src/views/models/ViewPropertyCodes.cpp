/*
 * Works out which property codes a table or tooltip shows for a kind of record.
 * CollectViewPropertyCodes picks a column mask, fills the identity list and then appends to the
 * stored and computed lists kind by kind, with small helpers for the groups of codes that several
 * kinds share. For statistics records it first collects the individuals' columns and then turns
 * them into codes of statistics on them. The order of appending is the order of the lists. The
 * presentation services pass the same lists on for tooltips, using the settings last handed to
 * them.
 */
#include "ViewPropertyCodes.h"

#include "RelationshipName.h"
#include "ColumnSetMasks.h"
#include "StatisticCodes.h"

#include "PropertyCodes.h"
#include "RecordSet.h"

namespace {

void AddInbreedingCodes(QVector<quint32>& codes, const DocumentGeneralSettings& settings)
{
    // One code of each pair is added, never both: with InbreedingGens 5 a table gets
    // PedigreeInbreedingCode, with -1 InbreedingCode.
    const bool allGenerations = settings.InbreedingGens == -1;
    codes << (allGenerations ? InbreedingCode : PedigreeInbreedingCode);
    if (settings.AncestralInbreeding)
        codes << (allGenerations ? AncestralInbreedingCode : PedigreeAncestralInbreedingCode);
    if (settings.PedigreeMetrics)
        codes << GenerationsSeenCode << FullGenerationsCode << AncestorsSeenCode << UniqueAncestorsCode
              << CompletenessCode;
}

void AddGenerationNumberCodes(QVector<quint32>& codes, const DocumentGeneralSettings& settings)
{
    if (settings.GenerationNumbersAvgParents)
        codes << GenerationAvgCode;
    if (settings.GenerationNumbersMaxParents)
        codes << GenerationMaxCode;
}

void AddOffspringCountCodes(QVector<quint32>& codes, const DocumentGeneralSettings& settings)
{
    codes << OffspringCountCode;
    if (settings.OffspringGenderSpecificMetrics)
        codes << MaleOffspringCountCode << FemaleOffspringCountCode << UnknownSexOffspringCountCode;
}

// The columns of an individual (also the basis of the statistics records' columns).
void CollectIndividualCodes(const CRecordSet& recordSet, const DocumentGeneralSettings& settings, int context,
                            quint32 mask, QVector<quint32>& stored, QVector<quint32>& computed)
{
    stored << PropertyCodeSex;
    if (mask & DocumentRoleDateOfBirth)
        stored << PropertyCodeDateOfBirth;
    // ViewContextRelations (1) leaves the parents out; the contexts from ViewContextMainList (2)
    // up show them.
    if (context > ViewContextRelations)
        stored << PropertyCodeSire << PropertyCodeDam;
    if (mask & DocumentRoleLivingStatus)
        stored << PropertyCodeLiving;

    // An age needs the dates it is counted from, so its own mask bit is not enough: without the
    // date of birth bit the column stays away.
    if ((mask & DocumentRoleDateOfBirth) && (mask & DocumentRoleAgeIfLiving))
        computed << AgeIfLivingCode;
    if (mask & DocumentRoleDateOfDeath)
        computed << PropertyCodeDateOfDeath;
    if ((mask & DocumentRoleDateOfBirth) && (mask & DocumentRoleDateOfDeath) && (mask & DocumentRoleAgeAtDeath))
        computed << AgeAtDeathCode;
    if (mask & DocumentRoleGenerationNumbers)
        AddGenerationNumberCodes(computed, settings);
    if (mask & DocumentRoleInbreedingCoefficientAndRelatedMetrics)
        AddInbreedingCodes(computed, settings);
    if (mask & DocumentRoleGenerationalAges)
        computed << AgeAtFirstOffspringCode << AgeAtLastOffspringCode << GenerationalAgeCode << SireAgeAtBirthCode
                 << DamAgeAtBirthCode;
    if (mask & DocumentRoleOffspringCount)
        AddOffspringCountCodes(computed, settings);
    if (mask & DocumentRoleFamilyCount)
        computed << FamilyCountCode;
    if (mask & DocumentRoleLitterCount)
        computed << LitterCountCode;
    if (mask & DocumentRoleSibCounts) {
        computed << FullSiblingCountCode << LitterSiblingCountCode << HalfSiblingCountCode;
        if (settings.SeparatedMaternalPaternalMetrics)
            computed << PaternalSiblingCountCode << MaternalSiblingCountCode;
        computed << SiblingCountCode;
    }
    if (mask & DocumentRoleUserFields) {
        const CRecordPropertyTable& table = recordSet.IndividualPropertyTable();
        // Stops at the first code the table lacks, so user fields must be held without gaps: with
        // the first, second and fourth present, only two are listed.
        for (quint32 code = FirstUserFieldCode; code <= LastUserFieldCode && table.HasCode(code);
             code += PropertyCodeGroupStep)
            computed << code;
    }
}

} // namespace

void CollectViewPropertyCodes(const CRecordSet& recordSet, const DocumentGeneralSettings& settings, ERecordType kind,
                              int context, QVector<quint32>& identity, QVector<quint32>& stored,
                              QVector<quint32>& computed)
{
    // The caller's lists are replaced, not extended, so the same vectors can be passed again.
    identity.clear();
    stored.clear();
    computed.clear();

    // Statistics records take the same mask in every context; for the other kinds the mask depends
    // on the context.
    const quint32 mask = kind == RecordTypeStats
        ? CleanColumnSetMask(recordSet, recordSet.ComputeSettings().roleMasks[2])
        : ColumnSetMask(recordSet, context);

    QVector<quint32> names{PropertyCodeRecordName};
    if (mask & DocumentRoleInputSequence)
        names << PropertyCodeSequenceNumber;
    if (recordSet.HasIdDisplayTexts() && (mask & DocumentRoleExternalID))
        names << PropertyCodeId;

    identity << PropertyCodeRecordNumber;
    switch (kind) {
    case RecordTypeFamily: identity << PropertyCodeSire << PropertyCodeDam; break;
    case RecordTypeIndividual: identity << names; break;
    case RecordTypeLitter: identity << PropertyCodeSire << PropertyCodeDam << PropertyCodeLitterDateOfBirth; break;
    case RecordTypeStats:
        identity << PropertyCodeRecordName << StatsCountCode << StatsMaleCountCode << StatsFemaleCountCode
                 << StatsUnknownSexCountCode;
        break;
    default: break;
    }
    // Context 0 asks for the identity columns alone; stored and computed stay empty.
    if (context == 0)
        return;

    switch (kind) {
    case RecordTypeIndividual: CollectIndividualCodes(recordSet, settings, context, mask, stored, computed); break;
    case RecordTypeFamily:
        // Families do not consult the mask here: the compute settings and the presence of litters
        // decide.
        AddGenerationNumberCodes(computed, settings);
        AddInbreedingCodes(computed, settings);
        AddOffspringCountCodes(computed, settings);
        if (recordSet.HasLitters())
            computed << LitterCountCode;
        break;
    case RecordTypeLitter:
        AddOffspringCountCodes(computed, settings);
        AddGenerationNumberCodes(computed, settings);
        AddInbreedingCodes(computed, settings);
        if (mask & DocumentRoleGenerationalAges)
            computed << GenerationalAgeCode << SireAgeAtBirthCode << DamAgeAtBirthCode;
        break;
    case RecordTypeStats: {
        // For now the lists hold the individuals' own codes, as the working list from which the
        // statistics are derived below.
        CollectIndividualCodes(recordSet, settings, context, mask, stored, computed);
        const bool listing = context == ViewContextRelations || context == ViewContextMainList;
        const bool details = context == ViewContextDetails || context == ViewContextAllDetails;
        // Other contexts, such as the tooltip's, take every statistic the table holds, without
        // matching it to the listed properties; computed keeps what was just collected.
        if (!listing && !details) {
            stored = recordSet.StatsPropertyTable().Codes();
            break;
        }
        // Joined before the lists are cleared, since both are input here and output below. This
        // order also fixes the order of the statistics.
        const QVector<quint32> joined = names + stored + computed;
        stored.clear();
        computed.clear();
        const quint32 enabled = EnabledStatistics(settings);
        const QVector<quint32> held = recordSet.StatsPropertyTable().Codes();
        QVector<quint32> groups;
        for (quint32 code : joined) {
            const quint32 group = code & PropertyCodeGroupMask;
            // Codes outside this range get no statistics. Several codes can share a group, and a
            // group taken twice would list its statistics twice.
            if (code < OffspringCountCode || code > LastUserFieldCode || groups.contains(group))
                continue;
            groups << group;
            // The details show every statistic the records hold of the listed properties only: the records
            // also hold those of the inbreeding the document does not list, which has the same heading.
            if (details) {
                for (quint32 statistic : held) {
                    if ((statistic & PropertyCodeGroupMask) == group)
                        stored << statistic;
                }
                continue;
            }
            // Nonzero when the sex-specific option is set for this property.
            const bool bySex = StatsOptionsForProperty(recordSet, RecordTypeIndividual, group, enabled)
                & StatisticSexSpecific;
            for (quint32 statistic : StatsCodesForProperty(recordSet, RecordTypeIndividual, group, context, enabled)) {
                // The role fills the lowest two bits of the code, which group and statistic must
                // leave clear. Two statistics give eight codes when split by sex (roles 0 to 3 for
                // each), otherwise two with role 0.
                for (quint32 role = 0; role <= (bySex ? 3u : 0u); ++role)
                    stored << (role | group | statistic);
            }
        }
        break;
    }
    default: break;
    }
}

QString CViewPresentationServices::RelationshipName(qint64 packedValue, bool precise) const
{
    // The leading :: selects the free function; without it the call would find this method again
    // and recurse without end.
    return ::RelationshipName(packedValue, precise);
}

QVector<quint32> CViewPresentationServices::TooltipPropertyCodes(const CRecordSet& recordSet, ERecordType type) const
{
    QVector<quint32> identity, stored, computed;
    // Until SetDocumentSettings is called, the default-constructed settings apply.
    CollectViewPropertyCodes(recordSet, settings, type, ViewContextTooltip, identity, stored, computed);
    return recordSet.ApplicableCodes(type, identity + stored + computed, nullptr);
}

CViewPresentationServices& InstallViewPresentationServices()
{
    // Built at the first call and kept until the process ends, so the registered pointer stays
    // valid. Its settings are shared by all callers.
    static CViewPresentationServices services;
    SetRecordPresentationServices(&services);
    return services;
}
