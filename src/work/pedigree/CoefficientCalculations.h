#pragma once

#include <QVector>
#include <QtGlobal>

#include <atomic>

class CoefficientCalculator;
class CRecordSet;
class RecordPositionIndex;
class WorkBufferArena;
struct CParentsEntry;

// Coefficients between the individuals of a local pedigree: positions 1..n, parents[i] the positions of i's sire and
// dam (0 unknown), every parent before its offspring. a(i, j) is the additive relationship (twice the kinship), a(i, i)
// = 1 + F(i). Arithmetic is done in the calculator's kind: doubles, floats, or fixed point where half of x + y is (x +
// y + 1) / 2, summed in 64 bits. A computed value that the kind's drop rule takes for 0 leaves its cell empty and reads
// as 0 in later steps. The tables are filled a block of 32 columns at a time, each column kept whole in scratch memory
// after the block, so that every read is contiguous; each cell gets the value the textbook row-by-row fill would give
// it. Each computation places the calculator's block at the start of the buffer and uses what follows it as scratch;
// a calculator that already holds a block of its own for the dimension (allocated without a buffer) is filled where it
// is, the buffer then only scratch, so that a table kept beyond the computation needs no copy. The bytes of the buffer
// that hold the results (the block's, none for an own block) are written when asked for. False when the buffer is too
// small, the layout is sparse, or either flag is set (tested between blocks of rows).

// founder = 0: the full matrix a; founder k > 0: a_k, the part of a carried by genes of founder k.
bool CalculateAdditiveRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                    qint32 founder, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                                    void* buffer, quint64 size, quint64* bytesUsed);
// The 2n x 2n matrix between alleles: allele 2i - 1 is the one i got from its sire, 2i the one from its dam; T(2i - 1,
// 2i) = F(i).
bool CalculateGameticRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                   const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer,
                                   quint64 size, quint64* bytesUsed);
// d(i, j) = T(2i, 2j - 1) T(2i - 1, 2j) + T(2i, 2j) T(2i - 1, 2j - 1), from a gametic matrix placed first in the
// buffer; the bytes used count both (the gametic matrix's alone when the calculator holds its own block).
bool CalculateDominanceRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                     const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer,
                                     quint64 size, quint64* bytesUsed);

// The arena's unreserved space from its next 8-aligned byte (null when none): a computation runs in it and the
// arena then reserves the bytes it keeps.
void* FreeArenaSpace(WorkBufferArena& arena, quint64* bytes);

// v (entries 1..n) becomes A v by Colleau's indirect method, A v = T D Tt v, in O(n); D needs F of every position
// (entries 1..n). False when a flag is set (tested every 65536 positions), v then half done.
bool MultiplyByRelationships(const CParentsEntry* parents, qint32 n, const double* F, double* v,
                             const std::atomic<bool>* abandon, const std::atomic<bool>* stop);
// kinship[i] (i = 1..n) = the kinship of position i with the source, position n, as ValueDivided(n, i, 2) of the
// additive matrix in the kind would give it, without any matrix: A v = T D Tt v in O(n) (Colleau). D needs F of every
// position: given (entries 0..n), else computed in the arena.
bool ComputeKinshipWithSource(quint32 kind, bool sparse, const CParentsEntry* parents, qint32 n, double* kinship,
                              const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                              const double* F = nullptr);
// partial[k] (k = 1..n - 1) = the part of the source's (position n) inbreeding carried by genes of founder k, a_k(sire,
// dam) / 2; -1 where k has a parent; 0 for every founder when the source lacks a parent. Only k's descendants carry its
// genes, so a_k is computed over them alone, and only for founders of both parents. The arena is restored afterwards;
// false when a table does not fit or a flag is set.
bool ComputePartialInbreeding(quint32 kind, bool sparse, const CParentsEntry* parents, qint32 n, double* partial,
                              const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena);

// The sources, their ancestors within ancestorGenerations (negative: all) and their descendants within
// descendantGenerations (0: none, negative: all), in order of first discovery of a depth-first walk (the dam's side
// popped first), into output; the index (empty on entry) maps each to its output position. A record is walked again
// only when met nearer a source than any walk in its direction met it before, and never without a limit: such
// meetings find nothing new. False when the capacity is reached, memory runs out or a flag is set.
bool CollectRelatedIndividuals(const CRecordSet& recordSet, const std::atomic<bool>* abandon,
                               const std::atomic<bool>* stop, const QVector<qint32>& sources,
                               qint32 ancestorGenerations, qint32 descendantGenerations, qint32* output,
                               qint64 capacity, qint32* countOut, RecordPositionIndex& index);
