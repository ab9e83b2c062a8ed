/*
 * Walks the pedigree upwards from one or more source records and tabulates the ancestors with
 * their nearest and furthest generations, path counts and blood shares, plus kinship and partial
 * inbreeding when asked for. WalkAncestors does the work for one source: it collects the
 * ancestors, computes the coefficients and then counts the paths, the last two taking turns in the
 * same work buffer. With a single source the step writes the result rows itself. With several,
 * each step leaves a part that owns its data, Merge folds the parts into one accumulator per
 * distinct ancestor, and BuildRows turns the accumulators into minimum and maximum columns.
 * Per-source arrays are parallel, with position k meaning the same ancestor in each, and a stopped
 * walk leaves no result or part behind.
 */
#include "Ancestors.h"

#include "AncestorPathTable.h"
#include "CoefficientCalculations.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkFlags.h"

#include <QCoreApplication>

#include <charconv>
#include <new>
#include <string>

namespace {

// A mask, so it must stay one less than a power of two: k & 255 is zero for k = 0, 256, 512 and so
// on, which polls for a stop once in 256 ancestors.
constexpr unsigned PollMask = 255;

// The statistics of the listing by kind: the code of both sides, then the maternal and paternal codes.
struct AncestorStatistic
{
    quint32 both, maternal, paternal;
    ERecordPropertyType type;
    quint8 format;
};

constexpr AncestorStatistic Nearest{NearestGenerationCode, MaternalNearestGenerationCode,
                                    PaternalNearestGenerationCode, PropertyTypeInt32, PropertyFormatPlain};
constexpr AncestorStatistic Furthest{FurthestGenerationCode, MaternalFurthestGenerationCode,
                                     PaternalFurthestGenerationCode, PropertyTypeInt32, PropertyFormatPlain};
// Path counts can double with each generation, up to 2 to the 40th at generation 40, so they need
// a 64-bit column where the generations fit in 32 bits.
constexpr AncestorStatistic Occurrences{OccurrencesCode, MaternalOccurrencesCode, PaternalOccurrencesCode,
                                        PropertyTypeInt64, PropertyFormatGrouped};
constexpr AncestorStatistic Blood{BloodCode, MaternalBloodCode, PaternalBloodCode, PropertyTypeFloat,
                                  PropertyFormatPercent1};

// The codes of a statistic in column order: both sides, then maternal and paternal when shown apart.
QVector<quint32> CodesOf(const AncestorStatistic& statistic, bool separated)
{
    if (separated)
        return {statistic.both, statistic.maternal, statistic.paternal};
    return {statistic.both};
}

// The side summaries in the order of CodesOf.
const AncestorSideSummary& Side(const AncestorSummary& summary, int k)
{
    // k has to be 0, 1 or 2. There is no range check, and a number other than 0 and 1 gives the
    // paternal side.
    return k == 0 ? summary.both : k == 1 ? summary.maternal : summary.paternal;
}

// Null for a type above RecordTypeLitter or a number outside 1 to the type's record count. The
// type test is what makes the downcast valid, so it relies on the types with parents coming first
// in the enumeration.
const CRecordWithParents* SourceRecord(const CRecordSet& recordSet, ERecordType type, qint32 source)
{
    if (type > RecordTypeLitter || source < 1 || source > recordSet.RecordCount(type))
        return nullptr;
    return static_cast<const CRecordWithParents*>(recordSet.Record(type, source));
}

// Both sentences are written out whole because Qt's translation tools extract literal text. The
// wording is the same for each source, which lets Merge drop repeated notes by comparing strings.
QString MissingCoefficientText(bool kinship)
{
    return kinship ? QCoreApplication::translate("Ancestors", "Kinship coefficients could not be computed: "
                                                              "insufficient memory (try altering buffer/matrix "
                                                              "settings in Preferences)")
                   : QCoreApplication::translate("Ancestors", "Partial inbreeding coefficients could not be "
                                                              "computed: insufficient memory (try altering "
                                                              "buffer/matrix settings in Preferences)");
}

// What one source's step found for the merge.
class CAncestorsPart : public CRelatedRecordsPart
{
public:
    // Summaries and, where computed, the coefficient vectors use the same positions as this list.
    // It holds the ancestors before the role test, which Merge applies.
    QVector<qint32> ancestors;
    std::vector<AncestorSummary> summaries;
    AncestorCoefficients coefficients;
};

// AncestorWhereText, built in the text given, which keeps its room from one ancestor to the next.
QString WhereText(const AncestorGenerationCounts& counts, std::string& text)
{
    text.clear();
    // A first generation of 0 means that no path reaches the ancestor.
    if (counts.firstGeneration == 0)
        return QString();
    // Built in Latin-1 and converted once: deep pedigrees give tens of thousands of ancestors with dozens of
    // generations each, and appending to a QString item by item would cost more than the walk.
    char digits[24];
    // Adds one item such as S2 or D3x2. With one sire-side path at generation 2 and two dam-side
    // paths at generation 3 the text becomes "S2 D3x2"; a single path gets no multiplier and a
    // count of zero no item.
    const auto append = [&](char side, qint32 generation, qint64 paths) {
        if (paths <= 0)
            return;
        if (!text.empty())
            text += ' ';
        text += side;
        // A 64-bit integer takes at most 20 characters, so the conversion into 24 cannot fail and
        // its error code needs no test.
        text.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, generation).ptr - digits));
        if (paths > 1) {
            text += 'x';
            text.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, paths).ptr - digits));
        }
    };
    // Bounds the last generation by the array, since at() must not be asked for an entry beyond
    // its end. An empty array gives -1 and the loop does not run.
    const qint32 last = qMin(counts.lastGeneration, qint32(counts.counts.size()) - 1);
    for (qint32 g = counts.firstGeneration; g <= last; ++g) {
        append('S', g, counts.counts.at(g).first);
        append('D', g, counts.counts.at(g).second);
    }
    return QString::fromLatin1(text.data(), int(text.size()));
}

