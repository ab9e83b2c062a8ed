/*
 * Runs the CSV, HTML, spreadsheet XML and text document export controllers through the calls of a
 * table walk and checks the resulting bytes, files, document and error reports. The file tests
 * build a Table, open a controller on a path in a temporary folder, pass both to Walk and destroy
 * the controller before they look at the disk or at the reports. That order matters, because the
 * finished file and the report are expected once the controller is gone. Reports go to a list
 * instead of the user, and init gives each test an empty list and a new folder.
 */
#include "CmnExportErrorReporter.h"
#include "CmnExportTableController_CSV.h"
#include "CmnExportTableController_HTML.h"
#include "CmnExportTableController_TextDocument.h"
#include "CmnExportTableController_XLSXML.h"

#include "FileSizeLimit.h"
#include "NotAFileTarget.h"
#include "ZipEntry.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>


namespace {

// Carries its own format, so a cell can differ from its column. The raw and display texts are kept
// apart because the outputs differ: the spreadsheet test expects the raw 0 where the text document
// test expects 0.00%.
struct Cell
{
    CmnExportCellFormat format;
    QString raw;
    QString display;
};

// The lists run in parallel: Walk reads labels by the index of columnFormats, so both need the
// same length. rowLabels needs an entry for each row when row headers are on and may stay empty
// otherwise.
struct Table
{
    QVector<CmnExportCellFormat> columnFormats;
    QStringList labels;
    QStringList rowLabels;
    QVector<QVector<Cell>> rows;
};

CmnExportCellFormat Format(int type, bool percentage = false)
{
    CmnExportCellFormat format;
    format.valueType = type;
    format.percentage = percentage;
    return format;
}

// Three rows holding what breaks exports: a quote, the separators, a line feed, markup, a non-ASCII
// name, a control character, absent numbers and dates, a NaN, and a cell typed unlike its column.
Table SmallTable()
{
    using F = CmnExportCellFormat;
    Table t;
    t.columnFormats = {Format(F::String), Format(F::Date), Format(F::Int32), Format(F::Double),
                       Format(F::Float, true), Format(F::String)};
    t.labels = QStringList{"Name", "Date of birth", "Litter", "Weight", "COI", "Note"};
    t.rowLabels = QStringList{"R1", "R2", "R3"};
    // Takes the formats from t when it is called, so columnFormats has to be filled first. The
    // size of raw sets the number of cells, and display needs at least as many entries.
    auto row = [&](const QStringList& raw, const QStringList& display) {
        QVector<Cell> cells;
        for (int c = 0; c < raw.size(); ++c)
            cells.append({t.columnFormats[c], raw[c], display[c]});
        return cells;
    };
    t.rows.append(row({"Rex \"Junior\"", "2020-03-15T00:00:00.000", "3", "12.5", "0.0625", "a,b\tc"},
                      {"Rex \"Junior\"", "15/03/2020", "3", "12.50", "6.25%", "a,b\tc"}));
    t.rows.append(row({QString::fromUtf8("Müller"), "", "", "nan", "0", "line1\nline2"},
                      {QString::fromUtf8("Müller"), "", "", "nan", "0.00%", "line1\nline2"}));
    // The control character is joined as a QChar because a hex escape inside one literal would
    // also take the letters b and e that follow it as hex digits.
    const QString bell = QStringLiteral("ring") + QChar(7) + QStringLiteral("bell");
    t.rows.append(row({"<&>", "2019-12-01T00:00:00.000", "-2", "7", "1", bell},
                      {"<&>", "01/12/2019", "-2", "7.00", "100.00%", bell}));
    t.rows[2][3].format = Format(F::Int32); // a whole number in a fractional column
    return t;
}

// Gives a table of a chosen length with predictable content. Row index 3, for example, gets the
// label 4, the identifier ID-3 and the value 0.75.
Table GeneratedTable(int rows)
{
    Table t;
    t.columnFormats = {Format(CmnExportCellFormat::String), Format(CmnExportCellFormat::Double)};
    t.labels = QStringList{"Identifier", "Value"};
    for (int r = 0; r < rows; ++r) {
        t.rowLabels.append(QString::number(r + 1));
        // QString::number keeps six significant digits by default. The largest value used here,
        // 19999 * 0.25 = 4999.75, just fits without rounding.
        const QString value = QString::number(r * 0.25);
        t.rows.append({{t.columnFormats[0], QStringLiteral("ID-%1").arg(r), QStringLiteral("ID-%1").arg(r)},
                       {t.columnFormats[1], value, value}});
    }
    return t;
}

// The table walker's calling order. With cancelBeforeRow >= 0 the user cancels before that row.
bool Walk(CCmnExportTableController& controller, const Table& table, bool rowHeaders, int cancelBeforeRow = -1)
{
    const int columns = table.columnFormats.size();
    // A controller that asks for a prepass gets the column formats first and then the cell formats
    // row by row, all before BeginDocument. It can so know which formats occur before it starts
    // the document.
    if (controller.NeedsPrepass()) {
        for (const CmnExportCellFormat& format : table.columnFormats)
            controller.PrepareColumn(format);
        for (int r = 0; r < table.rows.size() && controller.error.isEmpty(); ++r)
            for (const Cell& cell : table.rows[r])
                controller.PrepareCell(cell.format);
    }
    // The column count leaves out the row headers, which are announced by the flag. SmallTable
    // with row headers passes 6 here and ends up 7 columns wide.
    controller.BeginDocument(rowHeaders, table.rows.size(), columns);
    controller.BeginHeaderRow();
    // The corner above the row headers gets an empty text, so the header row is as wide as the
    // data rows.
    if (rowHeaders)
        controller.SetRowHeader(QString());
    for (int c = 0; c < columns; ++c)
        controller.AddHeaderCell(table.columnFormats[c], table.labels[c]);
    controller.EndHeaderRow();
    controller.AfterHeaderRows();
    // The error is looked at before each row, so a failed write ends the loop after the row that
    // hit it. The closing calls below still run and the result is still true; false is kept for a
    // cancelled walk.
    for (int r = 0; r < table.rows.size() && controller.error.isEmpty(); ++r) {
        // The default of -1 matches no row. With 3, the rows at index 0, 1 and 2 are written, then
        // the error is set and the closing calls are skipped, which leaves the controller with an
        // unfinished document.
        if (r == cancelBeforeRow) {
            controller.SetError(QStringLiteral("Cancelled"));
            return false;
        }
        controller.BeginDataRow();
        if (rowHeaders)
            controller.SetRowHeader(table.rowLabels[r]);
        for (const Cell& cell : table.rows[r])
            controller.AddDataCell(cell.format, cell.raw, cell.display);
        controller.EndDataRow();
    }
    controller.AfterDataRows();
    controller.EndDocument();
    return true;
}

// Switches off the automatic choice and names the codec and line end outright. The golden files
// are compared byte by byte, so the output must not depend on the platform's own line end.
CmnAutomaticOrCustomValue<CmnTextEncoding> Utf8(bool byteOrderMark)
{
    CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
    encoding.automatic = false;
    encoding.customValue.codec = QStringLiteral("UTF-8");
    encoding.customValue.lineEnd = QStringLiteral("LF");
    encoding.customValue.byteOrderMark = byteOrderMark;
    return encoding;
}

// Stores the format as the automatic value, whereas Utf8 fills in the custom one. With comma false
// the file is separated by tabs.
CmnAutomaticOrCustomValue<CmnCsvFormat> CsvFormat(bool comma, bool headerLine)
{
    CmnAutomaticOrCustomValue<CmnCsvFormat> format;
    CmnCsvFormat value;
    value.SetCommaSeparated(comma);
    value.headerLine = headerLine;
    format.SetAutomaticValue(value);
    return format;
}

// Joins the file format with the CSV options, so that a single test data column selects a complete
// controller setup.
enum class Kind
{
    Tab,
    Comma,
    TabWithoutHeaderLine,
    Html,
    Xml,
};

// Open takes different arguments in each class, so it is called on the concrete type before the
// pointer becomes one to the base. Its result is not returned: a failed open still yields a
// controller, and the caller has to look at its error.
std::unique_ptr<CCmnExportTableController> OpenController(Kind kind, const QString& path)
{
    switch (kind) {
    case Kind::Tab:
    case Kind::Comma:
    case Kind::TabWithoutHeaderLine: {
        auto csv = std::make_unique<CCmnExportTableController_CSV>(QStringLiteral("Export"), nullptr);
        csv->Open(path, Utf8(false), CsvFormat(kind == Kind::Comma, kind != Kind::TabWithoutHeaderLine));
        return csv;
    }
    case Kind::Html: {
        auto html = std::make_unique<CCmnExportTableController_HTML>(QStringLiteral("Export"), nullptr);
        html->Open(path, Utf8(true));
        return html;
    }
    case Kind::Xml: {
        auto xml = std::make_unique<CCmnExportTableController_XLSXML>(QStringLiteral("Export"), nullptr);
        // Two decimals lead to the number format 0.00, in the way that spreadsheetNumberFormats
        // expects 0.000000 for six.
        xml->decimals = 2;
        xml->Open(path);
        return xml;
    }
    }
    return nullptr;
}

// A file that cannot be opened gives a marker text instead of an empty array, so it cannot be
// mistaken for an empty file and shows up clearly in a failed comparison.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return from the function they stand in. A failure here is recorded, but the
// calling test goes on with its next statement.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The first line where two texts differ, for a readable failure.
QString FirstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    // value() gives an empty array past the end of a list, so the shorter text is compared as if
    // it went on with blank lines.
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        // Bytes that would be invisible are shown percent-encoded, a carriage return as %0D for
        // instance. Both texts go in through one arg call, so that an escape such as %1F in the
        // first is not taken for a place marker when the second is filled in.
        if (a.value(i) != e.value(i))
            return QStringLiteral("line %1:\n  actual:   %2\n  expected: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(a.value(i).toPercentEncoding(" <>/=\"':;,.%&-#!")),
                     QString::fromUtf8(e.value(i).toPercentEncoding(" <>/=\"':;,.%&-#!")));
    }
    return QString();
}

} // namespace

