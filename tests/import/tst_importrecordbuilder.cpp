// Imports of text files into record sets: columns, identifiers, fields, parents, warnings, progress and
// cancelling.

#include "ImportTestFixture.h"

// Runs small files written out in the code, and larger generated herdbooks, through the import and
// compares three things: the result text (empty on success), the rows of the record set and the
// warnings. Most tests are pairs in which a _data function lists the cases and the test of the
// same name fetches them by column name. The import asks about parent cycles through a message
// box, so tests that expect one set a responder first, and cleanup() drops it after each test.
// Inconsistency checks what the rows don't show.
class TestImportRecordBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpImportTests(); }
    void cleanupTestCase() { TearDownImportTests(); }
    // The responder in selfParenting holds references to local variables of that test, so it must
    // not outlive it.
    void cleanup() { CmnSetMessageBoxResponder(nullptr); }
    void importsFile_data();
    void importsFile();
    void columnChecks_data();
    void columnChecks();
    void integerIdentifierThatIsNot_data();
    void integerIdentifierThatIsNot();
    void userFields();
    void numberFieldsReadAsTheirText();
    void selfParenting_data();
    void selfParenting();
    void cycleQuestionIsEscapedAndShort();
    void warningsAreCapped();
    void nothingToImport_data();
    void nothingToImport();
    void shuffledFileGivesSamePedigree();
    void progressDialogGivesSameResult();
    void unknownParentWords_data();
    void unknownParentWords();
    void wideTextWithoutMark_data();
    void wideTextWithoutMark();
    void leavesInbreedingWorkedOutAhead_data();
    void leavesInbreedingWorkedOutAhead();
    void cancelInEachPhase_data();
    void cancelInEachPhase();
};

