/*
 * Lets the user pick a relation to the source records and turns that choice into a task code, task
 * parameters and result columns. A table built for the source record type drives it: its rows fill
 * the relation combo, then the qualifier combo for the chosen relation, and the chosen pair is
 * looked up in it again to find the task. Choosing a relation therefore has to rebuild the
 * qualifiers first, then the state of the generations combo, before results are requested. The
 * columns are appended to those of the base class, and their form depends on whether there is one
 * source record or several.
 */
#include "RecordsInspectorRelatedRecordsPane.h"

#include "RequestParameterCombos.h"

#include "ColumnSetMasks.h"

#include "DocumentSettings.h"
#include "PropertyCodeNames.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnLabel.h"

namespace {

// A relations task by its top byte, as the table lists them.
constexpr ETask RelationTask(quint32 topByte)
{
    // The shift leaves the lower 24 bits zero: 0x0A becomes 0x0A000000.
    return ETask(topByte << 24);
}

// The analyses' parameters of the generations and the kinship columns.
const QString kGenerationsKey = QStringLiteral("GENERATIONS");
const QString kKinshipKey = QStringLiteral("INCLUDEKINSHIPCOEFFICIENTS");
const QString kPartialInbreedingKey = QStringLiteral("INCLUDEPARTIALINBREEDINGCOEFFICIENTS");
// Generations when the parameter is absent.
constexpr int kDefaultGenerations = 4;

// The order here is the column order: wherever this is looped over, the minimum columns come
// before the maximum ones.
const quint32 kMinMaxParts[] = {StatisticPartMinimum, StatisticPartMaximum};

// A statistic part of a column family: the value, then its record and its count when the mask shows them.
void AppendPart(QVector<quint32>& codes, quint32 family, quint32 part, quint32 mask)
{
    // Codes are built by OR, so the family and the part must occupy different bits. The value
    // column is always added; the other two follow it directly and only when their mask bit is
    // set.
    codes << (family | part);
    if (mask & DocumentRoleMinMaxRecord)
        codes << (family | part | StatisticPartSeenWith);
    if (mask & DocumentRoleMinMaxTimes)
        codes << (family | part | StatisticPartTimesSeen);
}

// A column family for one source record, or its minimum and maximum over several.
void AppendExpanded(QVector<quint32>& codes, quint32 family, bool single, quint32 mask)
{
    // One source has a single value, so the bare family code is enough and the mask plays no part.
    // Several sources give two codes, or six when the mask shows both the record and the count:
    // minimum, its record, its count, then the same for the maximum.
    if (single) {
        codes << family;
        return;
    }
    for (quint32 part : kMinMaxParts)
        AppendPart(codes, family, part, mask);
}


} // namespace

CRecordsInspectorRelatedRecordsPane::CRecordsInspectorRelatedRecordsPane(const QString& settingsPrefix,
                                                                         ERecordType recordType,
                                                                         const QSharedPointer<CRecordSet>& recordSet,
                                                                         const DocumentGeneralSettings& settings,
                                                                         QWidget* parent)
    : CRecordsInspectorAssociatedRecordsPane(settingsPrefix, recordType, recordSet, settings, parent)
    , taskTable(RelationsTaskTable(recordType))
{
    relationCombo = new CCmnComboBox(this);
    relationCombo->setObjectName(settingsPrefix + QStringLiteral("_Relation"));
    relationCombo->setMaxVisibleItems(10);
    // The table has one row per relation and qualifier, so findData keeps a relation from being
    // added twice. An individual gets seven entries, a family or litter only Ancestors and
    // Descendants.
    for (const RelationsTaskRow& row : taskTable) {
        if (relationCombo->findData(row.major) < 0)
            relationCombo->addItem(MajorName(row.major), row.major);
    }
    relationCombo->setCurrentIndex(0);
    // activated is emitted for a user's choice only, so setting an index from code does not start
    // a request through these connections.
    connect(relationCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectMajor);
    limitLabel = new CCmnLabel(tr("Limit to: "), this);
    qualifierCombo = new CCmnComboBox(this);
    qualifierCombo->setObjectName(settingsPrefix + QStringLiteral("_LimitTo"));
    qualifierCombo->setMaxVisibleItems(15);
    connect(qualifierCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectMinor);
    generationsCombo = new CCmnComboBox(this);
    generationsCombo->setObjectName(settingsPrefix + QStringLiteral("_Generations"));
    FillGenerationsCombo(generationsCombo);
    connect(generationsCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectGenerations);
    BuildAssociatedPaneUi({relationCombo, limitLabel, qualifierCombo, generationsCombo});
    // Fills the qualifier combo, which is still empty here, and sets the enabling of the
    // generations combo to match the first relation.
    RefreshFilterCombos();
}