// Lets QVariant hold a Kind, which addColumn and QFETCH need. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestExportControllers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void goldenFiles_data();
    void goldenFiles();
    void spreadsheetReadsBack();
    void spreadsheetNumberFormats_data();
    void spreadsheetNumberFormats();
    void spreadsheetOfTextHasOnlyTheDefaultStyle();
    void failedExportKeepsExistingFile_data();
    void failedExportKeepsExistingFile();
    void cancelCreatesNoFile();
    void openFailureReportedOnce();
    void notAFileIsRefused_data();
    void notAFileIsRefused();
    void textDocumentTable();
    void textDocumentSavesOdtAndPdf();
    void textDocumentRefusesTableBeyondMemory();

private:
    // Filled by the reporter set in initTestCase. Tests compare its size to show that a failure is
    // reported once and not repeated.
    QStringList reported;
    // Replaced before each test and each data row. Letting go of the old QTemporaryDir deletes its
    // folder with whatever the test left there.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportControllers::initTestCase()
{
    // Registers the compiled-in resources before goldenFiles reads them. Resources that come from
    // a static library are not registered without this call.
    Q_INIT_RESOURCE(exportgolden);
    CmnSetExportErrorReporter([this](QWidget*, const QString& error) { reported.append(error); });
}

// Qt Test calls this before each data row too, so a row cannot see the files or reports of the row
// before it.
void TestExportControllers::init()
{
    reported.clear();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestExportControllers::cleanupTestCase()
{
    // The reporter captured this object, so it has to be taken out before the object is destroyed.
    CmnSetExportErrorReporter(nullptr);
}

// The golden column serves twice: as the name of the file to write and as the name of the expected
// file among the resources.
void TestExportControllers::goldenFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("rowHeaders");
    QTest::addColumn<QString>("golden");
    QTest::newRow("tab without quotes, row headers") << Kind::Tab << true << "tab_rowheaders.txt";
    QTest::newRow("comma with quotes") << Kind::Comma << false << "comma.csv";
    QTest::newRow("no header line") << Kind::TabWithoutHeaderLine << true << "noheader.txt";
    QTest::newRow("html, row headers") << Kind::Html << true << "rowheaders.html";
    QTest::newRow("html") << Kind::Html << false << "norowheaders.html";
    QTest::newRow("spreadsheet, row headers") << Kind::Xml << true << "rowheaders.xml";
    QTest::newRow("spreadsheet") << Kind::Xml << false << "norowheaders.xml";
}

