#include "DerivedProperties.h"

#include "Inbreeding.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include "CmnDateSpan.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// Records between two looks at the pacer's clock.
constexpr int PollMask = 511;

CRecordWithParents* ParentedRecord(CRecordSet& recordSet, ERecordType type, int number)
{
    return static_cast<CRecordWithParents*>(recordSet.Record(type, number));
}

void MarkNotComputed(CRecordSet& recordSet, ERecordType type, int index, int from)
{
    const int count = recordSet.RecordCount(type);
    for (int i = from; i <= count; ++i)
        SetPropertyState(recordSet.Record(type, i)->PropertyValues(), index, PropertyStateError);
}

// The common frame of every pass: the code's index in the kind's table (nothing to do without it), progress
// over the records, and on a stop the error state for the records not reached.
template <class Compute>
bool RunPass(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer, Compute compute)
{
    const int index = recordSet.PropertyTable(type).IndexOfCode(code);
    if (index < 0)
        return true;
    const int count = recordSet.RecordCount(type);
    pacer.Begin(count);
    for (int i = 1; i <= count; ++i) {
        if ((i & PollMask) == 1 && !pacer.Poll(i - 1)) {
            MarkNotComputed(recordSet, type, index, i);
            return false;
        }
        compute(i, recordSet.Record(type, i)->PropertyValues(), index);
    }
    pacer.Poll(count);
    return true;
}

// A earlier than B: by first day, then by last day; both dates non-empty.
bool IsEarlier(const CCmnDate& a, const CCmnDate& b)
{
    return a.FirstDay() < b.FirstDay() || (a.FirstDay() == b.FirstDay() && a.LastDay() < b.LastDay());
}

void StoreAge(CRecordPropertyValues& values, int index, CCmnDateSpan age)
{
    if (age.IsValid())
        SetPropertyAge(values, index, age);
    else
        SetPropertyState(values, index, PropertyStateNone);
}

const CRecordIndividual* Individual(const CRecordSet& recordSet, qint32 number)
{
    return number > 0 && number <= recordSet.IndividualCount() ? recordSet.IndividualRecord(number) : nullptr;
}

// The span from a parent's birth to a date, when the parent was born earlier.
CCmnDateSpan ParentAge(const CRecordSet& recordSet, qint32 parent, const CCmnDate& date)
{
    const CRecordIndividual* record = Individual(recordSet, parent);
    if (!record || !date.IsValid() || !record->DateOfBirth().IsValid() || !IsEarlier(record->DateOfBirth(), date))
        return CCmnDateSpan();
    return CCmnDate::PeriodBetween(record->DateOfBirth(), date);
}

CCmnDateSpan GenerationalAge(const CRecordSet& recordSet, const CRecordWithParents& record, const CCmnDate& date)
{
    if (!record.SireNumber() || !record.DamNumber())
        return CCmnDateSpan();
    return CCmnDateSpan::Midpoint(ParentAge(recordSet, record.SireNumber(), date),
                                  ParentAge(recordSet, record.DamNumber(), date));
}

// The earliest (or latest) birth among an individual's children born after it.
CCmnDateSpan AgeAtOffspring(const CRecordSet& recordSet, const CRecordIndividual& parent, bool latest)
{
    const CCmnDate& birth = parent.DateOfBirth();
    if (!birth.IsValid())
        return CCmnDateSpan();
    const CCmnDate* kept = nullptr;
    for (qint32 child : parent.OffspringList(OffspringAll)) {
        const CRecordIndividual* record = Individual(recordSet, child);
        if (!record || !record->DateOfBirth().IsValid() || !IsEarlier(birth, record->DateOfBirth()))
            continue;
        const CCmnDate& date = record->DateOfBirth();
        if (!kept || (latest ? IsEarlier(*kept, date) : IsEarlier(date, *kept)))
            kept = &date;
    }
    return kept ? CCmnDate::PeriodBetween(birth, *kept) : CCmnDateSpan();
}

