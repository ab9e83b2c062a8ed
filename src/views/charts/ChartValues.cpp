#include "ChartValues.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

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
