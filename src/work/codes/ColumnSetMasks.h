#pragma once

#include <QtGlobal>

class CRecordSet;

// Column-set contexts of ColumnSetMask.
enum EColumnSetContext : qint32 {
    ColumnSetRelations = 1,
    ColumnSetMainList = 2,
    ColumnSetTooltip = 3,
    ColumnSetAll = 4,
    ColumnSetAllRoles = 5
};
// The enabled-role word of a column set, cleared of the roles the record set cannot fill.
quint32 ColumnSetMask(const CRecordSet& recordSet, qint32 context);
// A role word cleared of the roles the record set cannot fill, as ColumnSetMask clears it.
quint32 CleanColumnSetMask(const CRecordSet& recordSet, quint32 mask);
