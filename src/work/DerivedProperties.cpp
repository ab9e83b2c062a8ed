#include "DerivedProperties.h"

#include "Inbreeding.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include "CmnDateSpan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Records between two looks at the pacer's clock.
constexpr int PollMask = 511;
// Records ahead whose memory a sweep asks for before it reaches them.
constexpr int PrefetchDistance = 16;

// A earlier than B: by first day, then by last day; both dates non-empty.
bool IsEarlier(const CCmnDate& a, const CCmnDate& b)
{
    return a.FirstDay() < b.FirstDay() || (a.FirstDay() == b.FirstDay() && a.LastDay() < b.LastDay());
}

bool SameDays(const CCmnDate& a, const CCmnDate& b)
{
    return a.FirstDay() == b.FirstDay() && a.LastDay() == b.LastDay();
}

// What a column holds for one record.
enum EMark : quint8 {
    MarkSkip = 0,  // left as it is
    MarkValue = 1, // the word, written by the column's setter
    MarkError = 2  // not computed
};

// How a column's words are written: an int32 count or generation, a float, or an age (no span: state 0).
enum class EColumnKind { Int32, Float, Age };

// The values of one code for every record of a kind (entry 0 unused), written in the kind's sweep.
struct CColumn
{
    ERecordType type = RecordTypeNone;
    quint32 code = 0;
    int index = -1;
    EColumnKind kind = EColumnKind::Int32;
    std::vector<quint32> words;
    std::vector<quint8> marks;
    bool written = false;

    void Set(int record, qint32 value)
    {
        words[size_t(record)] = quint32(value);
        marks[size_t(record)] = MarkValue;
    }
    void Set(int record, float value)
    {
        std::memcpy(&words[size_t(record)], &value, sizeof value);
        marks[size_t(record)] = MarkValue;
    }
    void Set(int record, CCmnDateSpan age)
    {
        words[size_t(record)] = age.Word();
        marks[size_t(record)] = MarkValue;
    }
    float FloatAt(int record) const
    {
        float value;
        std::memcpy(&value, &words[size_t(record)], sizeof value);
        return value;
    }
    void Fail(int from)
    {
        std::fill(marks.begin() + from, marks.end(), quint8(MarkError));
    }
};

// A parented record's parents, list sizes, date and value buffer, gathered in one sweep over a kind: each
// visit to a record scattered in memory costs a wait for memory, so every column a batch reads is taken in
// that one visit.
struct CKindColumns
{
    bool gathered = false;
    std::vector<qint32> sire;
    std::vector<qint32> dam;
    std::vector<qint32> offspring[4];
    std::vector<CCmnDate> date;  // individuals: birth; litters: the litter's date
    std::vector<qint32> family;  // individuals and litters: the family number they store
    std::vector<qint32> litter;  // individuals: the litter number they store
    std::vector<CCmnDate> death; // individuals
    std::vector<quint8> dead;    // individuals: IsDead()
    std::vector<qint32> firstMember; // litters: the first individual of the litter's list (0: none)
    // Individuals, when a row reads them: the offspring list of individual i at children[childrenFrom[i]] up
    // to children[childrenFrom[i + 1]].
    std::vector<qint32> childrenFrom;
    std::vector<qint32> children;
    // Each record's value buffer when its values are bound to the kind's table, else null.
    std::vector<quint8*> buffers;
};

// Computed columns written into the records in one sweep: each sweep reads every record's values, each
// column held costs five bytes per record.
constexpr size_t ColumnsWrittenTogether = 6;

class CDerivedBatch
{
public:
    CDerivedBatch(CRecordSet& recordSet, CWorkProgressPacer& pacer, WorkBufferArena* arena)
        : recordSet(recordSet), pacer(pacer), arena(arena), n(recordSet.IndividualCount())
    {
    }

    CDerivedPropertiesResult Run(const QVector<CDerivedPropertyRow>& rows, const std::function<void(int)>& beforeRow);

private:
    const CKindColumns& Kind(ERecordType type);
    const std::vector<quint8*>& Buffers(ERecordType type) { return Kind(type).buffers; }
    // Sets an array to size copies of the value a slice at a time, polling between the slices: filling tens of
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
    CColumn* NewColumn(ERecordType type, quint32 code, EColumnKind kind);
    CColumn* FindColumn(ERecordType type, quint32 code);
    // The family of a record's parents: its own family number when that family has those parents.
    qint32 FamilyOfParents(qint32 family, qint32 sire, qint32 dam);
    // The family of an individual's parents when both are known (else 0), worked out for all individuals at
    // the first call.
    qint32 FamilyOfIndividual(int individual);

    bool Row(ERecordType type, quint32 code);
    bool GenerationNumber(CColumn& column, bool average);
    bool Ages(CColumn& column);
    bool OffspringAge(CColumn& column, bool latest);
    bool Counts(CColumn& column);
    bool SiblingCounts(CColumn& column);
    bool Inbreeding(CColumn& column);
    bool AncestralInbreeding(CColumn& column);
    // Whether a later row or the families' copy reads the column: written last.
    static bool KeptToTheEnd(const CColumn& column);
    void WriteColumns(ERecordType type, const std::vector<CColumn*>& batch);
    // Writes the kind's columns not yet written once there are at least so many of those that no later row
    // reads; 0: all of them.
    void WritePending(ERecordType type, size_t atLeast);
    void Write(ERecordType type);

