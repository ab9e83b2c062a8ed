#include "PedigreeAnalysis.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "RelatedRecords.h"
#include "WholePedigrees.h"
#include "WorkProgressPacer.h"

#include <cmath>
#include <new>

namespace {

quint32 CodeAt(int k) { return PedigreeInbreedingCode + quint32(k) * PropertyCodeGroupStep; }

// The indexes of the seven codes in a table (-1 absent).
struct CodeIndexes
{
    explicit CodeIndexes(const CRecordPropertyTable& table)
    {
        for (int k = 0; k < PedigreeAnalysisCodeCount; ++k)
            at[k] = table.IndexOfCode(CodeAt(k));
    }
    int at[PedigreeAnalysisCodeCount];
};

// Indexes of the values' own table (see CodeIndexes).
bool Awaiting(const CRecordPropertyValues& values, int index)
{
    return index >= 0 && PropertyStateOfIndex(values, index) == PropertyStateAwaiting;
}

// The same through a buffer read once: the delivery looks at millions of states under the lock.
bool AwaitingIn(const quint8* buffer, int index)
{
    return index >= 0 && PropertyStateInBuffer(buffer, index) == PropertyStateAwaiting;
}

void ResolveTarget(CPedigreeValueLayout::CTarget& target, const CRecordPropertyTable& table, int index)
{
    target.index = index;
    target.type = PropertyValueTypeAt(table, index);
    target.writer.emplace(table, index);
}

void SetZero(CRecordPropertyValues& values, int index)
{
    switch (PropertyValueTypeAt(*values.Table(), index)) {
    case PropertyTypeFloat: SetPropertyFloat(values, index, 0.0f); break;
    case PropertyTypeInt64: SetPropertyInt64(values, index, 0); break;
    default: SetPropertyInt32(values, index, 0); break;
    }
}

// A family's value of one code as an individual or litter copies it: the value when present, the error state
// when the family's is in error, else 0. Read once for all of the family's individuals and litters.
struct CCopiedValue
{
    ERecordPropertyState state = PropertyStateNone;
    ERecordPropertyType type = PropertyTypeNone;
    float floatValue = 0.0f;
    qint64 integerValue = 0;
};

CCopiedValue ReadFamilyValue(const CRecordPropertyValues& family, int familyIndex, ERecordPropertyType type)
{
    CCopiedValue value;
    value.state = familyIndex >= 0 ? PropertyStateOfIndex(family, familyIndex) : PropertyStateNone;
    if (value.state != PropertyStatePresent)
        return value;
    value.type = type;
    switch (value.type) {
    case PropertyTypeFloat: value.floatValue = GetPropertyFloat(family, familyIndex); break;
    case PropertyTypeInt64: value.integerValue = GetPropertyInt64(family, familyIndex); break;
    default: value.integerValue = GetPropertyInt32(family, familyIndex); break;
    }
    return value;
}

// Stores a copied value as the setter of its type would, through the target's resolved slot.
void WriteCopiedValue(const CCopiedValue& value, quint8* buffer, const CPedigreeValueLayout::CTarget& target)
{
    if (value.state == PropertyStateError) {
        target.writer->SetState(buffer, PropertyStateError);
        return;
    }
    const bool present = value.state == PropertyStatePresent;
    switch (present ? value.type : target.type) {
    case PropertyTypeFloat: target.writer->SetFloat(buffer, present ? value.floatValue : 0.0f); break;
    case PropertyTypeInt64: target.writer->SetInt64(buffer, present ? value.integerValue : 0); break;
    default: target.writer->SetInt32(buffer, present ? qint32(value.integerValue) : 0); break;
    }
}

// The seven values of a family as its individuals and litters copy them (all 0 without a family: both parents
// unknown, nothing above it).
struct CCopiedValues
{
    CCopiedValues(const CRecordFamily* family, const CPedigreeValueLayout& layout)
    {
        for (int k = 0; k < PedigreeAnalysisCodeCount && family; ++k) {
            at[k] = ReadFamilyValue(family->PropertyValues(), layout.TargetsOf(RecordTypeFamily)[k].index,
                                    layout.TargetsOf(RecordTypeFamily)[k].type);
            // Still awaiting once the family's work is over: that work could not run (out of memory). Its
            // individuals and litters show the error, not 0s that look computed.
            if (at[k].state == PropertyStateAwaiting)
                at[k].state = PropertyStateError;
        }
    }
    CCopiedValue at[PedigreeAnalysisCodeCount];
};

// Writes a family's values into the awaiting values of one of its individuals or litters.
void CopyFamilyValues(const CCopiedValues& copied, CRecordPropertyValues& values,
                      const CPedigreeValueLayout::CTarget* targets)
{
    quint8* buffer = values.Buffer();
    for (int k = 0; k < PedigreeAnalysisCodeCount; ++k) {
        if (AwaitingIn(buffer, targets[k].index))
            WriteCopiedValue(copied.at[k], buffer, targets[k]);
    }
}

// Starts loading the whole of an individual's or litter's record (they span up to three cache lines).
void PrefetchWholeRecord(const CRecord* record)
{
    const char* bytes = reinterpret_cast<const char*>(record);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + sizeof(CRecordIndividual) - 1);
}

