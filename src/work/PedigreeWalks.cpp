#include "PedigreeWalks.h"

#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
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
    if (!paths)
        return true;
    paths->resize(count);
    CPathLayers layers{size_t(count)};
    for (int side = 0; side < 2; ++side) {
        if (starts[side] == 0)
            continue;
        layers.Start(recordMap.Find(starts[side]));
        // A generation beyond the number of ancestors could only come from a pedigree that loops on itself.
        for (qint32 generation = 1; !layers.Layer().empty(); ++generation) {
            const bool deeper = (limit < 0 || generation < limit) && generation <= count;
            for (qint32 position : layers.Layer()) {
                if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                    return false;
                (*paths)[position].Add(generation, side == 1, layers.Paths(position));
                if (!deeper)
                    continue;
                const CParentsEntry pair = parents.Of(order[size_t(position)]);
                for (qint32 parent : {pair.sire, pair.dam}) {
                    if (parent)
                        layers.Carry(position, recordMap.Find(parent));
                }
            }
            layers.Advance();
        }
    }
    return true;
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

// A record met by the pedigree analysis walk, with the values of its deepest walk so far: the generations
// still allowed above it (its budget), and within them the height of its pedigree, the distance to the
// nearest record lacking a parent, whether the limit cut a known parent, and the number of ancestor paths.
struct CWalkNode
{
    qint32 record = 0;
    // Its parents' record numbers, and their positions once the walk met them from here (-1 before).
    CParentsEntry parents;
    qint32 above[2] = {-1, -1};
    qint32 budget = -1;
    qint32 height = 0;
    qint32 missing = -1;
    bool cut = false;
    qint64 paths = 0;
    qint32 entry = -1;
};

constexpr qint32 NoLimit = std::numeric_limits<qint32>::max();

struct CWalkFrame
{
    qint32 position;
    qint32 state; // 0 sire next, 1 dam next, 2 done
};

// The walk's work arrays, kept by each thread from one walk to the next: a million-animal herdbook has
// hundreds of thousands of small walks, whose allocations would otherwise cost as much as some of the walk
// (arrays of more than 128 KB even come fresh from the kernel each time, zeroed page by page). What a walk
// of a large pedigree grew is given back after it.
struct CWalkScratch
{
    std::vector<CWalkNode> nodes;
    std::vector<CWalkFrame> stack;
    std::vector<qint32> visitOrder;
    std::vector<qint32> generation;
    std::vector<qint32> order;
    std::vector<qint32> rank;
    std::vector<quint64> keys;
    std::vector<quint64> bits;
    std::vector<CParentsEntry> local;
    std::vector<double> F;
    std::vector<quint8> given;
    // The inbreeding pass's arrays.
    std::vector<quint64> arena;
    CPathLayers layers;

    void Trim()
    {
        constexpr size_t Kept = 1 << 16;
        if (nodes.capacity() > Kept || stack.capacity() > Kept || visitOrder.capacity() > Kept ||
            generation.capacity() > Kept || bits.capacity() > 4 * Kept || arena.capacity() > 4 * Kept ||
            keys.capacity() > Kept)
            *this = CWalkScratch();
    }
};

thread_local CWalkScratch walkScratch;

// Sorts keys whose upper 32 bits are distinct by those bits: three counting passes of 11 bits for long
// arrays, where a comparison sort costs several times as much.
void SortByUpperHalf(std::vector<quint64>& keys, std::vector<quint64>& spare)
{
    constexpr size_t RadixFrom = 256;
    if (keys.size() < RadixFrom) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    constexpr int Bits = 11;
    constexpr size_t Buckets = size_t(1) << Bits;
    spare.resize(keys.size());
    for (int shift = 32; shift < 64; shift += Bits) {
        size_t start[Buckets] = {};
        for (quint64 key : keys)
            ++start[(key >> shift) & (Buckets - 1)];
        size_t sum = 0;
        for (size_t& bucket : start) {
            const size_t here = bucket;
            bucket = sum;
            sum += here;
        }
        for (quint64 key : keys)
            spare[start[(key >> shift) & (Buckets - 1)]++] = key;
        keys.swap(spare);
    }
}