    // Frees what no row from the given one on reads, for the memory of the rows after.
    void ReleaseUnread(const QVector<CDerivedPropertyRow>& rows, int from);
    // Polls every so many records; false once the pass is stopped.
    bool Poll(int record)
    {
        return (record & PollMask) != 1 || pacer.Poll(record - 1);
    }

    CRecordSet& recordSet;
    CWorkProgressPacer& pacer;
    WorkBufferArena* arena;
    const int n;
    CKindColumns kinds[RecordTypeCount];
    // A row of the batch reads the individuals' offspring lists.
    bool readsChildren = false;
    // Per kind, the ages of the sire and of the dam at the record's date as span words, once worked out.
    std::vector<quint32> parentAges[RecordTypeCount][2];
    // The earliest and the latest birth among each individual's offspring born after it (empty dates: none).
    std::vector<CCmnDate> offspringBirths[2];
    std::vector<qint32> familyOfIndividual;
    std::vector<std::unique_ptr<CColumn>> columns;
    // The arrays of columns written and given up, for the next columns.
    struct CSpareArrays
    {
        std::vector<quint32> words;
        std::vector<quint8> marks;
    };
    std::vector<CSpareArrays> spare;
    QVector<CDerivedPropertyRow> litterCopies;
    QVector<CDerivedPropertyRow> alsoWritten;
    EDerivedInbreedingOutcome inbreeding = EDerivedInbreedingOutcome::Done;
};

const CKindColumns& CDerivedBatch::Kind(ERecordType type)
{
    CKindColumns& kind = kinds[type];
    if (kind.gathered)
        return kind;
    const int count = recordSet.RecordCount(type);
    const bool individuals = type == RecordTypeIndividual;
    const bool withChildren = individuals && readsChildren;
    Fill(kind.sire, size_t(count) + 1);
    Fill(kind.dam, size_t(count) + 1);
    for (auto& list : kind.offspring)
        Fill(list, size_t(count) + 1);
    if (type != RecordTypeFamily) {
        Fill(kind.date, size_t(count) + 1);
        Fill(kind.family, size_t(count) + 1);
    }
    if (individuals) {
        Fill(kind.litter, size_t(count) + 1);
        Fill(kind.death, size_t(count) + 1);
        Fill(kind.dead, size_t(count) + 1);
    }
    if (type == RecordTypeLitter)
        Fill(kind.firstMember, size_t(count) + 1);
    if (withChildren) {
        Fill(kind.childrenFrom, size_t(count) + 2);
        kind.children.reserve(2 * size_t(count)); // each individual is in the lists of its two parents
    }
    Fill(kind.buffers, size_t(count) + 1);
    const CRecordPropertyTable* table = &recordSet.PropertyTable(type);
    const QVector<CRecord*>& records = recordSet.RecordVector(type);
    for (int i = 1; i <= count; ++i) {
        if ((i & PollMask) == 0)
            pacer.Poll(0);
        // The lists and dates lie past the record's first cache line.
        PrefetchRecordsAhead(records, i, false, true);
        CRecord* base = records.at(i);
        CRecordPropertyValues& values = base->PropertyValues();
        if (values.Table() == table)
            kind.buffers[size_t(i)] = values.Buffer();
        const auto* record = static_cast<const CRecordWithParents*>(base);
        kind.sire[size_t(i)] = record->SireNumber();
        kind.dam[size_t(i)] = record->DamNumber();
        for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
            kind.offspring[list][size_t(i)] = record->OffspringList(EOffspringList(list)).size();
        if (individuals) {
            const auto* individual = static_cast<const CRecordIndividual*>(record);
            kind.date[size_t(i)] = individual->DateOfBirth();
            kind.family[size_t(i)] = individual->FamilyNumber();
            kind.litter[size_t(i)] = individual->LitterNumber();
            kind.death[size_t(i)] = individual->DateOfDeath();
            kind.dead[size_t(i)] = individual->IsDead();
            if (withChildren) {
                const QVector<qint32>& list = record->OffspringList(OffspringAll);
                kind.children.insert(kind.children.end(), list.cbegin(), list.cend());
                kind.childrenFrom[size_t(i) + 1] = qint32(kind.children.size());
            }
        } else if (type == RecordTypeLitter) {
            const auto* litter = static_cast<const CRecordLitter*>(record);
            kind.date[size_t(i)] = litter->DateOfBirth();
            kind.family[size_t(i)] = litter->FamilyNumber();
            kind.firstMember[size_t(i)] = litter->OffspringList(OffspringAll).value(0);
        }
    }
    kind.gathered = true;
    return kind;
}

CColumn* CDerivedBatch::NewColumn(ERecordType type, quint32 code, EColumnKind kind)
{
    auto column = std::make_unique<CColumn>();
    column->type = type;
    column->code = code;
    column->index = recordSet.PropertyTable(type).IndexOfCode(code);
    column->kind = kind;
    const size_t size = size_t(recordSet.RecordCount(type)) + 1;
    // The arrays of a column already written are taken over: fresh ones would be fresh pages, each a fault.
    if (!spare.empty()) {
        column->words = std::move(spare.back().words);
        column->marks = std::move(spare.back().marks);
        spare.pop_back();
    }
    Fill(column->words, size);
    Fill(column->marks, size, quint8(MarkSkip));
    columns.push_back(std::move(column));
    return columns.back().get();
}