// Starts loading the part of an individual's record past its head, which holds its family number.
void PrefetchFamilyNumber(const CRecordIndividual* record)
{
    const char* bytes = reinterpret_cast<const char*>(record);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + sizeof(CRecordIndividual) - 1);
}

qint32 FamilyOf(const CRecord* record, ERecordType type)
{
    return type == RecordTypeIndividual ? static_cast<const CRecordIndividual*>(record)->FamilyNumber()
                                        : static_cast<const CRecordLitter*>(record)->FamilyNumber();
}

void CopyFromFamily(CRecordSet& recordSet, ERecordType type, qint32 recordNumber)
{
    if ((type != RecordTypeIndividual && type != RecordTypeLitter) || recordNumber < 1 ||
        recordNumber > recordSet.RecordCount(type))
        return;
    CRecord* record = recordSet.Record(type, recordNumber);
    const qint32 familyNumber = FamilyOf(record, type);
    const CRecordFamily* family = familyNumber >= 1 && familyNumber <= recordSet.FamilyCount()
                                      ? recordSet.FamilyRecord(familyNumber)
                                      : nullptr;
    CPedigreeValueLayout layout;
    layout.Resolve(recordSet);
    CopyFamilyValues(CCopiedValues(family, layout), record->PropertyValues(), layout.TargetsOf(type));
}

