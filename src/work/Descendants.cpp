#include "Descendants.h"

#include "Inbreeding.h"
#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <QHash>
#include <QStringView>
#include <QVarLengthArray>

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

namespace {

// The children the walk went to from each descendant it went below, as positions, in list order: those of
// position p are children[start[p]] .. children[start[p] + count[p] - 1] (start -1: not gone below).
struct DescendantGraph
{
    std::vector<qint32> start;
    std::vector<qint32> count;
    std::vector<qint32> children;
};

// The lines of descent of every descendant in one array rather than one small vector each: descendant k has
// lines in the generations first[k]..last[k] (each has some in its first and last one), the count of
// generation g at lines[offset[k] + g - first[k]].
struct DescendantLines
{
    std::vector<qint32> first;
    std::vector<qint32> last;
    std::vector<qint64> offset;
    std::vector<qint64> lines;

    const qint64* Counts(size_t k) const { return lines.data() + offset[k]; }
};

bool PollEvery(unsigned& polls, CWorkProgressPacer& pacer)
{
    return (polls++ & PollMask) != 0 || pacer.Poll(0);
}

// The walk over every line of descent, each record met in it once per generation at most: the descendants in
// order of first meeting, and the graph of the records it went below.
bool WalkDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                     const QVector<qint32>& children, QVector<qint32>& descendants, RecordPositionIndex& index,
                     DescendantGraph& graph, unsigned& polls)
{
    const qint32 n = recordSet.IndividualCount();
    const auto valid = [n](qint32 r) { return r >= 1 && r <= n; };
    CRecord* const* records = recordSet.RecordVector(RecordTypeIndividual).constData();
    struct Item
    {
        qint32 record;
        qint32 generation;
    };
    std::vector<Item> stack;
    // The shallowest generation each descendant was walked from: deeper or equal meetings find nothing new.
    std::vector<qint32> shallowest;
    const auto push = [&](const QVector<qint32>& list, qint32 generation) {
        for (int k = list.size() - 1; k >= 0; --k) {
            const qint32 child = list.at(k);
            if (!valid(child))
                continue;
            // Each record lies far from the last: ask for its index entry and record pointer before the walk
            // comes to it.
            index.Prefetch(child);
            __builtin_prefetch(records + child);
            stack.push_back({child, generation});
        }
    };
    push(children, 1);
    while (!stack.empty()) {
        if (!PollEvery(polls, pacer))
            return false;
        const Item item = stack.back();
        stack.pop_back();
        bool isNew = false;
        if (!MeetInWalk(index, shallowest, limit, item.record, item.generation, &isNew))
            continue;
        if (isNew) {
            descendants.append(item.record);
            graph.start.push_back(-1);
            graph.count.push_back(0);
        }
        if (limit >= 0 && item.generation >= limit)
            continue;
        const QVector<qint32>& list =
            static_cast<const CRecordWithParents*>(records[item.record])->OffspringList(OffspringAll);
        push(list, item.generation + 1);
        // The children are read from the record once: the passes below count lines without the records.
        const size_t position = isNew ? size_t(descendants.size() - 1) : size_t(index.Find(item.record));
        if (graph.start[position] >= 0)
            continue;
        graph.start[position] = qint32(graph.children.size());
        for (qint32 child : list) {
            if (valid(child))
                graph.children.push_back(child);
        }
        graph.count[position] = qint32(graph.children.size()) - graph.start[position];
    }
    // Children as positions: every child the walk went to is a descendant.
    for (qint32& child : graph.children) {
        if (!PollEvery(polls, pacer))
            return false;
        child = index.Find(child);
    }
    return true;
}

