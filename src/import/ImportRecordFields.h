#pragma once

#include "ImportMessages.h"

#include "CmnDate.h"
#include "CmnDatePatterns.h"

#include <QString>
#include <QStringList>
#include <QVector>

class CImportBuild;
class CmnCsvFields;
class CRecordIndividual;

// Fills an individual from the fields of its line: user fields, name, sex, dates of birth and death with the
// day shift, and the alive or dead flag. Parents, numbers and sequence numbers come later. A value that
// cannot be used is left empty and counted by column, so that the import names it in one warning per column
// and problem.
class CImportFieldReader
{
public:
    explicit CImportFieldReader(CImportBuild& build);

    // The individual's values must be bound to the individual property table; name receives the Name field.
    void Read(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual, QString& name);
    // Adds the problems of a reader of later lines, whose line numbers count from offset + 1.
    void Append(const CImportFieldReader& other, qint32 offset);
    // One warning line per column and problem, in column order.
    void Report(CImportMessages& messages) const;

private:
    enum EProblem { Unreadable, ShiftedOut, ProblemCount };

    // A Sex, "Alive?" or "Dead?" value as a word (into word): the field in upper case, or an Integer column's
    // value in decimal; empty for an empty field; false for an Integer field that holds no integer.
    bool ReadWord(const CmnCsvFields& fields, int column, bool integer);
    void ReadSex(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual);
    void ReadStatus(const CmnCsvFields& fields, qint32 lineNumber, CRecordIndividual& individual);
    // A date field and what it read as: litter mates follow one another with one date of birth.
    struct CLastDate
    {
        QString field;
        CCmnDate date;
    };
    // The date of a column moved by the day shift; empty when the field is empty or unusable.
    CCmnDate ReadDate(const CmnCsvFields& fields, int column, qint32 lineNumber, CLastDate& last);
    void AddProblem(int column, EProblem problem, qint32 lineNumber);
    QString Describe(int column, EProblem problem) const;

    CImportBuild& build;
    const CCmnDateParser dateParser;
    QStringList maleWords;
    QStringList femaleWords;
    CLastDate lastBirth;
    CLastDate lastDeath;
    // Texts reused from line to line, so that reading a line allocates only what its record keeps.
    QString word;
    QString upperCase;
    QString userFieldText;
    // By column, then problem.
    QVector<CImportValueProblems> problems;
};
