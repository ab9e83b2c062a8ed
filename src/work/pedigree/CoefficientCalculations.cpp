/*
 * Computes additive, founder-specific, gametic and dominance relationships over a local pedigree
 * whose positions run from 1 to n with parents before their children. Dense tables go through
 * Fill, which picks the stored type by value kind, places the block and its scratch columns in the
 * caller's buffer, and runs one tabular recursion. Dominance is built on top of a gametic table in
 * the same buffer, and partial inbreeding on one small additive table per founder. Kinship with
 * one individual avoids a table by two linear sweeps over the pedigree. Long loops poll the
 * abandon and stop flags, and a false result means that the output is incomplete.
 */
#include "CoefficientCalculations.h"

#include "CoefficientStore.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// One pass covers as many columns as a bitmap word has bits. Since passes start at columns 1, 33,
// 65 and so on, each row gets exactly one whole word per pass; another width would make passes
// overwrite or miss each other's bits.
constexpr qint32 BlockColumns = 32;

// The arithmetic of a value kind on its stored type.
template <class T>
struct Arithmetic;

template <>
struct Arithmetic<double>
{
    static double One() { return 1.0; }
    static double Half(double x, double y) { return (x + y) / 2; }
    static double Half(double x) { return x / 2; }
    static double Add(double x, double y) { return x + y; }
    // Rounding residue becomes an exact zero, so the cell also counts as empty in the bitmap,
    // which is set by comparison with zero.
    static double Drop(double v) { return std::fabs(v) <= 1e-12 ? 0.0 : v; }
    static double Real(double v) { return v; }
    static double FromReal(double v) { return v; }
};

template <>
struct Arithmetic<float>
{
    static float One() { return 1.0f; }
    static float Half(float x, float y) { return (x + y) / 2.0f; }
    static float Half(float x) { return x / 2.0f; }
    static float Add(float x, float y) { return x + y; }
    // The threshold is far coarser than for double, because single precision leaves larger
    // residues.
    static float Drop(float v) { return std::fabs(v) <= 1e-5f ? 0.0f : v; }
    static double Real(float v) { return double(v); }
    static float FromReal(double v) { return float(v); }
};

template <>
struct Arithmetic<qint32>
{
    static qint32 One() { return CoefficientIntegerOneValue; }
    // Summed in 64 bits: relationships reach 2.0, so a sum of two passes 32 bits.
    static qint32 Half(qint32 x, qint32 y) { return qint32((qint64(x) + y + 1) / 2); }
    static qint32 Half(qint32 x) { return qint32((qint64(x) + 1) / 2); }
    // The sum is formed in 64 bits and clamped symmetrically, so an overflow saturates instead of
    // wrapping to the other sign.
    static qint32 Add(qint32 x, qint32 y) { return qint32(qBound<qint64>(-0x7FFFFFFF, qint64(x) + y, 0x7FFFFFFF)); }
    // Integer steps leave no tiny residue to clear: a negligible value is already 0.
    static qint32 Drop(qint32 v) { return v; }
    static double Real(qint32 v) { return double(v) / CoefficientIntegerOne; }
    // The cast truncates toward zero, unlike Half, which rounds a half up (a sum of 5 gives 3).
    static qint32 FromReal(double v) { return qint32(v * CoefficientIntegerOne); }
};

// How the diagonal starts: 1 plus half the parents' relationship, the share of genes from one
// founder, or 1 for an allele with itself.
enum class EDiagonal { Additive, Partial, Gametic };

// Parents of position i: the local pedigree itself.
struct IndividualParents
{
    const CParentsEntry* parents;
    CParentsEntry operator()(qint32 i) const { return parents[i]; }
};

// Parents of allele x: both alleles of the parent it came from.
struct AlleleParents
{
    const CParentsEntry* parents;
    CParentsEntry operator()(qint32 x) const
    {
        // Individual i owns allele 2i - 1 from its sire and 2i from its dam. With sire 1 and dam
        // 2, individual 3 has allele 5 with parents 1 and 2 (both alleles of the sire) and allele
        // 6 with parents 3 and 4.
        const CParentsEntry& p = parents[(x + 1) / 2];
        const qint32 parent = (x & 1) ? p.sire : p.dam;
        return parent > 0 ? CParentsEntry{2 * parent - 1, 2 * parent} : CParentsEntry{0, 0};
    }
};

