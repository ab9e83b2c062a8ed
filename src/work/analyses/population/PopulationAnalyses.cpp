/*
 * Turns one run of RunPopulationMetrics into the results of six founder and population tasks. The
 * step's constructor copies its inputs from the request and record set; Work then creates the
 * result object, runs the metrics over an arena on the caller's buffer, and hands the filled
 * context to the Build function of the task. Those functions only read the context and write
 * either a table of rows with a parallel list of record numbers, or a coefficient matrix. The task
 * alone ties together the flag word, the result class, the cast in Work and the registered state,
 * so these must agree. CopyKVWeightingInputs, EmptyPopulationMessage and
 * InitialiseCoefficientMatrix have external linkage and serve other callers too.
 */
#include "PopulationAnalyses.h"

#include "PopulationMetrics.h"
#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkRequest.h"
#include "RelatedRecords.h"
#include "Terminology.h"
#include "WorkBufferArena.h"
#include "WorkFlags.h"

#include "CmnTextUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The word is handed to RunPopulationMetrics, and the step's constructor tests it for
// PopulationKVWeights to decide whether ages are copied. A task not listed gets 0, but
// CreateResults also gives null for it, so Work returns before any run.
quint32 FlagsOfTask(ETask task)
{
    switch (task) {
    case TaskGeneDiversityMetrics: return 0xF384;
    case TaskFounderMetricsSummary: return 0x3CA;
    case TaskFounderMetricsContributionDetail: return 0x3E2;
    case TaskFounderMetricsGenomeUniquenessDetail: return 0x39A;
    case TaskInfluentialAncestors: return 0x780;
    case TaskUnknownFounders: return 0x380;
    default: return 0;
    }
}

// The context is spelled out because these free functions have no class whose tr() would supply
// one.
QString Tr(const char* text)
{
    return QCoreApplication::translate("PopulationAnalyses", text);
}

// The number of entries read from referenceMembers, non-founders first. With 10 non-founders, 2
// founder parents and 3 childless founders it is 15, and only entries 0 to 9 have per-non-founder
// values.
qint32 ReferenceMemberCount(const PopulationAnalysisContext& c)
{
    return c.nonFounderCount + c.founderParentsInReferenceCount + c.childlessFounderCount;
}

// The real founders' founder positions, by ascending record number.
QVector<qint32> RealFounderPositions(const PopulationAnalysisContext& c)
{
    // A position indexes c.founders and the arrays parallel to it, such as founderContribution; it
    // is not a record number. A negative founderToRealFounder entry leaves the founder out.
    QVector<qint32> positions;
    for (qint32 k = 0; k < c.founderCount; ++k) {
        if (c.founderToRealFounder[k] >= 0)
            positions.append(k);
    }
    // Sorting compares the records behind the positions, but the positions themselves are what is
    // moved, so they still index the founder arrays afterwards.
    std::sort(positions.begin(), positions.end(), [&](qint32 a, qint32 b) {
        return c.identities[c.founders[a]].record < c.identities[c.founders[b]].record;
    });
    return positions;
}

// Work returns before the Build functions when the run fails or the population is empty, so those
// results keep the zeros the summary is declared with.
void SetFounderSummary(PopulationFounderSummary& r, const PopulationAnalysisContext& c)
{
    r.fe = c.fe;
    r.fg = c.fg;
    r.fa = c.fa;
    r.realFounderCount = c.realFounderCount;
    r.nonFounderCount = c.nonFounderCount;
    r.unknownParentCount = c.unknownParentCount;
    // The unknown parents stand in for missing records: no individuals of the population.
    r.N = c.N - c.unknownParentCount;
}

