#pragma once

#include "RecordTypes.h"

#include <QString>
#include <QVector>

#include <functional>

class CRecord;
class CRecordSet;
struct CRecordSetPropertyCursor;

// Records whose values the work threads may be writing are read under the engine mutex, this many at a time:
// a million records in one hold would stall every thread for the whole read.
constexpr int ChartRecordsPerLock = 8192;

// Calls visit for each existing record of the list from first to end - 1 (all by default), in list order,
// holding the engine mutex one slice of records at a time.
void VisitChartRecords(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& records,
                       const std::function<void(const CRecord&)>& visit, int first = 0, int end = -1);

// Appends to each column the value of its property (the cursor of the same place) of every existing record of the
// list from first to end - 1, in list order, where each of the properties reads (ChartValue). Holds the engine
// mutex one slice of records at a time and under it only copies the values: the columns grow before it is taken.
void ReadChartColumns(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& records,
                      const QVector<CRecordSetPropertyCursor>& cursors, QVector<QVector<double>>& columns,
                      int first, int end);

// A record's value of a numeric property as a double (percentages times 100, ages in years of 360 days); false
// when it is not present or not a finite number, so that a NaN never reaches a range, a scale or a bar.
bool ChartValue(const CRecord& record, const CRecordSetPropertyCursor& cursor, double* value);

// Whether a property holds whole numbers (an integer type), whose axis is ticked on whole numbers only.
bool ChartWholeNumbers(const CRecordSet& recordSet, ERecordType type, quint32 code);

// The name of a property in a chart: its own name, or its standard heading, with every "^" a blank.
QString ChartPropertyName(const CRecordSet& recordSet, ERecordType type, quint32 code);