// Row order matters twice: it is the order of the entries in both combos, and the first row of a
// relation is the qualifier preselected when the previous one does not exist there. Each relation
// starts with MinorAll, which CurrentMinor also falls back to. A source type outside the three
// accepted ones gets an empty table, and then no task is ever found.
QVector<RelationsTaskRow> CRecordsInspectorRelatedRecordsPane::RelationsTaskTable(ERecordType sourceType)
{
    if (sourceType != RecordTypeFamily && sourceType != RecordTypeIndividual && sourceType != RecordTypeLitter)
        return {};
    // "Common" comes last among the ancestors although its task comes first.
    QVector<RelationsTaskRow> table{
        {MajorAncestors, MinorAll, TaskAncestorsFirst},
        {MajorAncestors, MinorMaternal, RelationTask(0x0A)},
        {MajorAncestors, MinorPaternal, RelationTask(0x0C)},
        {MajorAncestors, MinorFounders, RelationTask(0x0E)},
        {MajorAncestors, MinorNonFounders, RelationTask(0x10)},
        {MajorAncestors, MinorCommon, TaskAncestorsLast},
        {MajorDescendants, MinorAll, TaskDescendants},
    };
    // Families and litters stop after these seven rows; the twenty that follow are for individuals
    // only.
    if (sourceType != RecordTypeIndividual)
        return table;
    table += {
        {MajorSibs, MinorAll, TaskGeneralRelationsFirst},
        {MajorSibs, MinorHalf, RelationTask(0x18)},
        {MajorSibs, MinorFull, RelationTask(0x1A)},
        {MajorSibs, MinorLitter, RelationTask(0x1C)},
        {MajorSibs, MinorSire, RelationTask(0x1E)},
        {MajorSibs, MinorDam, RelationTask(0x20)},
        {MajorNephewsNieces, MinorAll, RelationTask(0x22)},
        {MajorNephewsNieces, MinorHalf, RelationTask(0x24)},
        {MajorNephewsNieces, MinorFull, RelationTask(0x26)},
        {MajorUnclesAunts, MinorAll, RelationTask(0x28)},
        {MajorUnclesAunts, MinorMaternal, RelationTask(0x2A)},
        {MajorUnclesAunts, MinorPaternal, RelationTask(0x2C)},
        {MajorUnclesAunts, MinorHalf, RelationTask(0x2E)},
        {MajorUnclesAunts, MinorFull, RelationTask(0x30)},
        {MajorCousins, MinorAll, RelationTask(0x32)},
        {MajorCousins, MinorMaternal, RelationTask(0x34)},
        {MajorCousins, MinorPaternal, RelationTask(0x36)},
        {MajorCousins, MinorHalf, RelationTask(0x38)},
        {MajorCousins, MinorFull, RelationTask(0x3A)},
        {MajorAllRelatives, MinorAll, TaskGeneralRelationsLast},
    };
    return table;
}

QString CRecordsInspectorRelatedRecordsPane::MajorName(int major)
{
    switch (major) {
    case MajorAncestors: return tr("Ancestors");
    case MajorDescendants: return tr("Descendants");
    case MajorSibs: return tr("Sibs");
    case MajorNephewsNieces: return tr("Nephews/Nieces");
    case MajorUnclesAunts: return tr("Uncles/Aunts");
    case MajorCousins: return tr("Cousins");
    case MajorAllRelatives: return tr("All Relatives");
    default: return QString();
    }
}