// Fills the lower triangle of an n x n block with the tabular recursion: a(c, k) for k > c is half the sum of a(c,
// parents of k), with the diagonal by mode. Column c is built whole in scratch (entries below c read from row c,
// already filled, or from the block's earlier columns), then the block's columns are written row by row. Every slot
// gets its value (0 when empty), so scratch reads need no presence bits.
template <class T, class Parents>
bool FillTriangle(TriangularCoefficientBlock& block, Parents parentsOf, qint32 n, EDiagonal mode, qint32 founder,
                  T* scratch, const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    using A = Arithmetic<T>;
    // Scratch columns are indexed by position from 1, so each has n + 1 slots; the block's rows
    // are indexed from 0, hence the - 1 at each access to a row.
    const size_t stride = size_t(n) + 1;
    const auto row = [&](qint32 i) { return static_cast<T*>(block.rows[i - 1]); };
    for (qint32 c0 = 1; c0 <= n; c0 += BlockColumns) {
        // Polled once per pass, so the wait for a stop is at most 32 columns of work.
        if (WorkFlagged(abandon, stop))
            return false;
        const qint32 cEnd = std::min(n, c0 + BlockColumns - 1);
        const auto column = [&](qint32 c) { return scratch + size_t(c - c0) * stride; };
        // a(x, y) for x, y below c within reach: the block's own columns or the rows filled before it.
        const auto known = [&](qint32 x, qint32 y) -> T {
            if (x < 1 || y < 1)
                return T();
            const qint32 lo = std::min(x, y), hi = std::max(x, y);
            // The triangle is symmetric, so the pair is ordered first. Columns of this pass exist
            // only in scratch until the pass ends, while earlier ones are already in the rows;
            // with c0 = 33, the pair (40, 5) is read from row 40 and (40, 35) from scratch column
            // 35.
            return lo >= c0 ? column(lo)[hi] : row(hi)[lo - 1];
        };
        for (qint32 c = c0; c <= cEnd; ++c) {
            T* col = column(c);
            col[0] = T();
            const T* own = row(c);
            // The part above the diagonal is completed by symmetry, because a later position k may
            // have a parent before c and reads col at that parent.
            for (qint32 k = 1; k < c; ++k)
                col[k] = k < c0 ? own[k - 1] : column(k)[c];
            const CParentsEntry p = parentsOf(c);
            const bool both = p.sire > 0 && p.dam > 0;
            const bool none = p.sire <= 0 && p.dam <= 0;
            T diagonal = T();
            switch (mode) {
            case EDiagonal::Additive:
                // Two parents related by 0.5, such as full siblings, give a child 1 + 0.25 = 1.25,
                // the excess over 1 being its inbreeding. With a parent unknown there is no
                // excess.
                diagonal = both ? A::Add(A::One(), A::Half(known(p.sire, p.dam))) : A::One();
                break;
            case EDiagonal::Gametic: diagonal = A::One(); break;
            case EDiagonal::Partial:
                // Among positions without parents, the founder alone carries its own genes; the
                // others start at 0, and so does everything that descends only from them.
                if (none)
                    diagonal = c == founder ? A::One() : T();
                else if (c < founder)
                    diagonal = both ? A::Drop(A::Half(known(p.sire, p.dam))) : T();
                else {
                    // a_k(k, c): the cell itself (empty so far) when c is k.
                    const T fromFounder = founder < c ? col[founder] : T();
                    // Say 2 and 3 are children of founder 1 by unknown mates, and 4 is their
                    // child. Then a(1, 4) = 0.5 and a(2, 3) = 0.25, so the diagonal of 4 is 0.5 +
                    // 0.125 = 0.625.
                    diagonal = A::Drop(both ? A::Add(fromFounder, A::Half(known(p.sire, p.dam))) : fromFounder);
                }
                break;
            }
            col[c] = diagonal;
            // Runs upward because each entry reads those of k's parents in the same column: below
            // c they were copied above, at c it is the diagonal, and beyond c they were just
            // computed. A parent numbered after its child would be read before it is set.
            for (qint32 k = c + 1; k <= n; ++k) {
                const CParentsEntry q = parentsOf(k);
                if (q.sire <= 0 && q.dam <= 0) {
                    col[k] = T();
                    continue;
                }
                col[k] = A::Drop(A::Half(q.sire > 0 ? col[q.sire] : T(), q.dam > 0 ? col[q.dam] : T()));
            }
        }
        const qint32 word = (c0 - 1) >> 5;
        // Rows before c0 end left of this pass's columns. In rows within the pass the copy stops
        // at the diagonal, since row k has just k cells.
        for (qint32 k = c0; k <= n; ++k) {
            T* target = row(k);
            const qint32 last = std::min(cEnd, k);
            quint32 bits = 0;
            for (qint32 c = c0; c <= last; ++c) {
                const T v = column(c)[k];
                target[c - 1] = v;
                if (v != T())
                    bits |= 1u << ((c - 1) & 31);
            }
            // The word is assigned, not merged, so the bitmap needs no clearing beforehand.
            block.bitmap[qint64(k - 1) * block.words + word] = bits;
        }
    }
    return true;
}