// Lines of descent in an order that puts each descendant after every descendant it has lines through, so that
// each adds its finished counts, shifted by a generation, to those of its children: one visit per link rather
// than one per link and generation. False, with nothing counted, when the graph loops on itself (no such order).
bool CountLinesInOrder(const DescendantGraph& graph, const std::vector<qint32>& seeds, qint32 limit,
                       CWorkProgressPacer& pacer, unsigned& polls, DescendantLines& found)
{
    const size_t count = graph.start.size();
    // Descendants in order: each once all its links from other descendants were followed.
    std::vector<qint32> order;
    {
        std::vector<qint32> pending(count, 0);
        for (qint32 child : graph.children)
            ++pending[size_t(child)];
        order.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            if (pending[k] == 0)
                order.push_back(qint32(k));
        }
        for (size_t i = 0; i < order.size(); ++i) {
            if (!PollEvery(polls, pacer))
                return false;
            const size_t p = size_t(order[i]);
            for (qint32 c = graph.start[p], end = c + graph.count[p]; c < end; ++c) {
                const qint32 child = graph.children[size_t(c)];
                if (--pending[size_t(child)] == 0)
                    order.push_back(child);
            }
        }
    }
    if (order.size() < count)
        return false;
    // The deepest generation a descendant hands lines on from: the limit stops them.
    const auto reach = [limit](qint32 last) { return limit < 0 ? last : qMin(last, limit - 1); };
    // The first generation (shortest line) exactly, the last at most as deep as found: with a limit, a line
    // may end in a generation no longer handed on, which leaves the last counts 0.
    std::vector<qint32>& first = found.first;
    std::vector<qint32>& last = found.last;
    first.assign(count, 0);
    last.assign(count, 0);
    for (qint32 k : seeds)
        first[size_t(k)] = last[size_t(k)] = 1;
    for (qint32 p : order) {
        if (!PollEvery(polls, pacer))
            return false;
        const size_t at = size_t(p);
        const qint32 deepest = reach(last[at]);
        if (first[at] == 0 || first[at] > deepest)
            continue;
        for (qint32 c = graph.start[at], end = c + graph.count[at]; c < end; ++c) {
            const size_t child = size_t(graph.children[size_t(c)]);
            if (first[child] == 0 || first[child] > first[at] + 1)
                first[child] = first[at] + 1;
            last[child] = qMax(last[child], deepest + 1);
        }
    }
    found.offset.assign(count + 1, 0);
    for (size_t k = 0; k < count; ++k)
        found.offset[k + 1] = found.offset[k] + (last[k] - first[k] + 1);
    found.lines.assign(size_t(found.offset[count]), 0);
    for (qint32 k : seeds) {
        qint64& lines = found.lines[size_t(found.offset[size_t(k)])];
        lines = SaturatingAdd(lines, 1);
    }
    for (qint32 p : order) {
        if (!PollEvery(polls, pacer))
            return false;
        const size_t at = size_t(p);
        // Its counts are complete: every descendant it has lines through came before it.
        const qint64* counts = found.Counts(at);
        while (last[at] > first[at] && counts[last[at] - first[at]] == 0)
            --last[at];
        const qint32 deepest = reach(last[at]);
        for (qint32 c = graph.start[at], end = c + graph.count[at]; c < end; ++c) {
            const size_t child = size_t(graph.children[size_t(c)]);
            qint64* to = found.lines.data() + found.offset[child] + 1 - first[child];
            for (qint32 g = first[at]; g <= deepest; ++g)
                to[g] = SaturatingAdd(to[g], counts[g - first[at]]);
        }
    }
    return true;
}

