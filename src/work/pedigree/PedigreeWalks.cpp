#include "PedigreeWalks.h"

#include "AncestorPathTable.h"
#include "CmnCountBits.h"
#include "CmnMappedArray.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WholePedigrees.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Iterations between two looks at the pacer (which itself looks at the clock only every few tens of ms).
constexpr unsigned PollMask = 255;

// Parents by record number, from the parents table when it is complete, else from the records; node n + 1
// stands for the pair being analysed. Numbers outside 1..n read as unknown.
class CParentsView
{
public:
    CParentsView(const CRecordSet& set, qint32 rootSire = 0, qint32 rootDam = 0)
        : recordSet(set), n(set.IndividualCount()), root{Valid(rootSire), Valid(rootDam)}
    {
        if (set.ParentsTable().size() == n + 1)
            table = set.ParentsTable().constData();
    }
    qint32 Count() const { return n; }
    // Starts loading r's parents, so that a later Of(r) does not wait on memory.
    void Prefetch(qint32 r) const
    {
        if (table && r >= 1 && r <= n)
            __builtin_prefetch(table + r);
    }
    qint32 Valid(qint32 r) const { return r >= 1 && r <= n ? r : 0; }
    CParentsEntry Of(qint32 r) const
    {
        if (r == n + 1)
            return root;
        if (r < 1 || r > n)
            return {};
        if (table)
            return {Valid(table[r].sire), Valid(table[r].dam)};
        const CRecordIndividual* individual = recordSet.IndividualRecord(r);
        return {Valid(individual->SireNumber()), Valid(individual->DamNumber())};
    }

private:
    const CRecordSet& recordSet;
    const CParentsEntry* table = nullptr;
    qint32 n = 0;
    CParentsEntry root;
};

} // namespace

CPathLayers::CPathLayers(size_t count)
    : current(count, 0), following(count, 0)
{
}

void CPathLayers::Resize(size_t count)
{
    Reset();
    current.resize(count, 0);
    following.resize(count, 0);
}

void CPathLayers::Reset()
{
    for (qint32 p : layer)
        current[size_t(p)] = 0;
    for (qint32 p : next)
        following[size_t(p)] = 0;
    layer.clear();
    next.clear();
}

void CPathLayers::Advance()
{
    for (qint32 p : layer)
        current[size_t(p)] = 0;
    current.swap(following);
    layer.swap(next);
    next.clear();
}

bool MeetInWalk(RecordPositionIndex& index, std::vector<qint32>& shallowest, qint32 limit, qint32 record,
                qint32 generation, bool* isNew)
{
    const qint32 position = index.FindOrInsert(record, isNew);
    if (*isNew) {
        shallowest.push_back(generation);
        return true;
    }
    if (limit < 0 || generation >= shallowest[size_t(position)])
        return false;
    shallowest[size_t(position)] = generation;
    return true;
}

bool CollectAncestors(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire, qint32 dam,
                      QVector<AncestorGenerationCounts>* paths, QVector<qint32>* ancestors,
                      RecordPositionIndex& recordMap)
{
    const CParentsView parents(recordSet);
    struct Item
    {
        qint32 record;
        qint32 generation;
    };
    std::vector<Item> stack;
    std::vector<qint32> order;
    // The shallowest generation each ancestor was walked from: deeper or equal meetings find nothing new.
    std::vector<qint32> shallowest;
    unsigned polls = 0;
    const qint32 starts[2] = {parents.Valid(sire), parents.Valid(dam)};
    for (qint32 start : starts) {
        if (start == 0)
            continue;
        stack.push_back({start, 1});
        while (!stack.empty()) {
            if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                return false;
            const Item item = stack.back();
            stack.pop_back();
            bool isNew = false;
            if (!MeetInWalk(recordMap, shallowest, limit, item.record, item.generation, &isNew))
                continue;
            if (isNew)
                order.push_back(item.record);
            if (limit >= 0 && item.generation >= limit)
                continue;
            const CParentsEntry pair = parents.Of(item.record);
            if (pair.dam)
                stack.push_back({pair.dam, item.generation + 1});
            if (pair.sire)
                stack.push_back({pair.sire, item.generation + 1});
        }
    }
    const qint32 count = qint32(order.size());
    if (ancestors) {
        ancestors->reserve(ancestors->size() + count);
        for (qint32 record : order)
            ancestors->append(record);
    }
    return !paths || CountAncestorPaths(recordSet, pacer, limit, sire, dam, order, recordMap, *paths);
}

AncestorSummary SummariseGenerationCounts(const AncestorGenerationCounts& counts)
{
    AncestorSummary summary;
    const auto add = [](AncestorSideSummary& side, qint32 generation, qint64 paths) {
        if (paths <= 0)
            return;
        side.firstGeneration = side.firstGeneration == 0 ? generation : qMin(side.firstGeneration, generation);
        side.lastGeneration = qMax(side.lastGeneration, generation);
        side.occurrences = SaturatingAdd(side.occurrences, paths);
        side.blood += double(paths) * PowerOfHalf(generation);
    };
    if (counts.firstGeneration <= 0)
        return summary;
    const qint32 last = qMin(counts.lastGeneration, qint32(counts.counts.size()) - 1);
    for (qint32 generation = counts.firstGeneration; generation <= last; ++generation) {
        const qint64 throughSire = counts.counts.at(generation).first;
        const qint64 throughDam = counts.counts.at(generation).second;
        add(summary.maternal, generation, throughDam);
        add(summary.paternal, generation, throughSire);
        add(summary.both, generation, SaturatingAdd(throughSire, throughDam));
    }
    return summary;
}

std::vector<qint32> ParentsFirstOrder(const std::vector<CParentsEntry>& parents)
{
    const size_t count = parents.size();
    std::vector<qint32> order;
    order.reserve(count);
    std::vector<quint8> state(count, 0); // 0 new, 1 its parents being placed, 2 placed
    std::vector<qint32> stack;
    for (size_t start = 0; start < count; ++start) {
        if (state[start])
            continue;
        stack.push_back(qint32(start));
        while (!stack.empty()) {
            const qint32 top = stack.back();
            if (state[size_t(top)] == 0) {
                state[size_t(top)] = 1;
                // Dam pushed first, so that the sire's line is placed first; a parent being placed would be a loop.
                for (qint32 parent : {parents[size_t(top)].dam, parents[size_t(top)].sire}) {
                    if (parent >= 0 && size_t(parent) < count && state[size_t(parent)] == 0)
                        stack.push_back(parent);
                }
                continue;
            }
            stack.pop_back();
            if (state[size_t(top)] == 1) {
                state[size_t(top)] = 2;
                order.push_back(top);
            }
        }
    }
    return order;
}

bool TranslateParentsToLocal(CParentsEntry* pairs, qint32 count, CWorkProgressPacer& pacer,
                             const RecordPositionIndex& recordMap)
{
    for (qint32 i = 1; i <= count; ++i) {
        if ((i % 1000) == 0 && !pacer.Poll(0))
            return false;
        CParentsEntry& pair = pairs[i];
        if (pair.sire)
            pair.sire = recordMap.Find(pair.sire);
        if (pair.dam)
            pair.dam = recordMap.Find(pair.dam);
    }
    return true;
}

bool BuildLocalParentPairs(const CRecordSet& recordSet, CLocalPedigree& pedigree, CWorkProgressPacer& pacer,
                           bool restrict, RecordPositionIndex& recordMap, const QVector<qint32>& extraSires,
                           const QVector<qint32>& extraDams)
{
    const CParentsView view(recordSet);
    const qint32 members = pedigree.Count();
    pedigree.parents.resize(members + 1);
    pedigree.parents[0] = CParentsEntry();
    for (qint32 i = 1; i <= members; ++i)
        pedigree.parents[i] = view.Of(pedigree.members.at(i));
    for (qint32 dam : extraDams) {
        for (qint32 sire : extraSires) {
            pedigree.members.append(0);
            pedigree.inputPosition.append(-1);
            pedigree.parents.append(CParentsEntry{view.Valid(sire), view.Valid(dam)});
        }
    }
    recordMap.Clear();
    recordMap.Insert(0);
    for (qint32 i = 1; i <= members; ++i)
        recordMap.Insert(pedigree.members.at(i));
    const qint32 count = pedigree.Count();
    if (!TranslateParentsToLocal(pedigree.parents.data(), count, pacer, recordMap))
        return false;
    for (qint32 i = 1; i <= count; ++i) {
        CParentsEntry& pair = pedigree.parents[i];
        if (restrict && (pair.sire < 0 || pair.dam < 0))
            pair = CParentsEntry();
        pair.sire = qMax(pair.sire, 0);
        pair.dam = qMax(pair.dam, 0);
    }
    return true;
}

bool BuildLocalPedigree(const CRecordSet& recordSet, CLocalPedigree& pedigree, CWorkProgressPacer& pacer,
                        const QVector<qint32>& records, bool restrict, RecordPositionIndex& recordMap,
                        const QVector<qint32>& extraSires, const QVector<qint32>& extraDams)
{
    const qint32 count = records.size();
    std::vector<QPair<qint32, qint32>> sorted(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i)
        sorted[size_t(i)] = qMakePair(records.at(i), i);
    std::sort(sorted.begin(), sorted.end());
    if (!recordSet.ParentsBeforeOffspring()) {
        // Ascending numbers do not put parents first here: order the members by their links instead.
        const CParentsView view(recordSet);
        recordMap.Clear();
        for (const auto& entry : sorted)
            recordMap.Insert(entry.first);
        std::vector<CParentsEntry> links(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i) {
            const CParentsEntry pair = view.Of(sorted[size_t(i)].first);
            links[size_t(i)] = {pair.sire ? recordMap.Find(pair.sire) : -1, pair.dam ? recordMap.Find(pair.dam) : -1};
        }
        const std::vector<qint32> order = ParentsFirstOrder(links);
        std::vector<QPair<qint32, qint32>> reordered(static_cast<size_t>(count));
        for (qint32 i = 0; i < count; ++i)
            reordered[size_t(i)] = sorted[size_t(order[size_t(i)])];
        sorted.swap(reordered);
    }
    pedigree.members.resize(count + 1);
    pedigree.inputPosition.resize(count + 1);
    pedigree.members[0] = 0;
    pedigree.inputPosition[0] = -1;
    for (qint32 i = 0; i < count; ++i) {
        pedigree.members[i + 1] = sorted[size_t(i)].first;
        pedigree.inputPosition[i + 1] = sorted[size_t(i)].second;
    }
    return BuildLocalParentPairs(recordSet, pedigree, pacer, restrict, recordMap, extraSires, extraDams);
}