// The individuals and litters of a family, in that order, whose records say they belong to it: its values go to
// them. Their records' loads all start first, so that they overlap.
template <typename Visit>
void ForEachMember(const CRecordSet& recordSet, qint32 familyNumber, Visit&& visit)
{
    const CRecordFamily* family = recordSet.FamilyRecord(familyNumber);
    const CRecordNumberList lists[2] = {family->OffspringList(OffspringAll), family->LitterList()};
    const ERecordType types[2] = {RecordTypeIndividual, RecordTypeLitter};
    for (int kind = 0; kind < 2; ++kind) {
        const qint32 count = recordSet.RecordCount(types[kind]);
        for (qint32 number : lists[kind]) {
            if (number >= 1 && number <= count)
                PrefetchWholeRecord(recordSet.Record(types[kind], number));
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        const qint32 count = recordSet.RecordCount(types[kind]);
        for (qint32 number : lists[kind]) {
            if (number < 1 || number > count)
                continue;
            const CRecord* record = recordSet.Record(types[kind], number);
            if (FamilyOf(record, types[kind]) == familyNumber)
                visit(types[kind], record);
        }
    }
}

// Work's part of the copy: reads which records the family's values go to (its individuals first, counted), so
// that the delivery need not look for them again, and starts loading them.
void GatherMembers(const CRecordSet& recordSet, qint32 familyNumber, std::vector<const CRecord*>& members,
                   size_t& individuals)
{
    members.clear();
    individuals = 0;
    ForEachMember(recordSet, familyNumber, [&](ERecordType type, const CRecord* record) {
        members.push_back(record);
        individuals += type == RecordTypeIndividual ? 1 : 0;
    });
}

// Starts loading the values the delivery copies into, for writing: loaded only for reading, each line would be
// asked for once more under the lock.
void PrefetchMembers(const std::vector<const CRecord*>& members)
{
    for (const CRecord* record : members)
        __builtin_prefetch(record->PropertyValues().Buffer(), 1);
}

// Once a family's work has finished with its values, copies them into the awaiting values of its individuals and
// litters, whose items then complete without running (see PedigreeAnalysisSatisfied): one pass over records
// that Work gathered and started loading, instead of an item per animal and litter, each waiting for memory
// under the lock. Without the gathered records (out of memory in Work) it looks for them itself.
void CopyToMembers(CRecordSet& recordSet, qint32 familyNumber, const std::vector<const CRecord*>& members,
                   size_t individuals, bool gathered, const CPedigreeValueLayout& layout)
{
    const CCopiedValues copied(recordSet.FamilyRecord(familyNumber), layout);
    const auto copy = [&](ERecordType type, const CRecord* record) {
        CopyFamilyValues(copied, const_cast<CRecord*>(record)->PropertyValues(), layout.TargetsOf(type));
    };
    if (!gathered) {
        ForEachMember(recordSet, familyNumber, copy);
        return;
    }
    for (size_t k = 0; k < members.size(); ++k)
        copy(k < individuals ? RecordTypeIndividual : RecordTypeLitter, members[k]);
}

// What a look at a walk entry on the delivery's way up the walk found: it passed (had no family to fill, or
// filled one that awaited values), it stopped the way there, or the way ends at once.
enum class EScanStep { Pass, Stop, End };

// The delivery's way up the walk, from the pair towards the oldest ancestors. A family with nothing left
// awaiting was filled by a walk that covered its whole pedigree, so its ancestors' families need no look (one
// that still awaits something is computed by its own work item): an entry is looked at (look(i)) once every
// child of it in the walk was looked at and passed; opened(i) is told as soon as one did. Parents come before
// their children among the entries, so one sweep down from the pair decides each entry after all its
// children, and it ends where no entry below is left to look at: mostly after the parents' or grandparents'
// families, far from the oldest ancestors. Reach holds how far the way got to each entry. False when a look
// ended the way.
enum : quint8 { ReachNone = 0, ReachOpen = 1, ReachClosed = 2 };

template <typename Look, typename Opened>
bool ScanFromPair(const CPedigreeAnalysis& analysis, std::vector<quint8>& reach, Look&& look, Opened&& opened)
{
    const size_t count = analysis.entries.size();
    reach.assign(count, ReachNone);
    if (count == 0)
        return true;
    reach[count - 1] = ReachOpen;
    // The entries open and not looked at yet.
    size_t open = 1;
    for (size_t i = count; i-- > 0 && open > 0;) {
        bool passed = false;
        if (reach[i] == ReachOpen) {
            --open;
            const EScanStep step = look(i);
            if (step == EScanStep::End)
                return false;
            passed = step == EScanStep::Pass;
        }
        for (qint32 parent : {analysis.links[i].sire, analysis.links[i].dam}) {
            if (parent < 0)
                continue;
            quint8& mark = reach[size_t(parent)];
            if (passed) {
                if (mark == ReachNone) {
                    mark = ReachOpen;
                    ++open;
                    opened(size_t(parent));
                }
            } else if (mark != ReachClosed) {
                open -= mark == ReachOpen ? 1 : 0;
                mark = ReachClosed;
            }
        }
    }
    return true;
}

// Whether an individual's or litter's item has nothing left to compute: its family's work copied every value.
bool PedigreeAnalysisSatisfied(const CRecordSet& recordSet, ETask, ERecordType type, qint32 recordNumber,
                               const CRecordSetWorkRequestPtr&)
{
    if ((type != RecordTypeIndividual && type != RecordTypeLitter) || recordNumber < 1 ||
        recordNumber > recordSet.RecordCount(type))
        return false;
    // Two million of them in a row under the lock: one pass over the states, four a byte, finds the awaiting
    // properties (mostly none), instead of looking up the seven codes in the table each time.
    const CRecordPropertyValues& values = recordSet.Record(type, recordNumber)->PropertyValues();
    for (int index = NextPropertyInState(values, PropertyStateAwaiting, 0); index >= 0;
         index = NextPropertyInState(values, PropertyStateAwaiting, index + 1)) {
        const quint32 code = values.Table()->DefinitionAt(index).code;
        if (code >= CodeAt(0) && code <= CodeAt(PedigreeAnalysisCodeCount - 1) && (code & PropertyCodeStatisticMask) == 0)
            return false;
    }
    return true;
}

} // namespace