CColumn* CDerivedBatch::FindColumn(ERecordType type, quint32 code)
{
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        if ((*it)->type == type && (*it)->code == code)
            return it->get();
    }
    return nullptr;
}

qint32 CDerivedBatch::FamilyOfIndividual(int individual)
{
    if (familyOfIndividual.empty()) {
        const CKindColumns& individuals = Kind(RecordTypeIndividual);
        Fill(familyOfIndividual, size_t(n) + 1);
        for (int i = 1; i <= n; ++i) {
            if ((i & PollMask) == 0)
                pacer.Poll(0);
            const qint32 sire = individuals.sire[size_t(i)];
            const qint32 dam = individuals.dam[size_t(i)];
            if (sire && dam)
                familyOfIndividual[size_t(i)] = FamilyOfParents(individuals.family[size_t(i)], sire, dam);
        }
    }
    return familyOfIndividual[size_t(individual)];
}

qint32 CDerivedBatch::FamilyOfParents(qint32 family, qint32 sire, qint32 dam)
{
    const CKindColumns& families = Kind(RecordTypeFamily);
    if (family > 0 && family <= recordSet.FamilyCount() && families.sire[size_t(family)] == sire
        && families.dam[size_t(family)] == dam)
        return family;
    return recordSet.FindFamilyOfParents(sire, dam);
}

bool CDerivedBatch::GenerationNumber(CColumn& column, bool average)
{
    const ERecordType type = column.type;
    const CKindColumns& own = Kind(type);
    // The parents' values: this batch's when it computed them, else the stored ones.
    const CColumn* computed = FindColumn(RecordTypeIndividual, column.code);
    const int parentIndex = recordSet.IndividualPropertyTable().IndexOfCode(column.code);
    const auto stored = [&](qint32 parent) -> float {
        if (parentIndex < 0)
            return 0.0f;
        const CRecordPropertyValues& values = recordSet.IndividualRecord(parent)->PropertyValues();
        if (average)
            return GetPropertyFloat(values, parentIndex);
        return GetPropertyState(values, parentIndex) == PropertyStatePresent
            ? float(GetPropertyInt32(values, parentIndex))
            : 0.0f;
    };
    const auto value = [&](qint32 parent, int record) -> float {
        if (parent <= 0 || parent > n)
            return 0.0f;
        // Within the individuals' own column only the records before are computed yet.
        const bool inColumn = computed && (type != RecordTypeIndividual || parent < record)
            && computed->marks[size_t(parent)] == MarkValue;
        if (inColumn)
            return average ? computed->FloatAt(parent) : float(qint32(computed->words[size_t(parent)]));
        return stored(parent);
    };
    const int count = recordSet.RecordCount(type);
    for (int i = 1; i <= count; ++i) {
        if (!Poll(i)) {
            column.Fail(i);
            return false;
        }
        const float sire = value(own.sire[size_t(i)], i);
        const float dam = value(own.dam[size_t(i)], i);
        if (average)
            column.Set(i, float((sire + dam) * 0.5 + 1.0));
        else
            column.Set(i, qint32(qMax(sire, dam)) + 1);
    }
    return true;
}

// The ages that need only the record and its parents' births.
bool CDerivedBatch::Ages(CColumn& column)
{
    const ERecordType type = column.type;
    const CKindColumns& own = Kind(type);
    const CKindColumns& individuals = Kind(RecordTypeIndividual);
    // The generational age and the sire's and dam's ages share the parents' ages: each is worked out once.
    constexpr quint32 NotYet = 0xFFFFFFFF; // no span has its top bit set
    std::vector<quint32>* cached[2] = {&parentAges[type][0], &parentAges[type][1]};
    std::vector<quint32>* members[2] = {&parentAges[RecordTypeIndividual][0], &parentAges[RecordTypeIndividual][1]};
    for (std::vector<quint32>* ages : {cached[0], cached[1], members[0], members[1]}) {
        if (ages->empty())
            Fill(*ages, size_t(ages == members[0] || ages == members[1] ? n : recordSet.RecordCount(type)) + 1, NotYet);
    }
    // Litter mates share their parents' ages at their birth, and a litter shares its members': a record takes
    // the age of the first member of its litter when that member has the same parent and the same date.
    const CKindColumns* litters = type == RecordTypeLitter ? &own
        : kinds[RecordTypeLitter].gathered                ? &kinds[RecordTypeLitter]
                                                           : nullptr;
    const auto ageWord = [&](int which, int record, qint32 parent, const CCmnDate& date) -> quint32& {
        const qint32 litter = type == RecordTypeLitter ? record : type == RecordTypeIndividual ? own.litter[size_t(record)] : 0;
        const qint32 member = litters && litter > 0 && size_t(litter) < litters->firstMember.size()
            ? litters->firstMember[size_t(litter)]
            : 0;
        if (member > 0 && member <= n && (which == 0 ? individuals.sire : individuals.dam)[size_t(member)] == parent
            && individuals.date[size_t(member)] == date)
            return (*members[which])[size_t(member)];
        return (*cached[which])[size_t(record)];
    };
    const auto parentAge = [&](int which, int record, qint32 parent, const CCmnDate& date) {
        quint32& word = ageWord(which, record, parent, date);
        if (word == NotYet) {
            CCmnDateSpan age;
            if (parent > 0 && parent <= n && date.IsValid()) {
                const CCmnDate& birth = individuals.date[size_t(parent)];
                if (birth.IsValid() && IsEarlier(birth, date))
                    age = CCmnDate::PeriodBetween(birth, date);
            }
            word = age.Word();
        }
        return CCmnDateSpan(word);
    };
    const CCmnDate today = CCmnDate::CurrentDate();
    const int count = recordSet.RecordCount(type);
    for (int i = 1; i <= count; ++i) {
        if (!Poll(i)) {
            column.Fail(i);
            return false;
        }
        const qint32 sire = own.sire[size_t(i)];
        const qint32 dam = own.dam[size_t(i)];
        const CCmnDate& date = own.date[size_t(i)];
        CCmnDateSpan age;
        switch (column.code) {
        case 0x4A0000:
            age = CCmnDate::PeriodBetween(date, own.death[size_t(i)]);
            break;
        case 0x4B0000:
            if (!own.dead[size_t(i)])
                age = CCmnDate::PeriodBetween(date, today);
            break;
        case 0x490000:
            if (sire && dam)
                age = CCmnDateSpan::Midpoint(parentAge(0, i, sire, date), parentAge(1, i, dam, date));
            break;
        case 0x4E0000: age = parentAge(0, i, sire, date); break;
        case 0x4F0000: age = parentAge(1, i, dam, date); break;
        default: break;
        }
        column.Set(i, age);
    }
    return true;
}

