#include "Record.h"

#include "RecordMemoryBlocks.h"
#include "RecordSet.h"

#include <new>
#include <vector>

void* CRecord::operator new(std::size_t bytes)
{
    if (void* record = operator new(bytes, std::nothrow))
        return record;
    throw std::bad_alloc();
}

void* CRecord::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    const std::size_t piece = CRecordMemoryBlocks::PieceBytes(bytes);
    if (piece > CRecordMemoryBlocks::MaxPieceBytes)
        return ::operator new(bytes, std::nothrow);
    try {
        return CRecordMemoryBlocks::CarveOne(CRecordMemoryBlocks::Records, piece);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CRecord::operator delete(void* record, std::size_t bytes)
{
    const std::size_t piece = CRecordMemoryBlocks::PieceBytes(bytes);
    if (piece > CRecordMemoryBlocks::MaxPieceBytes)
        ::operator delete(record);
    else if (record)
        CRecordMemoryBlocks::Release(record, piece);
}

void CRecordIndividual::CreateMany(CRecordIndividual** individuals, int count, const CRecordPropertyTable* table)
{
    constexpr std::size_t piece = CRecordMemoryBlocks::PieceBytes(sizeof(CRecordIndividual));
    static_assert(piece <= CRecordMemoryBlocks::MaxPieceBytes, "an individual is carved from the blocks");
    std::vector<quint8*> pieces(size_t(qMax(count, 0)));
    const int carved = CRecordMemoryBlocks::Carve(CRecordMemoryBlocks::Records, piece, count, pieces.data());
    // Each is given back by CRecord::operator delete, as one made by new.
    for (int i = 0; i < carved; ++i)
        individuals[i] = ::new (pieces[size_t(i)]) CRecordIndividual;
    std::vector<CRecordPropertyValues*> values;
    try {
        if (carved < count)
            throw std::bad_alloc();
        values.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            values.push_back(&individuals[i]->PropertyValues());
        CRecordPropertyValues::AllocateMany(values.data(), count, table);
    } catch (const std::bad_alloc&) {
        for (int i = 0; i < carved; ++i)
            delete individuals[i];
        throw;
    }
}

ERecordPropertyType CRecord::IdValueType(const CRecordSet&) const
{
    return PropertyTypeString;
}

int CRecordIndividual::Sex() const
{
    if (flags & (IndividualMaleGiven | IndividualMaleDeduced))
        return 1;
    if (flags & (IndividualFemaleGiven | IndividualFemaleDeduced))
        return 2;
    return 3;
}

bool CRecordIndividual::SexIsDeduced() const
{
    return (flags & (IndividualMaleDeduced | IndividualFemaleDeduced))
        && !(flags & (IndividualMaleGiven | IndividualFemaleGiven));
}

bool CRecordIndividual::SexIsConflicting() const
{
    return (flags & (IndividualMaleGiven | IndividualMaleDeduced))
        && (flags & (IndividualFemaleGiven | IndividualFemaleDeduced));
}

int CRecordIndividual::LivingStateRank() const
{
    if (flags & IndividualAliveGiven)
        return 0;
    if (flags & IndividualAliveDeduced)
        return 1;
    if (flags & IndividualDeadGiven)
        return 2;
    if (flags & IndividualDeadDeduced)
        return 3;
    return 4;
}

ERecordPropertyType CRecordIndividual::IdValueType(const CRecordSet& recordSet) const
{
    return recordSet.HasIntegerIds() ? PropertyTypeInt64 : PropertyTypeString;
}

void CRecordStats::SqueezeLists()
{
    // A long list keeps its spare room (a list reserved for every animal keeps room for all of them, 4 MB at a
    // million): squeezing copies it whole into fresh memory in one stretch, and the lists of a million animals'
    // statistics held the window for over 100 ms.
    constexpr int LongList = 1 << 16;
    for (QVector<qint32>& list : members) {
        if (list.size() <= LongList)
            list.squeeze();
    }
}

double CRecordStats::GraphPosition() const
{
    const QPair<double, double> range = GraphRange();
    return (range.first + range.second) / 2;
}

QPair<double, double> CRecordStats::GraphRange() const
{
    // The period runs from its first day up to the next period's. The middles of the whole years or months that
    // begin the two would place it half a period late, a year's point on the next year.
    return qMakePair(periodStart.FractionalYearOfFirstDay(), periodEnd.FractionalYearOfFirstDay());
}

CRecord* CreateRecordOfType(ERecordType type)
{
    switch (type) {
    case RecordTypeFamily: return new (std::nothrow) CRecordFamily;
    case RecordTypeIndividual: return new (std::nothrow) CRecordIndividual;
    case RecordTypeLitter: return new (std::nothrow) CRecordLitter;
    case RecordTypeStats: return new (std::nothrow) CRecordStats;
    default: return nullptr;
    }
}