// The walk of one source: its ancestors in the walk's order with their path counts and coefficients. False
// when the walk was stopped.
bool WalkAncestors(const CRecordSet& recordSet, ERecordType type, qint32 source,
                   const RelatedRecordsParameters& parameters, const std::atomic<bool>* abandon,
                   const std::atomic<bool>* stop, void* workBuffer, qint64 workBufferSize, quint64* peakUse,
                   CAncestorPathTable& paths, QVector<qint32>& ancestors, AncestorCoefficients& coefficients)
{
    // An invalid source gives false just as a stopped walk does, so the step ends without results
    // in either case.
    const CRecordWithParents* record = SourceRecord(recordSet, type, source);
    if (!record)
        return false;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    RecordPositionIndex index(recordSet, recordSet.IndividualCount());
    const qint32 sire = record->SireNumber(), dam = record->DamNumber();
    if (!CollectAncestors(recordSet, pacer, parameters.generations, sire, dam, nullptr, &ancestors, index)) {
        // The index goes back to the record set on this exit as well as on the normal one below;
        // an exit added between them must do the same.
        index.ReleaseTo(recordSet);
        return false;
    }
    quint64 coefficientPeak = 0;
    // The coefficients have to come before the path table because both use the work buffer from
    // its start. Their results are copied out into vectors, whereas the path table's arrays must
    // survive in the buffer until the step has read them.
    ComputeAncestorCoefficients(recordSet, sire, dam, ancestors, parameters.includeKinship,
                                parameters.includePartialInbreeding, abandon, stop, workBuffer, workBufferSize,
                                &coefficientPeak, index, coefficients);
    // The coefficients' pedigree mapped the index anew; the path table wants the walk's order. Its arrays then
    // take the work buffer, kept while the step reads them.
    index.Clear();
    for (qint32 ancestor : qAsConst(ancestors))
        index.Insert(ancestor);
    // A size of -1 cast to unsigned would become 2 to the 64th less 1, so a missing buffer or a
    // size that is not positive is passed on as zero bytes.
    WorkBufferArena arena(workBuffer, workBuffer && workBufferSize > 0 ? quint64(workBufferSize) : 0);
    const bool complete = paths.Count(recordSet, pacer, parameters.generations, sire, dam, ancestors, index, arena);
    // The two computations use the same memory one after the other, so the peak is the larger and
    // not the sum: 300 MB and then 200 MB need 300 MB.
    if (peakUse)
        *peakUse = qMax(coefficientPeak, arena.PeakBytes());
    index.ReleaseTo(recordSet);
    // ComputeAncestorCoefficients returns nothing, so a stop that cut it short shows only in the
    // flags. Without this test a listing could lack its coefficients with no note to explain it.
    return complete && !WorkFlagged(abandon, stop);
}

} // namespace