void TestExportControllers::goldenFiles()
{
    QFETCH(Kind, kind);
    QFETCH(bool, rowHeaders);
    QFETCH(QString, golden);
    const QString path = dir->filePath(golden);
    // Starting with an existing file shows that a successful export replaces it. Any rest of the
    // old text would break the byte comparison.
    WriteFile(path, "an older export, replaced by a successful one");
    {
        // The block ends the controller's life before the file is read, because the target is
        // expected to be complete only after that.
        auto controller = OpenController(kind, path);
        QVERIFY2(controller->error.isEmpty(), qPrintable(controller->error));
        QVERIFY(Walk(*controller, SmallTable(), rowHeaders));
        QVERIFY2(controller->error.isEmpty(), qPrintable(controller->error));
    }
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
    const QByteArray actual = ReadFile(path);
    // A golden file missing from the resources reads as the marker text of ReadFile, so the
    // comparison fails instead of passing on two empty arrays.
    const QByteArray expected = ReadFile(QStringLiteral(":/exportgolden/") + golden);
    QVERIFY2(actual == expected, qPrintable(FirstDifference(actual, expected)));
    // The target has to be alone in the folder, so a working file left beside it under a visible
    // name fails the test.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{golden});
}

void TestExportControllers::spreadsheetReadsBack()
{
    const QString path = dir->filePath(QStringLiteral("table.xml"));
    {
        auto controller = OpenController(Kind::Xml, path);
        QVERIFY(Walk(*controller, SmallTable(), true));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList styles;
    QStringList columns;
    QList<QStringList> rows;
    QStringList cellTypes; // type of each data value, "-" for a cell without one
    QString expandedColumns;
    while (!reader.atEnd()) {
        // Only start elements matter. Row opens a new list, Cell adds a "-" as its type, and a
        // Data element inside the cell overwrites that mark.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("Style"))
            styles.append(attributes.value(QLatin1String("ss:ID")).toString());
        else if (name == QLatin1String("Table"))
            expandedColumns = attributes.value(QLatin1String("ss:ExpandedColumnCount")).toString();
        else if (name == QLatin1String("Column"))
            columns.append(attributes.value(QLatin1String("ss:Index")).toString());
        else if (name == QLatin1String("Row"))
            rows.append(QStringList());
        else if (name == QLatin1String("Cell") && rows.size() > 1)
            cellTypes.append(QStringLiteral("-"));
        else if (name == QLatin1String("Data")) {
            // The header row is the first list, so a size above 1 means that the reader is in a
            // data row. cellTypes therefore leaves out the header cells.
            if (rows.size() > 1)
                cellTypes.last() = attributes.value(QLatin1String("ss:Type")).toString();
            // readElementText moves the reader on to the end tag. The name taken above refers to
            // the reader's own buffer and must not be used after this.
            rows.last().append(reader.readElementText());
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Besides plain text the table holds dates, whole numbers, fractional numbers and percentages,
    // which makes four styles after Default. The whole number placed in the Weight column shares
    // the style of Litter and adds none.
    QCOMPARE(styles, (QStringList{"Default", "s62", "s63", "s64", "s65"}));
    QCOMPARE(expandedColumns, QStringLiteral("7"));
    // Indexes count from 1 and the row headers take the first, so the date is column 3 and COI is
    // column 6. The text columns 2 and 7 get no Column element.
    QCOMPARE(columns, (QStringList{"3", "4", "5", "6"}));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], (QStringList{"", "Name", "Date of birth", "Litter", "Weight", "COI", "Note"}));
    // The empty date, the empty number and the NaN have no Data element, so four of the seven
    // cells leave a text. COI is the raw 0 and not 0.00%.
    QCOMPARE(rows[2], (QStringList{"R2", QString::fromUtf8("Müller"), "0", "line1\nline2"}));
    // XML 1.0 does not allow character 7, so it is expected to be dropped and the letters around
    // it to close up.
    QCOMPARE(rows[3].last(), QStringLiteral("ringbell"));
    // Each data row adds seven entries, so the row R2 starts at 7 and R3 at 14.
    QCOMPARE(cellTypes.mid(7, 7), (QStringList{"String", "String", "-", "-", "-", "Number", "String"}));
    QCOMPARE(cellTypes.mid(14, 7), (QStringList{"String", "String", "DateTime", "Number", "Number", "Number", "String"}));
}

// The decimals are set in the rows where they must have no effect too: a whole number with 3
// decimals stays 0, and -2 counts as none.
void TestExportControllers::spreadsheetNumberFormats_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("percentage");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::newRow("integer") << int(CmnExportCellFormat::Int64) << false << 3 << "0";
    QTest::newRow("six decimals") << int(CmnExportCellFormat::Double) << false << 6 << "0.000000";
    QTest::newRow("no decimals") << int(CmnExportCellFormat::Float) << false << 0 << "0";
    QTest::newRow("negative decimals") << int(CmnExportCellFormat::Double) << false << -2 << "0";
    QTest::newRow("percentage") << int(CmnExportCellFormat::Float) << true << 2 << "0.00%";
    QTest::newRow("whole percentage") << int(CmnExportCellFormat::Double) << true << 0 << "0%";
    QTest::newRow("date") << int(CmnExportCellFormat::Date) << false << 2 << "Short Date";
}

