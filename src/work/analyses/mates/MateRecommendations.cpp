/*
 * Scores each pairing of candidate males and females by one of eight rankings and sorts the pairs.
 * A step copies its inputs from the request when it is created; Work then runs a MateRun, which
 * takes the short path for offspring inbreeding alone or runs the population metrics first. Both
 * paths fill one array of pair values, where female f and male m meet at f * males + m, and
 * RankPairs turns it into the matrix and the sorted ranking. That pair index also links the
 * ranking entries to the composite's extra values, so the loops must keep this order.
 */
#include "MateRecommendations.h"

#include "CoefficientCalculations.h"
#include "PopulationAnalyses.h"
#include "PopulationMetrics.h"
#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "WorkBufferArena.h"
#include "WorkFlags.h"

#include "CmnSystemMemory.h"
#include "CmnTextUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// A per-parent measure: sire and dam codes and display format.
struct ParentMeasure
{
    enum EKind { MK, KV, GU, PU, KVWeight } kind;
    quint32 sireCode;
    quint32 damCode;
    quint32 format;
};

constexpr ParentMeasure MeasureMK{ParentMeasure::MK, SireMeanKinshipCode, DamMeanKinshipCode, 2};
constexpr ParentMeasure MeasureKV{ParentMeasure::KV, SireKinshipValueCode, DamKinshipValueCode, 2};
constexpr ParentMeasure MeasureGU{ParentMeasure::GU, SireGenomeUniquenessCode, DamGenomeUniquenessCode, 2};
constexpr ParentMeasure MeasurePU{ParentMeasure::PU, SirePedigreeUnknownCode, DamPedigreeUnknownCode, 2};
constexpr ParentMeasure MeasureKVWeight{ParentMeasure::KVWeight, SireWeightingCode, DamWeightingCode, 0};

// What one ranking needs: flags select the metrics RunPopulationMetrics computes, descending is
// set where a larger value ranks first, and measures lists the parent columns in the order they
// are reported, starting at slot 1 of the parent information.
struct RankingSpec
{
    quint32 flags;
    quint32 valueCode;
    bool descending;
    QVector<ParentMeasure> measures;
};

// The rankings' engine flags without the coefficient calculator (0x800): no matrix is built here. Parental KV
// also reports the parents' MK, so it asks for it.
RankingSpec SpecOf(qint32 ranking)
{
    switch (ranking) {
    case 0: return {0xF004, MatingValueCode, true, {MeasureMK, MeasureKV, MeasureGU, MeasurePU}};
    case 1: return {0, OffspringInbreedingCode, false, {}};
    case 2: return {0x2000, OffspringGDDeltaCode, true, {MeasureMK}};
    case 3: return {0x5000, OffspringGVDeltaCode, true, {MeasureKV}};
    case 4: return {0x2000, ParentalMKDeltaCode, false, {MeasureMK}};
    case 5: return {0x4, GenomeUniquenessCode, true, {MeasureGU}};
    case 6: return {0x2000, MeanKinshipCode, false, {MeasureMK}};
    case 7: return {0x7000, KinshipValueCode, false, {MeasureKV, MeasureKVWeight, MeasureMK}};
    // An unknown ranking asks for no metrics and no measures. Engine then leaves the pair values
    // at 0, so the pairs come out in pair order.
    default: return {0, 0, false, {}};
    }
}

// Asks for at least one element, so an empty list does not become a request for zero elements.
// Callers test the returned pointer for null before using it.
template <class T>
T* Reserve(WorkBufferArena& arena, qint64 count, bool zeroed = false)
{
    return arena.ReserveArray<T>(quint64(qMax<qint64>(count, 1)), zeroed);
}

// a(male, female) of every pair, handed to store(female position, male position, a): one Colleau pass A e_x per
// individual x of the shorter list, whose entries are x's relationships with everybody. w is scratch of n + 1.
template <class Store>
bool PairRelationships(const CParentsEntry* parents, qint32 n, const double* F, const qint32* males, qint32 maleCount,
                       const qint32* females, qint32 femaleCount, double* w, const std::atomic<bool>* abandon,
                       const std::atomic<bool>* stop, Store store)
{
    // The relationship is symmetric, so either sex can be the source. Taking the shorter list
    // keeps the number of passes down: 3 males and 200 females need 3 passes over the pedigree
    // instead of 200.
    const bool byMale = maleCount <= femaleCount;
    const qint32* sources = byMale ? males : females;
    const qint32* targets = byMale ? females : males;
    const qint32 sourceCount = byMale ? maleCount : femaleCount;
    const qint32 targetCount = byMale ? femaleCount : maleCount;
    for (qint32 k = 0; k < sourceCount; ++k) {
        if (WorkFlagged(abandon, stop))
            return false;
        // The pass overwrites w with its result, so the vector has to be cleared again before each
        // source gets its 1. Local indices start at 1, hence the n + 1 entries.
        std::fill(w, w + n + 1, 0.0);
        w[sources[k]] = 1.0;
        if (!MultiplyByRelationships(parents, n, F, w, abandon, stop))
            return false;
        for (qint32 j = 0; j < targetCount; ++j) {
            // The callback takes the female position first whichever sex is the source, so callers
            // can compute f * males + m without knowing which way the passes ran.
            if (byMale)
                store(j, k, w[targets[j]]);
            else
                store(k, j, w[targets[j]]);
        }
    }
    return true;
}

