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

#include <array>
#include <optional>
#include <new>

namespace {

constexpr unsigned PollMask = 255;

std::optional<CRecordNumberList> ChildrenOf(const CRecordSet& recordSet, ERecordType type, qint32 record)
{
    if (type > RecordTypeLitter || record < 1 || record > recordSet.RecordCount(type))
        return std::nullopt;
    return static_cast<const CRecordWithParents*>(recordSet.Record(type, record))->OffspringList(OffspringAll);
}

// What one source record's step found for the merge: the descendants and their summaries.
class CDescendantsPart : public CRelatedRecordsPart
{
public:
    QVector<qint32> descendants;
    std::vector<DescendantSummary> summaries;
};

// The descendants in the order they were found and the links between them: the children of descendant u
// (a record it was found from) are children[start[u]] .. children[start[u + 1] - 1], in list order (none
// where the limit stopped the walk). Descendants are gone below in the order found, so their children follow
// each other.
struct DescendantGraph
{
    std::vector<qint32> records;
    std::vector<qint32> start;
    std::vector<qint32> children;

    size_t Count() const { return records.size(); }
    qint32 Begin(size_t u) const { return start[u]; }
    qint32 End(size_t u) const { return start[u + 1]; }
};

// The lines of descent of every descendant in one array rather than one small vector each: descendant u (as
// found) has lines in the generations first[u]..last[u] (each has some in its first and last one), the count of
// generation g at lines[offset[u] + g - first[u]]. The descendant at position k of the walk's order is order[k].
struct DescendantLines
{
    std::vector<qint32> order;
    std::vector<qint32> first;
    std::vector<qint32> last;
    std::vector<qint64> offset;
    std::vector<qint64> lines;

    qint32 First(size_t k) const { return first[size_t(order[k])]; }
    qint32 Last(size_t k) const { return last[size_t(order[k])]; }
    const qint64* Counts(size_t k) const { return LinesOf(size_t(order[k])); }
    // By descendant as found.
    const qint64* LinesOf(size_t u) const { return lines.data() + offset[u]; }
    // Starts loading what the three above read, so that a sweep over the order does not wait on memory.
    void Prefetch(size_t k) const
    {
        const size_t u = size_t(order[k]);
        __builtin_prefetch(first.data() + u);
        __builtin_prefetch(last.data() + u);
        __builtin_prefetch(offset.data() + u);
    }
};

bool PollEvery(unsigned& polls, CWorkProgressPacer& pacer)
{
    return (polls++ & PollMask) != 0 || pacer.Poll(0);
}

// Finds the descendants generation by generation, each once, at its shallowest generation, and links them:
// each record lies far from the last, so the records of a generation are asked for ahead of their reading, a
// stage at a time (record pointer, record, offspring list, index entries of the offspring). The index numbers
// them as found.
bool FindDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                     CRecordNumberList children, RecordPositionIndex& index, DescendantGraph& graph,
                     unsigned& polls)
{
    const qint32 n = recordSet.IndividualCount();
    const auto valid = [n](qint32 r) { return r >= 1 && r <= n; };
    CRecord* const* records = recordSet.RecordVector(RecordTypeIndividual).constData();
    const auto offspringOf = [records](qint32 record) {
        return static_cast<const CRecordWithParents*>(records[record])->OffspringList(OffspringAll);
    };
    for (qint32 child : children) {
        bool isNew = false;
        if (valid(child))
            index.FindOrInsert(child, &isNew);
        if (isNew)
            graph.records.push_back(child);
    }
    // Each generation is found whole before the next: it follows the one before in the order found.
    const auto recordAt = [&graph](size_t u) { return graph.records[u]; };
    constexpr size_t Stage = 4;
    size_t begin = 0;
    for (qint32 generation = 1; begin < graph.Count() && (limit < 0 || generation < limit); ++generation) {
        const size_t end = graph.Count();
        for (size_t u = begin; u < end; ++u) {
            if (!PollEvery(polls, pacer))
                return false;
            if (u + 4 * Stage < end)
                __builtin_prefetch(records + recordAt(u + 4 * Stage));
            if (u + 3 * Stage < end)
                __builtin_prefetch(records[recordAt(u + 3 * Stage)]);
            if (u + 2 * Stage < end) {
                const char* list = reinterpret_cast<const char*>(offspringOf(recordAt(u + 2 * Stage)).constData());
                __builtin_prefetch(list);
                __builtin_prefetch(list + 63);
            }
            if (u + Stage < end) {
                for (qint32 child : offspringOf(recordAt(u + Stage)))
                    index.Prefetch(child);
            }
            graph.start.push_back(qint32(graph.children.size()));
            for (qint32 child : offspringOf(recordAt(u))) {
                if (!valid(child))
                    continue;
                bool isNew = false;
                const qint32 position = index.FindOrInsert(child, &isNew);
                if (isNew)
                    graph.records.push_back(child);
                graph.children.push_back(position);
            }
        }
        begin = end;
    }
    // Those the limit stopped at have no children.
    graph.start.resize(graph.Count() + 1, qint32(graph.children.size()));
    return true;
}