int OffspringCount(const CRecordSet& recordSet, ERecordType type, qint32 number)
{
    if (number <= 0 || number > recordSet.RecordCount(type))
        return 0;
    return static_cast<const CRecordWithParents*>(recordSet.Record(type, number))->OffspringList(OffspringAll).size();
}

} // namespace

bool ComputeGenerationNumberMax(CRecordSet& recordSet, ERecordType type, CWorkProgressPacer& pacer)
{
    const int parentIndex = recordSet.IndividualPropertyTable().IndexOfCode(0x470000);
    auto generation = [&](qint32 parent) -> qint32 {
        const CRecordIndividual* record = Individual(recordSet, parent);
        if (!record || parentIndex < 0 || GetPropertyState(record->PropertyValues(), parentIndex) != PropertyStatePresent)
            return 0;
        return GetPropertyInt32(record->PropertyValues(), parentIndex);
    };
    return RunPass(recordSet, type, 0x470000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordWithParents* record = ParentedRecord(recordSet, type, i);
        SetPropertyInt32(values, index, qMax(generation(record->SireNumber()), generation(record->DamNumber())) + 1);
    });
}

bool ComputeGenerationNumberAvg(CRecordSet& recordSet, ERecordType type, CWorkProgressPacer& pacer)
{
    const int parentIndex = recordSet.IndividualPropertyTable().IndexOfCode(0x480000);
    auto generation = [&](qint32 parent) -> float {
        const CRecordIndividual* record = Individual(recordSet, parent);
        return record && parentIndex >= 0 ? GetPropertyFloat(record->PropertyValues(), parentIndex) : 0.0f;
    };
    return RunPass(recordSet, type, 0x480000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordWithParents* record = ParentedRecord(recordSet, type, i);
        const float sum = generation(record->SireNumber()) + generation(record->DamNumber());
        SetPropertyFloat(values, index, float(sum * 0.5 + 1.0));
    });
}

bool ComputeAgeAtDeath(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x4A0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        StoreAge(values, index, CCmnDate::PeriodBetween(record->DateOfBirth(), record->DateOfDeath()));
    });
}

bool ComputeAgeIfLiving(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    const CCmnDate today = CCmnDate::CurrentDate();
    return RunPass(recordSet, RecordTypeIndividual, 0x4B0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        StoreAge(values, index,
                 record->IsDead() ? CCmnDateSpan() : CCmnDate::PeriodBetween(record->DateOfBirth(), today));
    });
}

bool ComputeAgeAtFirstOffspring(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x4C0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        StoreAge(values, index, AgeAtOffspring(recordSet, *recordSet.IndividualRecord(i), false));
    });
}

bool ComputeAgeAtLastOffspring(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x4D0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        StoreAge(values, index, AgeAtOffspring(recordSet, *recordSet.IndividualRecord(i), true));
    });
}

bool ComputeGenerationalAge(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x490000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        StoreAge(values, index, GenerationalAge(recordSet, *record, record->DateOfBirth()));
    });
}

bool ComputeSireAgeAtBirth(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x4E0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        StoreAge(values, index, ParentAge(recordSet, record->SireNumber(), record->DateOfBirth()));
    });
}

bool ComputeDamAgeAtBirth(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeIndividual, 0x4F0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        StoreAge(values, index, ParentAge(recordSet, record->DamNumber(), record->DateOfBirth()));
    });
}

bool ComputeLitterGenerationalAge(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeLitter, 0x490000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordLitter* record = recordSet.LitterRecord(i);
        StoreAge(values, index, GenerationalAge(recordSet, *record, record->DateOfBirth()));
    });
}

bool ComputeLitterSireAge(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeLitter, 0x4E0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordLitter* record = recordSet.LitterRecord(i);
        StoreAge(values, index, ParentAge(recordSet, record->SireNumber(), record->DateOfBirth()));
    });
}

