#pragma once

#include "RecordTypes.h"

#include <QVector>
#include <QtGlobal>

#include <memory>
#include <vector>

class CRecordFamily;
class CRecordIndividual;
class CRecordWithParents;
enum EOffspringList : int;

// The flat arrays that hold the record-number lists of the records of each kind: a builder counts first, takes
// one array of the exact size for all records of a kind and lays each record's list in it, so that a million
// records' lists cost one allocation instead of one per list. The records keep where their lists lie; the arrays
// live until the records of their kind are freed.
class CRecordListStore
{
public:
    CRecordListStore() = default;
    CRecordListStore(const CRecordListStore&) = delete;
    CRecordListStore& operator=(const CRecordListStore&) = delete;

    // An array of count numbers for records of the kind, null for a count of 0; it is not cleared, since the
    // builders write every number of it at once (clearing a million records' lists first cost a tenth of the
    // derived records' time). Throws std::bad_alloc.
    qint32* Allocate(ERecordType type, qint64 count);
    // Frees the kind's arrays: its records must hold no lists any more (they are being freed).
    void Free(ERecordType type);
    // Bytes of the arrays held.
    qint64 Bytes() const;

    // One list of a record replaced by a copy of the numbers, in a new array; the record's other lists move along.
    // For edits of a few records (and tests): a builder lays all lists of a kind at once.
    void SetOffspringList(CRecordWithParents& record, EOffspringList which, const QVector<qint32>& numbers);
    void SetFamilyList(CRecordIndividual& individual, const QVector<qint32>& numbers);
    void SetLitterList(CRecordIndividual& individual, const QVector<qint32>& numbers);
    void SetLitterList(CRecordFamily& family, const QVector<qint32>& numbers);

private:
    qint32* Copy(ERecordType type, const QVector<qint32>& numbers);

    std::vector<std::unique_ptr<qint32[]>> arrays[RecordTypeCount];
    qint64 counts[RecordTypeCount] = {};
};
