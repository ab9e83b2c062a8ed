#include "DerivedProperties.h"

#include "ChunkThreads.h"
#include "Inbreeding.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include "CmnDateSpan.h"
#include "CmnSystemMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Records between two looks at the pacer's clock.
constexpr int PollMask = 511;
// Records a thread of a sweep in chunks takes at a time, and the threads at most of such a sweep.
constexpr int ChunkRecords = 16384;
constexpr int MaxSweepThreads = 4;
// Records of a sweep in chunks between two looks at the pacer: a few chunks, for the threads to share.
constexpr int BlockRecords = 4 * ChunkRecords;
// Records ahead whose memory a sweep asks for before it reaches them.
constexpr int PrefetchDistance = 16;
// Records ahead whose entries a sweep asks for when it reads other records through their numbers: the record,
// then the entry, then the record numbered, then what that holds, each a wait for memory of its own.
constexpr int ScatterDistance = 32;

// The threads of a sweep in chunks over count records.
int SweepThreads(int count)
{
    return ChunkThreadCount(count, ChunkRecords, MaxSweepThreads);
}

// Asks for the whole record ahead, far enough for the sweeps that read other records through it.
void PrefetchWholeRecord(const QVector<CRecord*>& records, int i)
{
    if (i + 2 * ScatterDistance < records.size()) {
        const char* record = reinterpret_cast<const char*>(records.at(i + 2 * ScatterDistance));
        __builtin_prefetch(record);
        __builtin_prefetch(record + 64);
        __builtin_prefetch(record + 127);
    }
}

// A earlier than B: by first day, then by last day; both dates non-empty.
bool IsEarlier(const CCmnDate& a, const CCmnDate& b)
{
    return a.FirstDay() < b.FirstDay() || (a.FirstDay() == b.FirstDay() && a.LastDay() < b.LastDay());
}

bool SameDays(const CCmnDate& a, const CCmnDate& b)
{
    return a.FirstDay() == b.FirstDay() && a.LastDay() == b.LastDay();
}

// Asks for a list's first entries ahead: the record holds only where they lie.
void PrefetchList(CRecordNumberList list)
{
    __builtin_prefetch(list.constData());
}

// The first entries of a record's offspring lists, the first (all offspring) or all four.
void PrefetchOffspringLists(const CRecord* record, bool all)
{
    const auto* parented = static_cast<const CRecordWithParents*>(record);
    for (int list = OffspringAll; list <= (all ? OffspringUnknownSex : OffspringAll); ++list)
        PrefetchList(parented->OffspringList(EOffspringList(list)));
}

// Asks for the entry of a record in its kind's vector ahead of the record itself: records reached through a
// number lie scattered, and so do their entries.
void PrefetchEntry(const QVector<CRecord*>& records, qint32 number)
{
    if (number > 0 && number < records.size())
        __builtin_prefetch(records.constData() + number);
}

// Writes one sweep's values into a kind's records, a record at a time: Visit, then one call per code.
class CKindWriter
{
public:
    CKindWriter(CRecordSet& recordSet, ERecordType type) : table(recordSet.PropertyTable(type)) {}

    // The slot of a code the sweep writes (-1: not written: the setters below do nothing).
    int Add(quint32 code)
    {
        writers.emplace_back(table, table.IndexOfCode(code));
        return int(writers.size()) - 1;
    }
    bool Empty() const { return writers.empty(); }
    void Visit(CRecord* newRecord)
    {
        record = newRecord;
        CRecordPropertyValues& values = record->PropertyValues();
        buffer = values.Table() == &table ? values.Buffer() : nullptr;
    }
    void Int32(int slot, qint32 value) const
    {
        Store(slot, [value](const CRecordPropertyWriter& to, quint8* into) { to.SetInt32(into, value); });
    }
    void Float(int slot, float value) const
    {
        Store(slot, [value](const CRecordPropertyWriter& to, quint8* into) { to.SetFloat(into, value); });
    }
    // An age; no span: state 0.
    void Age(int slot, CCmnDateSpan age) const
    {
        Store(slot, [age](const CRecordPropertyWriter& to, quint8* into) {
            if (age.Word() != CCmnDateSpan::kNoSpan)
                to.SetAge(into, CCmnDateSpan(age.Word()));
            else
                to.SetState(into, PropertyStateNone);
        });
    }
    void State(int slot, ERecordPropertyState state) const
    {
        Store(slot, [state](const CRecordPropertyWriter& to, quint8* into) { to.SetState(into, state); });
    }
    void Error(int slot) const { State(slot, PropertyStateError); }
    // Every slot in error.
    void Fail() const
    {
        for (int slot = 0; slot < int(writers.size()); ++slot)
            Error(slot);
    }

private:
    // Into the record's buffer when its values are bound to the kind's table, else through a writer of their
    // own table.
    template <typename StoreCall>
    void Store(int slot, const StoreCall& store) const
    {
        if (slot < 0)
            return;
        const CRecordPropertyWriter& writer = writers[size_t(slot)];
        if (writer.Index() < 0)
            return;
        if (buffer) {
            store(writer, buffer);
            return;
        }
        CRecordPropertyValues& values = record->PropertyValues();
        if (values.Table() && values.Buffer())
            store(CRecordPropertyWriter(*values.Table(), writer.Index()), values.Buffer());
    }

    const CRecordPropertyTable& table;
    std::vector<CRecordPropertyWriter> writers;
    CRecord* record = nullptr;
    quint8* buffer = nullptr;
};

// The rows are computed in five sweeps, each computing and writing every value of its kind in one visit to
// each record, so that the batch holds only a few narrow arrays at a time (the pass's peak memory counts
// each one) instead of whole columns: individuals first (inbreeding, generation numbers, counts, their own
// ages), then litters and families (which read the individuals' generation numbers and, for the litters,
// the families' inbreeding), then individuals again (what needs every individual's birth or offspring
// count, and the matings counted in the sweeps over families and litters), then the litters' parents' ages
// from the individuals' births gathered for the sweep before.
enum ESweep { SweepIndividuals, SweepLitters, SweepFamilies, SweepIndividualsAgain, SweepLitterAges, SweepNone };