void BuildCurrentPopulation(CRecordSetExtendedWorkResults_CurrentPopulationMetrics& r,
                            const PopulationAnalysisContext& c)
{
    // The rows share this one table, so its definitions and then its layout must be complete
    // before the first row is allocated. The indexes given to the setters below follow the order
    // of the definitions: 0 is the row number, 1 the mean kinship, 2 the kinship value, 3 the
    // genome uniqueness and 4 the unknown share.
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    for (quint32 code : {MeanKinshipCode, KinshipValueCode, GenomeUniquenessCode, PedigreeUnknownCode})
        AddPropertyDefinition(*table, code, PropertyTypeFloat, QString(), 2, 2);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    const qint32 members = ReferenceMemberCount(c);
    rows->reserve(size_t(members));
    QVector<qint32> ids;
    ids.reserve(members);
    double sumGU = 0.0, sumPU = 0.0;
    for (qint32 k = 0; k < members; ++k) {
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        const bool nonFounder = k < c.nonFounderCount;
        // genomeUniqueness and pu are read by non-founder position, which equals k only while k is
        // below nonFounderCount. The founders after that count as 0 in the sums but still count in
        // the divisor: uniqueness 0.2 and 0.4 plus one founder give a mean of 0.6 / 3 = 0.2 for a
        // referenceCount of 3.
        const double gu = nonFounder ? c.genomeUniqueness[k] : 0.0;
        const double pu = nonFounder ? c.pu[k] : 0.0;
        sumGU += gu;
        sumPU += pu;
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyFloat(row, 1, float(c.meanKinship[k]));
        SetPropertyFloat(row, 2, float(c.kv[k]));
        SetPropertyFloat(row, 3, float(gu));
        SetPropertyFloat(row, 4, float(pu));
        // Appended once per row, so that ids[k] stays the record of row k.
        ids.append(c.identities[c.referenceMembers[k]].record);
    }
    FillRecordGroupResults(r, RecordTypeIndividual, ids, table, rows);
    const double count = c.referenceCount;
    SetFounderSummary(r, c);
    r.referenceCount = c.referenceCount;
    // Without reference members the means keep their 0, and so do GD and GV, which the formulas
    // would otherwise take from a division by zero.
    if (count > 0) {
        r.meanMK = c.meanKinshipSum / count;
        r.meanKV = c.kvSum / count;
        r.meanGU = sumGU / count;
        r.meanPU = sumPU / count;
        // A kinship sum of 2.5 over 10 members gives meanMK 0.25 and GD 0.75; GV follows from the
        // kinship values in the same way.
        r.GD = 1.0 - c.meanKinshipSum / count;
        r.GV = 1.0 - c.kvSum / count;
    }
}

void BuildSummary(CRecordSetExtendedWorkResults_FounderMetricsSummary& r, const PopulationAnalysisContext& c)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    for (quint32 code : {ContributionCode, AllelesRetainedCode, FounderGenomeUniquenessCode})
        AddPropertyDefinition(*table, code, PropertyTypeFloat, QString(), 2, 3);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    QVector<qint32> ids;
    const QVector<qint32> positions = RealFounderPositions(c);
    for (qint32 k : positions) {
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        // Read before this founder's id is appended, so the numbering starts at 1.
        SetPropertyInt32(row, 0, ids.size() + 1);
        SetPropertyFloat(row, 1, float(c.founderContribution[k]));
        SetPropertyFloat(row, 2, float(c.alleleRetention[k]));
        // Alleles never copied leave the uniqueness open.
        if (!std::isnan(c.founderGenomeUniqueness[k]))
            SetPropertyFloat(row, 3, float(c.founderGenomeUniqueness[k]));
        ids.append(c.identities[c.founders[k]].record);
    }
    FillRecordGroupResults(r, RecordTypeIndividual, ids, table, rows);
    SetFounderSummary(r, c);
}

