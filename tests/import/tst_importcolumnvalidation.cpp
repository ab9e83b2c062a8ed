/*
 * Checks the rules a column list must meet and the warnings about date columns. The validator
 * reports the first broken rule, so the message rows fix the order of the rules as well as their
 * wording. Compact kind/type strings are expanded into column lists, while the column names in the
 * messages come from the preset installed for the row. The warning table adds a date pattern and
 * sample rows; its result is a list, empty when there is nothing to report.
 */
#include "ImportColumns.h"
#include "ImportColumnValidation.h"

#include "Terminology.h"

#include <QtTest>

namespace {

// "kind/type" items separated by blanks, e.g. "1/1 2/1 3/1".
QVector<ImportColumn> Columns(const QString& text)
{
    QVector<ImportColumn> columns;
    // Skipping empty parts turns an empty string into an empty list, which the "empty list" row
    // relies on. A part that is not a number becomes 0 through toInt(), which is no valid kind or
    // type.
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ImportColumn column;
        column.kind = item.section(QLatin1Char('/'), 0, 0).toInt();
        column.type = item.section(QLatin1Char('/'), 1, 1).toInt();
        column.label = QStringLiteral("N/A");
        columns.append(column);
    }
    return columns;
}

} // namespace

class TestImportColumnValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void messages_data();
    void messages();
    void dateWarnings_data();
    void dateWarnings();
};

void TestImportColumnValidation::initTestCase()
{
    SetStartupEditableTermWords();
    CreateGlobalTerminology();
}

void TestImportColumnValidation::cleanupTestCase()
{
    DestroyGlobalTerminology();
}

// An empty message stands for an accepted list. To reach a later step a row must satisfy the
// earlier ones, hence the 1/1 2/1 3/1 at the start of many rows.
void TestImportColumnValidation::messages_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("message");

    const int general = TerminologyGeneralPurpose, people = TerminologyPeople, dogs = TerminologyDogs;
    // Accepted lists.
    QTest::newRow("three text identifiers") << general << "1/1 2/1 3/1" << "";
    // Kind 11 is left out, because Alive? and Dead? exclude each other. The list starts with the
    // dam: the order of the columns does not matter.
    QTest::newRow("every kind once, integer identifiers")
        << general << "3/3 1/3 2/3 4/3 5/2 6/1 7/1 8/1 9/2 10/3 12/4 13/2" << "";
    // User fields and ignored columns may repeat, and they are free of the type rules.
    QTest::newRow("two Ignore and three User Field columns") << general << "13/1 1/1 12/1 2/1 12/2 3/1 13/4 12/3"
                                                             << "";
    QTest::newRow("Dead? of type Text") << dogs << "1/1 2/1 3/1 11/1" << "";

    // Step 1, in the order Animal, Sire, Dam.
    QTest::newRow("empty list") << general << "" << "There is no 'Animal ID' ID column. This column is required.";
    QTest::newRow("no dam column") << general << "1/1 2/1 6/1"
                                   << "There is no 'Dam ID' ID column. This column is required.";
    QTest::newRow("no sire column, dog words") << dogs << "3/1 12/1 1/1"
                                               << "There is no 'Sire ID' ID column. This column is required.";
    QTest::newRow("no animal column, dog words") << dogs << "2/1 3/1"
                                                 << "There is no 'Dog ID' ID column. This column is required.";
    QTest::newRow("no father column, people words") << people << "1/1 3/1"
                                                    << "There is no 'Father ID' ID column. This column is required.";
    // Step 2, kinds in ascending order.
    QTest::newRow("two sex columns and two animal columns")
        << general << "4/1 1/1 2/1 3/1 4/1 1/1"
        << "The 'Animal ID' column appears more than once. You can only have one 'Animal ID' column.";
    // Kinds 9 and 11 are both doubled; the lower number is reported.
    QTest::newRow("two dates of death, dog words")
        << dogs << "1/1 2/1 3/1 9/2 9/2 11/1 11/1"
        << "The 'Date of Death' column appears more than once. You can only have one 'Date of Death' column.";
    QTest::newRow("two Dead? columns") << general << "1/1 2/1 3/1 11/1 11/1"
                                       << "The 'Dead?' column appears more than once. You can only have one 'Dead?' column.";
    // Steps 3 to 5.
    QTest::newRow("date identifiers") << dogs << "1/2 2/2 3/2" << "The Dog ID column data type must be string or integer";
    // Agreeing with one another is not enough: the shared type must also be text or integer.
    QTest::newRow("number identifiers") << general << "1/4 2/4 3/4"
                                        << "The Animal ID column data type must be string or integer";
    // Both parents differ in type from the animal; the sire is compared first.
    QTest::newRow("sire differs") << general << "1/1 2/3 3/3" << "The Animal ID and Sire ID columns must both be string or integer";
    QTest::newRow("dam differs, dog words") << dogs << "1/3 2/3 3/1"
                                            << "The Dog ID and Dam ID columns must both be string or integer";
    QTest::newRow("mother differs, people words") << people << "1/3 2/3 3/1"
                                                  << "The Person ID and Mother ID columns must both be string or integer";
    // Steps 6 to 10.
    QTest::newRow("integer name") << general << "1/1 2/1 3/1 6/3" << "The Name column must be string type";
    // The Name column is missing as well, but the type is tested before that.
    QTest::newRow("integer sire name before missing name")
        << general << "1/1 2/1 3/1 7/3" << "The Sire Name column must be string type";
    QTest::newRow("sire name without name") << general << "1/1 2/1 3/1 7/1"
                                            << "If the Sire Name column is included, the Name column must also be present";
    QTest::newRow("date dam name") << dogs << "1/1 2/1 3/1 6/1 8/2" << "The Dam Name column must be string type";
    QTest::newRow("mother name without name, people words")
        << people << "1/1 2/1 3/1 8/1" << "If the Mother Name column is included, the Name column must also be present";
    // Steps 11 to 15.
    QTest::newRow("text date of birth") << general << "1/1 2/1 3/1 5/1" << "The Date of Birth column must be date type";
    // The correct date of birth lets the check go on to the date of death.
    QTest::newRow("integer date of death") << dogs << "1/1 2/1 3/1 5/2 9/3" << "The Date of Death column must be date type";
    QTest::newRow("date Alive?") << general << "1/1 2/1 3/1 10/2" << "The Alive? column must be string or integer type";
    QTest::newRow("number Dead?") << general << "1/1 2/1 3/1 11/4" << "The Dead? column must be string or integer type";
    // Text and integer are both acceptable types here, so the check gets as far as the last rule.
    QTest::newRow("Alive? and Dead?") << dogs << "1/1 2/1 3/1 11/1 10/3" << "You cannot have both Alive? and Dead? columns";
}

