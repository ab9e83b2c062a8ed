/*
 * Finds the relatives of an individual by following sire, dam and offspring links, and turns them
 * into result rows. Run picks the sibling list, nephew search, ancestor walk or all of them by
 * task code, and each find passes through AddOrImprove, which keeps one relationship per relative.
 * For one individual the step's Work filters the finds and builds the table itself. For several,
 * each step leaves a part, Merge combines the parts per relative, and BuildRows makes the table. A
 * stop seen by the pacer makes the searches return false, and the steps then drop their partial
 * finds.
 */
#include "GeneralRelations.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "RelationshipName.h"
#include "Siblings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

// Tested against a running count, so one call of Poll in 64 does the pacer's full poll. The test
// needs a power of two minus one.
constexpr unsigned PollMask = 63;

// Mask bits of the line walk and the nephew search.
enum : quint32 {
    // The first three bits choose what a line walk reports or follows, the next two filter
    // siblings by kind, and the last two each leave out one parent's side.
    LineAncestors = 1,
    LineSiblings = 2,
    LineSiblingDescendants = 4,
    HalfOnly = 8,
    FullOnly = 16,
    SireSideOnly = 32,
    DamSideOnly = 64
};

// The tables below come from calloc, so their unique_ptr must give them back with free and not
// with delete[].
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// The (record, depth) pairs one walk has treated. Zeroed pages come from the system untouched, so a search
// over a million records pays only for the records it meets; depths below 64 are bits per record, deeper
// ones a set.
class CVisitedDepths
{
public:
    // Record numbers start at 1, so one extra element lets a number index the tables directly,
    // with element 0 unused.
    explicit CVisitedDepths(qint32 recordCount) : count(size_t(recordCount) + 1) {}

    // Forgets every pair.
    void Begin()
    {
        // The deep set has no stamps and must be emptied for each walk. The two arrays are
        // forgotten by the new walk number alone, whatever their size.
        deep.clear();
        if (++walk == 0) {
            // After four billion walks the stamps wrap: start them again from zero.
            if (stamps)
                std::fill(stamps.get(), stamps.get() + count, 0u);
            // A stamp of 0 means that no walk has touched the record, so 0 must not serve as a
            // walk number.
            walk = 1;
        }
    }
    // True when the pair is new (and marks it).
    bool Mark(qint32 record, qint32 depth)
    {
        // A number outside the tables is reported as already treated, which makes the caller pass
        // it over.
        if (record < 0 || size_t(record) >= count)
            return false;
        // Shifting a 64-bit value by 64 or more is undefined, so such depths go to the set. The
        // key holds the record in the upper 32 bits and the depth in the lower 32, so two pairs
        // cannot share a key.
        if (depth >= 64 || depth < 0)
            return deep.insert((quint64(quint32(record)) << 32) | quint32(depth)).second;
        if (!stamps) {
            stamps.reset(static_cast<quint32*>(std::calloc(count, sizeof(quint32))));
            bits.reset(static_cast<quint64*>(std::calloc(count, sizeof(quint64))));
            if (!stamps || !bits)
                throw std::bad_alloc();
        }
        // The bits of a record are left over from an earlier walk until its stamp equals the
        // current one, so they are cleared at the first visit in this walk.
        if (stamps[size_t(record)] != walk) {
            stamps[size_t(record)] = walk;
            bits[size_t(record)] = 0;
        }
        // Depth 3 is bit value 8: a record met at depths 1 and 3 holds 2 + 8 = 10, and a further
        // visit at depth 3 is refused while one at depth 2 is new.
        const quint64 bit = quint64(1) << depth;
        if (bits[size_t(record)] & bit)
            return false;
        bits[size_t(record)] |= bit;
        return true;
    }

private:
    size_t count;
    quint32 walk = 0;
    std::unique_ptr<quint32[], FreeDeleter> stamps;
    std::unique_ptr<quint64[], FreeDeleter> bits;
    std::unordered_set<quint64> deep;
};

// Per record the smallest up + depth at which a walk without a depth limit went below it; 0 while none did.
// Such a walk found every descendant at a relationship no further than a later visit at no smaller sum could,
// provided that it excluded no record the later walk goes through.
class CExploredSums
{
public:
    explicit CExploredSums(qint32 recordCount) : count(size_t(recordCount) + 1) {}