void CPedigreeValueLayout::Resolve(const CRecordSet& recordSet)
{
    const ERecordType kinds[3] = {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter};
    for (int kind = 0; kind < 3; ++kind) {
        const CRecordPropertyTable& table = recordSet.PropertyTable(kinds[kind]);
        for (int k = 0; k < PedigreeAnalysisCodeCount; ++k)
            ResolveTarget(targets[kind][k], table, table.IndexOfCode(CodeAt(k)));
    }
}

class CPedigreeClaims
{
public:
    // One bit per family: a byte each was a megabyte to clear per round at a million families, some 2.5 ms of a
    // single deep family's analysis in first touches of fresh pages.
    explicit CPedigreeClaims(qint32 newFamilies)
        : families(newFamilies)
        , taken(new std::atomic<quint64>[size_t(newFamilies) / 64 + 1]())
    {
    }

    // Whether this call took the family, which no walk had taken before.
    bool Take(qint32 family)
    {
        std::atomic<quint64>& word = taken[size_t(family) / 64];
        const quint64 bit = quint64(1) << (family % 64);
        return !(word.load(std::memory_order_relaxed) & bit) && !(word.fetch_or(bit, std::memory_order_relaxed) & bit);
    }
    bool Taken(qint32 family) const
    {
        return (taken[size_t(family) / 64].load(std::memory_order_relaxed) >> (family % 64)) & 1u;
    }

    const qint32 families;

private:
    std::unique_ptr<std::atomic<quint64>[]> taken;
};

namespace {

// The claims of the walks of the engine's current round: a family taken in one round is filled in it, or else by its
// own item; in the next (values awaiting again after a change of limit or parents) every family is free again. Null
// without an engine or memory, or when the families were counted otherwise when the round began.
std::shared_ptr<CPedigreeClaims> ClaimsOf(const CRecordSet& recordSet)
{
    CRecordSetWorkQueue* queue = WorkQueueOf(recordSet);
    if (!queue)
        return nullptr;
    const qint32 families = recordSet.FamilyCount();
    std::shared_ptr<CPedigreeClaims> claims = queue->RoundShared<CPedigreeClaims>(
        TaskPedigreeAnalysis, [families] { return std::make_shared<CPedigreeClaims>(families); });
    return claims && claims->families == families ? claims : nullptr;
}

// The arrays given back by this thread's steps, for its next steps; no more than a batch of steps holds at once,
// and none that a large pedigree made large.
thread_local std::vector<CPedigreeAnalysisWork> spareWork;
constexpr size_t MaxSpareWork = 64;
constexpr size_t MaxSpareEntries = 1 << 14;

CRecordSetWorkItemState* CreatePedigreeAnalysisState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                      const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) CRecordSetWorkItemState_PedigreeAnalysis(recordSet);
}

} // namespace

CRecordSetWorkItemStep* CRecordSetWorkItemState_PedigreeAnalysis::CreateStep(ETask, ERecordType type,
                                                                             qint32 recordNumber,
                                                                             const CRecordSetWorkRequestPtr&, int, int)
{
    if (type != RecordTypeFamily || recordNumber < 1 || recordNumber > recordSet->FamilyCount()) {
        CopyFromFamily(*recordSet, type, recordNumber);
        return new CRecordSetWorkItemStep_Done;
    }
    CRecordPropertyValues& values = recordSet->FamilyRecord(recordNumber)->PropertyValues();
    const CodeIndexes indexes(recordSet->FamilyPropertyTable());
    if (recordSet->ComputeSettings().inbreedingGens < 0) {
        // Without a limit, F and ancestral F are the configuration pass's values to maximum depth.
        const CRecordPropertyTable& table = recordSet->FamilyPropertyTable();
        const int full[2] = {table.IndexOfCode(InbreedingCode), table.IndexOfCode(AncestralInbreedingCode)};
        for (int k = 0; k < 2; ++k) {
            if (Awaiting(values, indexes.at[k])) {
                CPedigreeValueLayout::CTarget target;
                ResolveTarget(target, table, indexes.at[k]);
                WriteCopiedValue(ReadFamilyValue(values, full[k], PropertyValueTypeAt(table, full[k])), values.Buffer(),
                                 target);
            }
        }
    }
    bool awaiting = false;
    for (int k = 0; k < PedigreeAnalysisCodeCount; ++k)
        awaiting = awaiting || Awaiting(values, indexes.at[k]);
    // An earlier walk filled it: its individuals and litters still get its values.
    if (!awaiting)
        return new CRecordSetWorkItemStep_PedigreeCopy(recordNumber);
    const bool ancestral = Awaiting(values, indexes.at[1]);
    return new CRecordSetWorkItemStep_PedigreeAnalysis(*recordSet, recordNumber,
                                                       ancestral || Awaiting(values, indexes.at[0]), ancestral);
}

