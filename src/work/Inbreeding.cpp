#include "Inbreeding.h"

#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Sires whose columns are computed side by side: one pass over the parents serves them all, and the
// relationship values of a parent for the four sires share one cache line.
constexpr int Lanes = 4;
// Records between two polls of the pacer in the linear passes.
constexpr qint32 PollStride = 1 << 14;

struct PositionPair
{
    qint32 sire;
    qint32 dam;
};

// Work arrays from the arena, or from the heap when there is none; freed with this object (heap) or
// with the arena's position.
class CScratch
{
public:
    explicit CScratch(WorkBufferArena* newArena) : arena(newArena) {}

    template <class T>
    T* Array(quint64 count, bool zeroed = false)
    {
        if (arena)
            return arena->ReserveArray<T>(count, zeroed);
        if (count > quint64(PTRDIFF_MAX) / sizeof(T))
            return nullptr;
        std::unique_ptr<char[]> block(new (std::nothrow) char[size_t(count * sizeof(T))]);
        if (!block)
            return nullptr;
        if (zeroed)
            std::memset(block.get(), 0, size_t(count * sizeof(T)));
        T* array = reinterpret_cast<T*>(block.get());
        try {
            blocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return array;
    }

private:
    WorkBufferArena* arena;
    std::vector<std::unique_ptr<char[]>> blocks;
};

} // namespace

bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, const std::atomic<bool>* abandon,
                          const std::atomic<bool>* stop, CCmnProgressDialog* progress, WorkBufferArena* arena,
                          EInbreedingOutcome* outcome)
{
    CWorkProgressPacer pacer(progress, abandon, stop);
    return ComputeAllInbreeding(parents, n, F, pacer, arena, outcome);
}

bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, CWorkProgressPacer& pacer,
                          WorkBufferArena* arena, EInbreedingOutcome* outcome, const quint8* given)
{
    auto finish = [outcome](EInbreedingOutcome result) {
        if (outcome)
            *outcome = result;
        return result == EInbreedingOutcome::Done;
    };
    F[0] = -1.0;
    if (n < 1)
        return finish(EInbreedingOutcome::Done);

    // Every later pass indexes by parent numbers, so they are checked once before anything is read with them.
    for (qint32 i = 1; i <= n; ++i) {
        const qint32 sire = parents[i].sire;
        const qint32 dam = parents[i].dam;
        if (sire < 0 || sire >= i || dam < 0 || dam >= i)
            return finish(EInbreedingOutcome::ParentsOutOfOrder);
        if ((i & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
    }

    CScratch scratch(arena);
    // Only parents take part in the passes; they are numbered in the order of their first use as a parent,
    // which puts every parent's own parents below it.
    qint32* positionOf = scratch.Array<qint32>(quint64(n) + 1, true);
    if (!positionOf)
        return finish(EInbreedingOutcome::OutOfMemory);
    qint32 parentCount = 0;
    qint32 withBothParents = 0;
    for (qint32 i = 1; i <= n; ++i) {
        if ((i & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 sire = parents[i].sire;
        const qint32 dam = parents[i].dam;
        if (sire && !positionOf[sire])
            positionOf[sire] = ++parentCount;
        if (dam && !positionOf[dam])
            positionOf[dam] = ++parentCount;
        if (given && given[i])
            continue;
        if (sire && dam)
            ++withBothParents;
        else
            F[i] = 0.0;
    }

    const quint64 positions = quint64(parentCount) + 1;
    qint32* recordOf = scratch.Array<qint32>(positions);
    PositionPair* reduced = scratch.Array<PositionPair>(positions);
    qint32* largestDam = scratch.Array<qint32>(positions);
    qint32* groupStart = scratch.Array<qint32>(positions + 1, true);
    qint32* offspring = scratch.Array<qint32>(quint64(withBothParents) + 1);
    double* D = scratch.Array<double>(positions);
    double* L = scratch.Array<double>(positions * Lanes, true);
    if (!recordOf || !reduced || !largestDam || !groupStart || !offspring || !D || !L)
        return finish(EInbreedingOutcome::OutOfMemory);

    recordOf[0] = 0;
    reduced[0] = {0, 0};
    for (qint32 r = 1; r <= n; ++r) {
        if ((r & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 position = positionOf[r];
        if (!position)
            continue;
        recordOf[position] = r;
        reduced[position] = {positionOf[parents[r].sire], positionOf[parents[r].dam]};
        largestDam[position] = position;
        D[position] = -1.0; // computed when first needed, once the parents' F are known
    }
    // Offspring grouped by the sire's position (a counting sort): group k is [groupStart[k], groupStart[k + 1]).
    for (qint32 i = 1; i <= n; ++i) {
        if ((i & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 sire = parents[i].sire;
        const qint32 dam = parents[i].dam;
        if (!sire || !dam || (given && given[i]))
            continue;
        const qint32 sirePosition = positionOf[sire];
        ++groupStart[sirePosition];
        largestDam[sirePosition] = qMax(largestDam[sirePosition], positionOf[dam]);
    }
    for (qint32 k = 1; k <= parentCount + 1; ++k)
        groupStart[k] += groupStart[k - 1];
    for (qint32 i = n; i >= 1; --i) {
        if ((i & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 sire = parents[i].sire;
        if (sire && parents[i].dam && !(given && given[i]))
            offspring[--groupStart[positionOf[sire]]] = i;
    }
    auto begin = [groupStart](qint32 k) { return groupStart[k]; };
    auto endOf = [groupStart](qint32 k) { return groupStart[k + 1]; };

    // A parent's D needs the F of its own parents, which the groups of their sires give. Sires are taken in
    // position order, so a sire's ancestors are done before it; a sire joins the sires already side by side
    // only when no parent up to its position waits for the group of one of them.
    auto groupNeeded = [&](qint32 position) {
        const CParentsEntry& entry = parents[recordOf[position]];
        const qint32 a = entry.sire ? positionOf[parents[entry.sire].sire] : 0;
        const qint32 b = entry.dam ? positionOf[parents[entry.dam].sire] : 0;
        return qMax(a, b);
    };
    qint32 neededCursor = 0;
    qint32 neededMax = 0;

    qint32 done = n - withBothParents;
    qint32 nextSire = 1;
    while (nextSire <= parentCount) {
        qint32 batch[Lanes];
        int lanes = 0;
        for (; nextSire <= parentCount && lanes < Lanes; ++nextSire) {
            if (begin(nextSire) == endOf(nextSire))
                continue;
            if (lanes > 0) {
                while (neededCursor < nextSire)
                    neededMax = qMax(neededMax, groupNeeded(++neededCursor));
                if (neededMax >= batch[0])
                    break;
            }
            batch[lanes++] = nextSire;
        }
        if (lanes == 0)
            break;

        const qint32 topSire = batch[lanes - 1];
        qint32 topDam = 0;
        for (int lane = 0; lane < lanes; ++lane) {
            L[qint64(batch[lane]) * Lanes + lane] = 1.0;
            topDam = qMax(topDam, largestDam[batch[lane]]);
        }
        // Backward: the sires' gametic contributions up their pedigrees, scaled by the Mendelian variances.
        for (qint32 j = topSire; j >= 1; --j) {
            double* v = L + qint64(j) * Lanes;
            if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0 && v[3] == 0.0)
                continue;
            double d = D[j];
            if (d < 0.0) {
                const CParentsEntry& entry = parents[recordOf[j]];
                d = D[j] = 0.5 - 0.25 * (F[entry.sire] + F[entry.dam]); // F[0] = -1 stands for an unknown parent
            }
            double* s = L + qint64(reduced[j].sire) * Lanes;
            double* m = L + qint64(reduced[j].dam) * Lanes;
            for (int lane = 0; lane < Lanes; ++lane) {
                const double half = 0.5 * v[lane];
                s[lane] += half;
                m[lane] += half;
                v[lane] *= d;
            }
        }
        for (int lane = 0; lane < Lanes; ++lane)
            L[lane] = 0.0;
        // Forward: L[k] becomes the relationship of k with each sire.
        for (qint32 k = 1; k <= topDam; ++k) {
            double* v = L + qint64(k) * Lanes;
            const double* s = L + qint64(reduced[k].sire) * Lanes;
            const double* m = L + qint64(reduced[k].dam) * Lanes;
            for (int lane = 0; lane < Lanes; ++lane)
                v[lane] += 0.5 * (s[lane] + m[lane]);
        }
        for (int lane = 0; lane < lanes; ++lane) {
            const qint32 groupLast = endOf(batch[lane]);
            for (qint32 g = begin(batch[lane]); g < groupLast; ++g) {
                const qint32 i = offspring[g];
                F[i] = 0.5 * L[qint64(positionOf[parents[i].dam]) * Lanes + lane];
            }
            done += groupLast - begin(batch[lane]);
        }
        std::memset(L, 0, size_t((quint64(qMax(topSire, topDam)) + 1) * Lanes * sizeof(double)));
        if (!pacer.Poll(done))
            return finish(EInbreedingOutcome::Stopped);
    }
    return finish(EInbreedingOutcome::Done);
}

double PowerOfTwo(int e)
{
    return e < 0 ? 0.0 : std::ldexp(1.0, e);
}

double PowerOfHalf(int e)
{
    return e < 0 ? 0.0 : std::ldexp(1.0, -e);
}

void AncestorGenerationCounts::Add(qint32 generation, bool secondKind, qint64 paths)
{
    if (generation < 0 || generation > std::numeric_limits<qint32>::max() - 8)
        return;
    if (generation >= counts.size())
        counts.resize(generation + 8);
    qint64& count = secondKind ? counts[generation].second : counts[generation].first;
    count = SaturatingAdd(count, paths);
    lastGeneration = qMax(lastGeneration, generation);
    firstGeneration = firstGeneration == 0 ? generation : qMin(firstGeneration, generation);
}
