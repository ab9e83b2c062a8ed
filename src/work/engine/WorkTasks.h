#pragma once

#include "RecordTypes.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QVarLengthArray>
#include <QVector>

class CRecordSet;
class CRecordSetWorkRequest;

// The code of a background computation: the top seven bits choose the analysis, the low 25 bits carry its
// parameter (a relation kind, a statistics field or a property code).
enum ETask : quint32 {
    TaskNone = 0,
    TaskPedigreeAnalysis = 0x06000000,
    TaskAncestorsFirst = 0x08000000,
    TaskAncestorsLast = 0x12000000,
    TaskDescendants = 0x14000000,
    TaskGeneralRelationsFirst = 0x16000000,
    TaskGeneralRelationsLast = 0x3C000000,
    TaskFamilies = 0x3E000000,
    TaskLitters = 0x40000000,
    TaskStatsRecordIndividuals = 0x4A000000,
    TaskStatsRecordData = 0x4C000000,
    TaskMultiRecRoleValuesIdentical = 0x4E000000,
    TaskMultiRecRoleStats = 0x50000000,
    TaskWaitForData = 0x52000000,
    TaskRelationshipMatrices = 0x54000000,
    TaskMateRecommendations = 0x56000000,
    TaskFounderMetricsContributionDetail = 0x58000000,
    TaskFounderMetricsGenomeUniquenessDetail = 0x5A000000,
    TaskFounderMetricsSummary = 0x5C000000,
    TaskInfluentialAncestors = 0x5E000000,
    TaskUnknownFounders = 0x60000000,
    TaskGeneDiversityMetrics = 0x62000000
};

constexpr quint32 TaskParameterMask = 0x01FFFFFF;
// The distance between two analysis codes, such as the codes of the ancestor analyses from TaskAncestorsFirst
// to TaskAncestorsLast.
constexpr quint32 TaskCodeStep = 0x02000000;

Q_DECLARE_METATYPE(ETask)

using CRecordSetWorkRequestPtr = QSharedPointer<const CRecordSetWorkRequest>;

// Registers "ETask" and "ERecordType" for the queued completion calls; safe to call more than once.
void RegisterWorkMetaTypes();

// The analysis a task belongs to, named by the first code of its range (TaskAncestorsFirst for every
// ancestors code, TaskStatsRecordData for 0x4C000000 to 0x4DFFFFFF, ...); TaskNone for a code that names
// no analysis, such as the configuration pass groups 0x42000000 to 0x48000000.
ETask TaskAnalysis(ETask task);
// Whether the task's item is given the large work buffer while it runs.
bool TaskUsesWorkBuffer(ETask task);
// Sub-steps per stage, into plan; empty for a code without an analysis. The engine asks under its lock for
// every item it starts, a million in a row: the plan's memory is reused, not allocated each time.
void WorkStagePlan(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request,
                   QVector<int>& plan);
// The item's work units: all sub-steps of its plan.
int WorkUnitsForTask(ETask task, ERecordType type, qint32 recordNumber, const CRecordSetWorkRequestPtr& request);

// A property of one record whose value a task needs before it can run.
struct CWorkPropertyKey
{
    ERecordType type = RecordTypeNone;
    qint32 recordNumber = 0;
    quint32 code = 0;
};
using CWorkPropertyKeys = QVarLengthArray<CWorkPropertyKey, 16>;

// Appends the properties a task needs computed first (of every state, except that the wait for data names only
// those awaiting computation; the caller tests for state 1).
void WorkKindsForProperty(const CRecordSet& recordSet, ERecordType type, qint32 recordNumber, ETask task,
                          const CRecordSetWorkRequestPtr& request, CWorkPropertyKeys& keys);
