/*
 * Runs the column deduction on small sample files and compares the resulting column specification
 * with an expected text. A table supplies a terminology preset, raw lines and the expected text;
 * the test splits the lines into header labels and fields, deduces, writes the result out and
 * hands its columns to the validator. The deduction depends on the global terminology, so the
 * preset is installed before it starts. A second test skips the CSV step and passes fields
 * directly.
 */
#include "ImportColumnDeduction.h"
#include "ImportColumns.h"
#include "ImportColumnValidation.h"

#include "CmnAppSettings.h"
#include "CmnCsvFormat.h"
#include "Terminology.h"

#include <QtTest>

namespace {

// The optional parts nest: 12/03/2001, 01/2004 and 2004 fit, and a day cannot appear without its
// month.
const QString kPattern = QStringLiteral("[[dd/]mm/]yyyy");

const QString kSexWords = QStringLiteral("male:M,MALE;female:F,FEMALE");

// Builds the tail that follows the last column item, hence the leading semicolon. Options("NA")
// changes just the null identifier and gives ;cs:0;nullid:NA; followed by the default sex words
// and pattern.
QString Options(const QString& nullId = QString(), const QString& sexWords = kSexWords,
                const QString& datePattern = kPattern)
{
    return ";cs:0;nullid:" + nullId + ";" + sexWords + ";dateformat:" + datePattern;
}

} // namespace

// The deduction is fed as the import wizard feeds it: the file's first lines go through the CSV format
// deduction, its header labels and its data rows.
class TestImportColumnDeduction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deduce_data();
    void deduce();
    void deducesFromFieldsAlone();
};

void TestImportColumnDeduction::initTestCase()
{
    SetStartupEditableTermWords();
    CmnCreateAppSettings();
    CreateGlobalTerminology();
}

void TestImportColumnDeduction::cleanupTestCase()
{
    DestroyGlobalTerminology();
    CmnDeleteAppSettings();
}