void TestImportRecordBuilder::importsFile_data()
{
    // Each row streams its values in the order in which the columns are added here. QFETCH finds
    // them by name and type, so a column renamed or retyped here must be changed in importsFile
    // too.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("encoding");
    // Days added to each date read. The row with a shift of 3 turns 28/06/2011 into 01/07/2011.
    QTest::addColumn<int>("dayShift");
    // A row reads identifier, sire, dam, flags and then any name (n=), birth (b=) and death (d=),
    // with "-" for no parent. The flags add up: 1 male, 2 female, 10 a parent added without a line
    // of its own, 20 dead, 80 alive. A living male is thus 81 and a dead female 22.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");

    // The mark must not become part of the first heading. Inside quotes a comma belongs to the
    // name and a doubled quote stands for one, so "Bell ""Lady""" is read as Bell "Lady".
    QTest::newRow("UTF-8 with BOM and CRLF, quoted names with commas")
        << QByteArray("\xEF\xBB\xBFID,Sire,Dam,Sex,Name\r\nA1,,,M,\"Smith, Rex\"\r\nB2,,,F,\"Bell \"\"Lady\"\"\"\r\n"
                      "C3,A1,B2,F,Clover\r\n")
        << Spec(kTextIds + ";4:4,1,Sex;5:6,1,Name") << kComma << "UTF-8,CRLF,1" << 0
        << QStringList{"A1 - - 1 n=Smith, Rex", "B2 - - 2 n=Bell \"Lady\"", "C3 A1 B2 2 n=Clover"} << QStringList();
    QTest::newRow("TAB in windows-1252")
        << QByteArray("ID\tSire\tDam\tName\n1\t\t\tM\xfcller\n2\t1\t\tSchmidt\n") << Spec(kIntIds + ";4:6,1,Name")
        << "none,1,tab,#,1,1" << "windows-1252,LF,1" << 0
        << QStringList{"1 - - 0 n=M\u00fcller", "2 1 - 0 n=Schmidt"} << QStringList();
    // The null ID is compared without regard to case: both parents of X and the dam "na" of Y are
    // counted together, under the spelling NA.
    QTest::newRow("NA parents in any case") << QByteArray("ID,Sire,Dam\nX,NA,NA\nY,X,na\n") << Spec(kTextIds, "NA")
                                            << kComma << kUtf8 << 0 << QStringList{"X - - 0", "Y X - 0"}
                                            << QStringList{"3 parents written as \"NA\" left unknown"};
    // 0 and empty are no parent while the null ID is empty; -1 is then an identifier like any other.
    QTest::newRow("integer identifiers, empty null ID")
        << QByteArray("ID,Sire,Dam\n1,0,\n2,1,0\n3,-1,\n") << Spec(kIntIds) << kComma << kUtf8 << 0
        << QStringList{"-1 - - 10", "1 - - 0", "2 1 - 0", "3 -1 - 0"} << QStringList();
    // With null ID -1 an empty parent is still no parent, and never one founder "0" of every animal.
    QTest::newRow("integer identifiers, null ID -1")
        << QByteArray("ID,Sire,Dam\n1,-1,\n2,1,-1\n3,0,\n") << Spec(kIntIds, "-1") << kComma << kUtf8 << 0
        << QStringList{"0 - - 10", "1 - - 0", "2 1 - 0", "3 0 - 0"}
        << QStringList{"2 parents written as \"-1\" left unknown"};
    // The dam 0 of animal 2 is no parent either, but it is dropped by its value and not counted,
    // so the warning says 2 and not 3.
    QTest::newRow("integer identifiers, null ID NA")
        << QByteArray("ID,Sire,Dam\n1,NA,na\n2,1,0\n") << Spec(kIntIds, "NA") << kComma << kUtf8 << 0
        << QStringList{"1 - - 0", "2 1 - 0"} << QStringList{"2 parents written as \"NA\" left unknown"};
    // The widest range of identifiers: its width does not fit a signed integer.
    QTest::newRow("integer identifiers at both ends of 64 bits")
        << QByteArray("ID,Sire,Dam\n9223372036854775807,-9223372036854775808,\n-9223372036854775808,,\n")
        << Spec(kIntIds) << kComma << kUtf8 << 0
        << QStringList{"-9223372036854775808 - - 0", "9223372036854775807 -9223372036854775808 - 0"} << QStringList();
    // C comes before its sire, and B is known only as its dam. B is added as a founder with flag
    // 10, and both parents get their records before C.
    QTest::newRow("parents after offspring, a parent with no line")
        << QByteArray("ID,Sire,Dam\nC,A,B\nA,,\n") << Spec(kTextIds) << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B - - 10", "C A B 0"} << QStringList();
    // Identifier 1 sorts first, yet its record comes last, because parents are numbered before
    // their offspring.
    QTest::newRow("lines in the order child, sire, dam")
        << QByteArray("ID,Sire,Dam\n1,2,3\n2,,\n3,,\n") << Spec(kIntIds) << kComma << kUtf8 << 0
        << QStringList{"2 - - 0", "3 - - 0", "1 2 3 0"} << QStringList();
    // When names are imported, an added parent gets its identifier in parentheses as its name, so
    // that 3 becomes "(3)".
    QTest::newRow("added parents named after their identifiers")
        << QByteArray("ID,Sire,Dam,Name\n7,3,4,Seven\n") << Spec(kIntIds + ";4:6,1,Name") << kComma << kUtf8 << 0
        << QStringList{"3 - - 10 n=(3)", "4 - - 10 n=(4)", "7 3 4 0 n=Seven"} << QStringList();
    QTest::newRow("text identifiers: duplicate, missing and differing in case")
        << QByteArray("ID,Sire,Dam\nab1,,\nAB1,,\n,ab1,\nC,AB1,\nc,,\n") << Spec(kTextIds) << kComma << kUtf8 << 0
        << QStringList{"AB1 - - 0", "C AB1 - 0"}
        << QStringList{"Line 3, animal with duplicate ID (AB1), ignored", "Line 4, animal with no ID, ignored",
                       "Line 6, animal with duplicate ID (C), ignored"};
    // With case sensitivity the two spellings are two animals, and one may be the sire of the
    // other.
    QTest::newRow("case-sensitive identifiers")
        << QByteArray("ID,Sire,Dam\nab1,,\nAB1,ab1,\n") << Spec(kTextIds, QString(), true) << kComma << kUtf8 << 0
        << QStringList{"ab1 - - 0", "AB1 ab1 - 0"} << QStringList();
    QTest::newRow("integer identifiers: missing lines first, then duplicates")
        << QByteArray("ID,Sire,Dam\n5,,\n5,9,\n,,\n7,5,\n") << Spec(kIntIds) << kComma << kUtf8 << 0
        << QStringList{"5 - - 0", "7 5 - 0"}
        << QStringList{"Line 4, animal with no ID, ignored", "Line 3, animal with duplicate ID (5), ignored"};
    // Sex words match in any case, and the blank before the M of animal E is stripped by this
    // format. The shift of 3 days carries over month and year ends: 31/12/2011 becomes 03/01/2012.
    // Empty fields, as in line D, are left unknown without a warning, while an unreadable one is
    // counted.
    QTest::newRow("sexes, dates with the day shift, living flags")
        << QByteArray("ID,Sire,Dam,Sex,Born,Died,Alive\n"
                      "A,,,m,28/06/2011,,Living\n"
                      "B,,,F,31/12/2011,05/01/2012,no\n"
                      "C,A,B,X,31/13/2012,,maybe\n"
                      "D,A,B,,,,\n"
                      "E,A,B, M,,,yes\n")
        << Spec(kTextIds + ";4:4,1,Sex;5:5,2,Born;6:9,2,Died;7:10,1,Alive") << kComma << kUtf8 << 3
        << QStringList{"A - - 81 b=01/07/2011", "B - - 22 b=03/01/2012 d=08/01/2012", "C A B 0", "D A B 0",
                       "E A B 81"}
        << QStringList{"Column 4 (Sex): 1 value neither male (M,MALE) nor female (F,FEMALE), left unknown: line 4",
                       "Column 5 (Date of Birth): 1 value not a date in the format [[dd/]mm/]yyyy, left empty: line 4",
                       "Column 7 (Alive?): 1 value neither alive nor dead, left unknown: line 4"};
    // An empty word would make every empty sex field male.
    QTest::newRow("empty entries in the sex words")
        << QByteArray("ID,Sire,Dam,Sex\nA,,,\nB,,,male\nC,,,F\n")
        << "0;" + kTextIds + ";4:4,1,Sex;cs:0;nullid:;male:M,,MALE;female:;dateformat:yyyy" << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B - - 1", "C - - 0"}
        << QStringList{"Column 4 (Sex): 1 value neither male (M,MALE) nor female (), left unknown: line 4"};
    // The warning counts values and not distinct texts: the same bad date on two lines gives 2
    // values and both line numbers. The good date that C and D share must reach both of them.
    QTest::newRow("one unreadable date on several lines")
        << QByteArray("ID,Sire,Dam,Born\nA,,,31/13/2001\nB,,,31/13/2001\nC,,,1/2/2001\nD,,,1/2/2001\n")
        << Spec(kTextIds + ";4:5,2,Born") << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B - - 0", "C - - 0 b=01/02/2001", "D - - 0 b=01/02/2001"}
        << QStringList{"Column 4 (Date of Birth): 2 values not a date in the format [[dd/]mm/]yyyy, left empty: "
                       "lines 2, 3"};
    // A day that its month does not have is no date: never the first days of the next month.
    QTest::newRow("impossible dates")
        << QByteArray("ID,Sire,Dam,Born\nA,,,31/02/2001\nB,,,29/02/1900\nC,,,31/04/2003\nD,,,29/02/2000\n"
                      "E,,,30/04/2003\n")
        << Spec(kTextIds + ";4:5,2,Born") << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B - - 0", "C - - 0", "D - - 0 b=29/02/2000", "E - - 0 b=30/04/2003"}
        << QStringList{"Column 4 (Date of Birth): 3 values not a date in the format [[dd/]mm/]yyyy, left empty: "
                       "lines 2, 3, 4"};
    // 2020 is a leap year, so 29 February is a date and 31 February is not. The format in the
    // warning is the one given in the specification.
    QTest::newRow("impossible dates, year first")
        << QByteArray("ID,Sire,Dam,Born\nA,,,2020/02/31\nB,,,2020/02/29\n")
        << "0;" + kTextIds + ";4:5,2,Born;cs:0;nullid:;male:M;female:F;dateformat:yyyy/mm/dd" << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B - - 0 b=29/02/2020"}
        << QStringList{"Column 4 (Date of Birth): 1 value not a date in the format yyyy/mm/dd, left empty: line 2"};
    // Spaces are kept when the format does not strip them: " M" is no sex word then.
    QTest::newRow("sex words without stripping spaces")
        << QByteArray("ID,Sire,Dam,Sex\nA,,, M\nB,,,\n") << Spec(kTextIds + ";4:4,1,Sex") << "\",0,comma,#,1,0"
        << kUtf8 << 0 << QStringList{"A - - 0", "B - - 0"}
        << QStringList{"Column 4 (Sex): 1 value neither male (M,MALE) nor female (F,FEMALE), left unknown: line 2"};
    QTest::newRow("Integer sex and Dead? columns")
        << QByteArray("ID,Sire,Dam,Sex,Dead\n1,,,1,1\n2,,,2,0\n3,,,0,\n4,,,x,2\n")
        << "0;" + kIntIds + ";4:4,3,Sex;5:11,3,Dead;cs:0;nullid:;male:1;female:2;dateformat:yyyy" << kComma << kUtf8
        << 0 << QStringList{"1 - - 21", "2 - - 82", "3 - - 0", "4 - - 0"}
        << QStringList{"Column 4 (Sex): 1 value neither male (1) nor female (2), left unknown: line 5",
                       "Column 5 (Dead?): 1 value neither alive nor dead, left unknown: line 5"};
    QTest::newRow("stated sex contradicted by parenthood")
        << QByteArray("ID,Sire,Dam,Sex\nS,,,F\nD,,,M\nK,S,D,M\nL,S,D,F\n") << Spec(kTextIds + ";4:4,1,Sex") << kComma
        << kUtf8 << 0 << QStringList{"D - - 1", "S - - 2", "K S D 1", "L S D 2"}
        << QStringList{"Line 2, animal S is given as female but is the sire of line 4",
                       "Line 3, animal D is given as male but is the dam of line 4"};
    // A parent with an empty name is called by its identifier in the warning, and its row shows no
    // name.
    QTest::newRow("stated sex contradicted, the parent without a name")
        << QByteArray("ID,Sire,Dam,Sex,Name\nS,,,F,\nK,S,,M,Kit\n") << Spec(kTextIds + ";4:4,1,Sex;5:6,1,Name")
        << kComma << kUtf8 << 0 << QStringList{"S - - 2", "K S - 1 n=Kit"}
        << QStringList{"Line 2, animal S is given as female but is the sire of line 3"};
    // This format has no quote character, so the comma in "Rex, the Great" starts a fifth field,
    // which is dropped. The number of columns comes from the header, and "C,," has only three of
    // the four fields.
    QTest::newRow("lines with more and fewer fields")
        << QByteArray("ID,Sire,Dam,Name\nA,,,Rex, the Great\nB,,,Bo,x\nC,,\n") << Spec(kTextIds + ";4:6,1,Name")
        << "none,1,comma,#,1,1" << kUtf8 << 0 << QStringList{"A - - 0 n=Rex", "B - - 0 n=Bo", "C - - 0"}
        << QStringList{"2 lines have more fields than the 4 columns, the extra fields ignored: lines 2, 3",
                       "1 line has fewer fields than the 4 columns, the missing fields left empty: line 4"};
    // Lines without data may come before the header, which is then the first line with data. The
    // last line has no line end and is still read, with A as the sire of B.
    QTest::newRow("comment and empty lines before the header, no line end at the end")
        << QByteArray("# herdbook\n\n   \nID,Sire,Dam\nA,,\nB,A,") << Spec(kTextIds) << kComma << kUtf8 << 0
        << QStringList{"A - - 0", "B A - 0"} << QStringList();
    // With both, the "Alive?" column is read and the "Dead?" column is not even checked.
    QTest::newRow("Alive? wins over Dead?")
        << QByteArray("ID,Sire,Dam,Alive,Dead\nA,,,yes,x\nB,,,N/A,\n")
        << Spec(kTextIds + ";4:10,1,Alive;5:11,2,Dead") << kComma << kUtf8 << 0 << QStringList{"A - - 80", "B - - 0"}
        << QStringList{"Column 4 (Alive?): 1 value neither alive nor dead, left unknown: line 3"};
}