// Whether the calculator holds a block of its own (on the heap) for dimension n, to be filled where it is.
bool HoldsOwnBlock(const CoefficientCalculator& calculator, qint32 n)
{
    // A block that failed, lies in a lent buffer or has another dimension does not qualify and is
    // allocated anew.
    const TriangularCoefficientBlock& block = calculator.Active();
    return !block.error && block.ownsBuffer && block.n == n;
}

// The bytes of the buffer that the calculator's block takes: none when it has its own.
quint64 BufferBytes(const CoefficientCalculator& calculator)
{
    return calculator.Active().ownsBuffer ? 0 : calculator.Bytes();
}

// Allocates the calculator's block at the start of the buffer, unless it holds its own, and lends the rest as
// columns of T.
template <class T>
T* PlaceWithScratch(CoefficientCalculator& calculator, qint32 n, void* buffer, quint64 size)
{
    if (!HoldsOwnBlock(calculator, n) && !AllocateCalculatorStorage(calculator, n, buffer, size, 0))
        return nullptr;
    const quintptr start = quintptr(buffer);
    const quintptr end = start + size;
    // The block is taken to begin at the first 8-byte boundary of the buffer, and the scratch at
    // the next boundary after it. When the calculator has its own block, the scratch gets the
    // buffer from its start.
    const quintptr used = (start + 7) / 8 * 8 + BufferBytes(calculator);
    const quintptr scratch = (used + 7) / 8 * 8;
    // For n = 1000 in double this is 32 * 1001 * 8 = 256256 bytes on top of the table. The product
    // is in 64 bits, so a large n cannot wrap it.
    const quint64 need = quint64(BlockColumns) * (quint64(n) + 1) * sizeof(T);
    if (scratch > end || end - scratch < need) {
        // The block was placed but cannot be filled, so it is marked as failed and is not mistaken
        // for a usable table.
        calculator.Active().error = 1;
        return nullptr;
    }
    return reinterpret_cast<T*>(scratch);
}

template <class T, class Parents>
bool RunFill(CoefficientCalculator& calculator, Parents parentsOf, qint32 n, EDiagonal mode, qint32 founder,
             const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer, quint64 size,
             quint64* bytesUsed)
{
    T* scratch = PlaceWithScratch<T>(calculator, n, buffer, size);
    if (!scratch)
        return false;
    if (!FillTriangle<T>(calculator.Active(), parentsOf, n, mode, founder, scratch, abandon, stop))
        return false;
    // Counts the table without its scratch, which may be overwritten from here on, and without the
    // padding before an unaligned buffer.
    if (bytesUsed)
        *bytesUsed = BufferBytes(calculator);
    return true;
}