bool ComputeLitterDamAge(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    return RunPass(recordSet, RecordTypeLitter, 0x4F0000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordLitter* record = recordSet.LitterRecord(i);
        StoreAge(values, index, ParentAge(recordSet, record->DamNumber(), record->DateOfBirth()));
    });
}

bool ComputeOffspringListCount(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer)
{
    const EOffspringList list = EOffspringList((code - 0x400000) >> 16);
    if (list < OffspringAll || list > OffspringUnknownSex)
        return true;
    return RunPass(recordSet, type, code, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        SetPropertyInt32(values, index, ParentedRecord(recordSet, type, i)->OffspringList(list).size());
    });
}

bool ComputeMatingCount(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer)
{
    const ERecordType source = code == 0x450000 ? RecordTypeFamily : RecordTypeLitter;
    const int individuals = recordSet.IndividualCount();
    std::vector<qint32> counts(size_t(individuals) + 1, 0);
    const int records = recordSet.RecordCount(source);
    for (int r = 1; r <= records; ++r) {
        const CRecordWithParents* record = ParentedRecord(recordSet, source, r);
        for (qint32 parent : {record->SireNumber(), record->DamNumber()}) {
            if (parent > 0 && parent <= individuals)
                ++counts[size_t(parent)];
        }
        if ((r & PollMask) == 0 && !pacer.Poll(0)) {
            const int index = recordSet.IndividualPropertyTable().IndexOfCode(code);
            if (index >= 0)
                MarkNotComputed(recordSet, RecordTypeIndividual, index, 1);
            return false;
        }
    }
    return RunPass(recordSet, RecordTypeIndividual, code, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        SetPropertyInt32(values, index, counts[size_t(i)]);
    });
}

bool ComputeFamilyLitterCount(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    const int families = recordSet.FamilyCount();
    std::vector<qint32> counts(size_t(families) + 1, 0);
    for (int r = 1; r <= recordSet.LitterCount(); ++r) {
        if ((r & PollMask) == 0 && !pacer.Poll(0)) {
            const int index = recordSet.FamilyPropertyTable().IndexOfCode(0x460000);
            if (index >= 0)
                MarkNotComputed(recordSet, RecordTypeFamily, index, 1);
            return false;
        }
        const CRecordLitter* litter = recordSet.LitterRecord(r);
        const qint32 family = recordSet.FindFamilyOfParents(litter->SireNumber(), litter->DamNumber());
        if (family > 0 && family <= families)
            ++counts[size_t(family)];
    }
    return RunPass(recordSet, RecordTypeFamily, 0x460000, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        SetPropertyInt32(values, index, counts[size_t(i)]);
    });
}

bool ComputeSiblingCount(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer)
{
    if (code < 0x700 || code > 0x705)
        return true;
    return RunPass(recordSet, RecordTypeIndividual, code, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordIndividual* record = recordSet.IndividualRecord(i);
        const qint32 sire = record->SireNumber();
        const qint32 dam = record->DamNumber();
        const bool both = sire && dam;
        auto familyChildren = [&] {
            return both ? OffspringCount(recordSet, RecordTypeFamily, recordSet.FindFamilyOfParents(sire, dam)) : 0;
        };
        const int sireChildren = OffspringCount(recordSet, RecordTypeIndividual, sire);
        const int damChildren = OffspringCount(recordSet, RecordTypeIndividual, dam);
        int count = 0;
        switch (code) {
        case 0x700:
            // A selfed individual's parent holds each of its offspring once.
            if (sire == dam)
                count = sire ? sireChildren - 1 : 0;
            else if (sire || dam)
                count = sireChildren + damChildren - familyChildren() - 1;
            break;
        case 0x701:
            count = both ? qMax(familyChildren() - 1, 0) : 0;
            break;
        case 0x702:
            if (both && record->DateOfBirth().IsValid() && recordSet.HasLitters())
                count = qMax(OffspringCount(recordSet, RecordTypeLitter,
                                            recordSet.FindLitterOfParents(sire, dam, record->DateOfBirth())) - 1, 0);
            break;
        case 0x703:
            // Counted, not listed: listing each individual's half siblings costs the square of the offspring
            // counts, hours for sires with a hundred thousand offspring.
            if (both)
                count = sire == dam ? sireChildren - familyChildren()
                                    : sireChildren + damChildren - 2 * familyChildren();
            break;
        case 0x704:
            count = sire ? sireChildren - 1 : 0;
            break;
        case 0x705:
            count = dam ? damChildren - 1 : 0;
            break;
        default:
            break;
        }
        SetPropertyInt32(values, index, qMax(count, 0));
    });
}