void TestImportRecordBuilder::importsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, spec);
    QFETCH(QString, format);
    QFETCH(QString, encoding);
    QFETCH(int, dayShift);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    CRecordSet set;
    const ImportRun run = Import(set, file, spec, format, encoding, dayShift);
    // The result is compared first, so that an import that fails shows its error text and not a
    // difference between rows.
    QCOMPARE(run.result, QString());
    QCOMPARE(run.rows, rows);
    QCOMPARE(run.messages, messages);
    // The rows are a summary of the records, so the record set is also checked for faults that
    // they would not show.
    const QString why = Inconsistency(set);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

// A column is written as its number, a colon, then kind, data type and label. The cases show the
// kinds 1 identifier, 2 sire, 3 dam, 4 sex, 5 birth, 6 name, 9 death, 10 Alive? and 11 Dead?, and
// the types 1 text, 2 date, 3 integer and 4 number.
void TestImportRecordBuilder::columnChecks_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("result");
    const QString ok;
    // Only a sire and a dam column are given. This and the next two rows leave out one of the
    // three required columns each.
    QTest::newRow("no ID column") << "1:2,1,S;2:3,1,D" << kUtf8 << "No ID column";
    QTest::newRow("no sire ID column") << "1:1,1,I;2:3,1,D" << kUtf8 << "No sire ID column";
    QTest::newRow("no dam ID column") << "1:1,1,I;2:2,1,S" << kUtf8 << "No dam ID column";
    QTest::newRow("ID column of dates") << "1:1,2,I;2:2,2,S;3:3,2,D" << kUtf8
                                        << "ID column data type must be string or integer";
    // Parents are looked up among the identifiers, so the three identifier columns must have one
    // type. Here the sire column alone differs.
    QTest::newRow("integer IDs, text sire IDs") << "1:1,3,I;2:2,1,S;3:3,3,D" << kUtf8
                                                << "ID columns must be of same data type";
    QTest::newRow("name of integers") << kTextIds + ";4:6,3,N" << kUtf8 << "Name column must be string type";
    QTest::newRow("sex of dates") << kTextIds + ";4:4,2,X" << kUtf8 << "Sex column must be string or integer type";
    QTest::newRow("date of birth as text") << kTextIds + ";4:5,1,B" << kUtf8
                                           << "Date of birth column must be date type";
    QTest::newRow("date of death as text") << kTextIds + ";4:9,1,B" << kUtf8
                                           << "Date of death column must be date type";
    QTest::newRow("Alive? of numbers") << kTextIds + ";4:10,4,A" << kUtf8
                                       << "'Alive' column must be string or integer type";
    QTest::newRow("Dead? of dates") << kTextIds + ";4:11,2,A" << kUtf8 << "'Dead' column must be string or integer type";
    // The same column of dates that the row before rejects passes here, because Dead? is not read
    // when there is an Alive? column.
    QTest::newRow("Dead? of dates beside Alive?") << kTextIds + ";4:10,1,A;5:11,2,D" << kUtf8 << ok;
    QTest::newRow("Integer sex and Alive?") << kTextIds + ";4:4,3,X;5:10,3,A" << kUtf8 << ok;
    // The message names the kind of column and not the labels X and Y, which differ.
    QTest::newRow("a kind twice") << kTextIds + ";4:4,1,X;5:4,1,Y" << kUtf8
                                  << "The 'Sex' column appears more than once. You can only have one 'Sex' column.";
    // This specification also lacks the identifier column, so the result shows which of the two
    // checks comes first.
    QTest::newRow("unknown codec, checked first") << "1:2,1,S" << "NOPE,LF,1" << "unknown/invalid codec 'NOPE'";
}

