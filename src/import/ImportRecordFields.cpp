/*
 * Turns the fields of a data line into an individual's values and counts what could not be used.
 * Read goes through the columns that the build has places for, and each value that fails adds its
 * line number to a table of counters by column and problem. Readers of consecutive parts of a file
 * are joined with Append in file order, after which Report turns the counters into warnings. Read
 * also overwrites texts and dates that the reader keeps from line to line, so a reader serves one
 * thread at a time.
 */
#include "ImportRecordFields.h"

#include "ImportBuild.h"
#include "ImportColumns.h"
#include "ImportValueRules.h"

#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnCsvFormat.h"
#include "CmnTextUtils.h"

namespace {

// The words of a word list in upper case. An empty word would match every empty field, which says nothing.
QStringList UpperWords(const QString& text)
{
    // The field words are compared in upper case, so the list must be too: "m,,male" gives "M" and
    // "MALE".
    QStringList words = text.toUpper().split(QLatin1Char(','), Qt::KeepEmptyParts);
    words.removeAll(QString());
    return words;
}

bool IsOneOf(const QString& word, std::initializer_list<const char*> list)
{
    for (const char* item : list) {
        if (word == QLatin1String(item))
            return true;
    }
    return false;
}

} // namespace

// The build's column places must be settled before a reader is made, since the counters get their
// size from columnCount here and are not resized later.
CImportFieldReader::CImportFieldReader(CImportBuild& build)
    : build(build), dateParser(build.spec.dateFormat, eCmnCalendarGregorian), maleWords(UpperWords(build.spec.maleWords)), femaleWords(UpperWords(build.spec.femaleWords)),
      problems(build.places.columnCount * ProblemCount)
{
}

void CImportFieldReader::Read(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual,
                              QString& name)
{
    const CImportColumnPlaces& places = build.places;
    CRecordPropertyValues& values = individual.PropertyValues();
    const CRecordPropertyTable& table = *values.Table();
    for (const QPair<int, int>& userField : places.userFields) {
        // A line may end before this column; its value then stays as it was and is not counted as
        // a problem.
        if (userField.first >= fields.size())
            continue;
        const QStringView field = fields.at(userField.first);
        const ERecordPropertyType type = PropertyValueTypeAt(table, userField.second);
        // A text value keeps its own copy; others are only parsed, from a reused text. Most numbers are plain
        // decimals, read here as the value the full parser gives.
        double number = 0;
        if (type == PropertyTypeString) {
            SetPropertyFromString(values, userField.second, field.toString(), build.spec.dateFormat);
        } else if ((type == PropertyTypeFloat || type == PropertyTypeDouble)
                   && ReadImportPlainDecimal(field, &number)) {
            SetPropertyDouble(values, userField.second, number);
        } else {
            ImportAssignText(userFieldText, field);
            SetPropertyFromString(values, userField.second, userFieldText, build.spec.dateFormat);
        }
        // The setters report no failure themselves, so the state is looked at once here, after
        // whichever of the three ways set the value.
        if (GetPropertyState(values, userField.second) == PropertyStateError)
            AddProblem(userField.first, Unreadable, lineNumber);
    }
    // A place below 0 means that the file has no such column, and the individual is left
    // untouched.
    if (places.name >= 0)
        name = fields.value(places.name).toString();
    if (places.sex >= 0)
        ReadSex(fields, lineNumber, individual);
    if (places.dateOfBirth >= 0)
        individual.SetDateOfBirth(ReadDate(fields, places.dateOfBirth, lineNumber, lastBirth));
    if (places.dateOfDeath >= 0)
        individual.SetDateOfDeath(ReadDate(fields, places.dateOfDeath, lineNumber, lastDeath));
    if (places.status >= 0)
        ReadStatus(fields, lineNumber, individual);
}

bool CImportFieldReader::ReadWord(const CmnCsvFields& fields, int column, bool integer)
{
    const QStringView field = fields.value(column);
    if (!integer) {
        ImportAssignText(word, ImportUpperCase(field, upperCase));
        return true;
    }
    // Emptied before the returns below, as the word still holds the value of an earlier field,
    // which would otherwise pass for this one's.
    word.resize(0);
    if (field.trimmed().isEmpty())
        return true;
    qint32 value = 0;
    if (!ReadImportUserInteger(field.toString(), &value))
        return false;
    // Written back from the number, so that the word compared does not depend on how the field
    // spelled it.
    word = QString::number(value);
    return true;
}

void CImportFieldReader::ReadSex(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual)
{
    const int column = build.places.sex;
    if (!ReadWord(fields, column, build.places.integerSex)) {
        AddProblem(column, Unreadable, lineNumber);
    } else if (maleWords.contains(word)) {
        individual.AddFlags(IndividualMaleGiven);
    } else if (femaleWords.contains(word)) {
        individual.AddFlags(IndividualFemaleGiven);
    } else if (!word.isEmpty() && !(build.places.integerSex && word == QLatin1String("0"))) {
        // An Integer column's 0 stands for no value, as in every Integer column of the import.
        AddProblem(column, Unreadable, lineNumber);
    }
}

