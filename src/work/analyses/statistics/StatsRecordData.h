#pragma once

#include "CmnDate.h"
#include "CmnDateSpan.h"
#include "RecordSetWorkItemState.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <type_traits>
#include <vector>

class CRecordPropertyTable;
class CRecordPropertyValues;
class CRecordSetWorkQueue;

// The statistics of one property over a set of records (task 0x4C000000 with the property's high bits: the
// individuals of a statistics record, written into that record; role statistics: the records of a request,
// into a row): per statistic result code a value of that code's type, or nothing.

// One vector per value type; only the property's own type (gathered values) or the codes' types (results)
// are filled.
struct StatTypedValues
{
    std::vector<qint8> int8;
    std::vector<qint16> int16;
    std::vector<qint32> int32;
    std::vector<qint64> int64;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<CCmnDateSpan> ages;
    std::vector<QString> strings;
    std::vector<quint8> bits;
    std::vector<CCmnDate> dates;

    // Resizes the vector of a type; other types are left alone.
    void Resize(ERecordPropertyType type, size_t size);
    // The vector of a C++ type (CCmnDateSpan for ages, quint8 for bits).
    template <class T>
    std::vector<T>& Of();
    template <class T>
    const std::vector<T>& Of() const
    {
        return const_cast<StatTypedValues*>(this)->Of<T>();
    }
};

template <class T>
std::vector<T>& StatTypedValues::Of()
{
    if constexpr (std::is_same<T, qint8>::value)
        return int8;
    else if constexpr (std::is_same<T, qint16>::value)
        return int16;
    else if constexpr (std::is_same<T, qint32>::value)
        return int32;
    else if constexpr (std::is_same<T, qint64>::value)
        return int64;
    else if constexpr (std::is_same<T, float>::value)
        return floats;
    else if constexpr (std::is_same<T, double>::value)
        return doubles;
    else if constexpr (std::is_same<T, CCmnDateSpan>::value)
        return ages;
    else if constexpr (std::is_same<T, QString>::value)
        return strings;
    else if constexpr (std::is_same<T, quint8>::value)
        return bits;
    else
        return dates;
}

// A C++ type that holds values of a property value type, handed as a tag to a generic lambda.
template <class T>
struct StatValueTag
{
    using Type = T;
};

// Calls typed(StatValueTag<T>()) with the C++ type T that holds the values of a value type (the type Of<T>()
// takes) and returns what it returns; for no value type, untyped(). The one switch through which the statistics
// reach their per-type templates; the calls inline into it as the cases of a switch written out would.
template <class Typed, class Untyped>
auto VisitStatValueType(ERecordPropertyType type, Typed&& typed, Untyped&& untyped)
{
    switch (type) {
    case PropertyTypeString: return typed(StatValueTag<QString>());
    case PropertyTypeBit: return typed(StatValueTag<quint8>());
    case PropertyTypeInt8: return typed(StatValueTag<qint8>());
    case PropertyTypeInt16: return typed(StatValueTag<qint16>());
    case PropertyTypeInt32: return typed(StatValueTag<qint32>());
    case PropertyTypeInt64: return typed(StatValueTag<qint64>());
    case PropertyTypeFloat: return typed(StatValueTag<float>());
    case PropertyTypeDouble: return typed(StatValueTag<double>());
    case PropertyTypeDate: return typed(StatValueTag<CCmnDate>());
    case PropertyTypeAge: return typed(StatValueTag<CCmnDateSpan>());
    default: return untyped();
    }
}

// A result code's value type, state (0 none, 2 error, 3 present) and index in the vector of its type (-1 when
// the result table lacks the code).
struct StatResultSlot
{
    ERecordPropertyType type = PropertyTypeNone;
    quint8 state = 0;
    int index = -1;
};

class CRecordSetWorkItemStep_BaseStat : public CRecordSetWorkItemStep
{
public:
    // Gathers the members' values, prepares the resultSlots, then computes the statistics.
    void Work(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop,
              void* workBuffer, qint64 workBufferSize, quint64* peakUse) override;
    // Gathers the members' values of the property (see GatherStatValues) a slice at a time under the engine lock.
    // Here rather than when the step is made: a million members' values under one hold of the lock held the
    // views' reads of values for tens of ms, and the window paused while it painted. False when a flag stopped it.
    bool GatherMembersValues(CRecordSet* recordSet, const std::atomic<bool>* abandon, const std::atomic<bool>* stop);