// Row 0 holds the summary, row 1 the alleles retained, and row j + 2 non-founder j; the columns
// are the real founders by record number. The two leading rows have no record, so they carry the
// negative identifiers -1 and -2, under which their labels are stored.
void BuildDetail(CRecordSetExtendedWorkResults_FounderMetricsDetail& r, const PopulationAnalysisContext& c,
                 bool contribution)
{
    SetFounderSummary(r, c);
    const QVector<qint32> positions = RealFounderPositions(c);
    // Only contributions can be completed by a remainder, so the uniqueness matrix has no such
    // column even when parents are unknown.
    const bool unknownColumn = contribution && c.unknownParentCount > 0;
    QVector<qint32> rowIds{-1, -2};
    rowIds.reserve(c.nonFounderCount + 2);
    for (qint32 j = 0; j < c.nonFounderCount; ++j)
        rowIds.append(c.identities[c.nonFounders[j]].record);
    QVector<qint32> columnIds;
    for (qint32 k : positions)
        columnIds.append(c.identities[c.founders[k]].record);
    // This -1 does not clash with the summary row's, since rows and columns keep separate label
    // maps and record lists.
    if (unknownColumn)
        columnIds.append(-1);
    r.rowLabels.insert(-1, contribution ? Tr("Summary Contribution") : Tr("Summary GU"));
    r.rowLabels.insert(-2, Tr("Alleles Retained"));
    if (unknownColumn)
        r.columnLabels.insert(-1, Tr("Unknown Founders (%1)").arg(c.unknownParentCount));
    // The product is taken in 64 bits because two 32-bit counts can overflow when multiplied.
    // Passing null values makes the matrix reserve room for every cell; the values are set one by
    // one below.
    if (qint64(rowIds.size()) * columnIds.size() > CmnMaxElementCount(8) ||
        !InitialiseCoefficientMatrix(r, nullptr, rowIds.constData(), rowIds.size(), columnIds.constData(),
                                     columnIds.size())) {
        r.insufficientMemory = true;
        return;
    }
    const double* detail = contribution ? c.contributionDetail : c.uniquenessDetail;
    const double* summary = contribution ? c.founderContribution : c.founderGenomeUniqueness;
    double total = 0.0;
    for (qint32 column = 0; column < positions.size(); ++column) {
        const qint32 k = positions.at(column);
        if (!std::isnan(summary[k]))
            r.SetValueOrClear(0, column, summary[k]);
        r.SetValueOrClear(1, column, c.alleleRetention[k]);
        // Only contributions are summed, as total serves just the unknown founders' column.
        total += contribution ? summary[k] : 0.0;
    }
    // Row by row, as both the detail and the matrix lie in memory.
    for (qint32 j = 0; j < c.nonFounderCount; ++j) {
        // The detail has one column for each founder, not only the real ones, so its stride is
        // founderCount and a matrix column must go through positions. With positions {4, 1},
        // column 0 reads row[4] and column 1 reads row[1]. The 64-bit product keeps the offset
        // from overflowing.
        const double* row = detail + qint64(j) * c.founderCount;
        for (qint32 column = 0; column < positions.size(); ++column)
            r.SetValueOrClear(j + 2, column, row[positions.at(column)]);
    }
    // What the real founders leave of 1 goes to the unknown ones: contributions of 0.6 and 0.25
    // give 0.15. Only the summary row gets a value in this column.
    if (unknownColumn)
        r.SetValueOrClear(0, columnIds.size() - 1, 1.0 - total);
}

void BuildInfluentialAncestors(CRecordSetExtendedWorkResults_InfluentialAncestors& r,
                               const PopulationAnalysisContext& c)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, MarginalContributionCode, PropertyTypeFloat, QString(), 2, 3);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    QVector<qint32> ids;
    // The rows keep the order of the context's array, so the row number is the ancestor's place in
    // it. The local field indexes identities, not the records.
    for (qint32 k = 0; k < c.influentialAncestorCount; ++k) {
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyFloat(row, 1, float(c.influentialAncestors[k].contribution));
        ids.append(c.identities[c.influentialAncestors[k].local].record);
    }
    FillRecordGroupResults(r, RecordTypeIndividual, ids, table, rows);
    SetFounderSummary(r, c);
    r.influentialAncestorCount = c.influentialAncestorCount;
}

void BuildUnknownFounders(CRecordSetExtendedWorkResults_UnknownFounders& r, const PopulationAnalysisContext& c)
{
    QSharedPointer<CRecordPropertyTable> table(new CRecordPropertyTable);
    AddPropertyDefinition(*table, ResultNumberCode, PropertyTypeInt32, QString(), 0, 0);
    AddPropertyDefinition(*table, ResultWhereCode, PropertyTypeString, QStringLiteral("Which^Parent"), 0, 3);
    AddPropertyDefinition(*table, MissingParentCode, PropertyTypeInt32, QStringLiteral("Of"), 7, 0);
    ComputePropertyLayout(*table);
    QSharedPointer<CRecordPropertyRows> rows(new CRecordPropertyRows);
    QVector<qint32> ids;
    const QString sire = TermWord(TermSire), dam = TermWord(TermDam);
    for (qint32 k = 0; k < c.unknownParentCount; ++k) {
        // The sign of aux tells which parent is missing and its size is the child's index in
        // identities: 7 stands for the sire of identities[7], -7 for its dam.
        const qint32 aux = c.identities[c.unknownParents[k]].aux;
        const qint32 child = c.identities[aux > 0 ? aux : -aux].record;
        CRecordPropertyValues& row = AllocateRowValues(table, *rows);
        SetPropertyInt32(row, 0, k + 1);
        SetPropertyString(row, 1, aux > 0 ? sire : dam);
        SetPropertyInt32(row, 2, child);
        // The row is listed under the child, as the missing parent has no record; a child lacking
        // both parents can therefore appear twice.
        ids.append(child);
    }
    FillRecordGroupResults(r, RecordTypeNone, ids, table, rows);
    SetFounderSummary(r, c);
}

