/*
 * Empties a record set for its next content, rebuilds the tables derived from its records, and
 * answers ordering, sibling and pending-value questions about them. ClearRecordSet comes first and
 * leaves fresh prototypes and empty tables; a builder then fills in the records, and
 * FinalizeRecordSet binds the prototypes to the property tables and lists the record numbers.
 * FinalizeRecordSet does not build the parents table: BuildParentsTable is a separate call, needed
 * again whenever the individuals' parents change. The two sex functions at the end work on flags
 * alone and need no record set.
 */
#include "RecordSetMaintenance.h"

#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkEngine.h"

#include "CmnProgressDialog.h"
#include "CmnTextFolding.h"

#include <QCoreApplication>

#include <new>

void CRecordSet::ClearRecordSet()
{
    // The work threads read records, tables and identifiers: they must be gone before anything is freed; the
    // work and results that name records by number go with the records.
    StopWorkThreads();
    if (CRecordSetWorkEngine* engine = WorkEngine())
        engine->ClearWork();
    for (int type = 0; type < RecordTypeCount; ++type)
        FreeRecords(ERecordType(type));
    for (int type = 0; type < RecordTypeCount; ++type)
        prototypes[type].reset(CreateRecordOfType(ERecordType(type)));
    // The prototypes are unbound now, so the tables that they were bound to may go.
    for (int type = 0; type < RecordTypeCount; ++type) {
        tables[type].Clear();
        recordNumbers[type] = QVector<qint32>();
    }
    ResetParentsTable();
    // Assigning new containers lets go of the old storage, which clear() may keep as spare
    // capacity.
    fullDepthInbreeding = QVector<double>();
    inbreedingAhead = CInbreedingAhead();
    SetWholePedigrees(nullptr);
    contentId = NewContentId();
    familyParents = QVector<qint32>();
    displayTexts.reset();
    textIds = QStringList();
    intIds = QVector<qint64>();
    integerIds = false;
    headerText.clear();
    familyIndex = QVector<CFamilyIndexEntry>();
    litterIndex = QVector<CLitterIndexEntry>();
    hasLitters = false;
    hasDatesOfDeath = false;
}

void CRecordSet::ResetParentsTable()
{
    // Entry 0 stays even in an empty set, so that individual numbers index the table directly.
    parents = QVector<CParentsEntry>(1);
    parentsBeforeOffspring = false;
    // Made from the old table, which they hold.
    SetWholePedigrees(nullptr);
}

void CRecordSet::BuildParentsTable()
{
    const QVector<CRecord*>& individuals = records[RecordTypeIndividual];
    if (individuals.size() < 2) {
        ResetParentsTable();
        return;
    }
    // Filled apart from the member, so that a failed allocation leaves the previous table in
    // place. Entry 0 keeps its (0, 0).
    QVector<CParentsEntry> table(individuals.size());
    for (int number = 1; number < individuals.size(); ++number) {
        // A million records lie scattered in memory: each would be a wait of its own.
        PrefetchRecordsAhead(individuals, number, false);
        const auto* individual = static_cast<const CRecordIndividual*>(individuals.at(number));
        table[number] = CParentsEntry{individual->SireNumber(), individual->DamNumber()};
    }
    parents = table;
    SetWholePedigrees(nullptr);

    // With parents (0, 0), (0, 0), (1, 2) for individuals 1 to 3 the flag becomes true. With (0,
    // 0), (1, 0), (0, 0) it becomes false, because founder 3 follows individual 2, which has a
    // known parent.
    bool ordered = true;
    bool seenParent = false;
    for (int number = 1; number < parents.size() && ordered; ++number) {
        const CParentsEntry& entry = parents.at(number);
        if (entry.sire == 0 && entry.dam == 0) {
            if (seenParent)
                ordered = false;
        } else {
            seenParent = true;
        }
        // Equality also catches an individual named as its own parent. An unknown parent, 0, never
        // trips the test, as numbers start at 1.
        if (number <= entry.sire || number <= entry.dam)
            ordered = false;
    }
    parentsBeforeOffspring = ordered;
}

void CRecordSet::BuildFamilyParentsTable()
{
    const int count = FamilyCount();
    // Two elements per family plus the pair for number 0. If family 3 has sire family 1 and no dam
    // family, elements 6 and 7 are 1 and 0.
    familyParents = QVector<qint32>(2 * (count + 1), 0);
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordFamily* family = FamilyRecord(number);
        familyParents[2 * number] = family->SireFamilyNumber();
        familyParents[2 * number + 1] = family->DamFamilyNumber();
    }
}

QString CRecordSet::FinalizeRecordSet(CCmnProgressDialog* progress)
{
    if (progress) {
        progress->SetStepText(QStringLiteral("Finalizing ..."));
        // Lets the dialog show the new text before the work below, which does not return to the
        // event loop. Other pending events are handled here too.
        QCoreApplication::processEvents();
    }
    try {
        BuildFamilyParentsTable();
        for (int type = 0; type < RecordTypeCount; ++type) {
            // The prototypes come from ClearRecordSet; a missing one is reported like a failed
            // allocation. Steps already done are not undone on either error return.
            if (!prototypes[type])
                return QStringLiteral("Out of memory");
            prototypes[type]->PropertyValues().Allocate(&tables[type]);
        }
        for (int type = 0; type < RecordTypeCount; ++type) {
            QVector<qint32>& numbers = recordNumbers[type];
            numbers.resize(RecordCount(ERecordType(type)));
            for (int index = 0; index < numbers.size(); ++index)
                numbers[index] = index + 1;
        }
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    }
    return QString();
}