template <class Parents>
bool Fill(CoefficientCalculator& calculator, Parents parentsOf, qint32 n, EDiagonal mode, qint32 founder,
          const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer, quint64 size,
          quint64* bytesUsed)
{
    // The recursion writes dense rows directly, so a sparse calculator is refused. The buffer is
    // required even when the calculator has its own block, because the scratch columns live there.
    if (calculator.Sparse() || n < 1 || !buffer)
        return false;
    switch (calculator.Kind()) {
    case CoefficientDouble:
        return RunFill<double>(calculator, parentsOf, n, mode, founder, abandon, stop, buffer, size, bytesUsed);
    case CoefficientSingle:
        return RunFill<float>(calculator, parentsOf, n, mode, founder, abandon, stop, buffer, size, bytesUsed);
    default: return RunFill<qint32>(calculator, parentsOf, n, mode, founder, abandon, stop, buffer, size, bytesUsed);
    }
}

// Combines the four allele relationships of each pair of individuals. Row 2j - 1 of the gametic
// table belongs to j's paternal allele and row 2j to its maternal one; cells 2i - 2 and 2i - 1 are
// i's paternal and maternal alleles.
template <class T>
bool FillDominance(TriangularCoefficientBlock& out, const TriangularCoefficientBlock& gametic, qint32 n,
                   const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    using A = Arithmetic<T>;
    const auto t = [&](qint32 i) { return static_cast<const T*>(gametic.rows[i - 1]); };
    // Empty cells of the gametic block were written as 0 by the fill, so the values are read directly.
    for (qint32 j = 1; j <= n; ++j) {
        if ((j & 63) == 1 && WorkFlagged(abandon, stop))
            return false;
        const T* paternal = t(2 * j - 1);
        const T* maternal = t(2 * j);
        T* target = static_cast<T*>(out.rows[j - 1]);
        quint32* bits = out.bitmap + qint64(j - 1) * out.words;
        // The bits are merged in one by one below, so what the memory held before must go first.
        std::memset(bits, 0, size_t(out.words) * 4);
        for (qint32 i = 1; i <= j; ++i) {
            double v;
            // Either the alleles match crosswise or like with like. Full siblings of unrelated,
            // non-inbred parents have 0.5 between their paternal and 0.5 between their maternal
            // alleles and 0 crosswise, which gives 0.25.
            if (i < j)
                v = A::Real(paternal[2 * i - 1]) * A::Real(maternal[2 * i - 2]) +
                    A::Real(maternal[2 * i - 1]) * A::Real(paternal[2 * i - 2]);
            else {
                // The relationship between an individual's own two alleles is its inbreeding
                // coefficient; 0.25 gives a diagonal of 1.0625.
                const double f = A::Real(maternal[2 * j - 2]);
                v = f * f + 1.0;
            }
            const T stored = A::Drop(A::FromReal(v));
            target[i - 1] = stored;
            if (stored != T())
                bits[(i - 1) >> 5] |= 1u << ((i - 1) & 31);
        }
    }
    return true;
}

} // namespace

bool CalculateAdditiveRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                    qint32 founder, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
                                    void* buffer, quint64 size, quint64* bytesUsed)
{
    // A positive founder restricts the table to the genes descending from that position; 0 or less
    // gives the ordinary relationships.
    return Fill(calculator, IndividualParents{parents}, n, founder > 0 ? EDiagonal::Partial : EDiagonal::Additive,
                founder, abandon, stop, buffer, size, bytesUsed);
}

bool CalculateGameticRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                   const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer,
                                   quint64 size, quint64* bytesUsed)
{
    // Doubling n to count alleles must stay within 32 bits: 2 * 0x3FFFFFFF is still below the
    // largest qint32.
    if (n < 1 || n > 0x3FFFFFFF)
        return false;
    return Fill(calculator, AlleleParents{parents}, 2 * n, EDiagonal::Gametic, 0, abandon, stop, buffer, size,
                bytesUsed);
}

