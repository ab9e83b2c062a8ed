#pragma once

#include "RecordTypes.h"

#include <QString>
#include <QVector>

class CRecordPropertyTable;
class CRecordSet;
class CWorkProgressPacer;

// Whether anything may read a kind's records while they are laid out anew.
enum class ERelayoutReaders
{
    // Views or other code may read them whenever events are processed (the safe default).
    Possible,
    // Nothing reads the record set until the relayout returns: a record set not yet shown.
    None,
};

// Gives a record kind a new property table: every record's values are carried into the new layout by code
// (a value both layouts hold keeps its value or state, a new one starts at state 0), the listed codes are
// then set awaiting computation, and the kind's prototype gets a fresh buffer. Every new buffer is
// allocated before the first old one is given up, so that running out of memory leaves the old table and
// values whole; the error is then "Out of memory" and false returned. The pacer, when given, keeps the GUI
// live; the records read consistently whenever it processes events, except with no readers: then events
// are processed also while the records take their new values, when the kind's table describes only some.
// The new values of a kind of many records are made on a few threads (CmnStartThread; fewer or none when a
// start fails, and none when the memory available would not hold them), with the same result, while one more
// faults their blocks in ahead (CRecordMemoryBlocks::CAhead).
bool RelayRecords(CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& newTable,
                  const QVector<quint32>& awaitingCodes, QString* error, CWorkProgressPacer* pacer = nullptr,
                  ERelayoutReaders readers = ERelayoutReaders::Possible);

// A copy of a kind's table with the codes removed and the codes added that it lacks (definitions from the
// record set's attributes of each code, headings empty), laid out. Added codes whose value type is none
// are skipped. The codes added are appended to the list when given.
CRecordPropertyTable RebuiltPropertyTable(const CRecordSet& recordSet, ERecordType type,
                                          const QVector<quint32>& removeCodes, const QVector<quint32>& addCodes,
                                          QVector<quint32>* added);