// For callers with a single text to build; the row loop calls WhereText directly to reuse one
// buffer.
QString AncestorWhereText(const AncestorGenerationCounts& counts)
{
    std::string text;
    return WhereText(counts, text);
}

// The shortest way from sire to dam through the ancestor, counted in generations from the source:
// nearest at 2 on the paternal side and 3 on the maternal gives 5. It is 0 when the ancestor is
// missing on either side, as no path then joins the parents.
qint32 AncestorPathLength(const AncestorSummary& summary)
{
    if (summary.paternal.firstGeneration < 1 || summary.maternal.firstGeneration < 1)
        return 0;
    return summary.paternal.firstGeneration + summary.maternal.firstGeneration;
}

// Fills the requested coefficients in the order of the ancestors given. Kinship and partial
// inbreeding succeed or fail separately, each with its own computed flag, and a shortage of memory
// becomes a note instead of an error. The record map is refilled for the local pedigree, so the
// caller must rebuild it before using it in another order.
void ComputeAncestorCoefficients(const CRecordSet& recordSet, qint32 sire, qint32 dam, const QVector<qint32>& ancestors,
                                 bool wantKinship, bool wantPartial, const std::atomic<bool>* abandon,
                                 const std::atomic<bool>* stop, void* workBuffer, qint64 workBufferSize,
                                 quint64* peakUse, RecordPositionIndex& recordMap, AncestorCoefficients& coefficients)
{
    // Both coefficients need two known parents; with one missing the computed flags and the note
    // stay as they were. This exit comes before the arena exists and does not write peakUse, so
    // the caller has to initialise it.
    if ((!wantKinship && !wantPartial) || sire <= 0 || dam <= 0 || ancestors.isEmpty())
        return;
    WorkBufferArena arena(workBuffer, workBuffer && workBufferSize > 0 ? quint64(workBufferSize) : 0, peakUse);
    const quint32 kind = recordSet.ComputeSettings().matrixDataRepresentation;
    bool kinshipShort = false, partialShort = false;
    try {
        CLocalPedigree pedigree;
        CWorkProgressPacer pacer(nullptr, abandon, stop);
        if (!BuildLocalPedigree(recordSet, pedigree, pacer, ancestors, false, recordMap, {sire}, {dam}))
            return;
        // Local numbers start at 1, hence the arrays of n + 1 entries. The loops below stop before
        // n, so F[n] stays 0 and the value computed for n is not copied to the results.
        const qint32 n = pedigree.Count();
        const CParentsEntry* parents = pedigree.parents.constData();
        // A pedigree that the walk cut nowhere has the record set's inbreeding; otherwise D needs its own.
        const QVector<double>& full = recordSet.FullDepthInbreeding();
        // The full-depth values are looked up by record number, from 1 to the individual count, so
        // the array needs one entry more than that count. An empty one, where the values are not
        // there, fails the test too.
        bool closed = full.size() > recordSet.IndividualCount();
        for (qint32 i = 1; i < n && closed; ++i) {
            const CRecordIndividual& individual = *recordSet.IndividualRecord(pedigree.members.at(i));
            // A parent recorded for the individual must also have a local number. If a generation
            // limit leaves out one known grandparent, the local inbreeding can differ from the
            // full-depth value and the stored values must not be used.
            closed = (individual.SireNumber() == 0 || parents[i].sire > 0) &&
                     (individual.DamNumber() == 0 || parents[i].dam > 0);
        }
        std::vector<double> F;
        if (closed) {
            F.resize(size_t(n) + 1);
            for (qint32 i = 1; i < n; ++i)
                F[size_t(i)] = full.at(pedigree.members.at(i));
        }
        // Moves values from local order into the caller's order: with inputPosition.at(5) equal to
        // 2, values[5] goes to out[2]. Local individuals with a negative position were not in the
        // list and are passed over; listed ancestors that get no value keep the one given as
        // missing.
        const auto spread = [&](const double* values, std::vector<double>& out, double missing) {
            out.assign(size_t(ancestors.size()), missing);
            for (qint32 i = 1; i < n; ++i) {
                const qint32 at = pedigree.inputPosition.at(i);
                if (at >= 0)
                    out[size_t(at)] = values[i];
            }
        };
        if (wantKinship) {
            // The kinship array is needed only until spread has copied it, so its room is given
            // back and the partial inbreeding can use the whole arena again.
            const WorkBufferArena::Position saved = arena.Save();
            double* kinship = arena.ReserveArray<double>(quint64(n) + 1);
            if (kinship && ComputeKinshipWithSource(kind, false, parents, n, kinship, abandon, stop, arena,
                                                    closed ? F.data() : nullptr)) {
                spread(kinship, coefficients.kinship, 0.0);
                coefficients.kinshipComputed = true;
            } else {
                // A failed reservation and a failed computation both end here. Only when no stop
                // was requested is the cause taken to be memory and reported as such.
                kinshipShort = !WorkFlagged(abandon, stop);
            }
            arena.Restore(saved);
        }
        if (wantPartial && !WorkFlagged(abandon, stop)) {
            double* partial = arena.ReserveArray<double>(quint64(n) + 1);
            if (partial && ComputePartialInbreeding(kind, false, parents, n, partial, abandon, stop, arena)) {
                // Zero is a genuine coefficient, so -1 marks an ancestor without a value; the
                // readers test for at least 0 before showing or merging it.
                spread(partial, coefficients.partial, -1.0);
                coefficients.partialComputed = true;
            } else {
                partialShort = !WorkFlagged(abandon, stop);
            }
        }
    } catch (const std::bad_alloc&) {
        // The computed flags are set after spread, so a copy that ran out of memory counts as not
        // computed, while a kinship finished before the failure stays valid.
        kinshipShort = wantKinship && !coefficients.kinshipComputed;
        partialShort = wantPartial && !coefficients.partialComputed;
    }
    QStringList notes;
    if (kinshipShort)
        notes.append(MissingCoefficientText(true));
    if (partialShort)
        notes.append(MissingCoefficientText(false));
    coefficients.note = notes.join(QLatin1Char('\n'));
    arena.ReportPeak();
}