void TestImportRecordBuilder::columnChecks()
{
    QFETCH(QString, columns);
    QFETCH(QString, encoding);
    QFETCH(QString, result);
    // The file has five columns, enough for each specification above, and values that the accepted
    // ones can read. The result therefore depends on the specification and the encoding alone.
    const ImportRun run = Import("ID,Sire,Dam,X,Y\nA,,,1,1\n", Spec(columns), kComma, encoding);
    QCOMPARE(run.result, result);
}

void TestImportRecordBuilder::integerIdentifierThatIsNot_data()
{
    QTest::addColumn<QString>("field");
    // Index into the fields of the last line: 0 the identifier, 1 the sire, 2 the dam.
    QTest::addColumn<int>("column");
    QTest::newRow("12A as an identifier") << "12A" << 0;
    QTest::newRow("12A as a dam") << "12A" << 2;
    // The largest signed 64-bit integer is 9223372036854775807, so this number of twenty digits
    // must be refused and not wrapped round to another identifier.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << 1;
    // In a parent column a word for an unknown parent is no parent, counted in the messages; as an animal's
    // own identifier it is an error.
    QTest::newRow("NA as an identifier") << "NA" << 0;
    QTest::newRow("unknown as an identifier") << "unknown" << 0;
}

// An identifier that is no integer ends the import with its line, whatever comes before it: dropping it or
// reading it as 0 would lose a line or a parent unseen.
void TestImportRecordBuilder::integerIdentifierThatIsNot()
{
    QFETCH(QString, field);
    QFETCH(int, column);
    QByteArray file = "ID,Sire,Dam\n";
    for (int i = 1; i < 4999; ++i)
        file += QByteArray::number(i) + (i > 1 ? ",1,\n" : ",,\n");
    QStringList last{"5000", "1", ""};
    // Only this field is replaced. The others stay valid, so the error can come from no other
    // place.
    last[column] = field;
    file += last.join(',').toUtf8() + '\n';
    const ImportRun run = Import(file, Spec(kIntIds));
    QCOMPARE(run.result, QStringLiteral("Line 5000: '%1' is not an integer identifier. Import the ID columns as Text.")
                             .arg(field));
}

// The first 256 user fields become individual properties with their labels; the others are named in a
// warning. A value that does not convert is kept in the error state and named too.
void TestImportRecordBuilder::userFields()
{
    // More columns than the stored text form holds: the wizard hands such a specification over as it is.
    ImportColumnSpec spec;
    // The stored form supplies the three identifier columns and Weight. The loop below appends the
    // other columns to the specification directly.
    QVERIFY(ReadImportColumnSpec(spec, Spec(kIntIds + ";4:12,4,Weight")));
    QStringList header{"ID", "Sire", "Dam", "Weight"}, line{"1", "", "", "heavy"};
    // U2 to U300 are 299 fields, with Weight 300 user fields and 303 columns in all.
    // Specification, header and line must grow together, since the fields are matched by position.
    for (int i = 2; i <= 300; ++i) {
        spec.columns.append(ImportColumn{eImportColumnUserField, eImportColumnInteger, QStringLiteral("U%1").arg(i)});
        header.append(QStringLiteral("U%1").arg(i));
        line.append(QString::number(i));
    }
    CRecordSet set;
    // The second line stops after Weight, so each later field of animal 2 is missing.
    const ImportRun run =
        Import(set, (header.join(',') + '\n' + line.join(',') + '\n' + "2,1,,5.5\n").toUtf8(), spec);
    QCOMPARE(run.result, QString());
    QCOMPARE(run.messages,
             QStringList({"Only 256 user fields can be imported: 44 user fields from column 260 (U257) on ignored",
                          "1 line has fewer fields than the 303 columns, the missing fields left empty: line 3",
                          "Column 4 (Weight): 1 value not a number, left empty: line 2"}));
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    // Property indexes follow the order of the user columns: Weight is 0 and U2 is 1, so U256 is
    // 255, the last one.
    QCOMPARE(table.DefinitionAt(0).code, FirstUserFieldCode);
    QCOMPARE(table.DefinitionAt(0).heading, QStringLiteral("Weight"));
    QCOMPARE(table.DefinitionAt(255).code, quint32(0x1FF0000));
    QCOMPARE(table.DefinitionAt(255).heading, QStringLiteral("U256"));
    // The code after the last user field must not be in the table: the ignored fields get no
    // property at all.
    QVERIFY(!table.HasCode(0x1FF0000 + 0x10000));
    QVERIFY(table.HasCode(0x500000) && table.HasCode(0x510000) && !table.HasCode(0x4B0000));
    const CRecordPropertyValues& first = set.IndividualRecord(1)->PropertyValues();
    // An unreadable value is marked as an error, unlike the missing field checked below, which has
    // no state at all.
    QCOMPARE(GetPropertyState(first, 0), PropertyStateError);
    QCOMPARE(GetPropertyInt32(first, 1), 2);
    QCOMPARE(GetPropertyInt32(first, 255), 256);
    const CRecordPropertyValues& second = set.IndividualRecord(2)->PropertyValues();
    // 5.5 has an exact float value, so the comparison does not depend on rounding.
    QCOMPARE(GetPropertyFloat(second, 0), 5.5f);
    QCOMPARE(GetPropertyState(second, 1), PropertyStateNone);
}