// Null means either a task without results here or no memory for the object. The kind matters only
// to the two matrix results. The class made for a task must be the one Work casts to.
CRecordSetExtendedWorkResults* CreateResults(ETask task, quint32 kind)
{
    switch (task) {
    case TaskGeneDiversityMetrics: return new (std::nothrow) CRecordSetExtendedWorkResults_CurrentPopulationMetrics;
    case TaskFounderMetricsSummary: return new (std::nothrow) CRecordSetExtendedWorkResults_FounderMetricsSummary;
    case TaskFounderMetricsContributionDetail: {
        auto* r = new (std::nothrow) CRecordSetExtendedWorkResults_FounderMetricsContributionDetail(kind, false);
        if (r) {
            r->valueFormat = 2;
            r->displayFlags = 3;
        }
        return r;
    }
    case TaskFounderMetricsGenomeUniquenessDetail: {
        auto* r = new (std::nothrow) CRecordSetExtendedWorkResults_FounderMetricsGenomeUniquenessDetail(kind, false);
        if (r) {
            r->valueFormat = 2;
            r->displayFlags = 3;
        }
        return r;
    }
    case TaskInfluentialAncestors: return new (std::nothrow) CRecordSetExtendedWorkResults_InfluentialAncestors;
    case TaskUnknownFounders: return new (std::nothrow) CRecordSetExtendedWorkResults_UnknownFounders;
    default: return nullptr;
    }
}

// The signature is the one the registration expects, so the arguments the state does not need are
// left unnamed; the state receives the task later, in CreateStep.
template <class State>
CRecordSetWorkItemState* CreatePopulationState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                               const CRecordSetWorkRequestPtr&)
{
    return new (std::nothrow) State(recordSet);
}

} // namespace

// Without a request the members keep their defaults: no ids, 0 generations, 0 rounds and a
// threshold of 1.
CRecordSetWorkItemStep_PopulationMetrics::CRecordSetWorkItemStep_PopulationMetrics(
    const CRecordSet& recordSet, ETask task, const CRecordSetWorkRequestPtr& request)
    : task(task)
{
    if (!request)
        return;
    requestIds = request->recordIds;
    // QVector shares its data on copying; detaching here gives the step its own array while the
    // constructor still runs under the lock.
    requestIds.detach();
    const QMap<QString, QVariant>& parameters = request->parameters;
    // A missing parameter reads as 0, not as the negative value that asks for all generations.
    generations = parameters.value(QStringLiteral("ANCESTORGENERATIONS")).toInt();
    // These two tasks have no gene drop, so rounds and threshold stay at their defaults.
    if (task != TaskInfluentialAncestors && task != TaskUnknownFounders) {
        const GeneDropParameters geneDrop = ReadGeneDropParameters(parameters, recordSet.ComputeSettings());
        rounds = geneDrop.rounds;
        threshold = geneDrop.threshold;
    }
    if (FlagsOfTask(task) & PopulationKVWeights)
        CopyKVWeightingInputs(recordSet, requestIds, &kvWeightingsText, &ages);
}

