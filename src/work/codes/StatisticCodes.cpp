/*
 * Works out which statistics a property gets and turns them into result codes. The document's
 * switches become a bit word, which is intersected with the statistics that suit the property or
 * that its own "STATS" entry asks for. The remaining bits are expanded into statistic parts in a
 * fixed order, and for a statistics record those parts are combined with the property bits and a
 * sex group into full codes. The functions change neither the record set nor any state of their
 * own.
 */
#include "StatisticCodes.h"

#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "ColumnSetMasks.h"

#include <QStringList>

quint32 EnabledStatistics(const DocumentGeneralSettings& general)
{
    return (general.MinMax ? StatisticRange : 0u) | (general.Median ? StatisticMedian : 0u)
        | (general.Mean ? StatisticMean : 0u) | (general.Mode ? StatisticMode : 0u)
        | (general.StandardDeviation ? StatisticStandardDeviation : 0u)
        | (general.Variance ? StatisticVariance : 0u)
        | (general.CoefficientOfVariability ? StatisticCoefficientOfVariation : 0u);
}

quint32 ParseStatisticKeywords(const QString& text)
{
    static const QVector<QPair<QString, quint32>> keywords{
        {QStringLiteral("RANGE"), StatisticRange},   {QStringLiteral("MEDIAN"), StatisticMedian},
        {QStringLiteral("MEAN"), StatisticMean},     {QStringLiteral("MODE"), StatisticMode},
        {QStringLiteral("SD"), StatisticStandardDeviation}, {QStringLiteral("V"), StatisticVariance},
        {QStringLiteral("CV"), StatisticCoefficientOfVariation},
        {QStringLiteral("SEXSPECIFIC"), StatisticSexSpecific}};
    quint32 bits = 0;
    // Repeated keywords do no harm, since the bits are merged with "or": " mean | SD|mean" gives
    // 0x4 | 0x10 = 0x14. A text without a known keyword gives 0.
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString word = part.trimmed().toUpper();
        for (const auto& keyword : keywords) {
            if (word == keyword.first)
                bits |= keyword.second;
        }
    }
    return bits;
}

quint32 StatsOptionsForProperty(const CRecordSet& recordSet, ERecordType type, quint32 code,
                                quint32 enabledStatistics)
{
    if (code < PropertyCodeGroupStep)
        return 0;
    // The sex bit 0x1000 lies outside the seven statistic bits, so adding it below works like
    // "or": 0x1000 + 0x7F = 0x107F. For other record kinds it is 0 and the sum is just the
    // statistics.
    const quint32 sexSpecific = type == RecordTypeIndividual ? quint32(StatisticSexSpecific) : 0u;
    quint32 options = 0;
    switch (code) {
    case OffspringCountCode: case MaleOffspringCountCode: case FemaleOffspringCountCode:
    case UnknownSexOffspringCountCode: case FamilyCountCode: case LitterCountCode:
        options = sexSpecific + 0x7F;
        break;
    case GenerationMaxCode: case GenerationAvgCode:
        // 0x77 is the full set 0x7F without the mode bit 0x8.
        options = 0x77;
        break;
    case GenerationalAgeCode: case AgeAtDeathCode: case AgeAtFirstOffspringCode: case AgeAtLastOffspringCode:
        options = sexSpecific + 0x77;
        break;
    case AgeIfLivingCode:
        options = 0;
        break;
    case SireAgeAtBirthCode: case DamAgeAtBirthCode: case InbreedingCode: case AncestralInbreedingCode:
    case PedigreeInbreedingCode: case PedigreeAncestralInbreedingCode: case AncestorsSeenCode: case UniqueAncestorsCode:
    case CompletenessCode:
        options = 0x77;
        break;
    case GenerationsSeenCode: case FullGenerationsCode:
        options = 0x7F;
        break;
    default:
        // Besides the codes listed above, only user fields can have statistics, and their set
        // depends on the value type in the individuals' table, whatever record kind was passed in.
        if (!IsUserFieldCode(code))
            return 0;
        {
            const CRecordPropertyTable& table = recordSet.IndividualPropertyTable();
            const int index = table.IndexOfCode(code);
            if (index < 0)
                return 0;
            const CRecordPropertyDefinition& definition = table.DefinitionAt(index);
            quint32 full = 0;
            // The range comparison relies on the integer types standing next to each other in the
            // enumeration.
            if (definition.valueType >= PropertyTypeInt8 && definition.valueType <= PropertyTypeInt64)
                full = 0x7F;
            else if (definition.valueType == PropertyTypeFloat || definition.valueType == PropertyTypeDouble)
                full = 0x77;
            // Fields that are neither integer nor floating point stop here, so a "STATS" entry
            // cannot give them statistics.
            if (!full)
                return 0;
            // An entry replaces the default set instead of narrowing it. "MEAN|MODE" on a double
            // field gives 0xC, although the default 0x77 has no mode, and the split by sex is lost
            // unless SEXSPECIFIC is listed too.
            const auto entry = definition.valueNames.constFind(QStringLiteral("STATS"));
            if (entry == definition.valueNames.constEnd()) {
                options = sexSpecific + full;
            } else {
                const quint32 asked = ParseStatisticKeywords(entry.value());
                options = (asked & StatisticAll) | (asked & StatisticSexSpecific ? sexSpecific : 0u);
            }
        }
        break;
    }
    // The sex bit passes whatever the document has enabled: 0x107F with 0x5 enabled gives 0x1005.
    // With nothing enabled 0x1000 may remain alone, so a result other than 0 does not prove that
    // there is a statistic.
    return options & (StatisticSexSpecific | (enabledStatistics & StatisticAll));
}

