/*
 * Checks how a CSV format is stored as text, splits and joins lines, and is deduced from sample
 * lines. Most tests are table-driven: a row gives a format in its stored form, Format() turns it
 * into an object, and the result is compared with the expected fields or text. The stored form
 * lists quote, backslash escaping, separator, comment character, header line and space stripping,
 * in that order. Splitting and joining are also checked against each other, since a quoted format
 * must give back the fields it wrote.
 */
#include "CmnCsvFormat.h"

#include <QtTest>

class TestCmnCsvFormat : public QObject
{
    Q_OBJECT

private slots:
    void storedForm();
    void presets();
    void splitLine_data();
    void splitLine();
    void joinFields_data();
    void joinFields();
    void joinThenSplitGivesFieldsBack_data();
    void joinThenSplitGivesFieldsBack();
    void deduceFromSampleLines_data();
    void deduceFromSampleLines();
    void headerLabelsAndDataRows();
    void linesOfBlanksHoldNoData();
};

namespace {

// Stops the whole run on a bad format text, because a mistake in the test data would otherwise
// look like a fault in splitting or joining.
CmnCsvFormat Format(const QString& text)
{
    CmnCsvFormat format;
    if (!format.FromText(text))
        qFatal("bad format text in test data");
    return format;
}

} // namespace

void TestCmnCsvFormat::storedForm()
{
    CmnCsvFormat format;
    // The parts are themselves separated by commas, so a comma or tab as separator is written as a
    // word.
    QCOMPARE(format.ToText(), QStringLiteral("none,1,tab,#,1,1"));

    // Five parts are one too few: the text is refused and the object keeps its former values.
    QVERIFY(!format.FromText(QStringLiteral("\",0,comma,none,0")));
    QCOMPARE(format, CmnCsvFormat());

    QVERIFY(format.FromText(QStringLiteral("none,0,comma,none,0,0")));
    QVERIFY(format.quote.isNull());
    QVERIFY(!format.backslashEscaped);
    QCOMPARE(format.separator, QChar(QLatin1Char(',')));
    QVERIFY(format.comment.isNull());
    QVERIFY(!format.headerLine);
    QVERIFY(!format.stripSpaces);

    // Parts after the sixth are ignored and are not written back.
    QVERIFY(format.FromText(QStringLiteral("',1,;,%,1,0,extra")));
    QCOMPARE(format.ToText(), QStringLiteral("',1,;,%,1,0"));
    // Empty or unknown parts do not make the text fail: an empty quote means none, "x" means no
    // backslash escaping, and an empty separator means a comma.
    QVERIFY(format.FromText(QStringLiteral(",x,,,1,1")));
    QVERIFY(format.quote.isNull());
    QVERIFY(!format.backslashEscaped);
    QCOMPARE(format.separator, QChar(QLatin1Char(',')));
}

void TestCmnCsvFormat::presets()
{
    CmnCsvFormat format = Format(QStringLiteral("none,0,tab,none,0,0"));
    // A preset changes quote, escaping and separator but leaves comment character, header line and
    // stripping alone. Passing false selects the other preset, so SetTabSeparated(false) gives the
    // comma format.
    format.SetCommaSeparated(true);
    QCOMPARE(format.ToText(), QStringLiteral("\",0,comma,none,0,0"));
    format.SetTabSeparated(true);
    QCOMPARE(format.ToText(), QStringLiteral("none,0,tab,none,0,0"));
    format.SetTabSeparated(false);
    QCOMPARE(format.ToText(), QStringLiteral("\",0,comma,none,0,0"));
    format.SetCommaSeparated(false);
    QCOMPARE(format.ToText(), QStringLiteral("none,0,tab,none,0,0"));

    // Spreadsheet programs read doubled quotes only: the comma preset selects them, whatever came before.
    CmnCsvFormat csv;
    QVERIFY(csv.backslashEscaped);
    csv.SetCommaSeparated(true);
    QCOMPARE(csv.ToText(), QStringLiteral("\",0,comma,#,1,1"));
    QCOMPARE(csv.JoinFields({"Rex \"Junior\"", "5"}), QStringLiteral("\"Rex \"\"Junior\"\"\",\"5\""));
    csv.SetTabSeparated(true);
    QCOMPARE(csv.ToText(), QStringLiteral("none,0,tab,#,1,1"));
    // A stored custom format keeps its escapes.
    QVERIFY(csv.FromText(QStringLiteral("\",1,comma,#,1,1")));
    QVERIFY(csv.backslashEscaped);
}