namespace {

// A record met by the pedigree analysis walk, at its shallowest generation, with the values within the
// generations the limit leaves above it there (its budget): the height of its pedigree, the distance to the
// nearest record lacking a parent, whether the limit cut a known parent, and the number of ancestor paths.
struct CWalkNode
{
    // Written when the record is met; the rest when it is walked.
    qint32 record = 0;
    qint32 generation = 0;
    // Links to it from walked records not yet ordered (see the ordering pass).
    qint32 children = 0;
    // Its parents' record numbers, and their positions among the nodes (-1 none): every link between walked
    // records, also those of the records at the limit.
    CParentsEntry parents;
    CParentsEntry links{-1, -1};
    qint32 height = 0;
    qint32 missing = -1;
    qint32 entry = -1;
    qint64 paths = 0;
    bool cut = false;
};

// The positions of the walked records, in a table small enough to stay in the fastest caches: looking them
// up in an array over all the records' numbers would miss the caches for nearly every record met. A walk over
// a deep pedigree grows it to a megabyte: each larger table lies after the one before in the same mapping (all
// of them within twice the last one's size), whose room reads as empty until written and whose slots are
// emptied again as they are left, so that the tables of the next walks start at its beginning, on memory that
// is already the thread's.
class CWalkIndex
{
public:
    // Forgets every record; only the slots used are cleared (the whole table when they were too many to list).
    // The table keeps its size, unless a deep pedigree made it too large for the caches.
    void Reset()
    {
        if (count > used.size()) {
            std::fill(tableAt, tableAt + size, Slot{0, 0});
        } else {
            for (quint32 slot : used)
                tableAt[slot] = Slot{0, 0};
        }
        used.clear();
        count = 0;
        if (size == 0 || size > MaxKeptSize)
            size = InitialSize;
        table.Reserve(size);
        tableAt = &table[0];
    }
    // The room taken, which is kept for the next walks.
    size_t Bytes() const { return table.Capacity() * sizeof(Slot); }
    // The position of a record (1..n), -1 when absent.
    qint32 Find(qint32 record) const
    {
        for (size_t slot = Home(record);; slot = (slot + 1) & (size - 1)) {
            if (tableAt[slot].record == record)
                return tableAt[slot].position;
            if (tableAt[slot].record == 0)
                return -1;
        }
    }
    // The position of a record, given the next position when it was absent (inserted set).
    qint32 FindOrInsert(qint32 record, qint32 next, bool* inserted)
    {
        size_t slot = Home(record);
        for (; tableAt[slot].record != 0; slot = (slot + 1) & (size - 1)) {
            if (tableAt[slot].record == record) {
                *inserted = false;
                return tableAt[slot].position;
            }
        }
        *inserted = true;
        tableAt[slot] = {record, next};
        List(slot);
        if (2 * ++count > size)
            Grow();
        return next;
    }

private:
    static constexpr size_t InitialSize = 1024;
    static constexpr size_t MaxKeptSize = 1 << 16;
    // Beyond so many records, emptying the whole table costs little beside the walk that filled it, where
    // listing every slot would write fresh memory for a deep pedigree.
    static constexpr size_t MaxListed = 4096;
    // Record 0: empty, as fresh room reads.
    struct Slot
    {
        qint32 record;
        qint32 position;
    };
    size_t Home(qint32 record) const
    {
        return size_t((quint32(record) * 0x9E3779B1u) >> 7) & (size - 1);
    }
    // Into a table twice the size, right after this one. Out of memory it throws before changing anything.
    void Grow()
    {
        const size_t oldStart = size_t(tableAt - &table[0]);
        const size_t oldSize = size;
        const size_t start = oldStart + oldSize;
        table.Reserve(start + 2 * oldSize);
        size = 2 * oldSize;
        Slot* const old = &table[oldStart];
        tableAt = &table[start];
        used.clear();
        for (size_t k = 0; k < oldSize; ++k) {
            const Slot entry = old[k];
            if (entry.record == 0)
                continue;
            old[k] = Slot{0, 0};
            size_t slot = Home(entry.record);
            while (tableAt[slot].record != 0)
                slot = (slot + 1) & (size - 1);
            tableAt[slot] = entry;
            List(slot);
        }
    }
    void List(size_t slot)
    {
        if (used.size() < MaxListed)
            used.push_back(quint32(slot));
    }

    CmnMappedArray<Slot> table;
    Slot* tableAt = nullptr;
    // The slots of the present table, a power of two.
    size_t size = 0;
    // The records in it, and the slots of the first ones.
    size_t count = 0;
    std::vector<quint32> used;
};

constexpr qint32 NoLimit = std::numeric_limits<qint32>::max();
constexpr size_t PrefetchAhead = 12;

// See SetWalkInbreedingWay.
EWalkInbreedingWay forcedWalkWay = EWalkInbreedingWay::Cheaper;
EWalkInbreedingWay* takenWalkWay = nullptr;

// Both counts saturated as SaturatingAdd leaves them, so is their product.
qint64 SaturatingProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? PathCountMax : product;
}

// Sires whose columns of the relationship matrix ColumnInbreeding works out side by side, and the largest local
// pedigree it takes (its rows then fill 2 MB).
constexpr int ColumnLanes = 32;
constexpr size_t MaxColumnPositions = size_t(1) << 13;
// Sums of powers of 1/2 over paths of at most so many generations are exact in a double, in any order: each is a
// multiple of 2^-47 below 48 (at most one per generation), so it needs fewer than 53 bits.
constexpr qint32 MaxExactPathLength = 47;

struct alignas(16) CColumnRow
{
    double lane[ColumnLanes];
};

// Clears a row by plain vector stores: the string instruction that a zeroing of its size compiles to costs more than
// the row's arithmetic.
void ClearRow(CColumnRow& row)
{
    for (int lane = 0; lane < ColumnLanes; lane += 2) {
        row.lane[lane] = 0.0;
        row.lane[lane + 1] = 0.0;
    }
}

// An offspring whose F a batch of ColumnInbreeding takes from its dam's row, in the lane of its sire.
struct CMateLink
{
    qint32 record;
    qint32 lane;
    qint32 next;
};

// A position of SireBySireInbreeding: its parents' positions (0 unknown), and the sire's gametic contribution to it
// or its value in the sire's column.
struct alignas(16) CColumnPosition
{
    CParentsEntry parents;
    double value;
};

// The positions modulo 512 of a record's ancestors and its own, a bit each (see SireBySireInbreeding).
struct alignas(64) CAncestorBits
{
    static constexpr int Words = 8;
    quint64 word[Words];
};

// The walk's work arrays, kept by each thread from one walk to the next: a million-animal herdbook has
// hundreds of thousands of small walks, whose allocations would otherwise cost as much as some of the walk
// (arrays of more than 128 KB even come fresh from the kernel each time, zeroed page by page). What a walk
// of a large pedigree grew is given back after it.
struct CWalkScratch
{
    CmnMappedArray<CWalkNode> nodes;
    CWalkIndex index;
    std::vector<qint32> order;
    std::vector<qint32> countStack;
    std::vector<CParentsEntry> local;
    std::vector<double> F;
    std::vector<quint8> given;
    std::vector<quint8> sides;
    std::vector<qint32> place;
    std::vector<quint64> keys;
    std::vector<double> D;
    std::vector<double> carried;
    std::vector<quint64> reached;
    // ColumnInbreeding's arrays, the rows left at any values.
    std::vector<CColumnRow> rows;
    std::vector<qint32> firstOffspring;
    std::vector<qint32> offspring;
    std::vector<qint32> offspringDams; // the dam of each of offspring
    std::vector<qint32> taken;
    std::vector<qint32> backwardStamp;
    std::vector<qint32> mateStamp;
    std::vector<qint32> mateHead;
    std::vector<CMateLink> mateLinks;
    // SireBySireInbreeding's positions, the words of its bitmap that hold marks, and each position's oldest ancestor
    // and the bits of its ancestors' positions modulo 512 (see there).
    std::vector<CColumnPosition> positions;
    std::vector<quint64> markedWords;
    std::vector<qint32> oldestAncestor;
    std::vector<CAncestorBits> ancestorBits;
    // The inbreeding pass's arrays.
    std::vector<quint64> arena;
    CPathLayers layers;
    // The ancestors a caller wants, as found (see SummariseWanted).
    struct CFound
    {
        qint32 record;
        qint32 generation;
        qint32 ancestors;
    };
    std::vector<CFound> found;
    // AnalyseByWholeValues' records met, in the order met, their marks by record number (all clear between its
    // walks), the marks before each word of them, and each record's height within the limit (then PutInWalkOrder's
    // counts of offspring).
    struct CMet
    {
        qint32 record;
        qint32 generation;
        CParentsEntry parents;
    };
    std::vector<CMet> met;
    std::vector<quint64> metMarks;
    std::vector<qint32> marksBefore;
    std::vector<qint32> heights;
    // The walk whose F it computes, and its entries and links put in the walk's order (see PutInWalkOrder): kept
    // here, so that a caller that keeps only the pair's arrays does not have large ones made afresh for each walk.
    CPedigreeAnalysis walked;
    std::vector<CPedigreeWalkEntry> walkEntries;
    std::vector<CParentsEntry> walkLinks;

    void Trim()
    {
        // The arrays of a walk of up to 100,000 records are kept: a deep herdbook under a limit has hundreds of
        // thousands of walks of tens of thousands of records each, which would otherwise each map, and have the
        // kernel zero, megabytes afresh. Its nodes, and its index, take a few huge pages, which the next walks use.
        constexpr size_t Kept = 100000;
        constexpr size_t KeptBytes = size_t(8) << 20;
        if (nodes.Capacity() * sizeof(CWalkNode) > KeptBytes || index.Bytes() > KeptBytes || order.capacity() > Kept ||
            carried.capacity() > 2 * Kept || positions.capacity() > Kept ||
            arena.capacity() > 4 * Kept || found.capacity() > Kept || met.capacity() > Kept ||
            walked.entries.capacity() > Kept || walkEntries.capacity() > Kept ||
            rows.capacity() > MaxColumnPositions + 3)
            *this = CWalkScratch();
    }
};

thread_local CWalkScratch walkScratch;

