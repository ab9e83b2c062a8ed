#pragma once

#include "PedigreeWalks.h"
#include "PropertyCodeNames.h"
#include "RecordPositionIndex.h"
#include "RecordPropertyValues.h"
#include "RecordSetWorkItemState.h"

#include <memory>
#include <optional>
#include <vector>

class CRecord;

// Task 0x06000000: the pedigree analysis values of a family (inbreeding and ancestral inbreeding within the
// document's generation limit, generations seen and complete, ancestors seen and distinct, completeness),
// written straight into the records: the family's step walks its pedigree once and also fills every
// ancestral family whose pedigree the walk did not cut; individuals and litters copy their family's values.
// Nothing is cached.
class CRecordSetWorkItemState_PedigreeAnalysis : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;
    void ResultsReady(ERecordType, qint32, ETask, const CRecordSetWorkRequestPtr&, qint64, void*, qint64,
                      quint64*) override
    {
    }
};

// The pedigree analysis codes: PedigreeInbreedingCode to CompletenessCode, a group step apart.
constexpr int PedigreeAnalysisCodeCount = int((CompletenessCode - PedigreeInbreedingCode) / PropertyCodeGroupStep) + 1;

// Where the seven values lie in the tables of families, individuals and litters, resolved in Work (the tables are
// structure): the delivery under the lock then only reads and stores values, where looking up each code and
// resolving each value's slot there cost about as much as waiting for the records' memory.
struct CPedigreeValueLayout
{
    struct CTarget
    {
        int index = -1;
        ERecordPropertyType type = PropertyTypeNone;
        std::optional<CRecordPropertyWriter> writer;
    };

    // Allocates nothing, so that a delivery after running out of memory can still resolve one for the error
    // states it copies.
    void Resolve(const CRecordSet& recordSet);
    // The targets of the seven codes in a kind's table: families, individuals or litters.
    const CTarget* TargetsOf(ERecordType type) const
    {
        return targets[type == RecordTypeFamily ? 0 : type == RecordTypeIndividual ? 1 : 2];
    }

    CTarget targets[3][PedigreeAnalysisCodeCount];
};

// A family's walk and its delivery's bookkeeping. Every family's step needs one, hundreds of thousands in a
// row: each thread keeps those its steps gave back, so that their arrays are reused while still in the caches
// instead of being allocated (and for large walks zeroed by the kernel) and written afresh.
struct CPedigreeAnalysisWork
{
    CPedigreeAnalysis analysis;
    // The family each walk entry fills: the pair's own last, 0 for an ancestor without a family or whose
    // pedigree the limit cut, TargetUnknown when not read yet.
    std::vector<qint32> targets;
    // Per entry, how far the delivery's way up the walk got to it (see ScanFromPair), and what the delivery
    // found where it looked before it had to take the way again.
    std::vector<quint8> reach;
    std::vector<quint8> found;
    // The marks of CountWalkAncestors.
    std::vector<qint32> marks;
    // The family's individuals (the first individualMembers) and litters, which the delivery copies its values
    // to; gathered tells whether Work could read them.
    std::vector<const CRecord*> members;
    size_t individualMembers = 0;
    bool gathered = false;
    // Resolved by Work for the delivery; held apart, so that the spare walks' arrays are swapped without copying it.
    std::unique_ptr<CPedigreeValueLayout> layout;
    // The distinct ancestors of the entries whose families Work expects the delivery to fill, counted there; -1
    // not counted.
    std::vector<qint32> ancestorCounts;
    // The way Work expects the delivery to take: the entries it looks at in turn, each twice its index plus 1
    // when it passes; planned tells whether the way was followed to its end.
    std::vector<qint32> plannedLooks;
    bool planned = false;
};

// Which families some walk has taken on to fill, one flag each, shared by the walks of one round of the record
// set's engine (see CRecordSetWorkQueue::RoundShared). Only a hint for Work: the delivery still decides under the
// lock, by the families' awaiting values, which it fills.
class CPedigreeClaims;

class CRecordSetWorkItemStep_PedigreeAnalysis : public CRecordSetWorkItemStep
{
public:
    // Under the engine lock: copies what Work needs; the caller says whether the family awaits F and
    // ancestral F.
    CRecordSetWorkItemStep_PedigreeAnalysis(const CRecordSet& recordSet, qint32 family, bool wantF,
                                            bool wantAncestralF);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;
    void PrefetchForDelivery(const CRecordSet* recordSet) const override;
    // Gives the walk's arrays back to the spare ones of the deleting thread: the engine deletes its steps without
    // the lock, on the thread that ran them.
    ~CRecordSetWorkItemStep_PedigreeAnalysis() override;

private:
    // Follows the delivery's way up the walk in Work (see ScanFromPair), taking the families it will most likely
    // fill (those no other walk took), reading their targets and counting their entries' distinct ancestors,
    // so that the lock is held only to check and write values.
    void PlanDelivery(const CRecordSet& recordSet);
    // The family walk entry i fills, 0 none.
    qint32 TargetOf(const CRecordSet& recordSet, size_t entry) const;
    static constexpr qint32 TargetUnknown = -1;
    // Writes the awaiting values of the pair's family and of the ancestral families the walk covers.
    void DeliverToFamilies(CRecordSet& recordSet, const CPedigreeValueLayout& layout);
    // Writes the awaiting values of the family of walk entry i; false when it awaited none.
    bool FillFamily(CRecordSet& recordSet, const CPedigreeValueLayout::CTarget* targets, size_t i, qint32 target);

    qint32 family = 0;
    qint32 sire = 0;
    qint32 dam = 0;
    qint32 twin = 0;
    qint32 limit = -1;
    bool wantF = false;
    bool wantAncestralF = false;
    EPedigreeAnalysisOutcome outcome = EPedigreeAnalysisOutcome::Stopped;
    // The walk and what the delivery keeps of it, made in Work with the arrays of the thread's spare ones,
    // whose arrays the destructor gives back (see CPedigreeAnalysisWork).
    std::unique_ptr<CPedigreeAnalysisWork> work;
    // Null without an engine or when they could not be allocated: the delivery then counts every family's
    // ancestors itself.
    std::shared_ptr<CPedigreeClaims> claims;
};

// A family that an earlier walk filled: its step only copies its values to its individuals and litters, which
// Work starts loading.
class CRecordSetWorkItemStep_PedigreeCopy : public CRecordSetWorkItemStep
{
public:
    explicit CRecordSetWorkItemStep_PedigreeCopy(qint32 family);
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;
    void PrefetchForDelivery(const CRecordSet* recordSet) const override;

private:
    qint32 family = 0;
    std::vector<const CRecord*> members;
    size_t individualMembers = 0;
    bool gathered = false;
    // Made and resolved by Work (null when it ran out of memory), so that the step made under the lock stays small.
    std::unique_ptr<CPedigreeValueLayout> layout;
};

void RegisterPedigreeAnalysis();