// Sets results only at its very end. Each earlier return leaves them unset, which DeliverResults
// takes to mean that there is nothing to hand on.
void CRecordSetWorkItemStep_Ancestors_SingleID::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                     const std::atomic<bool>* stop, void* workBuffer,
                                                     qint64 workBufferSize, quint64* peakUse)
{
    CAncestorPathTable paths;
    QVector<qint32> ancestors;
    AncestorCoefficients coefficients;
    if (!WalkAncestors(*recordSet, sourceType, source, parameters, abandon, stop, workBuffer, workBufferSize, peakUse,
                       paths, ancestors, coefficients))
        return;

    const bool separated = recordSet->ComputeSettings().separatedMaternalPaternalMetrics;
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    // Has to be the first column, because the row loop writes the running number to index 0
    // without a look-up.
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultWhereCode, PropertyTypeString, QStringLiteral("Where"), 0, 3);
    // The order is fixed by the row loop, which writes columns 0 to 3 of each side with 32-bit,
    // 32-bit, 64-bit and float setters in turn.
    const AncestorStatistic statistics[] = {Nearest, Furthest, Occurrences, Blood};
    for (const AncestorStatistic& statistic : statistics) {
        for (quint32 code : CodesOf(statistic, separated))
            AddPropertyDefinition(*table, code, statistic.type, QString(), statistic.format, 3);
    }
    AddPropertyDefinition(*table, PathLengthCode, PropertyTypeInt32, QString(), PropertyFormatPlain, 3);
    if (coefficients.kinshipComputed)
        AddPropertyDefinition(*table, KinshipCoefficientCode, PropertyTypeFloat, QString(), PropertyFormatPercent3, 3);
    if (coefficients.partialComputed)
        AddPropertyDefinition(*table, PartialInbreedingCode, PropertyTypeFloat, QString(), PropertyFormatPercent3, 3);
    ComputePropertyLayout(*table);
    // A column that was not added has a negative index, which is how the row loop knows to leave a
    // coefficient out.
    const int where = table->IndexOfCode(ResultWhereCode);
    const int pathLength = table->IndexOfCode(PathLengthCode);
    const int kinship = table->IndexOfCode(KinshipCoefficientCode);
    const int partial = table->IndexOfCode(PartialInbreedingCode);
    // The columns of each side's statistics: nearest, furthest, occurrences, blood.
    const int sides = separated ? 3 : 1;
    int columns[3][4];
    // Without separate sides only columns[0] is filled and the other two rows are uninitialised,
    // so readers must keep to the same number of sides.
    for (int s = 0; s < sides; ++s) {
        for (int k = 0; k < 4; ++k)
            columns[s][k] = table->IndexOfCode(CodesOf(statistics[k], separated).at(s));
    }

    CWorkProgressPacer pacer(nullptr, abandon, stop);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(ancestors.size()));
    QVector<qint32> ids;
    ids.reserve(ancestors.size());
    AncestorGenerationCounts counts;
    std::string text;
    for (int k = 0; k < ancestors.size(); ++k) {
        if ((k & PollMask) == 0 && !pacer.Poll(0))
            return;
        const qint32 ancestor = ancestors.at(k);
        paths.CopyTo(k, counts);
        const AncestorSummary summary = SummariseGenerationCounts(counts);
        // Skipped ancestors still use up their k. If only k = 0 and k = 2 pass, the rows are
        // numbered 1 and 2 from ids.size(), while paths and coefficients are still read at 0 and
        // 2.
        if (!AncestorPassesRole(*recordSet, ancestor, parameters.selection, task, summary))
            continue;
        ids.append(ancestor);
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, ids.size());
        SetPropertyString(row, where, WhereText(counts, text));
        for (int s = 0; s < sides; ++s) {
            const AncestorSideSummary& side = Side(summary, s);
            SetPropertyInt32(row, columns[s][0], side.firstGeneration);
            SetPropertyInt32(row, columns[s][1], side.lastGeneration);
            SetPropertyInt64(row, columns[s][2], side.occurrences);
            SetPropertyFloat(row, columns[s][3], float(side.blood));
        }
        SetPropertyInt32(row, pathLength, AncestorPathLength(summary));
        if (kinship >= 0)
            SetPropertyFloat(row, kinship, float(coefficients.kinship[size_t(k)]));
        // An ancestor marked -1 leaves the cell unset, so it is not shown as a coefficient of
        // zero.
        if (partial >= 0 && coefficients.partial[size_t(k)] >= 0.0)
            SetPropertyFloat(row, partial, float(coefficients.partial[size_t(k)]));
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    // The smart pointer takes the group over before it is filled, so an exception while filling
    // does not leak it.
    results.reset(group);
    FillRecordGroupResults(*group, RecordTypeIndividual, ids, table, rows);
    group->note = coefficients.note;
}