// Every path after the result object exists leaves something to deliver: filled results, a
// message, or the insufficient-memory flag. Both the normal exits and the exception path report
// the arena's peak use.
void CRecordSetWorkItemStep_PopulationMetrics::Work(CRecordSet* recordSet, const std::atomic<bool>* abandon,
                                                    const std::atomic<bool>* stop, void* workBuffer,
                                                    qint64 workBufferSize, quint64* peakUse)
{
    CRecordSetExtendedWorkResults* result = CreateResults(task, recordSet->ComputeSettings().matrixDataRepresentation);
    results.reset(result);
    if (!result)
        return;
    // A null buffer or a size that is not positive becomes a capacity of 0, which also keeps a
    // negative size from turning into a huge unsigned one.
    WorkBufferArena arena(workBuffer, workBuffer && workBufferSize > 0 ? quint64(workBufferSize) : 0, peakUse);
    const auto finish = [&]() {
        result->workBufferUsed = qint64(arena.PeakBytes());
        arena.ReportPeak();
    };
    try {
        PopulationAnalysisContext context;
        context.ages = ages;
        context.kvWeightingsText = kvWeightingsText;
        quint32 flags = FlagsOfTask(task);
        const bool ran = RunPopulationMetrics(context, *recordSet, abandon, stop, arena, requestIds, generations,
                                              rounds, threshold, &flags);
        if (!ran) {
            // An interrupted run also returns false, so running out of memory is reported only
            // when neither flag is set.
            result->insufficientMemory = arena.OutOfMemory() && !WorkFlagged(abandon, stop);
            result->message = context.message;
            return finish();
        }
        // Checked before the Build functions, so that BuildDetail does not meet a matrix without
        // founders or non-founders.
        if (context.realFounderCount == 0 || context.nonFounderCount == 0) {
            result->message = EmptyPopulationMessage(context);
            return finish();
        }
        switch (task) {
        case TaskGeneDiversityMetrics:
            BuildCurrentPopulation(static_cast<CRecordSetExtendedWorkResults_CurrentPopulationMetrics&>(*result),
                                   context);
            break;
        case TaskFounderMetricsSummary:
            BuildSummary(static_cast<CRecordSetExtendedWorkResults_FounderMetricsSummary&>(*result), context);
            break;
        case TaskFounderMetricsContributionDetail:
        case TaskFounderMetricsGenomeUniquenessDetail:
            BuildDetail(static_cast<CRecordSetExtendedWorkResults_FounderMetricsDetail&>(*result), context,
                        task == TaskFounderMetricsContributionDetail);
            break;
        case TaskInfluentialAncestors:
            BuildInfluentialAncestors(static_cast<CRecordSetExtendedWorkResults_InfluentialAncestors&>(*result),
                                      context);
            break;
        case TaskUnknownFounders:
            BuildUnknownFounders(static_cast<CRecordSetExtendedWorkResults_UnknownFounders&>(*result), context);
            break;
        default: break;
        }
        finish();
    } catch (const std::bad_alloc&) {
        // The partly filled result is replaced by a fresh one of the same class that carries only
        // the flag. The reset deletes the object that result and finish refer to, so neither may
        // be used from here on and the arena reports its peak directly.
        CRecordSetExtendedWorkResults* empty = CreateResults(task, recordSet->ComputeSettings().matrixDataRepresentation);
        results.reset(empty);
        if (empty)
            empty->insufficientMemory = true;
        arena.ReportPeak();
    }
}

void CopyKVWeightingInputs(const CRecordSet& recordSet, const QVector<qint32>& requestIds, QString* text,
                           QVector<QPair<qint32, CCmnDateSpan>>* ages)
{
    *text = recordSet.ComputeSettings().matingValues.kvWeightsText;
    ages->clear();
    // A table without this property gives a negative index; the text is then set and the ages stay
    // empty.
    const int index = recordSet.IndividualPropertyTable().IndexOfCode(AgeIfLivingCode);
    if (index < 0)
        return;
    for (qint32 id : requestIds) {
        // Record numbers run from 1 to IndividualCount, both included; others in the request are
        // skipped rather than looked up.
        if (id < 1 || id > recordSet.IndividualCount())
            continue;
        const CRecordPropertyValues& values = recordSet.IndividualRecord(id)->PropertyValues();
        // Individuals without a present value get no entry at all, so a reader has to cope with
        // missing record numbers. An id requested twice gives two entries.
        if (GetPropertyState(values, index) == PropertyStatePresent)
            ages->append({id, GetPropertyAge(values, index)});
    }
    std::sort(ages->begin(), ages->end(),
              [](const QPair<qint32, CCmnDateSpan>& a, const QPair<qint32, CCmnDateSpan>& b) {
                  return a.first < b.first;
              });
}

QString EmptyPopulationMessage(const PopulationAnalysisContext& context)
{
    // Non-founders are tested first, so when both counts are 0 the message about unknown parents
    // is the one shown.
    return context.nonFounderCount == 0
               ? Tr("No requested individual has known parents within the ancestor generations")
               : Tr("The analysed pedigree has no known founder");
}