    ERecordType memberType = RecordTypeIndividual;
    ETask task = TaskNone;
    quint32 propertyCode = 0;
    ERecordPropertyType valueType = PropertyTypeNone;
    bool medianWanted = false;
    bool modeWanted = false;
    // Variance and standard deviation of a sample (divided by n - 1) instead of the population.
    bool sampleStatistics = false;
    // The table that defines the result codes (the statistics records' table, or the row's own).
    const CRecordPropertyTable* resultTable = nullptr;
    QVector<quint32> resultCodes;
    QVector<int> sexGroups;
    QVector<qint32> members;
    // Each member's sex group (1 male, 2 female, 3 unknown), when there is more than one group.
    QVector<quint8> memberGroups;
    StatTypedValues gathered;
    // Whether each member's value is present: an absent one is gathered as 0 (or empty), which is no value.
    std::vector<char> gatheredPresent;
    QVector<StatResultSlot> resultSlots;
    StatTypedValues resultValues;
    // Whether the computation ran to its end.
    bool computed = false;
};

// Reads the members' values of a property (an absent value reads 0, an absent age as no age) with their sex
// groups. Other steps write record values under the engine lock: given the engine, the reads take its lock a
// slice of members at a time (see CRecordSetWorkQueue::ReadValuesAside); without it, the caller holds the lock.
// The flags may be null. False when a flag stopped it.
bool GatherStatValues(CRecordSetWorkItemStep_BaseStat& step, const CRecordSet& recordSet,
                      const CRecordSetWorkQueue* engine, const std::atomic<bool>* abandon,
                      const std::atomic<bool>* stop, quint32 code);
// Gives each result code its type, state 0 and an index in the vector of its type, and notes whether the median
// and the mode are wanted.
bool PrepareStatResultSlots(CRecordSetWorkItemStep_BaseStat& step);
// The statistics of the numeric types (int8 to int64, float, double, age); other types compute nothing. False
// when a flag stopped it.
bool ComputeStatsByValueType(CRecordSetWorkItemStep_BaseStat& step, const std::atomic<bool>* abandon,
                             const std::atomic<bool>* stop);
// Writes each result into the values' property of its code: the state when not present, else the value by its
// type. Codes the values' table lacks are skipped.
void WriteStatResults(CRecordPropertyValues& values, const QVector<quint32>& codes,
                      const QVector<StatResultSlot>& resultSlots, const StatTypedValues& results);

// Task 0x4C000000 with a property's high bits, for one statistics record: the statistics of its individuals.
class CRecordSetWorkItemStep_StatsRecordData : public CRecordSetWorkItemStep_BaseStat
{
public:
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 recordNumber, ETask task,
                        const CRecordSetWorkRequestPtr& request, qint64 elapsedMilliseconds, void* workBuffer,
                        qint64 workBufferSize, quint64* peakUse) override;

    qint32 statsRecord = 0;
};

class CRecordSetWorkItemState_StatsRecordData : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    // Takes the members and the result codes; the step's Work gathers their values.
    CRecordSetWorkItemStep* CreateStep(ETask task, ERecordType type, qint32 recordNumber,
                                       const CRecordSetWorkRequestPtr& request, int stage, int subStep) override;
    // Writes the values and states into the statistics record; codes still awaiting computation (nothing was
    // delivered because memory ran out) become errors. Nothing is cached: the values live in the record.
    void ResultsReady(ERecordType type, qint32 recordNumber, ETask task, const CRecordSetWorkRequestPtr& request,
                      qint64 elapsedMilliseconds, void* workBuffer, qint64 workBufferSize,
                      quint64* peakUse) override;

    bool delivered = false;
    QVector<quint32> resultCodes;
    QVector<StatResultSlot> resultSlots;
    StatTypedValues resultValues;
};

void RegisterStatsRecordData();
