#include "Descendants.h"

#include "Inbreeding.h"
#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <new>

namespace {

constexpr unsigned PollMask = 255;

const QVector<qint32>* ChildrenOf(const CRecordSet& recordSet, ERecordType type, qint32 record)
{
    if (type > RecordTypeLitter || record < 1 || record > recordSet.RecordCount(type))
        return nullptr;
    return &static_cast<const CRecordWithParents*>(recordSet.Record(type, record))->OffspringList(OffspringAll);
}

// What one source record's step found for the merge: the descendants and their summaries.
class CDescendantsPart : public CRelatedRecordsPart
{
public:
    QVector<qint32> descendants;
    std::vector<DescendantSummary> summaries;
};

} // namespace

void GenerationHistogram::Add(qint32 generation, qint64 lines)
{
    if (generation < 1 || lines <= 0)
        return;
    if (firstGeneration == 0) {
        firstGeneration = lastGeneration = generation;
        counts.fill(0, 1);
    } else if (generation < firstGeneration) {
        counts.insert(0, firstGeneration - generation, 0);
        firstGeneration = generation;
    } else if (generation > lastGeneration) {
        counts.resize(generation - firstGeneration + 1);
        lastGeneration = generation;
    }
    qint64& count = counts[generation - firstGeneration];
    count = SaturatingAdd(count, lines);
}

qint64 GenerationHistogram::Count(qint32 generation) const
{
    const int at = generation - firstGeneration;
    return firstGeneration > 0 && at >= 0 && at < counts.size() ? counts.at(at) : 0;
}

DescendantSummary SummariseDescendantGenerations(const GenerationHistogram& histogram)
{
    DescendantSummary summary;
    if (histogram.firstGeneration == 0)
        return summary;
    summary.nearest = histogram.firstGeneration;
    summary.furthest = histogram.lastGeneration;
    for (qint32 g = histogram.firstGeneration; g <= histogram.lastGeneration; ++g) {
        const qint64 lines = histogram.Count(g);
        summary.occurrences = SaturatingAdd(summary.occurrences, lines);
        summary.blood += double(lines) * PowerOfHalf(g);
    }
    return summary;
}

QString DescendantWhereText(const GenerationHistogram& histogram)
{
    QString text;
    if (histogram.firstGeneration == 0)
        return text;
    for (qint32 g = histogram.firstGeneration; g <= histogram.lastGeneration; ++g) {
        const qint64 lines = histogram.Count(g);
        if (lines <= 0)
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(g);
        if (lines > 1) {
            text += QLatin1Char('x');
            text += QString::number(lines);
        }
    }
    return text;
}