// A number field holds what the record set's own reading of its text gives, to the bit: plain decimals are
// read by a quicker way than other numbers.
void TestImportRecordBuilder::numberFieldsReadAsTheirText()
{
    // The list goes to the edges of a float: 16777217 is 2^24 + 1 and has no exact float, 3.4e39
    // is too large and 1e-50 too small for one. Others vary the spelling, with signs, blanks,
    // leading zeros, a bare point, an exponent, and words that may or may not be numbers.
    const QStringList texts = {"20.5", "-0", "0", "0.1", "2.675", "-12.125", "99999999999999.9", "1234567890123456",
                               "16777217", "3.4e39", "1e-50", "1e5", " 7.25 ", "+3", ".5", "1.", "007", "nan",
                               "inf", "abc", ""};
    QByteArray file = "ID,Sire,Dam,Weight\n";
    // The identifier is the position in the list plus 1, which lets the loop below find the text
    // of a record again.
    for (int index = 0; index < texts.size(); ++index)
        file += QByteArray::number(index + 1) + ",,," + texts.at(index).toUtf8() + '\n';
    CRecordSet set;
    const ImportRun run = Import(set, file, Spec(kIntIds + ";4:12,4,Weight"));
    QCOMPARE(run.result, QString());
    QCOMPARE(set.IndividualCount(), texts.size());
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        // Record numbers need not follow the lines of the file, so the text is looked up by the
        // identifier of the record.
        const QString& text = texts.at(int(set.IntIds().at(number)) - 1);
        // The expected value is made from the same property table and at the same index 0, so that
        // both sides convert to the same type.
        CRecordPropertyValues expected;
        expected.Allocate(&set.IndividualPropertyTable());
        SetPropertyFromString(expected, 0, text, QString());
        const CRecordPropertyValues& read = set.IndividualRecord(number)->PropertyValues();
        QVERIFY2(GetPropertyState(read, 0) == GetPropertyState(expected, 0), qPrintable(text));
        const float value = GetPropertyFloat(read, 0), expectedValue = GetPropertyFloat(expected, 0);
        // Only a value that is present has bits to compare. memcmp tells -0 from 0 and accepts a
        // NaN with the same bits, and == would do neither.
        if (GetPropertyState(expected, 0) == PropertyStatePresent)
            QVERIFY2(std::memcmp(&value, &expectedValue, sizeof value) == 0, qPrintable(text));
    }
}

void TestImportRecordBuilder::selfParenting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    // Empty when the import goes on after the question. Only the answer No gives an error text.
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    const int yes = QMessageBox::Yes, yesToAll = QMessageBox::YesToAll, no = QMessageBox::No;
    // Breaking the cycle clears both parents of the animal: X loses its dam Y too, although Y has
    // no part in the cycle.
    QTest::newRow("own sire") << QByteArray("ID,Sire,Dam\nX,X,Y\nY,,\n") << Spec(kTextIds) << yes << 1 << QString()
                              << QStringList{"X - - 0", "Y - - 0"} << QStringList{"Self-parenting error: X -> X"};
    // The animal that loses its parents is the last one before the cycle closes. In A -> B -> A
    // that is B, so A keeps B as its sire.
    QTest::newRow("two animals") << QByteArray("ID,Sire,Dam\nA,B,\nB,A,\n") << Spec(kTextIds) << yes << 1 << QString()
                                 << QStringList{"B - - 0", "A B - 0"}
                                 << QStringList{"Self-parenting error: A -> B -> A"};
    // An animal with a name is shown as the name with its identifier, and one without a name by
    // its identifier alone.
    QTest::newRow("with names") << QByteArray("ID,Sire,Dam,Name\n1,2,,\n2,1,,Bo\n") << Spec(kIntIds + ";4:6,1,Name")
                                << yes << 1 << QString() << QStringList{"2 - - 0 n=Bo", "1 2 - 0"}
                                << QStringList{"Self-parenting error: 1 -> Bo(ID 2) -> 1"};
    // A and B are each other's sire, C and D each other's dam. E descends from both cycles but
    // belongs to neither, so it must keep both parents.
    const QByteArray twoCycles("ID,Sire,Dam\nA,B,\nB,A,\nC,,D\nD,C,\nE,A,C\n");
    // Yes to All answers for the second cycle as well: one question, but still a warning for each
    // cycle.
    QTest::newRow("two cycles, Yes to All") << twoCycles << Spec(kTextIds) << yesToAll << 1 << QString()
                                            << QStringList{"B - - 0", "D - - 0", "A B - 0", "C - D 0", "E A C 0"}
                                            << QStringList{"Self-parenting error: A -> B -> A",
                                                           "Self-parenting error: C -> D -> C"};
    QTest::newRow("two cycles, Yes each") << twoCycles << Spec(kTextIds) << yes << 2 << QString()
                                          << QStringList{"B - - 0", "D - - 0", "A B - 0", "C - D 0", "E A C 0"}
                                          << QStringList{"Self-parenting error: A -> B -> A",
                                                         "Self-parenting error: C -> D -> C"};
    // No ends the import at the first cycle, so the second is never asked about, and neither rows
    // nor warnings are expected.
    QTest::newRow("two cycles, No") << twoCycles << Spec(kTextIds) << no << 1 << "Self parenting error"
                                    << QStringList() << QStringList();
}