void TestExportControllers::spreadsheetNumberFormats()
{
    QFETCH(int, type);
    QFETCH(bool, percentage);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    const QString path = dir->filePath(QStringLiteral("formats.xml"));
    {
        CCmnExportTableController_XLSXML controller(QStringLiteral("Export"), nullptr);
        // Both settings get the same number, so a data row need not say which of them its format
        // depends on.
        controller.decimals = decimals;
        controller.percentDecimals = decimals;
        QVERIFY(controller.Open(path));
        // There are no data rows, so the style can come from the column format alone.
        Table table;
        table.columnFormats = {Format(type, percentage)};
        table.labels = QStringList{"Value"};
        QVERIFY(Walk(controller, table, false));
    }
    const QString text = QString::fromUtf8(ReadFile(path));
    // The indentation is part of the text searched for, so a change in the layout of the written
    // XML fails here even if its meaning stays the same.
    QVERIFY2(text.contains(QStringLiteral("<Style ss:ID=\"s62\">\n            <NumberFormat ss:Format=\"%1\"/>").arg(format)),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<Column ss:Index=\"1\" ss:StyleID=\"s62\"/>")));
}

void TestExportControllers::spreadsheetOfTextHasOnlyTheDefaultStyle()
{
    const QString path = dir->filePath(QStringLiteral("text.xml"));
    {
        CCmnExportTableController_XLSXML controller(QStringLiteral("Export"), nullptr);
        QVERIFY(controller.Open(path));
        Table table;
        // These four types must all be written as text, including the one whose raw text is 1 and
        // whose display text is Yes.
        for (int type : {0, 1, 9, 10}) {
            table.columnFormats.append(Format(type));
            table.labels.append(QString::number(type));
        }
        table.rows.append({{Format(0), "a", "a"}, {Format(1), "1", "Yes"}, {Format(9), "3y", "3y"}, {Format(10), "x", "x"}});
        QVERIFY(Walk(controller, table, false));
    }
    const QString text = QString::fromUtf8(ReadFile(path));
    // The blank after the word keeps the enclosing Styles element out of the count.
    QCOMPARE(text.count(QStringLiteral("<Style ")), 1);
    QVERIFY(!text.contains(QStringLiteral("<Column")));
    QVERIFY(!text.contains(QStringLiteral("StyleID")));
    // Four header cells and four data cells make eight.
    QCOMPARE(text.count(QStringLiteral("ss:Type=\"String\"")), 8);
}