// The entries' parents among the entries (every link between walked records is kept), and an order of the
// entries that puts parents first: the walk's own when it was not cut, whose first visits then each walk
// a record's whole pedigree before the record.
void LinkWalkEntries(const CRecordSet& recordSet, const std::vector<CWalkNode>& nodes,
                     const std::vector<qint32>& positions, const RecordPositionIndex& recordMap,
                     CPedigreeAnalysis& result, std::vector<qint32>& order)
{
    const std::vector<CPedigreeWalkEntry>& entries = result.entries;
    const size_t count = entries.size();
    result.links.resize(count);
    for (size_t e = 0; e < count; ++e) {
        const CWalkNode& node = nodes[size_t(positions[e])];
        CParentsEntry& link = result.links[e];
        // A parent beyond the limit here may have been walked from elsewhere: every link between walked
        // records counts.
        const qint32 sire = node.above[0] >= 0 ? node.above[0] : node.parents.sire ? recordMap.Find(node.parents.sire) : -1;
        const qint32 dam = node.above[1] >= 0 ? node.above[1] : node.parents.dam ? recordMap.Find(node.parents.dam) : -1;
        link.sire = sire >= 0 ? nodes[size_t(sire)].entry : -1;
        link.dam = dam >= 0 ? nodes[size_t(dam)].entry : -1;
    }
    if (!result.cut || recordSet.ParentsBeforeOffspring()) {
        order.resize(count);
        if (!result.cut) {
            for (size_t e = 0; e < count; ++e)
                order[e] = qint32(e);
            return;
        }
        // By record number; keys that carry their entry sort faster than entries looked up while sorting.
        std::vector<quint64>& keys = walkScratch.keys;
        keys.resize(count);
        for (size_t e = 0; e < count; ++e)
            keys[e] = quint64(quint32(entries[e].node)) << 32 | quint64(e);
        SortByUpperHalf(keys, walkScratch.bits);
        for (size_t e = 0; e < count; ++e)
            order[e] = qint32(keys[e] & 0xFFFFFFFFu);
    } else {
        order = ParentsFirstOrder(result.links);
    }
}

// Walks of at most so many records count the distinct ancestors of every record in them (a bit set per
// record, 2 MB at most), so that ancestral families need no walk of their own.
constexpr size_t DistinctCountLimit = 4096;

