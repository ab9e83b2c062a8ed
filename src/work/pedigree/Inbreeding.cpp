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
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Sires whose columns are computed side by side: one walk over their pedigrees serves them all, and a
// parent's place in the walk fills one cache line.
constexpr int Lanes = 6;
// Records between two polls of the pacer in the linear passes.
constexpr qint32 PollStride = 1 << 14;
// Words of reached positions, or offspring, between two polls within a batch of sires: a batch late in a
// large pedigree walks hundreds of thousands of positions. Words are mostly cheap (empty or sparse), offspring
// each walk their dam's pedigree.
constexpr qint32 WordPollStride = 1024;
constexpr qint32 OffspringPollStride = 64;
// Positions swept between two polls.
constexpr qint32 SweepPollStride = 1 << 16;
// The share of the positions between a batch's oldest ancestor and its youngest mate that the sires' ancestors
// must fill for the mates' values to come cheaper by one sweep than by walks: a walk visits each position a few times, in no
// order, through a stack; a sweep reads each once, in order.
constexpr double SweepDensity = 0.5;
// How much a helper thread lowers its priority.
constexpr int HelperNiceIncrement = 3;
// Bytes of a work array zeroed between two polls.
constexpr quint64 ZeroSliceBytes = quint64(4) << 20;

// A parent's place in the walks: its parents' positions and the values of the sires side by side, backward
// values where the backward stamp is that of the current sires, forward values once the forward stamp is
// (stamps spare clearing the values between batches).
struct alignas(64) Node
{
    qint32 sire;
    qint32 dam;
    qint32 backwardStamp;
    qint32 forwardStamp;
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

// A runner's own work arrays: the nodes of the walks, the reached positions, the walk's stack, the parents'
// D (each worked out once, when first needed) and the stamp of its last batch.
struct CInbreedingRunner
{
    Node* nodes;
    quint64* reached;
    qint32* stack;
    double* D;
    qint32 stamp;
};

// A helper thread's runner with arrays of its own, from the heap, its nodes linked as the given ones.
class CInbreedingHelper
{
public:
    bool Allocate(const Node* linked, quint64 positions)
    {
        nodes.reset(new (std::nothrow) Node[positions]());
        reached.reset(new (std::nothrow) quint64[positions / 64 + 1]());
        stack.reset(new (std::nothrow) qint32[2 * positions + 2]);
        D.reset(new (std::nothrow) double[positions]);
        if (!nodes || !reached || !stack || !D)
            return false;
        for (quint64 position = 0; position < positions; ++position) {
            nodes[position].sire = linked[position].sire;
            nodes[position].dam = linked[position].dam;
        }
        std::fill(D.get(), D.get() + positions, -1.0);
        runner = CInbreedingRunner{nodes.get(), reached.get(), stack.get(), D.get(), 0};
        return true;
    }

    CInbreedingRunner runner{};

private:
    std::unique_ptr<Node[]> nodes;
    std::unique_ptr<quint64[]> reached;
    std::unique_ptr<qint32[]> stack;
    std::unique_ptr<double[]> D;
};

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
    Node* nodes = scratch.Array<Node>(positions);
    double* D = scratch.Array<double>(positions);
    qint32* groupStart = scratch.Array<qint32>(positions + 1);
    qint32* offspring = scratch.Array<qint32>(quint64(withBothParents) + 1);
    quint64* reached = scratch.Array<quint64>(positions / 64 + 1);
    // Every position is expanded at most once per batch of sires and pushes at most its two parents.
    qint32* stack = scratch.Array<qint32>(2 * positions + 2);
    if (!recordOf || !nodes || !D || !groupStart || !offspring || !reached || !stack)
        return finish(EInbreedingOutcome::OutOfMemory);
    if (!ZeroArray(nodes, positions, pacer) || !ZeroArray(groupStart, positions + 1, pacer)
        || !ZeroArray(reached, positions / 64 + 1, pacer))
        return finish(EInbreedingOutcome::Stopped);