QString CRecordsInspectorRelatedRecordsPane::MinorName(int minor)
{
    switch (minor) {
    case MinorAll: return tr("All");
    case MinorCommon: return tr("Common");
    case MinorMaternal: return tr("Maternal");
    case MinorPaternal: return tr("Paternal");
    case MinorFounders: return tr("Founders");
    case MinorNonFounders: return tr("Non-Founders");
    case MinorHalf: return tr("Half");
    case MinorFull: return tr("Full");
    // These three words come from the terminology rather than from tr, unlike the other
    // qualifiers.
    case MinorLitter: return TermWord(TermLitter);
    case MinorSire: return TermWord(TermSire);
    case MinorDam: return TermWord(TermDam);
    default: return QString();
    }
}

// Finds the row of a pair, or null when the table has none. The pointer refers into taskTable, so
// it must not be kept across a change of that table.
const RelationsTaskRow* CRecordsInspectorRelatedRecordsPane::FindRow(int major, int minor) const
{
    for (const RelationsTaskRow& row : taskTable) {
        if (row.major == major && row.minor == minor)
            return &row;
    }
    return nullptr;
}

// The qualifier is put in front only when the relation has at least two rows and something
// narrower than MinorAll is chosen: "Maternal Ancestors", but plain "Ancestors" for all of them
// and plain "Descendants", which has one row.
QString CRecordsInspectorRelatedRecordsPane::RelationName(int major, int minor) const
{
    int rows = 0;
    for (const RelationsTaskRow& row : taskTable)
        rows += row.major == major ? 1 : 0;
    if (rows >= 2 && minor != MinorAll)
        return MinorName(minor) + QLatin1Char(' ') + MajorName(major);
    return MajorName(major);
}

int CRecordsInspectorRelatedRecordsPane::CurrentMajor() const
{
    // An empty combo yields 0 for its data; the bounds keep the result a valid relation even then.
    return qBound(int(MajorAncestors), relationCombo->currentData().toInt(), int(MajorAllRelatives));
}

int CRecordsInspectorRelatedRecordsPane::CurrentMinor() const
{
    const int minor = qualifierCombo->currentData().toInt();
    // The combo's value counts only while it is among the qualifiers last filled in; otherwise, as
    // with an empty combo, the answer is MinorAll.
    return currentMinors.contains(minor) ? minor : int(MinorAll);
}

ETask CRecordsInspectorRelatedRecordsPane::TaskCode() const
{
    const RelationsTaskRow* row = FindRow(CurrentMajor(), CurrentMinor());
    // TaskNone stands for a pair without a row, as with an empty table.
    return row ? row->task : TaskNone;
}

QString CRecordsInspectorRelatedRecordsPane::ResultsKindName() const
{
    const RelationsTaskRow* row = FindRow(CurrentMajor(), CurrentMinor());
    return row && row->task != TaskNone ? RelationName(row->major, row->minor) : QString();
}

CTaskParameters CRecordsInspectorRelatedRecordsPane::TaskParameters() const
{
    CTaskParameters parameters = CRecordsInspectorAssociatedRecordsPane::TaskParameters();
    // Without a record set the mask is 0, which switches both coefficient parameters off.
    const quint32 mask = recordSet ? ColumnSetMask(*recordSet, ColumnSetRelations) : 0;
    // The combo's value is passed on even while the combo is disabled.
    parameters.insert(kGenerationsKey, generationsCombo->currentData().toInt());
    // What is passed is the masked bit itself, not a 0 or 1, so only zero against nonzero has a
    // meaning here. The same goes for the next parameter.
    parameters.insert(kKinshipKey, int(mask & DocumentRoleKinshipCoefficient));
    parameters.insert(kPartialInbreedingKey, int(mask & DocumentRolePartialInbreedingCoefficient));
    return parameters;
}

// The qualifiers are rebuilt first because the generations combo is enabled by the current
// qualifier, which would otherwise still belong to the old list.
void CRecordsInspectorRelatedRecordsPane::RefreshFilterCombos()
{
    const CCmnSignalsLock lock(this);
    RebuildQualifierCombo();
    UpdateGenerationsCombo();
    CRecordsInspectorAssociatedRecordsPane::RefreshFilterCombos();
}