bool CalculateDominanceRelationships(CoefficientCalculator& calculator, const CParentsEntry* parents, qint32 n,
                                     const std::atomic<bool>* abandon, const std::atomic<bool>* stop, void* buffer,
                                     quint64 size, quint64* bytesUsed)
{
    if (calculator.Sparse() || n < 1 || !buffer)
        return false;
    const quint32 kind = calculator.Kind();
    // The intermediate table sits at the start of the buffer and must stay intact until the
    // dominance table is filled, so the result is placed behind it.
    CoefficientCalculator gametic(kind, false);
    quint64 gameticBytes = 0;
    if (!CalculateGameticRelationships(gametic, parents, n, abandon, stop, buffer, size, &gameticBytes))
        return false;
    // The reported bytes leave out the alignment padding, so it is added back: a buffer 3 bytes
    // past a boundary has 5 bytes of padding before the gametic table.
    const quint64 offset = (quintptr(buffer) + 7) / 8 * 8 - quintptr(buffer) + gameticBytes;
    if (offset >= size)
        return false;
    if (!HoldsOwnBlock(calculator, n) &&
        !AllocateCalculatorStorage(calculator, n, static_cast<char*>(buffer) + offset, size - offset, 0))
        return false;
    bool done = false;
    switch (kind) {
    case CoefficientDouble:
        done = FillDominance<double>(calculator.Active(), gametic.Active(), n, abandon, stop);
        break;
    case CoefficientSingle: done = FillDominance<float>(calculator.Active(), gametic.Active(), n, abandon, stop); break;
    default: done = FillDominance<qint32>(calculator.Active(), gametic.Active(), n, abandon, stop); break;
    }
    // The count runs from the start of the buffer and includes the gametic table, since the result
    // lies beyond it. A caller keeping the result must keep that whole range.
    if (done && bytesUsed)
        *bytesUsed = offset + BufferBytes(calculator);
    return done;
}

// Finds the free rest of the arena from its next 8-byte boundary on, without reserving it: another
// reservation would take the same memory. With nothing left it gives null and 0 bytes.
void* FreeArenaSpace(WorkBufferArena& arena, quint64* bytes)
{
    const quintptr current = quintptr(arena.Save().current);
    const quintptr aligned = (current + 7) & ~quintptr(7);
    const quintptr end = current + quintptr(arena.SizeBytes() - arena.UsedBytes());
    *bytes = end > aligned ? quint64(end - aligned) : 0;
    return *bytes ? reinterpret_cast<void*>(aligned) : nullptr;
}

// Replaces v by A v without building A, using its factors A = T D Tt, in time linear in n. F holds
// the inbreeding coefficients by position. For 3 with unrelated parents 1 and 2 and v = (0, 0, 1),
// the first sweep gives (0.5, 0.5, 1) and the second (0.5, 0.5, 1), the relationships of 3. A stop
// leaves v half transformed.
bool MultiplyByRelationships(const CParentsEntry* parents, qint32 n, const double* F, double* v,
                             const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    // Tt v: each position hands half of its entry to each known parent.
    for (qint32 i = n; i >= 1; --i) {
        // Goes from the youngest to the oldest, so an entry has received the shares of all its
        // offspring before it is passed on.
        if ((i & 0xFFFF) == 0 && WorkFlagged(abandon, stop))
            return false;
        const double half = v[i] / 2;
        if (half == 0.0)
            continue;
        if (parents[i].sire > 0)
            v[parents[i].sire] += half;
        if (parents[i].dam > 0)
            v[parents[i].dam] += half;
    }
    // T D (Tt v).
    for (qint32 i = 1; i <= n; ++i) {
        if ((i & 0xFFFF) == 0 && WorkFlagged(abandon, stop))
            return false;
        const qint32 s = parents[i].sire, d = parents[i].dam;
        // The Mendelian sampling variance: 1 without known parents, 0.75 with one and 0.5 with two
        // when they are not inbred. An inbred parent lowers it; one known parent with F = 0.25
        // gives 0.6875.
        double variance = 1.0;
        if (s > 0 && d > 0)
            variance = 0.5 - 0.25 * (F[s] + F[d]);
        else if (s > 0 || d > 0)
            variance = 0.75 - 0.25 * F[s > 0 ? s : d];
        // The parents' entries are already final products here, which is why this sweep must go
        // from the oldest to the youngest.
        v[i] = variance * v[i] + ((s > 0 ? v[s] : 0.0) + (d > 0 ? v[d] : 0.0)) / 2;
    }
    return true;
}