CRecordSetWorkItemStep_PedigreeAnalysis::CRecordSetWorkItemStep_PedigreeAnalysis(const CRecordSet& recordSet,
                                                                                 qint32 familyNumber, bool newWantF,
                                                                                 bool newWantAncestralF)
    : family(familyNumber)
    , wantF(newWantF)
    , wantAncestralF(newWantAncestralF)
{
    limit = recordSet.ComputeSettings().inbreedingGens;
}

void CRecordSetWorkItemStep_PedigreeAnalysis::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                   const std::atomic<bool>* stop, void*, qint64, quint64*)
{
    try {
        CWorkProgressPacer pacer(nullptr, abandon, stop);
        // The pair, and the claims shared with the other walks, are read here rather than under the lock.
        const CRecordFamily* record = recordSet->FamilyRecord(family);
        sire = record->SireNumber();
        dam = record->DamNumber();
        twin = record->OffspringList(OffspringAll).value(0);
        claims = ClaimsOf(*recordSet);
        work = std::make_unique<CPedigreeAnalysisWork>();
        if (!spareWork.empty()) {
            std::swap(*work, spareWork.back());
            spareWork.pop_back();
        }
        if (!work->layout)
            work->layout = std::make_unique<CPedigreeValueLayout>();
        work->layout->Resolve(*recordSet);
        // Nothing of an earlier walk may be taken for this one's.
        work->targets.clear();
        work->marks.clear();
        work->ancestorCounts.clear();
        work->plannedLooks.clear();
        work->planned = false;
        // The parents' records, whose families the delivery looks at first, load together, and with them the
        // family's list of litters and where its individuals' records lie, which GatherMembers reads.
        for (qint32 parent : {sire, dam}) {
            if (parent >= 1 && parent <= recordSet->IndividualCount())
                PrefetchFamilyNumber(recordSet->IndividualRecord(parent));
        }
        __builtin_prefetch(record->LitterList().constData());
        CRecord* const* individuals = recordSet->RecordVector(RecordTypeIndividual).constData();
        for (qint32 member : record->OffspringList(OffspringAll)) {
            if (member >= 1 && member <= recordSet->IndividualCount())
                __builtin_prefetch(individuals + member);
        }
        // An ancestor whose family a walk took has its values filled by that walk or by its own item: this walk's
        // delivery would stop at it.
        const auto taken = [&](qint32 parent) {
            const qint32 target = parent >= 1 && parent <= recordSet->IndividualCount()
                                      ? recordSet->IndividualRecord(parent)->FamilyNumber()
                                      : 0;
            return target < 1 || target > recordSet->FamilyCount() || (claims && claims->Taken(target));
        };
        // Of a pedigree that the limit cut, a walk fills only ancestral families whose own pedigrees it did not cut,
        // far up and cheap for their own items, where the pair's values alone come at a fraction of the walk's cost
        // from the whole-pedigree values (see AnalysePedigree): it wants no ancestor's values then.
        const std::shared_ptr<const CWholePedigrees> whole =
            limit >= 0 ? CWholePedigrees::Of(*recordSet, pacer, CParentsEntry{sire, dam}) : nullptr;
        const bool cut = whole && whole->Combined(CParentsEntry{sire, dam}).height > limit;
        outcome = AnalysePedigree(*recordSet, pacer, limit, sire, dam, twin, wantF, wantAncestralF, work->analysis,
                                  [&](qint32 ancestor) { return !cut && !taken(ancestor); });
        GatherMembers(*recordSet, family, work->members, work->individualMembers);
        work->gathered = true;
        PrefetchMembers(work->members);
        if (outcome == EPedigreeAnalysisOutcome::Done) {
            PlanDelivery(*recordSet);
            // Also here, for an engine that delivers right after Work without asking for it: the delivery's
            // families are then loaded together instead of one after the other under the lock.
            PrefetchForDelivery(recordSet);
        }
    } catch (const std::bad_alloc&) {
        // Reported as errors in the records, not as values that look computed.
        outcome = EPedigreeAnalysisOutcome::OutOfMemory;
        if (work)
            work->gathered = false;
    }
}