void CRecordSetWorkItemStep_Ancestors_SingleID::DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32,
                                                               ETask, const CRecordSetWorkRequestPtr&, qint64, void*,
                                                               qint64, quint64*)
{
    if (results)
        state->results = results;
}

// Reduces the path counts to summaries here because the path table's arrays lie in the work
// buffer, which belongs to the step's run; the part that goes to the merge must not depend on it.
// The part is set only after a complete walk, so a stopped source adds nothing.
void CRecordSetWorkItemStep_Ancestors_MultipleIDs::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                        const std::atomic<bool>* stop, void* workBuffer,
                                                        qint64 workBufferSize, quint64* peakUse)
{
    std::unique_ptr<CAncestorsPart> found(new CAncestorsPart);
    CAncestorPathTable paths;
    if (!WalkAncestors(*recordSet, sourceType, source, parameters, abandon, stop, workBuffer, workBufferSize, peakUse,
                       paths, found->ancestors, found->coefficients))
        return;
    found->source = source;
    found->summaries.reserve(size_t(found->ancestors.size()));
    AncestorGenerationCounts counts;
    for (int k = 0; k < found->ancestors.size(); ++k) {
        paths.CopyTo(k, counts);
        found->summaries.push_back(SummariseGenerationCounts(counts));
    }
    part = std::move(found);
}