ESweep SweepOf(ERecordType type, quint32 code)
{
    const bool individual = type == RecordTypeIndividual;
    const bool offspringCount = code >= OffspringCountCode && code <= UnknownSexOffspringCountCode;
    const bool generation = code == GenerationMaxCode || code == GenerationAvgCode;
    const bool birthAge = code == GenerationalAgeCode || code == SireAgeAtBirthCode || code == DamAgeAtBirthCode;
    const bool inbreeding = code == InbreedingCode || code == AncestralInbreedingCode;
    // Each code is computed for the kinds that carry it.
    const bool carried = offspringCount || generation
        ? individual || type == RecordTypeFamily || type == RecordTypeLitter
        : birthAge || inbreeding ? individual || type == RecordTypeLitter
        : code == LitterCountCode ? individual || type == RecordTypeFamily
        : code == FamilyCountCode || (code >= AgeAtDeathCode && code <= AgeAtLastOffspringCode)
            || (code >= SiblingCountCode && code <= MaternalSiblingCountCode)
        ? individual
        : false;
    if (!carried)
        return SweepNone;
    if (type == RecordTypeLitter)
        return birthAge ? SweepLitterAges : SweepLitters;
    if (type == RecordTypeFamily)
        return SweepFamilies;
    const bool first = inbreeding || generation || code == AgeAtDeathCode || code == AgeIfLivingCode || offspringCount;
    return first ? SweepIndividuals : SweepIndividualsAgain;
}

// The age of a parent born at birth at a record's date: empty unless both are known and the parent born earlier.
CCmnDateSpan ParentAge(const CCmnDate& birth, const CCmnDate& date)
{
    if (date.IsValid() && birth.IsValid() && IsEarlier(birth, date))
        return CCmnDate::PeriodBetween(birth, date);
    return CCmnDateSpan();
}

class CDerivedBatch
{
public:
    CDerivedBatch(CRecordSet& recordSet, CWorkProgressPacer& pacer, WorkBufferArena* arena, CDerivedInbreeding* ahead)
        : recordSet(recordSet), pacer(pacer), arena(arena), ahead(ahead), n(recordSet.IndividualCount())
    {
    }

    CDerivedPropertiesResult Run(const QVector<CDerivedPropertyRow>& rows, const std::function<void(int)>& beforeRow);

private:
    // The row's position in the batch, -1 when the batch does not compute it.
    int RowOf(ERecordType type, quint32 code) const
    {
        for (int k = 0; k < active.size(); ++k) {
            if (active.at(k).type == type && active.at(k).code == code)
                return position.at(k);
        }
        return -1;
    }
    bool Computes(ERecordType type, quint32 code) const { return RowOf(type, code) >= 0; }
    // Whether the individuals' row of a code comes before the row of the kind: its values are then this batch's.
    bool ComputedBefore(quint32 individualCode, ERecordType type, quint32 code) const
    {
        const int from = RowOf(RecordTypeIndividual, individualCode);
        return from >= 0 && from < RowOf(type, code);
    }
    // Sets an array to size copies of the value a slice at a time, polling between the slices: filling
    // megabytes of fresh memory at once keeps the GUI waiting by itself.
    template <typename T>
    void Fill(std::vector<T>& array, size_t size, const T& value = T())
    {
        constexpr size_t Slice = size_t(1) << 18;
        array.clear();
        array.reserve(size);
        while (array.size() < size) {
            array.resize(std::min(size, array.size() + Slice), value);
            pacer.Poll(0);
        }
    }
    template <typename T>
    static void Release(std::vector<T>& array)
    {
        std::vector<T>().swap(array);
    }
    // Polls every so many records; false once the pass is stopped.
    bool Poll(int record)
    {
        return (record & PollMask) != 1 || pacer.Poll(record - 1);
    }
    // Calls the sweep's rows, then says whether it computes (false: stopped before it).
    bool BeginSweep(ESweep sweep, int count);
    // The family of a record's parents: its own family number when that family has those parents.
    qint32 FamilyOfParents(qint32 family, qint32 sire, qint32 dam) const;
    // A parent's generation number (average or maximum) for a record of the kind: this batch's when it
    // computed the individuals' values (of individuals, only of those before), else the stored one.
    float ParentGeneration(qint32 parent, bool average, bool computed, int record, bool ownKind) const;
    // Asks for the parents' generation numbers of a record ahead: parents lie anywhere in the arrays.
    void PrefetchParentGenerations(const CRecord* ahead) const
    {
        const auto* record = static_cast<const CRecordWithParents*>(ahead);
        for (qint32 parent : {record->SireNumber(), record->DamNumber()}) {
            if (parent <= 0 || parent > n)
                continue;
            if (!generationMax.empty())
                __builtin_prefetch(&generationMax[size_t(parent)]);
            if (!generationAverage.empty())
                __builtin_prefetch(&generationAverage[size_t(parent)]);
        }
    }

    // Every individual's birth, with offspring also its offspring count, for the sweeps after.
    void GatherBirths(bool offspring);

    void Individuals();
    void Litters();
    void Families();
    void IndividualsAgain();
    void LitterAges();

    CRecordSet& recordSet;
    CWorkProgressPacer& pacer;
    WorkBufferArena* arena;
    CDerivedInbreeding* ahead;
    const int n;
    const std::function<void(int)>* beforeRow = nullptr;
    // The rows the batch computes, with their positions among the rows given, and each row's sweep.
    QVector<CDerivedPropertyRow> active;
    QVector<int> position;
    QVector<ESweep> sweepOf;
    bool stopped = false;
    // The individuals' generation numbers of this batch, for their offspring and for families and litters.
    std::vector<qint32> generationMax;
    std::vector<float> generationAverage;
    // Counted in the sweeps over litters and families: per family its litters; per individual the litters
    // and the families in which it is sire or dam.
    std::vector<qint32> littersOfFamily;
    std::vector<qint32> littersOfParent;
    std::vector<qint32> familiesOfParent;
    // Every individual's birth, for the ages of the second sweep over individuals and of the litters, and its
    // offspring count, for the sibling counts: read together for a parent.
    struct CBirthAndOffspring
    {
        CCmnDate birth;
        qint32 offspring = 0;
    };
    std::vector<CBirthAndOffspring> births;
    const CCmnDate today = CCmnDate::CurrentDate();
    QVector<CDerivedPropertyRow> alsoWritten;
    EDerivedInbreedingOutcome inbreeding = EDerivedInbreedingOutcome::Done;
};

bool CDerivedBatch::BeginSweep(ESweep sweep, int count)
{
    for (int k = 0; k < active.size(); ++k) {
        if (sweepOf.at(k) == sweep && *beforeRow)
            (*beforeRow)(position.at(k));
    }
    pacer.Begin(count);
    stopped = stopped || pacer.Stopped();
    return !stopped;
}

qint32 CDerivedBatch::FamilyOfParents(qint32 family, qint32 sire, qint32 dam) const
{
    if (family > 0 && family <= recordSet.FamilyCount()) {
        const CRecordFamily* record = recordSet.FamilyRecord(family);
        if (record->SireNumber() == sire && record->DamNumber() == dam)
            return family;
    }
    return recordSet.FindFamilyOfParents(sire, dam);
}

