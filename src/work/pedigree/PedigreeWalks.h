#pragma once

#include "Inbreeding.h"

#include <QVector>

#include <functional>
#include <vector>

class CRecordSet;
class CWorkProgressPacer;
class RecordPositionIndex;
struct CParentsEntry;

// The shared pedigree walks. Each gives exactly what a depth-first walk over every path of the pedigree
// (sire before dam) would give, without enumerating the paths. CollectAncestors keeps the records in the
// order of their first visit: a record is walked again only when it is met at a shallower generation than
// ever before (with a generation limit; once per record and generation at most), or only once (without one),
// since a walk that is no deeper than an earlier one meets no record for the first time. AnalysePedigree
// needs no such order: it walks breadth first, each record once at its shallowest generation. Per-generation
// path counts come from passes generation by generation that carry the number of paths per record. All poll
// the pacer, which stops them when the abandon or stop flag is set; out of memory they throw std::bad_alloc.

// Path counts carried generation by generation over positions 0..count-1: each position of the current
// generation hands its count on to the positions it links to, which form the next generation.
class CPathLayers
{
public:
    explicit CPathLayers(size_t count = 0);
    // Forgets every count and makes room for positions 0..count-1.
    void Resize(size_t count);
    // Forgets every count; the next generation starts empty.
    void Reset();
    // Starts with one position holding the paths.
    void Start(qint32 position, qint64 paths = 1)
    {
        Reset();
        Seed(position, paths);
        Advance();
    }
    const std::vector<qint32>& Layer() const { return layer; }
    qint64 Paths(qint32 position) const { return current[size_t(position)]; }
    // Adds paths to a position of the next generation.
    void Seed(qint32 to, qint64 paths)
    {
        if (to < 0)
            return;
        qint64& sum = following[size_t(to)];
        if (sum == 0)
            next.push_back(to);
        sum = SaturatingAdd(sum, paths);
    }
    void Carry(qint32 from, qint32 to) { Seed(to, current[size_t(from)]); }
    // The next generation becomes the current one.
    void Advance();

private:
    std::vector<qint64> current;
    std::vector<qint64> following;
    std::vector<qint32> layer;
    std::vector<qint32> next;
};

// Path counts of one kind of the ancestor summary.
struct AncestorSideSummary
{
    qint32 firstGeneration = 0; // 0: not reached this way
    qint32 lastGeneration = 0;
    qint64 occurrences = 0;     // saturating
    double blood = 0.0;         // sum of paths x (1/2)^generation
};

// Through the dam, through the sire, and both.
struct AncestorSummary
{
    AncestorSideSummary maternal;
    AncestorSideSummary paternal;
    AncestorSideSummary both;
};

// One meeting of a record at a generation in such a walk; shallowest holds, by index position, the shallowest
// generation each record was walked from. True when the walk goes on below it: the record is new (*isNew set)
// or, with a limit (not negative), met shallower than ever before.
bool MeetInWalk(RecordPositionIndex& index, std::vector<qint32>& shallowest, qint32 limit, qint32 record,
                qint32 generation, bool* isNew);

// The ancestors of a pair (sire and dam at generation 1, up to the limit when it is not negative), in order
// of first visit (the sire's side walked first), with their path counts per generation (paths through the
// sire as the first kind) when a list is given. The index, over the individuals, maps each ancestor to its
// position in the order; it must be empty. False when the pacer stopped it.
bool CollectAncestors(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire, qint32 dam,
                      QVector<AncestorGenerationCounts>* paths, QVector<qint32>* ancestors,
                      RecordPositionIndex& recordMap);
AncestorSummary SummariseGenerationCounts(const AncestorGenerationCounts& counts);

// A pedigree over positions 1..count: members[i] is the record number at position i (0 for an extra node
// and at position 0), parents[i] its parents' positions (0 unknown); every parent comes before its
// offspring. inputPosition[i] is the member's index in the caller's list (-1 for extra nodes).
struct CLocalPedigree
{
    QVector<qint32> members;
    QVector<CParentsEntry> parents;
    QVector<qint32> inputPosition;
    qint32 Count() const { return members.size() - 1; }
};

// The local pedigree of the given individuals, in ascending record number (parents first where the record
// set numbers parents before offspring, else in an order that puts them first), then one extra node per
// (extra dam, extra sire) combination, dams outermost. With the restriction flag a parent outside the set
// removes both parents of its offspring (an unknown parent keeps the other); without it only that parent
// goes. The index over the individuals is reset and maps each member to its position. False when stopped.
bool BuildLocalPedigree(const CRecordSet& recordSet, CLocalPedigree& pedigree, CWorkProgressPacer& pacer,
                        const QVector<qint32>& records, bool restrict, RecordPositionIndex& recordMap,
                        const QVector<qint32>& extraSires = {}, const QVector<qint32>& extraDams = {});