// The setting is read once, so that BuildRows makes its columns and its cells from the same choice
// of sides.
CRecordSetWorkItemState_Ancestors_MultipleIDs::CRecordSetWorkItemState_Ancestors_MultipleIDs(
    CRecordSet* recordSet, ETask task, ERecordType sourceType, const CRecordSetWorkRequestPtr& request)
    : CRecordSetWorkItemState_RelatedRecords_MultipleIDs(recordSet, task, sourceType, request),
      separated(recordSet->ComputeSettings().separatedMaternalPaternalMetrics)
{
}

CRecordSetWorkItemStep*
CRecordSetWorkItemState_Ancestors_MultipleIDs::CreateStep(ETask, ERecordType type, qint32,
                                                          const CRecordSetWorkRequestPtr& request, int, int subStep)
{
    // One step for each requested source, chosen by subStep. If the step cannot be allocated the
    // caller gets null.
    return new (std::nothrow)
        CRecordSetWorkItemStep_Ancestors_MultipleIDs(subStep, type, RequestSource(request, subStep), parameters);
}

// Adds one source to the accumulators. The cast relies on CreateStep making only steps whose part
// is a CAncestorsPart.
void CRecordSetWorkItemState_Ancestors_MultipleIDs::Merge(CRelatedRecordsPart& basePart)
{
    const CAncestorsPart& found = static_cast<const CAncestorsPart&>(basePart);
    const qint32 s = found.source;
    const AncestorCoefficients& coefficients = found.coefficients;
    if (!coefficients.note.isEmpty() && !notes.contains(coefficients.note))
        notes.append(coefficients.note);
    for (int k = 0; k < found.ancestors.size(); ++k) {
        const qint32 record = found.ancestors.at(k);
        const AncestorSummary& summary = found.summaries[size_t(k)];
        // Tested for each source separately: an ancestor may have the wanted role for one source
        // and not for another, and only the sources where it has count towards its extremes and
        // times seen.
        if (!AncestorPassesRole(*recordSet, record, parameters.selection, task, summary))
            continue;
        const qint32 path = AncestorPathLength(summary);
        bool isNew = false;
        const qint32 position = FoundPosition(record, isNew);
        // A new ancestor takes the next free position, so one accumulator appended here keeps the
        // accumulators parallel to the found records. The reference below is taken afterwards,
        // because growth may move the elements.
        if (isNew)
            accumulators.emplace_back();
        Accumulator& a = accumulators[size_t(position)];
        // The three sides are gathered even when they are not shown apart; BuildRows then reads
        // only the first.
        for (int kind = 0; kind < 3; ++kind) {
            const AncestorSideSummary& v = Side(summary, kind);
            KindAccumulator& c = a.kinds[kind];
            // The first source sets minimum and maximum alike, so no default value takes part in a
            // comparison.
            if (isNew) {
                c.nearestMinimum.Take(v.firstGeneration, s);
                c.nearestMaximum.Take(v.firstGeneration, s);
                c.furthestMinimum.Take(v.lastGeneration, s);
                c.furthestMaximum.Take(v.lastGeneration, s);
                c.occurrencesMinimum.Take(v.occurrences, s);
                c.occurrencesMaximum.Take(v.occurrences, s);
                c.bloodMinimum.Take(v.blood, s);
                c.bloodMaximum.Take(v.blood, s);
                c.occurrencesTotal = v.occurrences;
                continue;
            }
            // Must run before nearestMinimum is updated, whose old value tells whether an earlier
            // source reached this side. If source 1 has no maternal path (generation 0, blood 0)
            // and source 2 has blood 0.25 at generation 2, the old value is still 0, so the merge
            // is told that no blood is held and the false 0 does not become the minimum.
            if (v.firstGeneration > 0) {
                MergeMinimumDouble(c.bloodMinimum, v.blood, s, c.nearestMinimum.value > 0);
                MergeMaximumDouble(c.bloodMaximum, v.blood, s);
            }
            MergeMinimum(c.nearestMinimum, v.firstGeneration, s);
            MergeMaximum(c.nearestMaximum, v.firstGeneration, s);
            MergeMinimum(c.furthestMinimum, v.lastGeneration, s);
            MergeMaximum(c.furthestMaximum, v.lastGeneration, s);
            MergeMinimum(c.occurrencesMinimum, v.occurrences, s);
            MergeMaximum(c.occurrencesMaximum, v.occurrences, s);
            // A plain signed sum of large path counts could overflow, which is undefined in C++.
            c.occurrencesTotal = SaturatingAdd(c.occurrencesTotal, v.occurrences);
        }
        if (isNew) {
            a.pathMinimum.Take(path, s);
            a.pathMaximum.Take(path, s);
            a.sources = 1;
        } else {
            MergeMinimum(a.pathMinimum, path, s);
            MergeMaximum(a.pathMaximum, path, s);
            ++a.sources;
        }
        if (coefficients.kinshipComputed) {
            const double v = coefficients.kinship[size_t(k)];
            // Has its own flag instead of isNew: the first source to show this ancestor may have
            // had an unknown parent or too little memory, and a later one must still be able to
            // start the extremes.
            MergeMinimumDouble(a.kinshipMinimum, v, s, a.kinshipHeld);
            MergeMaximumDouble(a.kinshipMaximum, v, s);
            a.kinshipHeld = true;
        }
        if (coefficients.partialComputed && coefficients.partial[size_t(k)] >= 0.0) {
            const double v = coefficients.partial[size_t(k)];
            MergeMinimumDouble(a.partialMinimum, v, s, a.partialHeld);
            MergeMaximumDouble(a.partialMaximum, v, s);
            a.partialHeld = true;
        }
    }
}