// The inbreeding of the local records not given, in a pedigree over positions 1..count whose parents come
// first: the pair and the records whose pedigree the limit cut, a few near the pair (a record whose pedigree
// was not cut has all its ancestors here, with their full-depth values). Each is half the relationship of its
// parents, a(s, d) = sum over their common ancestors k of T(s, k) T(d, k) D(k), where T holds the gametic
// contributions along every path: both parents' contributions are carried up together, from the highest
// position down, so that every ancestor is taken after all its descendants among them. The cost is about the
// size of the parents' pedigrees, where a pass over the whole local pedigree per sire cost several times as
// much. The positions reached are marked in a bitmap and taken highest first, word by word: a sweep over every
// position met about as many empty ones as reached ones, each a mispredicted branch.
bool TraceCutInbreeding(const std::vector<CParentsEntry>& local, const std::vector<quint8>& given,
                        std::vector<double>& F, CWorkProgressPacer& pacer)
{
    const size_t count = local.size() - 1;
    std::vector<double>& D = walkScratch.D;
    std::vector<double>& carried = walkScratch.carried;
    std::vector<quint64>& reached = walkScratch.reached;
    // Every D is written before it is read (ancestors come first); a trace leaves the contributions it carried and
    // its marks cleared, so that only what the last walk did not reach needs clearing.
    D.resize(count + 1);
    carried.resize(2 * (count + 1), 0.0);
    reached.resize(count / 64 + 1, 0);
    const auto mark = [&reached](size_t k) { reached[k / 64] |= quint64(1) << (k % 64); };
    F[0] = -1.0; // an unknown parent: D = 1/2 - (F(sire) + F(dam)) / 4 then counts it as the formula wants
    unsigned polls = 0;
    for (size_t i = 1; i <= count; ++i) {
        const CParentsEntry pair = local[i];
        if (!given[i]) {
            double a = 0.0;
            if (pair.sire > 0 && pair.dam > 0) {
                if ((polls++ & 15) == 0 && !pacer.Poll(0))
                    return false;
                carried[2 * size_t(pair.sire)] = 1.0;
                carried[2 * size_t(pair.dam) + 1] = 1.0;
                mark(size_t(pair.sire));
                mark(size_t(pair.dam));
                // Parents come first, so every contribution to a position is in before it is taken, and the
                // positions a word's bits lead to are in it (read again) or below.
                size_t lowest = size_t(qMin(pair.sire, pair.dam)) / 64;
                for (size_t w = size_t(qMax(pair.sire, pair.dam)) / 64 + 1; w-- > lowest;) {
                    while (reached[w] != 0) {
                        const size_t k = 64 * w + 63 - size_t(__builtin_clzll(reached[w]));
                        reached[w] &= ~(quint64(1) << (k % 64));
                        const double sire = carried[2 * k];
                        const double dam = carried[2 * k + 1];
                        carried[2 * k] = carried[2 * k + 1] = 0.0;
                        a += sire * dam * D[k];
                        const CParentsEntry above = local[k];
                        for (qint32 parent : {above.sire, above.dam}) {
                            if (parent > 0) {
                                carried[2 * size_t(parent)] += 0.5 * sire;
                                carried[2 * size_t(parent) + 1] += 0.5 * dam;
                                mark(size_t(parent));
                                lowest = qMin(lowest, size_t(parent) / 64);
                            }
                        }
                    }
                }
            }
            F[i] = 0.5 * a;
        }
        D[i] = 0.5 - 0.25 * (F[size_t(pair.sire)] + F[size_t(pair.dam)]);
    }
    return true;
}

// The number of generations of the longest line of descent among the entries (links parents first, -1 none).
qint32 LongestLine(const std::vector<CParentsEntry>& links, std::vector<qint32>& heights)
{
    heights.resize(links.size());
    qint32 longest = 0;
    for (size_t e = 0; e < links.size(); ++e) {
        const CParentsEntry link = links[e];
        const qint32 height = qMax(link.sire >= 0 ? heights[size_t(link.sire)] + 1 : 0,
                                   link.dam >= 0 ? heights[size_t(link.dam)] + 1 : 0);
        heights[e] = height;
        longest = qMax(longest, height);
    }
    return longest;
}

// The local records not given whose F is to be worked out, grouped by sire (a counting sort) in the scratch's
// firstOffspring and offspring, with their dams beside them in offspringDams: sire k's are
// offspring[first[k]..first[k + 1]). The others not given, lacking a parent, get F 0.
void GroupOffspringBySire(const std::vector<CParentsEntry>& local, const std::vector<quint8>& given,
                          std::vector<double>& F)
{
    const qint32 count = qint32(local.size()) - 1;
    const bool withGiven = !given.empty();
    std::vector<qint32>& first = walkScratch.firstOffspring;
    first.assign(size_t(count) + 2, 0);
    const auto wanted = [&](qint32 i) { return !(withGiven && given[size_t(i)]); };
    for (qint32 i = 1; i <= count; ++i) {
        if (!wanted(i))
            continue;
        if (local[size_t(i)].sire && local[size_t(i)].dam)
            ++first[size_t(local[size_t(i)].sire)];
        else
            F[size_t(i)] = 0.0;
    }
    for (qint32 k = 1; k <= count + 1; ++k)
        first[size_t(k)] += first[size_t(k) - 1];
    std::vector<qint32>& offspring = walkScratch.offspring;
    std::vector<qint32>& dams = walkScratch.offspringDams;
    offspring.resize(size_t(first[size_t(count) + 1]) + 1);
    dams.resize(offspring.size());
    dams.back() = 0;
    for (qint32 i = count; i >= 1; --i) {
        if (wanted(i) && local[size_t(i)].sire && local[size_t(i)].dam) {
            const size_t g = size_t(--first[size_t(local[size_t(i)].sire)]);
            offspring[g] = i;
            dams[g] = local[size_t(i)].dam;
        }
    }
}

// The inbreeding of the local records not given (0 for one lacking a parent), in a pedigree over positions
// 1..count whose parents come first, with no line of descent longer than MaxExactPathLength: bit for bit that of
// ComputeAllInbreeding, at a fraction of its cost for the walk of a deep pedigree, where the F of most common
// ancestors of the pair are wanted. Both work out each sire's column of the relationship matrix, a(k, sire) =
// (T D T')(k, sire): backward, the sire's gametic contributions T(sire, j) up its pedigree; forward, a(k, sire) =
// T(sire, k) D(k) + (a(sire of k, sire) + a(dam of k, sire)) / 2 over its mates' pedigrees. The contributions are
// exact (see MaxExactPathLength), so that the order of their sums does not matter, and every forward value follows
// the same formula from the same values. Here the sires go ColumnLanes side by side in position order, and D is
// applied in the forward pass, in increasing position, where the F of any parent among the batch's ancestors is
// known already (its dam comes before it): a batch never waits for another, and the set-up over the whole pedigree
// and the walks from each mate are spared. The rows of records outside a batch's sires' pedigrees hold values left
// from earlier batches, all finite and not negative, which the forward pass multiplies by 0. False when the pacer
// stopped it.
bool ColumnInbreeding(const std::vector<CParentsEntry>& local, const std::vector<quint8>& given,
                      std::vector<double>& F, CWorkProgressPacer& pacer)
{
    CWalkScratch& scratch = walkScratch;
    const qint32 count = qint32(local.size()) - 1;
    // Rows count + 1 (where unknown parents' shares go in the backward pass) and count + 2 (zeros).
    const qint32 sink = count + 1;
    const qint32 zero = count + 2;
    scratch.rows.resize(size_t(count) + 3);
    CColumnRow* const rows = scratch.rows.data();
    ClearRow(rows[sink]);
    ClearRow(rows[zero]);
    std::vector<double>& D = scratch.D;
    D.assign(size_t(count) + 1, -1.0); // worked out when first needed, once the parents' F are known
    std::vector<quint64>& reached = scratch.reached;
    reached.assign(size_t(count) / 64 + 1, 0); // each pass over it leaves it cleared
    quint64* const bits = reached.data();
    const auto mark = [bits](qint32 k) { bits[k >> 6] |= quint64(1) << (k & 63); };
    scratch.backwardStamp.assign(size_t(count) + 1, 0);
    scratch.mateStamp.assign(size_t(count) + 1, 0);
    scratch.mateHead.resize(size_t(count) + 1);
    scratch.taken.resize(size_t(count) + 1);
    qint32* const backwardStamp = scratch.backwardStamp.data();
    qint32* const mateStamp = scratch.mateStamp.data();
    qint32* const mateHead = scratch.mateHead.data();
    qint32* const taken = scratch.taken.data();
    std::vector<CMateLink>& mateLinks = scratch.mateLinks;
    F[0] = -1.0; // an unknown parent: D = 1/2 - (F(sire) + F(dam)) / 4 then counts it as the formula wants

    GroupOffspringBySire(local, given, F);
    const std::vector<qint32>& first = scratch.firstOffspring;
    const std::vector<qint32>& offspring = scratch.offspring;
    const std::vector<qint32>& dams = scratch.offspringDams;

    qint32 stamp = 0;
    for (qint32 nextSire = 1;;) {
        qint32 batch[ColumnLanes];
        int lanes = 0;
        for (; nextSire <= count && lanes < ColumnLanes; ++nextSire) {
            if (first[size_t(nextSire)] != first[size_t(nextSire) + 1])
                batch[lanes++] = nextSire;
        }
        if (lanes == 0)
            return true;
        if (!pacer.Poll(0))
            return false;
        ++stamp;
        // Backward over the union of the sires' pedigrees, highest position first, so that every record comes
        // after all its descendants among them; a record's row is cleared when it is first reached.
        const auto reach = [&](qint32 k) {
            if (backwardStamp[k] != stamp) {
                backwardStamp[k] = stamp;
                ClearRow(rows[k]);
                mark(k);
            }
        };
        for (int lane = 0; lane < lanes; ++lane) {
            reach(batch[lane]);
            rows[batch[lane]].lane[lane] = 1.0;
        }
        qint32 lowest = batch[0];
        for (qint32 w = batch[lanes - 1] >> 6; w >= (lowest >> 6); --w) {
            while (bits[w]) {
                const int bit = 63 - __builtin_clzll(bits[w]);
                bits[w] &= ~(quint64(1) << bit);
                const qint32 j = (w << 6) | bit;
                const CParentsEntry pair = local[size_t(j)];
                const qint32 sire = pair.sire ? pair.sire : sink;
                const qint32 dam = pair.dam ? pair.dam : sink;
                for (qint32 parent : {pair.sire, pair.dam}) {
                    if (parent) {
                        reach(parent);
                        lowest = qMin(lowest, parent);
                    }
                }
                const CColumnRow& row = rows[j];
                CColumnRow& sireRow = rows[sire];
                CColumnRow& damRow = rows[dam];
                for (int lane = 0; lane < ColumnLanes; ++lane) {
                    const double half = 0.5 * row.lane[lane];
                    sireRow.lane[lane] += half;
                    damRow.lane[lane] += half;
                }
            }
        }

        // The mates' pedigrees from the lowest position up: below it every value is 0. An offspring whose dam lies
        // there gets F 0 at once; the others when their dam's row is done.
        qint32 top = 0;
        for (int lane = 0; lane < lanes; ++lane) {
            for (qint32 g = first[size_t(batch[lane])]; g < first[size_t(batch[lane]) + 1]; ++g) {
                const qint32 i = offspring[size_t(g)];
                const qint32 mate = dams[size_t(g)];
                if (mate < lowest) {
                    F[size_t(i)] = 0.0;
                    continue;
                }
                if (mateStamp[mate] != stamp) {
                    mateStamp[mate] = stamp;
                    mateHead[mate] = -1;
                }
                mateLinks.push_back({i, lane, mateHead[mate]});
                mateHead[mate] = qint32(mateLinks.size()) - 1;
                mark(mate);
                top = qMax(top, mate);
            }
        }
        qint32 reachedCount = 0;
        for (qint32 w = top >> 6; w >= (lowest >> 6); --w) {
            while (bits[w]) {
                const int bit = 63 - __builtin_clzll(bits[w]);
                bits[w] &= ~(quint64(1) << bit);
                const qint32 k = (w << 6) | bit;
                taken[reachedCount++] = k;
                for (qint32 parent : {local[size_t(k)].sire, local[size_t(k)].dam}) {
                    if (parent >= lowest)
                        mark(parent);
                }
            }
        }
        // Forward, parents first. A record outside the sires' pedigrees has no backward value: D 0 stands for it.
        for (qint32 c = reachedCount; c-- > 0;) {
            const qint32 k = taken[c];
            const CParentsEntry pair = local[size_t(k)];
            CColumnRow& row = rows[k];
            double d = 0.0;
            if (backwardStamp[k] == stamp) {
                if (D[size_t(k)] < 0.0)
                    D[size_t(k)] = 0.5 - 0.25 * (F[size_t(pair.sire)] + F[size_t(pair.dam)]);
                d = D[size_t(k)];
            }
            const CColumnRow& sireRow = rows[pair.sire >= lowest ? pair.sire : zero];
            const CColumnRow& damRow = rows[pair.dam >= lowest ? pair.dam : zero];
            for (int lane = 0; lane < ColumnLanes; ++lane)
                row.lane[lane] = row.lane[lane] * d + 0.5 * (sireRow.lane[lane] + damRow.lane[lane]);
            if (mateStamp[k] == stamp) {
                for (qint32 link = mateHead[k]; link >= 0; link = mateLinks[size_t(link)].next)
                    F[size_t(mateLinks[size_t(link)].record)] = 0.5 * row.lane[mateLinks[size_t(link)].lane];
            }
        }
        mateLinks.clear();
    }
}

