#include "RecordRelayout.h"

#include "ChunkThreads.h"
#include "Record.h"
#include "RecordMemoryBlocks.h"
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
// Threads at most that make the new values.
constexpr int MaxStagingThreads = 4;

// The new values of a kind's records made in chunks on a few threads: half the time of a million records went to
// the system clearing their fresh pages, which several cores do side by side.
class CRelayoutStaging
{
public:
    CRelayoutStaging(const CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& staging,
                     const CRecordPropertyTable& newTable, const QVector<quint32>& awaitingCodes)
        : records(recordSet.RecordVector(type)), oldTable(recordSet.PropertyTable(type)), staging(staging),
          count(recordSet.RecordCount(type)), chunks(count, ChunkRecords)
    {
        sourceIndexes = PropertyIndexMap(staging, oldTable);
        carries = std::any_of(sourceIndexes.cbegin(), sourceIndexes.cend(), [](int index) { return index >= 0; });
        for (quint32 code : awaitingCodes) {
            const int index = newTable.IndexOfCode(code);
            if (index >= 0)
                awaitingIndexes.append(index);
            allNew = allNew && (index < 0 || sourceIndexes.at(index) < 0);
        }
        awaitingMask = PropertyStateMask(newTable, awaitingIndexes, PropertyStateAwaiting);
        staged.resize(size_t(chunks.ChunkCount()));
    }

    // Stages every record on up to `threads` threads; false when memory ran out on any of them.
    bool Run(int threads, CWorkProgressPacer* pacer)
    {
        return chunks.Run(threads, pacer, [this](int chunk, int first, int last, CWorkProgressPacer* poller) {
            StageChunk(chunk, first, last, poller);
        });
    }

    // Record i's new values, at (i - 1).
    CRecordPropertyValues& At(int i) { return staged[size_t((i - 1) / ChunkRecords)][size_t((i - 1) % ChunkRecords)]; }
    // Gives up the chunk that holds record i once its values were freed.
    void ReleaseChunkOf(int i) { std::vector<CRecordPropertyValues>().swap(staged[size_t((i - 1) / ChunkRecords)]); }

private:
    void StageChunk(int chunk, int first, int last, CWorkProgressPacer* pacer)
    {
        // The new buffers of a chunk of records at once, in shared blocks.
        std::vector<CRecordPropertyValues> values(size_t(last - first + 1));
        std::vector<CRecordPropertyValues*> pointers;
        pointers.reserve(values.size());
        for (CRecordPropertyValues& entry : values)
            pointers.push_back(&entry);
        // In pieces between polls: the first touch of fresh pages is slow on a busy machine, and a chunk's
        // buffers at once held the window for up to a tenth of a second.
        for (int done = 0; done < int(pointers.size()) && !chunks.Failed(); done += AllocatedTogether) {
            const int pieceCount = qMin(AllocatedTogether, int(pointers.size()) - done);
            CRecordPropertyValues::AllocateMany(pointers.data() + done, pieceCount, &staging);
            if (pacer)
                pacer->Poll(first + done);
        }
        for (int i = first; i <= last && !chunks.Failed(); ++i) {
            PrefetchRecordsAhead(records, i, carries);
            const CRecordPropertyValues& source = records.at(i)->PropertyValues();
            // A record bound to another table than its kind's is copied by code.
            const bool sameTable = source.Table() == &oldTable;
            CRecordPropertyValues& copy = values[size_t(i - first)];
            if (!sameTable || carries)
                copy.FillFrom(source, QString(), sameTable ? &sourceIndexes : nullptr);
            if (allNew && sameTable) {
                ApplyPropertyStateMask(copy, awaitingMask);
            } else {
                for (int index : awaitingIndexes)
                    SetPropertyState(copy, index, PropertyStateAwaiting);
            }
            // Every few records: a record's values may be slow to copy (texts, dates to convert).
            if (pacer && (i & 15) == 0)
                pacer->Poll(i);
        }
        // Each chunk's slot is written by the thread that took the chunk alone.
        staged[size_t(chunk)] = std::move(values);
    }

    const QVector<CRecord*>& records;
    const CRecordPropertyTable& oldTable;
    const CRecordPropertyTable& staging;
    const int count;
    CChunkThreads chunks;
    QVector<int> sourceIndexes;
    // Nothing to carry over when the layouts share no code: the new values are then made empty.
    bool carries = false;
    // Codes new to the layout are in state 0 after the copy: one mask sets them all awaiting.
    QVector<int> awaitingIndexes;
    bool allNew = true;
    QByteArray awaitingMask;
    std::vector<std::vector<CRecordPropertyValues>> staged;
};

} // namespace

bool RelayRecords(CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& newTable,
                  const QVector<quint32>& awaitingCodes, QString* error, CWorkProgressPacer* pacer,
                  ERelayoutReaders readers)
{
    const int count = recordSet.RecordCount(type);
    // Values are bound to a table by address, so the new values are first made against a staging copy of
    // the new table; only when all of them exist are the old ones given up. Until then the records are
    // untouched, so the GUI may process events in between.
    auto staging = std::make_unique<CRecordPropertyTable>(newTable);
    std::unique_ptr<CRelayoutStaging> staged;
    try {
        staged = std::make_unique<CRelayoutStaging>(recordSet, type, *staging, newTable, awaitingCodes);
        const quint64 bytes = quint64(count) * newTable.MemoryEstimate();
        // The new buffers' blocks are faulted in on another core meanwhile: the staging threads spent half their
        // time in the system clearing fresh pages, and a thread that does nothing else keeps ahead of them.
        const CRecordMemoryBlocks::CAhead ahead(quint64(count)
                                                * CRecordMemoryBlocks::CarvedBytes(newTable.BufferSize()));
        if (!staged->Run(ChunkThreadCount(count, ChunkRecords, MaxStagingThreads, bytes), pacer))
            throw std::bad_alloc();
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
        CRecordPropertyValues& old = staged->At(i);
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
    // back to the system as they empty, or to the next values made while a CRecycling lasts.
    for (int i = count; i >= 1; --i) {
        staged->At(i).Free();
        if ((i - 1) % ChunkRecords == 0)
            staged->ReleaseChunkOf(i);
        if (pacer && (i & 15) == 0)
            pacer->Poll(count);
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