    // Whether an unlimited walk went below the record at a sum no larger than this one.
    bool Covers(qint32 record, qint64 sum) const
    {
        // The sums passed in are at least 2, as up and depth both start at 1, which leaves 0 free
        // to mean that no walk has been there.
        return sums && size_t(record) < count && sums[size_t(record)] != 0 && sums[size_t(record)] <= sum;
    }
    void Lower(qint32 record, qint64 sum)
    {
        // A sum too large for the table is left out. Covers then answers false for it, which costs
        // a repeated walk but loses no relative.
        if (size_t(record) >= count || sum > std::numeric_limits<qint32>::max())
            return;
        if (!sums) {
            sums.reset(static_cast<qint32*>(std::calloc(count, sizeof(qint32))));
            if (!sums)
                throw std::bad_alloc();
        }
        qint32& held = sums[size_t(record)];
        if (held == 0 || sum < held)
            held = qint32(sum);
    }

private:
    size_t count;
    std::unique_ptr<qint32[], FreeDeleter> sums;
};

// The depth is counted from where the walk begins: in a line walk the subject's parents have depth
// 1, in a descendant walk the offspring of the start record do.
struct StackEntry
{
    qint32 record;
    qint32 depth;
};

class CGeneralRelationsSearch
{
public:
    CGeneralRelationsSearch(CWorkProgressPacer& pacer, qint32 generations, const CRecordSet& recordSet,
                            qint32 subject, QVector<Relationship>& relationships, QVector<qint32>& records,
                            RecordPositionIndex& index)
        : pacer(pacer), generations(generations), set(recordSet), subject(subject), relationships(relationships),
          records(records), index(index), lineVisited(recordSet.IndividualCount()),
          walkVisited(recordSet.IndividualCount()), exploredOpen(recordSet.IndividualCount()),
          exploredExcludingParents(recordSet.IndividualCount())
    {
        lineStack.reserve(200);
        walkStack.reserve(200);
    }

    bool Run(quint32 task);

private:
    bool Poll()
    {
        // The count is raised before the test, so the 64th call is the first to reach the pacer's
        // poll. The other calls only read whether it has stopped already, so a stop is still
        // noticed at once by the loops that follow.
        if ((++polls & PollMask) == 0)
            return pacer.Poll(0);
        return !pacer.Stopped();
    }
    // Parent and offspring numbers are checked with this before Individual dereferences them. An
    // unknown parent is 0 and fails the check.
    bool Valid(qint32 r) const { return r >= 1 && r <= set.IndividualCount(); }
    const CRecordIndividual& Individual(qint32 r) const { return *set.IndividualRecord(r); }
    // The results are the flag bits 0 and 1 of a relationship. The male flags are tested first, so
    // a record with both kinds of flag counts as male.
    int SexBits(qint32 r) const
    {
        const quint32 flags = Individual(r).Flags();
        if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
            return 1;
        if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
            return 2;
        return 0;
    }
    // 2 when both have the same known sire and dam, 1 when all four are known and one differs, else 0.
    int KindByBothParents(qint32 person, qint32 sibling) const
    {
        const CRecordIndividual& a = Individual(person);
        const CRecordIndividual& b = Individual(sibling);
        if (!a.SireNumber() || !a.DamNumber() || !b.SireNumber() || !b.DamNumber())
            return 0;
        return a.SireNumber() == b.SireNumber() && a.DamNumber() == b.DamNumber() ? 2 : 1;
    }
    // Used when two individuals are known to share one parent: the other parent then decides
    // between full (2) and half (1), and stays undecided (0) when either one is unknown.
    static int KindByOneParent(qint32 mine, qint32 theirs)
    {
        if (!mine || !theirs)
            return 0;
        return mine == theirs ? 2 : 1;
    }
    // Without a kind bit in the mask every kind passes, unknown included. With FullOnly or
    // HalfOnly a sibling of unknown kind (0) is refused, since it equals neither 2 nor 1.
    bool KindPasses(quint32 mask, int kind) const
    {
        return !((mask & FullOnly) && kind != 2) && !((mask & HalfOnly) && kind != 1);
    }