// Whether the sires of the entries whose F is worked out (computed(e) true; links parents first, -1 none) have
// pedigrees small beside the whole walk, as under a limit in a wide herdbook, judged from the sires of a sample of
// those entries, each pedigree counted only up to a cap: there each sire's column costs little alone, where side by
// side most lanes would work on zeros; in a closed line every sire's pedigree spans most of the walk.
template <class Computed>
bool SmallSirePedigrees(const std::vector<CParentsEntry>& links, const Computed& computed)
{
    constexpr size_t Samples = 32;
    const size_t count = links.size();
    const size_t small = count / 64;
    const size_t cap = count / 16;
    std::vector<quint64>& marks = walkScratch.reached;
    marks.assign(count / 64 + 1, 0);
    std::vector<qint32>& stack = walkScratch.countStack;
    std::vector<qint32>& met = walkScratch.taken;
    size_t sampled = 0;
    size_t total = 0;
    const auto meet = [&](qint32 e) {
        if (e < 0)
            return;
        quint64& word = marks[size_t(e) / 64];
        const quint64 bit = quint64(1) << (e % 64);
        if (!(word & bit)) {
            word |= bit;
            met.push_back(e);
            stack.push_back(e);
        }
    };
    const size_t step = qMax<size_t>(1, count / Samples);
    for (size_t e = step / 2; e < count; e += step) {
        if (!computed(e) || links[e].sire < 0 || links[e].dam < 0)
            continue;
        ++sampled;
        met.clear();
        stack.clear();
        meet(links[e].sire);
        while (!stack.empty() && met.size() < cap) {
            const CParentsEntry above = links[size_t(stack.back())];
            stack.pop_back();
            meet(above.sire);
            meet(above.dam);
        }
        total += met.size();
        for (qint32 k : met)
            marks[size_t(k) / 64] = 0;
    }
    return sampled > 0 && total <= sampled * small;
}

// The inbreeding of the local records not given (0 for one lacking a parent), in a pedigree over positions
// 1..count whose parents come first, with no line of descent longer than MaxExactPathLength: bit for bit that of
// ComputeAllInbreeding, as ColumnInbreeding is (see there why), for a large walk whose sires have small pedigrees
// within it, as under a limit in a wide herdbook: there the sires side by side share few ancestors, so that most
// of each lane's arithmetic is on zeros and the rows of a batch lie scattered over far more memory than the caches
// hold. Each sire's column is worked out alone, over its own pedigree and its mates' only, in arrays of one value
// per position; the positions reached are marked in a bitmap, with a bit per word that holds marks, and taken
// highest first. False when the pacer stopped it.
bool SireBySireInbreeding(const std::vector<CParentsEntry>& local, const std::vector<quint8>& given,
                          std::vector<double>& F, CWorkProgressPacer& pacer)
{
    CWalkScratch& scratch = walkScratch;
    const qint32 count = qint32(local.size()) - 1;
    GroupOffspringBySire(local, given, F);
    const std::vector<qint32>& first = scratch.firstOffspring;
    const std::vector<qint32>& offspring = scratch.offspring;
    const qint32* const dams = scratch.offspringDams.data();
    const qint32 lastGroup = qint32(offspring.size()) - 1;
    constexpr qint32 DamsAhead = 16;
    // What a position's visit reads and writes lies in one of them, but for its D.
    scratch.positions.resize(size_t(count) + 1);
    CColumnPosition* const at = scratch.positions.data();
    // A record's ancestors lie between its oldest ancestor's position and its own, and their positions modulo 512 are
    // among its bits: two records whose stretches or bits do not meet share no ancestor. With positions line by
    // line (see PlaceLineByLine), most of the records whose F a deep walk wants prove unrelated to their mates so, at
    // the cost of a pass; their F is 0, the bits that the columns would have given.
    scratch.oldestAncestor.resize(size_t(count) + 1);
    scratch.ancestorBits.resize(size_t(count) + 1);
    qint32* const oldest = scratch.oldestAncestor.data();
    CAncestorBits* const ancestorBits = scratch.ancestorBits.data();
    oldest[0] = count + 1;
    ancestorBits[0] = CAncestorBits{};
    at[0].parents = local[0];
    for (qint32 k = 1; k <= count; ++k) {
        const CParentsEntry pair = local[size_t(k)];
        at[k].parents = pair;
        oldest[k] = qMin(k, qMin(oldest[pair.sire], oldest[pair.dam]));
        const CAncestorBits fromSire = ancestorBits[pair.sire];
        const CAncestorBits fromDam = ancestorBits[pair.dam];
        CAncestorBits& own = ancestorBits[k];
        for (int w = 0; w < CAncestorBits::Words; ++w)
            own.word[w] = fromSire.word[w] | fromDam.word[w];
        own.word[(k >> 6) & (CAncestorBits::Words - 1)] |= quint64(1) << (k & 63);
    }
    const auto mayBeRelated = [oldest, ancestorBits](qint32 a, qint32 b) {
        const CAncestorBits& x = ancestorBits[a];
        const CAncestorBits& y = ancestorBits[b];
        quint64 common = 0;
        for (int w = 0; w < CAncestorBits::Words; ++w)
            common |= x.word[w] & y.word[w];
        return oldest[a] <= b && oldest[b] <= a && common != 0;
    };
    std::vector<double>& D = scratch.D;
    D.assign(size_t(count) + 1, -1.0); // worked out when first needed, once the parents' F are known
    // Bitmaps, each left cleared by the passes over it: the positions reached and not yet taken, with a bit per word
    // that holds marks; the present sire's pedigree; its mates.
    const size_t words = size_t(count) / 64 + 1;
    scratch.reached.assign(3 * words, 0);
    scratch.markedWords.assign(size_t(count) / 4096 + 1, 0);
    quint64* const bits = scratch.reached.data();
    quint64* const inPedigree = bits + words;
    quint64* const isMate = inPedigree + words;
    quint64* const groups = scratch.markedWords.data();
    const auto test = [](const quint64* map, qint32 k) { return (map[k >> 6] >> (k & 63)) & 1; };
    const auto set = [](quint64* map, qint32 k) { map[k >> 6] |= quint64(1) << (k & 63); };
    // A position is marked when first reached, mostly well before it is taken: what it reads then is asked for at
    // once (without waiting for it).
    double* const Ds = D.data();
    // Marks k where yes, without a branch that the walks could not predict.
    const auto mark = [&](qint32 k, bool yes = true) {
        const quint64 one = quint64(yes);
        bits[k >> 6] |= one << (k & 63);
        groups[k >> 12] |= one << ((k >> 6) & 63);
        __builtin_prefetch(at + k);
        __builtin_prefetch(Ds + k);
    };
    // Takes the marked positions from the highest down to the lowest given (which the visits may lower), clearing
    // their marks; a visit marks only positions below the one visited.
    const auto takeDescending = [bits, groups](qint32 highest, const qint32& lowest, const auto& visit) {
        for (qint32 group = highest >> 12; group >= (lowest >> 12); --group) {
            while (groups[group]) {
                const qint32 w = (group << 6) | (63 - __builtin_clzll(groups[group]));
                while (bits[w]) {
                    const int bit = 63 - __builtin_clzll(bits[w]);
                    bits[w] &= ~(quint64(1) << bit);
                    visit((w << 6) | bit);
                }
                groups[group] &= ~(quint64(1) << (w & 63));
            }
        }
    };
    scratch.mateHead.resize(size_t(count) + 1);
    scratch.taken.resize(size_t(count) + 1);
    qint32* const mateHead = scratch.mateHead.data();
    qint32* const taken = scratch.taken.data();
    // The sire whose mates' pedigrees hold a record, and the sire whose pedigree the look for a shared record met it.
    scratch.mateStamp.assign(size_t(count) + 1, 0);
    scratch.backwardStamp.assign(size_t(count) + 1, 0);
    qint32* const inMates = scratch.mateStamp.data();
    qint32* const met = scratch.backwardStamp.data();
    std::vector<qint32>& stack = scratch.countStack;
    // Whether the sire's pedigree holds a record of its mates', the lowest of which is given: depth first, in any
    // order, as only a record at or above that one can be.
    const auto sharesRecord = [&](qint32 sire, qint32 matesLowest) {
        met[sire] = sire;
        stack.assign(1, sire);
        while (!stack.empty()) {
            const qint32 k = stack.back();
            stack.pop_back();
            if (inMates[k] == sire)
                return true;
            for (qint32 parent : {at[k].parents.sire, at[k].parents.dam}) {
                if (parent >= matesLowest && met[parent] != sire) {
                    met[parent] = sire;
                    stack.push_back(parent);
                }
            }
        }
        return false;
    };
    std::vector<qint32>& pedigree = scratch.order;
    std::vector<CMateLink>& mateLinks = scratch.mateLinks;
    mateLinks.clear();
    F[0] = -1.0; // an unknown parent: D = 1/2 - (F(sire) + F(dam)) / 4 then counts it as the formula wants

    unsigned polls = 0;
    for (qint32 sire = 1; sire <= count; ++sire) {
        if (first[size_t(sire)] == first[size_t(sire) + 1])
            continue;
        if ((polls++ & 15) == 0 && !pacer.Poll(0))
            return false;
        // Unrelated to every mate: the offspring's F are 0, without the column.
        bool related = false;
        for (qint32 g = first[size_t(sire)]; g < first[size_t(sire) + 1]; ++g) {
            // The groups are taken in order: the bits of the dams a few offspring on are asked for now.
            __builtin_prefetch(ancestorBits + dams[size_t(qMin(g + DamsAhead, lastGroup))]);
            related = related || mayBeRelated(sire, dams[size_t(g)]);
        }
        if (!related) {
            for (qint32 g = first[size_t(sire)]; g < first[size_t(sire) + 1]; ++g)
                F[size_t(offspring[size_t(g)])] = 0.0;
            continue;
        }
        // The mates' pedigrees from the sire's oldest ancestor up, the lowest position where the sire's column is not
        // 0, without the records all of whose ancestors lie above the sire, whose values are 0 (written for their
        // offspring to read). An offspring whose dam lies below or is unrelated so gets F 0 at once; the others when
        // their dam's value is done.
        const qint32 lowest = oldest[sire];
        qint32 top = 0;
        for (qint32 g = first[size_t(sire)]; g < first[size_t(sire) + 1]; ++g) {
            const qint32 i = offspring[size_t(g)];
            const qint32 mate = dams[size_t(g)];
            if (mate < lowest || !mayBeRelated(sire, mate)) {
                F[size_t(i)] = 0.0;
                continue;
            }
            if (!test(isMate, mate)) {
                set(isMate, mate);
                mateHead[mate] = -1;
            }
            mateLinks.push_back({i, 0, mateHead[mate]});
            mateHead[mate] = qint32(mateLinks.size()) - 1;
            mark(mate);
            top = qMax(top, mate);
        }
        qint32 reachedCount = 0;
        if (top > 0) {
            takeDescending(top, lowest, [&](qint32 k) {
                taken[reachedCount++] = k;
                inMates[k] = sire;
                for (qint32 parent : {at[k].parents.sire, at[k].parents.dam}) {
                    const bool below = oldest[parent] <= sire;
                    if (parent >= lowest && !below)
                        at[parent].value = 0.0;
                    mark(parent, parent >= lowest && below);
                }
            });
        }
        // Without a record of the sire's pedigree among the mates', every value there is 0, and so their offspring's F.
        // Most columns that the bits let through are such: a walk up the sire's pedigree that only looks for one, down
        // to the lowest of the mates' records and stopping at the first, spares them the column's arithmetic.
        if (!sharesRecord(sire, reachedCount > 0 ? taken[reachedCount - 1] : count + 1)) {
            for (const CMateLink& link : mateLinks) {
                const qint32 mate = local[size_t(link.record)].dam;
                isMate[mate >> 6] &= ~(quint64(1) << (mate & 63));
                F[size_t(link.record)] = 0.0;
            }
            mateLinks.clear();
            continue;
        }
        // Backward: the sire's gametic contributions T(sire, k) up its pedigree, each record after all its
        // descendants there (higher positions), so that a parent not marked yet was not reached yet; once complete,
        // a record's is replaced by its value T(sire, k) D(k).
        at[sire].value = 1.0;
        mark(sire);
        pedigree.clear();
        takeDescending(sire, lowest, [&](qint32 k) {
            CColumnPosition& position = at[k];
            const CParentsEntry pair = position.parents;
            double& d = D[size_t(k)];
            if (d < 0.0)
                d = 0.5 - 0.25 * (F[size_t(pair.sire)] + F[size_t(pair.dam)]);
            const double half = 0.5 * position.value;
            position.value *= d;
            set(inPedigree, k);
            pedigree.push_back(k);
            // An unknown parent's share goes to position 0, which is never read.
            for (qint32 parent : {pair.sire, pair.dam}) {
                double& value = at[parent].value;
                value = (test(bits, parent) ? value : 0.0) + half;
                mark(parent, parent != 0);
            }
        });

        // Forward, parents first: a(k, sire) = T(sire, k) D(k) + (a(sire of k, sire) + a(dam of k, sire)) / 2, the
        // first term 0 outside the sire's pedigree, a parent's value 0 below the lowest position.
        for (qint32 c = reachedCount; c-- > 0;) {
            const qint32 k = taken[c];
            CColumnPosition& position = at[k];
            const CParentsEntry pair = position.parents;
            const double own = test(inPedigree, k) ? position.value : 0.0;
            const double fromSire = pair.sire >= lowest ? at[pair.sire].value : 0.0;
            const double fromDam = pair.dam >= lowest ? at[pair.dam].value : 0.0;
            const double a = own + 0.5 * (fromSire + fromDam);
            position.value = a;
            if (test(isMate, k)) {
                isMate[k >> 6] &= ~(quint64(1) << (k & 63));
                for (qint32 link = mateHead[k]; link >= 0; link = mateLinks[size_t(link)].next)
                    F[size_t(mateLinks[size_t(link)].record)] = 0.5 * a;
            }
        }
        mateLinks.clear();
        for (qint32 k : pedigree)
            inPedigree[k >> 6] &= ~(quint64(1) << (k & 63));
    }
    return true;
}