// The earliest (or latest) birth among an individual's children born after it.
bool CDerivedBatch::OffspringAge(CColumn& column, bool latest)
{
    // One walk over the offspring lists finds the earliest and the latest birth, for both rows.
    std::vector<CCmnDate>& kept = offspringBirths[latest ? 1 : 0];
    if (kept.empty()) {
        const CKindColumns& individuals = Kind(RecordTypeIndividual);
        const std::vector<CCmnDate>& births = individuals.date;
        std::vector<CCmnDate> earliest(size_t(n) + 1);
        std::vector<CCmnDate> last(size_t(n) + 1);
        for (int i = 1; i <= n; ++i) {
            if (!Poll(i)) {
                column.Fail(i);
                return false;
            }
            const CCmnDate& birth = births[size_t(i)];
            if (!birth.IsValid())
                continue;
            for (qint32 k = individuals.childrenFrom[size_t(i)]; k < individuals.childrenFrom[size_t(i) + 1]; ++k) {
                const qint32 child = individuals.children[size_t(k)];
                if (child <= 0 || child > n)
                    continue;
                const CCmnDate& date = births[size_t(child)];
                if (!date.IsValid() || !IsEarlier(birth, date))
                    continue;
                if (!earliest[size_t(i)].IsValid() || IsEarlier(date, earliest[size_t(i)]))
                    earliest[size_t(i)] = date;
                if (!last[size_t(i)].IsValid() || IsEarlier(last[size_t(i)], date))
                    last[size_t(i)] = date;
            }
        }
        offspringBirths[0] = std::move(earliest);
        offspringBirths[1] = std::move(last);
        // No other row reads the lists.
        CKindColumns& gathered = kinds[RecordTypeIndividual];
        std::vector<qint32>().swap(gathered.children);
        std::vector<qint32>().swap(gathered.childrenFrom);
    }
    const std::vector<CCmnDate>& births = Kind(RecordTypeIndividual).date;
    for (int i = 1; i <= n; ++i) {
        if (!Poll(i)) {
            column.Fail(i);
            return false;
        }
        const CCmnDate& date = kept[size_t(i)];
        column.Set(i, date.IsValid() ? CCmnDate::PeriodBetween(births[size_t(i)], date) : CCmnDateSpan());
    }
    return true;
}

bool CDerivedBatch::Counts(CColumn& column)
{
    const ERecordType type = column.type;
    const int count = recordSet.RecordCount(type);
    if (column.code >= 0x400000 && column.code <= 0x430000) {
        const std::vector<qint32>& sizes = Kind(type).offspring[(column.code - 0x400000) >> 16];
        for (int i = 1; i <= count; ++i)
            column.Set(i, sizes[size_t(i)]);
        return true;
    }
    // Mating counts: each family or litter counts at its sire and at its dam; a family's litters at it.
    const bool perFamily = type == RecordTypeFamily;
    const ERecordType source = column.code == 0x450000 && !perFamily ? RecordTypeFamily : RecordTypeLitter;
    const CKindColumns& sources = Kind(source);
    std::vector<qint32> counts(size_t(count) + 1, 0);
    const int records = recordSet.RecordCount(source);
    for (int r = 1; r <= records; ++r) {
        if ((r & PollMask) == 0 && !pacer.Poll(0)) {
            column.Fail(1);
            return false;
        }
        const qint32 sire = sources.sire[size_t(r)];
        const qint32 dam = sources.dam[size_t(r)];
        if (perFamily) {
            const qint32 family = FamilyOfParents(sources.family[size_t(r)], sire, dam);
            if (family > 0 && family <= count)
                ++counts[size_t(family)];
            continue;
        }
        for (qint32 parent : {sire, dam}) {
            if (parent > 0 && parent <= count)
                ++counts[size_t(parent)];
        }
    }
    for (int i = 1; i <= count; ++i)
        column.Set(i, counts[size_t(i)]);
    return true;
}

