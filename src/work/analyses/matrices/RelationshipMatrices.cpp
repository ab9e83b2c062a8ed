/*
 * Computes a relationship matrix over chosen individuals and their relatives as one work step. The
 * step copies its parameters from the request, then Work gathers the relatives' record numbers at
 * the start of the work buffer, builds a local pedigree from them and runs the calculation of the
 * requested type. The table lies either in the result's own store or in the work buffer, and
 * BuildRelationshipMatrixResult then adds the record headers or copies out the chosen cells. A
 * stop leaves the result without values and without the insufficient-memory mark, which is kept
 * for real shortages.
 */
#include "RelationshipMatrices.h"

#include "CoefficientCalculations.h"
#include "CoefficientMatrixResults.h"
#include "PedigreeWalks.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkFlags.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>

namespace {

class CRecordSetWorkItemState_RelationshipMatrices : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int) override
    {
        return new (std::nothrow) CRecordSetWorkItemStep_RelationshipMatrices(request);
    }
};

CRecordSetWorkItemState* CreateRelationshipMatricesState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                         const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) CRecordSetWorkItemState_RelationshipMatrices(recordSet);
}

} // namespace

// Without a request the defaults stay, and matrix type 0 makes Work compute nothing. A missing
// generation parameter reads as 0, which is not the "all" that a negative number asks for.
CRecordSetWorkItemStep_RelationshipMatrices::CRecordSetWorkItemStep_RelationshipMatrices(
    const CRecordSetWorkRequestPtr& request)
{
    if (!request)
        return;
    chosen = request->recordIds;
    const QMap<QString, QVariant>& parameters = request->parameters;
    ancestorGenerations = parameters.value(QStringLiteral("ANCESTORGENERATIONS")).toInt();
    descendantGenerations = parameters.value(QStringLiteral("DESCENDANTGENERATIONS")).toInt();
    matrixType = parameters.value(QStringLiteral("RELATIONSHIPMATRIXTYPE")).toInt();
    includeAncestors = parameters.value(QStringLiteral("INCLUDEANCESTORS")).toBool();
}

void CRecordSetWorkItemStep_RelationshipMatrices::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                       const std::atomic<bool>* stop, void* workBuffer,
                                                       qint64 workBufferSize, quint64* peakUse)
{
    const quint32 kind = recordSet->ComputeSettings().matrixDataRepresentation;
    auto* result = new (std::nothrow) CRecordSetExtendedWorkResults_RelationshipMatrices(kind, false);
    // The step owns the result from here on, before anything can fail, so that the flags set on
    // the early returns below reach whoever reads the results.
    results.reset(result);
    if (!result)
        return;
    result->valueFormat = 3;
    result->displayFlags = 3;
    WorkBufferArena arena(workBuffer, workBuffer && workBufferSize > 0 ? quint64(workBufferSize) : 0, peakUse);
    try {
        RecordPositionIndex index(*recordSet, recordSet->IndividualCount());
        // The collector writes 32-bit numbers straight into the buffer, so the start is rounded up
        // to a multiple of 4 and only whole numbers are counted: address 1001 with 4000 bytes
        // starts at 1004 and holds 3997 / 4 = 999. A null buffer gives capacity 0.
        const quintptr start = (quintptr(workBuffer) + 3) & ~quintptr(3);
        const quintptr end = quintptr(workBuffer) + quintptr(workBuffer ? workBufferSize : 0);
        const qint64 capacity = end > start ? qMin<qint64>(qint64((end - start) / 4), 0x7FFFFFFF) : 0;
        qint32 count = 0;
        const bool collected =
            CollectRelatedIndividuals(*recordSet, abandon, stop, chosen, ancestorGenerations, descendantGenerations,
                                      reinterpret_cast<qint32*>(start), capacity, &count, index);
        if (!collected || count < 1) {
            // A failed collection counts as a memory shortage only if nobody asked the work to
            // stop; an empty collection is simply an empty result.
            result->insufficientMemory = !collected && !WorkFlagged(abandon, stop);
            index.ReleaseTo(*recordSet);
            arena.ReportPeak();
            return;
        }
        // Claims the space the collector has already filled. This relies on the arena's first
        // reservation beginning at the same aligned address, so nothing may be reserved from it
        // earlier.
        qint32* collection = arena.ReserveArray<qint32>(quint64(count));
        const QVector<qint32> members(collection, collection + count);
        CLocalPedigree pedigree;
        CWorkProgressPacer pacer(nullptr, abandon, stop);
        const bool built = BuildLocalPedigree(*recordSet, pedigree, pacer, members, false, index);
        index.ReleaseTo(*recordSet);
        if (!built || WorkFlagged(abandon, stop))
            return;
        const qint32 N = pedigree.Count();
        const bool known = matrixType >= 1 && matrixType <= 3;
        // A table kept whole is the result: it is computed straight into the result's own memory, the buffer
        // then only scratch, rather than in the buffer and copied out.
        CoefficientCalculator chosenOnly(kind, false);
        CoefficientCalculator& table = includeAncestors ? result->values : chosenOnly;
        // The gametic table has two rows per individual. The product is taken in 64 bits because
        // 1073741824 individuals would need 2147483648 rows, one more than the 32-bit dimension
        // can hold; the check below then refuses it.
        const qint64 dimension = matrixType == 3 ? 2 * qint64(N) : qint64(N);
        if (includeAncestors && known &&
            (dimension > 0x7FFFFFFF || !AllocateCalculatorStorage(table, qint32(dimension), nullptr, 0, 0))) {
            result->values.Reset(kind, false);
            result->insufficientMemory = true;
            arena.ReportPeak();
            return;
        }
        quint64 rest = 0;
        // All that the collected numbers left free goes to the calculation. With no space left,
        // computed stays false and a known matrix type is reported as short of memory.
        void* buffer = FreeArenaSpace(arena, &rest);
        quint64 used = 0;
        bool computed = false;
        if (buffer) {
            const CParentsEntry* parents = pedigree.parents.constData();
            switch (matrixType) {
            case 1:
                computed = CalculateAdditiveRelationships(table, parents, N, 0, abandon, stop, buffer, rest, &used);
                break;
            case 2:
                computed = CalculateDominanceRelationships(table, parents, N, abandon, stop, buffer, rest, &used);
                break;
            case 3:
                computed = CalculateGameticRelationships(table, parents, N, abandon, stop, buffer, rest, &used);
                break;
            default: break;
            }
        }
        // The arena keeps what the computation used.
        if (computed)
            arena.Reserve(8, used);
        if (!computed || WorkFlagged(abandon, stop)) {
            // Drops a partly computed table, so that no unfinished cells are shown. An unknown
            // matrix type also ends here, but without the memory mark, since a larger buffer would
            // not help it.
            result->values.Reset(kind, false);
            result->insufficientMemory = !computed && known && !WorkFlagged(abandon, stop);
            arena.ReportPeak();
            return;
        }
        // Must come while the work buffer still holds the table: without ancestors the chosen
        // cells are copied from there. With ancestors the table is already the result's store, and
        // null asks for the headers alone.
        BuildRelationshipMatrixResult(*result, table, pedigree.members.constData(), N,
                                      includeAncestors ? nullptr : &chosen);
        result->N = N;
        // What the computation took beside the result, for the inspector's memory figure.
        result->workBufferUsed = qint64(arena.PeakBytes());
        arena.ReportPeak();
    } catch (const std::bad_alloc&) {
        // Headers and cells are cleared together, since the exception may have come between
        // filling the one and the other.
        result->records = MatrixRecordList();
        result->values.Reset(kind, false);
        result->insufficientMemory = true;
        arena.ReportPeak();
    }
}