// The walk over every line of descent (children in list order), each descendant met once per generation at
// most, over the graph alone: the descendants in order of first meeting.
bool OrderDescendants(const DescendantGraph& graph, const std::vector<qint32>& seeds, qint32 limit,
                      CWorkProgressPacer& pacer, unsigned& polls, std::vector<qint32>& order)
{
    const size_t count = graph.Count();
    struct Item
    {
        qint32 descendant;
        qint32 generation;
    };
    std::vector<Item> stack;
    // The shallowest generation each descendant was walked from (0: not met): deeper or equal meetings find
    // nothing new.
    std::vector<qint32> shallowest(count, 0);
    order.reserve(count);
    for (auto seed = seeds.rbegin(); seed != seeds.rend(); ++seed)
        stack.push_back({*seed, 1});
    while (!stack.empty()) {
        if (!PollEvery(polls, pacer))
            return false;
        const Item item = stack.back();
        stack.pop_back();
        qint32& walked = shallowest[size_t(item.descendant)];
        if (walked == 0)
            order.push_back(item.descendant);
        else if (limit < 0 || item.generation >= walked)
            continue;
        walked = item.generation;
        if (limit >= 0 && item.generation >= limit)
            continue;
        const size_t u = size_t(item.descendant);
        for (qint32 c = graph.End(u) - 1; c >= graph.Begin(u); --c)
            stack.push_back({graph.children[size_t(c)], item.generation + 1});
    }
    return true;
}