// Writes the kinship of position n with each position 1 to n, half their relationship. F may be
// null, in which case the inbreeding coefficients are computed first. Whatever is taken from the
// arena is given back on success and on failure.
bool ComputeKinshipWithSource(quint32 kind, bool sparse, const CParentsEntry* parents, qint32 n, double* kinship,
                              const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena,
                              const double* F)
{
    if (sparse || n < 1)
        return false;
    const WorkBufferArena::Position saved = arena.Save();
    const auto fail = [&]() {
        arena.Restore(saved);
        return false;
    };
    if (!F) {
        double* computed = arena.ReserveArray<double>(quint64(n) + 1);
        if (!computed || !ComputeAllInbreeding(parents, n, computed, abandon, stop, nullptr, &arena))
            return fail();
        F = computed;
    }
    // Must be zeroed, because just one entry of the unit vector is set before the multiplication.
    double* w = arena.ReserveArray<double>(quint64(n) + 1, true);
    if (!w)
        return fail();
    // w = A e_n, whose entry i is a(n, i).
    w[n] = 1.0;
    if (!MultiplyByRelationships(parents, n, F, w, abandon, stop))
        return fail();
    for (qint32 i = 1; i <= n; ++i) {
        const double a = w[i];
        // Each kind applies the rounding and the threshold of its table arithmetic to the
        // relationship before halving it. In the integer case a stored 5 becomes 3 before it is
        // turned back into a real number.
        switch (kind) {
        case CoefficientDouble: kinship[i] = std::fabs(a) <= 1e-12 ? 0.0 : a / 2; break;
        case CoefficientSingle: {
            const float v = float(a);
            kinship[i] = std::fabs(v) <= 1e-5f ? 0.0 : double(v / 2.0f);
            break;
        }
        default: {
            const qint32 v = qint32(a * CoefficientIntegerOne);
            kinship[i] = double((qint64(v) + 1) / 2) / CoefficientIntegerOne;
            break;
        }
        }
    }
    arena.Restore(saved);
    return true;
}