void CRecordSetWorkItemStep_PedigreeAnalysis::PlanDelivery(const CRecordSet& recordSet)
{
    const std::vector<CPedigreeWalkEntry>& entries = work->analysis.entries;
    const size_t count = entries.size();
    work->targets.assign(count, TargetUnknown);
    work->ancestorCounts.assign(count, -1);
    if (count == 0)
        return;
    work->targets[count - 1] = family;
    if (!claims)
        return;
    // The delivery's way, with taking a family in place of finding it awaiting. The pair's own family awaits (its
    // item runs for it): it is taken so that no other walk counts for it. Each count walks the entry's pedigree
    // among the entries: over a deep pedigree whose ancestral families all seem to await, their sum grows with
    // the square of its size. Past a few walks' worth the rest is left to the delivery, which reads and counts
    // only the families that truly await.
    qint64 budget = 8 * qint64(count) + 4096;
    CRecord* const* families = recordSet.RecordVector(RecordTypeFamily).constData();
    const auto expect = [&](size_t i) {
        qint32& target = work->targets[i];
        if (target == TargetUnknown)
            target = TargetOf(recordSet, i);
        if (target == 0)
            return EScanStep::Pass;
        // Read by PrefetchForDelivery.
        __builtin_prefetch(families + target);
        const bool taken = claims->Take(target);
        if (i + 1 < count) {
            if (!taken)
                return EScanStep::Stop;
            work->ancestorCounts[i] = CountWalkAncestors(work->analysis, i, work->marks);
            budget -= work->ancestorCounts[i];
        }
        return EScanStep::Pass;
    };
    const auto look = [&](size_t i) {
        if (budget-- <= 0)
            return EScanStep::End;
        const EScanStep step = expect(i);
        work->plannedLooks.push_back(qint32(2 * i + (step == EScanStep::Pass ? 1 : 0)));
        return step;
    };
    // An entry's record is read when the way gets to it: the loads of the parents' and grandparents' records,
    // where the way mostly ends, start together first, the others' as soon as the way may get to them.
    const auto prefetch = [&](qint32 i) {
        if (i >= 0 && entries[size_t(i)].occurrences >= 0)
            PrefetchFamilyNumber(recordSet.IndividualRecord(entries[size_t(i)].node));
    };
    for (qint32 parent : {work->analysis.links[count - 1].sire, work->analysis.links[count - 1].dam}) {
        prefetch(parent);
        if (parent >= 0) {
            prefetch(work->analysis.links[size_t(parent)].sire);
            prefetch(work->analysis.links[size_t(parent)].dam);
        }
    }
    const auto opened = [&](size_t i) {
        if (entries[i].generation > 2)
            prefetch(qint32(i));
        // Its parents, which the way may look at next.
        if (entries[i].generation >= 2) {
            prefetch(work->analysis.links[i].sire);
            prefetch(work->analysis.links[i].dam);
        }
    };
    work->planned = ScanFromPair(work->analysis, work->reach, look, opened);
}

qint32 CRecordSetWorkItemStep_PedigreeAnalysis::TargetOf(const CRecordSet& recordSet, size_t entry) const
{
    // The limit cut this ancestor's pedigree: its own analysis will walk it.
    if (work->analysis.entries[entry].occurrences < 0)
        return 0;
    const qint32 target = recordSet.IndividualRecord(work->analysis.entries[entry].node)->FamilyNumber();
    return target >= 1 && target <= recordSet.FamilyCount() ? target : 0;
}