bool CDerivedBatch::SiblingCounts(CColumn& column)
{
    const CKindColumns& individuals = Kind(RecordTypeIndividual);
    const std::vector<qint32>& children = individuals.offspring[OffspringAll];
    const quint32 code = column.code;
    const bool litters = recordSet.HasLitters();
    for (int i = 1; i <= n; ++i) {
        if (!Poll(i)) {
            column.Fail(i);
            return false;
        }
        const qint32 sire = individuals.sire[size_t(i)];
        const qint32 dam = individuals.dam[size_t(i)];
        const bool both = sire && dam;
        const auto childrenOf = [&](qint32 parent) {
            return parent > 0 && parent <= n ? children[size_t(parent)] : 0;
        };
        auto familyChildren = [&] {
            const qint32 family = both ? FamilyOfIndividual(i) : 0;
            return family > 0 && family <= recordSet.FamilyCount()
                ? Kind(RecordTypeFamily).offspring[OffspringAll][size_t(family)]
                : 0;
        };
        const int sireChildren = childrenOf(sire);
        const int damChildren = childrenOf(dam);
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
        case 0x702: {
            const CCmnDate& birth = individuals.date[size_t(i)];
            if (!both || !birth.IsValid() || !litters)
                break;
            const CKindColumns& litterColumns = Kind(RecordTypeLitter);
            qint32 litter = individuals.litter[size_t(i)];
            const bool own = litter > 0 && litter <= recordSet.LitterCount() && litterColumns.sire[size_t(litter)] == sire
                && litterColumns.dam[size_t(litter)] == dam && SameDays(litterColumns.date[size_t(litter)], birth);
            if (!own)
                litter = recordSet.FindLitterOfParents(sire, dam, birth);
            if (litter > 0 && litter <= recordSet.LitterCount())
                count = qMax(litterColumns.offspring[OffspringAll][size_t(litter)] - 1, 0);
            break;
        }
        case 0x703:
            // Counted, not listed: listing each individual's half siblings costs the square of the offspring
            // counts, hours for sires with a hundred thousand offspring.
            if (both)
                count = sire == dam ? sireChildren - familyChildren() : sireChildren + damChildren - 2 * familyChildren();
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
        column.Set(i, qMax(count, 0));
    }
    return true;
}

bool CDerivedBatch::Inbreeding(CColumn& column)
{
    const CKindColumns& individuals = Kind(RecordTypeIndividual);
    std::vector<double> F;
    EInbreedingOutcome outcome = EInbreedingOutcome::OutOfMemory;
    try {
        // Not-a-number marks the individuals that the computation did not reach.
        Fill(F, size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
        std::vector<CParentsEntry> parents;
        Fill(parents, size_t(n) + 1);
        for (int i = 1; i <= n; ++i)
            parents[size_t(i)] = CParentsEntry{individuals.sire[size_t(i)], individuals.dam[size_t(i)]};
        pacer.Begin(n, QStringLiteral("Computing inbreeding to maximum depth..."));
        ComputeAllInbreeding(parents.data(), n, F.data(), pacer, arena, &outcome);
    } catch (const std::bad_alloc&) {
        outcome = EInbreedingOutcome::OutOfMemory;
    }
    for (int i = 1; i <= n; ++i) {
        if (size_t(i) < F.size() && !std::isnan(F[size_t(i)]))
            column.Set(i, float(F[size_t(i)]));
        else
            column.marks[size_t(i)] = MarkError;
    }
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
    case EInbreedingOutcome::Done: inbreeding = EDerivedInbreedingOutcome::Done; break;
    case EInbreedingOutcome::Stopped: inbreeding = EDerivedInbreedingOutcome::Stopped; break;
    case EInbreedingOutcome::ParentsOutOfOrder: inbreeding = EDerivedInbreedingOutcome::ParentsOutOfOrder; break;
    case EInbreedingOutcome::OutOfMemory: inbreeding = EDerivedInbreedingOutcome::OutOfMemory; break;
    }
    return outcome != EInbreedingOutcome::Stopped;
}

bool CDerivedBatch::AncestralInbreeding(CColumn& column)
{
    const CKindColumns& individuals = Kind(RecordTypeIndividual);
    // The parents' inbreeding: this batch's when it computed it, else the stored value and state.
    const CColumn* computed = FindColumn(RecordTypeIndividual, 0x500000);
    const int inbreedingIndex = recordSet.IndividualPropertyTable().IndexOfCode(0x500000);
    std::vector<double> A;
    Fill(A, size_t(n) + 1, 0.0);
    pacer.Begin(n, QStringLiteral("Computing ancestral inbreeding to maximum depth..."));
    for (int i = 1; i <= n; ++i) {
        if (!Poll(i)) {
            column.Fail(i);
            return false;
        }
        bool bad = false;
        double sum = 0.0;
        for (qint32 parent : {individuals.sire[size_t(i)], individuals.dam[size_t(i)]}) {
            if (parent <= 0 || parent >= i)
                continue; // unknown, or not yet visited: counts as 0
            bool parentFailed = column.marks[size_t(parent)] == MarkError;
            double Fp = 0.0;
            if (computed) {
                parentFailed = parentFailed || computed->marks[size_t(parent)] == MarkError;
                Fp = computed->marks[size_t(parent)] == MarkValue ? double(computed->FloatAt(parent)) : 0.0;
            } else if (inbreedingIndex >= 0) {
                const CRecordPropertyValues& values = recordSet.IndividualRecord(parent)->PropertyValues();
                parentFailed = parentFailed || GetPropertyState(values, inbreedingIndex) == PropertyStateError;
                Fp = double(GetPropertyFloat(values, inbreedingIndex));
            }
            bad = bad || parentFailed;
            sum += (1.0 - A[size_t(parent)]) * Fp + A[size_t(parent)];
        }
        A[size_t(i)] = 0.5 * sum;
        if (bad)
            column.marks[size_t(i)] = MarkError;
        else
            column.Set(i, float(A[size_t(i)]));
    }
    return true;
}

