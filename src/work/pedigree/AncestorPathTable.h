#pragma once

#include "Inbreeding.h"

#include <QVector>

#include <vector>

class CRecordSet;
class CWorkProgressPacer;
class RecordPositionIndex;
class WorkBufferArena;
struct CParentsEntry;

// The per-generation path counts of the ancestors that CollectAncestors lists, flat: each ancestor's generations
// from its first to its last side by side in one array (paths through the sire as the first kind). Given by
// CollectAncestors, they are a heap list per ancestor, grown generation by generation: a deep pedigree, with tens
// of thousands of ancestors met over dozens of generations each, spent most of its listing on those allocations
// and on the first touch of their memory. The table takes a few arrays per walk from the work buffer (memory
// already in use, so nothing to fault in), counted by two passes generation by generation over the ancestors'
// positions (CPathLayers): one finds each ancestor's generations, the other counts its paths. CountAncestorPaths
// carries them the same way in a single pass into the lists.
class CAncestorPathTable
{
public:
    CAncestorPathTable();
    ~CAncestorPathTable();
    CAncestorPathTable(const CAncestorPathTable&) = delete;
    CAncestorPathTable& operator=(const CAncestorPathTable&) = delete;

    // Counts the paths to the ancestors of the pair (sire and dam at generation 1, up to the limit when it is not
    // negative): CollectAncestors' list and index for the same pair and limit, the index unchanged since. The
    // arrays are reserved in the arena, kept by the caller while the table is read, or on the heap when it is
    // short. False when the pacer stopped it; out of memory it throws std::bad_alloc.
    bool Count(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire, qint32 dam,
               const QVector<qint32>& ancestors, const RecordPositionIndex& recordMap, WorkBufferArena& arena);
    // The counts of the ancestor at a position of the list, as CollectAncestors gives them but for the length of
    // the list of counts, which keeps its room from one call to the next.
    void CopyTo(qint32 position, AncestorGenerationCounts& counts) const;

private:
    qint32* first = nullptr;   // per position: the first generation
    qint32* last = nullptr;    // and the last
    qint64* offsets = nullptr; // per position: where its counts start; one more for the end
    QPair<qint64, qint64>* counts = nullptr;
    // The heap's room when the arena is short.
    std::vector<qint32> heapGenerations;
    std::vector<qint64> heapOffsets;
    std::vector<QPair<qint64, qint64>> heapCounts;
    std::vector<CParentsEntry> heapParents;
};

// The path counts of CollectAncestors: for its list (ancestors, record numbers) and index of the pair within the
// limit, paths gets each ancestor's counts per generation at its position. False when the pacer stopped it; out
// of memory it throws std::bad_alloc.
bool CountAncestorPaths(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire,
                        qint32 dam, const std::vector<qint32>& ancestors, const RecordPositionIndex& recordMap,
                        QVector<AncestorGenerationCounts>& paths);
