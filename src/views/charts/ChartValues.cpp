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
    const int last = end < 0 ? records.size() : std::min(end, records.size());
    for (; first < last; first += ChartRecordsPerLock) {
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

void ReadChartColumns(const CRecordSet& recordSet, ERecordType type, const QVector<qint32>& records,
                      const QVector<CRecordSetPropertyCursor>& cursors, QVector<QVector<double>>& columns,
                      int first, int end)
{
    constexpr int MaxColumns = 2;
    const int columnCount = std::min(cursors.size(), MaxColumns);
    columns.resize(columnCount);
    if (columnCount == 0)
        return;
    const int last = std::min(end, records.size());
    const CRecordPropertyTable& table = recordSet.PropertyTable(type);
    std::vector<CRecordPropertyDoubleReader> readers;
    for (int k = 0; k < columnCount; ++k)
        readers.emplace_back(table, cursors.at(k).index);
    for (; first < last; first += ChartRecordsPerLock) {
        const int sliceEnd = std::min(last, first + ChartRecordsPerLock);
        // Grown, and their new pages touched, before the lock is taken: under it only values are copied.
        const int filled = columns.at(0).size();
        double* out[MaxColumns] = {};
        for (int k = 0; k < columnCount; ++k) {
            columns[k].resize(filled + sliceEnd - first);
            out[k] = columns[k].data() + filled;
        }
        int added = 0;
        {
            const QMutexLocker lock(&recordSet.EngineMutex());
            const qint32 count = recordSet.RecordCount(type);
            for (int i = first; i < sliceEnd; ++i) {
                const qint32 number = records.at(i);
                const CRecord* record = number < 1 || number > count ? nullptr : recordSet.Record(type, number);
                if (!record)
                    continue;
                const CRecordPropertyValues& values = record->PropertyValues();
                // Values bound to another table than the kind's are read the slow way.
                const bool bound = values.Table() == &table;
                bool present = true;
                for (int k = 0; k < columnCount && present; ++k) {
                    double& value = out[k][added];
                    present = bound ? readers[k].Read(values.Buffer(), &value) && std::isfinite(value)
                                    : ChartValue(*record, cursors.at(k), &value);
                }
                added += present;
            }
        }
        for (int k = 0; k < columnCount; ++k)
            columns[k].resize(filled + added);
    }
}

bool ChartValue(const CRecord& record, const CRecordSetPropertyCursor& cursor, double* value)
{
    const CRecordPropertyValues& values = record.PropertyValues();
    if (cursor.index < 0 || GetPropertyState(values, cursor.index) != PropertyStatePresent)
        return false;
    *value = GetPropertyAsDouble(values, cursor.index);
    return std::isfinite(*value);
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
    if (name.isEmpty())
        name = recordSet.GetPropertyHeading(code);
    return name.replace(QLatin1Char('^'), QLatin1Char(' '));
}