// Words such as "DEAD" mean the same under either heading and are tried before the yes or no,
// whose meaning turns with the heading. Unlike in ReadSex, an Integer column's 0 is not set aside
// as no value but goes through the same tests as other words.
void CImportFieldReader::ReadStatus(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual)
{
    const int column = build.places.status;
    if (!ReadWord(fields, column, build.places.integerStatus)) {
        AddProblem(column, Unreadable, lineNumber);
        return;
    }
    if (word.isEmpty())
        return;
    bool recognised = false;
    const bool yes = CmnParseBool(word, &recognised);
    bool alive = false;
    if (IsOneOf(word, {"ALIVE", "LIVING", "LIVE"})) {
        alive = true;
    } else if (IsOneOf(word, {"DEAD", "DIED"})) {
        alive = false;
    } else if (recognised) {
        // Yes in an "Alive?" column, no in a "Dead?" column.
        alive = yes == build.places.statusIsAlive;
    } else {
        AddProblem(column, Unreadable, lineNumber);
        return;
    }
    individual.AddFlags(alive ? IndividualAliveGiven : IndividualDeadGiven);
}

CCmnDate CImportFieldReader::ReadDate(const CmnCsvFields& fields, int column, qint32 lineNumber, CLastDate& last)
{
    const QStringView field = fields.value(column).trimmed();
    if (field.isEmpty())
        return CCmnDate();
    // The last date is kept as parsed, before the shift, and also when it was invalid: a repeated
    // bad date is not parsed again, yet is counted for each of its lines. Empty fields have
    // returned above, so the empty text of a new reader never matches here.
    if (field != QStringView(last.field)) {
        ImportAssignText(last.field, field);
        last.date = dateParser.Parse(field);
    }
    // A copy is shifted, not the kept date: with a shift of 10, a litter mate that reuses the date
    // moves by 10 days too, not by 20.
    CCmnDate date = last.date;
    if (!date.IsValid()) {
        AddProblem(column, Unreadable, lineNumber);
        return date;
    }
    if (build.dayShift != 0) {
        date.AddDays(build.dayShift);
        if (!date.IsValid())
            AddProblem(column, ShiftedOut, lineNumber);
    }
    return date;
}

void CImportFieldReader::Append(const CImportFieldReader& other, qint32 offset)
{
    for (int index = 0; index < problems.size(); ++index)
        problems[index].Append(other.problems.at(index), offset);
}

void CImportFieldReader::AddProblem(int column, EProblem problem, qint32 lineNumber)
{
    // With two problems per column, ShiftedOut of column 3 is at 3 * 2 + 1 = 7. Append, Describe
    // and Report rely on the same layout.
    problems[column * ProblemCount + problem].Add(lineNumber);
}

QString CImportFieldReader::Describe(int column, EProblem problem) const
{
    const CImportColumnPlaces& places = build.places;
    const CImportValueProblems& found = problems.at(column * ProblemCount + problem);
    // Only ReadDate counts this problem, so it concerns birth and death; dates in user fields are
    // not shifted.
    if (problem == ShiftedOut)
        return QStringLiteral("%1 moved out of the calendar by the day shift, left empty")
            .arg(found.CountText(QStringLiteral("date"), QStringLiteral("dates")));
    const QString values = found.CountText(QStringLiteral("value"), QStringLiteral("values"));
    // The special columns are told apart by place before the type is looked at: a Sex column of
    // type Integer would otherwise be reported as holding no integer, although its numbers may
    // just be in neither word list.
    if (column == places.sex)
        return QStringLiteral("%1 neither %2 (%3) nor %4 (%5), left unknown")
            .arg(values, TermWord(TermMale, TermWordLower), maleWords.join(QLatin1Char(',')),
                 TermWord(TermFemale, TermWordLower), femaleWords.join(QLatin1Char(',')));
    if (column == places.status)
        return QStringLiteral("%1 neither alive nor dead, left unknown").arg(values);
    if (column == places.dateOfBirth || column == places.dateOfDeath)
        return QStringLiteral("%1 not a date in the format %2, left empty").arg(values, build.spec.dateFormat);
    switch (build.spec.columns.at(column).type) {
    case eImportColumnInteger: return QStringLiteral("%1 not an integer, left empty").arg(values);
    case eImportColumnNumber: return QStringLiteral("%1 not a number, left empty").arg(values);
    case eImportColumnDate:
        return QStringLiteral("%1 not a date in the format %2, left empty").arg(values, build.spec.dateFormat);
    default: return QStringLiteral("%1 not readable, left empty").arg(values);
    }
}

// Leaves the counters as they are, so a second call would repeat the warnings; it belongs after
// the last Append. Columns are shown counted from 1.
void CImportFieldReader::Report(CImportMessages& messages) const
{
    for (int column = 0; column < build.places.columnCount; ++column) {
        const ImportColumn& spec = build.spec.columns.at(column);
        const QString label =
            spec.kind == eImportColumnUserField ? spec.label : ImportColumnKindText(spec.kind);
        for (int problem = 0; problem < ProblemCount; ++problem) {
            const CImportValueProblems& found = problems.at(column * ProblemCount + problem);
            if (found.Count() > 0)
                messages.AddSummary(QStringLiteral("Column %1 (%2): %3: %4")
                                        .arg(QString::number(column + 1), label, Describe(column, EProblem(problem)),
                                             found.LinesText()));
        }
    }
}