    void AddOrImprove(qint32 r, qint32 up, qint32 down, int kind, int flags);
    bool Siblings(const QVector<qint32>& siblings, int fixedKind, int (CGeneralRelationsSearch::*kindOf)(qint32) const);
    int KindAll(qint32 s) const { return KindByBothParents(subject, s); }
    int KindByDams(qint32 s) const
    {
        return KindByOneParent(Individual(subject).DamNumber(), Individual(s).DamNumber());
    }
    int KindBySires(qint32 s) const
    {
        return KindByOneParent(Individual(subject).SireNumber(), Individual(s).SireNumber());
    }
    bool NephewSearch(quint32 mask);
    bool LineWalk(quint32 mask, qint32 extra);
    bool DescendantWalk(qint32 start, qint32 up, int kind, int flags, qint32 limit, qint32 excluded1,
                        qint32 excluded2);

    CWorkProgressPacer& pacer;
    const qint32 generations;
    const CRecordSet& set;
    const qint32 subject;
    QVector<Relationship>& relationships;
    QVector<qint32>& records;
    RecordPositionIndex& index;
    unsigned polls = 0;
    // A line walk meets an ancestor once per path to it, and a descendant walk a descendant once per line of
    // descent; a repeat can only find equal relationships, which lose to the first, so each (record, generation)
    // and (record, depth) is treated once, and each descendant walk runs once.
    CVisitedDepths lineVisited;
    CVisitedDepths walkVisited;
    // Without a generations limit, walks from the siblings of every ancestor cover the same descendants again and
    // again at sums no smaller: a record an unlimited walk already went below at no larger sum is passed over,
    // with everything below it. Walks exclude nothing or the subject's parents; one that excluded nothing covers
    // both kinds.
    CExploredSums exploredOpen;
    CExploredSums exploredExcludingParents;
    std::set<std::array<qint32, 7>> walksRun;
    std::vector<StackEntry> lineStack;
    std::vector<StackEntry> walkStack;
};

void CGeneralRelationsSearch::AddOrImprove(qint32 r, qint32 up, qint32 down, int kind, int flags)
{
    // Most finds in a large walk repeat a relative already listed at a closer relationship: those are settled
    // without reading the relative's record.
    const qint32 position = index.Find(r);
    if (position >= 0) {
        const Relationship& stored = relationships.at(position);
        // An equal sum also returns, so the first relationship found stays: a relative stored as 1
        // up and 2 down is not replaced by 2 up and 1 down. The sums are taken in 64 bits so that
        // they cannot overflow.
        if (qint64(up) + down >= qint64(stored.firstCount) + stored.secondCount)
            return;
    }
    Relationship relationship;
    relationship.firstCount = up;
    relationship.secondCount = down;
    relationship.kind = kind;
    relationship.flags = flags | SexBits(r);
    if (position >= 0) {
        // An improvement overwrites the entry in place. The relative keeps its position, so the
        // index and the records list stay valid.
        relationships[position] = relationship;
        return;
    }
    // The index and both lists must grow together, because the position that Find returns is used
    // directly in relationships.
    index.Insert(r);
    records.append(r);
    relationships.append(relationship);
}

// Lists every sibling as 1 up and 1 down. The kind comes from kindOf for each sibling, or is
// fixedKind when kindOf is null because the way the list was collected already settles it.
bool CGeneralRelationsSearch::Siblings(const QVector<qint32>& siblings, int fixedKind,
                                       int (CGeneralRelationsSearch::*kindOf)(qint32) const)
{
    for (qint32 s : siblings) {
        if (!Poll())
            return false;
        if (Valid(s))
            AddOrImprove(s, 1, 1, kindOf ? (this->*kindOf)(s) : fixedKind, 0);
    }
    return true;
}

