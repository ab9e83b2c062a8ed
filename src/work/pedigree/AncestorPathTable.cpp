#include "AncestorPathTable.h"

#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned PollMask = 255;

// Carries the paths from the starts (positions, -1 none; the sire's side first) generation by generation over
// the positions' parents (positions, -1 none), handing each position met to the visitor with its generation, its
// side (1: the dam's) and its paths, as CollectAncestors' passes meet them. False when the pacer stopped it.
template <class Visit>
bool CarryPaths(CPathLayers& layers, CWorkProgressPacer& pacer, qint32 limit, const qint32 (&starts)[2],
                const CmnMappedArray<CParentsEntry>& parents, qint32 count, Visit visit)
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
                const CParentsEntry& pair = parents[size_t(position)];
                layers.Carry(position, pair.sire);
                layers.Carry(position, pair.dam);
            }
            layers.Advance();
        }
    }
    return true;
}

} // namespace

bool CAncestorPathTable::Count(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire,
                               qint32 dam, const QVector<qint32>& ancestors, const RecordPositionIndex& recordMap)
{
    // Fresh arrays read as zeros.
    first = CmnMappedArray<qint32>();
    last = CmnMappedArray<qint32>();
    offsets = CmnMappedArray<qint64>();
    counts = CmnMappedArray<QPair<qint64, qint64>>();
    const qint32 count = ancestors.size();
    if (count == 0)
        return true;
    const qint32 n = recordSet.IndividualCount();
    const CParentsEntry* table =
        recordSet.ParentsTable().size() == n + 1 ? recordSet.ParentsTable().constData() : nullptr;
    // A record number outside the record set reads as unknown; one not listed (beyond the limit) is not carried to.
    const auto positionOf = [&](qint32 r) { return r >= 1 && r <= n ? recordMap.Find(r) : -1; };
    CmnMappedArray<CParentsEntry> parents;
    parents.Reserve(size_t(count));
    for (qint32 p = 0; p < count; ++p) {
        if ((p & PollMask) == 0 && !pacer.Poll(0))
            return false;
        const qint32 r = ancestors.at(p);
        const CRecordIndividual* record = table ? nullptr : recordSet.IndividualRecord(r);
        const CParentsEntry pair = table ? table[r] : CParentsEntry{record->SireNumber(), record->DamNumber()};
        parents[size_t(p)] = {positionOf(pair.sire), positionOf(pair.dam)};
    }
    const qint32 starts[2] = {positionOf(sire), positionOf(dam)};
    CPathLayers layers{size_t(count)};
    first.Reserve(size_t(count));
    last.Reserve(size_t(count));
    const auto span = [&](qint32 position, qint32 generation, int, qint64) {
        qint32& from = first[size_t(position)];
        from = from == 0 ? generation : qMin(from, generation);
        last[size_t(position)] = qMax(last[size_t(position)], generation);
    };
    if (!CarryPaths(layers, pacer, limit, starts, parents, count, span))
        return false;
    offsets.Reserve(size_t(count) + 1);
    qint64 total = 0;
    for (qint32 p = 0; p < count; ++p) {
        offsets[size_t(p)] = total;
        total += last[size_t(p)] - first[size_t(p)] + 1;
    }
    offsets[size_t(count)] = total;
    counts.Reserve(size_t(total));
    const auto tally = [&](qint32 position, qint32 generation, int side, qint64 paths) {
        QPair<qint64, qint64>& pair =
            counts[size_t(offsets[size_t(position)] + generation - first[size_t(position)])];
        (side == 1 ? pair.second : pair.first) = paths;
    };
    return CarryPaths(layers, pacer, limit, starts, parents, count, tally);
}

void CAncestorPathTable::CopyTo(qint32 position, AncestorGenerationCounts& to) const
{
    const size_t p = size_t(position);
    const qint32 from = first[p], until = last[p];
    QPair<qint64, qint64>* out = to.counts.data();
    // The ancestor before leaves nothing behind.
    const qint32 end = qMin(to.lastGeneration, qint32(to.counts.size()) - 1);
    if (to.firstGeneration > 0 && end >= to.firstGeneration)
        std::fill(out + to.firstGeneration, out + end + 1, QPair<qint64, qint64>());
    if (to.counts.size() <= until) {
        to.counts.resize(until + 1);
        out = to.counts.data();
    }
    std::copy(&counts[size_t(offsets[p])], &counts[size_t(offsets[p])] + (until - from + 1), out + from);
    to.firstGeneration = from;
    to.lastGeneration = until;
}