// Local positions 1..count for the entries (links parents first, -1 none) depth first from the pair, the last
// entry, each after its parents, the sire's line before the dam's: a record's ancestors then mostly lie in the
// stretch of positions just below it, and its sire's and dam's stretches next to each other, so that the stretches
// and bits of SireBySireInbreeding tell most unrelated mates apart and a column's visits stay near each other. In the
// order of the entries, the record numbers', a record's ancestors lie scattered over the whole walk. Any order with
// parents first gives those columns the same values. Entries the pair does not reach follow in their order.
void PlaceLineByLine(const std::vector<CParentsEntry>& links, std::vector<qint32>& place)
{
    const size_t count = links.size();
    place.assign(count, 0); // 0 not met, -1 its parents being placed, else its position
    std::vector<qint32>& stack = walkScratch.countStack;
    qint32 placed = 0;
    for (size_t s = 0; s < count; ++s) {
        const qint32 start = qint32(s == 0 ? count - 1 : s - 1);
        if (place[size_t(start)] != 0)
            continue;
        stack.assign(1, start);
        while (!stack.empty()) {
            const qint32 top = stack.back();
            if (place[size_t(top)] == 0) {
                place[size_t(top)] = -1;
                // Dam pushed first, so that the sire's line is placed first; a parent being placed would be a loop.
                for (qint32 parent : {links[size_t(top)].dam, links[size_t(top)].sire}) {
                    if (parent >= 0 && place[size_t(parent)] == 0)
                        stack.push_back(parent);
                }
                continue;
            }
            stack.pop_back();
            if (place[size_t(top)] < 0)
                place[size_t(top)] = ++placed;
        }
    }
}

// Whether ComputeWalkInbreeding traces the F of the walk's records it computes (so many of its count) one by one.
bool TracedInbreeding(size_t computed, size_t count)
{
    return 8 * computed <= count;
}

// The ancestral inbreeding of an entry from its parents' entries (-1 none), whose F and ancestral F are known.
double AncestralFOf(const CPedigreeAnalysis& result, qint32 sire, qint32 dam)
{
    const auto term = [&result](qint32 parent) {
        return parent < 0 ? 0.0
                          : (1.0 - result.ancestralF[size_t(parent)]) * result.F[size_t(parent)] +
                                result.ancestralF[size_t(parent)];
    };
    return 0.5 * (term(sire) + term(dam));
}

// Marks which entries' F the pair's F or an uncut record's depends on (see NeededInbreeding), in the scratch's sides.
// The pair's F sums over the common ancestors of its sire and dam, each with the F of its parents, which are
// common ancestors too (a common ancestor that is nobody's parent among them needs none); each of those F likewise
// sums over common ancestors of its own parents, among the pair's; an uncut record's F depends on its ancestors
// only, uncut as well. The records near the pair that are ancestors of only one of its parents, whose F no value
// wanted depends on, have the costliest sires: each one's column of the relationship matrix spans most of the walk.
// Their terms in the other columns were exact zeros, so that the F computed are bit for bit those of the whole pass.
void MarkNeededInbreeding(const CPedigreeAnalysis& result)
{
    const std::vector<CParentsEntry>& links = result.links;
    const size_t last = links.size() - 1;
    // Per entry, bit 1: an ancestor of the sire or the sire, bit 2: the same of the dam, bit 4: uncut, bit 8: a parent
    // of a common ancestor. Entries come parents first, so that an entry's bits are complete, in one pass from the
    // pair, before it hands them on to its parents.
    std::vector<quint8>& sides = walkScratch.sides;
    sides.assign(last + 1, 0);
    if (links[last].sire >= 0)
        sides[size_t(links[last].sire)] |= 1;
    if (links[last].dam >= 0)
        sides[size_t(links[last].dam)] |= 2;
    for (size_t e = last; e-- > 0;) {
        if (result.entries[e].occurrences >= 0)
            sides[e] |= 4;
        const quint8 handed = quint8((sides[e] & 3) | ((sides[e] & 3) == 3 ? 8 : 0));
        for (qint32 parent : {links[e].sire, links[e].dam}) {
            if (parent >= 0)
                sides[size_t(parent)] |= handed;
        }
    }
}

// Whether the F of an entry other than the pair's is needed, by its bits from MarkNeededInbreeding: an uncut record's,
// or a common ancestor's parent's (through its D); the other common ancestors, the youngest, need none.
bool NeededInbreeding(quint8 sides)
{
    return (sides & 4) || (sides & 8);
}

