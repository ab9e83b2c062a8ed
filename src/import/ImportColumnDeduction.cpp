#include "ImportColumnDeduction.h"

#include "ImportColumns.h"
#include "ImportValueRules.h"

#include "CmnDate.h"
#include "CmnDatePatterns.h"
#include "CmnTextUtils.h"
#include "PropertyCodes.h"
#include "Terminology.h"

#include <QHash>
#include <QSet>

namespace {

// Value flags of a column in the data path, OR-ed over the sample rows.
enum EValueFlag : int {
    ValueEmpty = 1,
    ValueDate = 2,
    ValueDecimal = 4,
    ValueInteger = 8,
    ValueText = 16,
    ValueSexWord = 32
};

QString UpperHeading(quint32 code)
{
    return StandardPropertyHeading(code, false, false).toUpper();
}

// The upper-case words of the terms that headings are matched against, and the headings of this program's
// record and sequence numbers ("Rec#"), which an exported listing writes beside the identifiers.
struct HeadingWords
{
    QString animal = TermWord(TermAnimal, TermWordUpper);
    QString sire = TermWord(TermSire, TermWordUpper);
    QString dam = TermWord(TermDam, TermWordUpper);
    QString sex = TermWord(TermSex, TermWordUpper);
    QString dateOfBirth = TermWord(TermDateOfBirth, TermWordUpper);
    QString dateOfDeath = TermWord(TermDateOfDeath, TermWordUpper);
    QString recordNumber = UpperHeading(PropertyCodeRecordNumber);
    QString sequenceNumber = UpperHeading(PropertyCodeSequenceNumber);
};

bool IsOneOf(const QString& t, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (t == QLatin1String(word))
            return true;
    }
    return false;
}