void TestExportControllers::failedExportKeepsExistingFile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("fullDisk"); // else the user cancels after the third row
    for (bool fullDisk : {false, true}) {
        const char* how = fullDisk ? "full disk" : "cancel";
        QTest::addRow("csv, %s", how) << Kind::Comma << fullDisk;
        QTest::addRow("html, %s", how) << Kind::Html << fullDisk;
        QTest::addRow("spreadsheet, %s", how) << Kind::Xml << fullDisk;
    }
}

// Both ways of failing have to end alike: one report, the old file with its old bytes, and nothing
// else in the folder.
void TestExportControllers::failedExportKeepsExistingFile()
{
    QFETCH(Kind, kind);
    QFETCH(bool, fullDisk);
    const QString path = dir->filePath(QStringLiteral("pedigree.txt"));
    const QByteArray before = "last month's export\n";
    WriteFile(path, before);
    {
        // Declared before the controller and therefore destroyed after it, so the limit still
        // holds during the controller's last writes.
        std::unique_ptr<FileSizeLimit> limit;
        if (fullDisk)
            limit = std::make_unique<FileSizeLimit>(64 * 1024);
        auto controller = OpenController(kind, path);
        QVERIFY2(controller->error.isEmpty(), qPrintable(controller->error));
        // An identifier and its value take at least five characters, so 20000 rows give at least
        // 100000, well past the 65536 of the limit. Ten rows are enough for cancelling before row
        // index 3.
        const Table table = GeneratedTable(fullDisk ? 20000 : 10);
        const bool completed = Walk(*controller, table, true, fullDisk ? -1 : 3);
        // Walk returns false just for the cancel. A write error leaves its loop through the error
        // text and still gives true.
        QCOMPARE(completed, fullDisk);
        // A full disk stops the walk at once, not only when the file is closed.
        QVERIFY(!controller->error.isEmpty());
        controller.reset();
    }
    QCOMPARE(reported.size(), 1);
    // The wording for a full disk comes from outside this test, so it is checked only for being
    // present and for not being the cancel text.
    if (fullDisk)
        QVERIFY2(!reported[0].isEmpty() && reported[0] != QLatin1String("Cancelled"), qPrintable(reported[0]));
    else
        QCOMPARE(reported[0], QStringLiteral("Cancelled"));
    QCOMPARE(ReadFile(path), before);
    // Hidden entries are listed as well, so a leftover working file whose name starts with a dot
    // is noticed.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pedigree.txt"});
}