// The inbreeding and ancestral inbreeding of the walked records, whose entries come parents first. With pairOnly
// only the F of the pair and of the uncut records are wanted: the others' is computed only where those depend on
// it, else left 0.
bool ComputeWalkInbreeding(const CRecordSet& recordSet, CWorkProgressPacer& pacer, const CParentsView& view,
                           qint32 twin, bool wantAncestralF, bool pairOnly, CPedigreeAnalysis& result,
                           EPedigreeAnalysisOutcome& failure)
{
    const std::vector<CPedigreeWalkEntry>& entries = result.entries;
    const std::vector<CParentsEntry>& links = result.links;
    const size_t count = entries.size();
    // With a twin the walk gave its uncut entries their full-depth F already, where they are still in the caches.
    const bool walkedF = result.F.size() == count;
    result.F.resize(count);
    const QVector<double>& full = recordSet.FullDepthInbreeding();
    const qint32 n = view.Count();
    if (!result.cut && full.size() == n + 1 && twin >= 1 && twin <= n) {
        for (size_t e = 0; e + 1 < count; ++e)
            result.F[e] = full.at(entries[e].node);
        result.F[count - 1] = full.at(twin);
    } else {
        // A record whose pedigree the limit did not cut has all its ancestors here, linked as in the record
        // set: its F is the full-depth one. Only the pair and the cut records near it then need computing.
        const bool known = full.size() == n + 1;
        const auto isGiven = [&](const CPedigreeWalkEntry& entry) {
            return known && entry.occurrences >= 0 && entry.node >= 1 && entry.node <= n;
        };
        size_t unknown = 0;
        for (const CPedigreeWalkEntry& entry : entries)
            unknown += isGiven(entry) ? 0 : 1;
        // Tracing costs up to the local pedigree's size per record computed: a few records near the pair are
        // traced, many (a deep pedigree under a limit) are left to passes over the sires of them all: their columns
        // side by side in a small walk, where the sires share most ancestors; sire by sire in a large one, where
        // each sire's pedigree is a small part of it; over all sires where lines are too long for either.
        const bool traced = TracedInbreeding(unknown, count);
        // The columns take the entries in their order, parents first, the sire-by-sire columns line by line; the
        // pass over all sires goes fastest in the order of the record numbers, where they put parents first.
        EWalkInbreedingWay way = EWalkInbreedingWay::Traced;
        if (!traced) {
            way = LongestLine(links, walkScratch.taken) > MaxExactPathLength ? EWalkInbreedingWay::AllSires
                  : forcedWalkWay > EWalkInbreedingWay::Traced                  ? forcedWalkWay
                  : count <= MaxColumnPositions                                 ? EWalkInbreedingWay::Columns
                  : SmallSirePedigrees(links, [&](size_t e) { return !isGiven(entries[e]); })
                      ? EWalkInbreedingWay::SireBySire
                                                                                : EWalkInbreedingWay::AllSires;
        }
        // Local positions 1..count, 0 standing for an unknown parent.
        std::vector<qint32>& place = walkScratch.place;
        place.resize(count);
        if (way == EWalkInbreedingWay::AllSires && recordSet.ParentsBeforeOffspring()) {
            std::vector<quint64>& keys = walkScratch.keys;
            keys.resize(count);
            for (size_t e = 0; e < count; ++e)
                keys[e] = quint64(quint32(entries[e].node)) << 32 | e;
            std::sort(keys.begin(), keys.end());
            for (size_t i = 0; i < count; ++i)
                place[size_t(keys[i] & 0xFFFFFFFFu)] = qint32(i) + 1;
        } else if (way == EWalkInbreedingWay::SireBySire) {
            PlaceLineByLine(links, place);
        } else {
            for (size_t e = 0; e < count; ++e)
                place[e] = qint32(e) + 1;
        }
        std::vector<CParentsEntry>& local = walkScratch.local;
        local.resize(count + 1);
        local[0] = {};
        std::vector<double>& F = walkScratch.F;
        F.resize(count + 1);
        F[0] = 0.0;
        // Where only the pair's F and the uncut records' are wanted, every other record whose F they do not depend
        // on is given, with F 0.
        const bool leaveOut = pairOnly && !wantAncestralF;
        if (leaveOut)
            MarkNeededInbreeding(result);
        const std::vector<quint8>& sides = walkScratch.sides;
        std::vector<quint8>& given = walkScratch.given;
        given.resize(known || leaveOut ? count + 1 : 0);
        if (!given.empty())
            given[0] = 0;
        for (size_t e = 0; e < count; ++e) {
            const size_t i = size_t(place[e]);
            local[i] = {links[e].sire >= 0 ? place[size_t(links[e].sire)] : 0,
                        links[e].dam >= 0 ? place[size_t(links[e].dam)] : 0};
            const bool isKnown = isGiven(entries[e]);
            if (!given.empty())
                given[i] = isKnown || (leaveOut && e + 1 < count && !NeededInbreeding(sides[e])) ? 1 : 0;
            F[i] = !isKnown ? 0.0 : walkedF ? result.F[e] : full.at(entries[e].node);
        }
        if (takenWalkWay)
            *takenWalkWay = way;
        if (way == EWalkInbreedingWay::Columns || way == EWalkInbreedingWay::SireBySire) {
            if (!(way == EWalkInbreedingWay::Columns ? ColumnInbreeding(local, given, F, pacer)
                                                      : SireBySireInbreeding(local, given, F, pacer))) {
                failure = EPedigreeAnalysisOutcome::Stopped;
                return false;
            }
        } else if (way == EWalkInbreedingWay::AllSires) {
            // Its arrays (about 70 bytes per record) come from a buffer kept by the thread.
            std::vector<quint64>& space = walkScratch.arena;
            space.resize(16 * (count + 16));
            WorkBufferArena arena(space.data(), space.size() * sizeof(quint64));
            EInbreedingOutcome outcome = EInbreedingOutcome::Done;
            if (!ComputeAllInbreeding(local.data(), qint32(count), F.data(), pacer, &arena, &outcome,
                                      given.empty() ? nullptr : given.data())) {
                failure = outcome == EInbreedingOutcome::Stopped ? EPedigreeAnalysisOutcome::Stopped
                                                                  : EPedigreeAnalysisOutcome::OutOfMemory;
                return false;
            }
        } else if (!TraceCutInbreeding(local, given, F, pacer)) {
            failure = EPedigreeAnalysisOutcome::Stopped;
            return false;
        }
        for (size_t e = 0; e < count; ++e)
            result.F[e] = F[size_t(place[e])];
    }
    if (!wantAncestralF)
        return true;
    // With a twin the walk gave its uncut entries their ancestral F already, from the same values: only the cut
    // ones and the pair are left.
    const bool walkedAncestralF = walkedF && result.ancestralF.size() == count;
    if (!walkedAncestralF)
        result.ancestralF.assign(count, 0.0);
    for (size_t e = 0; e < count; ++e) {
        if (!walkedAncestralF || entries[e].occurrences < 0 || e + 1 == count)
            result.ancestralF[e] = AncestralFOf(result, links[e].sire, links[e].dam);
    }
    return true;
}

// The entry of an uncut record, or of the pair, at the generation from its whole-pedigree values.
CPedigreeWalkEntry WholeEntry(const CWholePedigrees::CValues& values, qint32 node, qint32 generation)
{
    CPedigreeWalkEntry entry;
    entry.node = node;
    entry.generation = generation;
    entry.deepest = values.height > 0 ? generation + values.height : -1;
    entry.missingDepth = values.missing >= 0 ? generation + 1 + values.missing : -1;
    entry.occurrences = values.paths;
    return entry;
}

// The entries of the pair and of the wanted ancestors reached through wanted ones, from the whole-pedigree
// values, when the limit does not cut the pair's pedigree (then it cuts none of theirs): parents first, in
// the order of the record numbers, the pair last. An ancestor whose own ancestors cannot be counted this way
// is left to its own analysis. False when the pedigree is cut, the pair's ancestors cannot be counted or the
// pacer stopped.
bool SummariseWanted(const CWholePedigrees& whole, CWorkProgressPacer& pacer, qint32 limit, CParentsEntry pair,
                     qint32 node, qint32 twin, bool wantF, bool wantAncestralF, const CWantedAncestor& wanted,
                     CPedigreeAnalysis& result)
{
    const CWholePedigrees::CValues pairValues = whole.Combined(pair);
    const CPedigreeWalkEntry own = WholeEntry(pairValues, node, 0);
    if (limit >= 0 && own.deepest > limit)
        return false;
    const qint32 ancestors = whole.CountAncestors(pair.sire, pair.dam);
    if (ancestors < 0)
        return false;
    // The wanted ancestors breadth first, each with its generation there and its count.
    std::vector<CWalkScratch::CFound>& found = walkScratch.found;
    found.clear();
    CWalkIndex& index = walkScratch.index;
    index.Reset();
    const auto visit = [&](CParentsEntry parents, qint32 generation) {
        for (qint32 parent : {parents.sire, parents.dam}) {
            if (!parent || index.Find(parent) >= 0 || !wanted(parent))
                continue;
            const CParentsEntry above = whole.Parents(parent);
            const qint32 count = whole.CountAncestors(above.sire, above.dam);
            if (count < 0)
                continue;
            bool inserted = false;
            index.FindOrInsert(parent, qint32(found.size()), &inserted);
            found.push_back({parent, generation, count});
        }
    };
    visit(pair, 1);
    for (size_t k = 0; k < found.size(); ++k) {
        // Each count may merge thousands of ancestors.
        if ((k & 63) == 0 && !pacer.Poll(0))
            return false;
        visit(whole.Parents(found[k].record), found[k].generation + 1);
    }
    // Parents first: the record set numbers them before their offspring.
    std::vector<quint64>& keys = walkScratch.keys;
    keys.resize(found.size());
    for (size_t k = 0; k < found.size(); ++k)
        keys[k] = quint64(quint32(found[k].record)) << 32 | k;
    std::sort(keys.begin(), keys.end());
    const size_t count = found.size() + 1;
    result.entries.resize(count);
    result.links.resize(count);
    result.entryAncestors.resize(count);
    std::vector<qint32>& place = walkScratch.place;
    place.resize(found.size());
    for (size_t e = 0; e < found.size(); ++e)
        place[size_t(keys[e] & 0xFFFFFFFFu)] = qint32(e);
    const auto linkOf = [&](qint32 parent) {
        const qint32 k = parent ? index.Find(parent) : -1;
        return k >= 0 ? place[size_t(k)] : -1;
    };
    const bool withF = wantF || wantAncestralF;
    result.F.resize(withF ? count : 0);
    result.ancestralF.resize(wantAncestralF ? count : 0);
    for (size_t e = 0; e < found.size(); ++e) {
        const CWalkScratch::CFound& ancestor = found[size_t(keys[e] & 0xFFFFFFFFu)];
        const CParentsEntry parents = whole.Parents(ancestor.record);
        result.entries[e] = WholeEntry(whole.Values(ancestor.record), ancestor.record, ancestor.generation);
        result.links[e] = {linkOf(parents.sire), linkOf(parents.dam)};
        result.entryAncestors[e] = ancestor.ancestors;
        if (withF)
            result.F[e] = whole.F(ancestor.record);
        if (wantAncestralF)
            result.ancestralF[e] = whole.Values(ancestor.record).ancestralF;
    }
    result.entries[count - 1] = own;
    result.links[count - 1] = {linkOf(pair.sire), linkOf(pair.dam)};
    result.entryAncestors[count - 1] = ancestors;
    result.ancestors = ancestors;
    if (withF)
        result.F[count - 1] = whole.F(twin);
    if (wantAncestralF)
        result.ancestralF[count - 1] = pairValues.ancestralF;
    return true;
}

// The pair's entry alone, last of the walk's entries, for a caller that wants no ancestor's values.
void KeepPairOnly(CPedigreeAnalysis& result)
{
    const size_t last = result.entries.size() - 1;
    result.entries[0] = result.entries[last];
    result.entries.resize(1);
    result.links.assign(1, CParentsEntry{-1, -1});
    for (std::vector<double>* values : {&result.F, &result.ancestralF}) {
        if (!values->empty()) {
            (*values)[0] = (*values)[last];
            values->resize(1);
        }
    }
}