// std::sort in slices that poll the flags: the range is split at its median until the parts are small.
template <class Less>
bool SortPolled(MateRankingEntry* first, MateRankingEntry* last, Less less, const std::atomic<bool>* abandon,
                const std::atomic<bool>* stop)
{
    while (last - first > 32768) {
        if (WorkFlagged(abandon, stop))
            return false;
        MateRankingEntry* middle = first + (last - first) / 2;
        std::nth_element(first, middle, last, less);
        if (!SortPolled(first, middle, less, abandon, stop))
            return false;
        // nth_element has already put the middle entry in its final place, so it is left out of
        // both halves. The left half is sorted by recursion and the right half by the loop, which
        // keeps the recursion shallow: 100000 entries split into 50000 and 49999, and each of
        // those once more before std::sort takes over. A false return leaves the range partly
        // sorted.
        first = middle + 1;
    }
    if (WorkFlagged(abandon, stop))
        return false;
    std::sort(first, last, less);
    return true;
}

// The matrix (females down, males across) and the ranking entries from the pair values, sorted on the double
// value with the pair index breaking ties. False when stopped or the matrix storage was not obtained.
bool RankPairs(CRecordSetExtendedWorkResults_MateRecommendations& r, const double* values, const qint32* maleRecords,
               qint32 males, const qint32* femaleRecords, qint32 females, bool descending,
               const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    if (!InitialiseCoefficientMatrix(r, values, femaleRecords, females, maleRecords, males, abandon, stop))
        return false;
    const qint64 pairs = qint64(males) * females;
    r.ranking.resize(size_t(pairs));
    qint64 p = 0;
    for (qint32 f = 0; f < females; ++f) {
        if (WorkFlagged(abandon, stop))
            return false;
        for (qint32 m = 0; m < males; ++m, ++p)
            r.ranking[size_t(p)] = {float(values[p]), maleRecords[m], femaleRecords[f], qint32(p)};
    }
    // NaN ranks last. The entry's float orders as its double does wherever the floats differ, so the doubles are
    // read only between equal floats.
    const double last = descending ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
    // NaN compares false with everything, which would break the strict ordering std::sort needs;
    // mapping it to an infinity restores that. Ranked descending, 0.25, NaN and 0.5 come out as
    // 0.5, 0.25, NaN.
    const auto key = [&](double v) { return std::isnan(v) ? last : v; };
    const auto less = [&](const MateRankingEntry& a, const MateRankingEntry& b) {
        const double fa = key(double(a.value)), fb = key(double(b.value));
        if (fa != fb)
            return descending ? fa > fb : fa < fb;
        const double x = key(values[a.pairIndex]), y = key(values[b.pairIndex]);
        if (x != y)
            return descending ? x > y : x < y;
        // This last key makes the order total, so the unstable sort gives the same ranking each
        // time. With 3 males, equal values at index 2 (first female, third male) and index 3
        // (second female, first male) rank in that order.
        return a.pairIndex < b.pairIndex;
    };
    if (!SortPolled(r.ranking.data(), r.ranking.data() + pairs, less, abandon, stop))
        return false;
    // Set only after the sort has finished, so an interrupted sort leaves the count untouched.
    r.rankingCount = qint32(pairs);
    return true;
}

// The measures of the candidates of one sex, by candidate position.
struct CandidateMeasures
{
    std::vector<double> MK, KV, KVWeight, GU, PU;

    // Copies the metrics from reference-member order to candidate order. The positions index the
    // reference members and must not be mixed up with the local indices in c.males and c.females,
    // which number the analysed pedigree. A metric that was not computed has a null array and
    // reads as 0.
    void Fill(const PopulationAnalysisContext& c, const qint32* positions, qint32 count)
    {
        for (std::vector<double>* v : {&MK, &KV, &KVWeight, &GU, &PU})
            v->assign(size_t(count), 0.0);
        for (qint32 k = 0; k < count; ++k) {
            const qint32 at = positions[k];
            // Reference members begin with the non-founders in their own order; founders have no GU or PU.
            const bool nonFounder = at < c.nonFounderCount;
            MK[size_t(k)] = c.meanKinship ? c.meanKinship[at] : 0.0;
            KV[size_t(k)] = c.kv ? c.kv[at] : 0.0;
            KVWeight[size_t(k)] = c.kvWeight ? c.kvWeight[at] : 0.0;
            GU[size_t(k)] = nonFounder && c.genomeUniqueness ? c.genomeUniqueness[at] : 0.0;
            PU[size_t(k)] = nonFounder && c.pu ? c.pu[at] : 0.0;
        }
    }
    // Here k is the candidate's place in its own sex's list, the same index the pair loops use,
    // and not a position among the reference members.
    double Of(ParentMeasure::EKind kind, qint32 k) const
    {
        switch (kind) {
        case ParentMeasure::MK: return MK[size_t(k)];
        case ParentMeasure::KV: return KV[size_t(k)];
        case ParentMeasure::GU: return GU[size_t(k)];
        case ParentMeasure::PU: return PU[size_t(k)];
        case ParentMeasure::KVWeight: return KVWeight[size_t(k)];
        }
        return 0.0;
    }
};