void TestCmnCsvFormat::splitLine_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    const QString backslash = QStringLiteral("\",1,comma,#,1,1");
    const QString doubled = QStringLiteral("\",0,comma,#,1,1");
    const QString exact = QStringLiteral("\",0,comma,#,1,0");
    QTest::newRow("separator inside quotes") << backslash << "a,\"b,c\",d" << QStringList{"a", "b,c", "d"};
    QTest::newRow("name with comma shifts nothing") << doubled << "\"Smith, John\",S1,D1" << QStringList{"Smith, John", "S1", "D1"};
    QTest::newRow("doubled escape") << doubled << "\"x\"\"y\",z" << QStringList{"x\"y", "z"};
    // The outer two quotes enclose the field and the inner two are one escaped quote, so the field
    // is a single quote character.
    QTest::newRow("four quotes") << doubled << "\"\"\"\"" << QStringList{"\""};
    QTest::newRow("backslash escape") << backslash << "\"x\\\"y\",z" << QStringList{"x\"y", "z"};
    // The line holds two backslashes before the quote. They make one literal backslash, so the
    // quote after them closes the field instead of being escaped.
    QTest::newRow("backslash before closing quote") << backslash << "\"C:\\\\\",z" << QStringList{"C:\\", "z"};
    // A backslash escapes only a quote or another backslash; before "d" it stays in the text.
    QTest::newRow("other backslashes literal") << backslash << "\"C:\\data\",z" << QStringList{"C:\\data", "z"};
    QTest::newRow("escape outside quotes") << doubled << "a\"\"b,c" << QStringList{"a\"b", "c"};
    // A quote character opens a quoted part only at the start of a field, so the apostrophe in
    // O'Brien is plain text while 'x,y' is quoted.
    QTest::newRow("apostrophe inside a word") << "',1,comma,#,1,1" << "O'Brien,'x,y',z" << QStringList{"O'Brien", "x,y", "z"};
    QTest::newRow("quote inside unquoted field") << doubled << "5'8\",tall" << QStringList{"5'8\"", "tall"};
    QTest::newRow("unclosed quote takes the rest") << doubled << "a,\"b,c" << QStringList{"a", "b,c"};
    QTest::newRow("lone quote") << doubled << "a,\"" << QStringList{"a", ""};
    QTest::newRow("empty quoted field") << doubled << "\"\",x" << QStringList{"", "x"};
    QTest::newRow("text after closing quote") << doubled << "\"ab\"c,d" << QStringList{"abc", "d"};
    QTest::newRow("spaces around quotes stripped") << doubled << " \"b,c\" , d " << QStringList{"b,c", "d"};
    // Without stripping, the first field starts with a space, so its quotes are not at the start
    // and remain as text. The second field starts with the quote and loses its quotes.
    QTest::newRow("spaces kept without stripping") << exact << " \"b\" ,\"c\"" << QStringList{" \"b\" ", "c"};
    QTest::newRow("single space field") << doubled << "a, ,b" << QStringList{"a", "", "b"};
    // Three separators always make four fields, including the empty ones at both ends.
    QTest::newRow("empty fields kept") << doubled << ",a,," << QStringList{"", "a", "", ""};
    QTest::newRow("comment line") << doubled << "#ID,Sire" << QStringList();
    // An empty line gives no fields at all, which differs from a line holding one empty field.
    QTest::newRow("empty line") << doubled << "" << QStringList();
    QTest::newRow("tab without quote") << "none,1,tab,#,1,1" << "a\t \"b\t\tc d " << QStringList{"a", "\"b", "", "c d"};
    QTest::newRow("tab with quote keeps tabs apart") << "\",0,tab,#,1,1" << "\"a\tb\"\t\tc" << QStringList{"a\tb", "", "c"};
    QTest::newRow("no comment character") << "none,1,comma,none,1,1" << "#a,b" << QStringList{"#a", "b"};
}