// Splits the inbreeding of position n by founder, writing positions 1 to n - 1: -1 marks a
// position with a known parent, which is no founder, and 0 a founder that contributes nothing. For
// each founder above both parents, a founder-specific table of its descendants yields the value.
bool ComputePartialInbreeding(quint32 kind, bool sparse, const CParentsEntry* parents, qint32 n, double* partial,
                              const std::atomic<bool>* abandon, const std::atomic<bool>* stop, WorkBufferArena& arena)
{
    if (sparse || n < 1)
        return false;
    const qint32 sire = parents[n].sire, dam = parents[n].dam;
    for (qint32 k = 1; k < n; ++k)
        partial[k] = parents[k].sire > 0 || parents[k].dam > 0 ? -1.0 : 0.0;
    // Without two known parents there is no inbreeding to divide, so the zeros already written are
    // the result.
    if (sire <= 0 || dam <= 0)
        return true;
    const WorkBufferArena::Position saved = arena.Save();
    const auto finish = [&](bool result) {
        arena.Restore(saved);
        return result;
    };
    // Bit 0: ancestor of the sire (or the sire), bit 1: of the dam; bit 2: descendant of the founder at hand.
    quint8* marks = arena.ReserveArray<quint8>(quint64(n) + 1, true);
    qint32* local = arena.ReserveArray<qint32>(quint64(n) + 1);
    CParentsEntry* sub = arena.ReserveArray<CParentsEntry>(quint64(n) + 1);
    if (!marks || !local || !sub)
        return finish(false);
    // The bits are merged because one individual may be both parents, or one parent an ancestor of
    // the other.
    marks[sire] |= 1;
    marks[dam] |= 2;
    // Descending order ensures that a position has collected the marks of all its offspring before
    // it hands them to its parents.
    for (qint32 i = n - 1; i >= 1; --i) {
        const quint8 m = marks[i] & 3;
        if (m == 0)
            continue;
        if (parents[i].sire > 0)
            marks[parents[i].sire] |= m;
        if (parents[i].dam > 0)
            marks[parents[i].dam] |= m;
    }
    // k's descendants among the parents' ancestors, numbered from 1 (k itself) in pedigree order; a parent that does
    // not descend from k carries none of its genes and counts as unknown. 0 when k is not an ancestor of both.
    const auto subPedigree = [&](qint32 k) {
        qint32 m = 0;
        for (qint32 i = k; i < n; ++i) {
            const qint32 s = parents[i].sire, d = parents[i].dam;
            const bool fromS = s > 0 && (marks[s] & 4), fromD = d > 0 && (marks[d] & 4);
            if ((marks[i] & 3) == 0 || (i != k && !fromS && !fromD))
                continue;
            marks[i] |= 4;
            local[i] = ++m;
            // If 2 and 3 are children of founder 1 by unknown mates and the parents of 4, founder
            // 1 gives the entries {0, 0}, {1, 0} and {1, 0} and a size of 3. The parents'
            // relationship of 0.25 in that table makes a partial inbreeding of 0.125.
            sub[m] = {fromS ? local[s] : 0, fromD ? local[d] : 0};
        }
        sub[0] = {0, 0};
        const bool reached = (marks[sire] & 4) && (marks[dam] & 4);
        // The descendant bit is cleared for the next founder. Old entries of local may stay, as
        // they are read only behind that bit.
        for (qint32 i = k; i < n; ++i)
            marks[i] &= 3;
        return reached ? m : 0;
    };
    const auto eligible = [&](qint32 k) { return partial[k] >= 0.0 && (marks[k] & 3) == 3; };
    // The largest table first: a buffer too small for it fails at once instead of after the smaller ones.
    qint32 largest = 0;
    for (qint32 k = 1; k < n; ++k) {
        if (!eligible(k))
            continue;
        if ((k & 255) == 0 && WorkFlagged(abandon, stop))
            return finish(false);
        largest = std::max(largest, subPedigree(k));
    }
    quint64 space = 0;
    FreeArenaSpace(arena, &space);
    // The extra 16 bytes cover the rounding to 8-byte boundaries before the table and before its
    // scratch columns.
    const quint64 scratch = quint64(BlockColumns) * (quint64(largest) + 1) * CoefficientElementSize(kind) + 16;
    if (largest > 0 && TriangularBlockBytes(kind, largest) + scratch > space)
        return finish(false);
    for (qint32 k = 1; k < n; ++k) {
        if (!eligible(k))
            continue;
        if (WorkFlagged(abandon, stop))
            return finish(false);
        // The first pass kept just the sizes, and sub is shared by all founders, so the numbering
        // is built again for this one.
        const qint32 m = subPedigree(k);
        if (m == 0)
            continue;
        const WorkBufferArena::Position beforeTable = arena.Save();
        quint64 rest = 0;
        void* buffer = FreeArenaSpace(arena, &rest);
        CoefficientCalculator calculator(kind, false);
        quint64 used = 0;
        if (!buffer || !CalculateAdditiveRelationships(calculator, sub, m, 1, abandon, stop, buffer, rest, &used))
            return finish(false);
        // The table was built in space that was merely free; reserving it keeps it accounted for
        // while it is read. The restore below then lets the next founder's table reuse the same
        // memory.
        arena.Reserve(8, used);
        partial[k] = calculator.ValueDivided(local[sire], local[dam], 2);
        arena.Restore(beforeTable);
    }
    return finish(true);
}