bool CollectDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                        const QVector<qint32>& children, QVector<GenerationHistogram>& histograms,
                        QVector<qint32>& descendants, RecordPositionIndex& index)
{
    const qint32 n = recordSet.IndividualCount();
    const auto valid = [n](qint32 r) { return r >= 1 && r <= n; };
    struct Item
    {
        qint32 record;
        qint32 generation;
    };
    std::vector<Item> stack;
    // The shallowest generation each descendant was walked from: deeper or equal meetings find nothing new.
    std::vector<qint32> shallowest;
    // The children of every descendant the walk went below, as record numbers, read from its record once
    // (each record lies far from the last, so reading it costs a cache miss): childStart[p] is -1 until then.
    std::vector<qint32> childStart;
    std::vector<qint32> childCount;
    std::vector<qint32> childRecords;
    const auto pushChildren = [&](const QVector<qint32>& list, qint32 generation) {
        for (int k = list.size() - 1; k >= 0; --k) {
            if (valid(list.at(k)))
                stack.push_back({list.at(k), generation});
        }
    };
    pushChildren(children, 1);
    unsigned polls = 0;
    while (!stack.empty()) {
        if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
            return false;
        const Item item = stack.back();
        stack.pop_back();
        bool isNew = false;
        if (!MeetInWalk(index, shallowest, limit, item.record, item.generation, &isNew))
            continue;
        if (isNew) {
            descendants.append(item.record);
            childStart.push_back(-1);
            childCount.push_back(0);
        }
        if (limit >= 0 && item.generation >= limit)
            continue;
        const QVector<qint32>& list = recordSet.IndividualRecord(item.record)->OffspringList(OffspringAll);
        pushChildren(list, item.generation + 1);
        const size_t position = size_t(index.Find(item.record));
        if (childStart[position] >= 0)
            continue;
        childStart[position] = qint32(childRecords.size());
        for (qint32 child : list) {
            if (valid(child))
                childRecords.push_back(child);
        }
        childCount[position] = qint32(childRecords.size()) - childStart[position];
    }
    // Lines of descent generation by generation; a generation beyond the number of descendants could only
    // come from a pedigree that loops on itself.
    const qint32 count = descendants.size();
    // Children as positions: every child the walk went to is a descendant.
    for (qint32& child : childRecords) {
        if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
            return false;
        child = index.Find(child);
    }
    CPathLayers layers{size_t(count)};
    // Two passes over the generations: the first finds each descendant's first and last generation, the
    // second writes the counts into one array in which each descendant has its range; the histograms are
    // then filled in order, rather than grown one at a time generation by generation in random order.
    std::vector<qint32> first(size_t(count), 0);
    std::vector<qint32> last(size_t(count), 0);
    std::vector<qint64> offset(size_t(count) + 1, 0);
    std::vector<qint64> lines;
    for (int pass = 0; pass < 2; ++pass) {
        for (qint32 child : children) {
            if (valid(child))
                layers.Seed(index.Find(child), 1);
        }
        layers.Advance();
        for (qint32 generation = 1; !layers.Layer().empty(); ++generation) {
            const bool deeper = (limit < 0 || generation < limit) && generation <= count;
            for (qint32 position : layers.Layer()) {
                if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                    return false;
                const size_t at = size_t(position);
                if (pass == 0) {
                    if (first[at] == 0)
                        first[at] = generation;
                    last[at] = generation;
                } else {
                    qint64& sum = lines[size_t(offset[at] + generation - first[at])];
                    sum = SaturatingAdd(sum, layers.Paths(position));
                }
                if (!deeper)
                    continue;
                for (qint32 c = childStart[at], end = c + childCount[at]; c < end; ++c)
                    layers.Carry(position, childRecords[size_t(c)]);
            }
            layers.Advance();
        }
        layers.Reset();
        if (pass > 0)
            break;
        for (qint32 position = 0; position < count; ++position) {
            const size_t at = size_t(position);
            offset[at + 1] = offset[at] + (first[at] > 0 ? last[at] - first[at] + 1 : 0);
        }
        lines.assign(size_t(offset[size_t(count)]), 0);
    }
    histograms.resize(count);
    for (qint32 position = 0; position < count; ++position) {
        if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
            return false;
        const size_t at = size_t(position);
        if (first[at] == 0)
            continue;
        GenerationHistogram& histogram = histograms[position];
        histogram.firstGeneration = first[at];
        histogram.lastGeneration = last[at];
        histogram.counts = QVector<qint64>(lines.begin() + offset[at], lines.begin() + offset[at + 1]);
    }
    return true;
}

CRecordSetWorkItemStep_Descendants_SingleID::CRecordSetWorkItemStep_Descendants_SingleID(
    const CRecordSet& recordSet, ERecordType newSourceType, qint32 newSource,
    const RelatedRecordsParameters& newParameters)
    : sourceType(newSourceType), source(newSource), parameters(newParameters)
{
    // Children only of an individual: the other parent of each child is listed under the opposite sex's word.
    if (sourceType == RecordTypeIndividual && parameters.generations == 1 && source >= 1 &&
        source <= recordSet.IndividualCount()) {
        const quint32 flags = recordSet.IndividualRecord(source)->Flags();
        if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
            otherParentHeading = TermWord(TermDam);
        else if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
            otherParentHeading = TermWord(TermSire);
        otherParentColumn = true;
    }
}