// Writes one row per found record, with row k taken from accumulators[k]. The running number and
// the times seen have to be the first two columns, as they are written to indexes 0 and 1
// directly.
void CRecordSetWorkItemState_Ancestors_MultipleIDs::BuildRows(ERecordType sourceType)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultTimesSeenCode, PropertyTypeInt32, QString(), 0, 3);
    const auto addExtremes = [&](quint32 code, ERecordPropertyType type, quint8 format) {
        AddMergedColumns(*table, code, StatisticPartMinimum, type, format, sourceType);
        AddMergedColumns(*table, code, StatisticPartMaximum, type, format, sourceType);
    };
    const AncestorStatistic statistics[] = {Nearest, Furthest, Occurrences, Blood};
    for (const AncestorStatistic& statistic : statistics) {
        for (quint32 code : CodesOf(statistic, separated)) {
            addExtremes(code, statistic.type, statistic.format);
            // Only the occurrences are summed over the sources; a total of generations or blood
            // shares would have no meaning. Comparing the code for both sides is enough to
            // recognise the statistic.
            if (statistic.both == Occurrences.both)
                AddPropertyDefinition(*table, code | StatisticPartTotal, PropertyTypeInt64, QString(),
                                      PropertyFormatGrouped, 3);
        }
    }
    addExtremes(PathLengthCode, PropertyTypeInt32, PropertyFormatPlain);
    // Here the request decides on the column, unlike the single listing where the computed flag
    // does, because some sources may have the coefficient and others not. Where none had it the
    // cells are marked as not set.
    if (parameters.includeKinship)
        addExtremes(KinshipCoefficientCode, PropertyTypeFloat, PropertyFormatPercent3);
    if (parameters.includePartialInbreeding)
        addExtremes(PartialInbreedingCode, PropertyTypeFloat, PropertyFormatPercent3);
    ComputePropertyLayout(*table);

    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(found.size()));
    const QVector<quint32> codes[] = {CodesOf(Nearest, separated), CodesOf(Furthest, separated),
                                      CodesOf(Occurrences, separated), CodesOf(Blood, separated)};
    for (int k = 0; k < found.size(); ++k) {
        const Accumulator& a = accumulators[size_t(k)];
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyInt32(row, 1, a.sources);
        // Generic because the extremes hold 32-bit generations as well as 64-bit occurrences. Zero
        // means that no path was found, so it is passed on as not set.
        const auto setInt = [&](quint32 code, const auto& e) {
            SetMergedValues(row, *table, code, qint64(e.value), e.source, e.count, e.value > 0);
        };
        // A coefficient of zero can be real, so the caller states whether there is a value instead
        // of having it judged from the number.
        const auto setDouble = [&](quint32 code, const ExtremeWithSource<double>& e, bool isSet) {
            SetMergedValues(row, *table, code, float(isSet ? e.value : 0.0), e.source, e.count, isSet);
        };
        for (int s = 0; s < codes[0].size(); ++s) {
            const KindAccumulator& c = a.kinds[s];
            setInt(codes[0].at(s) | StatisticPartMinimum, c.nearestMinimum);
            setInt(codes[0].at(s) | StatisticPartMaximum, c.nearestMaximum);
            setInt(codes[1].at(s) | StatisticPartMinimum, c.furthestMinimum);
            setInt(codes[1].at(s) | StatisticPartMaximum, c.furthestMaximum);
            setInt(codes[2].at(s) | StatisticPartMinimum, c.occurrencesMinimum);
            setInt(codes[2].at(s) | StatisticPartMaximum, c.occurrencesMaximum);
            SetPropertyInt64(row, table->IndexOfCode(codes[2].at(s) | StatisticPartTotal), c.occurrencesTotal);
            // Blood has no unset value of its own; a nearest generation above 0 shows that some
            // source reached this side.
            const bool reached = c.nearestMinimum.value > 0;
            setDouble(codes[3].at(s) | StatisticPartMinimum, c.bloodMinimum, reached);
            setDouble(codes[3].at(s) | StatisticPartMaximum, c.bloodMaximum, reached);
        }
        setInt(PathLengthCode | StatisticPartMinimum, a.pathMinimum);
        setInt(PathLengthCode | StatisticPartMaximum, a.pathMaximum);
        if (parameters.includeKinship) {
            setDouble(KinshipCoefficientCode | StatisticPartMinimum, a.kinshipMinimum, a.kinshipHeld);
            setDouble(KinshipCoefficientCode | StatisticPartMaximum, a.kinshipMaximum, a.kinshipHeld);
        }
        if (parameters.includePartialInbreeding) {
            setDouble(PartialInbreedingCode | StatisticPartMinimum, a.partialMinimum, a.partialHeld);
            setDouble(PartialInbreedingCode | StatisticPartMaximum, a.partialMaximum, a.partialHeld);
        }
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    results.reset(group);
    FillRecordGroupResults(*group, resultType, found, table, rows);
    group->note = notes.join(QLatin1Char('\n'));
}