void CRecordsInspectorRelatedRecordsPane::RebuildQualifierCombo()
{
    const CCmnSignalsLock lock(this);
    const int major = CurrentMajor();
    // Must be read before the clearing below: CurrentMinor needs both the old combo entries and
    // the old currentMinors.
    const int previous = CurrentMinor();
    qualifierCombo->clear();
    currentMinors.clear();
    int position = 0;
    for (const RelationsTaskRow& row : taskTable) {
        if (row.major != major)
            continue;
        // Keeps the qualifier across a change of relation where possible. Going from Maternal
        // ancestors to Uncles/Aunts finds Maternal again at position 1; going to Sibs finds none,
        // so position stays 0, which is All.
        if (row.minor == previous)
            position = qualifierCombo->count();
        qualifierCombo->addItem(MinorName(row.minor), row.minor);
        currentMinors.append(row.minor);
    }
    qualifierCombo->setCurrentIndex(qualifierCombo->count() > 0 ? position : -1);
    // A single entry leaves nothing to choose, as for Descendants.
    qualifierCombo->setEnabled(qualifierCombo->count() > 1);
}

void CRecordsInspectorRelatedRecordsPane::UpdateGenerationsCombo()
{
    const int major = CurrentMajor();
    // The number of generations cannot be chosen for sibs, whatever their qualifier, nor for
    // founders among the ancestors.
    generationsCombo->setEnabled(major != MajorSibs &&
                                 !(major == MajorAncestors && CurrentMinor() == MinorFounders));
}

void CRecordsInspectorRelatedRecordsPane::BuildResultColumns(int context, const CTaskParameters& parameters,
                                                             ERecordType kind, QVector<quint32>& identity,
                                                             QVector<quint32>& stored,
                                                             QVector<quint32>& computed) const
{
    CRecordsInspectorAssociatedRecordsPane::BuildResultColumns(context, parameters, kind, identity, stored, computed);
    if (!recordSet)
        return;
    // The generations come from the parameters handed in, while the relation and qualifier are
    // read from the combos at the time of the call.
    const int generations = parameters.value(kGenerationsKey, kDefaultGenerations).toInt();
    AppendRelationColumns(CurrentMajor(), CurrentMinor(), generations, SourceRecords().size(),
                          ColumnSetMask(*recordSet, context), documentGeneral, stored);
}