// With values it passes over them twice: once to count what the storage kind would keep, so that
// the allocation can be sized, and once to store them.
bool InitialiseCoefficientMatrix(CRecordSetExtendedWorkResults_CoefficientMatrix& matrix, const double* values,
                                 const qint32* rowIds, qint32 rowCount, const qint32* columnIds, qint32 columnCount,
                                 const std::atomic<bool>* abandon, const std::atomic<bool>* stop)
{
    if (rowCount < 1 || columnCount < 1)
        return false;
    matrix.rowSpan = 1;
    matrix.columnSpan = 1;
    const qint64 cells = qint64(rowCount) * columnCount;
    // Without values nothing is known about the cells, so all of them are counted.
    qint64 stored = cells;
    if (values) {
        // A scratch grid of the kind tells which values it would keep.
        stored = 0;
        // The limit depends on the kind: 0.000004 counts for double storage (above 1e-12) but not
        // for single (below 1e-5). For the remaining kind a value counts when it does not round to
        // 0 after scaling by CoefficientIntegerOne.
        const quint32 kind = matrix.values.Kind();
        for (qint32 r = 0; r < rowCount; ++r) {
            // An interruption returns false without the insufficient-memory flag, which lets the
            // caller tell the two apart.
            if (WorkFlagged(abandon, stop))
                return false;
            const double* row = values + qint64(r) * columnCount;
            for (qint32 c = 0; c < columnCount; ++c) {
                const double v = row[c];
                if (kind == CoefficientDouble)
                    stored += std::fabs(v) > 1e-12 ? 1 : 0;
                else if (kind == CoefficientSingle)
                    stored += std::fabs(v) > 1e-5 ? 1 : 0;
                else
                    stored += std::llround(v * CoefficientIntegerOne) != 0 ? 1 : 0;
            }
        }
    }
    if (!AllocateCoefficientStorage(matrix.values, rowCount, columnCount, nullptr, 0, stored)) {
        matrix.insufficientMemory = true;
        return false;
    }
    if (values) {
        for (qint32 r = 0; r < rowCount; ++r) {
            if (WorkFlagged(abandon, stop))
                return false;
            // The storage counts rows and columns from 1 while values is a plain row-by-row array
            // from 0: with 3 columns, row 1 and column 2 read values[5] and go to cell (2, 3).
            for (qint32 c = 0; c < columnCount; ++c)
                matrix.values.SetValueOrClear(r + 1, c + 1, values[qint64(r) * columnCount + c]);
        }
    }
    // The record lists are filled only after the values, so a false return leaves them untouched.
    // Each index is built from its list and must follow the assignment.
    matrix.rowRecords.records = QVector<qint32>(rowIds, rowIds + rowCount);
    BuildMatrixRecordIndex(matrix.rowRecords);
    matrix.columnRecords.records = QVector<qint32>(columnIds, columnIds + columnCount);
    BuildMatrixRecordIndex(matrix.columnRecords);
    return true;
}

// Each task registered here also needs its case in FlagsOfTask, in CreateResults and in the switch
// of Work; without a result class its step would deliver nothing.
void RegisterPopulationAnalyses()
{
    RegisterWorkItemStateCreator(TaskGeneDiversityMetrics,
                                 &CreatePopulationState<CRecordSetWorkItemState_GeneDiversityMetrics>);
    RegisterWorkItemStateCreator(TaskFounderMetricsSummary,
                                 &CreatePopulationState<CRecordSetWorkItemState_FounderMetricsSummary>);
    RegisterWorkItemStateCreator(TaskFounderMetricsContributionDetail,
                                 &CreatePopulationState<CRecordSetWorkItemState_FounderMetricsContributionDetail>);
    RegisterWorkItemStateCreator(TaskFounderMetricsGenomeUniquenessDetail,
                                 &CreatePopulationState<CRecordSetWorkItemState_FounderMetricsGenomeUniquenessDetail>);
    RegisterWorkItemStateCreator(TaskInfluentialAncestors,
                                 &CreatePopulationState<CRecordSetWorkItemState_InfluentialAncestors>);
    RegisterWorkItemStateCreator(TaskUnknownFounders, &CreatePopulationState<CRecordSetWorkItemState_UnknownFounders>);
}
