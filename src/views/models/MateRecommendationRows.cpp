/*
 * Turns a mate recommendation result into a record group with one row per ranked pair.
 * MateRecommendationRows() first defines the table's columns and, in step with them, a parallel
 * list that tells where the values of each come from. It then computes the layout, allocates the
 * rows for the finished table and has FillRow() fill each row by walking that list. The group
 * returned holds both table and rows; if memory runs out, a null pointer is returned instead.
 */
#include "MateRecommendationRows.h"

#include "MateRecommendations.h"
#include "PropertyCodeNames.h"
#include "RecordPropertyValues.h"
#include "Terminology.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// A column and where its values come from: a per-pair criterion, or a value of the sire or the dam.
struct MateColumn
{
    // The kind decides what source means: for Criterion an index into extraValues, for SireValue
    // and DamValue one of the five information slots. The other kinds ignore it.
    enum EKind { Rank, Score, Criterion, Sire, Dam, SireValue, DamValue } kind;
    int source = 0;
};

// The entry of a parent in information sorted by record number, or null.
const MateParentEntry* ParentEntry(const std::vector<MateParentEntry>& information, qint32 record)
{
    // The binary search needs entries ascending by record. It stops at the first entry not below
    // the number, which may be another record, hence the equality test: among records 3, 7 and 9,
    // a search for 5 stops at 7 and gives null.
    const auto at = std::lower_bound(information.cbegin(), information.cend(), record,
                                     [](const MateParentEntry& e, qint32 r) { return e.record < r; });
    return at != information.cend() && at->record == record ? &*at : nullptr;
}

// Value c of the row belongs to columns[c]. The rank counts from 0 and must be a valid index into
// r.ranking, which the caller ensures by its row count.
void FillRow(CRecordPropertyValues& row, const QVector<MateColumn>& columns,
             const CRecordSetExtendedWorkResults_MateRecommendations& r, qint32 rank)
{
    const MateRankingEntry& entry = r.ranking[size_t(rank)];
    const auto setDouble = [&](int index, double value) {
        if (value == value) // NaN stays unset
            SetPropertyFloat(row, index, float(value));
    };
    for (int c = 0; c < columns.size(); ++c) {
        const MateColumn& column = columns.at(c);
        switch (column.kind) {
        case MateColumn::Rank: SetPropertyInt32(row, c, rank + 1); break;
        case MateColumn::Score: SetPropertyFloat(row, c, entry.value); break;
        case MateColumn::Criterion: {
            const std::vector<double>& values = r.extraValues[size_t(column.source)].values;
            // A pair index that is negative or beyond this criterion's values leaves the cell
            // unset.
            if (entry.pairIndex >= 0 && size_t(entry.pairIndex) < values.size())
                setDouble(c, values[size_t(entry.pairIndex)]);
            break;
        }
        case MateColumn::Sire: SetPropertyInt32(row, c, entry.male); break;
        case MateColumn::Dam: SetPropertyInt32(row, c, entry.female); break;
        case MateColumn::SireValue:
        case MateColumn::DamValue: {
            const bool sire = column.kind == MateColumn::SireValue;
            if (const MateParentEntry* parent =
                    ParentEntry(sire ? r.maleInformation : r.femaleInformation, sire ? entry.male : entry.female))
                setDouble(c, parent->values[column.source]);
            break;
        }
        }
    }
}

} // namespace

QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>
MateRecommendationRows(const CRecordSetExtendedWorkResults_MateRecommendations& r)
{
    try {
        QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
        QVector<MateColumn> columns;
        // Adds the definition and its source together, so that table column c and columns[c] stay
        // the same column, as FillRow() requires.
        const auto add = [&](quint32 code, ERecordPropertyType type, const QString& heading, quint32 format,
                             MateColumn::EKind kind, int source) {
            AddPropertyDefinition(*table, code, type, heading, quint8(format), 0);
            columns.append({kind, source});
        };
        // Runs twice, to put the criteria flagged as offspring before the sire and dam columns and
        // the others after them. Criteria with code 0 get no column, so k is kept as the source:
        // column and criterion indices differ.
        const auto addCriteria = [&](bool offspring) {
            for (size_t k = 0; k < r.extraValues.size(); ++k) {
                const MateExtraValues& extra = r.extraValues[k];
                if ((extra.offspring != 0) == offspring && extra.code != 0)
                    add(extra.code, PropertyTypeFloat, QString(), extra.displayFormat, MateColumn::Criterion, int(k));
            }
        };
        const quint32 recordFormat = PropertyFormatRecordNumber + RecordTypeIndividual;
        add(ResultNumberCode, PropertyTypeInt32, QCoreApplication::translate("MateRecommendationRows", "Rank"), 0,
            MateColumn::Rank, 0);
        // Scores to three places: they tell close pairs apart.
        if (r.valueCode != 0)
            add(r.valueCode, PropertyTypeFloat, QString(), 3, MateColumn::Score, 0);
        addCriteria(true);
        add(MateSireCode, PropertyTypeInt32, TermWord(TermSire), recordFormat, MateColumn::Sire, 0);
        add(MateDamCode, PropertyTypeInt32, TermWord(TermDam), recordFormat, MateColumn::Dam, 0);
        addCriteria(false);
        // Sire and dam values alternate slot by slot in a shared format, and a code of 0 drops
        // just that one column.
        for (int k = 0; k < 5; ++k) {
            if (r.sireInformationCodes[k] != 0)
                add(r.sireInformationCodes[k], PropertyTypeFloat, QString(), r.informationFormats[k],
                    MateColumn::SireValue, k);
            if (r.damInformationCodes[k] != 0)
                add(r.damInformationCodes[k], PropertyTypeFloat, QString(), r.informationFormats[k],
                    MateColumn::DamValue, k);
        }
        ComputePropertyLayout(*table);

        // The row count is rankingCount held between 0 and the entries present: a count of 50 with
        // 20 entries gives 20 rows, so FillRow() stays within ranking.
        const qint32 count = qint32(qBound<qint64>(0, r.rankingCount, qint64(r.ranking.size())));
        QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows(static_cast<size_t>(count)));
        std::vector<CRecordPropertyValues*> bound(static_cast<size_t>(count));
        for (qint32 k = 0; k < count; ++k)
            bound[size_t(k)] = &(*rows)[size_t(k)];
        CRecordPropertyValues::AllocateMany(bound.data(), count, table.data());
        QVector<qint32> numbers(count);
        for (qint32 k = 0; k < count; ++k) {
            FillRow((*rows)[size_t(k)], columns, r, k);
            // The record number equals the value in the Rank column: row 0 is record 1.
            numbers[k] = k + 1;
        }
        QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup> group(new CRecordSetExtendedWorkResults_RecordGroup);
        CTypedRecordGroup& typed = *group->typedGroup;
        typed.recordType = RecordTypeNone;
        typed.group.RecordNumbers() = std::move(numbers);
        BuildRecordGroup(typed.group);
        typed.columns = table;
        typed.rows = rows;
        return group;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