QVector<quint32> StatsCodesForProperty(const CRecordSet& recordSet, ERecordType type, quint32 code, qint32 context,
                                       quint32 enabledStatistics)
{
    const quint32 options = StatsOptionsForProperty(recordSet, type, code, enabledStatistics);
    QVector<quint32> parts;
    if (options & StatisticRange) {
        parts << StatisticPartMinimum;
        // Only the contexts for all column sets (4 and 5) also get the record that holds the
        // extreme and the count belonging to it.
        if (context >= 4)
            parts << StatisticPartMinimumRecord << StatisticPartMinimumCount;
        parts << StatisticPartMaximum;
        if (context >= 4)
            parts << StatisticPartMaximumRecord << StatisticPartMaximumCount;
    }
    if (options & StatisticMean)
        parts << StatisticPartMean;
    if (options & StatisticStandardDeviation)
        parts << StatisticPartStandardDeviation;
    if (options & StatisticVariance)
        parts << StatisticPartVariance;
    if (options & StatisticCoefficientOfVariation)
        parts << StatisticPartCoefficientOfVariation;
    if (options & StatisticMedian)
        parts << StatisticPartMedian;
    if (options & StatisticMode)
        parts << StatisticPartMode;
    // The sample count never stands alone: it follows at least one other part. For individuals the
    // context's column set must also include its role, while other record kinds get it regardless.
    if (!parts.isEmpty()
        && (type != RecordTypeIndividual || (ColumnSetMask(recordSet, context) & DocumentRoleSampleCount)))
        parts << StatisticPartSampleCount;
    return parts;
}

QVector<quint32> StatisticCodesOfGroup(const CRecordSet& recordSet, ERecordType type, quint32 group,
                                       quint32 enabledStatistics)
{
    QVector<quint32> codes;
    if (type != RecordTypeStats || (group & 0xFE000000) != PropertyGroupStatistics)
        return codes;
    // Keeps the nine property bits and drops the group bits tested above, so 0x4C120000 becomes
    // 0x00120000, the form in which the property's own code is looked up.
    const quint32 property = group & 0x01FF0000;
    const QVector<quint32> parts =
        StatsCodesForProperty(recordSet, RecordTypeIndividual, property, ColumnSetAll, enabledStatistics);
    const bool bySex =
        StatsOptionsForProperty(recordSet, RecordTypeIndividual, property, enabledStatistics) & StatisticSexSpecific;
    // Group 0 covers all records and 1 to 3 are male, female and unknown sex, placed in the code's
    // low two bits. The codes run group by group: two parts of a sex-specific property give eight
    // codes, the two for all records first. Without parts the list stays empty, even if the sex
    // bit is set.
    for (quint32 sexGroup = 0; sexGroup <= (bySex ? 3u : 0u); ++sexGroup) {
        for (quint32 part : parts)
            codes.append(property | part | sexGroup);
    }
    return codes;
}