// Puts the entries of a walk (parents first, the pair last, without loops) in the order AnalysePedigree's walk
// gives them: every record after all its offspring among them, from the pair, a record taken once its last link
// from an offspring was (sire before dam), the order then read backwards. The order depends on the links alone.
void PutInWalkOrder(CPedigreeAnalysis& result)
{
    const size_t count = result.entries.size();
    std::vector<qint32>& children = walkScratch.heights;
    std::vector<qint32>& order = walkScratch.order;
    std::vector<qint32>& place = walkScratch.place;
    children.assign(count, 0);
    for (const CParentsEntry& link : result.links) {
        for (qint32 parent : {link.sire, link.dam}) {
            if (parent >= 0)
                ++children[size_t(parent)];
        }
    }
    // Room for the two links of the last record taken, as in the walk.
    order.resize(count + 2);
    order[0] = qint32(count) - 1;
    for (size_t next = 0, taken = 1; next < taken;) {
        const CParentsEntry link = result.links[size_t(order[next++])];
        for (qint32 parent : {link.sire, link.dam}) {
            if (parent >= 0) {
                order[taken] = parent;
                taken += --children[size_t(parent)] == 0 ? 1 : 0;
            }
        }
    }
    place.resize(count);
    for (size_t e = 0; e < count; ++e)
        place[size_t(order[count - 1 - e])] = qint32(e);
    std::vector<CPedigreeWalkEntry>& entries = walkScratch.walkEntries;
    std::vector<CParentsEntry>& links = walkScratch.walkLinks;
    entries.resize(count);
    links.resize(count);
    for (size_t e = 0; e < count; ++e) {
        const size_t from = size_t(order[count - 1 - e]);
        const CParentsEntry link = result.links[from];
        entries[e] = result.entries[from];
        links[e] = {link.sire >= 0 ? place[size_t(link.sire)] : -1, link.dam >= 0 ? place[size_t(link.dam)] : -1};
    }
    result.entries.swap(entries);
    result.links.swap(links);
}

// The pair's values for a caller that wants no ancestor's (its entry alone), from the whole-pedigree values: the
// counts from its parents' (within the limit), the distinct ancestors by a walk that marks the records it meets by
// their numbers, each once at its shallowest generation, and, where the limit cuts the pedigree, F and ancestral F
// over the walked records with every link between them, as the pedigree analysis walk computes them (else the
// twin's full-depth F answers for the pair's). The records come in the order of their numbers, parents first,
// whose sums give the walk's F bit for bit every way but the traced one, which gets them in the walk's order.
// False when F is wanted for an uncut pair without a twin, for the walk to give it; outcome Stopped when the pacer
// stopped it.
bool AnalyseByWholeValues(const CWholePedigrees& whole, const CRecordSet& recordSet, CWorkProgressPacer& pacer,
                          const CParentsView& view, qint32 limit, CParentsEntry pair, qint32 twin, bool wantF,
                          bool wantAncestralF, CPedigreeAnalysis& result, EPedigreeAnalysisOutcome& outcome)
{
    const qint32 n = view.Count();
    const CWholePedigrees::CValues all = whole.Combined(pair);
    const bool cut = limit >= 0 && all.height > limit;
    const bool withF = wantF || wantAncestralF;
    if (withF && !cut && !(twin >= 1 && twin <= n))
        return false;
    outcome = EPedigreeAnalysisOutcome::Stopped;
    std::shared_ptr<const CWholePedigrees::COccurrences> within;
    if (cut && limit >= 2) {
        within = whole.OccurrencesWithin(limit - 1, pacer);
        if (!within)
            return pacer.Stopped();
    }
    const CPedigreeWalkEntry own = WholeEntry(cut ? whole.CombinedWithin(pair, limit, within.get()) : all, n + 1, 0);

    // Breadth first from the parents, a generation at a time, each record met first at its shallowest generation;
    // the parents of a generation's records start loading when they are met.
    CWalkScratch& scratch = walkScratch;
    std::vector<CWalkScratch::CMet>& met = scratch.met;
    std::vector<quint64>& marks = scratch.metMarks;
    const size_t words = size_t(n) / 64 + 1;
    if (marks.size() != words)
        marks.assign(words, 0);
    met.clear();
    // Every mark is cleared again, however the walk ends: a word holds marks of met records only.
    struct Clearer
    {
        ~Clearer()
        {
            for (const CWalkScratch::CMet& record : met)
                marks[size_t(record.record) / 64] = 0;
        }
        std::vector<CWalkScratch::CMet>& met;
        std::vector<quint64>& marks;
    } clearer{met, marks};
    qint32 lowest = n + 1;
    qint32 highest = 0;
    const auto meet = [&](qint32 record, qint32 generation) {
        quint64& word = marks[size_t(record) / 64];
        const quint64 bit = quint64(1) << (record % 64);
        if (word & bit)
            return;
        word |= bit;
        met.push_back({record, generation, {}});
        view.Prefetch(record);
        lowest = qMin(lowest, record);
        highest = qMax(highest, record);
    };
    for (qint32 parent : {pair.sire, pair.dam}) {
        if (parent && limit != 0)
            meet(parent, 1);
    }
    unsigned polls = 0;
    for (size_t begin = 0, end = met.size(); begin < end; begin = end, end = met.size()) {
        const qint32 generation = met[begin].generation;
        const bool expand = limit < 0 || generation < limit;
        for (size_t i = begin; i < end; ++i) {
            if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                return true;
            const CParentsEntry parents = view.Of(met[i].record);
            met[i].parents = parents;
            if (expand) {
                for (qint32 parent : {parents.sire, parents.dam}) {
                    if (parent)
                        meet(parent, generation + 1);
                }
            }
        }
    }
    const size_t count = met.size();
    result.entries.assign(1, own);
    result.links.assign(1, CParentsEntry{-1, -1});
    result.cut = cut;
    result.ancestors = qint32(count);
    if (!cut || !withF) {
        if (withF)
            result.F.assign(1, whole.F(twin));
        if (wantAncestralF)
            result.ancestralF.assign(1, all.ancestralF);
        outcome = EPedigreeAnalysisOutcome::Done;
        return true;
    }
    // Without both parents the pair's F is 0, as every way gives it; only ancestral F needs its ancestors' F.
    if (!wantAncestralF && (!pair.sire || !pair.dam)) {
        result.F.assign(1, 0.0);
        outcome = EPedigreeAnalysisOutcome::Done;
        return true;
    }

    // The entries in the order of the record numbers, which the record set puts parents first: a record's is the
    // number of marks before its own.
    std::vector<qint32>& before = scratch.marksBefore;
    const size_t lowWord = size_t(lowest) / 64;
    before.resize(count > 0 ? size_t(highest) / 64 - lowWord + 1 : 0);
    qint32 marked = 0;
    for (size_t w = 0; w < before.size(); ++w) {
        before[w] = marked;
        marked += CmnCountBits(marks[lowWord + w]);
    }
    const auto entryOf = [&](qint32 record) {
        if (record < lowest || record > highest)
            return -1;
        const quint64 word = marks[size_t(record) / 64];
        const quint64 bit = quint64(1) << (record % 64);
        return word & bit ? before[size_t(record) / 64 - lowWord] + CmnCountBits(word & (bit - 1)) : -1;
    };
    CPedigreeAnalysis& walked = scratch.walked;
    std::vector<CPedigreeWalkEntry>& entries = walked.entries;
    std::vector<CParentsEntry>& links = walked.links;
    entries.resize(count + 1);
    links.resize(count + 1);
    walked.F.clear();
    walked.ancestralF.clear();
    walked.cut = true;
    for (size_t i = 0; i < count; ++i) {
        if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
            return true;
        const CWalkScratch::CMet& record = met[i];
        const size_t e = size_t(entryOf(record.record));
        // Only the pair's values are worked out; an ancestor's entry says only whether the limit cut its pedigree
        // (occurrences -1), which a record at the limit with a known parent is.
        CPedigreeWalkEntry& entry = entries[e];
        entry.node = record.record;
        entry.generation = record.generation;
        entry.deepest = -1;
        entry.missingDepth = -1;
        entry.occurrences = record.generation == limit && (record.parents.sire || record.parents.dam) ? -1 : 0;
        links[e] = {entryOf(record.parents.sire), entryOf(record.parents.dam)};
    }
    entries[count] = own;
    links[count] = {entryOf(pair.sire), entryOf(pair.dam)};
    // Whether the limit cut each record's pedigree, parents first, as the walk works it out: from the parents'
    // heights and cuts within the generations each leaves above it (every known parent below the limit was met).
    std::vector<qint32>& heights = scratch.heights;
    heights.resize(count);
    size_t computed = 1;
    for (size_t e = 0; e < count; ++e) {
        CPedigreeWalkEntry& entry = entries[e];
        qint32 height = 0;
        const qint32 allowed = limit - entry.generation - 1;
        for (qint32 parent : {links[e].sire, links[e].dam}) {
            if (parent < 0 || allowed < 0)
                continue;
            const CPedigreeWalkEntry& above = entries[size_t(parent)];
            const bool aboveCut = allowed >= limit - above.generation ? above.occurrences < 0
                                                                      : heights[size_t(parent)] > allowed;
            height = qMax(height, 1 + qMin(heights[size_t(parent)], allowed));
            entry.occurrences = aboveCut ? -1 : entry.occurrences;
        }
        heights[e] = height;
        computed += entry.occurrences < 0 ? 1 : 0;
    }
    // Traced, the F of a record sum in the order of the entries: the walk's, as there.
    if (TracedInbreeding(computed, count + 1))
        PutInWalkOrder(walked);
    if (!ComputeWalkInbreeding(recordSet, pacer, view, twin, wantAncestralF, true, walked, outcome))
        return true;
    result.F.assign(1, walked.F.back());
    if (wantAncestralF)
        result.ancestralF.assign(1, walked.ancestralF.back());
    outcome = EPedigreeAnalysisOutcome::Done;
    return true;
}

} // namespace