bool CDerivedBatch::Row(ERecordType type, quint32 code)
{
    const auto column = [&](EColumnKind kind) -> CColumn& { return *NewColumn(type, code, kind); };
    const bool individual = type == RecordTypeIndividual;
    const bool parented = individual || type == RecordTypeFamily || type == RecordTypeLitter;
    // Each code is computed for the kinds that carry it.
    const bool carried = code >= 0x400000 && code <= 0x430000 ? parented
        : code == 0x470000 || code == 0x480000            ? parented
        : code == 0x490000 || code == 0x4E0000 || code == 0x4F0000 ? individual || type == RecordTypeLitter
        : code == 0x460000                                 ? individual || type == RecordTypeFamily
        : code == 0x500000 || code == 0x510000             ? individual || type == RecordTypeLitter
                                                           : individual;
    if (!carried)
        return true;
    switch (code) {
    case 0x470000: return GenerationNumber(column(EColumnKind::Int32), false);
    case 0x480000: return GenerationNumber(column(EColumnKind::Float), true);
    case 0x490000: case 0x4A0000: case 0x4B0000: case 0x4E0000: case 0x4F0000: return Ages(column(EColumnKind::Age));
    case 0x4C0000: return OffspringAge(column(EColumnKind::Age), false);
    case 0x4D0000: return OffspringAge(column(EColumnKind::Age), true);
    case 0x400000: case 0x410000: case 0x420000: case 0x430000: case 0x450000: case 0x460000:
        return Counts(column(EColumnKind::Int32));
    case 0x700: case 0x701: case 0x702: case 0x703: case 0x704: case 0x705:
        return SiblingCounts(column(EColumnKind::Int32));
    case 0x500000:
        if (type == RecordTypeLitter)
            break;
        return Inbreeding(column(EColumnKind::Float));
    case 0x510000:
        if (type == RecordTypeLitter)
            break;
        return AncestralInbreeding(column(EColumnKind::Float));
    default:
        return true;
    }
    // Litter copies of the family values are taken from the families once these are written.
    litterCopies.append(CDerivedPropertyRow{type, code});
    return true;
}

bool CDerivedBatch::KeptToTheEnd(const CColumn& column)
{
    return column.type == RecordTypeIndividual
        && (column.code == 0x470000 || column.code == 0x480000 || column.code == 0x500000 || column.code == 0x510000);
}

namespace {

// Stores a record's mark and word.
void Store(const CRecordPropertyWriter& writer, quint8* buffer, EColumnKind kind, quint8 mark, quint32 word)
{
    if (mark == MarkError) {
        writer.SetState(buffer, PropertyStateError);
        return;
    }
    if (mark != MarkValue)
        return;
    switch (kind) {
    case EColumnKind::Int32: writer.SetInt32(buffer, qint32(word)); break;
    case EColumnKind::Float: {
        float value;
        std::memcpy(&value, &word, sizeof value);
        writer.SetFloat(buffer, value);
        break;
    }
    case EColumnKind::Age:
        if (word != CCmnDateSpan::kNoSpan)
            writer.SetAge(buffer, CCmnDateSpan(word));
        else
            writer.SetState(buffer, PropertyStateNone);
        break;
    }
}

// Calls the store with the kind's writer and the record's buffer (Buffers), or, for values bound to another
// table, with a writer of their own table.
template <typename StoreCall>
void StoreInto(const CRecordPropertyWriter& writer, quint8* buffer, CRecord* record, const StoreCall& store)
{
    if (buffer) {
        store(writer, buffer);
        return;
    }
    CRecordPropertyValues& values = record->PropertyValues();
    if (values.Table() && values.Buffer())
        store(CRecordPropertyWriter(*values.Table(), writer.Index()), values.Buffer());
}

// Stores a column's values of records first to last, the column's kind settled once for them all.
template <EColumnKind Kind>
void StoreRun(const CRecordPropertyWriter& writer, const CColumn& column, const std::vector<quint8*>& buffers,
              const QVector<CRecord*>& records, int first, int last)
{
    const quint8* marks = column.marks.data();
    const quint32* words = column.words.data();
    for (int i = first; i <= last; ++i) {
        const quint8 mark = marks[i];
        if (mark == MarkSkip)
            continue;
        StoreInto(writer, buffers[size_t(i)], records.at(i),
                  [&](const CRecordPropertyWriter& to, quint8* buffer) { Store(to, buffer, Kind, mark, words[i]); });
    }
}

} // namespace