void CRecordSetWorkItemStep_PedigreeAnalysis::PrefetchForDelivery(const CRecordSet* recordSet) const
{
    // The pair's family and those Work expects the delivery to look at.
    constexpr size_t MaxPrefetched = 64;
    const CRecord* records[MaxPrefetched];
    size_t found = 0;
    if (!work)
        return;
    PrefetchMembers(work->members);
    if (work->targets.empty())
        return;
    records[found++] = recordSet->FamilyRecord(work->targets.back());
    // The families the delivery will most likely fill or stop at.
    for (size_t k = 0; k < work->plannedLooks.size() && found < MaxPrefetched; ++k) {
        const qint32 target = work->targets[size_t(work->plannedLooks[k] / 2)];
        if (target > 0 && target != work->targets.back())
            records[found++] = recordSet->FamilyRecord(target);
    }
    for (size_t i = 0; i < found; ++i)
        __builtin_prefetch(records[i]);
    for (size_t i = 0; i < found; ++i)
        __builtin_prefetch(records[i]->PropertyValues().Buffer(), 1);
}

CRecordSetWorkItemStep_PedigreeAnalysis::~CRecordSetWorkItemStep_PedigreeAnalysis()
{
    if (work && spareWork.size() < MaxSpareWork && work->analysis.entries.capacity() <= MaxSpareEntries) {
        try {
            spareWork.reserve(MaxSpareWork);
            spareWork.push_back(std::move(*work));
        } catch (const std::bad_alloc&) {
        }
    }
}

void CRecordSetWorkItemStep_PedigreeAnalysis::DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32,
                                                             ETask, const CRecordSetWorkRequestPtr&, qint64, void*,
                                                             qint64, quint64*)
{
    if (outcome == EPedigreeAnalysisOutcome::Stopped)
        return;
    // Work resolved the layout in its arrays; without them (out of memory) it is resolved here.
    std::optional<CPedigreeValueLayout> resolvedHere;
    if (!work || !work->layout)
        resolvedHere.emplace().Resolve(*state->recordSet);
    const CPedigreeValueLayout& layout = work && work->layout ? *work->layout : *resolvedHere;
    DeliverToFamilies(*state->recordSet, layout);
    if (work)
        CopyToMembers(*state->recordSet, family, work->members, work->individualMembers, work->gathered, layout);
    else
        CopyToMembers(*state->recordSet, family, {}, 0, false, layout);
}

void CRecordSetWorkItemStep_PedigreeAnalysis::DeliverToFamilies(CRecordSet& recordSet,
                                                                const CPedigreeValueLayout& layout)
{
    const CPedigreeValueLayout::CTarget* targets = layout.TargetsOf(RecordTypeFamily);
    CRecordPropertyValues& own = recordSet.FamilyRecord(family)->PropertyValues();
    switch (outcome) {
    case EPedigreeAnalysisOutcome::Stopped:
        return;
    case EPedigreeAnalysisOutcome::NoParents:
        for (int k = 0; k < PedigreeAnalysisCodeCount; ++k) {
            if (targets[k].index >= 0)
                SetZero(own, targets[k].index);
        }
        return;
    case EPedigreeAnalysisOutcome::OutOfMemory:
        for (int k = 0; k < PedigreeAnalysisCodeCount; ++k) {
            if (Awaiting(own, targets[k].index))
                SetPropertyState(own, targets[k].index, PropertyStateError);
        }
        return;
    case EPedigreeAnalysisOutcome::Done:
        break;
    }
    const auto look = [&](size_t i) {
        const qint32 target = work->targets[i] == TargetUnknown ? TargetOf(recordSet, i) : work->targets[i];
        return target == 0 || FillFamily(recordSet, targets, i, target) ? EScanStep::Pass : EScanStep::Stop;
    };
    // The way Work planned, as long as each look finds what it expected: the way is then the same without
    // sweeping the entries again.
    const std::vector<qint32>& planned = work->plannedLooks;
    size_t k = 0;
    EScanStep differing = EScanStep::Pass;
    for (; k < planned.size(); ++k) {
        const EScanStep step = look(size_t(planned[k] / 2));
        if ((step == EScanStep::Pass) != (planned[k] % 2 == 1)) {
            differing = step;
            break;
        }
    }
    if (k == planned.size() && work->planned)
        return;
    // Else the way from the pair once more, up to there with what the looks found, then on by looking.
    std::vector<quint8>& found = work->found;
    found.assign(work->analysis.entries.size(), 0);
    for (size_t j = 0; j < k; ++j)
        found[size_t(planned[j] / 2)] = planned[j] % 2 == 1 ? 1 : 2;
    if (k < planned.size())
        found[size_t(planned[k] / 2)] = differing == EScanStep::Pass ? 1 : 2;
    ScanFromPair(
        work->analysis, work->reach,
        [&](size_t i) {
            return found[i] == 0 ? look(i) : found[i] == 1 ? EScanStep::Pass : EScanStep::Stop;
        },
        [](size_t) {});
}