// The parents of the members already in place (record numbers), made local, then the extra nodes.
bool BuildLocalParentPairs(const CRecordSet& recordSet, CLocalPedigree& pedigree, CWorkProgressPacer& pacer,
                           bool restrict, RecordPositionIndex& recordMap, const QVector<qint32>& extraSires,
                           const QVector<qint32>& extraDams);
// Replaces each known parent (a record number) by its position in the index, -1 when outside it.
bool TranslateParentsToLocal(CParentsEntry* pairs, qint32 count, CWorkProgressPacer& pacer,
                             const RecordPositionIndex& recordMap);
// Positions 0..count-1 of nodes given their parents' positions (-1 none), reordered so that parents come
// first; the order among unrelated nodes is kept.
std::vector<qint32> ParentsFirstOrder(const std::vector<CParentsEntry>& parents);

// One record of the pedigree analysis walk (the root is the pair itself, node n + 1), with the values of its
// shallowest occurrence.
struct CPedigreeWalkEntry
{
    qint32 node = 0;
    qint32 generation = 0;       // 0 the pair, 1 its sire and dam, ...
    qint32 deepest = -1;         // deepest generation reached above it (absolute), -1 none
    qint32 missingDepth = -1;    // walk depth (generation + 1) of the shallowest record at or above it that
                                 // lacks a parent, -1 none
    qint64 occurrences = 0;      // ancestor occurrences above it (saturating), -1 when the limit cut them
};

struct CPedigreeAnalysis
{
    // Every record walked, each after its ancestors among them (parents first), the pair last.
    std::vector<CPedigreeWalkEntry> entries;
    // The entries of each entry's parents among the entries, -1 none.
    std::vector<CParentsEntry> links;
    // Inbreeding and ancestral inbreeding of each entry (when asked for; see AnalysePedigree for when F is left 0).
    std::vector<double> F;
    std::vector<double> ancestralF;
    // Whether the limit left out a known parent somewhere.
    bool cut = false;
    // The pair's distinct ancestors (entries.size() - 1 when every record was walked).
    qint32 ancestors = 0;
    // Each entry's distinct ancestors when the entries are not every walked record; empty otherwise.
    std::vector<qint32> entryAncestors;
};

// The distinct ancestors of an entry among the entries: its whole pedigree's when the limit did not cut it.
// Counted only for the entries whose family awaits them, a few per walk. The marks (one per entry) are kept
// by the caller from one entry to the next of the same analysis, empty before its first. Given by the
// analysis when its entries are not every walked record.
qint32 CountWalkAncestors(const CPedigreeAnalysis& analysis, size_t entry, std::vector<qint32>& marks);

enum class EPedigreeAnalysisOutcome { Done, NoParents, Stopped, OutOfMemory };

// The pedigree of the pair (sire, dam), at least one known, within the limit (negative: all generations).
// The counts are always given (they cost next to nothing besides the walk); F and ancestral F when asked.
// F comes from the record set's full-depth inbreeding for every record whose pedigree the walk did not cut
// (an individual with the pair's parents, twin, answers for the pair), else from a computation over the
// walked records with every link between them.
//
// A caller that wants the values of only some ancestors says which (wanted, an individual's record number). Where
// the record set has its whole-pedigree values (see WholePedigrees.h), a pair whose pedigree the limit did not
// cut then gets the entries of the pair and of the wanted ancestors reached through wanted ones, each from those
// values, without a walk (each with its count in entryAncestors); any other pair whose parents are both unwanted
// its own entry alone, without the walk either: its counts from its parents' values within the limit, its distinct
// ancestors from a walk that only marks them, and F over the walked records only where the pair's depends on it
// (the common ancestors of its sire and dam), when the limit cut its pedigree. Else the pair is walked, and gets
// its own entry alone when its parents are both unwanted; a caller asking then for F without ancestral F gets it
// for the pair and for the entries whose pedigree the limit did not cut, a cut entry's F computed only where the
// pair's depends on it, else left 0. The values are the walk's bit for bit every way. Out of memory is reported,
// never thrown.
using CWantedAncestor = std::function<bool(qint32 record)>;
EPedigreeAnalysisOutcome AnalysePedigree(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit,
                                         qint32 sire, qint32 dam, qint32 twin, bool wantF, bool wantAncestralF,
                                         CPedigreeAnalysis& result, const CWantedAncestor& wanted = nullptr);

// How AnalysePedigree works out the F of the walked records that it computes: traced from each record (a few near
// the pair), by sires side by side, sire by sire, or by the pass over all sires (ComputeAllInbreeding); the values
// are bit for bit the same every way but the traced one.
enum class EWalkInbreedingWay : quint8 { Cheaper, Traced, Columns, SireBySire, AllSires };
// For tests and measurements, while no analysis runs: every walk whose F is not traced and whose lines of descent
// are short enough for the columns takes the given way (Cheaper, the default: by the size of the walk), and, with
// taken, the way of the last walk that computed F is written there.
void SetWalkInbreedingWay(EWalkInbreedingWay way, EWalkInbreedingWay* taken = nullptr);