void TestImportRecordBuilder::selfParenting()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, spec);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(QString, result);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    // Without a dialog the import asks in place; with one it runs on a thread of its own and the question is
    // asked on the dialog's thread, the answer going back to the import.
    for (const bool withDialog : {false, true}) {
        QStringList asked;
        bool askedOnDialogThread = true;
        // The responder writes to the variables of this pass by reference. The next pass replaces
        // it before its own import, and cleanup() removes the last one.
        CmnSetMessageBoxResponder([answer, &asked, &askedOnDialogThread](CCmnMessageBoxEx* box) {
            // The flag is joined with &&, so that one question on the wrong thread is not hidden
            // by a later one on the right thread.
            askedOnDialogThread = askedOnDialogThread && QThread::currentThread() == qApp->thread();
            asked.append(box->windowTitle() + ": " + box->text());
            // The button is found by its text, taken from the standard button of the answer wanted
            // in this row.
            const QString wanted = CCmnMessageBox::standardButtonText(QMessageBox::StandardButton(answer));
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == wanted) {
                    button->click();
                    return;
                }
            }
            // If no button has that text the box is closed, so that the test does not wait for a
            // user.
            box->close();
        });
        // The dialog is made in both passes, but only the second hands it to the import.
        CCmnProgressDialog dialog;
        dialog.InitModal("Import");
        const ImportRun run = Import(file, spec, kComma, kUtf8, 0, withDialog ? &dialog : nullptr);
        QCOMPARE(run.result, result);
        QCOMPARE(run.rows, rows);
        QCOMPARE(run.messages, messages);
        // Each row expects at least one question, so once this holds asked.first() below has an
        // entry.
        QCOMPARE(asked.size(), questions);
        QVERIFY(askedOnDialogThread);
        // The title and the text were joined with ": " by the responder, so both are checked at
        // once.
        QVERIFY(asked.first().startsWith("Self Parenting Error: <p>A self parenting cycle has been found in the "
                                         "input data:</p><p> "));
        QVERIFY(asked.first().endsWith(" needs to delete parental information to break this cycle.</p><p>Continue?"
                                       "</p>"));
    }
}

// Identifiers from the file are text in the rich-text question, and a cycle through a whole line of descent
// shows its ends around the number of individuals left out.
void TestImportRecordBuilder::cycleQuestionIsEscapedAndShort()
{
    // Animal 1 has 30 as its sire and each later one the animal before it, which closes a single
    // cycle of 30. The identifiers begin like a tag, so text that is not escaped would change the
    // question.
    QByteArray file = "ID,Sire,Dam\n<b>1,<b>30,\n";
    for (int i = 2; i <= 30; ++i)
        file += QStringLiteral("<b>%1,<b>%2,\n").arg(i).arg(i - 1).toUtf8();
    QStringList asked;
    AnswerQuestions(QMessageBox::Yes, &asked);
    const ImportRun run = Import(file, Spec(kTextIds));
    QCOMPARE(run.result, QString());
    QStringList cycle;
    // The path has 31 entries, as animal 1 stands at both ends: ten shown, ten left out and eleven
    // shown. Identifiers that ignore case are held in capitals, hence <B>.
    for (int i : {1, 30, 29, 28, 27, 26, 25, 24, 23, 22})
        cycle.append(QStringLiteral("<B>%1").arg(i));
    cycle.append("... 10 more ...");
    for (int i : {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        cycle.append(QStringLiteral("<B>%1").arg(i));
    const QString text = cycle.join(" -> ");
    // The warning keeps the identifiers as they are. Only the question, which is rich text, has
    // them escaped.
    QCOMPARE(run.messages, QStringList{"Self-parenting error: " + text});
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains("<p> " + text.toHtmlEscaped() + "</p>"));
    // Animal 2 is the last before the cycle closes and loses its sire, so it is now the founder of
    // the line and comes first.
    QCOMPARE(run.rows.first(), QStringLiteral("<B>2 - - 0"));
}

void TestImportRecordBuilder::warningsAreCapped()
{
    QByteArray file = "ID,Sire,Dam\nA,,\n";
    for (int i = 0; i < 150; ++i)
        file += "A,,\n";
    const ImportRun run = Import(file, Spec(kTextIds));
    QCOMPARE(run.result, QString());
    QCOMPARE(run.messages.size(), 101);
    QCOMPARE(run.messages.at(99), QStringLiteral("Line 102, animal with duplicate ID (A), ignored"));
    QCOMPARE(run.messages.last(), QStringLiteral("... and 50 more"));
}

void TestImportRecordBuilder::nothingToImport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("result");
    // An empty file has no header either, and must give this result like a file with nothing but a
    // header.
    QTest::newRow("empty") << QByteArray() << Spec(kTextIds) << "No animals to import: 0 lines read, 0 data lines dropped";
    QTest::newRow("header, comments and empty lines")
        << QByteArray("ID,Sire,Dam\n# none\n\n") << Spec(kTextIds)
        << "No animals to import: 3 lines read, 0 data lines dropped";
    // Integer identifier 0 counts as none, so both data lines are dropped. The parents 1 and 2 on
    // a dropped line are not added as founders, or there would be something to import.
    QTest::newRow("lines without identifiers")
        << QByteArray("ID,Sire,Dam\n,,,\n0,1,2\n") << Spec(kIntIds)
        << "No animals to import: 3 lines read, 2 data lines dropped";
}

// A file without one individual is an error, so that the document open before stays open.
void TestImportRecordBuilder::nothingToImport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, spec);
    QFETCH(QString, result);
    const ImportRun run = Import(file, spec);
    QCOMPARE(run.result, result);
}