// A block of records at a time, column after column: the records' values stay in the cache, and each column
// is read in one run instead of all columns at once, which defeats the prefetcher.
void CDerivedBatch::WriteColumns(ERecordType type, const std::vector<CColumn*>& batch)
{
    const std::vector<quint8*>& own = Buffers(type);
    std::vector<CRecordPropertyWriter> writers;
    for (const CColumn* column : batch)
        writers.emplace_back(recordSet.PropertyTable(type), column->index);
    const int count = recordSet.RecordCount(type);
    const QVector<CRecord*>& records = recordSet.RecordVector(type);
    constexpr int BlockSize = 256;
    for (int first = 1; first <= count; first += BlockSize) {
        // The values are written even after a stop: they are computed.
        pacer.Poll(first - 1);
        const int last = qMin(count, first + BlockSize - 1);
        for (size_t c = 0; c < batch.size(); ++c) {
            const CColumn& column = *batch[c];
            if (column.index < 0)
                continue;
            switch (column.kind) {
            case EColumnKind::Int32: StoreRun<EColumnKind::Int32>(writers[c], column, own, records, first, last); break;
            case EColumnKind::Float: StoreRun<EColumnKind::Float>(writers[c], column, own, records, first, last); break;
            case EColumnKind::Age: StoreRun<EColumnKind::Age>(writers[c], column, own, records, first, last); break;
            }
        }
    }
    for (CColumn* column : batch) {
        column->written = true;
        // Given up once written unless a later row reads it, its arrays kept for the next column: a million
        // records' column is five megabytes, and the pass's peak memory counts every one held.
        if (!KeptToTheEnd(*column)) {
            spare.emplace_back();
            spare.back().words = std::move(column->words);
            spare.back().marks = std::move(column->marks);
        }
    }
}

void CDerivedBatch::WritePending(ERecordType type, size_t atLeast)
{
    std::vector<CColumn*> pending;
    for (const auto& column : columns) {
        if (column->type == type && !column->written && (atLeast == 0 || !KeptToTheEnd(*column)))
            pending.push_back(column.get());
    }
    if (!pending.empty() && pending.size() >= atLeast)
        WriteColumns(type, pending);
}

void CDerivedBatch::Write(ERecordType type)
{
    WritePending(type, 0);
    // The individuals' inbreeding goes into their families too: every member of a family has its parents.
    // Families take their members' values, in member order, so that the last member's stands.
    if (type == RecordTypeFamily) {
        std::vector<std::pair<const CColumn*, CRecordPropertyWriter>> fromMembers;
        for (const auto& column : columns) {
            const int index = recordSet.FamilyPropertyTable().IndexOfCode(column->code);
            if (column->type == RecordTypeIndividual && (column->code == 0x500000 || column->code == 0x510000)
                && index >= 0)
                fromMembers.emplace_back(column.get(), CRecordPropertyWriter(recordSet.FamilyPropertyTable(), index));
        }
        if (fromMembers.empty())
            return;
        const std::vector<qint32>& familyOf = Kind(RecordTypeIndividual).family;
        const std::vector<quint8*>& families = Buffers(RecordTypeFamily);
        const int count = recordSet.FamilyCount();
        // Whether every family got its members' values, which spares the pass a sweep looking for the rest.
        std::vector<bool> reached(size_t(count) + 1, false);
        int reachedCount = 0;
        for (int i = 1; i <= n; ++i) {
            if ((i & PollMask) == 0)
                pacer.Poll(i);
            // Families lie scattered in the members' order: each write would wait for memory.
            if (i + PrefetchDistance <= n) {
                const qint32 ahead = familyOf[size_t(i + PrefetchDistance)];
                if (ahead > 0 && ahead <= count && families[size_t(ahead)])
                    __builtin_prefetch(families[size_t(ahead)], 1);
            }
            const qint32 family = familyOf[size_t(i)];
            if (family <= 0 || family > count)
                continue;
            bool stored = true;
            for (const auto& entry : fromMembers) {
                const CColumn& column = *entry.first;
                const quint8 mark = column.marks[size_t(i)];
                stored = stored && mark != MarkSkip;
                StoreInto(entry.second, families[size_t(family)], recordSet.FamilyRecord(family),
                          [&](const CRecordPropertyWriter& to, quint8* buffer) {
                              Store(to, buffer, column.kind, mark, column.words[size_t(i)]);
                          });
            }
            if (stored && families[size_t(family)] && !reached[size_t(family)]) {
                reached[size_t(family)] = true;
                ++reachedCount;
            }
        }
        if (reachedCount == count) {
            for (const auto& entry : fromMembers)
                alsoWritten.append(CDerivedPropertyRow{RecordTypeFamily, entry.first->code});
        }
        return;
    }
    // Litter copies of the family values are taken from the families once these are written.
    if (type != RecordTypeLitter || litterCopies.isEmpty())
        return;
    std::vector<std::pair<CRecordPropertyWriter, int>> copies; // (litter writer, family index)
    for (const CDerivedPropertyRow& row : litterCopies) {
        const int index = recordSet.LitterPropertyTable().IndexOfCode(row.code);
        if (index >= 0)
            copies.emplace_back(CRecordPropertyWriter(recordSet.LitterPropertyTable(), index),
                                recordSet.FamilyPropertyTable().IndexOfCode(row.code));
    }
    if (copies.empty())
        return;
    const CKindColumns& litters = Kind(RecordTypeLitter);
    const std::vector<quint8*>& own = Buffers(RecordTypeLitter);
    const int count = recordSet.LitterCount();
    const auto familyOfLitter = [&](int litter) {
        return FamilyOfParents(litters.family[size_t(litter)], litters.sire[size_t(litter)], litters.dam[size_t(litter)]);
    };
    // The families' records and values lie scattered in the litters' order: both are asked for ahead, the
    // values from the buffers gathered with the families when they are.
    const std::vector<quint8*>* familyBuffers =
        kinds[RecordTypeFamily].gathered ? &kinds[RecordTypeFamily].buffers : nullptr;
    for (int i = 1; i <= count; ++i) {
        if ((i & PollMask) == 0)
            pacer.Poll(i);
        if (i + PrefetchDistance <= count) {
            const qint32 ahead = familyOfLitter(i + PrefetchDistance);
            if (ahead > 0 && ahead <= recordSet.FamilyCount()) {
                __builtin_prefetch(recordSet.FamilyRecord(ahead));
                if (familyBuffers && (*familyBuffers)[size_t(ahead)])
                    __builtin_prefetch((*familyBuffers)[size_t(ahead)]);
            }
        }
        const qint32 family = familyOfLitter(i);
        const CRecordPropertyValues* source = family > 0 && family <= recordSet.FamilyCount()
            ? &recordSet.FamilyRecord(family)->PropertyValues()
            : nullptr;
        for (const auto& copy : copies) {
            // A copy is the family's value, or its state when it has none to give; no family: 0.
            const ERecordPropertyState state =
                copy.second >= 0 && source ? GetPropertyState(*source, copy.second) : PropertyStatePresent;
            const bool hasValue = state == PropertyStatePresent || state == PropertyStateNone;
            const float value = hasValue && copy.second >= 0 && source ? GetPropertyFloat(*source, copy.second) : 0.0f;
            StoreInto(copy.first, own[size_t(i)], recordSet.LitterRecord(i), [&](const CRecordPropertyWriter& to, quint8* buffer) {
                if (hasValue)
                    to.SetFloat(buffer, value);
                else
                    to.SetState(buffer, state);
            });
        }
    }
}