float CDerivedBatch::ParentGeneration(qint32 parent, bool average, bool computed, int record, bool ownKind) const
{
    if (parent <= 0 || parent > n)
        return 0.0f;
    if (computed && (!ownKind || parent < record))
        return average ? generationAverage[size_t(parent)] : float(generationMax[size_t(parent)]);
    const int index = recordSet.IndividualPropertyTable().IndexOfCode(average ? GenerationAvgCode : GenerationMaxCode);
    if (index < 0)
        return 0.0f;
    const CRecordPropertyValues& values = recordSet.IndividualRecord(parent)->PropertyValues();
    if (average)
        return GetPropertyFloat(values, index);
    return GetPropertyState(values, index) == PropertyStatePresent ? float(GetPropertyInt32(values, index)) : 0.0f;
}

void CDerivedBatch::GatherBirths(bool offspring)
{
    Fill(births, size_t(n) + 1);
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    CChunkThreads chunks(n, ChunkRecords);
    const auto gather = [&](int, int first, int last, CWorkProgressPacer* poller) {
        for (int i = first; i <= last; ++i) {
            if (poller && (i & PollMask) == 0)
                poller->Poll(0);
            PrefetchRecordsAhead(records, i, false, true);
            if (offspring && i + PrefetchDistance <= n)
                PrefetchOffspringLists(records.at(i + PrefetchDistance), false);
            const auto* individual = static_cast<const CRecordIndividual*>(records.at(i));
            births[size_t(i)].birth = individual->DateOfBirth();
            if (offspring)
                births[size_t(i)].offspring = individual->OffspringList(OffspringAll).size();
        }
    };
    if (!chunks.Run(SweepThreads(n), &pacer, gather))
        throw std::bad_alloc();
}