// The order of the lines makes no difference to the pedigree, only to the record numbers.
void TestImportRecordBuilder::shuffledFileGivesSamePedigree()
{
    const int count = 100000;
    CRecordSet inOrder, shuffled;
    QStringList firstMessages, secondMessages;
    ImportColumnSpec spec;
    QVERIFY(ReadImportColumnSpec(spec, kHerdbookSpec));
    QCOMPARE(Import(inOrder, Herdbook(count, false), spec, firstMessages), QString());
    QCOMPARE(Import(shuffled, Herdbook(count, true), spec, secondMessages), QString());
    // More individuals than lines means that parents without a line were added, so the comparison
    // covers them too.
    QVERIFY(inOrder.IndividualCount() > count);
    QCOMPARE(shuffled.IndividualCount(), inOrder.IndividualCount());
    for (const CRecordSet* set : {&inOrder, &shuffled}) {
        const QString why = Inconsistency(*set);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Records are numbered from the sorted identifiers, so even the record order is the same.
    QVERIFY(Pedigree(inOrder) == Pedigree(shuffled));
    // Only the number of warnings is compared, because their line numbers depend on the order of
    // the lines.
    QCOMPARE(firstMessages.size(), secondMessages.size());
}

// With a dialog the import runs on a thread of its own and reports its steps to the dialog: the same records,
// down to their order, and the same warnings.
void TestImportRecordBuilder::progressDialogGivesSameResult()
{
    CCmnProgressDialog progress;
    progress.InitModal("Import");
    const QByteArray file = Herdbook(5000, false);
    // The two runs differ in the dialog alone, so a difference between them comes from the thread
    // or its progress reports.
    const ImportRun with = Import(file, kHerdbookSpec, kComma, kUtf8, 0, &progress);
    const ImportRun without = Import(file, kHerdbookSpec);
    QCOMPARE(with.result, QString());
    QCOMPARE(with.rows, without.rows);
    QCOMPARE(with.messages, without.messages);
    // The last step the thread reports (the wait for the inbreeding worked out beside the derived records, when
    // it was not there yet); the record set's finishing touches show no step of their own.
    QVERIFY2(progress.labelText() == QStringLiteral("Trimming memory...")
                 || progress.labelText() == QStringLiteral("Computing inbreeding to maximum depth..."),
             qPrintable(progress.labelText()));
}

void TestImportRecordBuilder::unknownParentWords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("spec"); // empty: deduced from the file as the program does
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");

    // Merged from two sources: S and D are founders, H1 and H2 half-sibs of unrelated dams.
    const QByteArray mixed("ID,Sire,Dam\nS,0,0\nD,NA,0\nH1,S,D\nH2,S,NA\n");
    // The same rows are expected from the deduced and from the given specification.
    const QStringList mixedRows{"D - - 0", "S - - 0", "H1 S D 0", "H2 S - 0"};
    // S has two zeros and D one, which makes 3. NA stands as the sire of D and the dam of H2,
    // which makes 2. The words come in the order in which the file first has them.
    const QStringList mixedMessages{"3 parents written as \"0\" left unknown",
                                    "2 parents written as \"NA\" left unknown"};
    QTest::newRow("0 and NA, deduced") << mixed << QString() << mixedRows << mixedMessages;
    QTest::newRow("0 and NA, text columns") << mixed << Spec(kTextIds) << mixedRows << mixedMessages;
    // S and D have two each and H2 one, 5 in all. The spellings are counted together under the one
    // in capitals.
    QTest::newRow("unknown in any case, deduced")
        << QByteArray("ID,Sire,Dam\nS,unknown,unknown\nD,Unknown,UNKNOWN\nH1,S,D\nH2,S,unknown\n") << QString()
        << QStringList{"D - - 0", "S - - 0", "H1 S D 0", "H2 S - 0"}
        << QStringList{"5 parents written as \"UNKNOWN\" left unknown"};
    // Each word is used once, so each gets a warning of its own, in file order and in capitals. A,
    // B and C are left as founders, and D and E keep the parents that are real animals.
    QTest::newRow("every word at once")
        << QByteArray("ID,Sire,Dam\nA,N/A,-\nB,.,?\nC,unk,na\nD,A,B\nE,C,0\n") << Spec(kTextIds)
        << QStringList{"A - - 0", "B - - 0", "C - - 0", "D A B 0", "E C - 0"}
        << QStringList{"1 parent written as \"N/A\" left unknown", "1 parent written as \"-\" left unknown",
                       "1 parent written as \".\" left unknown", "1 parent written as \"?\" left unknown",
                       "1 parent written as \"UNK\" left unknown", "1 parent written as \"NA\" left unknown",
                       "1 parent written as \"0\" left unknown"};
    // A word that the identifier column has is that animal.
    QTest::newRow("a word that is also an identifier")
        << QByteArray("ID,Sire,Dam\nNA,,\nK,NA,0\nL,na,unknown\n") << Spec(kTextIds)
        << QStringList{"NA - - 0", "K NA - 0", "L NA - 0"}
        << QStringList{"1 parent written as \"0\" left unknown", "1 parent written as \"UNKNOWN\" left unknown"};
    // NA is the animal and K keeps it as its sire. The spelling na is no animal but still a word
    // for an unknown parent, and the warning repeats it as written.
    QTest::newRow("case-sensitive identifiers: only the same spelling is the animal")
        << QByteArray("ID,Sire,Dam\nNA,,\nK,NA,na\n") << Spec(kTextIds, QString(), true)
        << QStringList{"NA - - 0", "K NA - 0"} << QStringList{"1 parent written as \"na\" left unknown"};
    // Integer identifiers take 0 as no parent by its value, and no word is an integer identifier.
    QTest::newRow("integer identifiers with words")
        << QByteArray("ID,Sire,Dam\n1,NA,unknown\n2,1,N/A\n3,1,Unknown\n4,0,3\n") << Spec(kIntIds)
        << QStringList{"1 - - 0", "2 1 - 0", "3 1 - 0", "4 - 3 0"}
        << QStringList{"1 parent written as \"NA\" left unknown", "2 parents written as \"UNKNOWN\" left unknown",
                       "1 parent written as \"N/A\" left unknown"};
    // The zeros are not counted in the warnings, as they would be with text identifiers, so the
    // columns were taken for integers in spite of the words among them.
    QTest::newRow("integer identifiers with words, deduced")
        << QByteArray("ID,Sire,Dam\n1,NA,0\n2,1,NA\n3,1,0\n") << QString()
        << QStringList{"1 - - 0", "2 1 - 0", "3 1 - 0"} << QStringList{"2 parents written as \"NA\" left unknown"};
}

// Words for an unknown parent make no founder who parents every animal they stand for, so that no one is
// inbred through them.
void TestImportRecordBuilder::unknownParentWords()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, spec);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    CRecordSet set;
    // An empty specification means that the columns are worked out from the file, so both ways
    // into the import share these checks.
    const ImportRun run = spec.isEmpty() ? ImportThroughWizard(set, file) : Import(set, file, spec);
    QCOMPARE(run.result, QString());
    QCOMPARE(run.rows, rows);
    QCOMPARE(run.messages, messages);
    const QString why = Inconsistency(set);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Individuals are numbered from 1, and so are these arrays: entry 0 belongs to nobody, which
    // makes the size one more than the count.
    const CInbreedingAhead& ahead = set.InbreedingAhead();
    QCOMPARE(ahead.F.size(), set.IndividualCount() + 1);
    // In the first file a single founder "0" would be both parents of S and the dam of D, and
    // their offspring H1 would get 0.25 here instead of 0.
    for (int i = 1; i <= set.IndividualCount(); ++i)
        QCOMPARE(ahead.F.at(i), 0.0);
}

