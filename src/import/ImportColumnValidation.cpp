/*
 * Checks a column layout before an import relies on it, in two independent ways.
 * ValidateImportColumns looks only at the kinds and types of the columns and yields at most one
 * error text, calling RepeatedImportColumnMessage for the duplicates. ImportDateColumnWarnings
 * looks at sampled values instead and yields one text for each date column with values that the
 * pattern cannot read. Nothing here changes the columns or keeps state between calls.
 */
#include "ImportColumnValidation.h"

#include "ImportColumns.h"

#include "CmnDate.h"
#include "CmnDatePatterns.h"

namespace {

QString Kind(int kind)
{
    return ImportColumnKindText(kind);
}

} // namespace

// True when the layout passes; message is overwritten either way and is empty on success.
bool ValidateImportColumns(const QVector<ImportColumn>& columns, QString& message)
{
    // The first column of each kind and the number of columns of each kind.
    int count[kImportColumnKindCount + 1] = {};
    // These point into the caller's vector, so they hold only while columns stays unchanged.
    const ImportColumn* first[kImportColumnKindCount + 1] = {};
    for (const ImportColumn& column : columns) {
        // Kinds index the arrays directly, so one outside the range has to be skipped before it is
        // used as an index.
        if (column.kind < eImportColumnAnimalId || column.kind > kImportColumnKindCount)
            continue;
        if (count[column.kind]++ == 0)
            first[column.kind] = &column;
    }
    // An absent kind gives type 0, so the optional kinds below test count before they judge the
    // type.
    auto typeOf = [&first](int kind) { return first[kind] ? first[kind]->type : 0; };
    auto isTextOrInteger = [](int type) { return type == eImportColumnText || type == eImportColumnInteger; };

    // The lambda runs at once and its first return wins, so the order of the checks decides which
    // of several errors is reported.
    message = [&]() -> QString {
        for (int kind : {eImportColumnAnimalId, eImportColumnSireId, eImportColumnDamId}) {
            if (!count[kind])
                return QStringLiteral("There is no '%1' ID column. This column is required.").arg(Kind(kind));
        }
        // Once this passes, each kind up to eImportColumnDead has at most one column, so the type
        // checks on the first column of a kind cover them all.
        const QString repeated = RepeatedImportColumnMessage(columns);
        if (!repeated.isEmpty())
            return repeated;
        const int idType = typeOf(eImportColumnAnimalId);
        if (!isTextOrInteger(idType))
            return QStringLiteral("The %1 column data type must be string or integer").arg(Kind(eImportColumnAnimalId));
        // Parents are matched to animals by identifier, and the build has a single integerIds flag
        // for the three columns: a text animal ID with an integer sire ID is refused.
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
        // The build has one status place, with a flag that says which of the two meanings it
        // carries.
        if (count[eImportColumnAlive] && count[eImportColumnDead])
            return QStringLiteral("You cannot have both %1 and %2 columns")
                .arg(Kind(eImportColumnAlive), Kind(eImportColumnDead));
        return QString();
    }();
    return message.isEmpty();
}

// Returns the text for the first repeated kind in enum order, or an empty string.
QString RepeatedImportColumnMessage(const QVector<ImportColumn>& columns)
{
    int count[kImportColumnKindCount + 1] = {};
    for (const ImportColumn& column : columns) {
        if (column.kind >= eImportColumnAnimalId && column.kind <= kImportColumnKindCount)
            ++count[column.kind];
    }
    // Kinds after eImportColumnDead are not tested and may repeat.
    for (int kind = eImportColumnAnimalId; kind <= eImportColumnDead; ++kind) {
        if (count[kind] > 1)
            return QStringLiteral("The '%1' column appears more than once. You can only have one '%1' column.")
                .arg(Kind(kind));
    }
    return QString();
}

// Selects columns by type rather than kind, so user fields of date type are tested too. A column
// without failing values adds nothing.
QStringList ImportDateColumnWarnings(const QVector<ImportColumn>& columns, const QString& datePattern,
                                     const QList<QStringList>& sampleRows)
{
    // A value from the file is shown only in part: it may be a whole line that was never split.
    constexpr int kShownLength = 40;
    QStringList warnings;
    const CCmnDateParser parser(datePattern, eCmnCalendarGregorian);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].type != eImportColumnDate)
            continue;
        int values = 0;
        int failing = 0;
        QString first;
        for (const QStringList& row : sampleRows) {
            // A row too short for the column counts as an empty value, and empty values enter
            // neither total.
            const QString v = c < row.size() ? row[c].trimmed() : QString();
            if (v.isEmpty())
                continue;
            ++values;
            // The count rises only when parsing fails, so first keeps the earliest failure: of
            // three values with the last two unreadable, values is 3, failing is 2 and first is
            // the second value. A text of 41 characters is cut to 40 plus the dots.
            if (!parser.Parse(v).IsValid() && failing++ == 0)
                first = v.size() > kShownLength ? v.left(kShownLength) + QStringLiteral("...") : v;
        }
        if (failing == 0)
            continue;
        // User fields share one kind text, so their own label tells them apart.
        const QString label = columns[c].kind == eImportColumnUserField ? columns[c].label : Kind(columns[c].kind);
        const QString text = failing == 1
            ? QStringLiteral("1 of %1 sampled values (\"%2\") is not a date in the format %3 and would be left empty.")
            : QStringLiteral("%4 of %1 sampled values (the first \"%2\") are not dates in the format %3 and would be "
                             "left empty.");
        // Passing the strings to one arg call replaces the markers in a single pass, so a "%1"
        // inside a value or label from the file stays as written. Column numbers shown count from
        // 1.
        warnings << QStringLiteral("Column %1 (%2): %3")
                        .arg(QString::number(c + 1), label,
                             text.arg(QString::number(values), first, datePattern, QString::number(failing)));
    }
    return warnings;
}