    recordOf[0] = 0;
    for (qint32 r = 1; r <= n; ++r) {
        if ((r & (PollStride - 1)) == 0 && !pacer.Poll(0))
            return finish(EInbreedingOutcome::Stopped);
        const qint32 position = positionOf[r];
        if (!position)
            continue;
        recordOf[position] = r;
        nodes[position].sire = positionOf[parents[r].sire];
        nodes[position].dam = positionOf[parents[r].dam];
        D[position] = -1.0; // computed when first needed, once the parents' F are known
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
    // The next sires side by side, and the highest group any parent up to the last of them waits for; no
    // lanes after the last sire.
    auto nextBatch = [&](qint32* batch, qint32* needed) {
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
        if (needed) {
            while (lanes > 0 && neededCursor < batch[lanes - 1])
                neededMax = qMax(neededMax, groupNeeded(++neededCursor));
            *needed = neededMax;
        }
        return lanes;
    };
    std::atomic<qint32> done{n - withBothParents};
    std::atomic<bool> stopping{false};
    static const double zeros[Lanes] = {};

    // One batch of sires over a runner's own work arrays; false once the work must end. The poll is called
    // every few steps with the number of individuals done.
    const auto runBatch = [&](CInbreedingRunner& runner, const qint32* batch, int lanes, const auto& poll) {
        Node* const nodes = runner.nodes;
        quint64* const reached = runner.reached;
        qint32* const stack = runner.stack;
        double* const D = runner.D;
        const qint32 stamp = ++runner.stamp;

        // Backward: the sires' gametic contributions up their pedigrees, scaled by the Mendelian variances.
        // The reached positions are taken from the highest down, so every ancestor comes after all its
        // descendants among them and the contributions are added in decreasing order of the contributing
        // position.
        qint32 pending = 0; // reached positions not yet taken
        qint32 taken = 0;
        auto reach = [&](qint32 position) -> double* {
            Node& node = nodes[position];
            if (node.backwardStamp != stamp) {
                node.backwardStamp = stamp;
                for (int lane = 0; lane < Lanes; ++lane)
                    node.value[lane] = 0.0;
                reached[position >> 6] |= quint64(1) << (position & 63);
                ++pending;
            }
            return node.value;
        };
        for (int lane = 0; lane < lanes; ++lane)
            reach(batch[lane])[lane] = 1.0;
        qint32 lowest = batch[lanes - 1];
        qint32 wordsUntilPoll = WordPollStride;
        // The scan ends with the last reached position, not at position 1: the sires' pedigrees may be small.
        for (qint32 word = lowest >> 6; pending > 0; --word) {
            if (--wordsUntilPoll == 0) {
                wordsUntilPoll = WordPollStride;
                if (!poll())
                    return false;
            }
            while (reached[word]) {
                const int bit = 63 - int(qCountLeadingZeroBits(reached[word]));
                reached[word] &= ~(quint64(1) << bit);
                --pending;
                ++taken;
                const qint32 j = (word << 6) | bit;
                lowest = j;
                Node& node = nodes[j];
                if (D[j] < 0.0) {
                    const CParentsEntry& entry = parents[recordOf[j]];
                    D[j] = 0.5 - 0.25 * (F[entry.sire] + F[entry.dam]); // F[0] = -1 stands for an unknown parent
                }
                const double d = D[j];
                double* s = node.sire ? reach(node.sire) : nullptr;
                double* m = node.dam ? reach(node.dam) : nullptr;
                for (int lane = 0; lane < Lanes; ++lane) {
                    const double half = 0.5 * node.value[lane];
                    if (s)
                        s[lane] += half;
                    if (m)
                        m[lane] += half;
                    node.value[lane] *= d;
                }
            }
        }

        // Forward: a(k, sire) = backward(k) + (a(sire of k, sire) + a(dam of k, sire)) / 2; below the sires'
        // oldest ancestor every value is 0. Where the sires' ancestors fill most positions above it, so do the
        // mates': one sweep up to the youngest mate then costs less than walks up each mate's pedigree, and
        // gives the same values, unreached positions adding exact zeros.
        auto values = [&](qint32 k) { return k < lowest ? zeros : nodes[k].value; };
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
        if (way == EInbreedingBatchWay::Sweep) {
            for (qint32 k = lowest; k <= youngestMate; ++k) {
                if (((k - lowest) & (SweepPollStride - 1)) == SweepPollStride - 1 && !poll())
                    return false;
                Node& node = nodes[k];
                const double* s = values(node.sire);
                const double* m = values(node.dam);
                const bool inBackward = node.backwardStamp == stamp;
                for (int l = 0; l < Lanes; ++l)
                    node.value[l] = (inBackward ? node.value[l] : 0.0) + 0.5 * (s[l] + m[l]);
            }
            for (int lane = 0; lane < lanes; ++lane) {
                const qint32 groupLast = groupStart[batch[lane] + 1];
                for (qint32 g = groupStart[batch[lane]]; g < groupLast; ++g) {
                    const qint32 i = offspring[g];
                    F[i] = 0.5 * values(positionOf[parents[i].dam])[lane];
                }
                done += groupLast - groupStart[batch[lane]];
            }
            return true;
        }
        // Otherwise depth first from each mate; a node's values turn from backward to forward when its forward
        // stamp is set.
        auto known = [&](qint32 k) { return k < lowest || nodes[k].forwardStamp == stamp; };
        qint32 offspringUntilPoll = OffspringPollStride;
        for (int lane = 0; lane < lanes; ++lane) {
            const qint32 groupLast = groupStart[batch[lane] + 1];
            for (qint32 g = groupStart[batch[lane]]; g < groupLast; ++g) {
                if (--offspringUntilPoll == 0) {
                    offspringUntilPoll = OffspringPollStride;
                    if (!poll())
                        return false;
                }
                const qint32 i = offspring[g];
                const qint32 mate = positionOf[parents[i].dam];
                qint32 depth = 0;
                if (!known(mate))
                    stack[depth++] = mate;
                while (depth > 0) {
                    const qint32 k = stack[depth - 1];
                    if (known(k)) {
                        --depth;
                        continue;
                    }
                    Node& node = nodes[k];
                    const bool sireKnown = known(node.sire);
                    const bool damKnown = known(node.dam);
                    if (!sireKnown || !damKnown) {
                        if (!sireKnown)
                            stack[depth++] = node.sire;
                        if (!damKnown)
                            stack[depth++] = node.dam;
                        continue;
                    }
                    const double* s = values(node.sire);
                    const double* m = values(node.dam);
                    const bool inBackward = node.backwardStamp == stamp;
                    for (int l = 0; l < Lanes; ++l)
                        node.value[l] = (inBackward ? node.value[l] : 0.0) + 0.5 * (s[l] + m[l]);
                    node.forwardStamp = stamp;
                    --depth;
                }
                F[i] = 0.5 * values(mate)[lane];
            }
            done += groupLast - groupStart[batch[lane]];
        }
        return true;
    };
    // Polled within a batch too, by the same clock: one batch may take longer than the pacer's interval.
    const auto pollPacer = [&] { return pacer.Poll(done); };
    CInbreedingRunner own{nodes, reached, stack, D, 0};

    std::vector<std::unique_ptr<CInbreedingHelper>> helpers;
    // Linux promises memory it may not have: helpers only while their arrays leave most of what is free.
    const quint64 helperBytes = positions * (sizeof(Node) + sizeof(double) + 2 * sizeof(qint32) + 1);
    try {
        const quint64 available = helperThreads > 0 ? CmnMemoryAvailable() : 0;
        for (int t = 0; t < helperThreads && parentCount > Lanes && helperBytes * quint64(t + 1) < available / 4;
             ++t) {
            auto helper = std::make_unique<CInbreedingHelper>();
            if (!helper->Allocate(nodes, positions))
                break;
            helpers.push_back(std::move(helper));
        }
    } catch (const std::bad_alloc&) {
        // Fewer helpers, or none.
    }
    if (helpers.empty()) {
        qint32 batch[Lanes];
        while (const int lanes = nextBatch(batch, nullptr)) {
            if (!runBatch(own, batch, lanes, pollPacer) || !pacer.Poll(done))
                return finish(EInbreedingOutcome::Stopped);
        }
        return finish(EInbreedingOutcome::Done);
    }

    // Batches side by side on helper threads: a batch starts once every batch its parents' D wait for is done,
    // which the batches before it give; each runs over its runner's own arrays and writes the F of its own
    // sires' offspring only, so every value is the one a single runner computes.
    CInbreedingPlan plan;
    try {
        qint32 batch[Lanes];
        qint32 needed = 0;
        // The last batch holding a sire up to the needed group: batches are in sire order, and the needed
        // group only grows.
        qint32 required = -1;
        while (const int lanes = nextBatch(batch, &needed)) {
            const qint32 b = qint32(plan.firsts.size());
            while (required + 1 < b && plan.sires[size_t(plan.firsts[size_t(required + 1)])] <= needed)
                ++required;
            plan.sires.insert(plan.sires.end(), batch, batch + lanes);
            plan.firsts.push_back(qint32(plan.sires.size()) - lanes);
            plan.required.push_back(required);
            if ((b & 1023) == 0 && !pacer.Poll(done))
                return finish(EInbreedingOutcome::Stopped);
        }
        plan.firsts.push_back(qint32(plan.sires.size()));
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
