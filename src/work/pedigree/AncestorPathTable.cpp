#include "AncestorPathTable.h"

#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"

#include <algorithm>

namespace {

constexpr unsigned PollMask = 255;

// Room for count zeroed elements: in the arena when it has it, else in the heap's vector.
template <class T>
T* Room(WorkBufferArena& arena, std::vector<T>& heap, size_t count)
{
    if (T* room = arena.ReserveArray<T>(count, true))
        return room;
    heap.assign(count, T());
    return heap.data();
}

// Carries the paths from the starts (positions, -1 none; the sire's side first) generation by generation over
// the positions' parents (positions, -1 none), handing each position met to the visitor with its generation, its
// side (1: the dam's) and its paths. False when the pacer stopped it.
template <class Visit>
bool CarryPaths(CPathLayers& layers, CWorkProgressPacer& pacer, qint32 limit, const qint32 (&starts)[2],
                const CParentsEntry* parents, qint32 count, Visit visit)
{
    unsigned polls = 0;
    for (int side = 0; side < 2; ++side) {
        if (starts[side] < 0)
            continue;
        layers.Start(starts[side]);
        // A generation beyond the number of ancestors could only come from a pedigree that loops on itself.
        for (qint32 generation = 1; !layers.Layer().empty(); ++generation) {
            const bool deeper = (limit < 0 || generation < limit) && generation <= count;
            for (qint32 position : layers.Layer()) {
                if ((polls++ & PollMask) == 0 && !pacer.Poll(0))
                    return false;
                visit(position, generation, side, layers.Paths(position));
                if (!deeper)
                    continue;
                const CParentsEntry& pair = parents[position];
                layers.Carry(position, pair.sire);
                layers.Carry(position, pair.dam);
            }
            layers.Advance();
        }
    }
    return true;
}

// The ancestors' parents as positions of the list, and the pair's starts: -1 for an unknown parent, a record number
// outside the record set, or one not listed (beyond the limit), which is not carried to. False when the pacer
// stopped it.
bool ListedParents(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 sire, qint32 dam,
                   const qint32* ancestors, qint32 count, const RecordPositionIndex& recordMap,
                   CParentsEntry* parents, qint32 (&starts)[2])
{
    const qint32 n = recordSet.IndividualCount();
    const CParentsEntry* table =
        recordSet.ParentsTable().size() == n + 1 ? recordSet.ParentsTable().constData() : nullptr;
    const auto positionOf = [&](qint32 r) { return r >= 1 && r <= n ? recordMap.Find(r) : -1; };
    for (qint32 p = 0; p < count; ++p) {
        if ((p & PollMask) == 0 && !pacer.Poll(0))
            return false;
        const qint32 r = ancestors[p];
        const CRecordIndividual* record = table ? nullptr : recordSet.IndividualRecord(r);
        const CParentsEntry pair = table ? table[r] : CParentsEntry{record->SireNumber(), record->DamNumber()};
        parents[p] = {positionOf(pair.sire), positionOf(pair.dam)};
    }
    starts[0] = positionOf(sire);
    starts[1] = positionOf(dam);
    return true;
}

} // namespace

bool CountAncestorPaths(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire,
                        qint32 dam, const std::vector<qint32>& ancestors, const RecordPositionIndex& recordMap,
                        QVector<AncestorGenerationCounts>& paths)
{
    const qint32 count = qint32(ancestors.size());
    paths.resize(count);
    std::vector<CParentsEntry> parents(ancestors.size());
    qint32 starts[2];
    if (!ListedParents(recordSet, pacer, sire, dam, ancestors.data(), count, recordMap, parents.data(), starts))
        return false;
    CPathLayers layers{size_t(count)};
    AncestorGenerationCounts* lists = paths.data();
    const auto add = [&](qint32 position, qint32 generation, int side, qint64 counted) {
        lists[position].Add(generation, side == 1, counted);
    };
    return CarryPaths(layers, pacer, limit, starts, parents.data(), count, add);
}

CAncestorPathTable::CAncestorPathTable() = default;
CAncestorPathTable::~CAncestorPathTable() = default;

bool CAncestorPathTable::Count(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire,
                               qint32 dam, const QVector<qint32>& ancestors, const RecordPositionIndex& recordMap,
                               WorkBufferArena& arena)
{
    const qint32 count = ancestors.size();
    if (count == 0)
        return true;
    CParentsEntry* parents = Room(arena, heapParents, size_t(count));
    qint32 starts[2];
    if (!ListedParents(recordSet, pacer, sire, dam, ancestors.constData(), count, recordMap, parents, starts))
        return false;
    CPathLayers layers{size_t(count)};
    first = Room(arena, heapGenerations, 2 * size_t(count));
    last = first + count;
    const auto span = [&](qint32 position, qint32 generation, int, qint64) {
        first[position] = first[position] == 0 ? generation : qMin(first[position], generation);
        last[position] = qMax(last[position], generation);
    };
    if (!CarryPaths(layers, pacer, limit, starts, parents, count, span))
        return false;
    offsets = Room(arena, heapOffsets, size_t(count) + 1);
    qint64 total = 0;
    for (qint32 p = 0; p < count; ++p) {
        offsets[p] = total;
        total += last[p] - first[p] + 1;
    }
    offsets[count] = total;
    counts = Room(arena, heapCounts, size_t(total));
    const auto tally = [&](qint32 position, qint32 generation, int side, qint64 paths) {
        QPair<qint64, qint64>& pair = counts[offsets[position] + generation - first[position]];
        (side == 1 ? pair.second : pair.first) = paths;
    };
    return CarryPaths(layers, pacer, limit, starts, parents, count, tally);
}

void CAncestorPathTable::CopyTo(qint32 position, AncestorGenerationCounts& to) const
{
    const qint32 from = first[position], until = last[position];
    QPair<qint64, qint64>* out = to.counts.data();
    // The ancestor before leaves nothing behind.
    const qint32 end = qMin(to.lastGeneration, qint32(to.counts.size()) - 1);
    if (to.firstGeneration > 0 && end >= to.firstGeneration)
        std::fill(out + to.firstGeneration, out + end + 1, QPair<qint64, qint64>());
    if (to.counts.size() <= until) {
        to.counts.resize(until + 1);
        out = to.counts.data();
    }
    std::copy(counts + offsets[position], counts + offsets[position] + (until - from + 1), out + from);
    to.firstGeneration = from;
    to.lastGeneration = until;
}
