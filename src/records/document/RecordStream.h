#pragma once

#include "RecordTypes.h"

#include <QtGlobal>

#include <vector>

class QDataStream;
class CDocumentReadLimits;
class CRecord;
class CRecordPropertyTable;
class CRecordSet;

// The stored form of one record in a document: its class parts, base class first, each opened by a
// tag byte and a zero byte; the property block holds the two-bit states as raw bytes, then the present
// values in definition order.

// Writes the record's parts; its values are laid out by the table (the kind's table of the record set).
void WriteRecord(QDataStream& stream, const CRecord& record, const CRecordPropertyTable& table);

// The record-number lists of a kind's records as their section is read: gathered one after the other in one
// array, then laid in the kind's list store once the section is read, so that the records' lists cost one
// array instead of one allocation each. A record's lists are empty until then.
class CRecordListsRead
{
public:
    // Where the record's lists begin; called by ReadRecord before it reads them.
    void BeginRecord() { firsts.push_back(lengths.size()); }
    // Room for a list of count numbers at the end of the array, valid until the next call.
    qint32* Append(int count);
    // Gives the array to the record set's list store and points the records read (numbers 1 on, in their
    // order) at their lists.
    void Lay(CRecordSet& recordSet, ERecordType type);

private:
    std::vector<qint32> numbers;
    // The length of each list read, and the first of each record's.
    std::vector<qint32> lengths;
    std::vector<size_t> firsts;
};

// Reads the parts written by WriteRecord into a new record whose values are allocated for the table; its lists
// go to the lists read (all but a statistics record's, which it holds itself). True only when every tag matched
// and the stream status is Ok. Texts and lists are checked against and charged to the limits; a record-number
// list longer than their longest list fails.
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
// each sex list exactly those of its sex. Runs after the link checks, so every number lies in range.
bool OffspringListsMatchParents(const CRecordSet& recordSet);