void CDerivedBatch::ReleaseUnread(const QVector<CDerivedPropertyRow>& rows, int from)
{
    const auto reads = [&](std::initializer_list<quint32> codes) {
        return std::any_of(rows.cbegin() + from, rows.cend(), [&](const CDerivedPropertyRow& row) {
            return row.type != RecordTypeFamily && std::find(codes.begin(), codes.end(), row.code) != codes.end();
        });
    };
    if (!reads({0x490000, 0x4E0000, 0x4F0000})) {
        for (auto& kind : parentAges) {
            for (std::vector<quint32>& ages : kind)
                std::vector<quint32>().swap(ages);
        }
    }
    if (!reads({0x4C0000, 0x4D0000})) {
        for (std::vector<CCmnDate>& births : offspringBirths)
            std::vector<CCmnDate>().swap(births);
    }
}

CDerivedPropertiesResult CDerivedBatch::Run(const QVector<CDerivedPropertyRow>& rows,
                                           const std::function<void(int)>& beforeRow)
{
    CDerivedPropertiesResult result;
    for (const CDerivedPropertyRow& entry : rows)
        readsChildren = readsChildren || (entry.type == RecordTypeIndividual && (entry.code == 0x4C0000 || entry.code == 0x4D0000));
    for (int row = 0; row < rows.size(); ++row) {
        const CDerivedPropertyRow& entry = rows.at(row);
        if (recordSet.PropertyTable(entry.type).IndexOfCode(entry.code) < 0)
            continue;
        if (beforeRow)
            beforeRow(row);
        pacer.Begin(recordSet.RecordCount(entry.type));
        if (result.stopped || pacer.Stopped()) {
            // Not computed: in error, never left awaiting.
            NewColumn(entry.type, entry.code, EColumnKind::Int32)->Fail(1);
            result.stopped = true;
            continue;
        }
        if (!Row(entry.type, entry.code))
            result.stopped = true;
        WritePending(entry.type, ColumnsWrittenTogether);
        ReleaseUnread(rows, row + 1);
    }
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter})
        Write(type);
    result.inbreeding = inbreeding;
    result.alsoWritten = alsoWritten;
    return result;
}

} // namespace

CDerivedPropertiesResult ComputeDerivedProperties(CRecordSet& recordSet, const QVector<CDerivedPropertyRow>& rows,
                                                  CWorkProgressPacer& pacer, WorkBufferArena* inbreedingArena,
                                                  const std::function<void(int row)>& beforeRow)
{
    return CDerivedBatch(recordSet, pacer, inbreedingArena).Run(rows, beforeRow);
}

bool ComputeDerivedProperty(CRecordSet& recordSet, ERecordType type, quint32 code, CWorkProgressPacer& pacer)
{
    return !ComputeDerivedProperties(recordSet, {CDerivedPropertyRow{type, code}}, pacer, nullptr).stopped;
}

EDerivedInbreedingOutcome ComputeInbreedingToMaximumDepth(CRecordSet& recordSet, CWorkProgressPacer& pacer,
                                                          WorkBufferArena* arena)
{
    return ComputeDerivedProperties(recordSet, {CDerivedPropertyRow{RecordTypeIndividual, 0x500000}}, pacer, arena)
        .inbreeding;
}