void CDerivedBatch::Individuals()
{
    CKindWriter out(recordSet, RecordTypeIndividual);
    const auto slot = [&](quint32 code) { return Computes(RecordTypeIndividual, code) ? out.Add(code) : -1; };
    const int inbreedingSlot = slot(InbreedingCode);
    const int ancestralSlot = slot(AncestralInbreedingCode);
    const int maxSlot = slot(GenerationMaxCode);
    const int averageSlot = slot(GenerationAvgCode);
    const int deathSlot = slot(AgeAtDeathCode);
    const int livingSlot = slot(AgeIfLivingCode);
    int countSlots[4];
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
        countSlots[list] = slot(OffspringCountCode + (quint32(list) << 16));
    if (out.Empty())
        return;
    // The inbreeding, computed ahead of the batch or here; none when stopped before.
    CDerivedInbreeding own;
    CDerivedInbreeding* F = nullptr;
    if (BeginSweep(SweepIndividuals, n) && inbreedingSlot >= 0) {
        F = ahead && ahead->computed ? ahead : &own;
        if (!F->computed)
            *F = ComputeDerivedInbreeding(recordSet, pacer, arena);
        inbreeding = F->outcome;
        stopped = F->outcome == EDerivedInbreedingOutcome::Stopped;
        // Kept in double for the analyses of pedigrees closed under parents (8 bytes per individual). The values
        // the pedigree walks made from the old one, which hold it, go with it.
        recordSet.FullDepthInbreeding() = QVector<double>();
        recordSet.SetWholePedigrees(nullptr);
        pacer.Begin(n);
    }
    const auto inbreedingAt = [&](int i) {
        return F && i < F->F.size() ? F->F.at(i) : std::numeric_limits<double>::quiet_NaN();
    };
    // The parents' inbreeding for the ancestral one: this batch's when it computes it first, else the stored
    // value and state.
    const bool inbreedingFirst = ComputedBefore(InbreedingCode, RecordTypeIndividual, AncestralInbreedingCode);
    const int inbreedingIndex = recordSet.IndividualPropertyTable().IndexOfCode(InbreedingCode);
    std::vector<double> A;
    std::vector<bool> ancestralFailed;
    if (ancestralSlot >= 0) {
        Fill(A, size_t(n) + 1, 0.0);
        ancestralFailed.assign(size_t(n) + 1, false);
    }
    if (maxSlot >= 0)
        Fill(generationMax, size_t(n) + 1, 0);
    if (averageSlot >= 0)
        Fill(generationAverage, size_t(n) + 1, 0.0f);
    // The individuals' inbreeding goes into their families too: every member of a family has its parents.
    // Families take their members' values, in member order, so that the last member's stands.
    CKindWriter families(recordSet, RecordTypeFamily);
    const CRecordPropertyTable& familyTable = recordSet.FamilyPropertyTable();
    const int familyInbreeding =
        inbreedingSlot >= 0 && familyTable.HasCode(InbreedingCode) ? families.Add(InbreedingCode) : -1;
    const int familyAncestral =
        ancestralSlot >= 0 && familyTable.HasCode(AncestralInbreedingCode) ? families.Add(AncestralInbreedingCode) : -1;
    const int familyCount = recordSet.FamilyCount();
    std::vector<bool> reached;
    int reachedCount = 0;
    if (!families.Empty())
        reached.assign(size_t(familyCount) + 1, false);
    // Litter mates follow one another and share their birth: their age today is worked out once.
    CCmnDate agedBirth;
    CCmnDateSpan agedToday;
    const auto livingAge = [&](const CCmnDate& birth) {
        if (!(birth == agedBirth) || !agedBirth.IsValid()) {
            agedBirth = birth;
            agedToday = CCmnDate::PeriodBetween(birth, today);
        }
        return agedToday;
    };
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    for (int i = 1; i <= n; ++i) {
        if (!Poll(i))
            stopped = true;
        PrefetchRecordsAhead(records, i, true, true);
        if (i + PrefetchDistance <= n) {
            const CRecord* ahead = records.at(i + PrefetchDistance);
            if (countSlots[0] >= 0)
                PrefetchOffspringLists(ahead, true);
            PrefetchParentGenerations(ahead);
            if (ancestralSlot >= 0) {
                const auto* parented = static_cast<const CRecordWithParents*>(ahead);
                for (qint32 parent : {parented->SireNumber(), parented->DamNumber()}) {
                    if (parent > 0 && parent <= n)
                        __builtin_prefetch(&A[size_t(parent)]);
                }
            }
        }
        auto* individual = static_cast<CRecordIndividual*>(records.at(i));
        out.Visit(individual);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        // Computed before any stop, so written even after one.
        const double Fi = inbreedingAt(i);
        if (inbreedingSlot >= 0) {
            if (!std::isnan(Fi))
                out.Float(inbreedingSlot, float(Fi));
            else
                out.Error(inbreedingSlot);
        }
        if (stopped) {
            for (int s : {ancestralSlot, maxSlot, averageSlot, deathSlot, livingSlot, countSlots[0], countSlots[1],
                          countSlots[2], countSlots[3]})
                out.Error(s);
            if (ancestralSlot >= 0)
                ancestralFailed[size_t(i)] = true;
        } else {
            if (ancestralSlot >= 0) {
                bool bad = false;
                double sum = 0.0;
                for (qint32 parent : {sire, dam}) {
                    if (parent <= 0 || parent >= i)
                        continue; // unknown, or not yet visited: counts as 0
                    bool parentFailed = ancestralFailed[size_t(parent)];
                    double Fp = 0.0;
                    if (inbreedingFirst) {
                        const double value = inbreedingAt(parent);
                        parentFailed = parentFailed || std::isnan(value);
                        Fp = std::isnan(value) ? 0.0 : double(float(value));
                    } else if (inbreedingIndex >= 0) {
                        const CRecordPropertyValues& values = recordSet.IndividualRecord(parent)->PropertyValues();
                        parentFailed = parentFailed || GetPropertyState(values, inbreedingIndex) == PropertyStateError;
                        Fp = double(GetPropertyFloat(values, inbreedingIndex));
                    }
                    bad = bad || parentFailed;
                    sum += (1.0 - A[size_t(parent)]) * Fp + A[size_t(parent)];
                }
                A[size_t(i)] = 0.5 * sum;
                ancestralFailed[size_t(i)] = bad;
                if (bad)
                    out.Error(ancestralSlot);
                else
                    out.Float(ancestralSlot, float(A[size_t(i)]));
            }
            if (maxSlot >= 0) {
                const float s = ParentGeneration(sire, false, true, i, true);
                const float d = ParentGeneration(dam, false, true, i, true);
                generationMax[size_t(i)] = qint32(qMax(s, d)) + 1;
                out.Int32(maxSlot, generationMax[size_t(i)]);
            }
            if (averageSlot >= 0) {
                const float s = ParentGeneration(sire, true, true, i, true);
                const float d = ParentGeneration(dam, true, true, i, true);
                generationAverage[size_t(i)] = float((s + d) * 0.5 + 1.0);
                out.Float(averageSlot, generationAverage[size_t(i)]);
            }
            if (deathSlot >= 0)
                out.Age(deathSlot, CCmnDate::PeriodBetween(individual->DateOfBirth(), individual->DateOfDeath()));
            if (livingSlot >= 0)
                out.Age(livingSlot, individual->IsDead() ? CCmnDateSpan() : livingAge(individual->DateOfBirth()));
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
                out.Int32(countSlots[list], individual->OffspringList(EOffspringList(list)).size());
        }
        if (families.Empty())
            continue;
        // Families lie scattered in the members' order: each write would wait for memory.
        if (i + PrefetchDistance <= n) {
            const qint32 ahead = static_cast<const CRecordIndividual*>(records.at(i + PrefetchDistance))->FamilyNumber();
            if (ahead > 0 && ahead <= familyCount)
                __builtin_prefetch(recordSet.FamilyRecord(ahead));
        }
        if (i + PrefetchDistance / 2 <= n) {
            const qint32 ahead = static_cast<const CRecordIndividual*>(records.at(i + PrefetchDistance / 2))->FamilyNumber();
            if (ahead > 0 && ahead <= familyCount)
                __builtin_prefetch(recordSet.FamilyRecord(ahead)->PropertyValues().Buffer(), 1);
        }
        const qint32 family = individual->FamilyNumber();
        if (family <= 0 || family > familyCount)
            continue;
        CRecordFamily* record = recordSet.FamilyRecord(family);
        families.Visit(record);
        if (familyInbreeding >= 0) {
            if (!std::isnan(Fi))
                families.Float(familyInbreeding, float(Fi));
            else
                families.Error(familyInbreeding);
        }
        if (familyAncestral >= 0) {
            if (ancestralFailed[size_t(i)])
                families.Error(familyAncestral);
            else
                families.Float(familyAncestral, float(A[size_t(i)]));
        }
        if (record->PropertyValues().Table() == &recordSet.FamilyPropertyTable() && !reached[size_t(family)]) {
            reached[size_t(family)] = true;
            ++reachedCount;
        }
    }
    if (!families.Empty() && reachedCount == familyCount) {
        for (quint32 code : {InbreedingCode, AncestralInbreedingCode}) {
            if ((code == InbreedingCode ? familyInbreeding : familyAncestral) >= 0)
                alsoWritten.append(CDerivedPropertyRow{RecordTypeFamily, code});
        }
    }
    if (F && F->outcome == EDerivedInbreedingOutcome::Done)
        recordSet.FullDepthInbreeding() = std::move(F->F);
    if (F)
        *F = CDerivedInbreeding();
}