void TestImportColumnValidation::messages()
{
    QFETCH(int, preset);
    QFETCH(QString, columns);
    QFETCH(QString, message);
    BioTerminologySettings words;
    words.ApplyPreset(preset);
    SetGlobalTerminology(words);

    // A valid list must clear the message, not leave it alone: rows that expect an empty text
    // would fail on this start value.
    QString result = QStringLiteral("not set");
    QCOMPARE(ValidateImportColumns(Columns(columns), result), message.isEmpty());
    QCOMPARE(result, message);
}

// Empty values are not counted as sampled, and the wording follows the number that fail: "2 of 2
// ... are not dates" but "1 of 3 ... is not a date".
void TestImportColumnValidation::dateWarnings_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("warnings");

    const QString dayFirst = QStringLiteral("[[dd/]mm/]yyyy");
    // Looked up rather than spelled out, so the expected warnings follow the words in force. The
    // terminology exists by now, as initTestCase runs before the _data functions.
    const QString born = ImportColumnKindText(eImportColumnDateOfBirth);
    // The blanks around 2001-03 do not count against it, and the empty third value is left out,
    // which makes a sample of two.
    const QList<QStringList> iso{{"1", "2001-02-10", "x"}, {"2", " 2001-03 ", ""}, {"3", "", "y"}};
    QTest::newRow("every value reads") << "1/1 5/2 12/1" << "yyyy[-mm[-dd]]" << iso << QStringList{};
    QTest::newRow("none reads") << "1/1 5/2 12/1" << dayFirst << iso
                                << QStringList{"Column 2 (" + born + "): 2 of 2 sampled values (the first "
                                               "\"2001-02-10\") are not dates in the format [[dd/]mm/]yyyy and would "
                                               "be left empty."};
    // The second row ends before column 3, which is permitted. NA counts as a sampled value and as
    // a failure, and the text column is not examined.
    QTest::newRow("one fails, and a text column is no date column")
        << "1/1 5/2 12/1" << dayFirst << QList<QStringList>{{"1", "10/02/2001", "x"}, {"2", "NA"}, {"3", "2004"}}
        << QStringList{"Column 2 (" + born + "): 1 of 3 sampled values (\"NA\") is not a date in the format "
                       "[[dd/]mm/]yyyy and would be left empty."};
    // The column's type, not its kind, selects it for the check. The 100 digits are cut to the
    // first 40, followed by three dots.
    QTest::newRow("a user field of dates, a long value shown in part")
        << "1/1 12/2" << dayFirst << QList<QStringList>{{"1", QString(100, QLatin1Char('9'))}}
        << QStringList{"Column 2 (N/A): 1 of 1 sampled values (\"" + QString(40, QLatin1Char('9'))
                       + "...\") is not a date in the format [[dd/]mm/]yyyy and would be left empty."};
    QTest::newRow("no rows") << "1/1 5/2" << dayFirst << QList<QStringList>{} << QStringList{};
}

void TestImportColumnValidation::dateWarnings()
{
    QFETCH(QString, columns);
    QFETCH(QString, pattern);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, warnings);

    QCOMPARE(ImportDateColumnWarnings(Columns(columns), pattern, rows), warnings);
}

QTEST_GUILESS_MAIN(TestImportColumnValidation)
#include "tst_importcolumnvalidation.moc"