// Lines of descent generation by generation, for a graph that loops on itself: a generation beyond the number
// of descendants could only come from such a loop, so none goes deeper. Two passes over the generations: the
// first finds each descendant's first and last generation, the second writes the counts.
bool CountLinesByGenerations(const DescendantGraph& graph, const std::vector<qint32>& seeds, qint32 limit,
                             CWorkProgressPacer& pacer, unsigned& polls, DescendantLines& found)
{
    const size_t count = graph.start.size();
    CPathLayers layers{count};
    std::vector<qint32>& first = found.first;
    std::vector<qint32>& last = found.last;
    first.assign(count, 0);
    last.assign(count, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (qint32 k : seeds)
            layers.Seed(k, 1);
        layers.Advance();
        for (qint32 generation = 1; !layers.Layer().empty(); ++generation) {
            const bool deeper = (limit < 0 || generation < limit) && size_t(generation) <= count;
            for (qint32 position : layers.Layer()) {
                if (!PollEvery(polls, pacer))
                    return false;
                const size_t at = size_t(position);
                if (pass == 0) {
                    if (first[at] == 0)
                        first[at] = generation;
                    last[at] = generation;
                } else {
                    qint64& sum = found.lines[size_t(found.offset[at] + generation - first[at])];
                    sum = SaturatingAdd(sum, layers.Paths(position));
                }
                if (!deeper)
                    continue;
                for (qint32 c = graph.start[at], end = c + graph.count[at]; c < end; ++c)
                    layers.Carry(position, graph.children[size_t(c)]);
            }
            layers.Advance();
        }
        layers.Reset();
        if (pass > 0)
            break;
        found.offset.assign(count + 1, 0);
        for (size_t k = 0; k < count; ++k)
            found.offset[k + 1] = found.offset[k] + (last[k] - first[k] + 1);
        found.lines.assign(size_t(found.offset[count]), 0);
    }
    return true;
}

// The descendants in order of first meeting and their lines of descent; the index must be empty.
bool CollectDescendantLines(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                            const QVector<qint32>& children, QVector<qint32>& descendants,
                            RecordPositionIndex& index, DescendantLines& found)
{
    unsigned polls = 0;
    DescendantGraph graph;
    if (!WalkDescendants(recordSet, pacer, limit, children, descendants, index, graph, polls))
        return false;
    // The children start with one line each, at generation 1.
    std::vector<qint32> seeds;
    for (qint32 child : children) {
        const qint32 position = index.Find(child);
        if (position >= 0)
            seeds.push_back(position);
    }
    return CountLinesInOrder(graph, seeds, limit, pacer, polls, found) ||
           (!pacer.Stopped() && CountLinesByGenerations(graph, seeds, limit, pacer, polls, found));
}

DescendantSummary SummariseLines(qint32 first, qint32 last, const qint64* counts)
{
    DescendantSummary summary;
    if (first == 0)
        return summary;
    summary.nearest = first;
    summary.furthest = last;
    for (qint32 g = first; g <= last; ++g) {
        const qint64 lines = counts[g - first];
        summary.occurrences = SaturatingAdd(summary.occurrences, lines);
        summary.blood += double(lines) * PowerOfHalf(g);
    }
    return summary;
}

DescendantSummary SummariseLines(const DescendantLines& found, size_t k)
{
    return SummariseLines(found.first[k], found.last[k], found.Counts(k));
}

// Writes the decimal digits of a positive number before the end; returns where they start.
QChar* WriteNumberBefore(QChar* end, qint64 value)
{
    do {
        *--end = QLatin1Char(char('0' + value % 10));
        value /= 10;
    } while (value > 0);
    return end;
}

// The "Where" text of the lines of one descendant, written into one buffer and made a text once.
class CWhereTextWriter
{
public:
    QStringView Write(qint32 first, qint32 last, const qint64* counts)
    {
        text.clear();
        for (qint32 g = first; first > 0 && g <= last; ++g) {
            const qint64 lines = counts[g - first];
            if (lines <= 0)
                continue;
            if (!text.isEmpty())
                text.append(QLatin1Char(' '));
            Append(g);
            if (lines > 1) {
                text.append(QLatin1Char('x'));
                Append(lines);
            }
        }
        return QStringView(text.constData(), text.size());
    }

private:
    void Append(qint64 value)
    {
        QChar digits[20];
        QChar* const end = digits + 20;
        const QChar* begin = WriteNumberBefore(end, value);
        text.append(begin, int(end - begin));
    }

    QVarLengthArray<QChar, 128> text;
};