EPedigreeAnalysisOutcome AnalysePedigree(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                                         qint32 sire, qint32 dam, qint32 twin, bool wantF, bool wantAncestralF,
                                         CPedigreeAnalysis& result, const CWantedAncestor& wanted)
{
    // Emptied, not freed: a caller may give the same arrays walk after walk. The entries and their links are
    // sized to the walk below, which writes every one of them: values left from the last walk need no clearing.
    result.F.clear();
    result.ancestralF.clear();
    result.cut = false;
    result.entryAncestors.clear();
    const CParentsView view(recordSet, sire, dam);
    const qint32 n = view.Count();
    const CParentsEntry pair = view.Of(n + 1);
    result.ancestors = 0;
    if ((pair.sire == 0 && pair.dam == 0) || pair.sire == pair.dam) {
        result.entries.clear();
        result.links.clear();
        return EPedigreeAnalysisOutcome::NoParents;
    }
    const QVector<double>& full = recordSet.FullDepthInbreeding();
    const double* fullF = wantF && full.size() == n + 1 ? full.constData() : nullptr;
    try {
        const bool unlimited = limit < 0;
        // Trimmed at every exit, thrown or not.
        struct Trimmer
        {
            ~Trimmer() { walkScratch.Trim(); }
        } trimmer;
        if (wanted) {
            const std::shared_ptr<const CWholePedigrees> whole = CWholePedigrees::Of(recordSet, pacer, pair);
            // The pair's F then comes from its twin's full-depth value.
            if (whole && ((twin >= 1 && twin <= n) || (!wantF && !wantAncestralF)) &&
                SummariseWanted(*whole, pacer, limit, pair, n + 1, twin, wantF, wantAncestralF, wanted, result))
                return EPedigreeAnalysisOutcome::Done;
            // Nor a walk for a caller that wants the values of neither parent, and so of no ancestor.
            const bool pairAlone = !(pair.sire && wanted(pair.sire)) && !(pair.dam && wanted(pair.dam));
            EPedigreeAnalysisOutcome outcome = EPedigreeAnalysisOutcome::Done;
            if (whole && pairAlone && !pacer.Stopped() &&
                AnalyseByWholeValues(*whole, recordSet, pacer, view, limit, pair, twin, wantF, wantAncestralF, result,
                                     outcome))
                return outcome;
            // Stopped while making the values, summarising or walking.
            if (pacer.Stopped())
                return EPedigreeAnalysisOutcome::Stopped;
        }
        unsigned polls = 0;

        // Breadth first, a generation at a time: every record is met first at its shallowest generation, so
        // it is walked once, and a generation's records lie one after the other. The loads of a generation's
        // parents, started when the records were met, overlap instead of each waiting for the one before.
        CmnMappedArray<CWalkNode>& nodes = walkScratch.nodes;
        CWalkIndex& index = walkScratch.index;
        index.Reset();
        // The records walked are nodes 0..walked-1. Each parent is written after them and counted only when it
        // is new, so that the array only grows between generations, by what a generation can add.
        size_t walked = 1;
        nodes.Reserve(64);
        nodes[0] = CWalkNode();
        nodes[0].record = n + 1;
        for (size_t begin = 0, end = 1; begin < end; begin = end, end = walked) {
            const qint32 generation = nodes[begin].generation;
            // The records at the limit only link to parents walked from elsewhere.
            const bool expand = unlimited || generation < limit;
            if (expand)
                nodes.Reserve(end + 2 * (end - begin));
            for (size_t p = begin; p < end; ++p) {
                if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                    return EPedigreeAnalysisOutcome::Stopped;
                const CParentsEntry parents = view.Of(nodes[p].record);
                qint32 above[2] = {-1, -1};
                for (int side = 0; side < 2; ++side) {
                    const qint32 parent = side == 0 ? parents.sire : parents.dam;
                    if (!parent)
                        continue;
                    if (!expand) {
                        above[side] = index.Find(parent);
                    } else {
                        bool inserted = false;
                        above[side] = index.FindOrInsert(parent, qint32(walked), &inserted);
                        CWalkNode& fresh = nodes[walked];
                        fresh.record = parent;
                        fresh.generation = generation + 1;
                        fresh.children = 0;
                        walked += inserted ? 1 : 0;
                        view.Prefetch(parent);
                    }
                    if (above[side] >= 0)
                        ++nodes[size_t(above[side])].children;
                }
                CWalkNode& walkedNode = nodes[p];
                walkedNode.parents = parents;
                walkedNode.links = {above[0], above[1]};
                walkedNode.height = 0;
                walkedNode.missing = -1;
                walkedNode.entry = -1;
                walkedNode.paths = 0;
                walkedNode.cut = false;
            }
        }

        // Every record after all its offspring among the walked ones, from the pair (which is nobody's
        // parent): a record is taken once its last link from an offspring was. Read backwards, the order has
        // parents first. Record sets have no individual that is its own ancestor; should one loop all the same,
        // the records left are taken in walk order, and a link to a parent not yet entered is left out below.
        const size_t count = walked;
        std::vector<qint32>& order = walkScratch.order;
        // Room for the two links of the last record taken; each link is written and counted only when it was the
        // parent's last, without a branch that the walk could not predict.
        order.resize(count + 2);
        for (size_t next = 0, taken = 0, forced = 0; taken < count;) {
            if (next == taken) {
                while (nodes[forced].children < 0)
                    ++forced;
                nodes[forced].children = 0;
                order[taken++] = qint32(forced);
            }
            CWalkNode& node = nodes[size_t(order[next++])];
            node.children = -1;
            for (qint32 link : {node.links.sire, node.links.dam}) {
                if (link >= 0) {
                    order[taken] = link;
                    taken += --nodes[size_t(link)].children == 0 ? 1 : 0;
                }
            }
        }

        // The values of a record within its budget follow from its parents' within theirs: a parent is at most
        // one generation deeper, so it has at least the budget its offspring leaves it.
        const auto budgetOf = [&](const CWalkNode& node) {
            return unlimited ? NoLimit : limit - node.generation;
        };
        result.entries.resize(count);
        result.links.resize(count);
        // A record whose pedigree the limit did not cut has all its ancestors among the walked ones, linked as in
        // the record set: its F is the full-depth one, and its ancestral F follows from its parents' here. When
        // the pair's pedigree is uncut too (its twin answering for it), nothing is left to compute afterwards.
        const bool twinKnown = fullF && twin >= 1 && twin <= n;
        if (twinKnown) {
            result.F.resize(count);
            if (wantAncestralF)
                result.ancestralF.resize(count);
        }
        for (size_t e = 0; e < count; ++e) {
            if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                return EPedigreeAnalysisOutcome::Stopped;
            CWalkNode& node = nodes[size_t(order[count - 1 - e])];
            // Read below when the pedigree turns out uncut: loaded some entries ahead, so that the loads overlap.
            if (twinKnown && e + PrefetchAhead < count)
                __builtin_prefetch(fullF + nodes[size_t(order[count - 1 - e - PrefetchAhead])].record);
            const qint32 budget = budgetOf(node);
            qint32 parentEntries[2] = {-1, -1};
            for (int side = 0; side < 2; ++side) {
                const qint32 link = side == 0 ? node.links.sire : node.links.dam;
                if (link >= 0)
                    parentEntries[side] = nodes[size_t(link)].entry;
                if (!(side == 0 ? node.parents.sire : node.parents.dam)) {
                    node.missing = 0;
                    continue;
                }
                if (budget == 0) {
                    node.cut = true;
                    continue;
                }
                const CWalkNode& above = nodes[size_t(link)];
                const qint32 allowed = unlimited ? NoLimit : budget - 1;
                const bool aboveCut = allowed >= budgetOf(above) ? above.cut : above.height > allowed;
                const qint32 aboveMissing = above.missing >= 0 && above.missing <= allowed ? above.missing : -1;
                node.height = qMax(node.height, 1 + qMin(above.height, allowed));
                if (aboveMissing >= 0)
                    node.missing = node.missing < 0 ? aboveMissing + 1 : qMin(node.missing, aboveMissing + 1);
                node.cut = node.cut || aboveCut;
                node.paths = SaturatingAdd(node.paths, SaturatingAdd(above.paths, 1));
            }
            node.entry = qint32(e);
            CPedigreeWalkEntry& entry = result.entries[e];
            entry.node = node.record;
            entry.generation = node.generation;
            entry.deepest = node.height > 0 ? node.generation + node.height : -1;
            entry.missingDepth = node.missing >= 0 ? node.generation + 1 + node.missing : -1;
            entry.occurrences = node.cut ? -1 : node.paths;
            result.links[e] = {parentEntries[0], parentEntries[1]};
            if (twinKnown && !node.cut) {
                result.F[e] = fullF[e + 1 == count ? twin : node.record];
                if (wantAncestralF)
                    result.ancestralF[e] = AncestralFOf(result, parentEntries[0], parentEntries[1]);
            }
        }
        result.cut = nodes[0].cut;
        result.ancestors = qint32(count) - 1;

        // The pair's occurrences under a cut: the paths within the limit, generation by generation. A record met
        // with at least its own pedigree's height left adds its paths there times its whole pedigree's: the
        // layers only carry paths through the records near the pair that the limit cuts.
        if (result.cut) {
            qint64 rootPaths = 0;
            const auto whole = [&nodes, limit](qint32 position, qint32 generation) {
                const CWalkNode& node = nodes[size_t(position)];
                return !node.cut && node.height <= limit - generation;
            };
            CPathLayers& layers = walkScratch.layers;
            layers.Resize(count);
            layers.Start(0);
            for (qint32 g = 0; g < limit && !layers.Layer().empty(); ++g) {
                for (qint32 position : layers.Layer()) {
                    if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                        return EPedigreeAnalysisOutcome::Stopped;
                    if (whole(position, g))
                        continue;
                    for (qint32 parent : {nodes[size_t(position)].links.sire, nodes[size_t(position)].links.dam})
                        layers.Carry(position, parent);
                }
                layers.Advance();
                for (qint32 position : layers.Layer()) {
                    const qint64 paths = layers.Paths(position);
                    rootPaths = SaturatingAdd(rootPaths, whole(position, g + 1)
                                                             ? SaturatingProduct(paths, SaturatingAdd(nodes[size_t(position)].paths, 1))
                                                             : paths);
                }
            }
            result.entries.back().occurrences = rootPaths;
        }
        EPedigreeAnalysisOutcome failure = EPedigreeAnalysisOutcome::Done;
        if ((wantF || wantAncestralF) && !(twinKnown && !result.cut) &&
            !ComputeWalkInbreeding(recordSet, pacer, view, twin, wantAncestralF, bool(wanted), result, failure))
            return failure;
        if (wanted && !(pair.sire && wanted(pair.sire)) && !(pair.dam && wanted(pair.dam)))
            KeepPairOnly(result);
        return pacer.Stopped() ? EPedigreeAnalysisOutcome::Stopped : EPedigreeAnalysisOutcome::Done;
    } catch (const std::bad_alloc&) {
        result = CPedigreeAnalysis();
        return EPedigreeAnalysisOutcome::OutOfMemory;
    }
}

void SetWalkInbreedingWay(EWalkInbreedingWay way, EWalkInbreedingWay* taken)
{
    forcedWalkWay = way;
    takenWalkWay = taken;
}

qint32 CountWalkAncestors(const CPedigreeAnalysis& analysis, size_t entry, std::vector<qint32>& marks)
{
    if (!analysis.entryAncestors.empty())
        return analysis.entryAncestors[entry];
    const size_t count = analysis.links.size();
    if (marks.size() != count)
        marks.assign(count, -1);
    // A record is marked with the entry counted, so that the marks need no clearing between entries.
    const qint32 stamp = qint32(entry);
    std::vector<qint32>& stack = walkScratch.countStack;
    stack.assign(1, stamp);
    qint32 ancestors = 0;
    while (!stack.empty()) {
        const CParentsEntry link = analysis.links[size_t(stack.back())];
        stack.pop_back();
        for (qint32 parent : {link.sire, link.dam}) {
            if (parent >= 0 && marks[size_t(parent)] != stamp) {
                marks[size_t(parent)] = stamp;
                ++ancestors;
                stack.push_back(parent);
            }
        }
    }
    return ancestors;
}