// Goes depth first through the descendants of start, which is not listed itself. With up 1 and a
// sibling as start, its offspring have depth 1 and are listed as 1 up and 2 down. A negative limit
// means none; a limit of 0 still lists the offspring, as it is tested only after a record was
// added. Returns false only when the pacer stopped it.
bool CGeneralRelationsSearch::DescendantWalk(qint32 start, qint32 up, int kind, int flags, qint32 limit,
                                             qint32 excluded1, qint32 excluded2)
{
    // Ancestors of the same generation can share a sibling, which would start the same walk twice.
    // The second would add nothing, so it counts as complete.
    if (!walksRun.insert({start, up, kind, flags, limit, excluded1, excluded2}).second)
        return true;
    // The only records a walk excludes are the subject's sire and dam.
    const bool excludes = excluded1 != 0 || excluded2 != 0;
    walkVisited.Begin();
    walkStack.clear();
    const auto pushOffspring = [this](qint32 parent, qint32 depth) {
        const CRecordNumberList offspring = Individual(parent).OffspringList(OffspringAll);
        // Pushed in reverse, so that the stack gives the offspring back in list order. The order
        // matters because it sets the order of the results and which relationship wins a tie.
        for (int k = offspring.size() - 1; k >= 0; --k) {
            if (Valid(offspring.at(k)))
                walkStack.push_back({offspring.at(k), depth});
        }
    };
    pushOffspring(start, 1);
    while (!walkStack.empty()) {
        const StackEntry entry = walkStack.back();
        walkStack.pop_back();
        if (!Poll())
            return false;
        // An excluded record is dropped with the branch below it, which keeps a walk from coming
        // down through the subject's parents to its siblings. An exclusion of 0 matches nothing,
        // as only valid numbers are pushed.
        if (entry.record == excluded1 || entry.record == excluded2)
            continue;
        const qint64 sum = qint64(up) + entry.depth;
        // Only walks without a limit use these tables, since a limited walk may have ended above
        // some descendants and proves nothing about them. This test must come before Lower, or a
        // record would count as covered by its own visit.
        if (limit < 0 && (exploredOpen.Covers(entry.record, sum) ||
                          (excludes && exploredExcludingParents.Covers(entry.record, sum))))
            continue;
        if (!walkVisited.Mark(entry.record, entry.depth))
            continue;
        // The walk notes its sum in the table of its own kind. An excluding walk must not write to
        // exploredOpen, because an open walk would then miss what lies below the excluded parents.
        if (limit < 0)
            (excludes ? exploredExcludingParents : exploredOpen).Lower(entry.record, sum);
        // The down count is one more than the depth, because start is itself one generation below
        // the common ancestor.
        AddOrImprove(entry.record, up, entry.depth + 1, kind, flags);
        if (limit >= 0 && entry.depth >= limit)
            continue;
        pushOffspring(entry.record, entry.depth + 1);
    }
    return true;
}

// Walks down from each sibling of the subject that passes the kind filter. All descendants of a
// sibling take over its kind, so those of a half sibling are half relatives. Flag 4 marks them as
// collateral, as the subject's own children also have the counts 1 and 2.
bool CGeneralRelationsSearch::NephewSearch(quint32 mask)
{
    for (qint32 s : set.CollectOffspringOfParents(subject)) {
        if (!Poll())
            return false;
        if (!Valid(s))
            continue;
        const int kind = KindByBothParents(subject, s);
        if (KindPasses(mask, kind) && !DescendantWalk(s, 1, kind, 4, generations, 0, 0))
            return false;
    }
    return true;
}

