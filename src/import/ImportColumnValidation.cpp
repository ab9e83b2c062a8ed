#include "ImportColumnValidation.h"

#include "ImportColumns.h"

namespace {

QString Kind(int kind)
{
    return ImportColumnKindText(kind);
}

} // namespace

bool ValidateImportColumns(const QVector<ImportColumn>& columns, QString& message)
{
    // The first column of each kind and the number of columns of each kind.
    int count[kImportColumnKindCount + 1] = {};
    const ImportColumn* first[kImportColumnKindCount + 1] = {};
    for (const ImportColumn& column : columns) {
        if (column.kind < eImportColumnAnimalId || column.kind > kImportColumnKindCount)
            continue;
        if (count[column.kind]++ == 0)
            first[column.kind] = &column;
    }
    auto typeOf = [&first](int kind) { return first[kind] ? first[kind]->type : 0; };
    auto isTextOrInteger = [](int type) { return type == eImportColumnText || type == eImportColumnInteger; };

    message = [&]() -> QString {
        for (int kind : {eImportColumnAnimalId, eImportColumnSireId, eImportColumnDamId}) {
            if (!count[kind])
                return QStringLiteral("There is no '%1' ID column. This column is required.").arg(Kind(kind));
        }
        const QString repeated = RepeatedImportColumnMessage(columns);
        if (!repeated.isEmpty())
            return repeated;
        const int idType = typeOf(eImportColumnAnimalId);
        if (!isTextOrInteger(idType))
            return QStringLiteral("The %1 column data type must be string or integer").arg(Kind(eImportColumnAnimalId));
        for (int parent : {eImportColumnSireId, eImportColumnDamId}) {
            if (typeOf(parent) != idType)
                return QStringLiteral("The %1 and %2 columns must both be string or integer")
                    .arg(Kind(eImportColumnAnimalId), Kind(parent));
        }
        if (count[eImportColumnName] && typeOf(eImportColumnName) != eImportColumnText)
            return QStringLiteral("The %1 column must be string type").arg(Kind(eImportColumnName));
        for (int parentName : {eImportColumnSireName, eImportColumnDamName}) {
            if (!count[parentName])
                continue;
            if (typeOf(parentName) != eImportColumnText)
                return QStringLiteral("The %1 column must be string type").arg(Kind(parentName));
            if (!count[eImportColumnName])
                return QStringLiteral("If the %1 column is included, the %2 column must also be present")
                    .arg(Kind(parentName), Kind(eImportColumnName));
        }
        for (int date : {eImportColumnDateOfBirth, eImportColumnDateOfDeath}) {
            if (count[date] && typeOf(date) != eImportColumnDate)
                return QStringLiteral("The %1 column must be date type").arg(Kind(date));
        }
        for (int status : {eImportColumnAlive, eImportColumnDead}) {
            if (count[status] && !isTextOrInteger(typeOf(status)))
                return QStringLiteral("The %1 column must be string or integer type").arg(Kind(status));
        }
        if (count[eImportColumnAlive] && count[eImportColumnDead])
            return QStringLiteral("You cannot have both %1 and %2 columns")
                .arg(Kind(eImportColumnAlive), Kind(eImportColumnDead));
        return QString();
    }();
    return message.isEmpty();
}

QString RepeatedImportColumnMessage(const QVector<ImportColumn>& columns)
{
    int count[kImportColumnKindCount + 1] = {};
    for (const ImportColumn& column : columns) {
        if (column.kind >= eImportColumnAnimalId && column.kind <= kImportColumnKindCount)
            ++count[column.kind];
    }
    for (int kind = eImportColumnAnimalId; kind <= eImportColumnDead; ++kind) {
        if (count[kind] > 1)
            return QStringLiteral("The '%1' column appears more than once. You can only have one '%1' column.")
                .arg(Kind(kind));
    }
    return QString();
}
