#pragma once

#include <QPair>
#include <QVector>

#include <atomic>
#include <limits>
#include <vector>

class CCmnProgressDialog;
class CWorkProgressPacer;
class WorkBufferArena;
struct CParentsEntry;

// Why ComputeAllInbreeding ended.
enum class EInbreedingOutcome {
    Done,
    OutOfMemory,
    Stopped,          // a flag was set or the user cancelled
    ParentsOutOfOrder // a parent not numbered below its offspring
};

// The inbreeding coefficient F(i) = a(sire, dam) / 2 of every individual 1..n in one pass. The parents
// (entries 0..n) are (sire, dam) record numbers, 0 unknown; F has n + 1 entries and F[0] is set to -1.
// Work arrays come from the arena, or from the heap without one. Returns false when it stops early (F then
// holds values only for the individuals already done); the outcome, when asked for, says why.
// Each sire's column of the relationship matrix is computed from its decomposition, only over the ancestors of
// the sire and of its mates (eight sires side by side where their pedigrees allow), so time follows the size of
// these pedigrees rather than the number of sires, and memory stays linear in n.
bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, const std::atomic<bool>* abandon,
                          const std::atomic<bool>* stop, CCmnProgressDialog* progress, WorkBufferArena* arena,
                          EInbreedingOutcome* outcome = nullptr);
// The same under a caller's pacer, which sees progress values from 0 to n. Where given[i] is set, F[i] is
// known on entry and kept: only the sires of the others are worked through. Up to helperThreads threads of
// its own work beside the caller's, each with work arrays of its own from the heap (about 90 bytes per parent);
// the values are the same with any number, and no memory or thread for one only means fewer. The pacer is
// polled on the caller's thread only.
bool ComputeAllInbreeding(const CParentsEntry* parents, qint32 n, double* F, CWorkProgressPacer& pacer,
                          WorkBufferArena* arena, EInbreedingOutcome* outcome = nullptr,
                          const quint8* given = nullptr, int helperThreads = 0);

// How a batch of sires side by side reaches their relationships to their mates: a walk over the mates'
// pedigrees, marked first and then worked through in position order, or one sweep over every position from the
// sires' oldest ancestor up to where the mates' pedigrees thin out, walked above.
enum class EInbreedingBatchWay : quint8 { Cheaper, Walk, Sweep };
// For tests and measurements, while no computation runs: every batch takes the given way (Cheaper, the default:
// each batch the way its pedigree makes cheaper; a sweep forced sweeps up to the youngest mate), and, with
// taken, the way of each sire's batch is written at the sire's record number (taken then holds at least n + 1
// entries). The values are the same either way.
void SetInbreedingBatchWay(EInbreedingBatchWay way, std::vector<quint8>* taken = nullptr);

// 2^e and 2^-e, exact within double range; a negative exponent gives 0.0. Safe for concurrent callers.
double PowerOfTwo(int e);
double PowerOfHalf(int e);

// The largest path count; sums that would pass it stay there, so that a saturated count is plain to see.
constexpr qint64 PathCountMax = std::numeric_limits<qint64>::max();
inline qint64 SaturatingAdd(qint64 a, qint64 b) { return a > PathCountMax - b ? PathCountMax : a + b; }

// Per-generation counters of an ancestor walk: two kinds of count per generation (paths through the sire,
// paths through the dam), in 64 bits and saturating: deep pedigrees have more paths than 2^63.
struct AncestorGenerationCounts
{
    qint32 firstGeneration = 0; // 0 while empty
    qint32 lastGeneration = 0;
    QVector<QPair<qint64, qint64>> counts;

    void Add(qint32 generation, bool secondKind, qint64 paths = 1);
};