// The hypothetical offspring's GD and GV deltas from a(m, f) and the parents' MK and KV, in O(1): the sums over
// the reference members of a(i, m) / 2 are n MK(m) and, weighted, total weight x KV(m).
struct OffspringDeltas
{
    double n = 0.0;
    double sumMK = 0.0;
    double sumKV = 0.0;
    double offspringWeight = 1.0;
    double totalWeight = 0.0;

    explicit OffspringDeltas(const PopulationAnalysisContext& c)
        : n(c.referenceCount), sumMK(c.meanKinshipSum), sumKV(c.kvSum),
          offspringWeight(ScaledKVWeight(c, c.kvWeightingTable.meanFirstWeight)), totalWeight(c.totalKVWeight)
    {
    }
    // The offspring's kinship with itself is (1 + a / 2) / 2, and with each member the mean of its
    // parents' kinships. For n = 4, sumMK = 1, a = 0 and both parents at 0.25, its mean kinship is
    // (0.5 + 1) / 5 = 0.3; diversity moves from 0.75 to 1 - 1.3 / 5 = 0.74, a delta of -0.01. The
    // members' own mean kinships are kept as they were. Needs at least one reference member.
    double GD(double a, double mkMale, double mkFemale) const
    {
        const double meanKinship = ((1.0 + a / 2) / 2 + n * (mkMale + mkFemale) / 2) / (n + 1);
        return (1.0 - (sumMK + meanKinship) / (n + 1)) - (1.0 - sumMK / n);
    }
    // Follows GD, but the offspring's kinship with itself counts with offspringWeight and the
    // parents' mean with the total weight. If the weights add up to nearly 0, the offspring's
    // weighted kinship is taken as 0 instead of dividing: with sumKV = 1 and n = 4 the delta is
    // then 0.8 - 0.75 = 0.05.
    double GV(double a, double kvMale, double kvFemale) const
    {
        const double denominator = offspringWeight + totalWeight;
        const double weighted = std::fabs(denominator) <= 1e-12
                                    ? 0.0
                                    : ((1.0 + a / 2) / 2 * offspringWeight + totalWeight * (kvMale + kvFemale) / 2) /
                                          denominator;
        return (1.0 - (sumKV + weighted) / (n + 1)) - (1.0 - sumKV / n);
    }
};

QString Tr(const char* text)
{
    return QCoreApplication::translate("MateRecommendations", text);
}

// Gives null instead of throwing when the object cannot be allocated, because Work also calls it
// from its bad_alloc handler.
CRecordSetExtendedWorkResults_MateRecommendations* CreateResults(quint32 kind)
{
    auto* r = new (std::nothrow) CRecordSetExtendedWorkResults_MateRecommendations(kind, false);
    if (r) {
        r->valueFormat = 2;
        r->displayFlags = 3;
    }
    return r;
}

// Heap bytes the ranking, the matrix and the composite's extra values will take, checked before they are taken.
bool HeapAvailable(qint64 pairs, bool composite)
{
    // Per pair: one ranking entry, 8 bytes for the matrix and, for the composite, its eight arrays
    // of doubles. A million composite pairs thus need 72 million bytes besides the entries. A
    // reading of 0 for the available memory lets the request through.
    const quint64 need = quint64(pairs) * (sizeof(MateRankingEntry) + 8 + (composite ? 8 * 8 : 0));
    const quint64 available = CmnMemoryAvailable(true);
    return available == 0 || need < available;
}