// Climbs from each parent and treats each ancestor once per generation g, where a parent has g 1.
// Depending on the mask it lists the ancestor, the ancestor's siblings and the descendants of
// those siblings. A generations limit ends the climb, and extra sets how far the descendant walks
// go below the subject's own generation, a negative value meaning no limit.
bool CGeneralRelationsSearch::LineWalk(quint32 mask, qint32 extra)
{
    const CRecordIndividual& me = Individual(subject);
    // Begun once for both sides, so an ancestor reached at the same generation through sire and
    // dam is treated only on the first of them.
    lineVisited.Begin();
    for (int side = 0; side < 2; ++side) {
        if ((side == 0 && (mask & DamSideOnly)) || (side == 1 && (mask & SireSideOnly)))
            continue;
        const qint32 parent = side == 0 ? me.SireNumber() : me.DamNumber();
        if (!Valid(parent))
            continue;
        lineStack.clear();
        lineStack.push_back({parent, 1});
        while (!lineStack.empty()) {
            const StackEntry entry = lineStack.back();
            lineStack.pop_back();
            if (!Poll())
                return false;
            const qint32 r = entry.record;
            const qint32 g = entry.depth;
            if (!lineVisited.Mark(r, g))
                continue;
            // The direct line counts one generation too many on the ancestor's side: a parent (g
            // 1) is 2 up and 1 down, a grandparent (g 2) is 3 up and 1 down.
            if (mask & LineAncestors)
                AddOrImprove(r, g + 1, 1, 2, 0);
            if (mask & (LineSiblings | LineSiblingDescendants)) {
                for (qint32 s : set.CollectOffspringOfParents(r)) {
                    if (!Poll())
                        return false;
                    if (!Valid(s))
                        continue;
                    const int kind = KindByBothParents(r, s);
                    if (!KindPasses(mask, kind))
                        continue;
                    // A parent's sibling gets the counts 2 and 1, the same as the parent itself.
                    // Only flag 4 tells the two apart.
                    if (mask & LineSiblings)
                        AddOrImprove(s, g + 1, 1, kind, 4);
                    // With extra 0, a grandparent's sibling (g 2) gets limit 2, so the last
                    // descendants are 3 up and 3 down, the subject's own generation. Both counts
                    // are at least 2 here, which the direct line cannot have, so no collateral
                    // flag is passed.
                    if ((mask & LineSiblingDescendants) &&
                        !DescendantWalk(s, g + 1, kind, 0, extra < 0 ? -1 : g + extra, me.SireNumber(),
                                        me.DamNumber()))
                        return false;
                }
            }
            // Tested after the ancestor was treated, so the parents are covered even with a limit
            // of 0.
            if (generations >= 0 && g >= generations)
                continue;
            const CRecordIndividual& ancestor = Individual(r);
            // The dam goes on the stack first, so the sire's line is followed first and wins ties.
            if (Valid(ancestor.DamNumber()))
                lineStack.push_back({ancestor.DamNumber(), g + 1});
            if (Valid(ancestor.SireNumber()))
                lineStack.push_back({ancestor.SireNumber(), g + 1});
        }
    }
    return true;
}

// Maps a task code to one search. An invalid subject or an unlisted code is a complete search that
// finds nothing, so true with empty lists is a normal result.
bool CGeneralRelationsSearch::Run(quint32 task)
{
    if (!Valid(subject))
        return true;
    switch (task) {
    case 0x16000000: return Siblings(set.CollectOffspringOfParents(subject), 0, &CGeneralRelationsSearch::KindAll);
    case 0x18000000: return Siblings(HalfSiblingsOf(set, subject), 1, nullptr);
    case 0x1A000000: return Siblings(FullSiblingsOf(set, subject), 2, nullptr);
    case 0x1C000000: return Siblings(set.LitterMatesOf(subject), 2, nullptr);
    // These siblings share the sire, so comparing the dams settles the kind. For the maternal task
    // below it is the other way round.
    case 0x1E000000: return Siblings(set.PaternalSiblingsOf(subject), 0, &CGeneralRelationsSearch::KindByDams);
    case 0x20000000: return Siblings(MaternalSiblingsOf(set, subject), 0, &CGeneralRelationsSearch::KindBySires);
    case 0x22000000: return NephewSearch(0);
    case 0x24000000: return NephewSearch(HalfOnly);
    case 0x26000000: return NephewSearch(FullOnly);
    // The masks are sums of the mask bits: 66 is DamSideOnly (64) with LineSiblings (2), and 20 is
    // FullOnly (16) with LineSiblingDescendants (4).
    case 0x28000000: return LineWalk(2, 0);
    case 0x2A000000: return LineWalk(66, 0);
    case 0x2C000000: return LineWalk(34, 0);
    case 0x2E000000: return LineWalk(10, 0);
    case 0x30000000: return LineWalk(18, 0);
    case 0x32000000: return LineWalk(4, 0);
    case 0x34000000: return LineWalk(68, 0);
    case 0x36000000: return LineWalk(36, 0);
    case 0x38000000: return LineWalk(12, 0);
    case 0x3A000000: return LineWalk(20, 0);
    case 0x3C000000:
        // Each stage runs only if the one before was not stopped. The order also settles ties
        // across stages: a relative that is both a nephew and a child at 1 up and 2 down stays a
        // nephew. The subject's own descendants are walked with up 1 and kind 2, which makes a
        // child 1 up and 2 down.
        return Siblings(set.CollectOffspringOfParents(subject), 0, &CGeneralRelationsSearch::KindAll) &&
               NephewSearch(0) && DescendantWalk(subject, 1, 2, 0, generations, 0, 0) &&
               LineWalk(LineAncestors | LineSiblings | LineSiblingDescendants, generations);
    default: return true;
    }
}