// Appends the columns of one relation, working from its arguments alone. The order of the appends
// is the order of the codes in stored, so moving a block moves its columns.
void CRecordsInspectorRelatedRecordsPane::AppendRelationColumns(int major, int minor, int generations,
                                                                int sourceCount, quint32 mask,
                                                                const DocumentGeneralSettings& settings,
                                                                QVector<quint32>& stored)
{
    // No source at all is treated like one: plain columns without minimum and maximum.
    const bool single = sourceCount < 2;
    const bool sides = settings.SeparatedMaternalPaternalMetrics;
    switch (major) {
    case MajorAncestors:
        stored << ResultWhereCode;
        AppendExpanded(stored, PathLengthCode, single, mask);
        AppendExpanded(stored, NearestGenerationCode, single, mask);
        // Each side's columns follow directly after the family they split, paternal before
        // maternal.
        if (sides) {
            AppendExpanded(stored, PaternalNearestGenerationCode, single, mask);
            AppendExpanded(stored, MaternalNearestGenerationCode, single, mask);
        }
        AppendExpanded(stored, FurthestGenerationCode, single, mask);
        if (sides) {
            AppendExpanded(stored, PaternalFurthestGenerationCode, single, mask);
            AppendExpanded(stored, MaternalFurthestGenerationCode, single, mask);
        }
        // With several sources, sides on and neither record nor count shown, this gives nine
        // codes: overall minimum and maximum, paternal and maternal minimum, paternal and maternal
        // maximum, then the three totals.
        if (mask & DocumentRoleOccurrences) {
            if (single) {
                stored << OccurrencesCode;
                if (sides)
                    stored << PaternalOccurrencesCode << MaternalOccurrencesCode;
            } else {
                // Both sides' minima, then both sides' maxima, after the whole family's; the totals last.
                AppendExpanded(stored, OccurrencesCode, false, mask);
                for (quint32 part : kMinMaxParts) {
                    if (sides) {
                        AppendPart(stored, PaternalOccurrencesCode, part, mask);
                        AppendPart(stored, MaternalOccurrencesCode, part, mask);
                    }
                }
                stored << (OccurrencesCode | StatisticPartTotal);
                if (sides)
                    stored << (PaternalOccurrencesCode | StatisticPartTotal)
                           << (MaternalOccurrencesCode | StatisticPartTotal);
            }
        }
        // Unlike the occurrences, the extremes are grouped by part here: overall, paternal and
        // maternal minimum, then the three maxima. There are no totals.
        if (mask & DocumentRoleBlood) {
            if (single) {
                stored << BloodCode;
                if (sides)
                    stored << PaternalBloodCode << MaternalBloodCode;
            } else {
                // Each extreme of the family, then of its sides.
                for (quint32 part : kMinMaxParts) {
                    AppendPart(stored, BloodCode, part, mask);
                    if (sides) {
                        AppendPart(stored, PaternalBloodCode, part, mask);
                        AppendPart(stored, MaternalBloodCode, part, mask);
                    }
                }
            }
        }
        if (mask & DocumentRoleKinshipCoefficient)
            AppendExpanded(stored, KinshipCoefficientCode, single, mask);
        if (mask & DocumentRolePartialInbreedingCoefficient)
            AppendExpanded(stored, PartialInbreedingCode, single, mask);
        break;
    case MajorDescendants:
        stored << ResultWhereCode;
        // One generation down are the source's own children, for whom a single other parent can be
        // named. When the parameter is absent the default of 4 applies and the column is left out.
        if (generations == 1)
            stored << ResultOtherParentCode;
        AppendExpanded(stored, NearestGenerationCode, single, mask);
        AppendExpanded(stored, FurthestGenerationCode, single, mask);
        if (mask & DocumentRoleOccurrences) {
            AppendExpanded(stored, OccurrencesCode, single, mask);
            // The total is added only for several sources; with one it would repeat the value
            // itself.
            if (!single)
                stored << (OccurrencesCode | StatisticPartTotal);
        }
        if (mask & DocumentRoleBlood)
            AppendExpanded(stored, BloodCode, single, mask);
        break;
    case MajorSibs:
        // Full sibs share both parents, so the column would add nothing. It appears for All, Half
        // and the sire and dam qualifiers; neither the mask nor the number of sources matters for
        // sibs.
        if (minor != MinorFull && minor != MinorLitter)
            stored << ResultOtherParentCode;
        break;
    // Covers nephews and nieces, uncles and aunts, cousins and all relatives alike.
    default:
        stored << ResultRelationshipCode;
        // The two families already name the extremes, so the plain value part is used instead of
        // minimum and maximum. With both mask bits set this adds six codes.
        if (!single) {
            // The closest and furthest relationship, each with the record it was seen with and how often.
            for (quint32 family : {ResultClosestCode, ResultFurthestCode})
                AppendPart(stored, family, StatisticPartValue, mask);
        }
        break;
    }
}

// A new relation changes the list of qualifiers, so everything depending on it is refreshed under
// the lock. The inner block releases that lock before the results are requested, once and with the
// combos settled.
void CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectMajor(int)
{
    if (SignalsLocked())
        return;
    {
        const CCmnSignalsLock lock(this);
        RebuildQualifierCombo();
        UpdateGenerationsCombo();
        CRecordsInspectorAssociatedRecordsPane::RefreshFilterCombos();
    }
    RequestResults();
}

// The list of qualifiers depends on the relation only and stays as it is. The generations combo
// still has to follow, since choosing Founders disables it and leaving Founders enables it again.
void CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectMinor(int)
{
    if (SignalsLocked())
        return;
    {
        const CCmnSignalsLock lock(this);
        UpdateGenerationsCombo();
        CRecordsInspectorAssociatedRecordsPane::RefreshFilterCombos();
    }
    RequestResults();
}

// No other combo depends on the number of generations, so a new request is all that is needed.
void CRecordsInspectorRelatedRecordsPane::Slot_activated_ComboBox_SelectGenerations(int)
{
    if (!SignalsLocked())
        RequestResults();
}