void CRecordSetWorkItemStep_Descendants_SingleID::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                       const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    const QVector<qint32>* children = ChildrenOf(*recordSet, sourceType, source);
    if (!children)
        return;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    RecordPositionIndex index(*recordSet, recordSet->IndividualCount());
    QVector<GenerationHistogram> histograms;
    QVector<qint32> descendants;
    const bool complete = CollectDescendants(*recordSet, pacer, parameters.generations, *children, histograms,
                                             descendants, index);
    index.ReleaseTo(*recordSet);
    if (!complete)
        return;

    const bool otherParent = otherParentColumn;
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultWhereCode, PropertyTypeString, QStringLiteral("Where"), 0, 3);
    AddPropertyDefinition(*table, 0x180000, PropertyTypeInt32, QString(), 0, 3);
    AddPropertyDefinition(*table, 0x1B0000, PropertyTypeInt32, QString(), 0, 3);
    AddPropertyDefinition(*table, 0x1F0000, PropertyTypeInt64, QString(), PropertyFormatGrouped, 3);
    AddPropertyDefinition(*table, 0x220000, PropertyTypeFloat, QString(), PropertyFormatPercent1, 3);
    if (otherParent)
        AddPropertyDefinition(*table, ResultOtherParentCode, PropertyTypeInt32, otherParentHeading,
                              quint8(PropertyFormatRecordNumber + RecordTypeIndividual), 2);
    ComputePropertyLayout(*table);
    const int where = table->IndexOfCode(ResultWhereCode);
    const int nearest = table->IndexOfCode(0x180000);
    const int furthest = table->IndexOfCode(0x1B0000);
    const int occurrences = table->IndexOfCode(0x1F0000);
    const int blood = table->IndexOfCode(0x220000);
    const int other = table->IndexOfCode(ResultOtherParentCode);

    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(descendants.size()));
    QVector<qint32> ids;
    ids.reserve(descendants.size());
    for (int k = 0; k < descendants.size(); ++k) {
        if ((k & PollMask) == 0 && !pacer.Poll(0))
            return;
        const qint32 record = descendants.at(k);
        const CRecordIndividual& individual = *recordSet->IndividualRecord(record);
        if (!RecordPassesSelection(individual, parameters.selection))
            continue;
        const DescendantSummary summary = SummariseDescendantGenerations(histograms.at(k));
        ids.append(record);
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, ids.size());
        if (other >= 0)
            SetPropertyInt32(row, other, individual.SireNumber() == source ? individual.DamNumber()
                                                                            : individual.SireNumber());
        SetPropertyString(row, where, DescendantWhereText(histograms.at(k)));
        SetPropertyInt32(row, nearest, summary.nearest);
        SetPropertyInt32(row, furthest, summary.furthest);
        SetPropertyInt64(row, occurrences, summary.occurrences);
        SetPropertyFloat(row, blood, float(summary.blood));
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    results.reset(group);
    FillRecordGroupResults(*group, RecordTypeIndividual, ids, table, rows);
}

void CRecordSetWorkItemStep_Descendants_SingleID::DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32,
                                                                 ETask, const CRecordSetWorkRequestPtr&, qint64,
                                                                 void*, qint64, quint64*)
{
    if (results)
        state->results = results;
}

void CRecordSetWorkItemStep_Descendants_MultipleIDs::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                          const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    const QVector<qint32>* children = ChildrenOf(*recordSet, sourceType, source);
    if (!children)
        return;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    RecordPositionIndex index(*recordSet, recordSet->IndividualCount());
    QVector<GenerationHistogram> histograms;
    std::unique_ptr<CDescendantsPart> found(new CDescendantsPart);
    const bool complete =
        CollectDescendants(*recordSet, pacer, limit, *children, histograms, found->descendants, index);
    index.ReleaseTo(*recordSet);
    if (!complete)
        return;
    found->source = source;
    found->summaries.reserve(size_t(histograms.size()));
    for (const GenerationHistogram& histogram : qAsConst(histograms))
        found->summaries.push_back(SummariseDescendantGenerations(histogram));
    part = std::move(found);
}

CRecordSetWorkItemStep* CRecordSetWorkItemState_Descendants_MultipleIDs::CreateStep(
    ETask, ERecordType type, qint32, const CRecordSetWorkRequestPtr& request, int, int subStep)
{
    return new CRecordSetWorkItemStep_Descendants_MultipleIDs(subStep, type, RequestSource(request, subStep),
                                                              parameters.generations);
}

void CRecordSetWorkItemState_Descendants_MultipleIDs::Merge(CRelatedRecordsPart& basePart)
{
    const CDescendantsPart& found = static_cast<const CDescendantsPart&>(basePart);
    const qint32 s = found.source;
    for (int k = 0; k < found.descendants.size(); ++k) {
        const qint32 record = found.descendants.at(k);
        if (!RecordPassesSelection(*recordSet->IndividualRecord(record), parameters.selection))
            continue;
        const DescendantSummary& v = found.summaries[size_t(k)];
        bool isNew = false;
        const qint32 position = FoundPosition(record, isNew);
        if (isNew) {
            accumulators.emplace_back();
            Accumulator& a = accumulators.back();
            a.nearestMinimum.Take(v.nearest, s);
            a.nearestMaximum.Take(v.nearest, s);
            a.furthestMaximum.Take(v.furthest, s);
            a.furthestMinimum.Take(v.furthest, s);
            a.occurrencesTotal = v.occurrences;
            a.occurrencesMinimum.Take(v.occurrences, s);
            a.occurrencesMaximum.Take(v.occurrences, s);
            a.bloodMinimum.Take(v.blood, s);
            a.bloodMaximum.Take(v.blood, s);
            a.sources = 1;
            continue;
        }
        Accumulator& a = accumulators[size_t(position)];
        ++a.sources;
        if (v.occurrences > 0) {
            MergeMinimumDouble(a.bloodMinimum, v.blood, s, a.nearestMinimum.value > 0);
            MergeMaximumDouble(a.bloodMaximum, v.blood, s, true);
        }
        MergeMinimum(a.nearestMinimum, v.nearest, s);
        MergeMaximum(a.nearestMaximum, v.nearest, s);
        MergeMinimum(a.furthestMinimum, v.furthest, s);
        MergeMaximum(a.furthestMaximum, v.furthest, s);
        MergeMinimum(a.occurrencesMinimum, v.occurrences, s);
        MergeMaximum(a.occurrencesMaximum, v.occurrences, s);
        a.occurrencesTotal = SaturatingAdd(a.occurrencesTotal, v.occurrences);
    }
}