void TestImportRecordBuilder::wideTextWithoutMark_data()
{
    QTest::addColumn<QString>("codec");
    // Both widths in both byte orders, since without a mark the order has to be found from the
    // bytes as well.
    for (const char* codec : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"})
        QTest::newRow(codec) << codec;
}

// Wide text without a byte-order mark imports its animals, never animals named by question marks.
void TestImportRecordBuilder::wideTextWithoutMark()
{
    QFETCH(QString, codec);
    // Beyond the sample, with identifiers of letters beyond ASCII.
    QString text = QStringLiteral("ID,Sire,Dam\r\n");
    for (int i = 1; i <= 2000; ++i) {
        const QString parent = i > 2 ? QStringLiteral("M\u00dc%1").arg(i % 2 ? 1 : 2) : QString();
        text += QStringLiteral("M\u00dc%1,%2,\r\n").arg(i).arg(parent);
    }
    CRecordSet set;
    // No encoding is passed to the wizard, so it must work it out from the bytes.
    const ImportRun run = ImportThroughWizard(set, Encoded(text, codec.toLatin1().constData()));
    QCOMPARE(run.result, QString());
    QCOMPARE(run.messages, QStringList());
    // Exactly one row for each line. An identifier decoded wrongly would turn up as a duplicate or
    // as an added parent and change this number or the warnings.
    QCOMPARE(run.rows.size(), 2000);
    QVERIFY(run.rows.contains(QStringLiteral("M\u00dc1 - - 0")));
    QVERIFY(run.rows.contains(QStringLiteral("M\u00dc2000 M\u00dc2 - 0")));
    const QString why = Inconsistency(set);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestImportRecordBuilder::leavesInbreedingWorkedOutAhead_data()
{
    QTest::addColumn<bool>("withDialog");
    QTest::newRow("in place") << false;
    QTest::newRow("on the import's thread") << true;
}

// The import works out the inbreeding of the renumbered individuals beside their derived records and leaves it
// with the parents it came from, value for value what the configuration pass would compute from the records.
void TestImportRecordBuilder::leavesInbreedingWorkedOutAhead()
{
    QFETCH(bool, withDialog);
    CCmnProgressDialog progress;
    progress.InitModal("Import");
    CRecordSet set;
    // The shuffled herdbook is used, so that the numbers of the records cannot simply follow the
    // lines of the file.
    const ImportRun run = Import(set, Herdbook(3000, true), kHerdbookSpec, kComma, kUtf8, 0,
                                 withDialog ? &progress : nullptr);
    QCOMPARE(run.result, QString());
    const int n = set.IndividualCount();
    QVERIFY(n > 3000);
    // Entry 0 is left for the unknown parent, as parent number 0 means none, so the array has n +
    // 1 entries.
    std::vector<CParentsEntry> parents(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        parents[size_t(i)] = CParentsEntry{set.IndividualRecord(i)->SireNumber(), set.IndividualRecord(i)->DamNumber()};
    std::vector<double> F(size_t(n) + 1);
    // Works out the reference values from the finished records, independently of what the import
    // left behind.
    QVERIFY(ComputeAllInbreeding(parents.data(), n, F.data(), nullptr, nullptr, nullptr, nullptr));
    const CInbreedingAhead& ahead = set.InbreedingAhead();
    QCOMPARE(ahead.parents.size(), n + 1);
    QCOMPARE(ahead.F.size(), n + 1);
    int inbred = 0;
    for (int i = 1; i <= n; ++i) {
        // The values hold only for the parents they were computed from, so the stored parents must
        // match the records before F means anything.
        QCOMPARE(ahead.parents.at(i).sire, parents[size_t(i)].sire);
        QCOMPARE(ahead.parents.at(i).dam, parents[size_t(i)].dam);
        // Compared bit by bit, because QCOMPARE allows doubles a small difference.
        QVERIFY2(std::memcmp(&ahead.F.at(i), &F[size_t(i)], sizeof(double)) == 0, qPrintable(QString::number(i)));
        inbred += F[size_t(i)] > 0.0;
    }
    // The herdbook has inbred animals, so that the values are not all the founders' zeros.
    QVERIFY(inbred > 0);
}

void TestImportRecordBuilder::cancelInEachPhase_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("spec");
    // The texts must match the step texts of the import exactly, since the progress object cancels
    // by comparing them.
    for (const char* step : {"Scanning file...", "Detecting duplicate IDs...", "Building ID list...", "Sorting IDs...",
                             "Creating records...", "Creating missing founder records...", "Renumbering..."}) {
        QTest::newRow(qPrintable(QString(step) + " text")) << step << kHerdbookSpec;
        // Integer identifiers run through the same steps as text ones but need their own
        // specification.
        QTest::newRow(qPrintable(QString(step) + " integer"))
            << step << Spec(kIntIds + ";4:4,1,Sex;5:5,2,Born");
    }
}

// Cancel at the first progress update of each phase ends the import with "Cancelled", keeping the warning
// lines found so far.
void TestImportRecordBuilder::cancelInEachPhase()
{
    QFETCH(QString, step);
    QFETCH(QString, spec);
    QByteArray file = Herdbook(3000, false) + "K1,,,M,1/1/2000\n";
    // Type 3 is an integer column, so ",3," in the specification tells the two kinds of row apart.
    const bool integer = spec.contains(",3,");
    if (integer)
        file.replace('K', "").replace('X', "10000");
    CRecordingProgress progress(step);
    const ImportRun run = ImportWithProgress(file, spec, &progress);
    QCOMPARE(run.result, QStringLiteral("Cancelled"));
    // No step may begin after the one in which the import was cancelled.
    QCOMPARE(progress.steps.last(), step);
    // Duplicates are found in the second step, so only a cancel in a later one is sure to have the
    // warning already. The first two steps are left out for that reason.
    if (step != "Scanning file..." && step != "Detecting duplicate IDs...")
        QCOMPARE(run.messages.first(), QStringLiteral("Line 3002, animal with duplicate ID (%1), ignored")
                                           .arg(integer ? "1" : "K1"));
}

QTEST_MAIN(TestImportRecordBuilder)
#include "tst_importrecordbuilder.moc"