void CRecordSet::MarkPropertiesPending(ERecordType type, const QVector<quint32>& codes)
{
    if (!IsValidRecordType(type))
        return;
    // Codes are turned into table indexes once, before the walk over the records. Codes the table
    // lacks drop out here, and if none remain no record is touched.
    QVector<int> indexes;
    for (quint32 code : codes) {
        const int index = tables[type].IndexOfCode(code);
        if (index >= 0)
            indexes.append(index);
    }
    if (indexes.isEmpty())
        return;
    const QVector<CRecord*>& list = records[type];
    for (int number = 1; number < list.size(); ++number) {
        for (int index : indexes)
            SetPropertyState(list.at(number)->PropertyValues(), index, PropertyStateAwaiting);
    }
}

QVector<quint32> CRecordSet::ApplicableCodes(ERecordType type, const QVector<quint32>& codes,
                                             const CRecordPropertyTable* table) const
{
    QVector<quint32> result;
    for (quint32 code : codes) {
        // RecordTypeNone is tested first so that HasProperty is not asked about it; such a call
        // keeps just what the table holds, and nothing when the table is null. Duplicate codes
        // stay duplicated.
        if ((type != RecordTypeNone && HasProperty(type, code)) || (table && table->HasCode(code)))
            result.append(code);
    }
    return result;
}

bool CRecordSet::CompareIndividualIds(qint32 a, qint32 b, bool descending) const
{
    if (integerIds) {
        const qint64 first = intIds.value(a);
        const qint64 second = intIds.value(b);
        // Descending swaps the operands instead of negating the result: two equal identifiers must
        // compare false both ways, or a sort would lack a valid order. A number outside the list
        // counts as 0.
        return descending ? second < first : first < second;
    }
    // By reference: a sort compares millions of times, and copies would touch every text's reference count.
    static const QString none;
    // The return type is spelled out because a deduced one would be a QString copy. The fallback
    // text is static so that the reference to it stays valid after the call.
    const auto idText = [this](qint32 individual) -> const QString& {
        return individual >= 0 && individual < textIds.size() ? textIds.at(individual) : none;
    };
    const int order = CmnCompareTextFolded(idText(a), idText(b), false);
    return descending ? order > 0 : order < 0;
}

QVector<qint32> CRecordSet::CollectOffspringOfParents(qint32 individual) const
{
    const qint32 sire = SireNumber(individual);
    const qint32 dam = DamNumber(individual);
    // An unknown parent (0) has no record; nor has a number beyond the individuals.
    const auto offspringOf = [this](qint32 parent) -> CRecordNumberList {
        if (parent > 0 && parent <= IndividualCount())
            return IndividualRecord(parent)->OffspringList(OffspringAll);
        return {};
    };
    const CRecordNumberList ofSire = offspringOf(sire);
    const CRecordNumberList ofDam = offspringOf(dam);
    QVector<qint32> siblings;
    siblings.reserve(ofSire.size() + ofDam.size());
    for (qint32 sibling : ofSire) {
        if (sibling != individual)
            siblings.append(sibling);
    }
    for (qint32 sibling : ofDam) {
        // Full siblings were already added from the sire's list. For individual 5 with sire 1 and
        // dam 2, offspring {5, 6} and {5, 6, 7} give 6, then 7. With an unknown sire that list is
        // empty, so the dam's others are all taken; comparing sires alone would drop those whose
        // sire is also 0.
        if (sibling != individual && (sire == 0 || SireNumber(sibling) != sire))
            siblings.append(sibling);
    }
    return siblings;
}

// Ranks contradictory sexes first (0 to 2), then given ones (3 male, 4 female), deduced ones (5
// male, 6 female) and last 7 for no sex at all. The tests depend on their order: each branch
// relies on the earlier flags being unset. Male given with female deduced yields 0, while female
// given with male deduced yields 1.
int SexSortRank(quint32 flags)
{
    const bool maleGiven = flags & IndividualMaleGiven;
    const bool femaleGiven = flags & IndividualFemaleGiven;
    const bool maleDeduced = flags & IndividualMaleDeduced;
    const bool femaleDeduced = flags & IndividualFemaleDeduced;
    if (maleGiven)
        return femaleGiven || femaleDeduced ? 0 : 3;
    if (femaleGiven)
        return maleDeduced ? 1 : 4;
    if (maleDeduced)
        return femaleDeduced ? 2 : 5;
    return femaleDeduced ? 6 : 7;
}

bool CompareIndividualSex(const CRecordIndividual& a, const CRecordIndividual& b, bool descending)
{
    const int first = SexSortRank(a.Flags());
    const int second = SexSortRank(b.Flags());
    // Equal ranks compare false in both directions, as a sort requires.
    return descending ? second < first : first < second;
}