// Lines of descent in an order that puts each descendant after every descendant it has lines through, so that
// each adds its finished counts, shifted by a generation, to those of its children: one visit per link rather
// than one per link and generation. False, with nothing counted, when the graph loops on itself (no such order).
bool CountLinesInOrder(const DescendantGraph& graph, const std::vector<qint32>& seeds, qint32 limit,
                       CWorkProgressPacer& pacer, unsigned& polls, DescendantLines& found)
{
    const size_t count = graph.Count();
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
    // The descendants, each once all its links from other descendants were followed: then its first and last
    // generation are known, and handed on.
    std::vector<qint32> parentsFirst;
    {
        std::vector<qint32> pending(count, 0);
        for (qint32 child : graph.children)
            ++pending[size_t(child)];
        parentsFirst.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            if (pending[k] == 0)
                parentsFirst.push_back(qint32(k));
        }
        for (size_t i = 0; i < parentsFirst.size(); ++i) {
            if (!PollEvery(polls, pacer))
                return false;
            const size_t at = size_t(parentsFirst[i]);
            const qint32 deepest = reach(last[at]);
            const bool handsOn = first[at] > 0 && first[at] <= deepest;
            for (qint32 c = graph.Begin(at), end = graph.End(at); c < end; ++c) {
                const qint32 child = graph.children[size_t(c)];
                if (handsOn) {
                    qint32& childFirst = first[size_t(child)];
                    if (childFirst == 0 || childFirst > first[at] + 1)
                        childFirst = first[at] + 1;
                    last[size_t(child)] = qMax(last[size_t(child)], deepest + 1);
                }
                if (--pending[size_t(child)] == 0)
                    parentsFirst.push_back(child);
            }
        }
    }
    if (parentsFirst.size() < count)
        return false;
    found.offset.assign(count + 1, 0);
    for (size_t k = 0; k < count; ++k)
        found.offset[k + 1] = found.offset[k] + (last[k] - first[k] + 1);
    found.lines.assign(size_t(found.offset[count]), 0);
    for (qint32 k : seeds) {
        qint64& lines = found.lines[size_t(found.offset[size_t(k)])];
        lines = SaturatingAdd(lines, 1);
    }
    constexpr size_t Ahead = 8;
    for (size_t i = 0; i < count; ++i) {
        if (!PollEvery(polls, pacer))
            return false;
        // The children's counts lie far apart: ask for where they lie, then for them, ahead.
        if (i + 2 * Ahead < count) {
            const size_t ahead = size_t(parentsFirst[i + 2 * Ahead]);
            for (qint32 c = graph.Begin(ahead), end = graph.End(ahead); c < end; ++c)
                __builtin_prefetch(found.offset.data() + graph.children[size_t(c)]);
        }
        if (i + Ahead < count) {
            const size_t ahead = size_t(parentsFirst[i + Ahead]);
            for (qint32 c = graph.Begin(ahead), end = graph.End(ahead); c < end; ++c)
                __builtin_prefetch(found.LinesOf(size_t(graph.children[size_t(c)])));
        }
        const size_t at = size_t(parentsFirst[i]);
        // Its counts are complete: every descendant it has lines through came before it.
        const qint64* counts = found.LinesOf(at);
        while (last[at] > first[at] && counts[last[at] - first[at]] == 0)
            --last[at];
        const qint32 deepest = reach(last[at]);
        for (qint32 c = graph.Begin(at), end = graph.End(at); c < end; ++c) {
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
    const size_t count = graph.Count();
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
                for (qint32 c = graph.Begin(at), end = graph.End(at); c < end; ++c)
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
                            CRecordNumberList children, QVector<qint32>& descendants,
                            RecordPositionIndex& index, DescendantLines& found)
{
    unsigned polls = 0;
    DescendantGraph graph;
    if (!FindDescendants(recordSet, pacer, limit, children, index, graph, polls))
        return false;
    // The children start with one line each, at generation 1.
    std::vector<qint32> seeds;
    for (qint32 child : children) {
        const qint32 position = index.Find(child);
        if (position >= 0)
            seeds.push_back(position);
    }
    if (!OrderDescendants(graph, seeds, limit, pacer, polls, found.order))
        return false;
    descendants.reserve(descendants.size() + qint32(found.order.size()));
    for (qint32 u : found.order)
        descendants.append(graph.records[size_t(u)]);
    return CountLinesInOrder(graph, seeds, limit, pacer, polls, found) ||
           (!pacer.Stopped() && CountLinesByGenerations(graph, seeds, limit, pacer, polls, found));
}

// PowerOfHalf(g), from a table for all but the deepest generations (powers of two are exact either way).
double HalfToThe(qint32 g)
{
    static const std::array<double, 64> powers = [] {
        std::array<double, 64> table{};
        for (int e = 0; e < 64; ++e)
            table[size_t(e)] = PowerOfHalf(e);
        return table;
    }();
    return g >= 0 && g < 64 ? powers[size_t(g)] : PowerOfHalf(g);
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
        summary.blood += double(lines) * HalfToThe(g);
    }
    return summary;
}