void TestCmnCsvFormat::splitLine()
{
    QFETCH(QString, format);
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const CmnCsvFormat csv = Format(format);
    QCOMPARE(csv.SplitLine(line), fields);
    // The views of a reused object give the same fields, null where the strings are null.
    CmnCsvFields views;
    const QString longer = QStringLiteral("\"x\"\"y\",\"\",zz,\"w\"");
    // Splitting this line first leaves four fields, one with an escaped quote, in the reused
    // object. Anything the next call failed to clear would show in the comparison below.
    csv.SplitLine(longer, views);
    csv.SplitLine(line, views);
    const QStringList strings = csv.SplitLine(line);
    QCOMPARE(views.size(), strings.size());
    for (int index = 0; index < views.size(); ++index) {
        QCOMPARE(views.at(index).toString(), strings.at(index));
        QCOMPARE(views.at(index).isNull(), strings.at(index).isNull());
    }
    // Reading past the last field must give an empty view, so short rows can be read by column
    // index.
    QCOMPARE(views.value(views.size()).isEmpty(), true);
    QCOMPARE(CmnCsvFormat::IsEmptyRow(views), CmnCsvFormat::IsEmptyRow(strings));
    // A line that is a view into a longer text, between a quote and a separator, splits the same.
    const QString text = QStringLiteral("\"a,") + line + QStringLiteral("\n,\"");
    // The prefix is three characters long, so the view covers exactly the line. The neighbouring
    // quote and separators would change the result if the splitter looked beyond either end of the
    // view.
    csv.SplitLine(QStringView(text).mid(3, line.size()), views);
    QCOMPARE(views.size(), strings.size());
    for (int index = 0; index < views.size(); ++index) {
        QCOMPARE(views.at(index).toString(), strings.at(index));
        QCOMPARE(views.at(index).isNull(), strings.at(index).isNull());
    }
}

void TestCmnCsvFormat::joinFields_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    QTest::newRow("backslash, tab") << "\",1,tab,#,1,1" << QStringList{"a", "b\"c"} << "\"a\"\t\"b\\\"c\"";
    QTest::newRow("doubled, comma") << "\",0,comma,#,1,1" << QStringList{"Smith, John", "x\"y"} << "\"Smith, John\",\"x\"\"y\"";
    // The backslash at the end is doubled; written singly it would escape the closing quote.
    QTest::newRow("backslash doubled") << "\",1,comma,#,1,1" << QStringList{"C:\\"} << "\"C:\\\\\"";
    QTest::newRow("stripped") << "none,1,comma,#,1,1" << QStringList{" a ", "b"} << "a,b";
    QTest::newRow("not stripped") << "none,1,comma,#,1,0" << QStringList{" a ", "b"} << " a ,b";
    QTest::newRow("empty list") << "\",1,comma,#,1,1" << QStringList() << "";
    // A single empty field is written as a pair of quotes, so it can be told from the empty list,
    // which gives an empty line.
    QTest::newRow("one empty field") << "\",1,comma,#,1,1" << QStringList{""} << "\"\"";
    // Without quotes a separator or line end inside a field would shift the later columns.
    QTest::newRow("unquoted separator and line ends") << "none,1,tab,#,1,1" << QStringList{"a\tb", "c\nd\r\ne", "f,g"}
                                                       << "a b\tc d  e\tf,g";
    // The comma turns into a space beside the one already there, which gives two spaces in "Smith
    // John". The line feed after x becomes a space that stays, because stripping is off.
    QTest::newRow("unquoted comma") << "none,1,comma,#,1,0" << QStringList{"Smith, John", " x\n"} << "Smith  John, x ";
}

void TestCmnCsvFormat::joinFields()
{
    QFETCH(QString, format);
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(Format(format).JoinFields(fields), line);
}