bool ContainsOneOf(const QString& t, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (t.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Besides the usual words, the heading this program writes for the column ("Animal ID").
bool IsIdWord(const QString& t, const HeadingWords& w)
{
    return IsOneOf(t, {"ID", "IDSELF", "SELFID", "ID/NAME", "NO", "NUM", "KEY"})
        || t == w.animal + QLatin1String(" ID");
}

// Numbers that this program gives the records itself, anew on every import: neither identifiers nor data.
bool IsRecordNumberHeader(const QString& t, const HeadingWords& w)
{
    return t == w.recordNumber || t == w.sequenceNumber;
}

bool IsNameHeader(const QString& t, const HeadingWords& w)
{
    return t == QLatin1String("NAME") || t == QLatin1String("SELF") || t == w.animal
        || t == QLatin1String("NAME OF ") + w.animal || t == w.animal + QLatin1String(" NAME");
}

bool IsParentWord(const QString& t, const char* parent, const char* letter, const char* relative, const QString& term)
{
    return t == QLatin1String(parent) || t == QLatin1String(letter) || t == QLatin1String(relative) || t == term;
}

bool IsSireIdHeader(const QString& t, const HeadingWords& w)
{
    return IsParentWord(t, "SIRE", "S", "FATHER", w.sire)
        || (ContainsOneOf(t, {"ID", "NO", "NUM", "KEY"}) && ContainsOneOf(t, {"SIRE", "FATHER"}));
}

bool IsSireNameHeader(const QString& t, const HeadingWords& w)
{
    return IsParentWord(t, "SIRE", "S", "FATHER", w.sire)
        || (t.contains(QLatin1String("NAME")) && ContainsOneOf(t, {"SIRE", "FATHER"}));
}

bool IsDamIdHeader(const QString& t, const HeadingWords& w)
{
    return IsParentWord(t, "DAM", "D", "MOTHER", w.dam)
        || (ContainsOneOf(t, {"ID", "NO", "NUM", "KEY"}) && ContainsOneOf(t, {"DAM", "MOTHER"}));
}

bool IsDamNameHeader(const QString& t, const HeadingWords& w)
{
    return IsParentWord(t, "DAM", "D", "MOTHER", w.dam)
        || (t.contains(QLatin1String("NAME")) && ContainsOneOf(t, {"DAM", "MOTHER"}));
}

bool IsDateOfBirthHeader(const QString& t, const HeadingWords& w)
{
    return IsOneOf(t, {"DOB", "DATE OF BIRTH", "BORN", "BIRTH", "YEAR"}) || t == w.dateOfBirth
        || (t.contains(QLatin1String("DATE")) && ContainsOneOf(t, {"BIRTH", "BORN"}));
}

bool IsDateOfDeathHeader(const QString& t, const HeadingWords& w)
{
    return IsOneOf(t, {"DOD", "DATE OF DEATH", "DIED", "DEATH"}) || t == w.dateOfDeath
        || (t.contains(QLatin1String("DATE")) && ContainsOneOf(t, {"DEATH", "DIED"}));
}

class Deduction
{
public:
    Deduction(ImportColumnSpec& spec, const QStringList& headerFields, const QList<QStringList>& rows,
              const QString& datePattern)
        : spec(spec), header(headerFields), rows(rows), datePattern(datePattern)
    {
    }

    void Run();

private:
    void Assign(int column, int kind, int type, const QString& label);
    void Append(int kind, int type, const QString& label);
    bool TakeHeading(int column, bool secondPass);
    void HeaderPath();
    QStringList DateValues(int column) const;
    void ChooseDatePatternOfDateColumns();
    void ChooseDatePatternOfValues(int columnCount);
    int ValueFlags(int column, const QStringList& maleList, const QStringList& femaleList) const;
    void DataPath();
    int ColumnOf(int kind) const;
    bool IdentifiersAreIntegers(const QSet<QString>& nullTokens) const;
    void RefineIdentifierTypes();
    void RefineUserFieldTypes();
    void AddDefaultColumns();

    ImportColumnSpec& spec;
    const QStringList& header;
    const QList<QStringList>& rows;
    QString datePattern;
    const HeadingWords words;
    bool assigned[kImportColumnKindCount + 1] = {};
    bool separateName = false;
};

void Deduction::Assign(int column, int kind, int type, const QString& label)
{
    ImportColumn& target = spec.columns[column];
    target.kind = kind;
    target.type = type;
    target.label = label;
    assigned[kind] = true;
}

void Deduction::Append(int kind, int type, const QString& label)
{
    spec.columns.append(ImportColumn());
    Assign(spec.columns.size() - 1, kind, type, label);
}

// The heading rules in their order; true when one of them took the field.
bool Deduction::TakeHeading(int column, bool secondPass)
{
    const QString label = header[column].trimmed();
    const QString t = label.toUpper();
    auto take = [&](int kind, int type = eImportColumnText) {
        Assign(column, kind, type, label);
        return true;
    };
    if (!assigned[eImportColumnAlive] && !assigned[eImportColumnDead]) {
        if (IsOneOf(t, {"ALIVE", "LIVE", "LIVING"}))
            return take(eImportColumnAlive);
        if (t == QLatin1String("DEAD"))
            return take(eImportColumnDead);
    }
    if (!assigned[eImportColumnAnimalId] && (IsIdWord(t, words) || (!separateName && IsNameHeader(t, words))))
        return take(eImportColumnAnimalId);
    if (separateName && assigned[eImportColumnAnimalId] && !assigned[eImportColumnName] && IsNameHeader(t, words))
        return take(eImportColumnName);
    if (!assigned[eImportColumnSireId] && (IsSireIdHeader(t, words) || (!separateName && IsSireNameHeader(t, words))))
        return take(eImportColumnSireId);
    if (separateName && assigned[eImportColumnSireId] && !assigned[eImportColumnSireName]
        && IsSireNameHeader(t, words))
        return take(eImportColumnSireName);
    if (!assigned[eImportColumnDamId] && (IsDamIdHeader(t, words) || (!separateName && IsDamNameHeader(t, words))))
        return take(eImportColumnDamId);
    if (separateName && assigned[eImportColumnDamId] && !assigned[eImportColumnDamName] && IsDamNameHeader(t, words))
        return take(eImportColumnDamName);
    if (!assigned[eImportColumnSex] && (IsOneOf(t, {"SEX", "GENDER"}) || t == words.sex))
        return take(eImportColumnSex);
    if (!assigned[eImportColumnDateOfBirth] && IsDateOfBirthHeader(t, words))
        return take(eImportColumnDateOfBirth, eImportColumnDate);
    if (!assigned[eImportColumnDateOfDeath] && IsDateOfDeathHeader(t, words))
        return take(eImportColumnDateOfDeath, eImportColumnDate);
    if (!secondPass)
        return false;
    const bool ignored = IsOneOf(t, {"UNUSED", "IGNORE", "VOID"}) || IsRecordNumberHeader(t, words);
    return take(ignored ? eImportColumnIgnore : eImportColumnUserField);
}

void Deduction::HeaderPath()
{
    spec.columns.fill(ImportColumn(), header.size());
    QVector<bool> done(header.size(), false);
    // A field no rule takes in the first pass is tried again once the others are assigned, so that a
    // name column before the identifier column is still recognised; the second pass takes every field.
    for (bool secondPass : {false, true}) {
        for (int column = 0; column < header.size(); ++column) {
            if (!done[column])
                done[column] = TakeHeading(column, secondPass);
        }
    }
}

// The trimmed values of a column that could be dates: neither empty nor a token such as "NA".
QStringList Deduction::DateValues(int column) const
{
    QStringList values;
    for (const QStringList& row : rows) {
        const QString v = column < row.size() ? row[column].trimmed() : QString();
        if (!v.isEmpty() && !IsNonNumericUnknownParentToken(v))
            values.append(v);
    }
    return values;
}

// A file writes its dates one way: when the given pattern cannot read every value of the date columns, the
// pattern that can (year first, or with dots or dashes) reads them instead.
void Deduction::ChooseDatePatternOfDateColumns()
{
    QStringList values;
    for (int c = 0; c < spec.columns.size(); ++c) {
        if (spec.columns[c].type == eImportColumnDate)
            values += DateValues(c);
    }
    const QString pattern = CmnDatePatternReadingAll(values, datePattern);
    if (!pattern.isEmpty())
        datePattern = pattern;
}

// Without headings the first column whose values another pattern reads chooses it, when one of them is a whole
// date: decimals such as "12.50" and codes such as "12-05" would otherwise read as months.
void Deduction::ChooseDatePatternOfValues(int columnCount)
{
    for (int c = 0; c < columnCount; ++c) {
        const QStringList values = DateValues(c);
        const QString pattern = CmnDatePatternReadingAll(values, datePattern);
        if (pattern.isEmpty() || pattern == datePattern)
            continue;
        const CCmnDateParser parser(pattern, eCmnCalendarGregorian);
        for (const QString& v : values) {
            if (parser.Parse(v).IsExactDay()) {
                datePattern = pattern;
                return;
            }
        }
    }
}

int Deduction::ValueFlags(int column, const QStringList& maleList, const QStringList& femaleList) const
{
    int flags = 0;
    bool integerDates = false;
    bool decimalDates = false;
    for (const QStringList& row : rows) {
        if (column >= row.size())
            continue;
        const QString& v = row[column];
        // An unknown-parent token such as "NA" says as little as an empty field.
        if (v.isEmpty() || IsNonNumericUnknownParentToken(v)) {
            flags |= ValueEmpty;
        } else if (!datePattern.isEmpty() && CCmnDate::Parse(v, datePattern, eCmnCalendarGregorian).IsValid()) {
            if (CmnIsIntegerText(v))
                integerDates = true;
            else if (CmnIsNumberText(v))
                decimalDates = true;
            else
                flags |= ValueDate;
        } else if (!CmnIsNumberText(v)) {
            flags |= ValueText;
            const QString upper = v.toUpper();
            if (maleList.contains(upper) || femaleList.contains(upper))
                flags |= ValueSexWord;
        } else {
            flags |= CmnIsIntegerText(v) ? ValueInteger : ValueDecimal;
        }
    }
    // A pattern with dots reads a decimal such as "12.50" as a month: it is one only beside whole dates.
    if (decimalDates && !(flags & ValueDate))
        flags |= ValueDecimal;
    // A pattern with optional parts reads any two or four digits as a year; beside integers that are
    // no year ("7", "123") they are integers too, so that identifiers 1 to 150 make no date column.
    if (integerDates && !(flags & ValueInteger))
        flags |= ValueDate;
    return flags;
}

void Deduction::DataPath()
{
    int columnCount = 0;
    for (const QStringList& row : rows)
        columnCount = qMax(columnCount, row.size());
    const QStringList maleList = spec.maleWords.toUpper().split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QStringList femaleList = spec.femaleWords.toUpper().split(QLatin1Char(','), Qt::KeepEmptyParts);

    ChooseDatePatternOfValues(columnCount);
    QVector<int> flags(columnCount);
    int idColumn = -1;
    for (int c = 0; c < columnCount; ++c) {
        flags[c] = ValueFlags(c, maleList, femaleList);
        if (idColumn < 0 && (flags[c] & (ValueInteger | ValueText))
            && !(flags[c] & (ValueEmpty | ValueDate | ValueDecimal | ValueSexWord)))
            idColumn = c;
    }
    if (idColumn < 0)
        return;
    const bool numericIds = !(flags[idColumn] & ValueText);

    int userCounter = 1;
    auto userLabel = [&](int c) {
        return c < header.size() ? header[c].trimmed() : QStringLiteral("User%1").arg(userCounter++);
    };
    for (int c = 0; c < columnCount; ++c) {
        const int f = flags[c];
        const bool integer = (f & ValueInteger) && !(f & ValueDecimal);
        if (c == idColumn) {
            Append(eImportColumnAnimalId, eImportColumnText, QStringLiteral("ID"));
        } else if (!(f & ValueText)) {
            if (integer && numericIds && !assigned[eImportColumnSireId])
                Append(eImportColumnSireId, eImportColumnInteger, words.sire);
            else if (integer && numericIds && !assigned[eImportColumnDamId])
                Append(eImportColumnDamId, eImportColumnInteger, words.dam);
            else if ((f & ValueDate) && !assigned[eImportColumnDateOfBirth])
                Append(eImportColumnDateOfBirth, eImportColumnDate, words.dateOfBirth);
            else
                Append(eImportColumnUserField, (f & ValueDecimal) ? eImportColumnNumber : eImportColumnInteger,
                       userLabel(c));
        } else if ((f & ValueSexWord) && !assigned[eImportColumnSex]) {
            Append(eImportColumnSex, eImportColumnText, words.sex);
        } else if ((f & ValueDate) && !assigned[eImportColumnDateOfBirth]) {
            Append(eImportColumnDateOfBirth, eImportColumnDate, words.dateOfBirth);
        } else if (!numericIds) {
            if (!assigned[eImportColumnSireId])
                Append(eImportColumnSireId, eImportColumnText, words.sire + QStringLiteral(" ID"));
            else if (!assigned[eImportColumnDamId])
                Append(eImportColumnDamId, eImportColumnText, words.dam + QStringLiteral(" ID"));
            else
                Append(eImportColumnUserField, eImportColumnText, userLabel(c));
        } else if (!assigned[eImportColumnName]) {
            Append(eImportColumnName, eImportColumnText, QStringLiteral("NAME"));
        } else {
            Append(eImportColumnUserField, eImportColumnText, userLabel(c));
        }
    }
}

int Deduction::ColumnOf(int kind) const
{
    for (int c = 0; c < spec.columns.size(); ++c) {
        if (spec.columns[c].kind == kind)
            return c;
    }
    return -1;
}

// Whether every sampled identifier reads back unchanged as an integer, the parent fields that hold one
// of nullTokens (upper case) counting as empty.
bool Deduction::IdentifiersAreIntegers(const QSet<QString>& nullTokens) const
{
    for (int kind : {eImportColumnAnimalId, eImportColumnSireId, eImportColumnDamId}) {
        const int c = ColumnOf(kind);
        if (c < 0)
            continue;
        for (const QStringList& row : rows) {
            if (c >= row.size())
                continue;
            const QString v = row[c].trimmed();
            if (v.isEmpty() || (kind != eImportColumnAnimalId && nullTokens.contains(v.toUpper())))
                continue;
            if (!ReadImportIntegerId(v))
                return false;
        }
    }
    return true;
}

// Chooses the identifier type, and the null identifier when the parent columns write one token such as
// "NA" for an unknown parent that is never an animal's own identifier: otherwise that token would become
// one founder who parents every animal with an unknown parent.
void Deduction::RefineIdentifierTypes()
{
    const int idColumn = ColumnOf(eImportColumnAnimalId);
    QSet<QString> animalIds;
    for (const QStringList& row : rows) {
        if (idColumn >= 0 && idColumn < row.size())
            animalIds.insert(row[idColumn].trimmed().toUpper());
    }
    QStringList tokens; // upper case, in order of appearance
    QHash<QString, QString> spelling; // the first spelling of each
    for (int kind : {eImportColumnSireId, eImportColumnDamId}) {
        const int c = ColumnOf(kind);
        if (c < 0)
            continue;
        for (const QStringList& row : rows) {
            if (c >= row.size())
                continue;
            const QString v = row[c].trimmed();
            const QString upper = v.toUpper();
            if (!IsUnknownParentToken(v) || animalIds.contains(upper) || spelling.contains(upper))
                continue;
            tokens.append(upper);
            spelling.insert(upper, v);
        }
    }
    // Integer identifiers already take 0 as no parent.
    if (IdentifiersAreIntegers(QSet<QString>(tokens.begin(), tokens.end())))
        tokens.removeAll(QStringLiteral("0"));
    QSet<QString> nullTokens;
    if (tokens.size() == 1) {
        spec.nullId = spelling.value(tokens.first());
        nullTokens.insert(tokens.first());
    }
    const int type = IdentifiersAreIntegers(nullTokens) ? eImportColumnInteger : eImportColumnText;
    for (ImportColumn& column : spec.columns) {
        if (column.kind == eImportColumnAnimalId || column.kind == eImportColumnSireId
            || column.kind == eImportColumnDamId)
            column.type = type;
    }
}

// A user field is Integer when every value fits 32 bits, Number when some are decimals, else Text: a
// wider integer such as a microchip number would read as an error in every animal.
void Deduction::RefineUserFieldTypes()
{
    for (int c = 0; c < spec.columns.size(); ++c) {
        ImportColumn& column = spec.columns[c];
        if (column.kind != eImportColumnUserField)
            continue;
        bool decimal = false, textual = false;
        for (const QStringList& row : rows) {
            if (c >= row.size())
                continue;
            const QString v = row[c].trimmed();
            if (v.isEmpty() || ReadImportUserInteger(v))
                continue;
            if (CmnIsIntegerText(v) || !CmnIsNumberText(v)) {
                textual = true;
                break;
            }
            decimal = true;
        }
        if (textual) {
            if (column.type == eImportColumnInteger || column.type == eImportColumnNumber)
                column.type = eImportColumnText;
        } else {
            column.type = decimal ? eImportColumnNumber : eImportColumnInteger;
        }
    }
}

void Deduction::AddDefaultColumns()
{
    Append(eImportColumnAnimalId, eImportColumnText, QStringLiteral("ID"));
    Append(eImportColumnSireId, eImportColumnText, words.sire);
    Append(eImportColumnDamId, eImportColumnText, words.dam);
    Append(eImportColumnSex, eImportColumnText, words.sex);
    Append(eImportColumnDateOfBirth, eImportColumnDate, words.dateOfBirth);
}

void Deduction::Run()
{
    spec.Reset();

    bool idSeen = false, nameSeen = false;
    for (const QString& field : header) {
        const QString t = field.trimmed().toUpper();
        idSeen = idSeen || IsIdWord(t, words);
        nameSeen = nameSeen || IsNameHeader(t, words);
    }
    // With only a name heading, that column serves as the identifier column.
    separateName = idSeen && nameSeen;
    if (idSeen || nameSeen) {
        HeaderPath();
        ChooseDatePatternOfDateColumns();
    } else {
        DataPath();
    }
    spec.dateFormat = datePattern;

    RefineIdentifierTypes();
    RefineUserFieldTypes();
    if (spec.columns.isEmpty())
        AddDefaultColumns();
}

} // namespace

void DeduceImportColumns(ImportColumnSpec& spec, const QStringList& headerFields, const QList<QStringList>& sampleRows,
                         const QString& datePattern)
{
    Deduction(spec, headerFields, sampleRows, datePattern).Run();
}
