#include "Inbreeding.h"

#include "CmnSystemMemory.h"
#include "CmnThreadPriority.h"
#include "CmnThreadStart.h"
#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"

#include <QtAlgorithms>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Sires whose columns are computed side by side: one walk over their pedigrees serves them all, and a
// parent's values fill one cache line.
constexpr int Lanes = 8;
// Records between two polls of the pacer in the linear passes.
constexpr qint32 PollStride = 1 << 14;
// Positions marked, worked through or swept between two polls within a batch of sires: a batch late in a
// large pedigree reaches hundreds of thousands of positions.
constexpr qint32 StepPollStride = 1 << 14;
// How far ahead of the position worked on its values and parents are fetched into the cache: the positions of
// a walk lie scattered over arrays far larger than the cache, and waiting for each in turn costs more than the
// arithmetic.
constexpr qint32 FetchAhead = 16;
// The share of the positions between a batch's oldest ancestor and its youngest mate that the sires' ancestors
// must fill for the mates' values to come cheaper by one sweep than by walks: a walk marks the mates' ancestors
// first and then reaches each out of order; a sweep reads every position once, in order.
constexpr double SweepDensity = 0.5;
// The blocks of positions by whose density a sweep's scan down the mates' pedigrees ends: 2^8 positions.
constexpr int SweepBlockShift = 8;
// How many positions the contributions of a batch's sires' ancestors trail the scan that finds them: the rows
// they read lie scattered, and with every core walking at once a fetch takes longer than the work of a few
// positions (a lag of 4 left the deep and wide million's batches waiting on memory).
constexpr qint32 ContributionLag = 12;
// The positions whose contributions wait, a power of two above the lag.
constexpr qint32 ContributionRing = 16;
// How much a helper thread lowers its priority.
constexpr int HelperNiceIncrement = 3;
// Bytes of a work array zeroed between two polls.
constexpr quint64 ZeroSliceBytes = quint64(4) << 20;

// A parent's parents, as positions (0 unknown).
struct Link
{
    qint32 sire;
    qint32 dam;
};

// The values of one position for the sires side by side.
struct alignas(64) Row
{
    double value[Lanes];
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
        if (count > (quint64(PTRDIFF_MAX) - alignof(T)) / sizeof(T))
            return nullptr;
        const size_t bytes = size_t(count * sizeof(T));
        std::unique_ptr<char[]> block(new (std::nothrow) char[bytes + alignof(T)]);
        if (!block)
            return nullptr;
        void* aligned = block.get();
        size_t space = bytes + alignof(T);
        std::align(alignof(T), bytes, aligned, space);
        if (zeroed)
            std::memset(aligned, 0, bytes);
        T* array = static_cast<T*>(aligned);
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

// A runner's own work arrays. A batch's values are the backward values of the sires' ancestors, then the
// forward values of the positions reached, a forward value in place of its position's backward value. Where
// the runner's batches sweep, reaching most positions of their range, the values lie at their positions, so
// that the passes, which go through the positions in order, read them in order with no index to look up; a
// position holds a value of the batch there only where its bit in valid is set. Elsewhere they lie side by
// side in the order in which they are first reached, through the index, which keeps them in the cache however
// scattered their positions and keeps the memory touched to what a batch reaches. Row 0 stays zero and stands
// for every position outside. The valid bits and the indexes are 0 between batches, and so are the marks; the
// lists hold a batch's positions in the order worked through. D holds the parents' D, each worked out once,
// when first needed.
struct CInbreedingRunner
{
    Row* rows;
    quint64* valid;
    qint32* index;
    quint64* marked;
    qint32* backward;
    qint32* forward;
    double* D;
    bool sweptLast = false; // the way of the runner's last batch, which foretells the next one's
};

// A helper thread's runner with arrays of its own, from the heap. Zeroed ones come from calloc, whose fresh pages
// the system zeroes when first touched: a helper holds in memory only what its batches reach, not a whole copy
// of every array.
class CInbreedingHelper
{
public:
    bool Allocate(quint64 positions)
    {
        rows.reset(new (std::nothrow) Row[positions + 1]);
        valid.reset(static_cast<quint64*>(std::calloc(positions / 64 + 1, sizeof(quint64))));
        index.reset(static_cast<qint32*>(std::calloc(positions, sizeof(qint32))));
        marked.reset(static_cast<quint64*>(std::calloc(positions / 64 + 1, sizeof(quint64))));
        backward.reset(new (std::nothrow) qint32[positions]);
        forward.reset(new (std::nothrow) qint32[positions]);
        D.reset(static_cast<double*>(std::calloc(positions, sizeof(double))));
        if (!rows || !valid || !index || !marked || !backward || !forward || !D)
            return false;
        rows[0] = Row();
        runner = CInbreedingRunner{rows.get(), valid.get(), index.get(), marked.get(), backward.get(), forward.get(),
                                   D.get()};
        return true;
    }