namespace {

// Differs from its base only in the step it creates; with a single source there is nothing to
// merge.
class CRecordSetWorkItemState_Ancestors_SingleID : public CRecordSetWorkItemState_RelatedRecords
{
public:
    using CRecordSetWorkItemState_RelatedRecords::CRecordSetWorkItemState_RelatedRecords;
    CRecordSetWorkItemStep* CreateStep(ETask stepTask, ERecordType type, qint32,
                                       const CRecordSetWorkRequestPtr& request, int, int subStep) override
    {
        return new (std::nothrow)
            CRecordSetWorkItemStep_Ancestors_SingleID(stepTask, type, RequestSource(request, subStep), parameters);
    }
};

// Only a request with two or more record ids gets the merging state; one id, an empty list or a
// null request goes to the single listing. Null is returned if the state cannot be allocated.
CRecordSetWorkItemState* CreateAncestorsState(CRecordSet* recordSet, ETask task, ERecordType type, qint32,
                                              const CRecordSetWorkRequestPtr& request)
{
    if (request && request->recordIds.size() > 1)
        return new (std::nothrow) CRecordSetWorkItemState_Ancestors_MultipleIDs(recordSet, task, type, request);
    return new (std::nothrow) CRecordSetWorkItemState_Ancestors_SingleID(recordSet, task, request);
}

} // namespace

// Ancestor requests depend on this call to find their creator. The state keeps the task it is
// created with, and the merge passes it on to the role test.
void RegisterAncestors()
{
    RegisterWorkItemStateCreator(TaskAncestorsFirst, &CreateAncestorsState);
}