// One calculation for one step. It writes straight into the results it was given and takes its
// scratch arrays from the arena, so both must outlive it. F and w are made on first need and
// shared by the pair passes and the marked ancestor's pass.
class MateRun
{
public:
    MateRun(CRecordSetExtendedWorkResults_MateRecommendations& r, const CRecordSet& set, WorkBufferArena& arena,
            const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
        : r(r), set(set), arena(arena), abandon(abandon), stop(stop)
    {
    }

    void InbreedingOnly(const QVector<qint32>& requestIds, qint32 generations);
    void Engine(const QVector<qint32>& requestIds, qint32 marked, qint32 generations, qint32 rounds,
                qint32 threshold, qint32 ranking, const MatingValueSettings& settings,
                const QVector<QPair<qint32, CCmnDateSpan>>& ages);

private:
    // A message from the metrics run takes precedence over the memory flag, and a run that was
    // stopped is not reported as short of memory.
    bool Failed(const PopulationAnalysisContext& c)
    {
        r.message = c.message;
        r.insufficientMemory = c.message.isEmpty() && arena.OutOfMemory() && !WorkFlagged(abandon, stop);
        return false;
    }
    // F of the analysed pedigree and a scratch vector for the Colleau passes, once.
    bool PrepareRelationships(const PopulationAnalysisContext& c)
    {
        // Only F is tested, so a caller has to give up the run after a false return: a later call
        // would take the arrays as ready.
        if (F)
            return true;
        F = Reserve<double>(arena, qint64(c.N) + 1);
        w = Reserve<double>(arena, qint64(c.N) + 1);
        return F && w && PopulationInbreeding(c, set, abandon, stop, arena, F);
    }
    void Composite(const PopulationAnalysisContext& c, const MatingValueSettings& s, const CandidateMeasures& male,
                   const CandidateMeasures& female, double* values);
    void FillParentInformation(const PopulationAnalysisContext& c, const RankingSpec& spec, qint32 marked,
                               const CandidateMeasures& male, const CandidateMeasures& female);

    CRecordSetExtendedWorkResults_MateRecommendations& r;
    const CRecordSet& set;
    WorkBufferArena& arena;
    const std::atomic<bool>* abandon;
    const std::atomic<bool>* stop;
    double* F = nullptr;
    double* w = nullptr;
};

void MateRun::InbreedingOnly(const QVector<qint32>& requestIds, qint32 generations)
{
    // Each candidate once, males first, in the request's order.
    std::vector<qint32> distinct(requestIds.cbegin(), requestIds.cend());
    // The sorted copy serves as an index for the taken flags, while the loop below walks the
    // request itself to keep its order. For a request of 7, 3, 7 the copy is 3, 7; the first 7
    // sets flag 1, the 3 sets flag 0, and the second 7 is skipped.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<char> taken(distinct.size(), 0);
    QVector<qint32> males, females;
    for (qint32 id : requestIds) {
        const size_t at = size_t(std::lower_bound(distinct.cbegin(), distinct.cend(), id) - distinct.cbegin());
        // The range test has to come before the record is fetched, as valid record numbers run
        // from 1 to the individual count. Individuals whose sex is neither 1 nor 2 join neither
        // list.
        if (id < 1 || id > set.IndividualCount() || taken[at])
            continue;
        taken[at] = 1;
        const int sex = set.IndividualRecord(id)->Sex();
        if (sex == 1)
            males.append(id);
        else if (sex == 2)
            females.append(id);
    }
    // Set before the early return, so that an empty result still tells which value was asked for.
    r.valueCode = OffspringInbreedingCode;
    if (males.isEmpty() || females.isEmpty())
        return;
    // Multiplied in 64 bits: 50000 males by 50000 females are 2.5 billion pairs, more than a
    // 32-bit integer holds. The size is checked before the pedigree is collected, so an oversized
    // request fails early.
    const qint64 pairs = qint64(males.size()) * females.size();
    if (pairs > CmnMaxElementCount(16) || !HeapAvailable(pairs, false)) {
        MarkExhausted(arena);
        r.insufficientMemory = true;
        return;
    }
    PopulationAnalysisContext c;
    // No metric flags are set: this path needs only the pedigree, from which F and the
    // relationships are computed below.
    quint32 none = 0;
    if (!RunPopulationMetrics(c, set, abandon, stop, arena, requestIds, generations, 0, 0, &none)) {
        Failed(c);
        return;
    }
    // The candidates' local indices, found through the sorted requested record numbers.
    const qint32* sorted = c.sortedReferenceIds;
    const qint32* sortedEnd = sorted + c.referenceCount;
    // Indexed by the place in the sorted reference numbers, so one walk over the pedigree serves
    // both sexes. With sorted numbers 3, 7, 12, the local individual whose record is 7 goes into
    // slot 1. Individuals without a positive record number are passed over.
    std::vector<qint32> localOfRequested(size_t(qMax(c.referenceCount, 1)), 0);
    for (qint32 i = 1; i <= c.N; ++i) {
        const qint32 record = c.identities[i].record;
        const qint32* at = std::lower_bound(sorted, sortedEnd, record);
        if (record > 0 && at != sortedEnd && *at == record)
            localOfRequested[size_t(at - sorted)] = i;
    }
    // The search has no test for a miss; it relies on the candidates coming from the same request
    // the sorted numbers were made from.
    const auto local = [&](const QVector<qint32>& records) {
        std::vector<qint32> out;
        out.reserve(size_t(records.size()));
        for (qint32 record : records)
            out.push_back(localOfRequested[size_t(std::lower_bound(sorted, sortedEnd, record) - sorted)]);
        return out;
    };
    const std::vector<qint32> maleLocals = local(males), femaleLocals = local(females);
    const qint32 maleCount = males.size();
    double* values = Reserve<double>(arena, pairs);
    if (!values || !PrepareRelationships(c)) {
        r.insufficientMemory = arena.OutOfMemory() && !WorkFlagged(abandon, stop);
        return;
    }
    if (!PairRelationships(c.parents, c.N, F, maleLocals.data(), maleCount, femaleLocals.data(), females.size(), w,
                           abandon, stop, [&](qint32 f, qint32 m, double a) {
                               // An offspring's inbreeding is the kinship of its parents, half
                               // their relationship. Full siblings from unrelated, non-inbred
                               // parents have a = 0.5, which gives 0.25.
                               values[qint64(f) * maleCount + m] = a / 2;
                           }))
        return;
    if (!RankPairs(r, values, males.constData(), maleCount, females.constData(), females.size(), false, abandon,
                   stop))
        return;
    r.markedAncestor = 0;
    // The hypothetical offspring count in the pedigree size, as if each were a local individual.
    r.pedigreeSize = qint32(qMin<qint64>(qint64(c.collectedCount) + pairs, 0x7FFFFFFF));
    r.males = maleCount;
    r.females = females.size();
}

// Runs the metrics first, since they decide the candidate lists, then fills the pair values,
// reports the parents and sorts. An early return leaves the ranking count unset, with the message
// or the memory flag telling why where there is a reason to give.
void MateRun::Engine(const QVector<qint32>& requestIds, qint32 marked, qint32 generations, qint32 rounds,
                     qint32 threshold, qint32 ranking, const MatingValueSettings& settings,
                     const QVector<QPair<qint32, CCmnDateSpan>>& ages)
{
    const RankingSpec spec = SpecOf(ranking);
    r.valueCode = spec.valueCode;
    PopulationAnalysisContext c;
    c.ages = ages;
    c.kvWeightingsText = settings.kvWeightsText;
    // A copy, because RunPopulationMetrics takes the flags by pointer while spec stays constant.
    quint32 flags = spec.flags;
    if (!RunPopulationMetrics(c, set, abandon, stop, arena, requestIds, generations, rounds, threshold, &flags)) {
        Failed(c);
        return;
    }
    // Without a candidate of each sex there is no pair to rank, and the result stays empty with no
    // message. A population lacking founders or non-founders does get one below.
    if (c.maleCount == 0 || c.femaleCount == 0)
        return;
    if (c.realFounderCount == 0 || c.nonFounderCount == 0) {
        r.message = EmptyPopulationMessage(c);
        return;
    }
    const qint32 males = c.maleCount, females = c.femaleCount;
    const qint64 pairs = qint64(males) * females;
    const bool composite = ranking == 0;
    if (pairs > CmnMaxElementCount(32) || !HeapAvailable(pairs, composite)) {
        MarkExhausted(arena);
        r.insufficientMemory = true;
        return;
    }
    qint32* maleRecords = Reserve<qint32>(arena, males);
    qint32* femaleRecords = Reserve<qint32>(arena, females);
    // Zeroed for a ranking number SpecOf does not know, which no branch below fills. Rankings 0 to
    // 7 overwrite every pair.
    double* values = Reserve<double>(arena, pairs, true);
    if (!maleRecords || !femaleRecords || !values) {
        r.insufficientMemory = true;
        return;
    }
    for (qint32 k = 0; k < males; ++k)
        maleRecords[k] = c.identities[c.males[k]].record;
    for (qint32 k = 0; k < females; ++k)
        femaleRecords[k] = c.identities[c.females[k]].record;
    CandidateMeasures male, female;
    male.Fill(c, c.malePositions, males);
    female.Fill(c, c.femalePositions, females);
    // Common exit after a failed pass: the memory flag is set only if the arena ran out and nobody
    // asked the run to stop.
    const auto stopped = [&]() {
        r.insufficientMemory = arena.OutOfMemory() && !WorkFlagged(abandon, stop);
        return;
    };
    const OffspringDeltas deltas(c);
    // Rankings 0 to 3 depend on how closely the two parents are related. The others use the
    // parents' own measures, so they are spared a pass over the pedigree for each individual of
    // the shorter list.
    const bool needsRelationships = ranking >= 0 && ranking <= 3;
    if (needsRelationships) {
        if (!PrepareRelationships(c))
            return stopped();
        bool done = false;
        switch (ranking) {
        case 0:
        case 1:
            // Kept as a, to become F and the composite's terms below.
            done = PairRelationships(c.parents, c.N, F, c.males, males, c.females, females, w, abandon, stop,
                                     [&](qint32 f, qint32 m, double a) { values[qint64(f) * males + m] = a; });
            break;
        case 2:
            done = PairRelationships(c.parents, c.N, F, c.males, males, c.females, females, w, abandon, stop,
                                     [&](qint32 f, qint32 m, double a) {
                                         // The delta is stored at once in place of a, as nothing
                                         // later in this ranking needs the relationship itself.
                                         values[qint64(f) * males + m] =
                                             deltas.GD(a, male.MK[size_t(m)], female.MK[size_t(f)]);
                                     });
            break;
        default:
            done = PairRelationships(c.parents, c.N, F, c.males, males, c.females, females, w, abandon, stop,
                                     [&](qint32 f, qint32 m, double a) {
                                         values[qint64(f) * males + m] =
                                             deltas.GV(a, male.KV[size_t(m)], female.KV[size_t(f)]);
                                     });
            break;
        }
        if (!done)
            return stopped();
    }
    // Because p advances with the inner loop, it equals f * males + m throughout. Rankings 2 and 3
    // are already final here and ranking 0 is left to Composite. For parents with MK 0.10 and
    // 0.04, ranking 4 gives 0.06 and ranking 6 gives 0.07.
    qint64 p = 0;
    for (qint32 f = 0; f < females; ++f) {
        if (WorkFlagged(abandon, stop))
            return;
        for (qint32 m = 0; m < males; ++m, ++p) {
            switch (ranking) {
            case 1: values[p] /= 2; break;
            case 4: values[p] = std::fabs(male.MK[size_t(m)] - female.MK[size_t(f)]); break;
            case 5: values[p] = (male.GU[size_t(m)] + female.GU[size_t(f)]) / 2; break;
            case 6: values[p] = (male.MK[size_t(m)] + female.MK[size_t(f)]) / 2; break;
            case 7: values[p] = (male.KV[size_t(m)] + female.KV[size_t(f)]) / 2; break;
            default: break;
            }
        }
    }
    if (composite) {
        Composite(c, settings, male, female, values);
        // Composite hands over its extra values only at its very end, so an empty list means it
        // was stopped and values is not fully scored.
        if (r.extraValues.empty())
            return;
    }
    FillParentInformation(c, spec, marked, male, female);
    if (WorkFlagged(abandon, stop) || r.insufficientMemory)
        return;
    if (!RankPairs(r, values, maleRecords, males, femaleRecords, females, spec.descending, abandon, stop))
        return;
    r.pedigreeSize = c.N;
    r.males = males;
    r.females = females;
}

// Two passes: the offspring's terms and the ranges of the GD and GV deltas (the GV range always holds 0), then
// the weighted score of each pair, 0 for a pair beyond the PU or the inbreeding limit (an exclusion needs no
// store of its own: both terms are kept). values holds a(m, f) on entry and the scores on return.
void MateRun::Composite(const PopulationAnalysisContext& c, const MatingValueSettings& s,
                        const CandidateMeasures& male, const CandidateMeasures& female, double* values)
{
    const qint32 males = c.maleCount, females = c.femaleCount;
    const qint64 pairs = qint64(males) * females;
    struct Extra
    {
        quint32 code, format;
        quint8 offspring;
    };
    const Extra extras[8] = {{OffspringGDDeltaCode, 2, 1},    {OffspringGVDeltaCode, 2, 1},
                             {OffspringInbreedingCode, 3, 1}, {ParentalMKDeltaCode, 2, 0},
                             {CompositeParentalMKCode, 2, 0}, {CompositeParentalKVCode, 2, 0},
                             {CompositeParentalGUCode, 2, 0}, {CompositeParentalPUCode, 2, 0}};
    std::vector<MateExtraValues> out(8);
    for (int k = 0; k < 8; ++k) {
        out[size_t(k)].values.resize(size_t(pairs));
        out[size_t(k)].code = extras[k].code;
        out[size_t(k)].displayFormat = extras[k].format;
        out[size_t(k)].offspring = extras[k].offspring;
    }
    // These pointers follow the order of the extras table, so a change to the order there has to
    // be made here as well.
    double* gd = out[0].values.data();
    double* gv = out[1].values.data();
    double* inbreeding = out[2].values.data();
    double* mkDelta = out[3].values.data();
    double* mk = out[4].values.data();
    double* kv = out[5].values.data();
    double* gu = out[6].values.data();
    double* pu = out[7].values.data();
    const OffspringDeltas deltas(c);
    double gdMin = 0.0, gdMax = 0.0, gvMin = 0.0, gvMax = 0.0;
    qint64 p = 0;
    for (qint32 f = 0; f < females; ++f) {
        if (WorkFlagged(abandon, stop))
            return;
        for (qint32 m = 0; m < males; ++m, ++p) {
            const size_t i = size_t(m), j = size_t(f);
            pu[p] = (male.PU[i] + female.PU[j]) / 2;
            const double a = values[p];
            inbreeding[p] = a / 2;
            gd[p] = deltas.GD(a, male.MK[i], female.MK[j]);
            gv[p] = deltas.GV(a, male.KV[i], female.KV[j]);
            // The first pair seeds the GD range, while the GV range starts at 0 on both ends. With
            // deltas from 0.01 to 0.03 in both, a GD delta of 0.01 scales to 0, but the same GV
            // delta scales to 0.01 / 0.03, about 0.33.
            if (p == 0)
                gdMin = gdMax = gd[p];
            gdMin = std::min(gdMin, gd[p]);
            gdMax = std::max(gdMax, gd[p]);
            gvMin = std::min(gvMin, gv[p]);
            gvMax = std::max(gvMax, gv[p]);
        }
    }
    // When the deltas hardly differ, the scale becomes 0 and the term adds nothing to any pair's
    // score, which avoids a division by nearly 0.
    const double gdScale = std::fabs(gdMax - gdMin) <= 1e-12 ? 0.0 : 1.0 / (gdMax - gdMin);
    const double gvScale = std::fabs(gvMax - gvMin) <= 1e-12 ? 0.0 : 1.0 / (gvMax - gvMin);
    double W = s.parentalKVWeight + s.parentalMKWeight + s.parentalMKDeltaWeight + s.offspringGDDeltaWeight +
               s.offspringGVDeltaWeight + s.parentalGUWeight + s.parentalPUWeight + s.offspringInbreedingWeight;
    // Weights that cancel out or are all 0 would make the division below fail, so the weighted sum
    // is then used undivided.
    if (std::fabs(W) <= 1e-12)
        W = 1.0;
    p = 0;
    for (qint32 f = 0; f < females; ++f) {
        if (WorkFlagged(abandon, stop))
            return;
        for (qint32 m = 0; m < males; ++m, ++p) {
            const size_t i = size_t(m), j = size_t(f);
            mk[p] = (male.MK[i] + female.MK[j]) / 2;
            kv[p] = (male.KV[i] + female.KV[j]) / 2;
            mkDelta[p] = std::fabs(male.MK[i] - female.MK[j]);
            gu[p] = (male.GU[i] + female.GU[j]) / 2;
            // The comparisons are strict: a pair exactly at a limit is still scored.
            const bool excluded = pu[p] > s.puLimit || inbreeding[p] > s.offspringInbreedingLimit;
            // Measures where less is better enter as 1 minus the value, the two deltas as their
            // place in their range, and GU as it is. With weights of 1 for parental KV and
            // offspring inbreeding alone, a KV mean of 0.2 and an inbreeding of 0.1 score (0.8 +
            // 0.9) / 2 = 0.85.
            const double score =
                ((1.0 - kv[p]) * s.parentalKVWeight + (1.0 - mk[p]) * s.parentalMKWeight +
                 (1.0 - mkDelta[p]) * s.parentalMKDeltaWeight + (gd[p] - gdMin) * gdScale * s.offspringGDDeltaWeight +
                 (gv[p] - gvMin) * gvScale * s.offspringGVDeltaWeight + gu[p] * s.parentalGUWeight +
                 (1.0 - pu[p]) * s.parentalPUWeight + (1.0 - inbreeding[p]) * s.offspringInbreedingWeight) /
                W;
            // The relationship a can be overwritten now, because the first pass has already drawn
            // the inbreeding and both deltas from it.
            values[p] = excluded ? 0.0 : score;
        }
    }
    r.extraValues = std::move(out);
}

// The per-parent measures of the ranking and, when the marked ancestor is in the analysed pedigree, its kinship
// with every candidate (one more Colleau pass); each sex's entries sorted by record number.
void MateRun::FillParentInformation(const PopulationAnalysisContext& c, const RankingSpec& spec, qint32 marked,
                                    const CandidateMeasures& male, const CandidateMeasures& female)
{
    // Local indices start at 1, so 0 stands for no marked ancestor, either because none was
    // requested or because it is not in the analysed pedigree.
    qint32 markedLocal = 0;
    for (qint32 i = 1; marked > 0 && i <= c.N && markedLocal == 0; ++i) {
        if (c.identities[i].record == marked)
            markedLocal = i;
    }
    if (markedLocal > 0) {
        // Does the work for rankings 4 to 7, which have not needed relationships so far; after
        // rankings 0 to 3 it returns at once.
        if (!PrepareRelationships(c)) {
            r.insufficientMemory = arena.OutOfMemory() && !WorkFlagged(abandon, stop);
            return;
        }
        // Reuses the scratch vector of the pair passes, which are finished by now. The result must
        // stay in w until fill has read the kinships from it.
        std::fill(w, w + c.N + 1, 0.0);
        w[markedLocal] = 1.0;
        if (!MultiplyByRelationships(c.parents, c.N, F, w, abandon, stop))
            return;
        r.sireInformationCodes[0] = SireMarkedKinshipCode;
        r.damInformationCodes[0] = DamMarkedKinshipCode;
        r.informationFormats[0] = 2;
    }
    // Slot 0 is kept for the marked ancestor even when there is none, so each measure has the same
    // slot either way.
    for (int k = 0; k < spec.measures.size(); ++k) {
        r.sireInformationCodes[k + 1] = spec.measures.at(k).sireCode;
        r.damInformationCodes[k + 1] = spec.measures.at(k).damCode;
        r.informationFormats[k + 1] = spec.measures.at(k).format;
    }
    // Reached with nothing to report, for example in the inbreeding ranking when the marked
    // ancestor is outside the pedigree. The parent lists then stay empty.
    if (markedLocal == 0 && spec.measures.isEmpty())
        return;
    const auto fill = [&](std::vector<MateParentEntry>& entries, const qint32* locals, qint32 count,
                          const CandidateMeasures& measures) {
        entries.resize(size_t(count));
        for (qint32 k = 0; k < count; ++k) {
            MateParentEntry& e = entries[size_t(k)];
            e.record = c.identities[locals[k]].record;
            e.values[0] = markedLocal > 0 ? w[locals[k]] / 2 : 0.0;
            for (int v = 0; v < spec.measures.size(); ++v)
                e.values[v + 1] = measures.Of(spec.measures.at(v).kind, k);
        }
        // The sort has to follow the loop, since the measures are looked up by candidate position.
        // Afterwards an entry's index no longer matches the rows or columns of the matrix, and
        // parents must be found by record number.
        std::sort(entries.begin(), entries.end(),
                  [](const MateParentEntry& a, const MateParentEntry& b) { return a.record < b.record; });
    };
    fill(r.maleInformation, c.males, c.maleCount, male);
    fill(r.femaleInformation, c.females, c.femaleCount, female);
    r.maleCount = c.maleCount;
    r.femaleCount = c.femaleCount;
}

CRecordSetWorkItemState* CreateMateRecommendationsState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                        const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) CRecordSetWorkItemState_MateRecommendations(recordSet);
}

} // namespace