qint32 CountBitsPortable(const quint64* words, size_t count)
{
    qint32 bits = 0;
    for (size_t w = 0; w < count; ++w) {
        quint64 word = words[w];
        word = word - ((word >> 1) & 0x5555555555555555ULL);
        word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
        word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        bits += qint32((word * 0x0101010101010101ULL) >> 56);
    }
    return bits;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The processor's own count, where it has one (most do; the baseline instruction set does not promise it).
__attribute__((target("popcnt"))) qint32 CountBitsInstruction(const quint64* words, size_t count)
{
    qint32 bits = 0;
    for (size_t w = 0; w < count; ++w)
        bits += __builtin_popcountll(words[w]);
    return bits;
}

qint32 CountBits(const quint64* words, size_t count)
{
    static const bool instruction = __builtin_cpu_supports("popcnt");
    return instruction ? CountBitsInstruction(words, count) : CountBitsPortable(words, count);
}
#else
qint32 CountBits(const quint64* words, size_t count) { return CountBitsPortable(words, count); }
#endif

void CountDistinctAncestors(const std::vector<qint32>& order, CPedigreeAnalysis& result)
{
    const size_t count = result.entries.size();
    result.distinct.assign(count, -1);
    if (count > DistinctCountLimit)
        return;
    // Only records whose pedigree the limit did not cut need their set (a cut record's own analysis walks it),
    // and all their ancestors are such records too. Bits go by place among them in the parents-first order:
    // the ancestors of the record at place i all lie below i, so its set needs only the words up to there.
    std::vector<qint32>& rank = walkScratch.rank;
    rank.resize(count);
    size_t uncut = 0;
    for (qint32 e : order)
        rank[size_t(e)] = result.entries[size_t(e)].occurrences >= 0 ? qint32(uncut++) : -1;
    const size_t words = (uncut + 63) / 64;
    std::vector<quint64>& bits = walkScratch.bits;
    bits.resize(uncut * words);
    for (qint32 e : order) {
        if (rank[size_t(e)] < 0)
            continue;
        const size_t i = size_t(rank[size_t(e)]);
        const size_t used = (i + 63) / 64;
        quint64* own = &bits[i * words];
        std::fill(own, own + used, quint64(0));
        for (qint32 parent : {result.links[size_t(e)].sire, result.links[size_t(e)].dam}) {
            if (parent < 0 || rank[size_t(parent)] < 0)
                continue;
            const size_t place = size_t(rank[size_t(parent)]);
            const quint64* above = &bits[place * words];
            for (size_t w = 0, aboveUsed = (place + 63) / 64; w < aboveUsed; ++w)
                own[w] |= above[w];
            own[place / 64] |= quint64(1) << (place % 64);
        }
        result.distinct[size_t(e)] = CountBits(own, used);
    }
}

// The inbreeding and ancestral inbreeding of the walked records, over the parents-first order.
bool ComputeWalkInbreeding(const CRecordSet& recordSet, CWorkProgressPacer& pacer, const CParentsView& view,
                           const std::vector<qint32>& order, qint32 twin, bool wantAncestralF,
                           CPedigreeAnalysis& result, EPedigreeAnalysisOutcome& failure)
{
    const std::vector<CPedigreeWalkEntry>& entries = result.entries;
    const std::vector<CParentsEntry>& links = result.links;
    const size_t count = entries.size();
    result.F.assign(count, 0.0);
    const QVector<double>& full = recordSet.FullDepthInbreeding();
    const qint32 n = view.Count();
    if (!result.cut && full.size() == n + 1 && twin >= 1 && twin <= n) {
        for (size_t e = 0; e + 1 < count; ++e)
            result.F[e] = full.at(entries[e].node);
        result.F[count - 1] = full.at(twin);
    } else {
        std::vector<qint32>& localOf = walkScratch.rank;
        localOf.resize(count);
        for (size_t i = 0; i < count; ++i)
            localOf[size_t(order[i])] = qint32(i) + 1;
        std::vector<CParentsEntry>& local = walkScratch.local;
        local.resize(count + 1);
        local[0] = {};
        for (size_t i = 0; i < count; ++i) {
            const CParentsEntry& link = links[size_t(order[i])];
            local[i + 1] = {link.sire >= 0 ? localOf[size_t(link.sire)] : 0,
                            link.dam >= 0 ? localOf[size_t(link.dam)] : 0};
        }
        std::vector<double>& F = walkScratch.F;
        F.assign(count + 1, 0.0);
        // A record whose pedigree the limit did not cut has all its ancestors here, linked as in the record
        // set: its F is the full-depth one. Only the sires of cut records then need a pass.
        std::vector<quint8>& given = walkScratch.given;
        given.clear();
        if (full.size() == n + 1) {
            given.assign(count + 1, 0);
            for (size_t i = 0; i < count; ++i) {
                const CPedigreeWalkEntry& entry = entries[size_t(order[i])];
                if (entry.occurrences >= 0 && entry.node >= 1 && entry.node <= n) {
                    given[i + 1] = 1;
                    F[i + 1] = full.at(entry.node);
                }
            }
        }
        // The pass's arrays (about 70 bytes per record) come from a buffer kept by the thread.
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
        for (size_t i = 0; i < count; ++i)
            result.F[size_t(order[i])] = F[i + 1];
    }
    if (!wantAncestralF)
        return true;
    result.ancestralF.assign(count, 0.0);
    std::vector<double>& A = result.ancestralF;
    const auto term = [&](qint32 parent) {
        return parent < 0 ? 0.0 : (1.0 - A[size_t(parent)]) * result.F[size_t(parent)] + A[size_t(parent)];
    };
    for (qint32 e : order)
        A[size_t(e)] = 0.5 * (term(links[size_t(e)].sire) + term(links[size_t(e)].dam));
    return true;
}

} // namespace