void CDerivedBatch::Litters()
{
    const int count = recordSet.LitterCount();
    CKindWriter out(recordSet, RecordTypeLitter);
    const auto slot = [&](quint32 code) { return Computes(RecordTypeLitter, code) ? out.Add(code) : -1; };
    const int maxSlot = slot(GenerationMaxCode);
    const int averageSlot = slot(GenerationAvgCode);
    int countSlots[4];
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
        countSlots[list] = slot(OffspringCountCode + (quint32(list) << 16));
    const int inbreedingSlot = slot(InbreedingCode);
    const int ancestralSlot = slot(AncestralInbreedingCode);
    const bool perFamily = Computes(RecordTypeFamily, LitterCountCode);
    const bool perParent = Computes(RecordTypeIndividual, LitterCountCode);
    if (out.Empty() && !perFamily && !perParent)
        return;
    if (!BeginSweep(SweepLitters, count) && out.Empty())
        return;
    const bool maxComputed = ComputedBefore(GenerationMaxCode, RecordTypeLitter, GenerationMaxCode);
    const bool averageComputed = ComputedBefore(GenerationAvgCode, RecordTypeLitter, GenerationAvgCode);
    // Litter copies of the family values, which the individuals' sweep wrote: the family's value, or its
    // state when it has none to give; no family: 0.
    const int familyIndexes[2] = {recordSet.FamilyPropertyTable().IndexOfCode(InbreedingCode),
                                  recordSet.FamilyPropertyTable().IndexOfCode(AncestralInbreedingCode)};
    const bool copies = inbreedingSlot >= 0 || ancestralSlot >= 0;
    if (perFamily && !stopped)
        Fill(littersOfFamily, size_t(recordSet.FamilyCount()) + 1, 0);
    if (perParent && !stopped)
        Fill(littersOfParent, size_t(n) + 1, 0);
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeLitter);
    const QVector<CRecord*>& familyRecords = recordSet.RecordVector(RecordTypeFamily);
    for (int i = 1; i <= count; ++i) {
        if (!Poll(i))
            stopped = true;
        PrefetchRecordsAhead(records, i, true, true);
        PrefetchWholeRecord(records, i);
        auto* litter = static_cast<CRecordLitter*>(records.at(i));
        out.Visit(litter);
        if (stopped) {
            out.Fail();
            continue;
        }
        const qint32 sire = litter->SireNumber();
        const qint32 dam = litter->DamNumber();
        // The lists, the parents' records (their births) and the family's record and values lie scattered:
        // asked for ahead.
        if (i + 3 * ScatterDistance / 2 <= count) {
            const auto* ahead = static_cast<const CRecordLitter*>(records.at(i + 3 * ScatterDistance / 2));
            if (copies || perFamily)
                PrefetchEntry(familyRecords, ahead->FamilyNumber());
        }
        if (i + ScatterDistance <= count) {
            const auto* ahead = static_cast<const CRecordLitter*>(records.at(i + ScatterDistance));
            PrefetchOffspringLists(ahead, true);
            PrefetchParentGenerations(ahead);
            for (qint32 parent : {ahead->SireNumber(), ahead->DamNumber()}) {
                if (parent <= 0 || parent > n)
                    continue;
                if (!littersOfParent.empty())
                    __builtin_prefetch(&littersOfParent[size_t(parent)], 1);
            }
            const qint32 family = ahead->FamilyNumber();
            if ((copies || perFamily) && family > 0 && family <= recordSet.FamilyCount())
                __builtin_prefetch(familyRecords.at(family));
        }
        if (i + ScatterDistance / 2 <= count) {
            const qint32 family = static_cast<const CRecordLitter*>(records.at(i + ScatterDistance / 2))->FamilyNumber();
            if (copies && family > 0 && family <= recordSet.FamilyCount())
                __builtin_prefetch(familyRecords.at(family)->PropertyValues().Buffer());
        }
        if (maxSlot >= 0)
            out.Int32(maxSlot, qint32(qMax(ParentGeneration(sire, false, maxComputed, i, false),
                                           ParentGeneration(dam, false, maxComputed, i, false))) + 1);
        if (averageSlot >= 0) {
            const float s = ParentGeneration(sire, true, averageComputed, i, false);
            const float d = ParentGeneration(dam, true, averageComputed, i, false);
            out.Float(averageSlot, float((s + d) * 0.5 + 1.0));
        }
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
            out.Int32(countSlots[list], litter->OffspringList(EOffspringList(list)).size());
        qint32 family = -1;
        if (copies || perFamily)
            family = FamilyOfParents(litter->FamilyNumber(), sire, dam);
        if (copies) {
            const CRecordPropertyValues* source =
                family > 0 && family <= recordSet.FamilyCount() ? &recordSet.FamilyRecord(family)->PropertyValues() : nullptr;
            for (int k = 0; k < 2; ++k) {
                const int to = k == 0 ? inbreedingSlot : ancestralSlot;
                if (to < 0)
                    continue;
                const int from = familyIndexes[k];
                const ERecordPropertyState state = from >= 0 && source ? GetPropertyState(*source, from) : PropertyStatePresent;
                if (state == PropertyStatePresent || state == PropertyStateNone)
                    out.Float(to, from >= 0 && source ? GetPropertyFloat(*source, from) : 0.0f);
                else
                    out.State(to, state);
            }
        }
        if (perFamily && family > 0 && family <= recordSet.FamilyCount())
            ++littersOfFamily[size_t(family)];
        if (perParent) {
            for (qint32 parent : {sire, dam}) {
                if (parent > 0 && parent <= n)
                    ++littersOfParent[size_t(parent)];
            }
        }
    }
}

void CDerivedBatch::Families()
{
    const int count = recordSet.FamilyCount();
    CKindWriter out(recordSet, RecordTypeFamily);
    const auto slot = [&](quint32 code) { return Computes(RecordTypeFamily, code) ? out.Add(code) : -1; };
    const int maxSlot = slot(GenerationMaxCode);
    const int averageSlot = slot(GenerationAvgCode);
    int countSlots[4];
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
        countSlots[list] = slot(OffspringCountCode + (quint32(list) << 16));
    const int littersSlot = slot(LitterCountCode);
    const bool perParent = Computes(RecordTypeIndividual, FamilyCountCode);
    if (out.Empty() && !perParent)
        return;
    if (!BeginSweep(SweepFamilies, count) && out.Empty())
        return;
    const bool maxComputed = ComputedBefore(GenerationMaxCode, RecordTypeFamily, GenerationMaxCode);
    const bool averageComputed = ComputedBefore(GenerationAvgCode, RecordTypeFamily, GenerationAvgCode);
    if (perParent && !stopped)
        Fill(familiesOfParent, size_t(n) + 1, 0);
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeFamily);
    for (int i = 1; i <= count; ++i) {
        if (!Poll(i))
            stopped = true;
        PrefetchRecordsAhead(records, i, true, true);
        if (i + PrefetchDistance <= count) {
            const auto* ahead = static_cast<const CRecordFamily*>(records.at(i + PrefetchDistance));
            PrefetchOffspringLists(ahead, true);
            PrefetchParentGenerations(ahead);
            for (qint32 parent : {ahead->SireNumber(), ahead->DamNumber()}) {
                if (!familiesOfParent.empty() && parent > 0 && parent <= n)
                    __builtin_prefetch(&familiesOfParent[size_t(parent)], 1);
            }
        }
        auto* family = static_cast<CRecordFamily*>(records.at(i));
        out.Visit(family);
        if (stopped) {
            out.Fail();
            continue;
        }
        const qint32 sire = family->SireNumber();
        const qint32 dam = family->DamNumber();
        if (maxSlot >= 0)
            out.Int32(maxSlot, qint32(qMax(ParentGeneration(sire, false, maxComputed, i, false),
                                           ParentGeneration(dam, false, maxComputed, i, false))) + 1);
        if (averageSlot >= 0) {
            const float s = ParentGeneration(sire, true, averageComputed, i, false);
            const float d = ParentGeneration(dam, true, averageComputed, i, false);
            out.Float(averageSlot, float((s + d) * 0.5 + 1.0));
        }
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
            out.Int32(countSlots[list], family->OffspringList(EOffspringList(list)).size());
        if (littersSlot >= 0)
            out.Int32(littersSlot, littersOfFamily.empty() ? 0 : littersOfFamily[size_t(i)]);
        if (perParent) {
            for (qint32 parent : {sire, dam}) {
                if (parent > 0 && parent <= n)
                    ++familiesOfParent[size_t(parent)];
            }
        }
    }
}

