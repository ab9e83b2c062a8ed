#pragma once

// What the relatives tests share: a pedigree made ready for the engine, requests with parameters run through
// the engine's queue, and the listings they answer with as rows of text.

#include "WorkTestPedigree.h"
#include "WorkTestRequests.h"

#include "RecordGroup.h"
#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "RelationshipName.h"

#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

using CParameterMap = QMap<QString, QVariant>;

// Builds the set from the animals and gives it a work engine; false when the set cannot be built.
inline bool PrepareRelativesTestSet(CRecordSet& set, const QVector<CTestIndividual>& individuals)
{
    if (!BuildTestPedigree(set, individuals).isEmpty())
        return false;
    InstallWorkQueue(set);
    return true;
}

inline CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, const CParameterMap& parameters = {})
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters = parameters;
    return CRecordSetWorkRequestPtr(request);
}

// Runs a request through the engine and returns its record group.
inline QSharedPointer<CTypedRecordGroup> RunRequest(CRecordSet& set, ERecordType type, ETask task,
                                                    const CRecordSetWorkRequestPtr& request)
{
    const CRecordSetExtendedWorkResultsPtr results = RunWorkRequest(set, type, task, request);
    auto* group = dynamic_cast<CRecordSetExtendedWorkResults_RecordGroup*>(results.data());
    return group ? group->typedGroup : QSharedPointer<CTypedRecordGroup>();
}

// How rows show 64-bit cells: the general relations hold packed relationships there.
enum class ELongCells { Numbers, RelationshipNames };

// One row as text: the record, then each column's value ("-" unset).
inline QStringList Rows(const CTypedRecordGroup& group, ELongCells longCells = ELongCells::Numbers)
{
    QStringList rows;
    const CRecordPropertyTable& table = *group.columns;
    for (int r = 0; r < group.group.Count(); ++r) {
        const CRecordPropertyValues& values = group.rows->at(size_t(r));
        QStringList cells{QString::number(group.group.RecordNumbers().at(r))};
        for (int c = 0; c < table.Count(); ++c) {
            if (GetPropertyState(values, c) != PropertyStatePresent) {
                cells << QStringLiteral("-");
                continue;
            }
            switch (PropertyValueTypeAt(table, c)) {
            case PropertyTypeString: cells << GetPropertyString(values, c); break;
            case PropertyTypeFloat: cells << QString::number(GetPropertyFloat(values, c)); break;
            case PropertyTypeInt64: {
                const qint64 value = GetPropertyInt64(values, c);
                cells << (longCells == ELongCells::RelationshipNames ? RelationshipName(value, true)
                                                                     : QString::number(value));
                break;
            }
            default: cells << QString::number(GetPropertyInt32(values, c)); break;
            }
        }
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}
