/*
 * Hands out arrays of record numbers per record type, owns them until that type is freed, and
 * replaces single lists of a record by laying them in a new array. The array of a replaced list
 * stays allocated and counted until then, since other records may still have lists in it.
 */
#include "RecordListStore.h"

#include "Record.h"

#include <algorithm>
#include <new>

qint32* CRecordListStore::Allocate(ERecordType type, qint64 count)
{
    if (count <= 0)
        return nullptr;
    // Room is made first so that the append below cannot throw and leak the new array.
    arrays[type].reserve(arrays[type].size() + 1);
    // Default-initialised: no number is written twice.
    arrays[type].emplace_back(new qint32[size_t(count)]);
    counts[type] += count;
    return arrays[type].back().get();
}

void CRecordListStore::Free(ERecordType type)
{
    std::vector<std::unique_ptr<qint32[]>>().swap(arrays[type]);
    counts[type] = 0;
}

qint64 CRecordListStore::Bytes() const
{
    qint64 bytes = 0;
    for (qint64 count : counts)
        bytes += count * qint64(sizeof(qint32));
    return bytes;
}

qint32* CRecordListStore::Copy(ERecordType type, const QVector<qint32>& numbers)
{
    qint32* copy = Allocate(type, numbers.size());
    std::copy(numbers.cbegin(), numbers.cend(), copy);
    return copy;
}

void CRecordListStore::SetOffspringList(CRecordWithParents& record, EOffspringList which,
                                        const QVector<qint32>& numbers)
{
    // Indexed by the enum value of the list, so OffspringAll to OffspringUnknownSex must stay
    // within 0 to 3.
    qint32 counts[4];
    qint64 total = 0;
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
        counts[list] = list == which ? numbers.size() : record.OffspringList(EOffspringList(list)).size();
        total += counts[list];
    }
    // Lists of 5, 2, 3 and 0 numbers give one array of 10 with starts at 0, 5, 7 and 10. The old
    // lists stay readable while they are copied, because Allocate adds an array and moves none.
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
    individual.SetFamilyList(Copy(RecordTypeIndividual, numbers), numbers.size());
}

void CRecordListStore::SetLitterList(CRecordIndividual& individual, const QVector<qint32>& numbers)
{
    individual.SetLitterList(Copy(RecordTypeIndividual, numbers), numbers.size());
}

void CRecordListStore::SetLitterList(CRecordFamily& family, const QVector<qint32>& numbers)
{
    family.SetLitterList(Copy(RecordTypeFamily, numbers), numbers.size());
}
