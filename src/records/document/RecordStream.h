#pragma once

#include "RecordTypes.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QDataStream;
class CDocumentReadLimits;
class CRecord;
class CRecordListStore;
class CRecordPropertyTable;
class CRecordSet;

// The stored form of one record in a document: its class parts, base class first, each opened by a
// tag byte and a zero byte; the property block holds the two-bit states as raw bytes, then the present
// values in definition order.

// Writes the record's parts; its values are laid out by the table (the kind's table of the record set).
void WriteRecord(QDataStream& stream, const CRecord& record, const CRecordPropertyTable& table);

// The record-number lists of a kind's records as their section is read: laid one after the other in large arrays
// of the kind's list store, each record's lists together in one array, so that the records' lists cost a few
// arrays instead of one allocation each, and no array is copied as it grows. The arrays belong to the store from
// the start: a section that fails leaves them there, to be freed with its records.
class CRecordListsRead
{
public:
    CRecordListsRead(CRecordListStore& store, ERecordType type) : store(store), type(type) {}

    // Where the record's lists begin; called by ReadRecord before it reads them.
    void BeginRecord();
    // Room for the record's next list, of count numbers; valid until the next call.
    qint32* Append(int count);
    // Points the record (of the kind) at the lists read since BeginRecord; called by ReadRecord once it read them.
    void EndRecord(CRecord& record);

private:
    // Numbers per array: from 16 kB, doubling up to 4 MB, so that a small document takes little room and a
    // million animals a few dozen arrays.
    static constexpr qint64 kMaxArrayNumbers = qint64(1) << 20;

    CRecordListStore& store;
    const ERecordType type;
    qint32* array = nullptr;
    qint64 capacity = 0;
    qint64 used = 0;
    qint64 arrayNumbers = 4096;
    // Where the record's lists begin in the array, and their lengths: four offspring lists, then a family's
    // litters or an individual's families and litters.
    qint64 recordStart = 0;
    qint32 lengths[6] = {};
    int listCount = 0;
};

// Reads the parts written by WriteRecord into a new record whose values are allocated for the table; its lists
// go to the lists read (all but a statistics record's, which it holds itself), and the record is pointed at them
// when it was read whole. True only when every tag matched and the stream status is Ok. Texts and lists are
// checked against and charged to the limits; a record-number list longer than their longest list fails.
bool ReadRecord(QDataStream& stream, CRecord& record, const CRecordPropertyTable& table, CDocumentReadLimits& limits,
                CRecordListsRead& lists);

// The record belongs to the record set at that type and number with that table; for records with
// parents also the parents and the offspring lists lie within the individuals.
bool RecordIsValidIn(const CRecord& record, const CRecordSet& recordSet, int type, qint32 number,
                     const CRecordPropertyTable& table);
// RecordIsValidIn for the record's own kind, and every record number it holds lies within its kind
// (0, meaning none, is allowed for a litter or family number).
bool CheckRecordLinks(const CRecord& record, const CRecordSet& recordSet, qint32 number,
                      const CRecordPropertyTable& table);
// Every offspring list of the individuals, families and litters holds exactly the individuals that the
// parents, family numbers and litter numbers make its offspring or members, in record-number order, and
// each sex list exactly those of its sex. Runs after the link checks, so every number lies in range. The lists
// of the three kinds are checked side by side when asked to.
bool OffspringListsMatchParents(const CRecordSet& recordSet, bool sideBySide = false);

// Runs the checks, which only read what they check, side by side when asked to: the calling thread and helpers
// (CmnStartThread), at most the worker-thread limit of them together, each take the next check; without helpers
// the calling thread runs them all. True when every one holds; once one does not, the checks not yet taken are
// not run. A check that throws (memory running out) throws here once the others have ended.
bool AllChecksHold(const std::vector<std::function<bool()>>& checks, bool sideBySide);
