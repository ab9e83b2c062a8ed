/*
 * Reads numeric property values of listed records for charts, slice by slice, so that the engine
 * mutex is released in between. One path hands each record to a callback under the lock; the other
 * first gathers the value buffers, then copies the values into columns under the lock, using the
 * single-value read for records bound to another table. Both skip record numbers outside 1 to the
 * record count. The remaining functions tell whether a property is whole-numbered and what a chart
 * calls it.
 */
#include "ChartValues.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <vector>

void VisitChartRecords(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& records,
                       const std::function<void(const CRecord&)>& visit, int first, int end)
{
    // Worked out before the loop, where an inner end hides the parameter.
    const int last = end < 0 ? records.size() : std::min(end, records.size());
    for (; first < last; first += ChartRecordsPerLock) {
        // A list of 20000 gives the slices 0-8191, 8192-16383 and 16384-19999.
        const int end = std::min(last, first + ChartRecordsPerLock);
        const QMutexLocker lock(&recordSet.EngineMutex());
        const qint32 count = recordSet.RecordCount(type);
        for (int i = first; i < end; ++i) {
            const qint32 number = records.at(i);
            if (number < 1 || number > count)
                continue;
            if (const CRecord* record = recordSet.Record(type, number))
                visit(*record);
        }
    }
}

// New rows go after what the columns already hold. The fill position comes from the first column
// alone, so the columns must be equally long on entry. Unlike in VisitChartRecords, a negative end
// does not mean the whole list: with first at 0 it adds nothing.
void ReadChartColumns(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& records,
                      const QVector<CRecordSetPropertyCursor>& cursors, QVector<QVector<double>>& columns,
                      int first, int end)
{
    constexpr int MaxColumns = 2;
    // Records asked for from memory this far ahead: they lie scattered.
    constexpr int PrefetchDistance = 16;
    // Cursors past the second are ignored, and the resize drops surplus columns.
    const int columnCount = std::min(cursors.size(), MaxColumns);
    columns.resize(columnCount);
    if (columnCount == 0)
        return;
    const int last = std::min(end, records.size());
    if (first >= last)
        return;
    const CRecordPropertyTable& table = recordSet.PropertyTable(type);
    std::vector<CRecordPropertyDoubleReader> readers;
    for (int k = 0; k < columnCount; ++k)
        readers.emplace_back(table, cursors.at(k).index);
    // A record of the slice: its value buffer, or the record itself when its values are bound to another table
    // than the kind's and are read the slow way.
    struct Source
    {
        // Just one of the two pointers is set; a null buffer sends the row to ChartValue.
        const quint8* buffer;
        const CRecord* record;
    };
    std::vector<Source> sources;
    // Room for the largest slice, which clear() keeps, so later slices need no new allocation.
    sources.reserve(size_t(std::min(last - first, ChartRecordsPerLock)));
    const qint32 count = recordSet.RecordCount(type);
    for (; first < last; first += ChartRecordsPerLock) {
        const int sliceEnd = std::min(last, first + ChartRecordsPerLock);
        // The records and their buffers change only on this thread, with the work threads stopped: they are
        // looked up, and the columns grown and their new pages touched, before the lock is taken. Under it only
        // the values are copied.
        sources.clear();
        for (int i = first; i < sliceEnd; ++i) {
            const int ahead = i + PrefetchDistance;
            // The number ahead has not been checked yet, so it needs its own range test before the
            // lookup.
            if (ahead < sliceEnd && records.at(ahead) >= 1 && records.at(ahead) <= count)
                __builtin_prefetch(recordSet.Record(type, records.at(ahead)));
            const qint32 number = records.at(i);
            const CRecord* record = number < 1 || number > count ? nullptr : recordSet.Record(type, number);
            if (!record)
                continue;
            const CRecordPropertyValues& values = record->PropertyValues();
            if (values.Table() != &table)
                sources.push_back({nullptr, record});
            else if (values.Buffer())
                sources.push_back({values.Buffer(), nullptr});
        }
        const int filled = columns.at(0).size();
        double* out[MaxColumns] = {};
        for (int k = 0; k < columnCount; ++k) {
            columns[k].resize(filled + int(sources.size()));
            // Taken only after the resize, which may move the column's storage.
            out[k] = columns[k].data() + filled;
        }
        int added = 0;
        {
            const QMutexLocker lock(&recordSet.EngineMutex());
            for (size_t i = 0; i < sources.size(); ++i) {
                if (i + PrefetchDistance < sources.size())
                    __builtin_prefetch(sources[i + PrefetchDistance].buffer);
                const Source& source = sources[i];
                bool present = true;
                for (int k = 0; k < columnCount && present; ++k) {
                    // Each value goes straight into the next free row. If x reads but y does not,
                    // added stays put and the next record overwrites that x, so the columns stay
                    // paired.
                    double& value = out[k][added];
                    present = source.buffer ? readers[k].Read(source.buffer, &value) && std::isfinite(value)
                                            : ChartValue(*source.record, cursors.at(k), &value);
                }
                added += present;
            }
        }
        // Cuts off the rows reserved for records that gave no complete set of values.
        for (int k = 0; k < columnCount; ++k)
            columns[k].resize(filled + added);
    }
}

bool ChartValue(const CRecord& record, const CRecordSetPropertyCursor& cursor, double* value)
{
    const CRecordPropertyValues& values = record.PropertyValues();
    // On this return *value is left untouched, while a non-finite number is still written before
    // the result is false; callers must go by the result.
    if (cursor.index < 0 || GetPropertyState(values, cursor.index) != PropertyStatePresent)
        return false;
    *value = GetPropertyAsDouble(values, cursor.index);
    return std::isfinite(*value);
}

bool ChartWholeNumbers(const CRecordSet& recordSet, ERecordType type, quint32 code)
{
    switch (recordSet.PropertyValueType(type, code)) {
    case PropertyTypeInt8:
    case PropertyTypeInt16:
    case PropertyTypeInt32:
    case PropertyTypeInt64: return true;
    default: return false;
    }
}

QString ChartPropertyName(const CRecordSet& recordSet, ERecordType type, quint32 code)
{
    QString name;
    if (IsValidRecordType(type)) {
        const CRecordPropertyTable& table = recordSet.PropertyTable(type);
        const int index = table.IndexOfCode(code);
        if (index >= 0)
            name = table.DefinitionAt(index).heading;
    }
    // Reached for an invalid type, a code the table lacks or an empty heading there.
    if (name.isEmpty())
        name = recordSet.GetPropertyHeading(code);
    return name.replace(QLatin1Char('^'), QLatin1Char(' '));
}
