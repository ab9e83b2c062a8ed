#include "RecordRelayout.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <deque>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Records give up a million small buffers at once while no events may be processed. The C library keeps
// such blocks in its fast bins unmerged and merges them all in one go at the next large allocation or
// release, a pause of tens of milliseconds per million records wherever it happens to fall. While this
// holds, freed blocks are merged as they come instead, and later allocations sort them a bounded number
// at a time.
class CFastBinsOff
{
public:
#ifdef __GLIBC__
    CFastBinsOff() { mallopt(M_MXFAST, 0); }
    ~CFastBinsOff() { mallopt(M_MXFAST, DefaultFastBinBytes); }

private:
    static constexpr int DefaultFastBinBytes = 64 * int(sizeof(size_t)) / 4; // the library's default
#endif
};

} // namespace

bool RelayRecords(CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& newTable,
                  const QVector<quint32>& awaitingCodes, QString* error, CWorkProgressPacer* pacer)
{
    const int count = recordSet.RecordCount(type);
    // Every few records: one allocation may have many freed blocks to sort first.
    auto poll = [pacer](int i, int value) {
        if (pacer && (i & 15) == 0)
            pacer->Poll(value);
    };
    // Values are bound to a table by address, so the new values are first made against a staging copy of
    // the new table; only when all of them exist are the old ones given up. Until then the records are
    // untouched, so the GUI may process events in between.
    auto staging = std::make_unique<CRecordPropertyTable>(newTable);
    // In small blocks: one large array would be mapped and unmapped whole, which pauses for long.
    std::deque<CRecordPropertyValues> staged;
    try {
        staged.emplace_back();
        for (int i = 1; i <= count; ++i) {
            staged.emplace_back();
            staged.back().CopyFrom(staging.get(), recordSet.Record(type, i)->PropertyValues(), QString());
            poll(i, i);
        }
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    // Each record takes its new values, bound to the staging table, and its old ones are freed while the
    // kind's table still describes them; the prototype lets go of the old layout too. No events may be
    // processed until the kind's table describes the new layout.
    if (pacer)
        pacer->PollNow(count); // the stretch without events starts afresh
    CRecord* prototype = const_cast<CRecord*>(recordSet.Prototype(type));
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    {
        const CFastBinsOff fastBinsOff;
        for (int i = 1; i <= count; ++i)
            recordSet.Record(type, i)->PropertyValues() = std::move(staged[size_t(i)]);
        if (prototype)
            prototype->PropertyValues().Free();
        table = newTable;
    }
    // The staging table and the kind's table now share their definitions and layout, so records bound to
    // either read alike while they are moved over one by one, each move needing one buffer at a time.
    int moved = 0;
    try {
        for (moved = 1; moved <= count; ++moved) {
            CRecordPropertyValues& values = recordSet.Record(type, moved)->PropertyValues();
            // Copied aside first: a failed allocation then leaves the record its values.
            CRecordPropertyValues rebound;
            rebound.CopyFrom(&table, values, QString());
            values = std::move(rebound);
            SetPropertyStatesOfCodes(values, awaitingCodes, PropertyStateAwaiting);
            poll(moved, count);
        }
        if (prototype)
            prototype->PropertyValues().Allocate(&table);
        // The emptied staging values go piece by piece: touching them all at once is a pause of its own.
        while (!staged.empty()) {
            staged.pop_back();
            poll(int(staged.size()), count);
        }
    } catch (const std::bad_alloc&) {
        // Records not yet moved stay bound to the staging table, which must then live on: their values are
        // whole and read as if bound to the kind's table.
        for (int i = moved; i <= count; ++i)
            SetPropertyStatesOfCodes(recordSet.Record(type, i)->PropertyValues(), awaitingCodes, PropertyStateAwaiting);
        if (moved <= count)
            staging.release();
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    return true;
}

CRecordPropertyTable RebuiltPropertyTable(const CRecordSet& recordSet, ERecordType type,
                                          const QVector<quint32>& removeCodes, const QVector<quint32>& addCodes,
                                          QVector<quint32>* added)
{
    QVector<quint32> removeSorted = removeCodes;
    std::sort(removeSorted.begin(), removeSorted.end());
    const CRecordPropertyTable& old = recordSet.PropertyTable(type);
    CRecordPropertyTable table;
    for (const CRecordPropertyDefinition& definition : old.Definitions()) {
        if (std::binary_search(removeSorted.cbegin(), removeSorted.cend(), definition.code))
            continue;
        AddPropertyDefinition(table, definition.code, definition.valueType, definition.heading,
                              definition.displayFormat, definition.options, definition.valueNames);
    }
    for (quint32 code : addCodes) {
        if (table.HasCode(code))
            continue;
        const ERecordPropertyType valueType = recordSet.PropertyValueTypeOfCode(code);
        if (valueType == PropertyTypeNone)
            continue;
        AddPropertyDefinition(table, code, valueType, QString(), recordSet.PropertyDisplayFormatOfCode(code),
                              recordSet.PropertyOptionsOfCode(code), recordSet.PropertyValueNamesOfCode(code));
        if (added)
            added->append(code);
    }
    ComputePropertyLayout(table);
    return table;
}