// A column item in the expected text reads number:kind,type,label, counted from 1. Kinds 1 to 3
// are the animal, sire and dam identifiers, 4 sex, 5 date of birth, 6 to 8 names, 9 date of death,
// 10 Alive?, 11 Dead?, 12 a user field and 13 Ignore. Types 1 to 4 are text, date, integer and
// number. So 5:5,2,DOB is the fifth column, a date of birth of type date.
void TestImportColumnDeduction::deduce_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("spec");

    const int general = TerminologyGeneralPurpose;
    QTest::newRow("ID,Sire,Dam,Sex,DOB")
        << general << QStringList{"ID,Sire,Dam,Sex,DOB", "1,,,M,12/03/2001", "2,,,F,04/05/2002", "3,1,2,M,2004"}
        << "0;1:1,3,ID;2:2,3,Sire;3:3,3,Dam;4:4,1,Sex;5:5,2,DOB" + Options();
    // NA and na count as one token, which becomes the null identifier; with it set aside, 101 and
    // 102 remain and the parent columns stay integer.
    QTest::newRow("lower-case headings, NA parents, notes")
        << general
        << QStringList{"id\tsire\tdam\tsex\tdob\tnotes", "101\tNA\tNA\tm\t2001\tbought in 2003",
                       "102\tna\tNA\tf\t2002\t", "103\t101\t102\tf\t2005\tline 7 of the herdbook"}
        << "0;1:1,3,id;2:2,3,sire;3:3,3,dam;4:4,1,sex;5:5,2,dob;6:12,1,notes" + Options("NA");
    QTest::newRow("mother_id before father_id")
        << general << QStringList{"id,mother_id,father_id,colour", "AB1,,,red", "AB2,,,black", "AB3,AB2,AB1,red"}
        << "0;1:1,1,id;2:3,1,mother_id;3:2,1,father_id;4:12,1,colour" + Options();
    QTest::newRow("this program's own headings")
        << general
        << QStringList{"Animal ID,Sire ID,Dam ID,Sex,Date of Birth", "1042,,,M,12/03/2001", "1043,,,F,2002",
                       "1044,1042,1043,M,01/2004"}
        << "0;1:1,3,Animal ID;2:2,3,Sire ID;3:3,3,Dam ID;4:4,1,Sex;5:5,2,Date of Birth" + Options();
    QTest::newRow("NAME before ID")
        << general << QStringList{"NAME,ID,SIRE,DAM", "Rex,1,,", "Bella,2,,", "Max,3,1,2"}
        << "0;1:6,1,NAME;2:1,3,ID;3:2,3,SIRE;4:3,3,DAM" + Options();
    // The validator refuses Alive? and Dead? together, so the first of the two keeps its role and
    // ALIVE falls back to a text user field.
    QTest::newRow("ALIVE and DEAD")
        << general << QStringList{"ID,SIRE,DAM,DEAD,ALIVE", "1,,,N,Y", "2,,,Y,N"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:11,1,DEAD;5:12,1,ALIVE" + Options();
    QTest::newRow("two DOB columns")
        << general << QStringList{"ID,SIRE,DAM,DOB,DOB", "1,,,12/03/2001,12/03/2001", "2,,,2002,2002"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:5,2,DOB;5:12,1,DOB" + Options();
    // Identifiers from 1 go past 9 into numbers that the pattern could read as years.
    QTest::newRow("no header: integers, M/F, dates")
        << general
        << QStringList{"1,0,0,M,12/03/2001", "2,0,0,F,2001",     "9,0,0,F,04/2001",
                       "10,1,2,M,2003",      "11,1,2,F,05/2003", "12,10,11,M,06/06/2005"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX;5:5,2,DATE OF BIRTH" + Options();
    QTest::newRow("no header: NA parents stay parents")
        << general << QStringList{"1\tNA\tNA\tM", "2\tNA\tNA\tF", "3\t1\t2\tM"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX" + Options("NA");
    // User fields without a heading are numbered on their own, so columns 5 and 6 become User1 and
    // User2. The values 2.5, 3 and 2.75 make a number, 7, 8 and 9 an integer.
    QTest::newRow("no header: text identifiers, user fields")
        << general << QStringList{"A1,,,M,2.5,7", "A2,,,F,3,8", "A3,A1,A2,M,2.75,9"}
        << "0;1:1,1,ID;2:2,1,SIRE ID;3:3,1,DAM ID;4:4,1,SEX;5:12,4,User1;6:12,3,User2" + Options();
    // Integers are limited to 32 bits: 2147483647 and -2147483648 fit, but 2147483648 is one too
    // many and makes BIG text, as the long digits do for CHIP. EMPTY has no value that speaks
    // against integer.
    QTest::newRow("15-digit chip numbers in a user field")
        << general
        << QStringList{"ID,SIRE,DAM,CHIP,WEIGHT,LITTER,EMPTY,BIG", "1,,,985112001234567,12.5,3,,2147483647",
                       "2,,,985112001234568,13,4,,-2147483648", "3,1,2,,11.25,,,2147483648"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:12,1,CHIP;5:12,4,WEIGHT;6:12,3,LITTER;7:12,3,EMPTY;8:12,1,BIG"
               + Options();
    // As integers, 007 and 7 would be the same animal, though the third row names them as two
    // different parents. Text keeps them apart, and the parent columns take the same type as ID.
    QTest::newRow("007 and 7") << general << QStringList{"ID,SIRE,DAM", "007,,", "7,,", "8,007,7"}
                               << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options();
    QTest::newRow("plus sign") << general << QStringList{"ID,SIRE,DAM", "+7,,", "8,+7,"}
                               << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options();
    QTest::newRow("20-digit identifiers") << general
                                          << QStringList{"ID,SIRE,DAM", "12345678901234567890,,", "2,12345678901234567890,"}
                                          << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options();
    // No animal here is called 0, so among text identifiers 0 is recorded as the null identifier;
    // otherwise it would be an ordinary parent.
    QTest::newRow("0 parents with text identifiers")
        << general << QStringList{"ID,SIRE,DAM", "A1,0,0", "A2,0,0", "A3,A1,A2"}
        << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options("0");
    // With integer identifiers the same zeros need no token, and nullid stays empty. The next row
    // shows that -1 does have to be recorded.
    QTest::newRow("0 parents with integer identifiers")
        << general << QStringList{"ID,SIRE,DAM", "1,0,0", "2,0,0", "3,1,2"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM" + Options();
    QTest::newRow("-1 parents with integer identifiers")
        << general << QStringList{"ID,SIRE,DAM", "1,-1,-1", "2,-1,-1", "3,1,2"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM" + Options("-1");
    QTest::newRow("one token with 0 and integer identifiers")
        << general << QStringList{"ID,SIRE,DAM", "1,0,?", "2,?,0", "3,1,2"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM" + Options("?");
    // The specification has room for one null identifier. With NA, ? and - in use none is chosen,
    // the tokens stay values, and the columns have to be text.
    QTest::newRow("two tokens: no null identifier")
        << general << QStringList{"ID,SIRE,DAM", "1,NA,?", "2,-,NA", "3,1,2"}
        << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options();
    // The first animal is itself called -, so taking - as the null identifier would cut A1 and A2
    // off from that parent.
    QTest::newRow("a token that is an animal's identifier")
        << general << QStringList{"ID,SIRE,DAM", "-,,", "A1,-,-", "A2,A1,-"}
        << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM" + Options();
    QTest::newRow("a leading line of blanks")
        << general << QStringList{"   ", "ID,SIRE,DAM", "  ", "1,,", "2,,", "3,1,2"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM" + Options();
    QTest::newRow("registered names without a header")
        << general
        << QStringList{"Champion Rex,Old Sire,Old Dam,M", "Bella Star,Champion Rex,Lady Grey,F",
                       "Max Power,Champion Rex,Bella Star,M"}
        << "0;1:1,1,ID;2:2,1,SIRE ID;3:3,1,DAM ID;4:4,1,SEX" + Options();
    // Without an ID column NAME serves as the animal identifier, which the validator requires. The
    // kind becomes 1 but the label stays NAME.
    QTest::newRow("SEX,NAME,SIRE,DAM")
        << general << QStringList{"SEX,NAME,SIRE,DAM", "M,1,,", "F,2,,", "M,3,1,2"}
        << "0;1:4,1,SEX;2:1,3,NAME;3:2,3,SIRE;4:3,3,DAM" + Options();
    QTest::newRow("ID,NAME,SIRE NAME,SIRE")
        << general << QStringList{"ID,NAME,SIRE NAME,SIRE,DAM", "A,Rex,,,", "B,Max,Rex,A,"}
        << "0;1:1,1,ID;2:6,1,NAME;3:7,1,SIRE NAME;4:2,1,SIRE;5:3,1,DAM" + Options();
    QTest::newRow("NAME,SIRE NAME,DAM NAME")
        << general << QStringList{"NAME,SIRE NAME,DAM NAME", "Rex,,", "Max,Rex,Bella"}
        << "0;1:1,1,NAME;2:2,1,SIRE NAME;3:3,1,DAM NAME" + Options();
    // Tag is not taken as an animal heading, so the identifier roles come from the values and get
    // supplied labels. Colour and Weight, as user fields, keep the file's labels.
    QTest::newRow("unrecognised header labels user fields")
        << general << QStringList{"Tag,Father,Mother,Colour,Weight", "A1,,,red,1.5", "A2,,,black,2", "A3,A1,A2,red,"}
        << "0;1:1,1,ID;2:2,1,SIRE ID;3:3,1,DAM ID;4:12,1,Colour;5:12,4,Weight" + Options();
    // A gap rules a column out as animal identifier, and columns 1 and 2 both have one, while
    // column 3 repeats M. The result is then a fixed list of five columns, although the file has
    // three.
    QTest::newRow("every candidate has an empty value: the five defaults")
        << general << QStringList{"1,,M", ",2,F", "3,,M"}
        << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM;4:4,1,SEX;5:5,2,DATE OF BIRTH" + Options();
    QTest::newRow("IGNORE and other headings")
        << general << QStringList{"KEY,FATHER,MOTHER,GENDER,BORN,DIED,LIVING,VOID,Remarks", "1,,,M,2001,2009,N,x,ok"}
        << "0;1:1,3,KEY;2:2,3,FATHER;3:3,3,MOTHER;4:4,1,GENDER;5:5,2,BORN;6:9,2,DIED;7:10,1,LIVING;8:13,1,VOID;"
           "9:12,1,Remarks" + Options();
    QTest::newRow("dog words: heading and sex letters")
        << int(TerminologyDogs) << QStringList{"DOG,SIRE,DAM,SEX", "1,,,D", "2,,,B", "3,1,2,BITCH"}
        << "0;1:1,3,DOG;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX" + Options(QString(), "male:M,MALE,DOG,D;female:F,FEMALE,BITCH,B");
    QTest::newRow("dog words: own headings")
        << int(TerminologyDogs) << QStringList{"Dog ID,Sire ID,Dam ID", "1,,", "2,,", "3,1,2"}
        << "0;1:1,3,Dog ID;2:2,3,Sire ID;3:3,3,Dam ID" + Options(QString(), "male:M,MALE,DOG,D;female:F,FEMALE,BITCH,B");
    // No heading helps here: column 4 is recognised as sex because the dog preset adds D and B to
    // the word lists.
    QTest::newRow("dog words: no header with sex letters")
        << int(TerminologyDogs) << QStringList{"1\t0\t0\tD", "2\t0\t0\tB", "3\t1\t2\tD"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX" + Options(QString(), "male:M,MALE,DOG,D;female:F,FEMALE,BITCH,B");
    // The Animals listing exported to CSV as it stands by default: the record number, the identifier, the sex,
    // the date of birth and the parents, then the computed columns, under quoted headings.
    const QString listing = "\"Rec#\",\"ID\",\"Sex\",\"DOB\",\"Sire\",\"Dam\",\"GN\",\"F\",\"#G Seen\",\"#G Full\","
                            "\"#A Seen\",\"#A Unique\",\"Comp.\",\"Age At First Offspring\",\"Age At Last Offspring\","
                            "\"Gen. Age\",\"Age Of Sire At Birth\",\"Age Of Dam At Birth\",\"#Offspring\","
                            "\"#Offspring Male\",\"#Offspring Female\",\"#Offspring Unk\",\"#Families\",\"#Litters\","
                            "\"#Full Sibs\",\"#Litter Sibs\",\"#Half Sibs\",\"#Pat. Sibs\",\"#Mat. Sibs\",\"#Sibs\"";
    // Rec# is ignored although its numbers are unique, so it does not compete with ID. The quotes
    // keep 1,223 in one field, but its comma makes the column text. Sire is empty throughout and
    // still integer, matching ID. Ages such as 2y make text, 0.25 a number, and columns without
    // values integer.
    QTest::newRow("this program's listing export")
        << general
        << QStringList{listing,
                       "\"1\",\"1001\",\"M\",\"03/02/2001\",\"\",\"\",\"1\",\"0.00\",\"\",\"\",\"\",\"\",\"0.00\",\"2y\","
                       "\"2y\",\"\",\"\",\"\",\"2\",\"1\",\"1\",\"\",\"1\",\"1\",\"\",\"\",\"\",\"\",\"\",\"\"",
                       "\"2\",\"1002\",\"F\",\"06/05/2001\",\"\",\"\",\"1\",\"0.00\",\"\",\"\",\"\",\"\",\"0.00\",\"1y\","
                       "\"1y\",\"\",\"\",\"\",\"3\",\"1\",\"1\",\"1\",\"2\",\"2\",\"\",\"\",\"\",\"\",\"\",\"\"",
                       "\"1,223\",\"5\",\"\",\"2004\",\"\",\"1002\",\"2\",\"0.25\",\"1\",\"\",\"1\",\"1\",\"0.50\",\"\","
                       "\"\",\"\",\"\",\"3y\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"2\",\"2\""}
        << "0;1:13,1,Rec#;2:1,3,ID;3:4,1,Sex;4:5,2,DOB;5:2,3,Sire;6:3,3,Dam;7:12,3,GN;8:12,4,F;9:12,3,#G Seen;"
           "10:12,3,#G Full;11:12,3,#A Seen;12:12,3,#A Unique;13:12,4,Comp.;14:12,1,Age At First Offspring;"
           "15:12,1,Age At Last Offspring;16:12,3,Gen. Age;17:12,3,Age Of Sire At Birth;18:12,1,Age Of Dam At Birth;"
           "19:12,3,#Offspring;20:12,3,#Offspring Male;21:12,3,#Offspring Female;22:12,3,#Offspring Unk;"
           "23:12,3,#Families;24:12,3,#Litters;25:12,3,#Full Sibs;26:12,3,#Litter Sibs;27:12,3,#Half Sibs;"
           "28:12,3,#Pat. Sibs;29:12,3,#Mat. Sibs;30:12,3,#Sibs"
               + Options();
    QTest::newRow("a listing export in people's words")
        << int(TerminologyPeople)
        << QStringList{"\"Rec#\",\"Seq#\",\"ID/Name\",\"Father\",\"Mother\"", "\"1\",\"2\",\"Ann\",\"\",\"\"",
                       "\"2\",\"1\",\"Bob\",\"\",\"\"", "\"1,223\",\"1,223\",\"Cy\",\"Bob\",\"Ann\""}
        << "0;1:13,1,Rec#;2:13,1,Seq#;3:1,1,ID/Name;4:2,1,Father;5:3,1,Mother" + Options();
    // Dates written another way than the given pattern's choose the pattern that reads them all.
    QTest::newRow("ISO dates under a heading")
        << general << QStringList{"ID,SIRE,DAM,SEX,DOB", "1,,,M,2001-02-10", "2,,,F,2001-03", "3,1,2,M,2004"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX;5:5,2,DOB" + Options(QString(), kSexWords, "yyyy[-mm[-dd]]");
    // NA under BORN neither stops the column from being a date nor becomes the null identifier, as
    // it is not in a parent column. The values 3.4.2010 and 05.2002 show that one digit is enough
    // and that the day may be missing.
    QTest::newRow("dotted dates of birth and death")
        << general << QStringList{"ID;SIRE;DAM;BORN;DIED", "1;;;10.02.2001;3.4.2010", "2;;;05.2002;", "3;1;2;NA;"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:5,2,BORN;5:9,2,DIED" + Options(QString(), kSexWords, "[[dd.]mm.]yyyy");
    // No single pattern reads both 2001-02-10 and 10.02.2001, so the one passed in is kept. The
    // heading is enough to make the column a date.
    QTest::newRow("two ways of writing keep the given pattern")
        << general << QStringList{"ID,SIRE,DAM,DOB", "1,,,2001-02-10", "2,,,10.02.2001"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:5,2,DOB" + Options();
    QTest::newRow("no header: year first with slashes")
        << general << QStringList{"1,0,0,M,2001/02/10", "2,0,0,F,2001/03", "3,1,2,M,2004/12/31"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX;5:5,2,DATE OF BIRTH"
               + Options(QString(), kSexWords, "yyyy[/mm[/dd]]");
    // 10-02-01 could be read from either end, but 31-12-99 read year first would have day 99. Day
    // first reads both, with two digits accepted for yyyy.
    QTest::newRow("no header: two-digit years with dashes stay day first")
        << general << QStringList{"1,0,0,M,10-02-01", "2,0,0,F,31-12-99"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:4,1,SEX;5:5,2,DATE OF BIRTH"
               + Options(QString(), kSexWords, "[[dd-]mm-]yyyy");
    // Dots read "12.50" as December 1950: beside dotted dates, decimals stay numbers.
    QTest::newRow("no header: dotted dates beside decimals")
        << general
        << QStringList{"1\t0\t0\t12.50\t10.02.2001", "2\t0\t0\t10.75\t11.03.2001", "3\t1\t2\t11.25\t12.04.2001"}
        << "0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:12,4,User1;5:5,2,DATE OF BIRTH"
               + Options(QString(), kSexWords, "[[dd.]mm.]yyyy");
    // 12-05 could pass for a month and a two-digit year. With no full date among the values the
    // column stays text, which keeps the codes as written.
    QTest::newRow("no header: codes with dashes are no months")
        << general << QStringList{"A1,,,M,12-05", "A2,,,F,01-07", "A3,A1,A2,M,03-11"}
        << "0;1:1,1,ID;2:2,1,SIRE ID;3:3,1,DAM ID;4:4,1,SEX;5:12,1,User1" + Options();
    QTest::newRow("no lines") << general << QStringList{}
                              << "0;1:1,1,ID;2:2,1,SIRE;3:3,1,DAM;4:4,1,SEX;5:5,2,DATE OF BIRTH" + Options();
}

// The terminology is installed first because heading words, sex words and supplied labels depend
// on it, and the global object keeps the previous row's words until it is replaced.
void TestImportColumnDeduction::deduce()
{
    QFETCH(int, preset);
    QFETCH(QStringList, lines);
    QFETCH(QString, spec);
    BioTerminologySettings words;
    words.ApplyPreset(preset);
    SetGlobalTerminology(words);

    CmnCsvFormat format;
    // The format has to be learned first: the header labels and data rows below are taken from the
    // same lines with what is found here.
    format.DeduceFromSampleLines(lines, QLatin1Char('#'));
    ImportColumnSpec deduced;
    // A stale value that must not survive: rows without a null token expect an empty nullid, so
    // the deduction has to clear the field itself.
    deduced.nullId = QStringLiteral("left over");
    DeduceImportColumns(deduced, format.HeaderLabels(lines), format.SplitDataRows(lines), kPattern);
    // The text form covers kinds, types, labels and options at once. A mismatch leaves the
    // function here, so the validation below is reached just for matching rows.
    QCOMPARE(WriteImportColumnSpec(deduced), spec);

    // A deduced spec leaves the Columns page without a complaint.
    QString message;
    QVERIFY2(ValidateImportColumns(deduced.columns, message), qPrintable(message));
}

// Calls the deduction without a CSV format or header. Fields missing from a short row count like
// empty ones, so {"2"} does not disturb the parents. With an empty pattern 12/03/2001 is not read
// as a date; column 4 becomes a text NAME and column 5 becomes User1.
void TestImportColumnDeduction::deducesFromFieldsAlone()
{
    SetGlobalTerminology(BioTerminologySettings());
    // Rows of different lengths; the column specification's date pattern is the one passed, even an empty one.
    const QList<QStringList> rows{{"1", "", ""}, {"2"}, {"3", "1", "2", "12/03/2001", "extra"}};
    ImportColumnSpec spec;
    DeduceImportColumns(spec, {}, rows, QString());
    QCOMPARE(WriteImportColumnSpec(spec), QStringLiteral("0;1:1,3,ID;2:2,3,SIRE;3:3,3,DAM;4:6,1,NAME;5:12,1,User1;"
                                                         "cs:0;nullid:;male:M,MALE;female:F,FEMALE;dateformat:"));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestImportColumnDeduction)
#include "tst_importcolumndeduction.moc"
