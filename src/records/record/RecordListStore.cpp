#include "RecordListStore.h"

#include "Record.h"

#include <algorithm>
#include <new>

qint32* CRecordListStore::Allocate(ERecordType type, qint64 count)
{
    return Keep(type, std::vector<qint32>(size_t(qMax<qint64>(count, 0)), 0));
}

qint32* CRecordListStore::Keep(ERecordType type, std::vector<qint32>&& numbers)
{
    if (numbers.empty())
        return nullptr;
    numbers.shrink_to_fit();
    arrays[type].push_back(std::move(numbers));
    return arrays[type].back().data();
}

void CRecordListStore::Free(ERecordType type)
{
    std::vector<std::vector<qint32>>().swap(arrays[type]);
}

qint64 CRecordListStore::Bytes() const
{
    qint64 bytes = 0;
    for (const std::vector<std::vector<qint32>>& kind : arrays) {
        for (const std::vector<qint32>& array : kind)
            bytes += qint64(array.capacity() * sizeof(qint32));
    }
    return bytes;
}

void CRecordListStore::SetOffspringList(CRecordWithParents& record, EOffspringList which,
                                        const QVector<qint32>& numbers)
{
    qint32 counts[4];
    qint64 total = 0;
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
        counts[list] = list == which ? numbers.size() : record.OffspringList(EOffspringList(list)).size();
        total += counts[list];
    }
    qint32* laid = Allocate(record.RecordType(), total);
    qint32* next = laid;
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
        const CRecordNumberList old = list == which ? CRecordNumberList(numbers)
                                                    : CRecordNumberList(record.OffspringList(EOffspringList(list)));
        next = std::copy(old.cbegin(), old.cend(), next);
    }
    record.SetOffspringLists(laid, counts);
}

void CRecordListStore::SetFamilyList(CRecordIndividual& individual, const QVector<qint32>& numbers)
{
    individual.SetFamilyList(Keep(RecordTypeIndividual, {numbers.cbegin(), numbers.cend()}), numbers.size());
}

void CRecordListStore::SetLitterList(CRecordIndividual& individual, const QVector<qint32>& numbers)
{
    individual.SetLitterList(Keep(RecordTypeIndividual, {numbers.cbegin(), numbers.cend()}), numbers.size());
}

void CRecordListStore::SetLitterList(CRecordFamily& family, const QVector<qint32>& numbers)
{
    family.SetLitterList(Keep(RecordTypeFamily, {numbers.cbegin(), numbers.cend()}), numbers.size());
}