EPedigreeAnalysisOutcome AnalysePedigree(const CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                         RecordPositionIndex& recordMap, qint32 limit, qint32 sire, qint32 dam,
                                         qint32 twin, bool wantF, bool wantAncestralF, CPedigreeAnalysis& result)
{
    result = CPedigreeAnalysis();
    const CParentsView view(recordSet, sire, dam);
    const CParentsEntry pair = view.Of(view.Count() + 1);
    const QVector<double>& full = recordSet.FullDepthInbreeding();
    const double* fullF = full.size() == view.Count() + 1 ? full.constData() : nullptr;
    if ((pair.sire == 0 && pair.dam == 0) || pair.sire == pair.dam)
        return EPedigreeAnalysisOutcome::NoParents;
    try {
        const bool unlimited = limit < 0;
        // Trimmed at every exit, thrown or not.
        struct Trimmer
        {
            ~Trimmer() { walkScratch.Trim(); }
        } trimmer;
        std::vector<CWalkNode>& nodes = walkScratch.nodes;
        nodes.clear();
        CWalkNode root;
        root.record = view.Count() + 1;
        root.parents = pair;
        root.budget = unlimited ? NoLimit : limit;
        nodes.push_back(root);
        recordMap.Insert(root.record);
        std::vector<CWalkFrame>& stack = walkScratch.stack;
        stack.assign(1, CWalkFrame{0, 0});
        std::vector<qint32>& visitOrder = walkScratch.visitOrder;
        visitOrder.clear();
        unsigned polls = 0;
        while (!stack.empty()) {
            if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                return EPedigreeAnalysisOutcome::Stopped;
            CWalkFrame& top = stack.back();
            const qint32 position = top.position;
            if (top.state < 2) {
                const int side = top.state++;
                const qint32 parent = side == 0 ? nodes[size_t(position)].parents.sire
                                                : nodes[size_t(position)].parents.dam;
                if (!parent)
                    continue;
                const qint32 budget = nodes[size_t(position)].budget;
                if (budget == 0)
                    continue;
                const qint32 parentBudget = unlimited ? NoLimit : budget - 1;
                bool inserted = false;
                const qint32 p = recordMap.FindOrInsert(parent, &inserted);
                nodes[size_t(position)].above[side] = p;
                if (inserted) {
                    nodes.emplace_back();
                    nodes.back().record = parent;
                    nodes.back().parents = view.Of(parent);
                    // The walk looks up both of them later, and the parent's full-depth inbreeding too; over a
                    // million records each look would miss the caches, so the loads start now and overlap.
                    for (qint32 grandparent : {nodes.back().parents.sire, nodes.back().parents.dam}) {
                        recordMap.Prefetch(grandparent);
                        view.Prefetch(grandparent);
                    }
                    if (fullF)
                        __builtin_prefetch(fullF + parent);
                } else if (nodes[size_t(p)].budget >= parentBudget) {
                    // Walked before with at least this many generations above it: nothing new up there.
                    continue;
                }
                nodes[size_t(p)].budget = parentBudget;
                stack.push_back({p, 0});
                continue;
            }
            stack.pop_back();
            // Done: the values within its budget follow from its parents' within theirs.
            CWalkNode& node = nodes[size_t(position)];
            node.height = 0;
            node.missing = -1;
            node.cut = false;
            node.paths = 0;
            for (int side = 0; side < 2; ++side) {
                if (!(side == 0 ? node.parents.sire : node.parents.dam)) {
                    node.missing = 0;
                    continue;
                }
                if (node.budget == 0) {
                    node.cut = true;
                    continue;
                }
                const CWalkNode& above = nodes[size_t(node.above[side])];
                const qint32 allowed = unlimited ? NoLimit : node.budget - 1;
                const bool aboveCut = allowed >= above.budget ? above.cut : above.height > allowed;
                const qint32 aboveMissing = above.missing >= 0 && above.missing <= allowed ? above.missing : -1;
                node.height = qMax(node.height, 1 + qMin(above.height, allowed));
                if (aboveMissing >= 0)
                    node.missing = node.missing < 0 ? aboveMissing + 1 : qMin(node.missing, aboveMissing + 1);
                node.cut = node.cut || aboveCut;
                node.paths = SaturatingAdd(node.paths, SaturatingAdd(above.paths, 1));
            }
            if (node.entry < 0) {
                node.entry = qint32(visitOrder.size());
                visitOrder.push_back(position);
            }
        }

        // The limit cut some path when it cut the pair's: a meeting left out as nothing new may still cut.
        result.cut = nodes[0].cut;
        // Generations of the shallowest meetings: the budgets tell them under a limit, else a breadth-first pass.
        std::vector<qint32>& generation = walkScratch.generation;
        generation.assign(nodes.size(), -1);
        if (unlimited) {
            std::vector<qint32> queue{0};
            generation[0] = 0;
            for (size_t head = 0; head < queue.size(); ++head) {
                if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                    return EPedigreeAnalysisOutcome::Stopped;
                const qint32 position = queue[head];
                for (qint32 p : nodes[size_t(position)].above) {
                    if (p >= 0 && generation[size_t(p)] < 0) {
                        generation[size_t(p)] = generation[size_t(position)] + 1;
                        queue.push_back(p);
                    }
                }
            }
        } else {
            for (size_t p = 0; p < nodes.size(); ++p)
                generation[p] = limit - nodes[p].budget;
        }

        // The pair's occurrences under a cut: the paths within the limit, generation by generation.
        qint64 rootPaths = nodes[0].paths;
        if (result.cut) {
            rootPaths = 0;
            CPathLayers& layers = walkScratch.layers;
            layers.Resize(nodes.size());
            layers.Start(0);
            for (qint32 g = 0; g < limit && !layers.Layer().empty(); ++g) {
                for (qint32 position : layers.Layer()) {
                    if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                        return EPedigreeAnalysisOutcome::Stopped;
                    for (qint32 p : nodes[size_t(position)].above)
                        layers.Carry(position, p);
                }
                layers.Advance();
                for (qint32 position : layers.Layer())
                    rootPaths = SaturatingAdd(rootPaths, layers.Paths(position));
            }
        }

        result.entries.resize(visitOrder.size());
        for (size_t e = 0; e < visitOrder.size(); ++e) {
            const qint32 position = visitOrder[e];
            const CWalkNode& node = nodes[size_t(position)];
            CPedigreeWalkEntry& entry = result.entries[e];
            const qint32 g = generation[size_t(position)];
            entry.node = node.record;
            entry.generation = g;
            entry.deepest = node.height > 0 ? g + node.height : -1;
            entry.missingDepth = node.missing >= 0 ? g + 1 + node.missing : -1;
            entry.occurrences = position == 0 ? rootPaths : node.cut ? -1 : node.paths;
        }
        std::vector<qint32>& order = walkScratch.order;
        LinkWalkEntries(recordSet, nodes, visitOrder, recordMap, result, order);
        CountDistinctAncestors(order, result);
        if (!wantF && !wantAncestralF)
            return pacer.Stopped() ? EPedigreeAnalysisOutcome::Stopped : EPedigreeAnalysisOutcome::Done;
        EPedigreeAnalysisOutcome failure = EPedigreeAnalysisOutcome::Done;
        if (!ComputeWalkInbreeding(recordSet, pacer, view, order, twin, wantAncestralF, result, failure))
            return failure;
        return pacer.Stopped() ? EPedigreeAnalysisOutcome::Stopped : EPedigreeAnalysisOutcome::Done;
    } catch (const std::bad_alloc&) {
        result = CPedigreeAnalysis();
        return EPedigreeAnalysisOutcome::OutOfMemory;
    }
}