// What one step found for one individual: records and relationships run in parallel, and entry k
// of both describes the same relative.
class CRelationsPart : public CRelatedRecordsPart
{
public:
    QVector<Relationship> relationships;
    QVector<qint32> records;
};

// Runs a search with an index of its own over the individuals.
bool SearchRelations(CRecordSet& recordSet, CWorkProgressPacer& pacer, ETask task, qint32 subject,
                     qint32 generations, QVector<Relationship>& relationships, QVector<qint32>& records)
{
    RecordPositionIndex index(recordSet, recordSet.IndividualCount());
    bool complete = false;
    try {
        // The search can throw when memory runs out, and ReleaseTo has to be called on that way
        // out too, hence the catch that releases and throws on.
        complete = FindGeneralRelations(pacer, generations, recordSet, task, subject, relationships, records, index);
    } catch (...) {
        index.ReleaseTo(recordSet);
        throw;
    }
    index.ReleaseTo(recordSet);
    return complete;
}

// Full siblings and litter mates are missing here: both are listed with kind 2, so there is no
// differing parent to show.
bool IsSiblingsTaskWithOtherParent(quint32 task)
{
    return task == 0x16000000 || task == 0x18000000 || task == 0x1E000000 || task == 0x20000000;
}

// Compares all four parts. For one relative the sex bits are the same whoever the subject is, so a
// difference in flags comes from the collateral bit.
bool SameRelationship(const Relationship& a, const Relationship& b)
{
    return a.firstCount == b.firstCount && a.secondCount == b.secondCount && a.kind == b.kind && a.flags == b.flags;
}

// Adds three columns in a fixed order: relationship, subject, count. BuildRows writes by column
// number and relies on that order.
void AddSubjectColumns(CRecordPropertyTable& table, quint32 code, ERecordType sourceType)
{
    AddPropertyDefinition(table, code, PropertyTypeInt64, QString(), PropertyFormatRelationship, 6);
    AddPropertyDefinition(table, code | ResultRelationshipSubject, PropertyTypeInt32, QString(),
                          quint8(PropertyFormatRecordNumber + sourceType), 2);
    AddPropertyDefinition(table, code | ResultRelationshipCount, PropertyTypeInt32, QString(), PropertyFormatGrouped,
                          2);
}

} // namespace

bool FindGeneralRelations(CWorkProgressPacer& pacer, qint32 generations, const CRecordSet& recordSet, ETask task,
                          qint32 subject, QVector<Relationship>& relationships, QVector<qint32>& records,
                          RecordPositionIndex& index)
{
    // The search object lives for one call, because its tables of treated and explored records
    // hold only for one subject and that subject's parents.
    CGeneralRelationsSearch search(pacer, generations, recordSet, subject, relationships, records, index);
    return search.Run(task);
}

MergedRelationshipEntry NewRelationshipEntry(qint32 subject, const Relationship& relationship)
{
    MergedRelationshipEntry entry;
    entry.subjects = 1;
    entry.closest = relationship;
    entry.closestSubject = subject;
    entry.closestCount = 1;
    entry.furthest = relationship;
    entry.furthestSubject = subject;
    entry.furthestCount = 1;
    return entry;
}

// Updates both ends independently. A closer or further relationship takes over with its subject
// and a count of 1, while an identical one only raises the count, so the first subject stays. If
// two subjects find the relative at the same relationship and a third at a closer one, subjects is
// 3, closestCount 1 and furthestCount 2.
void MergeRelationshipEntry(MergedRelationshipEntry& entry, qint32 subject, const Relationship& relationship)
{
    ++entry.subjects;
    if (IsCloserRelationship(relationship, entry.closest)) {
        entry.closest = relationship;
        entry.closestSubject = subject;
        entry.closestCount = 1;
    } else if (SameRelationship(relationship, entry.closest)) {
        ++entry.closestCount;
    }
    if (IsCloserRelationship(entry.furthest, relationship)) {
        entry.furthest = relationship;
        entry.furthestSubject = subject;
        entry.furthestCount = 1;
    } else if (SameRelationship(relationship, entry.furthest)) {
        ++entry.furthestCount;
    }
}