// The texts made lately, so that descendants with the same lines mostly share one: sibs and cousins have the
// same lines and are met close together. Each new text takes its hash's slot from the one before: a table of
// every text would not stay in the cache, and its look-ups would cost more than the texts they spare.
class CSharedTexts
{
public:
    QString Text(QStringView text)
    {
        const uint hash = qHash(text);
        Slot& slot = recent[hash & (SlotCount - 1)];
        if (slot.hash == hash && QStringView(slot.text) == text)
            return slot.text;
        slot.hash = hash;
        slot.text = text.toString();
        return slot.text;
    }

private:
    static constexpr uint SlotCount = 4096;
    struct Slot
    {
        uint hash = 0;
        QString text;
    };
    std::vector<Slot> recent = std::vector<Slot>(SlotCount);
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

namespace {

// The last generation a histogram holds a count of.
qint32 LastHeld(const GenerationHistogram& histogram)
{
    return qMin(histogram.lastGeneration, histogram.firstGeneration + histogram.counts.size() - 1);
}

} // namespace

DescendantSummary SummariseDescendantGenerations(const GenerationHistogram& histogram)
{
    return SummariseLines(histogram.firstGeneration, LastHeld(histogram), histogram.counts.constData());
}

QString DescendantWhereText(const GenerationHistogram& histogram)
{
    CWhereTextWriter writer;
    return writer.Write(histogram.firstGeneration, LastHeld(histogram), histogram.counts.constData()).toString();
}

bool CollectDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                        const QVector<qint32>& children, QVector<GenerationHistogram>& histograms,
                        QVector<qint32>& descendants, RecordPositionIndex& index)
{
    DescendantLines found;
    if (!CollectDescendantLines(recordSet, pacer, limit, children, descendants, index, found))
        return false;
    histograms.resize(descendants.size());
    for (int k = 0; k < descendants.size(); ++k) {
        const size_t at = size_t(k);
        GenerationHistogram& histogram = histograms[k];
        histogram.firstGeneration = found.first[at];
        histogram.lastGeneration = found.last[at];
        const qint64* counts = found.Counts(at);
        histogram.counts = QVector<qint64>(counts, counts + (found.last[at] - found.first[at] + 1));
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
    QVector<qint32> descendants;
    DescendantLines found;
    const bool complete =
        CollectDescendantLines(*recordSet, pacer, parameters.generations, *children, descendants, index, found);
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
    // The records are read only for a filter or the other parent: each lies far from the last.
    const RecordSelection& selection = parameters.selection;
    const bool readRecords = other >= 0 || selection.sex != 0 || selection.living != 0 ||
                             selection.parentalStatus != 0;
    CRecord* const* records = recordSet->RecordVector(RecordTypeIndividual).constData();
    constexpr int Ahead = 16;
    CWhereTextWriter writer;
    CSharedTexts texts;
    for (int k = 0; k < descendants.size(); ++k) {
        if ((k & PollMask) == 0 && !pacer.Poll(0))
            return;
        const qint32 record = descendants.at(k);
        const CRecordIndividual* individual = nullptr;
        if (readRecords) {
            if (k + Ahead < descendants.size())
                __builtin_prefetch(records[descendants.at(k + Ahead)]);
            individual = static_cast<const CRecordIndividual*>(records[record]);
            if (!RecordPassesSelection(*individual, selection))
                continue;
        }
        const size_t at = size_t(k);
        const DescendantSummary summary = SummariseLines(found, at);
        ids.append(record);
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, ids.size());
        if (other >= 0)
            SetPropertyInt32(row, other, individual->SireNumber() == source ? individual->DamNumber()
                                                                             : individual->SireNumber());
        SetPropertyString(row, where, texts.Text(writer.Write(found.first[at], found.last[at], found.Counts(at))));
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
    std::unique_ptr<CDescendantsPart> found(new CDescendantsPart);
    DescendantLines lines;
    const bool complete = CollectDescendantLines(*recordSet, pacer, limit, *children, found->descendants, index, lines);
    index.ReleaseTo(*recordSet);
    if (!complete)
        return;
    found->source = source;
    found->summaries.reserve(size_t(found->descendants.size()));
    for (size_t k = 0; k < size_t(found->descendants.size()); ++k)
        found->summaries.push_back(SummariseLines(lines, k));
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
