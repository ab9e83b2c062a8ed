#include "RecordRelayout.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

// Records whose new buffers are allocated together.
constexpr int ChunkRecords = 16384;
// Records whose new buffers are made between two polls.
constexpr int AllocatedTogether = 1024;
// How many records ahead the swap of values asks for a record, to write it: the swap does little else.
constexpr int SwapPrefetchDistance = 64;
// Records swapped between two polls, when events may be processed during the swap.
constexpr int SwappedTogether = 1024;

} // namespace

bool RelayRecords(CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& newTable,
                  const QVector<quint32>& awaitingCodes, QString* error, CWorkProgressPacer* pacer,
                  ERelayoutReaders readers)
{
    const int count = recordSet.RecordCount(type);
    // Every few records: a record's values may be slow to copy (texts, dates to convert).
    auto poll = [pacer](int i, int value) {
        if (pacer && (i & 15) == 0)
            pacer->Poll(value);
    };
    // Values are bound to a table by address, so the new values are first made against a staging copy of
    // the new table; only when all of them exist are the old ones given up. Until then the records are
    // untouched, so the GUI may process events in between.
    auto staging = std::make_unique<CRecordPropertyTable>(newTable);
    // Record i's at (i - 1), in chunks: one large array would be mapped and unmapped whole, which pauses for
    // long, and one allocation per record would sort the blocks freed before.
    std::vector<std::vector<CRecordPropertyValues>> staged;
    const auto stagedAt = [&staged](int i) -> CRecordPropertyValues& {
        return staged[size_t((i - 1) / ChunkRecords)][size_t((i - 1) % ChunkRecords)];
    };
    try {
        const QVector<int> sourceIndexes = PropertyIndexMap(*staging, recordSet.PropertyTable(type));
        // Nothing to carry over when the layouts share no code: the new values are then made empty.
        const bool carries = std::any_of(sourceIndexes.cbegin(), sourceIndexes.cend(), [](int index) { return index >= 0; });
        // Codes new to the layout are in state 0 after the copy: one mask sets them all awaiting.
        QVector<int> awaitingIndexes;
        bool allNew = true;
        for (quint32 code : awaitingCodes) {
            const int index = newTable.IndexOfCode(code);
            if (index >= 0)
                awaitingIndexes.append(index);
            allNew = allNew && (index < 0 || sourceIndexes.at(index) < 0);
        }
        const QByteArray awaitingMask = PropertyStateMask(newTable, awaitingIndexes, PropertyStateAwaiting);
        const QVector<CRecord*>& records = recordSet.RecordVector(type);
        std::vector<CRecordPropertyValues*> chunk;
        for (int first = 1; first <= count; first += ChunkRecords) {
            const int last = qMin(count, first + ChunkRecords - 1);
            // The new buffers of a chunk of records at once, in shared blocks.
            staged.emplace_back(size_t(last - first + 1));
            chunk.clear();
            for (CRecordPropertyValues& values : staged.back())
                chunk.push_back(&values);
            // In pieces between polls: the first touch of fresh pages is slow on a busy machine, and a chunk's
            // buffers at once held the window for up to a tenth of a second.
            for (int done = 0; done < int(chunk.size()); done += AllocatedTogether) {
                const int pieceCount = qMin(AllocatedTogether, int(chunk.size()) - done);
                CRecordPropertyValues::AllocateMany(chunk.data() + done, pieceCount, staging.get());
                if (pacer)
                    pacer->Poll(first + done);
            }
            for (int i = first; i <= last; ++i) {
                PrefetchRecordsAhead(records, i, carries);
                const CRecordPropertyValues& values = records.at(i)->PropertyValues();
                // A record bound to another table than its kind's is copied by code.
                const bool sameTable = values.Table() == &recordSet.PropertyTable(type);
                CRecordPropertyValues& copy = stagedAt(i);
                if (!sameTable || carries)
                    copy.FillFrom(values, QString(), sameTable ? &sourceIndexes : nullptr);
                if (allNew && sameTable) {
                    ApplyPropertyStateMask(copy, awaitingMask);
                } else {
                    for (int index : awaitingIndexes)
                        SetPropertyState(copy, index, PropertyStateAwaiting);
                }
                poll(i, i);
            }
        }
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    // The kind's table and the staging table swap layouts, and each record swaps its old values for the new
    // ones, each rebound to the table of its layout; the old values are freed afterwards from the staging
    // slots. Nothing is freed or allocated here, so that this stretch, in which the kind's table does not
    // describe all its records, stays short. Events are processed meanwhile only when nothing reads the
    // records: over a million scattered records the stretch held the window for 16 ms, for up to 100 ms on a
    // loaded machine.
    if (pacer)
        pacer->PollNow(count); // the stretch starts afresh
    CWorkProgressPacer* swapPacer = readers == ERelayoutReaders::None ? pacer : nullptr;
    CRecord* prototype = const_cast<CRecord*>(recordSet.Prototype(type));
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    if (prototype)
        prototype->PropertyValues().Free();
    std::swap(table, *staging);
    const QVector<CRecord*>& records = recordSet.RecordVector(type);
    for (int i = 1; i <= count; ++i) {
        if (i + SwapPrefetchDistance <= count)
            __builtin_prefetch(&records.at(i + SwapPrefetchDistance)->PropertyValues(), 1);
        CRecordPropertyValues& values = records.at(i)->PropertyValues();
        CRecordPropertyValues& old = stagedAt(i);
        values.Swap(old);
        values.Rebind(&table);
        old.Rebind(staging.get());
        if (swapPacer && i % SwappedTogether == 0)
            swapPacer->Poll(count);
    }
    try {
        if (prototype)
            prototype->PropertyValues().Allocate(&table);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    // The old values go piece by piece: touching them all at once is a pause of its own. Their blocks go
    // back to the system as they empty.
    for (int i = count; i >= 1; --i) {
        stagedAt(i).Free();
        if ((i - 1) % ChunkRecords == 0)
            staged.pop_back();
        poll(i, count);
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