CRecordSetWorkItemStep_GeneralRelations_SingleID::CRecordSetWorkItemStep_GeneralRelations_SingleID(
    ETask newTask, ERecordType newSourceType, qint32 newSource, const RelatedRecordsParameters& newParameters)
    : task(newTask), sourceType(newSourceType), source(newSource), parameters(newParameters)
{
    // Siblings through one parent show the other parent under its word; the others under the table's heading.
    if (task == 0x1E000000)
        otherParentHeading = TermWord(TermDam);
    else if (task == 0x20000000)
        otherParentHeading = TermWord(TermSire);
}

void CRecordSetWorkItemStep_GeneralRelations_SingleID::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                            const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    // Only individuals have relatives; an unknown individual has none (the state's empty results stay).
    if (sourceType != RecordTypeIndividual || source < 1 || source > recordSet->IndividualCount())
        return;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    QVector<Relationship> relationships;
    QVector<qint32> found;
    // After a stop results stays unset, and DeliverResults then leaves the state as it was.
    if (!SearchRelations(*recordSet, pacer, task, source, parameters.generations, relationships, found))
        return;

    const bool otherParent = IsSiblingsTaskWithOtherParent(task);
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultRelationshipCode, PropertyTypeInt64, QString(), PropertyFormatRelationship, 6);
    if (otherParent)
        AddPropertyDefinition(*table, ResultOtherParentCode, PropertyTypeInt32, otherParentHeading,
                              quint8(PropertyFormatRecordNumber + RecordTypeIndividual), 2);
    ComputePropertyLayout(*table);
    // Negative when the column was not added, which the row loop uses as its test.
    const int other = table->IndexOfCode(ResultOtherParentCode);
    const CRecordIndividual& subject = *recordSet->IndividualRecord(source);

    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    QVector<qint32> ids;
    for (int k = 0; k < found.size(); ++k) {
        if ((k & 255) == 0 && !pacer.Poll(0))
            return;
        const CRecordIndividual& relative = *recordSet->IndividualRecord(found.at(k));
        if (!RecordPassesSelection(relative, parameters.selection))
            continue;
        // Rows are numbered by the relatives that passed the selection, while k still counts all
        // finds and must be used for relationships.
        ids.append(found.at(k));
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, ids.size());
        SetPropertyInt64(row, 1, PackRelationshipValue(relationships.at(k)));
        if (other >= 0) {
            qint32 value = 0;
            // The test for a known parent is needed because two unknown sires are both 0 and would
            // look shared. For a subject with sire 10 and dam 20, a sibling with 10 and 30 shows
            // 30, one with 11 and 20 shows 11, and one with 10 and 20 shows 0.
            if (subject.SireNumber() && subject.SireNumber() == relative.SireNumber())
                value = relative.DamNumber() != subject.DamNumber() ? relative.DamNumber() : 0;
            else if (subject.DamNumber() && subject.DamNumber() == relative.DamNumber())
                value = relative.SireNumber() != subject.SireNumber() ? relative.SireNumber() : 0;
            SetPropertyInt32(row, other, value);
        }
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    // The results take ownership before the group is filled, so it is freed even if filling
    // throws.
    results.reset(group);
    FillRecordGroupResults(*group, RecordTypeIndividual, ids, table, rows);
}

void CRecordSetWorkItemStep_GeneralRelations_SingleID::DeliverResults(CRecordSetWorkItemState* state, ERecordType,
                                                                      qint32, ETask, const CRecordSetWorkRequestPtr&,
                                                                      qint64, void*, qint64, quint64*)
{
    if (results)
        state->results = results;
}

// Runs the search for one of the individuals and leaves the finds in part, which is set only after
// a complete search. The selection is not applied here but in Merge. A source number out of range
// gives an empty part, since Run finds nothing for it.
void CRecordSetWorkItemStep_GeneralRelations_MultipleIDs::Work(CRecordSet* recordSet,
                                                               const std::atomic<bool>* abandon,
                                                               const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    if (sourceType != RecordTypeIndividual)
        return;
    CWorkProgressPacer pacer(nullptr, abandon, stop);
    std::unique_ptr<CRelationsPart> found(new CRelationsPart);
    if (!SearchRelations(*recordSet, pacer, task, source, generations, found->relationships, found->records))
        return;
    found->source = source;
    part = std::move(found);
}