bool CRecordSetWorkItemStep_PedigreeAnalysis::FillFamily(CRecordSet& recordSet,
                                                         const CPedigreeValueLayout::CTarget* targets, size_t i,
                                                         qint32 target)
{
    const std::vector<CPedigreeWalkEntry>& entries = work->analysis.entries;
    const size_t count = entries.size();
    const CPedigreeWalkEntry& entry = entries[i];
    const bool last = i + 1 == count;
    quint8* buffer = recordSet.FamilyRecord(target)->PropertyValues().Buffer();
    const auto awaiting = [&](int k) { return AwaitingIn(buffer, targets[k].index); };
    bool any = false;
    for (int k = 0; k < PedigreeAnalysisCodeCount && !any; ++k)
        any = awaiting(k);
    if (!any)
        return false;
    const qint32 seen = qMax(entry.deepest - entry.generation, 0);
    const qint32 full = qMax(entry.missingDepth >= 0 ? entry.missingDepth - entry.generation - 1 : seen, 0);
    const qint32 L = limit >= 0 ? limit : seen;
    // The places of L generations, 2^(L+1) - 2, exactly.
    const double places = L >= 1 && L <= 60 ? double((quint64(1) << (L + 1)) - 2) : 0.0;
    const double completeness = places > 0.0 ? double(entry.occurrences) / places : 0.0;
    if (awaiting(0) && !work->analysis.F.empty())
        targets[0].writer->SetFloat(buffer, float(work->analysis.F[i]));
    if (awaiting(1) && !work->analysis.ancestralF.empty())
        targets[1].writer->SetFloat(buffer, float(work->analysis.ancestralF[i]));
    if (awaiting(2))
        targets[2].writer->SetInt32(buffer, seen);
    if (awaiting(3))
        targets[3].writer->SetInt32(buffer, full);
    if (awaiting(4))
        targets[4].writer->SetInt64(buffer, entry.occurrences);
    if (awaiting(5))
        targets[5].writer->SetInt32(buffer, last                                 ? work->analysis.ancestors
                                            : !work->ancestorCounts.empty() && work->ancestorCounts[i] >= 0
                                                ? work->ancestorCounts[i]
                                                : CountWalkAncestors(work->analysis, i, work->marks));
    if (awaiting(6))
        targets[6].writer->SetFloat(buffer, float(completeness));
    return true;
}

CRecordSetWorkItemStep_PedigreeCopy::CRecordSetWorkItemStep_PedigreeCopy(qint32 familyNumber)
    : family(familyNumber)
{
}

void CRecordSetWorkItemStep_PedigreeCopy::Work(CRecordSet* recordSet, const std::atomic<bool>*,
                                               const std::atomic<bool>*, void*, qint64, quint64*)
{
    try {
        layout = std::make_unique<CPedigreeValueLayout>();
        layout->Resolve(*recordSet);
        GatherMembers(*recordSet, family, members, individualMembers);
        gathered = true;
    } catch (const std::bad_alloc&) {
        // The copy under the lock reads the members (and resolves the layout) itself.
        gathered = false;
    }
}

void CRecordSetWorkItemStep_PedigreeCopy::PrefetchForDelivery(const CRecordSet* recordSet) const
{
    const CRecordFamily* record = recordSet->FamilyRecord(family);
    __builtin_prefetch(record->PropertyValues().Buffer(), 1);
    PrefetchMembers(members);
}

void CRecordSetWorkItemStep_PedigreeCopy::DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32, ETask,
                                                         const CRecordSetWorkRequestPtr&, qint64, void*, qint64,
                                                         quint64*)
{
    std::optional<CPedigreeValueLayout> resolvedHere;
    if (!layout)
        resolvedHere.emplace().Resolve(*state->recordSet);
    CopyToMembers(*state->recordSet, family, members, individualMembers, gathered, layout ? *layout : *resolvedHere);
}

void RegisterPedigreeAnalysis()
{
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreatePedigreeAnalysisState, &PedigreeAnalysisSatisfied);
}