DescendantSummary SummariseLines(const DescendantLines& found, size_t k)
{
    return SummariseLines(found.First(k), found.Last(k), found.Counts(k));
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
    const QString& Text(QStringView text)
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

QString DescendantWhereText(const GenerationHistogram& histogram)
{
    CWhereTextWriter writer;
    return writer.Write(histogram.firstGeneration, LastHeld(histogram), histogram.counts.constData()).toString();
}

bool CollectDescendants(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                        CRecordNumberList children, QVector<GenerationHistogram>& histograms,
                        QVector<qint32>& descendants, RecordPositionIndex& index)
{
    DescendantLines found;
    if (!CollectDescendantLines(recordSet, pacer, limit, children, descendants, index, found))
        return false;
    histograms.resize(descendants.size());
    for (int k = 0; k < descendants.size(); ++k) {
        const size_t at = size_t(k);
        GenerationHistogram& histogram = histograms[k];
        histogram.firstGeneration = found.First(at);
        histogram.lastGeneration = found.Last(at);
        const qint64* counts = found.Counts(at);
        histogram.counts = QVector<qint64>(counts, counts + (found.Last(at) - found.First(at) + 1));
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
    const std::optional<CRecordNumberList> children = ChildrenOf(*recordSet, sourceType, source);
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
    AddPropertyDefinition(*table, NearestGenerationCode, PropertyTypeInt32, QString(), 0, 3);
    AddPropertyDefinition(*table, FurthestGenerationCode, PropertyTypeInt32, QString(), 0, 3);
    AddPropertyDefinition(*table, OccurrencesCode, PropertyTypeInt64, QString(), PropertyFormatGrouped, 3);
    AddPropertyDefinition(*table, BloodCode, PropertyTypeFloat, QString(), PropertyFormatPercent1, 3);
    if (otherParent)
        AddPropertyDefinition(*table, ResultOtherParentCode, PropertyTypeInt32, otherParentHeading,
                              quint8(PropertyFormatRecordNumber + RecordTypeIndividual), 2);
    ComputePropertyLayout(*table);
    const int where = table->IndexOfCode(ResultWhereCode);
    const int nearest = table->IndexOfCode(NearestGenerationCode);
    const int furthest = table->IndexOfCode(FurthestGenerationCode);
    const int occurrences = table->IndexOfCode(OccurrencesCode);
    const int blood = table->IndexOfCode(BloodCode);
    const int other = table->IndexOfCode(ResultOtherParentCode);

    // The descendants the filter lets through, by position in the order. The records are read only for a
    // filter or the other parent: each lies far from the last.
    const RecordSelection& selection = parameters.selection;
    const bool readRecords = other >= 0 || selection.sex != 0 || selection.living != 0 ||
                             selection.parentalStatus != 0;
    CRecord* const* records = recordSet->RecordVector(RecordTypeIndividual).constData();
    const auto individualAt = [&](size_t k) {
        return static_cast<const CRecordIndividual*>(records[descendants.at(int(k))]);
    };
    constexpr size_t Ahead = 16;
    std::vector<qint32> kept;
    if (readRecords) {
        kept.reserve(size_t(descendants.size()));
        for (size_t k = 0; k < size_t(descendants.size()); ++k) {
            if ((k & PollMask) == 0 && !pacer.Poll(0))
                return;
            if (k + Ahead < size_t(descendants.size()))
                __builtin_prefetch(records[descendants.at(int(k + Ahead))]);
            if (RecordPassesSelection(*individualAt(k), selection))
                kept.push_back(qint32(k));
        }
    }
    const size_t count = readRecords ? kept.size() : size_t(descendants.size());
    const auto positionOf = [&](size_t row) { return readRecords ? size_t(kept[row]) : row; };

    QVector<qint32> ids(int(count), 0);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows(count));
    const CRecordPropertyWriter numberColumn(*table, 0);
    const CRecordPropertyWriter otherColumn(*table, other);
    const CRecordPropertyWriter nearestColumn(*table, nearest);
    const CRecordPropertyWriter furthestColumn(*table, furthest);
    const CRecordPropertyWriter bloodColumn(*table, blood);
    CWhereTextWriter writer;
    CSharedTexts texts;
    // The rows are bound a batch at a time and filled while their buffers are still in the cache.
    constexpr size_t Batch = 256;
    CRecordPropertyValues* batch[Batch];
    for (size_t first = 0; first < count; first += Batch) {
        if (!pacer.Poll(0))
            return;
        const size_t end = qMin(count, first + Batch);
        for (size_t row = first; row < end; ++row)
            batch[row - first] = &(*rows)[row];
        CRecordPropertyValues::AllocateMany(batch, int(end - first), table.data());
        for (size_t row = first; row < end; ++row) {
            if (row + Ahead < count)
                found.Prefetch(positionOf(row + Ahead));
            if (row + Ahead / 2 < count)
                __builtin_prefetch(found.Counts(positionOf(row + Ahead / 2)));
            const size_t at = positionOf(row);
            const DescendantSummary summary = SummariseLines(found, at);
            ids[int(row)] = descendants.at(int(at));
            CRecordPropertyValues& values = (*rows)[row];
            quint8* buffer = values.Buffer();
            numberColumn.SetInt32(buffer, qint32(row + 1));
            if (other >= 0) {
                const CRecordIndividual& individual = *individualAt(at);
                otherColumn.SetInt32(buffer, individual.SireNumber() == source ? individual.DamNumber()
                                                                               : individual.SireNumber());
            }
            SetPropertyString(values, where, texts.Text(writer.Write(found.First(at), found.Last(at), found.Counts(at))));
            nearestColumn.SetInt32(buffer, summary.nearest);
            furthestColumn.SetInt32(buffer, summary.furthest);
            SetPropertyInt64(values, occurrences, summary.occurrences);
            bloodColumn.SetFloat(buffer, float(summary.blood));
        }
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
    const std::optional<CRecordNumberList> children = ChildrenOf(*recordSet, sourceType, source);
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
    for (quint32 code : {NearestGenerationCode, FurthestGenerationCode}) {
        AddMergedColumns(*table, code, StatisticPartMinimum, PropertyTypeInt32, PropertyFormatGrouped, sourceType);
        AddMergedColumns(*table, code, StatisticPartMaximum, PropertyTypeInt32, PropertyFormatGrouped, sourceType);
    }
    for (quint32 extreme : {StatisticPartMinimum, StatisticPartMaximum})
        AddMergedColumns(*table, OccurrencesCode, extreme, PropertyTypeInt64, PropertyFormatGrouped, sourceType);
    AddPropertyDefinition(*table, OccurrencesCode | StatisticPartTotal, PropertyTypeInt64, QString(),
                          PropertyFormatGrouped, 3);
    AddMergedColumns(*table, BloodCode, StatisticPartMinimum, PropertyTypeFloat, PropertyFormatPercent1, sourceType);
    AddMergedColumns(*table, BloodCode, StatisticPartMaximum, PropertyTypeFloat, PropertyFormatPercent1, sourceType);
    ComputePropertyLayout(*table);
    const int total = table->IndexOfCode(OccurrencesCode | StatisticPartTotal);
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
        setInt(NearestGenerationCode | StatisticPartMinimum, a.nearestMinimum);
        setInt(NearestGenerationCode | StatisticPartMaximum, a.nearestMaximum);
        setInt(FurthestGenerationCode | StatisticPartMinimum, a.furthestMinimum);
        setInt(FurthestGenerationCode | StatisticPartMaximum, a.furthestMaximum);
        setInt(OccurrencesCode | StatisticPartMinimum, a.occurrencesMinimum);
        setInt(OccurrencesCode | StatisticPartMaximum, a.occurrencesMaximum);
        SetPropertyInt64(row, total, a.occurrencesTotal);
        const bool bloodSet = a.nearestMinimum.value > 0;
        SetMergedValues(row, *table, BloodCode | StatisticPartMinimum, float(a.bloodMinimum.value),
                        a.bloodMinimum.source, a.bloodMinimum.count, bloodSet);
        SetMergedValues(row, *table, BloodCode | StatisticPartMaximum, float(a.bloodMaximum.value),
                        a.bloodMaximum.source, a.bloodMaximum.count, bloodSet);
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