void TestCmnCsvFormat::joinThenSplitGivesFieldsBack_data()
{
    QTest::addColumn<QString>("format");
    // All these formats have a quote character, because without one a separator inside a field is
    // replaced by a space and cannot be read back.
    for (const char* format : {"\",1,comma,#,1,1", "\",0,comma,#,1,1", "',1,tab,#,1,0", "',0,;,#,0,0"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestCmnCsvFormat::joinThenSplitGivesFieldsBack()
{
    QFETCH(QString, format);
    const CmnCsvFormat csv = Format(format);
    const QList<QStringList> rows{
        {"A1", "Smith, John", "O'Brien", "5'8\" tall"},
        {"", "\"", "''", "\\", "C:\\", "\\\"", "a\tb;c,d"},
        {"#not a comment"},
        {"x\"\"y", "'quoted'", "\"quoted\""},
    };
    for (const QStringList& fields : rows)
        QCOMPARE(csv.SplitLine(csv.JoinFields(fields)), fields);
}

void TestCmnCsvFormat::deduceFromSampleLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("format");
    QTest::newRow("tab-separated with header")
        << QStringList{"# exported herd", "ID\tSire\tDam\tDate of birth", "A1\t\t\t2001-03-04", "A2\tA1\tB7\t2003-05-06"}
        << "none,1,tab,#,1,1";
    QTest::newRow("quoted names with commas")
        << QStringList{"\"ID\",\"Sire\",\"Dam\",\"Name\"", "\"A1\",\"\",\"\",\"Smith, John\"", "\"A2\",\"A1\",\"B7\",\"Jones, Mary\""}
        << "\",1,comma,#,1,1";
    QTest::newRow("doubled escapes")
        << QStringList{"ID,Name,Note", "A1,\"Bella\",\"says \"\"hi\"\"\"", "A2,\"Max\",\"\"\"x\"\"\""}
        << "\",0,comma,#,1,1";
    QTest::newRow("backslash escapes")
        << QStringList{"ID,Name,Note", "A1,\"Bella\",\"says \\\"hi\\\"\"", "A2,\"Max\",\"plain\""}
        << "\",1,comma,#,1,1";
    // Apostrophes enclose whole fields here, and the doubled one inside 'O''Brien' rules out
    // backslash escaping. In the next row they occur only within words, so no quote character is
    // found.
    QTest::newRow("apostrophes quote, O'Brien does not")
        << QStringList{"id,name,dam", "'1','O''Brien','x'", "'2','Kelly',''"}
        << "',0,comma,#,1,1";
    QTest::newRow("unquoted names with apostrophes")
        << QStringList{"ID,Owner,Dam", "A1,O'Brien,B2", "A2,D'Arcy,B3"} << "none,1,comma,#,1,1";
    // Both separators split each line into four fields, and the tie goes to the comma.
    QTest::newRow("three tabs and three commas each") << QStringList{"1,2,3,4\t5\t6\t7", "8,9,10,11\t12\t13\t14"}
                                                     << "none,1,comma,#,0,1";
    // A header needs a label in each column, so the empty second one makes this line data.
    QTest::newRow("header with empty label") << QStringList{"ID\t\tDam", "A1\tB\tC"} << "none,1,tab,#,0,1";
    QTest::newRow("numbers first") << QStringList{"1,2,3", "4,5,6"} << "none,1,comma,#,0,1";
    QTest::newRow("comma-separated header with a blank")
        << QStringList{"ID,Sire,Dam,Date of birth", "Rex,Old Sire,Old Dam,unknown"} << "none,1,comma,#,1,1";
    // Labels with blanks look like names, so the line below decides: numbers or empty fields there
    // mark the first line as a header. With no next line, or with more names below, the first line
    // counts as data.
    QTest::newRow("headings with blanks over numbers")
        << QStringList{"Animal ID,Sire ID,Dam ID,Date of Birth", "1042,1001,1002,12/03/2001"} << "none,1,comma,#,1,1";
    QTest::newRow("headings with blanks over empty fields")
        << QStringList{"Animal ID\tSire ID\tDam ID\tSex", "A\t\t\tM"} << "none,1,tab,#,1,1";
    QTest::newRow("headings with blanks and no next line") << QStringList{"Animal ID,Sire ID,Dam ID"}
                                                           << "none,1,comma,#,0,1";
    QTest::newRow("registered names are data")
        << QStringList{"Champion Rex,Old Sire,Old Dam,M", "Bella Star,Champion Rex,Lady Grey,F"} << "none,1,comma,#,0,1";
    // Digits inside the first line's texts speak against a header, even though the next line
    // starts with a number.
    QTest::newRow("names with digits are data")
        << QStringList{"Rex 2nd,Old Sire 1st,Old Dam 3rd,M", "12,,,"} << "none,1,comma,#,0,1";
    QTest::newRow("quoted headings of counts over numbers")
        << QStringList{"\"Rec#\",\"ID\",\"Sex\",\"#G Seen\",\"#A Seen\",\"#A Unique\",\"Comp.\",\"Gen. Age\",\"#Offspring Male\","
                       "\"#Offspring Female\",\"#Full Sibs\",\"#Half Sibs\"",
                       "\"1,223\",\"A1\",\"M\",\"2\",\"6\",\"4\",\"0.50\",\"1y\",\"\",\"\",\"3\",\"1\""}
        << "\",1,comma,#,1,1";
    QTest::newRow("numbers behind marks are data")
        << QStringList{"%1\t#2\t-3\tA", "%4\t#5\t-6\tB"} << "none,1,tab,#,0,1";
    QTest::newRow("a line of blanks before the header")
        << QStringList{"   ", "ID,SIRE,DAM", "\t ", "1,,"} << "none,1,comma,#,1,1";
    QTest::newRow("semicolons") << QStringList{"ID;Sire;Dam;Sex", "A1;;;M", "A2;A1;;F"} << "none,1,;,#,1,1";
    QTest::newRow("vertical bars") << QStringList{"  ", "ID|Sire|Dam", "1|0|0", "2|1|0"} << "none,1,|,#,1,1";
    // Semicolons outside quotes give three fields on each line. The commas are decimal marks or
    // stand inside quotes, as does the semicolon in "Moss; Tom".
    QTest::newRow("semicolons with decimal commas and quoted names")
        << QStringList{"\"ID\";\"Owner\";\"Weight\"", "\"A1\";\"Hill, Ann\";12,5", "\"A2\";\"Moss; Tom\";3,25"}
        << "\",1,;,#,1,1";
    // The lines split into three, three and two fields, so the semicolon is rejected and the comma
    // is the fallback, although no comma occurs.
    QTest::newRow("semicolons that split the lines unlike")
        << QStringList{"ID;Sire;Dam", "A1;;", "A2;A1"} << "none,1,comma,#,1,1";
    QTest::newRow("one column with a semicolon") << QStringList{"Name", "Rex; the elder", "Bella"}
                                                 << "none,1,comma,#,1,1";
    // Commas and semicolons both split the lines evenly, and the comma is preferred.
    QTest::newRow("commas before semicolons")
        << QStringList{"ID,Sire,Dam;Note", "A1,,;x", "A2,A1,;y"} << "none,1,comma,#,1,1";
}

void TestCmnCsvFormat::deduceFromSampleLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, format);
    // Starts with no comment character and stripping off, unlike the expected results, so the test
    // shows that deduction sets both.
    CmnCsvFormat csv = Format(QStringLiteral("none,1,tab,none,1,0"));
    csv.DeduceFromSampleLines(lines, QLatin1Char('#'));
    QCOMPARE(csv.ToText(), format);
}