// Lists the valid sources, their ancestors and their descendants, each record once, by depth-first
// walks over a shared stack. A negative limit means no limit. The index must be empty at the
// start, because its positions also address output and the two generation lists. It fails on a
// stop, lack of memory or more records than the capacity, and then leaves countOut unset.
bool CollectRelatedIndividuals(const CRecordSet& recordSet, const std::atomic<bool>* abandon,
                               const std::atomic<bool>* stop, const QVector<qint32>& sources,
                               qint32 ancestorGenerations, qint32 descendantGenerations, qint32* output,
                               qint64 capacity, qint32* countOut, RecordPositionIndex& index)
{
    const qint32 individuals = recordSet.IndividualCount();
    struct Item
    {
        qint32 record;
        qint32 generation;
    };
    try {
        std::vector<Item> stack;
        stack.reserve(2001);
        // Per output position and direction: the nearest generation it was expanded at by any source's walk, -1
        // never. The limit counts from every source alike, so a meeting no nearer than that finds nothing new, and
        // without a limit no second meeting does: each record's ancestry is walked once, not once per source.
        std::vector<qint32> upward;
        std::vector<qint32> downward;
        qint64 count = 0;
        unsigned pops = 0;
        bool failed = false;
        const auto walk = [&](qint32 limit, bool up) {
            std::vector<qint32>& nearest = up ? upward : downward;
            while (!stack.empty() && !failed) {
                if ((pops++ % 1000) == 0 && WorkFlagged(abandon, stop))
                    return;
                const Item item = stack.back();
                stack.pop_back();
                qint32 position = index.Find(item.record);
                if (position < 0) {
                    if (count >= capacity) {
                        failed = true;
                        return;
                    }
                    position = index.Insert(item.record);
                    output[count++] = item.record;
                    upward.push_back(-1);
                    downward.push_back(-1);
                }
                qint32& seen = nearest[size_t(position)];
                // The walk goes deep first, so a record can turn up at a far generation before a
                // near one. With a limit of 3, one met at generation 3 is listed but not expanded;
                // met again at generation 1 it is expanded after all, reaching two generations
                // further.
                if (seen >= 0 && (limit < 0 || item.generation >= seen))
                    continue;
                seen = item.generation;
                // The record itself is already listed here; the limit only keeps the walk from
                // going beyond it. A limit of 0 thus lists the source alone.
                if (limit >= 0 && item.generation >= limit)
                    continue;
                const CRecordIndividual& individual = *recordSet.IndividualRecord(item.record);
                if (up) {
                    const qint32 s = individual.SireNumber(), d = individual.DamNumber();
                    if (s >= 1 && s <= individuals)
                        stack.push_back({s, item.generation + 1});
                    if (d >= 1 && d <= individuals)
                        stack.push_back({d, item.generation + 1});
                } else {
                    for (qint32 child : individual.OffspringList(OffspringAll)) {
                        if (child >= 1 && child <= individuals)
                            stack.push_back({child, item.generation + 1});
                    }
                }
            }
        };
        for (int k = 0; k < sources.size() && !failed; ++k) {
            if (WorkFlagged(abandon, stop))
                break;
            const qint32 source = sources.at(k);
            if (source < 1 || source > individuals)
                continue;
            stack.push_back({source, 0});
            walk(ancestorGenerations, true);
            stack.clear();
            if (descendantGenerations == 0 || failed)
                continue;
            // The source was listed by the walk upward, so this one starts at its offspring as
            // generation 1. Only the sources' offspring are followed, not those of the ancestors
            // found.
            for (qint32 child : recordSet.IndividualRecord(source)->OffspringList(OffspringAll)) {
                if (child >= 1 && child <= individuals)
                    stack.push_back({child, 1});
            }
            walk(descendantGenerations, false);
            stack.clear();
        }
        // A walk cut short by a flag returns without a result of its own, so the flags are tested
        // again before the list is reported as complete.
        if (failed || WorkFlagged(abandon, stop))
            return false;
        *countOut = qint32(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
