#pragma once

#include "StatsRecordData.h"

#include <QSharedPointer>

class CRecordSetExtendedWorkResults_Row;

// One property summarised over the records of a request (the discriminator's high 16 bits name the property),
// as a single row: its statistics (task 0x50000000), or the value all records share (task 0x4E000000), each for
// all records and, for individuals when the document asks for it, for males, females and unknown sex.

// For each sex group: the number of records with a value, and the value they share (an error when two differ).
// Strings count when not empty, bits always, integers when not 0, floats and doubles beyond 1e-5 and 1e-12
// (and equal within them), dates when not empty, ages when present. False when a flag stopped it.
bool CompareRoleValuesByValueType(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                                  const std::atomic<bool>* stop);

// A statistics step whose results go into a row of its own.
class CRecordSetWorkItemStep_BaseStatWithResultsRow : public CRecordSetWorkItemStep_BaseStat
{
public:
    // Writes the results into the row, which becomes the state's results.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

    QSharedPointer<CRecordSetExtendedWorkResults_Row> row;
};

class CRecordSetWorkItemStep_MultiRecRoleStats : public CRecordSetWorkItemStep_BaseStatWithResultsRow
{
};

class CRecordSetWorkItemStep_MultiRecRoleValuesIdentical : public CRecordSetWorkItemStep_BaseStatWithResultsRow
{
public:
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
};

// The state of both tasks: one step, whose Work gathers the members' values.
class CRecordSetWorkItemState_BaseStatWithResultsRow : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;
};

void RegisterRoleStatistics();