void CDerivedBatch::IndividualsAgain()
{
    CKindWriter writer(recordSet, RecordTypeIndividual);
    const auto slot = [&](quint32 code) { return Computes(RecordTypeIndividual, code) ? writer.Add(code) : -1; };
    const int generationalSlot = slot(GenerationalAgeCode);
    const int sireAgeSlot = slot(SireAgeAtBirthCode);
    const int damAgeSlot = slot(DamAgeAtBirthCode);
    const int firstOffspringSlot = slot(AgeAtFirstOffspringCode);
    const int lastOffspringSlot = slot(AgeAtLastOffspringCode);
    int siblingSlots[6];
    for (int k = 0; k < 6; ++k)
        siblingSlots[k] = slot(SiblingCountCode + quint32(k));
    const int familiesSlot = slot(FamilyCountCode);
    const int littersSlot = slot(LitterCountCode);
    if (writer.Empty() || !BeginSweep(SweepIndividualsAgain, n)) {
        // Nothing computed from here on: in error, never left awaiting.
        for (int i = 1; i <= n && !writer.Empty(); ++i) {
            Poll(i);
            writer.Visit(recordSet.IndividualRecord(i));
            writer.Fail();
        }
        return;
    }
    const bool ages = generationalSlot >= 0 || sireAgeSlot >= 0 || damAgeSlot >= 0;
    const bool offspringAges = firstOffspringSlot >= 0 || lastOffspringSlot >= 0;
    const bool siblings = std::any_of(std::begin(siblingSlots), std::end(siblingSlots), [](int s) { return s >= 0; });
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    // Every individual's birth and offspring count, gathered first: offspring and parents come from anywhere.
    // The births serve the litters' ages after.
    const bool litterAges = Computes(RecordTypeLitter, GenerationalAgeCode)
        || Computes(RecordTypeLitter, SireAgeAtBirthCode) || Computes(RecordTypeLitter, DamAgeAtBirthCode);
    if (ages || offspringAges || litterAges || siblings)
        GatherBirths(siblings);
    const bool litters = recordSet.HasLitters();
    // What a visit reads besides the record lies scattered: the records of the family and the litter, then
    // their lists' headers and the offspring's births are asked for ahead.
    const QVector<CRecord*>& familyRecords = recordSet.RecordVector(RecordTypeFamily);
    const QVector<CRecord*>& litterRecords = recordSet.RecordVector(RecordTypeLitter);
    const auto prefetchEntries = [&](const CRecordIndividual* ahead) {
        for (qint32 parent : {ahead->SireNumber(), ahead->DamNumber()}) {
            if (parent <= 0 || parent > n)
                continue;
            if (ages || siblings)
                __builtin_prefetch(&births[size_t(parent)]);
        }
        if (siblings) {
            PrefetchEntry(familyRecords, ahead->FamilyNumber());
            if (siblingSlots[2] >= 0)
                PrefetchEntry(litterRecords, ahead->LitterNumber());
        }
    };
    const auto prefetchRecords = [&](const CRecordIndividual* ahead) {
        if (siblings) {
            const qint32 family = ahead->FamilyNumber();
            if (family > 0 && family <= recordSet.FamilyCount())
                __builtin_prefetch(reinterpret_cast<const char*>(recordSet.FamilyRecord(family)) + 32);
            const qint32 litter = ahead->LitterNumber();
            if (siblingSlots[2] >= 0 && litter > 0 && litter <= recordSet.LitterCount())
                __builtin_prefetch(reinterpret_cast<const char*>(recordSet.LitterRecord(litter)) + 32);
        }
        if (offspringAges)
            PrefetchOffspringLists(ahead, false);
    };
    const auto prefetchLists = [&](const CRecordIndividual* ahead) {
        if (siblings) {
            const qint32 family = ahead->FamilyNumber();
            if (family > 0 && family <= recordSet.FamilyCount())
                PrefetchOffspringLists(recordSet.FamilyRecord(family), false);
            const qint32 litter = ahead->LitterNumber();
            if (siblingSlots[2] >= 0 && litter > 0 && litter <= recordSet.LitterCount())
                PrefetchOffspringLists(recordSet.LitterRecord(litter), false);
        }
        if (offspringAges) {
            for (qint32 child : ahead->OffspringList(OffspringAll)) {
                if (child > 0 && child <= n)
                    __builtin_prefetch(&births[size_t(child)]);
            }
        }
    };
    // What the individual before had.
    struct CBefore
    {
        qint32 sire = -1;
        qint32 dam = -1;
        CCmnDate birth;
        bool ages = false;
        CCmnDateSpan sireAge;
        CCmnDateSpan damAge;
        bool siblings = false;
        qint32 family = 0;
        qint32 litter = 0;
        int siblingCounts[6] = {};
    };
    // In chunks on a few threads: each record's values are computed from what the sweeps before gathered, and
    // written into that record alone. Events are processed between blocks of a few chunks only, never while the
    // helpers write into records that views may read then.
    bool blockStopped = false;
    int base = 0;
    const auto visit = [&](int, int first, int last, CWorkProgressPacer*) {
        CKindWriter out = writer;
        CBefore before;
        for (int i = base + first; i <= base + last; ++i) {
            PrefetchRecordsAhead(records, i, true, true);
            PrefetchWholeRecord(records, i);
            if (i + 3 * ScatterDistance / 2 <= n)
                prefetchEntries(static_cast<const CRecordIndividual*>(records.at(i + 3 * ScatterDistance / 2)));
            if (i + ScatterDistance <= n)
                prefetchRecords(static_cast<const CRecordIndividual*>(records.at(i + ScatterDistance)));
            if (i + ScatterDistance / 2 <= n)
                prefetchLists(static_cast<const CRecordIndividual*>(records.at(i + ScatterDistance / 2)));
            auto* individual = static_cast<CRecordIndividual*>(records.at(i));
            out.Visit(individual);
            if (blockStopped) {
                out.Fail();
                continue;
            }
            const qint32 sire = individual->SireNumber();
            const qint32 dam = individual->DamNumber();
            const CCmnDate& birth = individual->DateOfBirth();
            // Litter mates follow one another and share their parents and birth, so their parents' ages and their
            // sibling counts: those of the individual before are taken again when it has the same.
            if (sire != before.sire || dam != before.dam || !(birth == before.birth)) {
                before = CBefore();
                before.sire = sire;
                before.dam = dam;
                before.birth = birth;
            }
            if (ages) {
                if (!before.ages) {
                    const auto parentAge = [&](qint32 parent) {
                        return parent > 0 && parent <= n ? ParentAge(births[size_t(parent)].birth, birth) : CCmnDateSpan();
                    };
                    before.sireAge = parentAge(sire);
                    before.damAge = parentAge(dam);
                    before.ages = true;
                }
                out.Age(generationalSlot, sire && dam ? CCmnDateSpan::Midpoint(before.sireAge, before.damAge) : CCmnDateSpan());
                out.Age(sireAgeSlot, before.sireAge);
                out.Age(damAgeSlot, before.damAge);
            }
            if (offspringAges) {
                // The earliest and the latest birth among the offspring born after the individual.
                CCmnDate earliest;
                CCmnDate latest;
                if (birth.IsValid()) {
                    for (qint32 child : individual->OffspringList(OffspringAll)) {
                        if (child <= 0 || child > n)
                            continue;
                        const CCmnDate& date = births[size_t(child)].birth;
                        if (!date.IsValid() || !IsEarlier(birth, date))
                            continue;
                        if (!earliest.IsValid() || IsEarlier(date, earliest))
                            earliest = date;
                        if (!latest.IsValid() || IsEarlier(latest, date))
                            latest = date;
                    }
                }
                out.Age(firstOffspringSlot, earliest.IsValid() ? CCmnDate::PeriodBetween(births[size_t(i)].birth, earliest) : CCmnDateSpan());
                out.Age(lastOffspringSlot, latest.IsValid() ? CCmnDate::PeriodBetween(births[size_t(i)].birth, latest) : CCmnDateSpan());
            }
            if (siblings && before.siblings && individual->FamilyNumber() == before.family
                && individual->LitterNumber() == before.litter) {
                for (int k = 0; k < 6; ++k)
                    out.Int32(siblingSlots[k], before.siblingCounts[k]);
            } else if (siblings) {
                const bool both = sire && dam;
                const auto childrenOf = [&](qint32 parent) { return parent > 0 && parent <= n ? births[size_t(parent)].offspring : 0; };
                qint32 familyOfParents = -1;
                const auto familyChildren = [&] {
                    if (familyOfParents < 0)
                        familyOfParents = both ? FamilyOfParents(individual->FamilyNumber(), sire, dam) : 0;
                    return familyOfParents > 0 && familyOfParents <= recordSet.FamilyCount()
                        ? recordSet.FamilyRecord(familyOfParents)->OffspringList(OffspringAll).size()
                        : 0;
                };
                const int sireChildren = childrenOf(sire);
                const int damChildren = childrenOf(dam);
                for (int k = 0; k < 6; ++k) {
                    if (siblingSlots[k] < 0)
                        continue;
                    int count = 0;
                    switch (k) {
                    case 0:
                        // A selfed individual's parent holds each of its offspring once.
                        if (sire == dam)
                            count = sire ? sireChildren - 1 : 0;
                        else if (sire || dam)
                            count = sireChildren + damChildren - familyChildren() - 1;
                        break;
                    case 1:
                        count = both ? qMax(familyChildren() - 1, 0) : 0;
                        break;
                    case 2: {
                        if (!both || !birth.IsValid() || !litters)
                            break;
                        qint32 litter = individual->LitterNumber();
                        const CRecordLitter* record = litter > 0 && litter <= recordSet.LitterCount() ? recordSet.LitterRecord(litter) : nullptr;
                        const bool own = record && record->SireNumber() == sire && record->DamNumber() == dam
                            && SameDays(record->DateOfBirth(), birth);
                        if (!own)
                            litter = recordSet.FindLitterOfParents(sire, dam, birth);
                        if (litter > 0 && litter <= recordSet.LitterCount())
                            count = qMax(recordSet.LitterRecord(litter)->OffspringList(OffspringAll).size() - 1, 0);
                        break;
                    }
                    case 3:
                        // Counted, not listed: listing each individual's half siblings costs the square of the
                        // offspring counts, hours for sires with a hundred thousand offspring.
                        if (both)
                            count = sire == dam ? sireChildren - familyChildren() : sireChildren + damChildren - 2 * familyChildren();
                        break;
                    case 4: count = sire ? sireChildren - 1 : 0; break;
                    case 5: count = dam ? damChildren - 1 : 0; break;
                    }
                    before.siblingCounts[k] = qMax(count, 0);
                    out.Int32(siblingSlots[k], before.siblingCounts[k]);
                }
                before.family = individual->FamilyNumber();
                before.litter = individual->LitterNumber();
                before.siblings = true;
            }
            if (familiesSlot >= 0)
                out.Int32(familiesSlot, familiesOfParent.empty() ? 0 : familiesOfParent[size_t(i)]);
            if (littersSlot >= 0)
                out.Int32(littersSlot, littersOfParent.empty() ? 0 : littersOfParent[size_t(i)]);
        }
    };
    for (base = 0; base < n; base += BlockRecords) {
        if (!pacer.Poll(base))
            stopped = true;
        blockStopped = stopped;
        const int count = qMin(BlockRecords, n - base);
        CChunkThreads chunks(count, ChunkRecords);
        if (!chunks.Run(SweepThreads(count), nullptr, visit))
            throw std::bad_alloc();
    }
}

