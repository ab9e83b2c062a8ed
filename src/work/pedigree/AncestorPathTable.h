#pragma once

#include "CmnMappedArray.h"
#include "Inbreeding.h"

#include <QVector>

class CRecordSet;
class CWorkProgressPacer;
class RecordPositionIndex;

// The per-generation path counts of the ancestors that CollectAncestors lists, flat: each ancestor's generations
// from its first to its last side by side in one array (paths through the sire as the first kind). Given by
// CollectAncestors, they are a heap list per ancestor, grown generation by generation: a deep pedigree, with tens
// of thousands of ancestors met over dozens of generations each, spent most of its listing on those allocations
// and on the first touch of their memory. The table takes a few arrays per walk, counted by two passes
// generation by generation over the ancestors' positions (CPathLayers): one finds each ancestor's generations,
// the other counts its paths.
class CAncestorPathTable
{
public:
    // Counts the paths to the ancestors of the pair (sire and dam at generation 1, up to the limit when it is not
    // negative): CollectAncestors' list and index for the same pair and limit, the index unchanged since. False
    // when the pacer stopped it; out of memory it throws std::bad_alloc.
    bool Count(const CRecordSet& recordSet, CWorkProgressPacer& pacer, qint32 limit, qint32 sire, qint32 dam,
               const QVector<qint32>& ancestors, const RecordPositionIndex& recordMap);
    // The counts of the ancestor at a position of the list, as CollectAncestors gives them but for the length of
    // the list of counts, which keeps its room from one call to the next.
    void CopyTo(qint32 position, AncestorGenerationCounts& counts) const;

private:
    CmnMappedArray<qint32> first;   // per position: the first generation
    CmnMappedArray<qint32> last;    // and the last
    CmnMappedArray<qint64> offsets; // per position: where its counts start; one more for the end
    CmnMappedArray<QPair<qint64, qint64>> counts;
};
