#include "RecordRelayout.h"

#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

bool RelayRecords(CRecordSet& recordSet, ERecordType type, const CRecordPropertyTable& newTable,
                  const QVector<quint32>& awaitingCodes, QString* error)
{
    const int count = recordSet.RecordCount(type);
    // Values are bound to a table by address, so the new values are first made against a staging copy of
    // the new table; only when all of them exist are the old ones given up.
    CRecordPropertyTable staging = newTable;
    std::vector<CRecordPropertyValues> staged;
    try {
        staged.resize(size_t(count) + 1);
        for (int i = 1; i <= count; ++i)
            staged[size_t(i)].CopyFrom(&staging, recordSet.Record(type, i)->PropertyValues(), QString());
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    // The prototype is owned by the record set; it must let go of the old layout before the table changes.
    CRecord* prototype = const_cast<CRecord*>(recordSet.Prototype(type));
    for (int i = 1; i <= count; ++i)
        recordSet.Record(type, i)->PropertyValues().Free();
    if (prototype)
        prototype->PropertyValues().Free();
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    table = newTable;
    // Each record's old buffer is gone already, so moving a staged buffer over needs only one more buffer at
    // a time, which the freed ones leave room for.
    try {
        for (int i = 1; i <= count; ++i) {
            CRecordPropertyValues& values = recordSet.Record(type, i)->PropertyValues();
            values.CopyFrom(&table, staged[size_t(i)], QString());
            staged[size_t(i)].Free();
            SetPropertyStatesOfCodes(values, awaitingCodes, PropertyStateAwaiting);
        }
        if (prototype)
            prototype->PropertyValues().Allocate(&table);
    } catch (const std::bad_alloc&) {
        // Records not yet moved keep an unbound, empty value set: every value reads as absent.
        if (error)
            *error = QStringLiteral("Out of memory");
        return false;
    }
    return true;
}

CRecordPropertyTable RebuiltPropertyTable(const CRecordSet& recordSet, ERecordType type,
                                          const QVector<quint32>& removeCodes, const QVector<quint32>& addCodes,
                                          QVector<quint32>* added)
{
    QVector<quint32> removeSorted = removeCodes;
    std::sort(removeSorted.begin(), removeSorted.end());
    const CRecordPropertyTable& old = recordSet.PropertyTable(type);
    CRecordPropertyTable table;
    for (const CRecordPropertyDefinition& definition : old.Definitions()) {
        if (std::binary_search(removeSorted.cbegin(), removeSorted.cend(), definition.code))
            continue;
        AddPropertyDefinition(table, definition.code, definition.valueType, definition.heading,
                              definition.displayFormat, definition.options, definition.valueNames);
    }
    for (quint32 code : addCodes) {
        if (table.HasCode(code))
            continue;
        const ERecordPropertyType valueType = recordSet.PropertyValueTypeOfCode(code);
        if (valueType == PropertyTypeNone)
            continue;
        AddPropertyDefinition(table, code, valueType, QString(), recordSet.PropertyDisplayFormatOfCode(code),
                              recordSet.PropertyOptionsOfCode(code), recordSet.PropertyValueNamesOfCode(code));
        if (added)
            added->append(code);
    }
    ComputePropertyLayout(table);
    return table;
}