// The same cancel without an earlier file: the name must not appear at all, not even as an empty
// file.
void TestExportControllers::cancelCreatesNoFile()
{
    const QString path = dir->filePath(QStringLiteral("new.csv"));
    {
        auto controller = OpenController(Kind::Comma, path);
        QVERIFY(!Walk(*controller, GeneratedTable(10), false, 3));
    }
    QCOMPARE(reported, QStringList{"Cancelled"});
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestExportControllers::openFailureReportedOnce()
{
    const QString path = dir->filePath(QStringLiteral("no such folder/table.csv"));
    {
        CCmnExportTableController_CSV controller(QStringLiteral("Export"), nullptr);
        QVERIFY(!controller.Open(path, Utf8(false), CsvFormat(true, true)));
        QVERIFY2(controller.error.startsWith(QStringLiteral("Cannot open file '%1' for writing: ").arg(path)),
                 qPrintable(controller.error));
        // The system's reason follows the colon and can vary, so the test asks only that some text
        // is there.
        QVERIFY(controller.error.size() > QStringLiteral("Cannot open file '%1' for writing: ").arg(path).size());
    }
    QCOMPARE(reported.size(), 1);
    QVERIFY(reported[0].startsWith(QStringLiteral("Cannot open file '")));
    // Folders are listed too, which shows that the missing folder was not created for the export.
    QVERIFY(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestExportControllers::notAFileIsRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ENotAFile>("notAFile");
    for (const auto& taken : NotAFileKinds()) {
        // Each pair from NotAFileKinds holds the kind and its description, and each is tried with
        // four export kinds.
        QTest::addRow("text, %s", taken.second) << Kind::Tab << "taken.txt" << taken.first;
        QTest::addRow("csv, %s", taken.second) << Kind::Comma << "taken.csv" << taken.first;
        QTest::addRow("html, %s", taken.second) << Kind::Html << "taken.htm" << taken.first;
        QTest::addRow("spreadsheet, %s", taken.second) << Kind::Xml << "taken.xml" << taken.first;
    }
}

// A name taken by a FIFO, a device or a folder is refused before anything is written, and stays as it was: the
// export would replace it.
void TestExportControllers::notAFileIsRefused()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(ENotAFile, notAFile);
    const QString path = dir->filePath(name);
    MAKE_NOT_A_FILE(notAFile, path);
    {
        auto controller = OpenController(kind, path);
        // The error is expected from Open alone, since Walk is not called. One arg call replaces
        // both places marked %1.
        QCOMPARE(controller->error, QStringLiteral("Cannot open file '%1' for writing: %1 is not a file").arg(path));
    }
    QCOMPARE(reported.size(), 1);
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // Without QDir::System the listing would leave out FIFOs and devices, the very entries
    // expected here.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

// This controller needs no path and no Open: the walk builds a QTextDocument in memory, which
// stays with the controller and is examined while that is alive.
void TestExportControllers::textDocumentTable()
{
    CCmnExportTableController_TextDocument controller(QStringLiteral("Export"), nullptr);
    QFont font(QStringLiteral("Sans"), 7);
    controller.SetFont(font);
    QVERIFY(Walk(controller, SmallTable(), true));
    QVERIFY(controller.error.isEmpty());
    QTextDocument* document = controller.Document();
    QCOMPARE(document->defaultFont().pointSize(), 7);
    QTextFrame* root = document->rootFrame();
    // A QTextTable is a frame, so the export has to show up as the single child of the root frame.
    QCOMPARE(root->childFrames().size(), 1);
    auto* table = qobject_cast<QTextTable*>(root->childFrames().first());
    QVERIFY(table);
    QCOMPARE(table->rows(), 4);
    QCOMPARE(table->columns(), 7);
    QCOMPARE(table->format().cellPadding(), 2.0);
    QCOMPARE(table->format().borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    // Row 0 is the header and column 0 the row headers, so (1, 2) is the birth date of the first
    // data row. The selection runs between the cell's own first and last positions and takes in no
    // neighbour.
    auto text = [&](int r, int c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    // A cursor reports the format of the character before it, so it first steps over one
    // character. The cell must not be empty, or the step would leave it.
    auto weight = [&](int r, int c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat().fontWeight();
    };
    QCOMPARE(text(0, 1), QStringLiteral("Name"));
    // 75 is the value of QFont::Bold in Qt 5.
    QCOMPARE(weight(0, 1), 75);
    QCOMPARE(text(1, 0), QStringLiteral("R1"));
    QCOMPARE(weight(1, 0), 75);
    QCOMPARE(text(1, 2), QStringLiteral("15/03/2020"));
    QCOMPARE(weight(1, 2), int(QFont::Normal));
    QCOMPARE(text(3, 1), QStringLiteral("<&>"));
    QCOMPARE(text(2, 5), QStringLiteral("0.00%"));
    // A line feed breaks the line inside the cell's one paragraph.
    QCOMPARE(text(2, 6), QStringLiteral("line1") + QChar(QChar::LineSeparator) + QStringLiteral("line2"));
    QCOMPARE(table->cellAt(2, 6).firstCursorPosition().block(), table->cellAt(2, 6).lastCursorPosition().block());
    QCOMPARE(text(2, 2), QString());
}

void TestExportControllers::textDocumentSavesOdtAndPdf()
{
    CCmnExportTableController_TextDocument controller(QStringLiteral("Export"), nullptr);
    QVERIFY(Walk(controller, SmallTable(), false));

    const QString odt = dir->filePath(QStringLiteral("table.odt"));
    QTextDocumentWriter writer(odt, "odf");
    QVERIFY(writer.write(controller.Document()));
    // An ODT file is a ZIP archive whose text is in content.xml. The strings below are therefore
    // given as XML writes them, with <&> as &lt;&amp;&gt;.
    const QByteArray content = ZipEntry(ReadFile(odt), "content.xml");
    QVERIFY(!content.isEmpty());
    for (const char* text : {"Date of birth", "Rex &quot;Junior&quot;", "15/03/2020", "M\xc3\xbc" "ller", "&lt;&amp;&gt;",
                             "100.00%"})
        QVERIFY2(content.contains(text), text);
    QVERIFY(content.contains("table:table"));
    // Both lines of a cell with a line feed stay in its one table cell.
    const int line1 = content.indexOf("line1");
    QVERIFY(line1 > 0);
    QVERIFY(content.indexOf("line2", line1) < content.indexOf("</table:table-cell>", line1));

    const QString pdf = dir->filePath(QStringLiteral("table.pdf"));
    {
        // The block destroys the writer before the file is read, so that the PDF is complete by
        // then.
        QPdfWriter printer(pdf);
        controller.Document()->print(&printer);
    }
    QVERIFY(ReadFile(pdf).startsWith("%PDF-"));
}

void TestExportControllers::textDocumentRefusesTableBeyondMemory()
{
    // Fits in a 32-bit int, whose largest value is 2147483647, but multiplied by the 10 columns it
    // gives 20000000000 cells, which does not.
    const int rows = 2000000000;
    {
        CCmnExportTableController_TextDocument controller(QStringLiteral("Export"), nullptr);
        controller.BeginDocument(true, rows, 10);
        // The message shows the count in the form of the default locale, for example 2,000,000,000
        // in an English one, so the expected text is built the same way.
        QVERIFY2(controller.error.contains(QLocale().toString(rows)), qPrintable(controller.error));
        // The walk stops after the header row; nothing was built.
        controller.BeginHeaderRow();
        // Walk looks at the error only before data rows, so the header calls still arrive after a
        // failed BeginDocument and must leave the document empty.
        controller.AddHeaderCell(Format(0), QStringLiteral("Name"));
        controller.EndHeaderRow();
        controller.EndDocument();
        QVERIFY(controller.Document()->isEmpty());
    }
    QCOMPARE(reported.size(), 1);
}

// Creates a GUI application, which fonts and text layout need. The moc file comes last because it
// needs the complete class above.
QTEST_MAIN(TestExportControllers)
#include "tst_exportcontrollers.moc"