EDerivedInbreedingOutcome ComputeInbreedingToMaximumDepth(CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                          WorkBufferArena* arena)
{
    const int index = recordSet.IndividualPropertyTable().IndexOfCode(0x500000);
    if (index < 0)
        return EDerivedInbreedingOutcome::Done;
    const int familyIndex = recordSet.FamilyPropertyTable().IndexOfCode(0x500000);
    const int n = recordSet.IndividualCount();
    std::vector<double> F;
    QVector<CParentsEntry> ownParents;
    EInbreedingOutcome outcome = EInbreedingOutcome::OutOfMemory;
    try {
        // Not-a-number marks the individuals that the computation did not reach.
        F.assign(size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
        const CParentsEntry* parents = recordSet.ParentsTable().constData();
        if (recordSet.ParentsTable().size() != n + 1) {
            ownParents.resize(n + 1);
            for (int i = 1; i <= n; ++i)
                ownParents[i] = {recordSet.IndividualRecord(i)->SireNumber(), recordSet.IndividualRecord(i)->DamNumber()};
            parents = ownParents.constData();
        }
        pacer.Begin(n, QStringLiteral("Computing inbreeding to maximum depth..."));
        ComputeAllInbreeding(parents, n, F.data(), pacer, arena, &outcome);
    } catch (const std::bad_alloc&) {
        outcome = EInbreedingOutcome::OutOfMemory;
    }
    for (int i = 1; i <= n; ++i) {
        if ((i & PollMask) == 0)
            pacer.Poll(n); // the values are stored even after a stop: they are computed
        CRecordIndividual* record = recordSet.IndividualRecord(i);
        const bool computed = size_t(i) < F.size() && !std::isnan(F[size_t(i)]);
        CRecord* family = familyIndex >= 0 && record->FamilyNumber() > 0 && record->FamilyNumber() <= recordSet.FamilyCount()
                              ? recordSet.FamilyRecord(record->FamilyNumber())
                              : nullptr;
        if (computed) {
            SetPropertyFloat(record->PropertyValues(), index, float(F[size_t(i)]));
            if (family)
                SetPropertyFloat(family->PropertyValues(), familyIndex, float(F[size_t(i)]));
        } else {
            SetPropertyState(record->PropertyValues(), index, PropertyStateError);
            if (family)
                SetPropertyState(family->PropertyValues(), familyIndex, PropertyStateError);
        }
    }
    pacer.Poll(n);
    // Kept in double for the analyses of pedigrees closed under parents (8 bytes per individual).
    QVector<double>& kept = recordSet.FullDepthInbreeding();
    kept = QVector<double>();
    if (outcome == EInbreedingOutcome::Done) {
        try {
            kept = QVector<double>(F.begin(), F.end());
        } catch (const std::bad_alloc&) {
        }
    }
    switch (outcome) {
    case EInbreedingOutcome::Done: return EDerivedInbreedingOutcome::Done;
    case EInbreedingOutcome::Stopped: return EDerivedInbreedingOutcome::Stopped;
    case EInbreedingOutcome::ParentsOutOfOrder: return EDerivedInbreedingOutcome::ParentsOutOfOrder;
    case EInbreedingOutcome::OutOfMemory: break;
    }
    return EDerivedInbreedingOutcome::OutOfMemory;
}

bool ComputeAncestralInbreeding(CRecordSet& recordSet, CWorkProgressPacer& pacer)
{
    const int index = recordSet.IndividualPropertyTable().IndexOfCode(0x510000);
    if (index < 0)
        return true;
    const int inbreedingIndex = recordSet.IndividualPropertyTable().IndexOfCode(0x500000);
    const int familyIndex = recordSet.FamilyPropertyTable().IndexOfCode(0x510000);
    const int n = recordSet.IndividualCount();
    std::vector<double> A(size_t(n) + 1, 0.0);
    std::vector<char> failed(size_t(n) + 1, 0);
    pacer.Begin(n, QStringLiteral("Computing ancestral inbreeding to maximum depth..."));
    bool stopped = false;
    for (int i = 1; i <= n; ++i) {
        if ((i & PollMask) == 1 && !stopped && !pacer.Poll(i - 1))
            stopped = true;
        CRecordIndividual* record = recordSet.IndividualRecord(i);
        bool bad = stopped;
        double sum = 0.0;
        for (qint32 parent : {record->SireNumber(), record->DamNumber()}) {
            if (parent <= 0 || parent >= i)
                continue; // unknown, or not yet visited: counts as 0
            const CRecordPropertyValues& values = recordSet.IndividualRecord(parent)->PropertyValues();
            const bool parentFailed = failed[size_t(parent)]
                || (inbreedingIndex >= 0 && GetPropertyState(values, inbreedingIndex) == PropertyStateError);
            bad = bad || parentFailed;
            const double Fp = inbreedingIndex >= 0 ? double(GetPropertyFloat(values, inbreedingIndex)) : 0.0;
            sum += (1.0 - A[size_t(parent)]) * Fp + A[size_t(parent)];
        }
        A[size_t(i)] = 0.5 * sum;
        failed[size_t(i)] = bad;
        CRecord* family = familyIndex >= 0 && record->FamilyNumber() > 0 && record->FamilyNumber() <= recordSet.FamilyCount()
                              ? recordSet.FamilyRecord(record->FamilyNumber())
                              : nullptr;
        if (bad) {
            SetPropertyState(record->PropertyValues(), index, PropertyStateError);
            if (family)
                SetPropertyState(family->PropertyValues(), familyIndex, PropertyStateError);
        } else {
            SetPropertyFloat(record->PropertyValues(), index, float(A[size_t(i)]));
            if (family)
                SetPropertyFloat(family->PropertyValues(), familyIndex, float(A[size_t(i)]));
        }
    }
    pacer.Poll(n);
    return !stopped;
}

bool CopyFamilyValueToLitters(CRecordSet& recordSet, quint32 code, CWorkProgressPacer& pacer)
{
    const int familyIndex = recordSet.FamilyPropertyTable().IndexOfCode(code);
    return RunPass(recordSet, RecordTypeLitter, code, pacer, [&](int i, CRecordPropertyValues& values, int index) {
        const CRecordLitter* litter = recordSet.LitterRecord(i);
        const qint32 family = recordSet.FindFamilyOfParents(litter->SireNumber(), litter->DamNumber());
        if (familyIndex < 0 || family <= 0 || family > recordSet.FamilyCount()) {
            SetPropertyFloat(values, index, 0.0f);
            return;
        }
        const CRecordPropertyValues& source = recordSet.FamilyRecord(family)->PropertyValues();
        const ERecordPropertyState state = GetPropertyState(source, familyIndex);
        if (state == PropertyStatePresent || state == PropertyStateNone)
            SetPropertyFloat(values, index, GetPropertyFloat(source, familyIndex));
        else
            SetPropertyState(values, index, state);
    });
}