void CDerivedBatch::LitterAges()
{
    const int count = recordSet.LitterCount();
    CKindWriter out(recordSet, RecordTypeLitter);
    const auto slot = [&](quint32 code) { return Computes(RecordTypeLitter, code) ? out.Add(code) : -1; };
    const int generationalSlot = slot(GenerationalAgeCode);
    const int sireAgeSlot = slot(SireAgeAtBirthCode);
    const int damAgeSlot = slot(DamAgeAtBirthCode);
    if (out.Empty())
        return;
    if (BeginSweep(SweepLitterAges, count) && births.empty()) {
        // Gathered here when the individuals' second sweep had nothing to compute.
        GatherBirths(false);
        pacer.Begin(count);
    }
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeLitter);
    for (int i = 1; i <= count; ++i) {
        if (!Poll(i))
            stopped = true;
        PrefetchRecordsAhead(records, i, true, true);
        if (!stopped && i + PrefetchDistance <= count) {
            const auto* ahead = static_cast<const CRecordLitter*>(records.at(i + PrefetchDistance));
            for (qint32 parent : {ahead->SireNumber(), ahead->DamNumber()}) {
                if (parent > 0 && parent <= n)
                    __builtin_prefetch(&births[size_t(parent)]);
            }
        }
        auto* litter = static_cast<CRecordLitter*>(records.at(i));
        out.Visit(litter);
        if (stopped) {
            out.Fail();
            continue;
        }
        const qint32 sire = litter->SireNumber();
        const qint32 dam = litter->DamNumber();
        const CCmnDate& date = litter->DateOfBirth();
        const auto parentAge = [&](qint32 parent) {
            return parent > 0 && parent <= n ? ParentAge(births[size_t(parent)].birth, date) : CCmnDateSpan();
        };
        const CCmnDateSpan sireAge = parentAge(sire);
        const CCmnDateSpan damAge = parentAge(dam);
        out.Age(generationalSlot, sire && dam ? CCmnDateSpan::Midpoint(sireAge, damAge) : CCmnDateSpan());
        out.Age(sireAgeSlot, sireAge);
        out.Age(damAgeSlot, damAge);
    }
}