    CInbreedingRunner runner{};

private:
    struct CFree
    {
        void operator()(void* block) const { std::free(block); }
    };
    std::unique_ptr<Row[]> rows;
    std::unique_ptr<quint64[], CFree> valid;
    std::unique_ptr<qint32[], CFree> index;
    std::unique_ptr<quint64[], CFree> marked;
    std::unique_ptr<qint32[]> backward;
    std::unique_ptr<qint32[]> forward;
    std::unique_ptr<double[], CFree> D;
};

// Asks the cache for the line holding the given address, for a read soon.
inline void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address);
#endif
}

// The batches of sires in order, each with the last batch before it that it waits for (-1: none), handed out
// to the runners in order.
struct CInbreedingPlan
{
    std::vector<qint32> sires;
    std::vector<qint32> firsts; // batch b's sires: [firsts[b], firsts[b + 1])
    std::vector<qint32> required;
    std::vector<quint8> completed;
    std::atomic<qint32> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    qint32 completedPrefix = 0; // batches below it are all done

    void Complete(qint32 b)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            completed[size_t(b)] = 1;
            while (completedPrefix < qint32(completed.size()) && completed[size_t(completedPrefix)])
                ++completedPrefix;
        }
        changed.notify_all();
    }
    // Whether batch b may start, waiting for it (at most the milliseconds given, when positive); false too once
    // the work must end.
    bool WaitFor(qint32 b, const std::atomic<bool>& stopping, int milliseconds = 0)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto ready = [&] { return stopping.load() || completedPrefix > required[size_t(b)]; };
        if (milliseconds > 0)
            changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
        else
            changed.wait(lock, ready);
        return !stopping.load() && completedPrefix > required[size_t(b)];
    }
    void WakeAll()
    {
        { const std::lock_guard<std::mutex> lock(mutex); }
        changed.notify_all();
    }
    // Whether every batch is done, waiting for it at most the milliseconds given.
    bool WaitAllCompleted(int milliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto all = [&] { return completedPrefix == qint32(completed.size()); };
        changed.wait_for(lock, std::chrono::milliseconds(milliseconds), all);
        return all();
    }
    bool AllCompleted() { return WaitAllCompleted(0); }
};

// Zeroes an array of tens of megabytes (a first touch of fresh pages) in slices between polls; false once
// the work must end.
template <class T>
bool ZeroArray(T* array, quint64 count, CWorkProgressPacer& pacer)
{
    char* bytes = reinterpret_cast<char*>(array);
    const quint64 size = count * sizeof(T);
    for (quint64 at = 0; at < size; at += ZeroSliceBytes) {
        std::memset(bytes + at, 0, size_t(qMin(ZeroSliceBytes, size - at)));
        if (!pacer.Poll(0))
            return false;
    }
    return true;
}

EInbreedingBatchWay forcedWay = EInbreedingBatchWay::Cheaper;
std::vector<quint8>* takenWays = nullptr;

} // namespace

void SetInbreedingBatchWay(EInbreedingBatchWay way, std::vector<quint8>* taken)
{
    forcedWay = way;
    takenWays = taken;
}

bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, const std::atomic<bool>* abandon,
                          const std::atomic<bool>* stop, CCmnProgressDialog* progress, WorkBufferArena* arena,
                          EInbreedingOutcome* outcome)
{
    CWorkProgressPacer pacer(progress, abandon, stop);
    return ComputeAllInbreeding(parents, n, F, pacer, arena, outcome);
}

bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, CWorkProgressPacer& pacer,
                          WorkBufferArena* arena, EInbreedingOutcome* outcome, const quint8* given, int helperThreads)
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
    qint32* positionOf = scratch.Array<qint32>(quint64(n) + 1);
    if (!positionOf)
        return finish(EInbreedingOutcome::OutOfMemory);
    if (!ZeroArray(positionOf, quint64(n) + 1, pacer))
        return finish(EInbreedingOutcome::Stopped);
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
    Link* links = scratch.Array<Link>(positions);
    Row* rows = scratch.Array<Row>(positions + 1);
    quint64* valid = scratch.Array<quint64>(positions / 64 + 1);
    qint32* rowIndex = scratch.Array<qint32>(positions);
    double* D = scratch.Array<double>(positions);
    qint32* groupStart = scratch.Array<qint32>(positions + 1);
    qint32* offspring = scratch.Array<qint32>(quint64(withBothParents) + 1);
    quint64* marked = scratch.Array<quint64>(positions / 64 + 1);
    // The positions with neither parent known: their forward value is their backward value, so that walks up
    // the mates' pedigrees need not reach them.
    quint64* parentless = scratch.Array<quint64>(positions / 64 + 1);
    // A batch marks every position at most once for the sires' pedigrees and once for the mates'.
    qint32* backwardPositions = scratch.Array<qint32>(positions);
    qint32* forwardPositions = scratch.Array<qint32>(positions);
    if (!recordOf || !links || !rows || !valid || !rowIndex || !D || !groupStart || !offspring || !marked || !parentless
        || !backwardPositions || !forwardPositions)
        return finish(EInbreedingOutcome::OutOfMemory);
    if (!ZeroArray(rows, 1, pacer) || !ZeroArray(valid, positions / 64 + 1, pacer)
        || !ZeroArray(rowIndex, positions, pacer)
        || !ZeroArray(groupStart, positions + 1, pacer) || !ZeroArray(marked, positions / 64 + 1, pacer)
        || !ZeroArray(parentless, positions / 64 + 1, pacer))
        return finish(EInbreedingOutcome::Stopped);

    recordOf[0] = 0;
    links[0] = Link{0, 0};
    for (qint32 r = 1; r <= n; ++r) {
        if ((r & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 position = positionOf[r];
        if (!position)
            continue;
        recordOf[position] = r;
        links[position] = Link{positionOf[parents[r].sire], positionOf[parents[r].dam]};
        if (!links[position].sire && !links[position].dam)
            parentless[position >> 6] |= quint64(1) << (position & 63);
        D[position] = 0.0; // worked out when first needed, from the parents' F (a D of 0 only again)
    }
    // Offspring grouped by the sire's position (a counting sort): group k is [groupStart[k], groupStart[k + 1]).
    for (qint32 i = 1; i <= n; ++i) {
        if ((i & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 sire = parents[i].sire;
        if (sire && parents[i].dam && !(given && given[i]))
            ++groupStart[positionOf[sire]];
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

    // Sires in position order, a few side by side, each sire's column of the relationship matrix
    // a(k, sire) = (T D T')(k, sire) worked out only where it is needed: backward over the sires' own
    // ancestors, then forward over the ancestors of their mates. The cost follows the size of these pedigrees,
    // not that of the whole pedigree times the number of sires. The arithmetic, and its order, is that of full
    // passes over all positions, whose extra terms are exact zeros.
    // A parent's D needs the F of its own parents, which the groups of their sires give. A sire joins the
    // sires already side by side only when no parent up to its position waits for the group of one of them.
    auto groupNeeded = [&](qint32 position) {
        const CParentsEntry& entry = parents[recordOf[position]];
        const qint32 a = entry.sire ? positionOf[parents[entry.sire].sire] : 0;
        const qint32 b = entry.dam ? positionOf[parents[entry.dam].sire] : 0;
        return qMax(a, b);
    };
    qint32 neededCursor = 0;
    qint32 neededMax = 0;
    qint32 nextSire = 1;
    // The next sires side by side, on one runner; no lanes after the last sire.
    auto nextBatch = [&](qint32* batch) {
        int lanes = 0;
        for (; nextSire <= parentCount && lanes < Lanes; ++nextSire) {
            if (groupStart[nextSire] == groupStart[nextSire + 1])
                continue;
            if (lanes > 0) {
                while (neededCursor < nextSire)
                    neededMax = qMax(neededMax, groupNeeded(++neededCursor));
                if (neededMax >= batch[0])
                    break;
            }
            batch[lanes++] = nextSire;
        }
        return lanes;
    };
    std::atomic<qint32> done{n - withBothParents};
    std::atomic<bool> stopping{false};

    // One batch of sires over a runner's own work arrays, with the rows at the positions (directly, where the
    // runner's batch before swept) or through the index; false once the work must end. The poll is called
    // every few steps with the number of individuals done.
    const auto runLaidBatch = [&](auto directly, CInbreedingRunner& runner, const qint32* batch, int lanes,
                                  const auto& poll) {
        constexpr bool direct = decltype(directly)::value;
        Row* const rows = runner.rows;
        quint64* const valid = runner.valid;
        qint32* const index = runner.index;
        qint32 rowCount = 0;
        const auto slot = [&](qint32 k) { return direct ? k : index[k]; };
        quint64* const marked = runner.marked;
        double* const D = runner.D;
        qint32 stepsUntilPoll = StepPollStride;
        const auto step = [&] {
            if (--stepsUntilPoll > 0)
                return true;
            stepsUntilPoll = StepPollStride;
            return poll();
        };
        const auto isMarked = [&](qint32 k) { return (marked[k >> 6] >> (k & 63)) & 1; };
        const auto mark = [&](qint32 k) { marked[k >> 6] |= quint64(1) << (k & 63); };
        const auto isParentless = [&](qint32 k) { return (parentless[k >> 6] >> (k & 63)) & 1; };
        const auto setValid = [&](qint32 k) { valid[k >> 6] |= quint64(1) << (k & 63); };
        // The row holding a position's value, or row 0 for a 0. At the positions, which ones hold a value is as
        // good as random: no branches on it. Through the index, a position given a row holds a value by the time
        // it is read (the forward step apart, see there).
        const auto rowOf = [&](qint32 k) -> Row& {
            return rows[direct ? -qint32((valid[k >> 6] >> (k & 63)) & 1) & k : index[k]];
        };
        // Gives a position reached a row through the index unless it has one, without branches: which positions
        // have one is as good as random.
        const auto giveRow = [&](qint32 k, bool reached) {
            const bool fresh = reached && !index[k];
            index[k] = fresh ? rowCount + 1 : index[k];
            rowCount += fresh;
        };

        // Asks the cache for what the positions worked on a few steps later read, in stages (-1: none): the far
        // one's parents and index, the nearer one's parents' indexes (with rows at their positions, its row and
        // its parents' rows), the nearest one's rows.
        const auto fetchAhead = [&](qint32 far, qint32 nearer, qint32 nearest) {
            if (far >= 0) {
                Prefetch(&links[far]);
                if (!direct)
                    Prefetch(&index[far]);
            }
            if (direct)
                nearest = nearer;
            else if (nearer >= 0) {
                const Link& link = links[nearer];
                Prefetch(&index[link.sire]);
                Prefetch(&index[link.dam]);
            }
            if (nearest >= 0) {
                const Link& link = links[nearest];
                Prefetch(&rows[slot(nearest)]);
                Prefetch(&rows[slot(link.sire)]);
                Prefetch(&rows[slot(link.dam)]);
            }
        };
        // For a list worked through from its end: the position q - ahead, or -1.
        const auto listAhead = [](const qint32* list, qint32 q, qint32 ahead) {
            return q >= ahead ? list[q - ahead] : -1;
        };
        const auto fetchListAhead = [&](const qint32* list, qint32 q) {
            fetchAhead(listAhead(list, q, FetchAhead), listAhead(list, q, FetchAhead / 2),
                       listAhead(list, q, FetchAhead / 4));
        };

        // Backward: the sires' gametic contributions up their pedigrees, scaled by the Mendelian variances.
        // The sires' ancestors are taken from the highest position down, so every ancestor comes after all its
        // descendants among them and the contributions are added in decreasing order of the contributing
        // position. One scan down the marks finds them too: a position's parents lie below it, so they are
        // marked before the scan reaches them.
        qint32* const backward = runner.backward;
        for (int lane = 0; lane < lanes; ++lane) {
            if (!direct)
                giveRow(batch[lane], true);
            Row& row = rows[slot(batch[lane])];
            std::memset(static_cast<void*>(&row), 0, sizeof(Row));
            mark(batch[lane]);
            row.value[lane] = 1.0;
        }
        qint32 lowest = batch[0];
        // The highest marked position below the one given, down to the word of the lowest, or -1.
        const auto markedBelow = [&](qint32 k) -> qint32 {
            qint32 w = k >> 6;
            quint64 bits = marked[w] & ((quint64(1) << (k & 63)) - 1);
            while (!bits) {
                if (--w < (lowest >> 6))
                    return -1;
                bits = marked[w];
            }
            return (w << 6) | (63 - int(qCountLeadingZeroBits(bits)));
        };
        qint32 taken = 0;
        // Which of the parents of the positions taken last take their first contribution (bit 1 the sire, bit 0
        // the dam) to a row at its position: a first one is added to a row of zeros apart, not to the parent's
        // row, so that these rows, scattered, need no zeroing beforehand. Through the index a new row is the
        // next one, zeroed at once.
        quint8 firstOfParents[ContributionRing];
        const Row zeroRow{};
        // The contributions of a position, once all its descendants among the ancestors have given theirs.
        const auto contribute = [&](qint32 q) {
            const qint32 j = backward[q];
            const quint8 first = firstOfParents[q & (ContributionRing - 1)];
            if (D[j] == 0.0) {
                const CParentsEntry& entry = parents[recordOf[j]];
                D[j] = 0.5 - 0.25 * (F[entry.sire] + F[entry.dam]); // F[0] = -1 stands for an unknown parent
            }
            const double d = D[j];
            const Link link = links[j];
            double* const value = rows[slot(j)].value;
            // Lane by lane, so that the compiler works on several at once: the rows are distinct but for a
            // selfing's sire and dam, which take the two halves in turn either way. An unknown parent's halves
            // go to row 0, zeroed again below.
            double half[Lanes];
            for (int lane = 0; lane < Lanes; ++lane) {
                half[lane] = 0.5 * value[lane];
                value[lane] *= d;
            }
            double* const s = rows[slot(link.sire)].value;
            const double* const sBefore = direct && (first & 2) ? zeroRow.value : s;
            for (int lane = 0; lane < Lanes; ++lane)
                s[lane] = sBefore[lane] + half[lane];
            double* const m = rows[slot(link.dam)].value;
            const double* const mBefore = direct && (first & 1) ? zeroRow.value : m;
            for (int lane = 0; lane < Lanes; ++lane)
                m[lane] = mBefore[lane] + half[lane];
        };
        // The contributions trail the scan by a few positions, in the same order, so that the cache has what
        // they read: a position's parents are marked, and their rows fetched, as soon as the scan reaches it.
        qint32 contributed = 0;
        for (qint32 j = batch[lanes - 1]; j >= 0; j = markedBelow(j)) {
            if (!step())
                return false;
            marked[j >> 6] &= ~(quint64(1) << (j & 63));
            if (direct)
                setValid(j);
            backward[taken++] = j;
            const Link link = links[j];
            // A parent is new while it is not marked, since the scan reaches it only after every offspring above
            // it; no branches on it: which parents are new is as good as random.
            quint8 first = 0;
            for (const qint32 parent : {link.sire, link.dam}) {
                const bool fresh = parent && !isMarked(parent);
                first = quint8(first << 1 | quint8(direct && fresh));
                marked[parent >> 6] |= quint64(fresh) << (parent & 63);
                if (!direct) {
                    // Zeroed whether taken or not: there is one row to spare.
                    std::memset(static_cast<void*>(&rows[rowCount + 1]), 0, sizeof(Row));
                    giveRow(parent, fresh);
                }
                lowest = fresh ? qMin(lowest, parent) : lowest;
                Prefetch(&links[parent]);
                Prefetch(&rows[slot(parent)]);
            }
            firstOfParents[(taken - 1) & (ContributionRing - 1)] = first;
            Prefetch(&rows[slot(j)]);
            Prefetch(&D[j]);
            if (taken - contributed > ContributionLag)
                contribute(contributed++);
        }
        while (contributed < taken)
            contribute(contributed++);
        std::memset(static_cast<void*>(rows), 0, sizeof(Row));

        // Forward: a(k, sire) = backward(k) + (a(sire of k, sire) + a(dam of k, sire)) / 2, in increasing
        // order of k; below the sires' oldest ancestor every value is 0, and so is the backward value of a
        // position outside the sires' pedigrees. Where the sires' ancestors fill most positions above their
        // oldest, so do the mates' but for their youngest ones: one sweep below these then costs less than walks
        // up each mate's pedigree, and gives the same values, unreached positions adding exact zeros.
        qint32 youngestMate = 0;
        for (int lane = 0; lane < lanes; ++lane) {
            for (qint32 g = groupStart[batch[lane]]; g < groupStart[batch[lane] + 1]; ++g)
                youngestMate = qMax(youngestMate, positionOf[parents[offspring[g]].dam]);
        }
        EInbreedingBatchWay way = forcedWay;
        if (way == EInbreedingBatchWay::Cheaper)
            way = taken >= SweepDensity * (youngestMate - lowest + 1) ? EInbreedingBatchWay::Sweep
                                                                       : EInbreedingBatchWay::Walk;
        if (takenWays) {
            for (int lane = 0; lane < lanes; ++lane)
                (*takenWays)[size_t(recordOf[batch[lane]])] = quint8(way);
        }
        // A position's forward value in place of its backward value, or of 0 outside the sires' pedigrees (a
        // position given a row first); the positions outside, below the oldest ancestor, hold no value and
        // read 0.
        const auto forwardStep = [&](qint32 k) {
            const Link link = links[k];
            const double* const s = rowOf(link.sire).value;
            const double* const m = rowOf(link.dam).value;
            // Through the index, rows past the backward ones are new: their backward value is 0.
            const double* const b = direct ? rowOf(k).value : rows[index[k] <= taken ? index[k] : 0].value;
            double sum[Lanes];
            for (int lane = 0; lane < Lanes; ++lane)
                sum[lane] = b[lane] + 0.5 * (s[lane] + m[lane]);
            std::memcpy(rows[slot(k)].value, sum, sizeof sum);
            if (direct)
                setValid(k);
        };
        // The mates' pedigrees from the oldest ancestor of the sires on, found by one scan down the marks as the
        // sires' are and listed from the highest position down. Parentless positions are left out: their forward
        // value is their backward value, or 0. Which parents are new is as good as random: no branches on it.
        // A sweep's scan ends at the first block that the mates' ancestors fill densely: the youngest ones, a
        // few generations, are sparse however deep the pedigree, and are walked; every position below the block
        // is swept. A sweep forced for every batch sweeps every position up to the youngest mate.
        for (int lane = 0; lane < lanes; ++lane) {
            for (qint32 g = groupStart[batch[lane]]; g < groupStart[batch[lane] + 1]; ++g) {
                const qint32 mate = positionOf[parents[offspring[g]].dam];
                if (mate >= lowest && !isParentless(mate))
                    mark(mate);
            }
        }
        qint32* const forward = runner.forward;
        qint32 reached = 0;
        qint32 sweepTop = lowest; // the positions swept: [lowest, sweepTop)
        qint32 k = isMarked(youngestMate) ? youngestMate : markedBelow(youngestMate);
        if (forcedWay == EInbreedingBatchWay::Sweep) {
            sweepTop = youngestMate + 1;
            k = -1;
        }
        qint32 block = k >> SweepBlockShift;
        qint32 reachedAbove = 0;
        for (; k >= 0; k = markedBelow(k)) {
            if (!step())
                return false;
            if (way == EInbreedingBatchWay::Sweep && k >> SweepBlockShift != block) {
                if (reached - reachedAbove >= SweepDensity * (1 << SweepBlockShift)) {
                    sweepTop = block << SweepBlockShift;
                    break;
                }
                block = k >> SweepBlockShift;
                reachedAbove = reached;
            }
            marked[k >> 6] &= ~(quint64(1) << (k & 63));
            forward[reached++] = k;
            if (!direct)
                giveRow(k, true);
            const Link link = links[k];
            for (const qint32 parent : {link.sire, link.dam}) {
                quint64& word = marked[parent >> 6];
                word |= (quint64(parent >= lowest) & ~((word | parentless[parent >> 6]) >> (parent & 63)) & 1)
                    << (parent & 63);
                Prefetch(&links[parent]);
            }
        }
        const qint32 listed = reached;
        if (sweepTop > lowest) {
            // The marks left below the block are swept over: none lie above it in the word of its last position.
            std::memset(&marked[lowest >> 6], 0,
                        size_t(((sweepTop - 1) >> 6) - (lowest >> 6) + 1) * sizeof(quint64));
            const auto sweepAhead = [&](qint32 k, qint32 ahead) { return k + ahead < sweepTop ? k + ahead : -1; };
            for (qint32 k = lowest; k < sweepTop; ++k) {
                if (!step())
                    return false;
                fetchAhead(sweepAhead(k, FetchAhead), sweepAhead(k, FetchAhead / 2), sweepAhead(k, FetchAhead / 4));
                if (!direct && !index[k]) {
                    forward[reached++] = k;
                    index[k] = ++rowCount;
                }
                forwardStep(k);
            }
        }
        for (qint32 q = listed - 1; q >= 0; --q) {
            if (!step())
                return false;
            fetchListAhead(forward, q);
            forwardStep(forward[q]);
        }
        for (int lane = 0; lane < lanes; ++lane) {
            for (qint32 g = groupStart[batch[lane]]; g < groupStart[batch[lane] + 1]; ++g) {
                const qint32 i = offspring[g];
                F[i] = 0.5 * rowOf(positionOf[parents[i].dam]).value[lane];
            }
        }
        // Whole words of valid bits are cleared: every bit set in them is cleared in the end.
        if (direct) {
            if (sweepTop > lowest)
                std::memset(&valid[lowest >> 6], 0,
                            size_t(((sweepTop - 1) >> 6) - (lowest >> 6) + 1) * sizeof(quint64));
            for (qint32 q = 0; q < reached; ++q)
                valid[forward[q] >> 6] = 0;
            for (qint32 q = 0; q < taken; ++q)
                valid[backward[q] >> 6] = 0;
        } else {
            for (qint32 q = 0; q < reached; ++q)
                index[forward[q]] = 0;
            for (qint32 q = 0; q < taken; ++q)
                index[backward[q]] = 0;
        }
        runner.sweptLast = way == EInbreedingBatchWay::Sweep;
        for (int lane = 0; lane < lanes; ++lane)
            done += groupStart[batch[lane] + 1] - groupStart[batch[lane]];
        return true;
    };
    const auto runBatch = [&](CInbreedingRunner& runner, const qint32* batch, int lanes, const auto& poll) {
        return runner.sweptLast ? runLaidBatch(std::true_type(), runner, batch, lanes, poll)
                                : runLaidBatch(std::false_type(), runner, batch, lanes, poll);
    };
    // Polled within a batch too, by the same clock: one batch may take longer than the pacer's interval.
    const auto pollPacer = [&] { return pacer.Poll(done); };
    CInbreedingRunner own{rows, valid, rowIndex, marked, backwardPositions, forwardPositions, D};

    std::vector<std::unique_ptr<CInbreedingHelper>> helpers;
    // Linux promises memory it may not have: helpers only while their arrays leave most of what is free.
    const quint64 helperBytes = positions * (sizeof(Row) + sizeof(double) + 3 * sizeof(qint32) + 1);
    try {
        const quint64 available = helperThreads > 0 ? CmnMemoryAvailable() : 0;
        for (int t = 0; t < helperThreads && parentCount > Lanes && helperBytes * quint64(t + 1) < available / 4;
             ++t) {
            auto helper = std::make_unique<CInbreedingHelper>();
            if (!helper->Allocate(positions))
                break;
            helpers.push_back(std::move(helper));
        }
    } catch (const std::bad_alloc&) {
        // Fewer helpers, or none.
    }
    if (helpers.empty()) {
        qint32 batch[Lanes];
        while (const int lanes = nextBatch(batch)) {
            if (!runBatch(own, batch, lanes, pollPacer) || !pacer.Poll(done))
                return finish(EInbreedingOutcome::Stopped);
        }
        return finish(EInbreedingOutcome::Done);
    }

    // Batches side by side on helper threads, in order of their sires' generations (a position's is one more
    // than its parents' highest). A sire's column needs the D of its ancestors and its own, so the F of their
    // parents, which the groups of sires at least two generations older give: the batches of a generation run
    // beside each other and beside those of the next, whatever the numbering. In position order they would
    // wait for each other where an ancestral numbering interleaves early and late sires. A batch holds sires of
    // at most two neighbouring generations, in position order, and starts once the batches holding sires two
    // generations older than its youngest are done. Each runs over its runner's own arrays and writes the F of
    // its own sires' offspring only; a sire's column is the same beside any others, so every value is the one
    // a single runner computes.
    CInbreedingPlan plan;
    try {
        std::vector<qint32> generation(positions);
        generation[0] = -1;
        qint32 highest = 0;
        qint32 sireCount = 0;
        for (qint32 k = 1; k <= parentCount; ++k) {
            if ((k & (PollStride - 1)) == 0 && !pacer.Poll(done))
                return finish(EInbreedingOutcome::Stopped);
            generation[size_t(k)] = 1 + qMax(generation[size_t(links[k].sire)], generation[size_t(links[k].dam)]);
            highest = qMax(highest, generation[size_t(k)]);
            sireCount += groupStart[k] != groupStart[k + 1];
        }
        // The sires by generation (a counting sort), in position order within one.
        std::vector<qint32> generationStart(size_t(highest) + 2, 0);
        for (qint32 k = 1; k <= parentCount; ++k) {
            if (groupStart[k] != groupStart[k + 1])
                ++generationStart[size_t(generation[size_t(k)]) + 1];
        }
        for (size_t g = 1; g < generationStart.size(); ++g)
            generationStart[g] += generationStart[g - 1];
        plan.sires.resize(size_t(sireCount));
        for (qint32 k = 1; k <= parentCount; ++k) {
            if (groupStart[k] != groupStart[k + 1])
                plan.sires[size_t(generationStart[size_t(generation[size_t(k)])]++)] = k;
        }
        const auto generationOf = [&](qint32 s) { return generation[size_t(plan.sires[size_t(s)])]; };
        // The last batch whose oldest sire is at most the generation needed: batches are in generation order,
        // and the generation needed only grows.
        qint32 required = -1;
        std::vector<qint32> oldest;
        for (qint32 first = 0; first < sireCount;) {
            const qint32 b = qint32(plan.firsts.size());
            qint32 end = first + 1;
            while (end < sireCount && end - first < Lanes && generationOf(end) <= generationOf(first) + 1)
                ++end;
            oldest.push_back(generationOf(first));
            while (required + 1 < b && oldest[size_t(required + 1)] <= generationOf(end - 1) - 2)
                ++required;
            // A batch is worked through from its highest position down to its lowest.
            std::sort(plan.sires.begin() + first, plan.sires.begin() + end);
            plan.firsts.push_back(first);
            plan.required.push_back(required);
            if ((b & 1023) == 0 && !pacer.Poll(done))
                return finish(EInbreedingOutcome::Stopped);
            first = end;
        }
        plan.firsts.push_back(sireCount);
        plan.completed.assign(plan.required.size(), 0);
    } catch (const std::bad_alloc&) {
        return finish(EInbreedingOutcome::OutOfMemory);
    }
    const auto run = [&](CInbreedingRunner& runner, const auto& poll, const auto& wait) {
        for (;;) {
            const qint32 b = plan.next++;
            if (b >= qint32(plan.required.size()))
                return true;
            if (!wait(b))
                return false;
            const qint32 first = plan.firsts[size_t(b)];
            if (!runBatch(runner, &plan.sires[size_t(first)], plan.firsts[size_t(b) + 1] - first, poll))
                return false;
            plan.Complete(b);
        }
    };
    const auto helperPoll = [&] { return !stopping.load(std::memory_order_relaxed); };
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers.size());
        for (const auto& helper : helpers) {
            CInbreedingHelper* runner = helper.get();
            if (!CmnStartThread(threads, [&, runner] {
                // The caller's thread keeps its weight; its helpers give way to the GUI thread.
                CmnLowerCurrentThreadPriority(HelperNiceIncrement);
                run(runner->runner, helperPoll, [&](qint32 b) { return plan.WaitFor(b, stopping); });
            }))
                break;
        }
    } catch (const std::exception&) {
        // A thread that cannot start (no thread or no memory for it) leaves its batches to the others; the
        // threads started must still be joined below.
    }
    const bool finished = run(own, pollPacer, [&](qint32 b) {
        while (!plan.WaitFor(b, stopping, 10))
            if (!pacer.Poll(done))
                return false;
        return true;
    });
    // The helpers' last batches, seeing the pacer meanwhile.
    while (finished && !stopping && !plan.WaitAllCompleted(10)) {
        if (!pacer.Poll(done))
            stopping = true;
    }
    if (!finished)
        stopping = true;
    plan.WakeAll();
    for (std::thread& thread : threads)
        thread.join();
    if (!finished || !plan.AllCompleted())
        return finish(EInbreedingOutcome::Stopped);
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
