#include "PopulationMetrics.h"

#include "CoefficientCalculations.h"
#include "Inbreeding.h"
#include "PedigreeWalks.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkFlags.h"

#include "CmnSystemMemory.h"
#include "CmnThreadPriority.h"
#include "CmnThreadStart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// xoshiro256** seeded through splitmix64, one bit per allele choice: a period far beyond any gene drop, so
// that every round is an independent sample; the fixed seed keeps runs reproducible. Each draw gives the two
// allele choices of 32 individuals in a row.
class GeneDropBits
{
public:
    explicit GeneDropBits(quint64 seed)
    {
        for (quint64& word : state) {
            seed += 0x9E3779B97F4A7C15ull;
            quint64 z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    quint64 Draw()
    {
        const quint64 result = Rotate(state[1] * 5, 7) * 9;
        const quint64 t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = Rotate(state[3], 45);
        return result;
    }

private:
    static quint64 Rotate(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    quint64 state[4] = {};
};

constexpr quint64 GeneDropSeed = 9874;

template <class T>
T* Reserve(WorkBufferArena& arena, qint64 count, bool zeroed = false)
{
    return arena.ReserveArray<T>(quint64(qMax<qint64>(count, 1)), zeroed);
}

bool PreparePopulation(PopulationAnalysisContext& c, const CRecordSet& recordSet, const std::atomic<bool>* abandon,
                       const std::atomic<bool>* stop, WorkBufferArena& arena, const QVector<qint32>& requestedIds,
                       qint32 generations, bool* closed)
{
    c.calculator.Reset(recordSet.ComputeSettings().matrixDataRepresentation, false);
    const qint32 individuals = recordSet.IndividualCount();
    // Each requested individual once, in the request's order; a mark per individual keeps this linear for
    // requests of a whole population, and tells below whether a record was requested.
    QVector<qint32> sources;
    std::vector<bool> seen(size_t(individuals) + 1, false);
    for (qint32 id : requestedIds) {
        if (id < 1 || id > individuals || seen[size_t(id)])
            continue;
        seen[size_t(id)] = true;
        sources.append(id);
    }
    QVector<qint32> sorted = sources;
    std::sort(sorted.begin(), sorted.end());
    c.referenceCount = sources.size();
    if (sources.isEmpty())
        return true;
    RecordPositionIndex index(recordSet, individuals);
    quint64 freeBytes = 0;
    void* space = FreeArenaSpace(arena, &freeBytes);
    const qint64 capacity = space ? qint64(qMin<quint64>(freeBytes / 4, 0x7FFFFFFF)) : 0;
    qint32 count = 0;
    if (!CollectRelatedIndividuals(recordSet, abandon, stop, sources, generations < 0 ? -1 : generations, 0,
                                   static_cast<qint32*>(space), capacity, &count, index)) {
        index.ReleaseTo(recordSet);
        if (!WorkFlagged(abandon, stop))
            MarkExhausted(arena);
        return false;
    }
    c.collectedIds = Reserve<qint32>(arena, count);
    if (!c.collectedIds) {
        index.ReleaseTo(recordSet);
        return false;
    }
    std::memmove(c.collectedIds, space, size_t(count) * sizeof(qint32));
    c.collectedCount = count;
    CLocalPedigree pedigree;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    const bool built = BuildLocalPedigree(recordSet, pedigree, pacer,
                                          QVector<qint32>(c.collectedIds, c.collectedIds + count), true, index);
    index.ReleaseTo(recordSet);
    if (!built)
        return false;
    const qint32 n = pedigree.Count();
    // The pedigree keeps every parent of its members when none was cut: the record set's inbreeding holds.
    *closed = true;
    qint64 inserted = 0;
    for (qint32 i = 1; i <= n; ++i) {
        const CParentsEntry& p = pedigree.parents.at(i);
        const qint32 record = pedigree.members.at(i);
        if ((recordSet.SireNumber(record) != 0 && p.sire == 0) || (recordSet.DamNumber(record) != 0 && p.dam == 0))
            *closed = false;
        if ((p.sire > 0) != (p.dam > 0))
            ++inserted;
    }
    if (qint64(n) + inserted > 0x7FFFFFFE) {
        MarkExhausted(arena);
        return false;
    }
    const qint32 N = qint32(n + inserted);
    c.N = N;
    c.unknownParentCount = qint32(inserted);
    c.parents = Reserve<CParentsEntry>(arena, qint64(N) + 1, true);
    c.identities = Reserve<PopulationIdentity>(arena, qint64(N) + 1, true);
    if (!c.parents || !c.identities)
        return false;
    std::vector<qint32> moved(size_t(n) + 1, 0);
    qint32 next = 0;
    for (qint32 i = 1; i <= n; ++i) {
        const CParentsEntry& p = pedigree.parents.at(i);
        const bool one = (p.sire > 0) != (p.dam > 0);
        if (one)
            ++next; // the unknown parent comes immediately before its child
        moved[size_t(i)] = ++next;
    }
    for (qint32 i = 1; i <= n; ++i) {
        const CParentsEntry& p = pedigree.parents.at(i);
        const qint32 at = moved[size_t(i)];
        CParentsEntry local{p.sire > 0 ? moved[size_t(p.sire)] : 0, p.dam > 0 ? moved[size_t(p.dam)] : 0};
        if ((p.sire > 0) != (p.dam > 0)) {
            if (local.sire == 0) {
                local.sire = at - 1;
                c.identities[at - 1].aux = at;
            } else {
                local.dam = at - 1;
                c.identities[at - 1].aux = -at;
            }
        }
        c.parents[at] = local;
        c.identities[at].record = pedigree.members.at(i);
    }
    if (WorkFlagged(abandon, stop))
        return false;

    std::vector<char> isParent(size_t(N) + 1, 0);
    for (qint32 i = 1; i <= N; ++i) {
        isParent[size_t(c.parents[i].sire)] = 1;
        isParent[size_t(c.parents[i].dam)] = 1;
    }
    c.sortedReferenceIds = Reserve<qint32>(arena, sorted.size());
    if (!c.sortedReferenceIds)
        return false;
    std::copy(sorted.cbegin(), sorted.cend(), c.sortedReferenceIds);
    const auto requested = [&](qint32 record) { return record > 0 && seen[size_t(record)]; };
    qint32 founders = 0, real = 0, nonFounders = 0, parentsInReference = 0, childless = 0;
    for (qint32 i = 1; i <= N; ++i) {
        const bool hasParents = c.parents[i].sire > 0 || c.parents[i].dam > 0;
        const qint32 record = c.identities[i].record;
        if (hasParents) {
            nonFounders += requested(record) ? 1 : 0;
        } else if (isParent[size_t(i)]) {
            ++founders;
            real += record > 0 ? 1 : 0;
            parentsInReference += requested(record) ? 1 : 0;
        } else if (requested(record)) {
            ++childless;
        }
    }
    c.founderCount = founders;
    c.realFounderCount = real;
    c.nonFounderCount = nonFounders;
    c.founderParentsInReferenceCount = parentsInReference;
    c.childlessFounderCount = childless;
    c.founders = Reserve<qint32>(arena, founders);
    c.founderToRealFounder = Reserve<qint32>(arena, founders);
    c.realFounders = Reserve<qint32>(arena, real);
    c.unknownParents = Reserve<qint32>(arena, c.unknownParentCount);
    c.nonFounders = Reserve<qint32>(arena, nonFounders);
    c.founderParentsInReference = Reserve<qint32>(arena, parentsInReference);
    c.childlessFounders = Reserve<qint32>(arena, childless);
    const qint32 members = nonFounders + parentsInReference + childless;
    c.referenceMembers = Reserve<qint32>(arena, members);
    if (!c.founders || !c.founderToRealFounder || !c.realFounders || !c.unknownParents || !c.nonFounders ||
        !c.founderParentsInReference || !c.childlessFounders || !c.referenceMembers)
        return false;
    qint32 f = 0, r = 0, u = 0, nf = 0, pr = 0, cf = 0;
    for (qint32 i = 1; i <= N; ++i) {
        const bool hasParents = c.parents[i].sire > 0 || c.parents[i].dam > 0;
        const qint32 record = c.identities[i].record;
        if (record == 0)
            c.unknownParents[u++] = i;
        if (hasParents) {
            if (requested(record))
                c.nonFounders[nf++] = i;
        } else if (isParent[size_t(i)]) {
            c.founderToRealFounder[f] = record > 0 ? r : -1;
            c.founders[f++] = i;
            if (record > 0)
                c.realFounders[r++] = i;
            if (requested(record))
                c.founderParentsInReference[pr++] = i;
        } else if (requested(record)) {
            c.childlessFounders[cf++] = i;
        }
    }
    std::copy(c.nonFounders, c.nonFounders + nonFounders, c.referenceMembers);
    std::copy(c.founderParentsInReference, c.founderParentsInReference + parentsInReference,
              c.referenceMembers + nonFounders);
    std::copy(c.childlessFounders, c.childlessFounders + childless,
              c.referenceMembers + nonFounders + parentsInReference);
    qint32 maleCount = 0, femaleCount = 0;
    for (qint32 k = 0; k < members; ++k) {
        const int sex = recordSet.IndividualRecord(c.identities[c.referenceMembers[k]].record)->Sex();
        maleCount += sex == 1 ? 1 : 0;
        femaleCount += sex == 2 ? 1 : 0;
    }
    c.males = Reserve<qint32>(arena, maleCount);
    c.malePositions = Reserve<qint32>(arena, maleCount);
    c.females = Reserve<qint32>(arena, femaleCount);
    c.femalePositions = Reserve<qint32>(arena, femaleCount);
    if (!c.males || !c.malePositions || !c.females || !c.femalePositions)
        return false;
    for (qint32 k = 0; k < members; ++k) {
        const qint32 local = c.referenceMembers[k];
        const int sex = recordSet.IndividualRecord(c.identities[local].record)->Sex();
        if (sex == 1) {
            c.malePositions[c.maleCount] = k;
            c.males[c.maleCount++] = local;
        } else if (sex == 2) {
            c.femalePositions[c.femaleCount] = k;
            c.females[c.femaleCount++] = local;
        }
    }
    return !WorkFlagged(abandon, stop);
}

// Rounds are dropped GeneDropBatch at a time: an individual's alleles of the batch share a cache line, and one
// pass over the pedigree serves them all. Each round still takes its own run of draws, one per 32 individuals
// in local order (two bits each, founders' bits unused), so the figures depend neither on the batching nor on
// which runner drops a batch.
constexpr qint64 GeneDropBatch = 4;
// Below this many individual-rounds a gene drop is over before helper threads would have started.
constexpr qint64 GeneDropHelperWork = qint64(1) << 26;
constexpr int GeneDropMaxHelpers = 7;
// How much a helper thread lowers its priority.
constexpr int GeneDropHelperNiceIncrement = 3;

// One runner's arrays and counts: the caller's from the arena, a helper thread's from the heap. The counts are
// integers, so that the runners' counts add up to exactly those of a single runner.
template <class Allele>
struct GeneDropRunner
{
    // Individual i's two alleles of the batch's round r at 2 (i GeneDropBatch + r) and the next.
    Allele* allele = nullptr;
    // The non-founders' alleles gathered round by round, for the counts that follow.
    Allele* gathered = nullptr;
    quint64* words = nullptr;
    qint32* copies = nullptr;
    qint32* carriers = nullptr;
    qint64* totalCopies = nullptr;
    qint64* totalCarriers = nullptr;
    qint64* present = nullptr;
    qint64* events = nullptr;
    qint64* unique = nullptr;
    GeneDropBits bits{GeneDropSeed};
    // Words of the stream drawn so far: a runner skips the draws of the batches others dropped.
    qint64 drawn = 0;
};

// A helper thread's runner with zeroed arrays of its own; one batch's alleles are gathered.
template <class Allele>
class GeneDropHelper
{
public:
    static quint64 Bytes(qint64 N, qint64 M, qint64 F, qint64 wordsPerRound)
    {
        return quint64((N + 1 + M) * GeneDropBatch * 2) * sizeof(Allele) +
               quint64(wordsPerRound * GeneDropBatch) * sizeof(quint64) + quint64(4 * F) * sizeof(qint32) +
               quint64(7 * F + M) * sizeof(qint64);
    }
    bool Allocate(qint64 N, qint64 M, qint64 F, qint64 wordsPerRound)
    {
        alleles.reset(new (std::nothrow) Allele[size_t((N + 1 + M) * GeneDropBatch * 2)]());
        words.reset(new (std::nothrow) quint64[size_t(wordsPerRound * GeneDropBatch)]);
        counts.reset(new (std::nothrow) qint32[size_t(4 * F)]());
        totals.reset(new (std::nothrow) qint64[size_t(7 * F + M)]());
        if (!alleles || !words || !counts || !totals)
            return false;
        runner.allele = alleles.get();
        runner.gathered = alleles.get() + (N + 1) * GeneDropBatch * 2;
        runner.words = words.get();
        runner.copies = counts.get();
        runner.carriers = counts.get() + 2 * F;
        runner.totalCopies = totals.get();
        runner.totalCarriers = totals.get() + 2 * F;
        runner.present = totals.get() + 4 * F;
        runner.events = totals.get() + 6 * F;
        runner.unique = totals.get() + 7 * F;
        return true;
    }

    GeneDropRunner<Allele> runner;

private:
    std::unique_ptr<Allele[]> alleles;
    std::unique_ptr<quint64[]> words;
    std::unique_ptr<qint32[]> counts;
    std::unique_ptr<qint64[]> totals;
};

// Work that needs no allele, which this thread does while the helpers drop, with the arena after the drop's own
// reservations (given back with them): it only runs beside helpers and when the room left holds the bytes it may
// reserve. Otherwise the caller does it after the drop.
struct GeneDropBeside
{
    std::function<bool()> work;
    quint64 bytes = 0;
    bool ran = false;
    bool succeeded = false;
};

int GeneDropHelperCount(const PopulationAnalysisContext& c, qint64 R)
{
    if (c.geneDropHelpers >= 0)
        return qMin(c.geneDropHelpers, GeneDropMaxHelpers);
    if (qint64(c.N) * R < GeneDropHelperWork)
        return 0;
    // This thread drops batches beside them.
    return qBound(0, CmnWorkerThreadLimit() - 1, GeneDropMaxHelpers);
}

// Alleles are 16-bit while the founders have at most 65,536 of them: the drop's working set stays half as large.
template <class Allele>
bool DropGenes(PopulationAnalysisContext& c, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
               WorkBufferArena& arena, qint64 R, qint32 T, GeneDropBeside& beside)
{
    constexpr qint64 Batch = GeneDropBatch;
    const qint32 M = c.nonFounderCount, F = c.founderCount, N = c.N;
    const quint32 flags = c.flags;
    const qint64 alleles = 2 * qint64(F);
    const qint64 wordsPerRound = (qint64(N) + 31) / 32;
    const CParentsEntry* parents = c.parents;
    const bool wantUnique = flags & (PopulationGenomeUniqueness | PopulationUniquenessDetail);
    GeneDropRunner<Allele> own;
    own.totalCopies = Reserve<qint64>(arena, alleles, true);
    own.totalCarriers = Reserve<qint64>(arena, alleles, true);
    own.present = Reserve<qint64>(arena, alleles, true);
    own.copies = Reserve<qint32>(arena, alleles, true);
    own.carriers = Reserve<qint32>(arena, alleles, true);
    own.unique = Reserve<qint64>(arena, M, true);
    own.events = Reserve<qint64>(arena, F, true);
    own.allele = Reserve<Allele>(arena, (qint64(N) + 1) * Batch * 2, true);
    // For the contribution detail the gathered alleles are kept for many rounds before they are added to its
    // rows: a row's cells then come from memory once for all those rounds. Whole batches, at least 64 rounds; at
    // most 2048, twice the founder count (so that past 32 founders they need no more room than the detail itself)
    // and half the room left, so that a detail that fits with few kept rounds is not refused for the sake of speed.
    qint64 keptRounds = Batch;
    if (c.contributionDetail) {
        const qint64 roundBytes = qint64(M) * 2 * qint64(sizeof(Allele));
        const qint64 room = qint64(arena.SizeBytes() - arena.UsedBytes()) / 2 / qMax<qint64>(roundBytes, 1);
        keptRounds = std::max<qint64>(64, std::min<qint64>({2 * qint64(F), 2048, room})) / Batch * Batch;
    }
    own.gathered = Reserve<Allele>(arena, qint64(M) * keptRounds * 2);
    own.words = Reserve<quint64>(arena, wordsPerRound * Batch);
    // The detail takes a tile of non-founders at a time, whose alleles of a round lie side by side: each kept
    // round is read once, and its copies are counted in a tally small enough to stay in cache (at most twice
    // the kept rounds per cell) before the tile's rows take them.
    constexpr qint32 Tile = 16;
    quint16* tally = c.contributionDetail ? Reserve<quint16>(arena, qint64(Tile) * F) : nullptr;
    if (!own.totalCopies || !own.totalCarriers || !own.present || !own.copies || !own.carriers ||
        !own.unique || !own.events || !own.allele || !own.gathered || !own.words || (c.contributionDetail && !tally))
        return false;
    // The first addition sets the cells (the detail is not cleared beforehand), the last divides them by the rounds.
    const auto addDetail = [&](qint64 filled, bool firstAddition, bool lastAddition) {
        for (qint32 first = 0; first < M; first += Tile) {
            const qint32 tile = qMin(Tile, M - first);
            std::fill(tally, tally + qint64(tile) * F, quint16(0));
            for (qint64 kept = 0; kept < filled; ++kept) {
                const Allele* pairs = own.gathered + (kept * M + first) * 2;
                // The kept rounds lie far apart: fetched ahead, their waits overlap.
                constexpr qint64 Ahead = 16;
                if (kept + Ahead < filled) {
                    __builtin_prefetch(pairs + Ahead * M * 2);
                    __builtin_prefetch(pairs + Ahead * M * 2 + 2 * Tile - 1);
                }
                for (qint32 t = 0; t < tile; ++t) {
                    ++tally[qint64(t) * F + pairs[2 * t] / 2];
                    ++tally[qint64(t) * F + pairs[2 * t + 1] / 2];
                }
            }
            // Each copy adds a half: the sums are exact, so their order does not matter.
            double* rows = c.contributionDetail + qint64(first) * F;
            for (qint64 cell = 0; cell < qint64(tile) * F; ++cell) {
                const double sum = (firstAddition ? 0.0 : rows[cell]) + 0.5 * tally[cell];
                rows[cell] = lastAddition ? sum / double(R) : sum;
            }
        }
    };
    // Rounds first to first + batch - 1 into the gathered rounds from slot, then counted.
    const auto dropBatch = [&](GeneDropRunner<Allele>& runner, qint64 first, qint64 batch, qint64 slot) {
        for (const qint64 start = first * wordsPerRound; runner.drawn < start; ++runner.drawn)
            runner.bits.Draw();
        for (qint64 w = 0; w < wordsPerRound * batch; ++w)
            runner.words[w] = runner.bits.Draw();
        runner.drawn += wordsPerRound * batch;
        Allele* allele = runner.allele;
        for (qint64 block = 0; block < wordsPerRound; ++block) {
            // Rounds beyond the last take zero bits: their alleles are never read.
            quint64 choice[Batch];
            for (qint64 r = 0; r < Batch; ++r)
                choice[r] = r < batch ? runner.words[r * wordsPerRound + block] : 0;
            const qint32 begin = qint32(block * 32) + 1, end = qMin(N, begin + 31);
            for (qint32 i = begin; i <= end; ++i) {
                // A dam has few offspring, so her alleles are seldom in cache: fetched ahead, the waits overlap.
                __builtin_prefetch(allele + qint64(parents[qMin(i + 16, N)].dam) * Batch * 2);
                const CParentsEntry p = parents[i];
                // Founders keep their own alleles; every other individual has both parents here.
                if (p.sire > 0) {
                    // A 1 bit passes on the parent's first allele, a 0 its second.
                    const Allele* sire = allele + qint64(p.sire) * Batch * 2 + 1;
                    const Allele* dam = allele + qint64(p.dam) * Batch * 2 + 1;
                    Allele* child = allele + qint64(i) * Batch * 2;
                    for (qint64 r = 0; r < Batch; ++r) {
                        child[2 * r] = sire[2 * r - qint64(choice[r] & 1)];
                        child[2 * r + 1] = dam[2 * r - qint64((choice[r] >> 1) & 1)];
                    }
                }
                for (qint64 r = 0; r < Batch; ++r)
                    choice[r] >>= 2;
            }
        }
        for (qint32 j = 0; j < M; ++j) {
            const Allele* pairs = allele + qint64(c.nonFounders[j]) * Batch * 2;
            for (qint64 r = 0; r < batch; ++r) {
                runner.gathered[((slot + r) * M + j) * 2] = pairs[2 * r];
                runner.gathered[((slot + r) * M + j) * 2 + 1] = pairs[2 * r + 1];
            }
        }
        qint32* copies = runner.copies;
        qint32* carriers = runner.carriers;
        for (qint64 r = 0; r < batch; ++r) {
            const Allele* roundAlleles = runner.gathered + (slot + r) * M * 2;
            for (qint32 j = 0; j < M; ++j) {
                const Allele* pair = roundAlleles + 2 * qint64(j);
                const qint32 a = pair[0], b = pair[1];
                ++copies[a];
                ++copies[b];
                ++carriers[a];
                carriers[b] += b != a ? 1 : 0;
            }
            for (qint32 j = 0; wantUnique && j < M; ++j) {
                const Allele* pair = roundAlleles + 2 * qint64(j);
                for (const qint32 a : {qint32(pair[0]), qint32(pair[1])}) {
                    const bool isUnique = carriers[a] <= T;
                    runner.unique[j] += isUnique ? 1 : 0;
                    if (isUnique && c.uniquenessDetail)
                        c.uniquenessDetail[qint64(j) * F + a / 2] += 1.0;
                }
            }
            // The round's alleles are taken up in one pass over all of them: no more than the drop's pass over
            // the pedigree, and the count above then keeps no list of the alleles it met.
            for (qint32 a = 0; a < alleles; ++a) {
                if (copies[a] == 0)
                    continue;
                runner.totalCopies[a] += copies[a];
                runner.totalCarriers[a] += carriers[a];
                ++runner.present[a];
                runner.events[a / 2] += carriers[a] <= T ? 1 : 0;
                copies[a] = 0;
                carriers[a] = 0;
            }
        }
    };
    const auto placeFounders = [&](GeneDropRunner<Allele>& runner) {
        for (qint32 k = 0; k < F; ++k) {
            for (qint64 r = 0; r < Batch; ++r) {
                runner.allele[(qint64(c.founders[k]) * Batch + r) * 2] = Allele(2 * k);
                runner.allele[(qint64(c.founders[k]) * Batch + r) * 2 + 1] = Allele(2 * k + 1);
            }
        }
    };
    placeFounders(own);

    // Helper threads drop batches side by side with this one, each in its own arrays; the details, added up in
    // one place, stay with this thread alone. Linux promises memory it may not have: helpers only while their
    // arrays leave most of what is free.
    std::vector<std::unique_ptr<GeneDropHelper<Allele>>> helpers;
    const int wantedHelpers = c.contributionDetail || c.uniquenessDetail ? 0 : GeneDropHelperCount(c, R);
    if (wantedHelpers > 0) {
        const quint64 helperBytes = GeneDropHelper<Allele>::Bytes(N, M, F, wordsPerRound);
        const quint64 available = CmnMemoryAvailable();
        try {
            for (int t = 0; t < wantedHelpers && helperBytes * quint64(t + 1) < available / 4; ++t) {
                auto helper = std::make_unique<GeneDropHelper<Allele>>();
                if (!helper->Allocate(N, M, F, wordsPerRound))
                    break;
                placeFounders(helper->runner);
                helpers.push_back(std::move(helper));
            }
        } catch (const std::bad_alloc&) {
            // Fewer helpers, or none.
        }
    }
    if (helpers.empty()) {
        for (qint64 first = 0; first < R; first += Batch) {
            if (WorkFlagged(abandon, stop))
                return false;
            const qint64 batch = qMin(Batch, R - first);
            const qint64 slot = first % keptRounds;
            dropBatch(own, first, batch, slot);
            if (c.contributionDetail && (slot + batch == keptRounds || first + batch == R))
                addDetail(slot + batch, first < keptRounds, first + batch == R);
        }
    } else {
        // Batches are handed out in order, so that each runner's draws only move forward.
        std::atomic<qint64> next{0};
        std::atomic<bool> stopping{false};
        const auto run = [&](GeneDropRunner<Allele>& runner) {
            while (!stopping.load(std::memory_order_relaxed)) {
                if (WorkFlagged(abandon, stop)) {
                    stopping = true;
                    return;
                }
                const qint64 first = next.fetch_add(Batch);
                if (first >= R)
                    return;
                dropBatch(runner, first, qMin(Batch, R - first), 0);
            }
        };
        std::vector<std::thread> threads;
        // A thread that cannot start leaves its batches to the others; those started are joined below.
        for (const auto& helper : helpers) {
            GeneDropRunner<Allele>* runner = &helper->runner;
            if (!CmnStartThread(threads, [&, runner] {
                    CmnLowerCurrentThreadPriority(GeneDropHelperNiceIncrement);
                    run(*runner);
                }))
                break;
        }
        if (beside.work && arena.SizeBytes() - arena.UsedBytes() >= beside.bytes) {
            beside.ran = true;
            beside.succeeded = beside.work();
        }
        run(own);
        for (std::thread& thread : threads)
            thread.join();
        if (stopping)
            return false;
        for (const auto& helper : helpers) {
            const GeneDropRunner<Allele>& h = helper->runner;
            for (qint64 a = 0; a < alleles; ++a) {
                own.totalCopies[a] += h.totalCopies[a];
                own.totalCarriers[a] += h.totalCarriers[a];
                own.present[a] += h.present[a];
            }
            for (qint32 k = 0; k < F; ++k)
                own.events[k] += h.events[k];
            for (qint32 j = 0; j < M; ++j)
                own.unique[j] += h.unique[j];
        }
    }
    for (qint32 k = 0; k < F; ++k) {
        const qint32 a = 2 * k, b = 2 * k + 1;
        if (c.carrierShare)
            c.carrierShare[k] = double(own.totalCarriers[a] + own.totalCarriers[b]) / (2.0 * M * double(R));
        if (c.alleleRetention)
            c.alleleRetention[k] = double(own.present[a] + own.present[b]) / (2.0 * double(R));
        if (c.founderGenomeUniqueness) {
            const qint64 total = own.totalCopies[a] + own.totalCopies[b];
            c.founderGenomeUniqueness[k] =
                total > 0 ? double(own.events[k]) / double(total) : std::numeric_limits<double>::quiet_NaN();
        }
    }
    for (qint32 j = 0; j < M; ++j) {
        if (c.genomeUniqueness)
            c.genomeUniqueness[j] = double(own.unique[j]) / (2.0 * double(R));
    }
    const qint64 detail = qint64(M) * qint64(F);
    for (qint64 cell = 0; c.uniquenessDetail && cell < detail; ++cell)
        c.uniquenessDetail[cell] /= 2.0 * double(R);
    return true;
}

bool GeneDrop(PopulationAnalysisContext& c, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              WorkBufferArena& arena, qint32 rounds, qint32 threshold, GeneDropBeside& beside)
{
    const qint64 R = qBound(GeneDropRoundsMin, rounds, GeneDropRoundsMax);
    const qint32 M = c.nonFounderCount, F = c.founderCount;
    const qint32 T = GeneDropUniquenessThreshold(threshold, M);
    const quint32 flags = c.flags;
    const WorkBufferArena::Position start = arena.Save();
    const auto fail = [&]() {
        arena.Restore(start);
        c.carrierShare = c.alleleRetention = c.genomeUniqueness = c.founderGenomeUniqueness = nullptr;
        c.uniquenessDetail = c.contributionDetail = nullptr;
        return false;
    };
    const qint64 detail = qint64(M) * qint64(F);
    if ((flags & PopulationCarrierShare) && !(c.carrierShare = Reserve<double>(arena, F)))
        return fail();
    if ((flags & PopulationAlleleRetention) && !(c.alleleRetention = Reserve<double>(arena, F)))
        return fail();
    if ((flags & PopulationGenomeUniqueness) && !(c.genomeUniqueness = Reserve<double>(arena, M)))
        return fail();
    if ((flags & PopulationFounderGenomeUniqueness) && !(c.founderGenomeUniqueness = Reserve<double>(arena, F)))
        return fail();
    if ((flags & PopulationUniquenessDetail) && !(c.uniquenessDetail = Reserve<double>(arena, detail, true)))
        return fail();
    if ((flags & PopulationContributionDetail) && !(c.contributionDetail = Reserve<double>(arena, detail)))
        return fail();
    const WorkBufferArena::Position temporaries = arena.Save();
    const bool dropped = 2 * qint64(F) <= 0x10000 ? DropGenes<quint16>(c, abandon, stop, arena, R, T, beside)
                                                  : DropGenes<qint32>(c, abandon, stop, arena, R, T, beside);
    if (!dropped)
        return fail();
    arena.Restore(temporaries);
    return true;
}

// q of every local individual: its expected share in the genes of the non-founders over uncut links, not yet
// divided by their count.
void ExpectedContributions(const PopulationAnalysisContext& c, const char* cut, double* q)
{
    std::fill(q, q + c.N + 1, 0.0);
    for (qint32 j = 0; j < c.nonFounderCount; ++j)
        q[c.nonFounders[j]] = 1.0;
    for (qint32 i = c.N; i >= 1; --i) {
        if (cut && cut[i])
            continue;
        const double half = q[i] / 2;
        if (c.parents[i].sire > 0)
            q[c.parents[i].sire] += half;
        if (c.parents[i].dam > 0)
            q[c.parents[i].dam] += half;
    }
}

// Fills the founder contributions, reserved beforehand so that they outlast the gene drop's reservations when
// they are worked out beside it.
bool FounderContributions(PopulationAnalysisContext& c, WorkBufferArena& arena)
{
    const WorkBufferArena::Position saved = arena.Save();
    double* q = Reserve<double>(arena, qint64(c.N) + 1);
    if (!q)
        return false;
    ExpectedContributions(c, nullptr, q);
    for (qint32 k = 0; k < c.founderCount; ++k)
        c.founderContribution[k] = q[c.founders[k]] / c.nonFounderCount;
    arena.Restore(saved);
    return true;
}

// The most EffectiveNumberOfAncestors reserves for N individuals, alignment included: the list, the positions and
// member marks of N + 1 entries, and seven arrays of at most N + 1 parents (38 bytes each).
quint64 EffectiveNumberOfAncestorsBytes(qint32 N)
{
    return quint64(N + 1) * (sizeof(InfluentialAncestor) + sizeof(qint32) + 1 + 38) + 16 * 16;
}

bool EffectiveNumberOfAncestors(PopulationAnalysisContext& c, const std::atomic<bool>* abandon,
                                const std::atomic<bool>* stop, WorkBufferArena& arena, double tolerance)
{
    const WorkBufferArena::Position before = arena.Save();
    const qint32 N = c.N;
    const double M = c.nonFounderCount;
    // At most one entry per candidate; the list is trimmed to its use afterwards.
    InfluentialAncestor* list = Reserve<InfluentialAncestor>(arena, N);
    const WorkBufferArena::Position temporaries = arena.Save();
    // Every candidate is a parent, and so is every ancestor of one: the two passes of each pick run over the
    // parents alone, renumbered 1..P in local order, with the shares the others pass on to them added up once.
    // At a million animals that is half the work, on arrays a quarter the size.
    qint32* position = Reserve<qint32>(arena, qint64(N) + 1, true);
    if (!list || !position) {
        arena.Restore(before);
        return false;
    }
    for (qint32 i = 1; i <= N; ++i) {
        position[c.parents[i].sire] = 1;
        position[c.parents[i].dam] = 1;
    }
    position[0] = 0;
    qint32 P = 0;
    for (qint32 i = 1; i <= N; ++i)
        position[i] = position[i] ? ++P : 0;
    qint32* local = Reserve<qint32>(arena, qint64(P) + 1);
    CParentsEntry* parents = Reserve<CParentsEntry>(arena, qint64(P) + 1);
    double* base = Reserve<double>(arena, qint64(P) + 1, true);
    double* q = Reserve<double>(arena, qint64(P) + 1);
    double* a = Reserve<double>(arena, qint64(P) + 1);
    char* candidate = Reserve<char>(arena, qint64(P) + 1, true);
    char* cut = Reserve<char>(arena, qint64(P) + 1, true);
    char* member = Reserve<char>(arena, qint64(N) + 1, true);
    if (!local || !parents || !base || !q || !a || !candidate || !cut || !member) {
        arena.Restore(before);
        return false;
    }
    for (qint32 j = 0; j < c.nonFounderCount; ++j)
        member[c.nonFounders[j]] = 1;
    local[0] = 0;
    parents[0] = CParentsEntry();
    for (qint32 i = 1; i <= N; ++i) {
        const qint32 k = position[i];
        const qint32 sire = position[c.parents[i].sire], dam = position[c.parents[i].dam];
        if (k == 0) {
            // Never cut, so always passed on in full (entry 0 takes the shares of unknown parents).
            const double half = member[i] ? 0.5 : 0.0;
            base[sire] += half;
            base[dam] += half;
            continue;
        }
        local[k] = i;
        parents[k] = CParentsEntry{sire, dam};
        base[k] += member[i] ? 1.0 : 0.0;
        candidate[k] = c.identities[i].record > 0 ? 1 : 0;
    }
    // q: each parent's expected share in the genes of the non-founders over uncut links, not yet divided by
    // their count.
    const auto contributions = [&]() {
        std::copy(base, base + P + 1, q);
        for (qint32 k = P; k >= 1; --k) {
            if (cut[k])
                continue;
            const double half = q[k] / 2;
            q[parents[k].sire] += half;
            q[parents[k].dam] += half;
        }
    };
    contributions();
    qint32 pick = 0;
    double p = 0.0;
    for (qint32 k = 1; k <= P; ++k) {
        if (candidate[k] && (pick == 0 || q[k] >= q[pick]))
            pick = k;
    }
    if (pick)
        p = q[pick] / M;
    qint32 count = 0;
    double S = 0.0, Q = 0.0, lower = 0.0, upper = 0.0;
    bool bounded = false;
    while (pick) {
        if (WorkFlagged(abandon, stop)) {
            arena.Restore(before);
            return false;
        }
        if (std::fabs(p) <= 1e-12)
            break;
        list[count++] = {local[pick], p};
        candidate[pick] = 0;
        S += p;
        Q += p * p;
        if (S <= 1.0) {
            const double r = 1.0 - S;
            const double m = qMax(c.founderCount - count, 1);
            upper = 1.0 / (r * r / m + Q);
            lower = 1.0 / (r * p + Q);
            bounded = true;
        }
        if (bounded && lower > 0 && upper > lower && (upper - lower) / lower <= tolerance)
            break;
        cut[pick] = 1;
        contributions();
        // a: the share of each parent's genes from the picks, then the next pick, in one pass.
        pick = 0;
        double best = 0.0;
        a[0] = 0.0;
        for (qint32 k = 1; k <= P; ++k) {
            a[k] = cut[k] ? 1.0 : (a[parents[k].sire] + a[parents[k].dam]) / 2;
            if (!candidate[k])
                continue;
            const double value = (1.0 - a[k]) * q[k];
            if (pick == 0 || value >= best) {
                pick = k;
                best = value;
            }
        }
        p = best / M;
    }
    c.fa = bounded ? (lower + upper) / 2 : 0.0;
    c.faLowerBound = lower;
    c.faUpperBound = upper;
    c.influentialAncestorCount = count;
    if (c.flags & PopulationInfluentialAncestors) {
        arena.Restore(temporaries);
        c.influentialAncestors = list;
    } else {
        arena.Restore(before);
    }
    return true;
}

bool KVWeights(PopulationAnalysisContext& c, const CRecordSet& recordSet, WorkBufferArena& arena)
{
    const QString error = c.kvWeightingTable.Parse(c.kvWeightingsText, false);
    if (!error.isEmpty()) {
        c.message = error;
        return false;
    }
    const qint32 members = c.nonFounderCount + c.founderParentsInReferenceCount + c.childlessFounderCount;
    c.kvWeight = Reserve<double>(arena, members);
    if (!c.kvWeight)
        return false;
    const KVWeightTable& table = c.kvWeightingTable;
    double largest = table.meanFirstWeight;
    for (qint32 k = 0; k < members; ++k) {
        const qint32 record = c.identities[c.referenceMembers[k]].record;
        const CRecordIndividual* individual = recordSet.IndividualRecord(record);
        const int sex = individual->Sex();
        double weight = (table.maleMeanWeight + table.femaleMeanWeight) / 2;
        if (sex == 1 || sex == 2) {
            weight = sex == 1 ? table.maleMeanWeight : table.femaleMeanWeight;
            const auto at = std::lower_bound(c.ages.cbegin(), c.ages.cend(), record,
                                             [](const QPair<qint32, CCmnDateSpan>& e, qint32 r) { return e.first < r; });
            if (individual->IsDead())
                weight = 0.0;
            else if (at != c.ages.cend() && at->first == record)
                weight = table.WeightAt(sex == 1, at->second);
        }
        c.kvWeight[k] = weight;
        largest = std::max(largest, weight);
    }
    c.kvWeightExponent = largest > 0 ? std::ilogb(largest) : 0;
    c.totalKVWeight = 0.0;
    for (qint32 k = 0; k < members; ++k)
        c.totalKVWeight += ScaledKVWeight(c, c.kvWeight[k]);
    return true;
}

bool MeanKinships(PopulationAnalysisContext& c, const CRecordSet& recordSet, const std::atomic<bool>* abandon,
                  const std::atomic<bool>* stop, WorkBufferArena& arena)
{
    const qint32 members = c.nonFounderCount + c.founderParentsInReferenceCount + c.childlessFounderCount;
    const bool wantMK = c.flags & PopulationMeanKinship, wantKV = c.flags & PopulationKV;
    if (wantMK && !(c.meanKinship = Reserve<double>(arena, members)))
        return false;
    if (wantKV && !(c.kv = Reserve<double>(arena, members)))
        return false;
    const WorkBufferArena::Position saved = arena.Save();
    const auto finish = [&](bool result) {
        arena.Restore(saved);
        return result;
    };
    double* F = Reserve<double>(arena, qint64(c.N) + 1);
    double* v = Reserve<double>(arena, qint64(c.N) + 1);
    if (!F || !v)
        return finish(false);
    if (!PopulationInbreeding(c, recordSet, abandon, stop, arena, F))
        return finish(false);
    const auto pass = [&](const double* weights, double* out, double divisor, double* sum) {
        std::fill(v, v + c.N + 1, 0.0);
        for (qint32 k = 0; k < members; ++k)
            v[c.referenceMembers[k]] = weights ? ScaledKVWeight(c, weights[k]) : 1.0;
        if (!MultiplyByRelationships(c.parents, c.N, F, v, abandon, stop))
            return false;
        *sum = 0.0;
        for (qint32 k = 0; k < members; ++k) {
            out[k] = std::fabs(divisor) <= 1e-12 ? 0.0 : v[c.referenceMembers[k]] / 2 / divisor;
            *sum += out[k];
        }
        return true;
    };
    if (wantMK && !pass(nullptr, c.meanKinship, c.referenceCount, &c.meanKinshipSum))
        return finish(false);
    if (wantKV && !pass(c.kvWeight, c.kv, c.totalKVWeight, &c.kvSum))
        return finish(false);
    return finish(true);
}

// PU(x) = half the sum over x's parents of 1 for an inserted unknown parent and PU of a real one.
bool PedigreeUnknown(PopulationAnalysisContext& c, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                     WorkBufferArena& arena)
{
    c.pu = Reserve<double>(arena, c.nonFounderCount);
    const WorkBufferArena::Position saved = arena.Save();
    double* unknown = Reserve<double>(arena, qint64(c.N) + 1, true);
    if (!c.pu || !unknown)
        return false;
    for (qint32 i = 1; i <= c.N; ++i) {
        if ((i & 0xFFFF) == 0 && WorkFlagged(abandon, stop)) {
            arena.Restore(saved);
            return false;
        }
        double sum = 0.0;
        for (qint32 parent : {c.parents[i].sire, c.parents[i].dam}) {
            if (parent > 0)
                sum += c.identities[parent].record == 0 ? 1.0 : unknown[parent];
        }
        unknown[i] = sum / 2;
    }
    for (qint32 j = 0; j < c.nonFounderCount; ++j)
        c.pu[j] = unknown[c.nonFounders[j]];
    arena.Restore(saved);
    return true;
}

} // namespace

void MarkExhausted(WorkBufferArena& arena)
{
    arena.ReserveArray<double>(~quint64(0));
}

bool PopulationInbreeding(const PopulationAnalysisContext& context, const CRecordSet& recordSet,
                          const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                          double* F)
{
    const QVector<double>& full = recordSet.FullDepthInbreeding();
    if (context.closed && full.size() == recordSet.IndividualCount() + 1) {
        for (qint32 i = 0; i <= context.N; ++i)
            F[i] = context.identities[i].record > 0 ? full.at(context.identities[i].record) : 0.0;
    } else if (!ComputeAllInbreeding(context.parents, context.N, F, abandon, stop, nullptr, &arena)) {
        return false;
    }
    F[0] = 0.0;
    return true;
}

GeneDropParameters ReadGeneDropParameters(const QMap<QString, QVariant>& parameters,
                                          const CRecordSetComputeSettings& settings)
{
    // Read in 64 bits: a larger number is bounded, not cut to its low bits.
    const auto read = [&](const char* key, qint32 fallback) {
        bool ok = false;
        const qint64 value = parameters.value(QLatin1String(key)).toLongLong(&ok);
        return ok ? value : qint64(fallback);
    };
    qint64 rounds = read("GENEDROPROUNDS", settings.geneDropRounds);
    if (rounds < 1)
        rounds = settings.geneDropRounds;
    GeneDropParameters p;
    p.rounds = qint32(qBound<qint64>(GeneDropRoundsMin, rounds, GeneDropRoundsMax));
    const qint64 threshold = read("GENEDROPGENOMEUNIQUENESSTHRESHOLD", settings.genomeUniquenessThreshold);
    p.threshold = qint32(qBound<qint64>(-100, threshold, GenomeUniquenessThresholdMax));
    return p;
}

qint32 GeneDropUniquenessThreshold(qint32 threshold, qint32 nonFounderCount)
{
    if (threshold >= 0)
        return threshold == 0 ? 1 : threshold;
    const qint64 percent = qMin<qint64>(-qint64(threshold), 100);
    return qint32(qMax<qint64>(qint64(nonFounderCount) * percent / 100, 1));
}

bool RunPopulationMetrics(PopulationAnalysisContext& context, const CRecordSet& recordSet,
                          const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                          const QVector<qint32>& requestedIds, qint32 generations, qint32 rounds, qint32 threshold,
                          quint32* flags)
{
    try {
        if (!PreparePopulation(context, recordSet, abandon, stop, arena, requestedIds, generations, &context.closed))
            return false;
    } catch (const std::bad_alloc&) {
        MarkExhausted(arena);
        return false;
    }
    if (context.realFounderCount == 0 || context.nonFounderCount == 0)
        return true;
    quint32 word = flags ? *flags : 0;
    for (quint32 before = 0; before != word;) {
        before = word;
        if (word & PopulationFe)
            word |= PopulationFounderContributions;
        if (word & PopulationFg)
            word |= PopulationFounderContributions | PopulationAlleleRetention;
    }
    if (flags)
        *flags = word;
    context.flags = word;
    if ((word & PopulationFounderContributions) &&
        !(context.founderContribution = Reserve<double>(arena, context.founderCount)))
        return false;
    const bool wantFa = word & (PopulationFa | PopulationInfluentialAncestors);
    // The founder contributions and fa need no allele: beside a drop on helper threads they leave its critical
    // path. The influential ancestors' list would have to outlast the drop's reservations: never beside it.
    const auto contributionsAndFa = [&]() {
        return (!(word & PopulationFounderContributions) || FounderContributions(context, arena)) &&
               (!wantFa || EffectiveNumberOfAncestors(context, abandon, stop, arena, 0.01));
    };
    GeneDropBeside beside;
    if (!(word & PopulationInfluentialAncestors)) {
        beside.work = contributionsAndFa;
        beside.bytes =
            std::max(quint64(context.N + 1) * sizeof(double) + 16, EffectiveNumberOfAncestorsBytes(context.N));
    }
    if ((word & PopulationGeneDrop) && !GeneDrop(context, abandon, stop, arena, rounds, threshold, beside))
        return false;
    if (beside.ran ? !beside.succeeded : !contributionsAndFa())
        return false;
    if (word & PopulationFe) {
        double sum = 0.0;
        for (qint32 k = 0; k < context.founderCount; ++k)
            sum += context.founderContribution[k] * context.founderContribution[k];
        context.fe = sum > 0 ? 1.0 / sum : 0.0;
    }
    if (word & PopulationFg) {
        // A founder whose alleles were all lost has a contribution below about 3 / rounds: left out, so that
        // fg stays finite.
        double sum = 0.0;
        for (qint32 k = 0; k < context.founderCount; ++k) {
            if (context.alleleRetention[k] > 0)
                sum += context.founderContribution[k] * context.founderContribution[k] / context.alleleRetention[k];
        }
        context.fg = sum > 0 ? 1.0 / sum : 0.0;
    }
    if (word & PopulationCoefficients) {
        quint64 bytes = 0;
        void* space = FreeArenaSpace(arena, &bytes);
        quint64 used = 0;
        if (!space || !CalculateAdditiveRelationships(context.calculator, context.parents, context.N, 0, abandon, stop,
                                                      space, bytes, &used)) {
            if (!WorkFlagged(abandon, stop))
                MarkExhausted(arena);
            return false;
        }
        arena.Reserve(8, used);
        context.calculatorInUse = &context.calculator;
    }
    if ((word & PopulationKVWeights) && !KVWeights(context, recordSet, arena))
        return false;
    if ((word & (PopulationMeanKinship | PopulationKV)) &&
        !MeanKinships(context, recordSet, abandon, stop, arena))
        return false;
    if ((word & PopulationPU) && !PedigreeUnknown(context, abandon, stop, arena))
        return false;
    return !WorkFlagged(abandon, stop);
}

double OffspringSelfRelationship(const CoefficientCalculator& calculator, qint32 sire, qint32 dam)
{
    return 1.0 + calculator.Value(sire, dam) / 2;
}

double OffspringRelationship(const CoefficientCalculator& calculator, qint32 i, qint32 sire, qint32 dam)
{
    return (calculator.Value(i, sire) + calculator.Value(i, dam)) / 2;
}

double OffspringMeanKinship(const PopulationAnalysisContext& context, qint32 sire, qint32 dam)
{
    const CoefficientCalculator& calculator = *context.calculatorInUse;
    const qint32 members =
        context.nonFounderCount + context.founderParentsInReferenceCount + context.childlessFounderCount;
    double sum = OffspringSelfRelationship(calculator, sire, dam) / 2;
    for (qint32 k = 0; k < members; ++k)
        sum += OffspringRelationship(calculator, context.referenceMembers[k], sire, dam) / 2;
    return sum / (context.referenceCount + 1);
}

double ScaledKVWeight(const PopulationAnalysisContext& context, double weight)
{
    return std::ldexp(weight, -context.kvWeightExponent);
}

double OffspringWeightedMeanKinship(const PopulationAnalysisContext& context, qint32 sire, qint32 dam)
{
    const CoefficientCalculator& calculator = *context.calculatorInUse;
    const double offspringWeight = ScaledKVWeight(context, context.kvWeightingTable.meanFirstWeight);
    const double denominator = offspringWeight + context.totalKVWeight;
    if (std::fabs(denominator) <= 1e-12)
        return 0.0;
    const qint32 members =
        context.nonFounderCount + context.founderParentsInReferenceCount + context.childlessFounderCount;
    double sum = OffspringSelfRelationship(calculator, sire, dam) / 2 * offspringWeight;
    for (qint32 k = 0; k < members; ++k) {
        const double weight = context.kvWeight ? ScaledKVWeight(context, context.kvWeight[k]) : 1.0;
        sum += OffspringRelationship(calculator, context.referenceMembers[k], sire, dam) / 2 * weight;
    }
    return sum / denominator;
}