void TestCmnCsvFormat::headerLabelsAndDataRows()
{
    const QStringList lines{"", "# comment", " \"ID\" , \"Name\"", "A1,\"Smith, John\"", "#A2,x", "A3,Bella"};
    CmnCsvFormat csv = Format(QStringLiteral("\",0,comma,#,1,1"));
    // The header is the first line that is neither empty nor a comment, here the third one.
    QCOMPARE(csv.HeaderLabels(lines), (QStringList{"ID", "Name"}));
    QCOMPARE(csv.SplitDataRows(lines), (QList<QStringList>{{"A1", "Smith, John"}, {"A3", "Bella"}}));

    csv.headerLine = false;
    QVERIFY(csv.HeaderLabels(lines).isEmpty());
    // With no header line, the "ID" line counts as data and joins the two animal rows.
    QCOMPARE(csv.SplitDataRows(lines).size(), 3);
}

void TestCmnCsvFormat::linesOfBlanksHoldNoData()
{
    const QStringList lines{"  ", "ID,Name", " \t ", "A1,Bella", "", "# note", " ,"};
    const CmnCsvFormat csv = Format(QStringLiteral("none,1,comma,#,1,1"));
    QCOMPARE(csv.HeaderLabels(lines), (QStringList{"ID", "Name"}));
    // A line of blanks is skipped, but " ," contains a separator and so gives a row of two empty
    // fields.
    QCOMPARE(csv.SplitDataRows(lines), (QList<QStringList>{{"A1", "Bella"}, {"", ""}}));
    QVERIFY(CmnCsvFormat::IsEmptyRow(csv.SplitLine("  ")));
    QVERIFY(CmnCsvFormat::IsEmptyRow(csv.SplitLine("# note")));
    QVERIFY(!CmnCsvFormat::IsEmptyRow(csv.SplitLine(" ,")));
}

QTEST_GUILESS_MAIN(TestCmnCsvFormat)
#include "tst_csvformat.moc"