CDerivedPropertiesResult CDerivedBatch::Run(const QVector<CDerivedPropertyRow>& rows,
                                           const std::function<void(int)>& beforeRowCall)
{
    beforeRow = &beforeRowCall;
    for (int row = 0; row < rows.size(); ++row) {
        const CDerivedPropertyRow& entry = rows.at(row);
        if (recordSet.PropertyTable(entry.type).IndexOfCode(entry.code) < 0)
            continue;
        active.append(entry);
        position.append(row);
        sweepOf.append(SweepOf(entry.type, entry.code));
    }
    // Rows of codes the kind does not carry compute nothing.
    BeginSweep(SweepNone, 0);
    // Each sweep's arrays go back to the system after it: left resident in the heap's free lists, they would
    // add to the peak whenever the next sweep's arrays do not fit into them. Giving back a few hundred
    // megabytes takes tens of milliseconds of its own: the events are processed first (the next sweep's start
    // processes them again), so that the window never waits for a sweep's end and the trim together.
    const auto releaseFreeMemory = [this] {
        pacer.PollNow(0);
        CmnReleaseFreeMemory();
    };
    Individuals();
    releaseFreeMemory();
    Litters();
    Families();
    Release(generationMax);
    Release(generationAverage);
    Release(littersOfFamily);
    releaseFreeMemory();
    IndividualsAgain();
    Release(littersOfParent);
    Release(familiesOfParent);
    releaseFreeMemory();
    LitterAges();
    Release(births);
    CDerivedPropertiesResult result;
    result.stopped = stopped;
    result.inbreeding = inbreeding;
    result.alsoWritten = alsoWritten;
    return result;
}

} // namespace

CDerivedInbreeding ComputeDerivedInbreeding(CRecordSet& recordSet, CWorkProgressPacer& pacer, WorkBufferArena* arena)
{
    CDerivedInbreeding result;
    result.computed = true;
    const int n = recordSet.IndividualCount();
    EInbreedingOutcome outcome = EInbreedingOutcome::OutOfMemory;
    // What a simulation or an import worked out beside its derived records, taken (and so freed) whatever its
    // parents.
    const CInbreedingAhead ahead = std::exchange(recordSet.InbreedingAhead(), CInbreedingAhead());
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    const auto parentsOf = [&records](int i) {
        const auto* record = static_cast<const CRecordWithParents*>(records.at(i));
        return CParentsEntry{record->SireNumber(), record->DamNumber()};
    };
    // Taken when its parents are exactly the records' ones, compared straight from the records: no arrays of a
    // million entries to make (and fault in) first.
    bool takesAhead = ahead.F.size() == n + 1 && ahead.parents.size() == n + 1;
    for (int i = 1; takesAhead && i <= n; ++i) {
        if ((i & PollMask) == 0)
            pacer.Poll(0);
        PrefetchRecordsAhead(records, i, false);
        const CParentsEntry parents = parentsOf(i);
        takesAhead = parents.sire == ahead.parents.at(i).sire && parents.dam == ahead.parents.at(i).dam;
    }
    if (takesAhead) {
        pacer.Begin(n, QStringLiteral("Computing inbreeding to maximum depth..."));
        result.F = ahead.F;
        result.outcome = EDerivedInbreedingOutcome::Done;
        return result;
    }
    try {
        // Not-a-number marks the individuals that the computation did not reach.
        constexpr int Slice = 1 << 18;
        result.F.reserve(n + 1);
        while (result.F.size() < n + 1) {
            result.F.insert(result.F.end(), qMin(Slice, n + 1 - result.F.size()), std::numeric_limits<double>::quiet_NaN());
            pacer.Poll(0);
        }
        std::vector<CParentsEntry> parents(size_t(n) + 1);
        for (int i = 1; i <= n; ++i) {
            if ((i & PollMask) == 0)
                pacer.Poll(0);
            PrefetchRecordsAhead(records, i, false);
            parents[size_t(i)] = parentsOf(i);
        }
        pacer.Begin(n, QStringLiteral("Computing inbreeding to maximum depth..."));
        ComputeAllInbreeding(parents.data(), n, result.F.data(), pacer, arena, &outcome);
    } catch (const std::bad_alloc&) {
        outcome = EInbreedingOutcome::OutOfMemory;
    }
    // The work arrays go back to the system, not to the heap's free lists, where they would stay resident.
    CmnReleaseFreeMemory();
    switch (outcome) {
    case EInbreedingOutcome::Done: result.outcome = EDerivedInbreedingOutcome::Done; break;
    case EInbreedingOutcome::Stopped: result.outcome = EDerivedInbreedingOutcome::Stopped; break;
    case EInbreedingOutcome::ParentsOutOfOrder: result.outcome = EDerivedInbreedingOutcome::ParentsOutOfOrder; break;
    case EInbreedingOutcome::OutOfMemory: result.outcome = EDerivedInbreedingOutcome::OutOfMemory; break;
    }
    return result;
}

CDerivedPropertiesResult ComputeDerivedProperties(CRecordSet& recordSet, const QVector<CDerivedPropertyRow>& rows,
                                                  CWorkProgressPacer& pacer, WorkBufferArena* inbreedingArena,
                                                  const std::function<void(int row)>& beforeRow,
                                                  CDerivedInbreeding* inbreeding)
{
    return CDerivedBatch(recordSet, pacer, inbreedingArena, inbreeding).Run(rows, beforeRow);
}

bool ComputeDerivedProperty(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer)
{
    return !ComputeDerivedProperties(recordSet, {CDerivedPropertyRow{type, code}}, pacer, nullptr).stopped;
}

EDerivedInbreedingOutcome ComputeInbreedingToMaximumDepth(CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                          WorkBufferArena* arena)
{
    return ComputeDerivedProperties(recordSet, {CDerivedPropertyRow{RecordTypeIndividual, InbreedingCode}}, pacer,
                                    arena)
        .inbreeding;
}