void CRecordSetWorkItemState_Descendants_MultipleIDs::BuildRows(ERecordType sourceType)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultTimesSeenCode, PropertyTypeInt32, QString(), 0, 3);
    for (quint32 code : {0x180000u, 0x1B0000u}) {
        AddMergedColumns(*table, code, MergedMinimum, PropertyTypeInt32, PropertyFormatGrouped, sourceType);
        AddMergedColumns(*table, code, MergedMaximum, PropertyTypeInt32, PropertyFormatGrouped, sourceType);
    }
    AddMergedColumns(*table, 0x1F0000, MergedMinimum, PropertyTypeInt64, PropertyFormatGrouped, sourceType);
    AddMergedColumns(*table, 0x1F0000, MergedMaximum, PropertyTypeInt64, PropertyFormatGrouped, sourceType);
    AddPropertyDefinition(*table, 0x1F0000 | MergedTotal, PropertyTypeInt64, QString(), PropertyFormatGrouped, 3);
    AddMergedColumns(*table, 0x220000, MergedMinimum, PropertyTypeFloat, PropertyFormatPercent1, sourceType);
    AddMergedColumns(*table, 0x220000, MergedMaximum, PropertyTypeFloat, PropertyFormatPercent1, sourceType);
    ComputePropertyLayout(*table);
    const int total = table->IndexOfCode(0x1F0000 | MergedTotal);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(found.size()));
    for (int k = 0; k < found.size(); ++k) {
        const Accumulator& a = accumulators[size_t(k)];
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyInt32(row, 1, a.sources);
        const auto setInt = [&](quint32 code, const auto& e) {
            SetMergedValues(row, *table, code, qint64(e.value), e.source, e.count, e.value > 0);
        };
        setInt(0x180000 | MergedMinimum, a.nearestMinimum);
        setInt(0x180000 | MergedMaximum, a.nearestMaximum);
        setInt(0x1B0000 | MergedMinimum, a.furthestMinimum);
        setInt(0x1B0000 | MergedMaximum, a.furthestMaximum);
        setInt(0x1F0000 | MergedMinimum, a.occurrencesMinimum);
        setInt(0x1F0000 | MergedMaximum, a.occurrencesMaximum);
        SetPropertyInt64(row, total, a.occurrencesTotal);
        const bool bloodSet = a.nearestMinimum.value > 0;
        SetMergedValues(row, *table, 0x220000 | MergedMinimum, float(a.bloodMinimum.value), a.bloodMinimum.source,
                        a.bloodMinimum.count, bloodSet);
        SetMergedValues(row, *table, 0x220000 | MergedMaximum, float(a.bloodMaximum.value), a.bloodMaximum.source,
                        a.bloodMaximum.count, bloodSet);
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    results.reset(group);
    FillRecordGroupResults(*group, resultType, found, table, rows);
}

namespace {

class CRecordSetWorkItemState_Descendants_SingleID : public CRecordSetWorkItemState_RelatedRecords
{
public:
    using CRecordSetWorkItemState_RelatedRecords::CRecordSetWorkItemState_RelatedRecords;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType type, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int subStep) override
    {
        return new CRecordSetWorkItemStep_Descendants_SingleID(*recordSet, type, RequestSource(request, subStep),
                                                               parameters);
    }
};

CRecordSetWorkItemState* CreateDescendantsState(CRecordSet* recordSet, ETask task, ERecordType type, qint32,
                                                const CRecordSetWorkRequestPtr& request)
{
    if (request && request->recordIds.size() > 1)
        return new (std::nothrow) CRecordSetWorkItemState_Descendants_MultipleIDs(recordSet, task, type, request);
    return new (std::nothrow) CRecordSetWorkItemState_Descendants_SingleID(recordSet, task, request);
}

} // namespace

void RegisterDescendants()
{
    RegisterWorkItemStateCreator(TaskDescendants, &CreateDescendantsState);
}