// The texts stand in the order of the ranking numbers in SpecOf. They are only marked for
// translation here and translated at each call, so they follow the language in use then.
QString MateValueKindText(int kind)
{
    static const char* const texts[] = {QT_TRANSLATE_NOOP("MateRecommendations", "Composite"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "Inbreeding"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "GD Delta"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "GV Delta"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "MK Delta"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "Parental GU"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "Parental MK"),
                                        QT_TRANSLATE_NOOP("MateRecommendations", "Parental KV")};
    return kind >= 0 && kind < 8 ? Tr(texts[kind]) : QStringLiteral("??");
}

// Counts capacity instead of size, because a vector's spare room is held memory too.
qint64 CRecordSetExtendedWorkResults_MateRecommendations::MemoryUsage() const
{
    qint64 bytes = CRecordSetExtendedWorkResults_CoefficientMatrix::MemoryUsage();
    bytes += qint64(ranking.capacity() * sizeof(MateRankingEntry));
    for (const MateExtraValues& extra : extraValues)
        bytes += qint64(sizeof(MateExtraValues) + extra.values.capacity() * sizeof(double));
    bytes += qint64((maleInformation.capacity() + femaleInformation.capacity()) * sizeof(MateParentEntry));
    return bytes;
}

CRecordSetWorkItemStep* CRecordSetWorkItemState_MateRecommendations::CreateStep(ETask, ERecordType, qint32,
                                                                                const CRecordSetWorkRequestPtr& request,
                                                                                int, int)
{
    // The step's constructor copies lists and settings and may itself run out of memory, which
    // nothrow on the allocation alone would not catch. A null return reports the failure.
    try {
        return new CRecordSetWorkItemStep_MateRecommendations(*recordSet, request);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CRecordSetWorkItemStep_MateRecommendations::CRecordSetWorkItemStep_MateRecommendations(
    const CRecordSet& recordSet, const CRecordSetWorkRequestPtr& request)
{
    if (!request)
        return;
    requestIds = request->recordIds;
    // The vector shares its data with the request until it is detached; the step needs a copy of
    // its own to work on.
    requestIds.detach();
    // For this task the request's options field carries the record number of the marked ancestor,
    // with 0 for none.
    markedAncestor = request->options;
    const QMap<QString, QVariant>& parameters = request->parameters;
    generations = parameters.value(QStringLiteral("ANCESTORGENERATIONS")).toInt();
    const GeneDropParameters geneDrop = ReadGeneDropParameters(parameters, recordSet.ComputeSettings());
    rounds = geneDrop.rounds;
    threshold = geneDrop.threshold;
    ranking = parameters.value(QStringLiteral("MATERANKING")).toInt();
    settings = recordSet.ComputeSettings().matingValues;
    // The weighting texts and ages are copied while the step is created, and only for rankings
    // whose flags ask for KV weights, so Work can use the step's own copies.
    if (SpecOf(ranking).flags & PopulationKVWeights)
        CopyKVWeightingInputs(recordSet, requestIds, &settings.kvWeightsText, &ages);
}

void CRecordSetWorkItemStep_MateRecommendations::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                      const std::atomic<bool>* stop, void* workBuffer,
                                                      qint64 workBufferSize, quint64* peakUse)
{
    const quint32 kind = recordSet->ComputeSettings().matrixDataRepresentation;
    CRecordSetExtendedWorkResults_MateRecommendations* r = CreateResults(kind);
    results.reset(r);
    if (!r)
        return;
    // Declared outside the try block because its peak is still read after a failed run. A missing
    // buffer counts as size 0.
    WorkBufferArena arena(workBuffer, workBuffer && workBufferSize > 0 ? quint64(workBufferSize) : 0, peakUse);
    try {
        MateRun run(*r, *recordSet, arena, abandon, stop);
        r->markedAncestor = markedAncestor;
        // With a marked ancestor the inbreeding ranking goes through Engine too, because only that
        // path fills the parent information with the ancestor's kinships.
        if (ranking == 1 && markedAncestor == 0)
            run.InbreedingOnly(requestIds, generations);
        else
            run.Engine(requestIds, markedAncestor, generations, rounds, threshold, ranking, settings, ages);
    } catch (const std::bad_alloc&) {
        // The half-filled results are replaced by fresh ones that carry nothing but the memory
        // flag. If even that allocation fails, the step is left without results, which is why r is
        // tested again below.
        r = CreateResults(kind);
        results.reset(r);
        if (r)
            r->insufficientMemory = true;
    }
    // Stopped part way: nothing half computed is kept.
    if (WorkFlagged(abandon, stop)) {
        r = CreateResults(kind);
        results.reset(r);
    }
    if (r)
        r->workBufferUsed = qint64(arena.PeakBytes());
    arena.ReportPeak();
}

void RegisterMateRecommendations()
{
    RegisterWorkItemStateCreator(TaskMateRecommendations, &CreateMateRecommendationsState);
}