CRecordSetWorkItemStep* CRecordSetWorkItemState_GeneralRelations_MultipleIDs::CreateStep(
    ETask stepTask, ERecordType type, qint32, const CRecordSetWorkRequestPtr& request, int, int subStep)
{
    return new CRecordSetWorkItemStep_GeneralRelations_MultipleIDs(subStep, stepTask, type,
                                                                   RequestSource(request, subStep),
                                                                   parameters.generations);
}

// Folds the finds of one individual into entries, which runs parallel to found. The cast relies on
// the steps from CreateStep, whose Work stores a CRelationsPart.
void CRecordSetWorkItemState_GeneralRelations_MultipleIDs::Merge(CRelatedRecordsPart& basePart)
{
    const CRelationsPart& found = static_cast<const CRelationsPart&>(basePart);
    for (int k = 0; k < found.records.size(); ++k) {
        const qint32 record = found.records.at(k);
        // The selection comes before FoundPosition, because a refused record that took a position
        // there would have no entry and shift all later ones.
        if (!RecordPassesSelection(*recordSet->IndividualRecord(record), parameters.selection))
            continue;
        bool isNew = false;
        const qint32 position = FoundPosition(record, isNew);
        if (isNew)
            entries.push_back(NewRelationshipEntry(found.source, found.relationships.at(k)));
        else
            MergeRelationshipEntry(entries[size_t(position)], found.source, found.relationships.at(k));
    }
}

// Writes one row per merged relative, in the order in which the relatives were first met. Columns
// 2 to 4 hold the closest relationship and 5 to 7 the furthest, following the two
// AddSubjectColumns calls.
void CRecordSetWorkItemState_GeneralRelations_MultipleIDs::BuildRows(ERecordType sourceType)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultTimesSeenCode, PropertyTypeInt32, QString(), 0, 3);
    AddSubjectColumns(*table, ResultClosestCode, sourceType);
    AddSubjectColumns(*table, ResultFurthestCode, sourceType);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    rows->reserve(size_t(found.size()));
    for (int k = 0; k < found.size(); ++k) {
        const MergedRelationshipEntry& entry = entries[size_t(k)];
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyInt32(row, 1, entry.subjects);
        SetPropertyInt64(row, 2, PackRelationshipValue(entry.closest));
        SetPropertyInt32(row, 3, entry.closestSubject);
        SetPropertyInt32(row, 4, entry.closestCount);
        SetPropertyInt64(row, 5, PackRelationshipValue(entry.furthest));
        SetPropertyInt32(row, 6, entry.furthestSubject);
        SetPropertyInt32(row, 7, entry.furthestCount);
    }
    auto* group = new CRecordSetExtendedWorkResults_RecordGroup;
    results.reset(group);
    FillRecordGroupResults(*group, resultType, found, table, rows);
}

namespace {

class CRecordSetWorkItemState_GeneralRelations_SingleID : public CRecordSetWorkItemState_RelatedRecords
{
public:
    using CRecordSetWorkItemState_RelatedRecords::CRecordSetWorkItemState_RelatedRecords;
    CRecordSetWorkItemStep* CreateStep(ETask stepTask, ERecordType type, qint32,
                                       const CRecordSetWorkRequestPtr& request, int, int subStep) override
    {
        return new CRecordSetWorkItemStep_GeneralRelations_SingleID(stepTask, type, RequestSource(request, subStep),
                                                                    parameters);
    }
};

// Only a request with more than one record number needs merging; one number, or no request at all,
// takes the single path. A failed allocation returns null instead of throwing.
CRecordSetWorkItemState* CreateGeneralRelationsState(CRecordSet* recordSet, ETask task, ERecordType type, qint32,
                                                     const CRecordSetWorkRequestPtr& request)
{
    if (request && request->recordIds.size() > 1)
        return new (std::nothrow) CRecordSetWorkItemState_GeneralRelations_MultipleIDs(recordSet, task, type, request);
    return new (std::nothrow) CRecordSetWorkItemState_GeneralRelations_SingleID(recordSet, task, request);
}

} // namespace

void RegisterGeneralRelations()
{
    RegisterWorkItemStateCreator(TaskGeneralRelationsFirst, &CreateGeneralRelationsState);
}