// When chosen records are given, the calculator must not be the result's own store, which is reset
// before the copy and would lose the source cells.
bool BuildRelationshipMatrixResult(CRecordSetExtendedWorkResults_RelationshipMatrices& result,
                                   const CoefficientCalculator& calculator, const qint32* records, qint32 N,
                                   const QVector<qint32>* chosen)
{
    if (N < 1 || (!chosen && &calculator != &result.values))
        return false;
    const qint32 dimension = calculator.Dimension();
    // The division must come out even: dimension 6 over 3 records gives span 2, while 7 over 3
    // also gives 2 but fails the check, as 2 * 3 is not 7. A dimension of 0 fails as span 0.
    const qint32 s = dimension / N;
    if (s < 1 || s * N != dimension)
        return false;
    result.rowSpan = s;
    result.columnSpan = s;
    if (!chosen) {
        // Position 0 of the records is not an individual, so the copy runs from 1 to N inclusive.
        result.records.records = QVector<qint32>(records + 1, records + 1 + N);
        BuildMatrixRecordIndex(result.records);
        return true;
    }
    // Going through the pedigree's positions rather than the request puts the result in pedigree
    // order, takes a record requested twice once and drops one not in the pedigree. With records
    // 4, 7, 9 at positions 1 to 3, a request for 9, 4, 9 selects positions 1 and 3.
    QVector<qint32> sorted = *chosen;
    std::sort(sorted.begin(), sorted.end());
    QVector<qint32> selected; // local positions
    for (qint32 p = 1; p <= N; ++p) {
        if (std::binary_search(sorted.cbegin(), sorted.cend(), records[p]))
            selected.append(p);
    }
    const qint32 M = selected.size();
    result.values.Reset(calculator.Kind(), calculator.Sparse());
    // M is at most N, so M * s cannot exceed the calculator's own dimension or overflow. An empty
    // selection fails without being marked as a memory shortage.
    if (M < 1 || !AllocateCalculatorStorage(result.values, M * s, nullptr, 0, 0)) {
        result.insufficientMemory = M >= 1;
        return false;
    }
    for (qint32 a = 0; a < M; ++a) {
        for (qint32 b = 0; b <= a; ++b) {
            for (qint32 u = 0; u < s; ++u) {
                for (qint32 v = 0; v < s; ++v) {
                    const qint32 row = a * s + u + 1, column = b * s + v + 1;
                    // Only the lower triangle is stored. This skips cells just within a record's
                    // own block, where a equals b: with span 2, its first row against its second
                    // column.
                    if (column > row)
                        continue;
                    // Cell numbers are 1-based on both sides. With positions 1 and 3 selected and
                    // span 2, a = 1, b = 0, u = 1, v = 0 writes row 4, column 1 from the
                    // calculator's row (3 - 1) * 2 + 2 = 6, column 1.
                    result.values.SetValueOrClear(
                        row, column, calculator.Value((selected[a] - 1) * s + u + 1, (selected[b] - 1) * s + v + 1));
                }
            }
        }
    }
    result.records.records.clear();
    for (qint32 p : qAsConst(selected))
        result.records.records.append(records[p]);
    // The index follows the finished list, because RowIndexOfId searches the index and not the
    // records.
    BuildMatrixRecordIndex(result.records);
    return true;
}

QString InsufficientMemoryText()
{
    return QCoreApplication::translate("RelationshipMatrices",
                                       "Insufficient memory (try altering buffer/matrix settings in Preferences)");
}

// Ties the task to its state creator; the request itself is read only later, when the state
// creates the step.
void RegisterRelationshipMatrices()
{
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateRelationshipMatricesState);
}
