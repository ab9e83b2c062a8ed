// The export and printing of record tables: the file kinds, the cell formats, the walk into a controller, the
// files written, cancel and failure, the numbers of a listing as exported, the many-rows question, a model reset
// during the walk and the preview.

#include "ExportTestModel.h"

#include "ExportColsPanel.h"
#include "ExportColumnSelection.h"
#include "OurModel.h"
#include "PropertyCodeNames.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableExport.h"
#include "RecordTableExportHooks.h"

#include "ViewTestFixture.h"

#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnCsvFormat.h"
#include "CmnExportErrorReporter.h"
#include "CmnExportTableController.h"
#include "CmnMessageBox.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnProgressDialog.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "CmnTextUtils.h"

#include "FileSizeLimit.h"
#include "NotAFileTarget.h"
#include "SaveFileDialogAnswer.h"
#include "ZipEntry.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QXmlStreamReader>

#include <functional>

namespace {

// Copied from a message box before the responder answers it, because the box itself is gone by the
// time a test looks.
struct SeenBox
{
    QString title;
    QString text;
    bool question;
};

// Writes every call it receives as one line.
class CRecordingController : public CCmnExportTableController
{
public:
    // Neither the title nor the missing parent matters to the tests; they look only at the log and
    // at the error.
    CRecordingController() : CCmnExportTableController(QStringLiteral("t"), nullptr) {}
    // Runs before the base class destructor, which therefore finds no error text, even after a
    // walk that was stopped on purpose.
    ~CRecordingController() override { error.clear(); }

    // Shortens a format to its value type and a percent sign: a double shown as a percentage gives
    // 7%, a plain text gives 0. The date pattern is left out of the log; makeExportCellFormat()
    // checks it.
    static QString Format(const CmnExportCellFormat& format)
    {
        return QStringLiteral("%1%2").arg(format.valueType).arg(format.percentage ? QStringLiteral("%") : QString());
    }
    void BeginDocument(bool rowHeaders, int rows, int columns) override
    {
        log << QStringLiteral("begin %1 %2 %3").arg(rowHeaders).arg(rows).arg(columns);
    }
    void SetRowHeader(const QString& text) override { log << QStringLiteral("rowheader [%1]").arg(text); }
    void BeginHeaderRow() override { log << QStringLiteral("headerrow"); }
    void AddHeaderCell(const CmnExportCellFormat& format, const QString& label) override
    {
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // format or the label can't be taken for a place marker.
        log << QStringLiteral("header %1 [%2]").arg(Format(format), label);
    }
    void EndHeaderRow() override { log << QStringLiteral("endheaderrow"); }
    void AfterHeaderRows() override { log << QStringLiteral("afterheaders"); }
    void BeginDataRow() override { log << QStringLiteral("row"); }
    void AddDataCell(const CmnExportCellFormat& format, const QString& rawText, const QString& displayText) override
    {
        log << QStringLiteral("cell %1 [%2] [%3]").arg(Format(format), rawText, displayText);
    }
    void EndDataRow() override { log << QStringLiteral("endrow"); }
    void AfterDataRows() override { log << QStringLiteral("afterrows"); }
    void EndDocument() override { log << QStringLiteral("end"); }

    // One entry per call in the order of the calls, so comparing the whole list also checks the
    // sequence.
    QStringList log;
};

// Declares which texts of the data cells it writes.
class CTextChoosingController : public CRecordingController
{
public:
    explicit CTextChoosingController(int texts) : texts(texts) {}
    // Gives the same answer for every format, so any difference between columns in the log comes
    // from the walk and not from this controller.
    int CellTexts(const CmnExportCellFormat&) const override { return texts; }
    // A combination of the flags CellRawText and CellDisplayText.
    int texts;
};

// Cancels the progress dialog of the walk as soon as it processes events.
class CProgressCanceller : public QObject
{
public:
    // With an action, runs that in place of the cancelling; modelResetStopsTheWalk() uses it to
    // change the model in the middle of a walk. Create the object before starting the export,
    // which doesn't return until it is over.
    explicit CProgressCanceller(std::function<void()> action = nullptr) : action(std::move(action))
    {
        // A zero interval fires on each turn of the event loop, so it acts the first time the walk
        // lets events through while its dialog exists.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [this] {
            // The walk creates its progress dialog itself and gives no access to it, so it is
            // looked up by type among the top-level windows.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CCmnProgressDialog*>(widget);
                if (!progress || fired)
                    continue;
                // Set before the action or the cancelling, either of which may let events through
                // and so bring the timer back here.
                fired = true;
                if (this->action)
                    this->action();
                else
                    progress->cancel();
            }
        });
        timer.start();
    }
    // Tests check it to be sure that the walk really was interrupted and didn't just finish before
    // the timer came round.
    bool fired = false;

private:
    std::function<void()> action;
    QTimer timer;
};

// A file that can't be opened gives the same empty array as an empty file; callers compare with
// content that is not empty, so both fail there.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    // Closed and flushed when the function ends, so the content is on disk before the export under
    // test starts.
    QFile file(path);
    // On failure this leaves only the helper: the test is marked as failed, but its remaining
    // lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A cell of a spreadsheet workbook as a spreadsheet program reads it: the data type and text, and the number
// format of the style that the cell names itself (empty when it names none).
struct WorkbookCell
{
    QString type;
    QString text;
    QString numberFormat;
};

// The rows of a workbook's table; empty when the file is no well-formed XML.
QVector<QVector<WorkbookCell>> ReadWorkbook(const QByteArray& bytes)
{
    // Reads in a single forward pass, which works because the styles come before the rows that
    // refer to them. A style set on a Column element is ignored on purpose: a cell has to name its
    // own style to get a number format here.
    QXmlStreamReader xml(bytes);
    // The number format by style ID. A NumberFormat without a Format attribute is entered as an
    // empty text.
    QHash<QString, QString> formats;
    // The ID of the Style element opened last; the NumberFormat inside it is filed under this ID.
    QString style;
    QVector<QVector<WorkbookCell>> rows;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The element's name comes without its namespace prefix, whereas the attributes below are
        // looked up by their full names, such as ss:ID.
        const QStringRef name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("Style"))
            style = attributes.value(QLatin1String("ss:ID")).toString();
        else if (name == QLatin1String("NumberFormat"))
            formats.insert(style, attributes.value(QLatin1String("ss:Format")).toString());
        else if (name == QLatin1String("Row"))
            rows.append(QVector<WorkbookCell>());
        else if (name == QLatin1String("Cell") && !rows.isEmpty())
            rows.last().append(
                {QString(), QString(), formats.value(attributes.value(QLatin1String("ss:StyleID")).toString())});
        else if (name == QLatin1String("Data") && !rows.isEmpty() && !rows.last().isEmpty()) {
            // The Data element belongs to the cell opened last. A cell without one, as an unset
            // number is written, keeps an empty type and text.
            rows.last().last().type = attributes.value(QLatin1String("ss:Type")).toString();
            rows.last().last().text = xml.readElementText();
        }
    }
    // Rows read before an XML error are thrown away, so a file that was cut short can't pass for a
    // short table.
    return xml.hasError() ? QVector<QVector<WorkbookCell>>() : rows;
}

} // namespace

// The tests replace the dialogs, message boxes and error reports of the export code with hooks
// that note what they see in the members below. initTestCase() installs the hooks for the whole
// run, init() resets the notes and the table before each test, and cleanup() checks that nothing
// was left running. A test that swaps a hook has to put the usual one back.
class TestRecordTableExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void chooseExportFile_data();
    void chooseExportFile();
    void chooseExportFileAsksOnTheCompletedName_data();
    void chooseExportFileAsksOnTheCompletedName();
    void makeExportCellFormat_data();
    void makeExportCellFormat();
    void writeModelTableWalksRowsAndColumns();
    void writeModelTableWritesEveryCell();
    void writeModelTableReadsTheTextsTheControllerWrites_data();
    void writeModelTableReadsTheTextsTheControllerWrites();
    void writeModelTableFollowsTheValueTypeOfEachCell();
    void exportWritesTheFile_data();
    void exportWritesTheFile();
    void exportWithColumnsWritesTheChosenColumns();
    void cancelKeepsTheExistingFile_data();
    void cancelKeepsTheExistingFile();
    void cancelledPrintShowsCancelledOnce_data();
    void cancelledPrintShowsCancelledOnce();
    void failedDocumentFileNamesTheFile_data();
    void failedDocumentFileNamesTheFile();
    void odtExportWritesTheRows_data();
    void odtExportWritesTheRows();
    void failedOdtExportKeepsTheFile();
    void notAFileIsRefused_data();
    void notAFileIsRefused();
    void printIntoTheChosenFile();
    void exportedNumbersReadBackExactly_data();
    void exportedNumbersReadBackExactly();
    void confirmPrintManyRows_data();
    void confirmPrintManyRows();
    void modelResetStopsTheWalk();
    void previewPrintsTheDocument();
    void widePdfNamesTheRowsOnEveryPage();
    void eachKindOfTableRemembersItsFolderAndType();

private:
    void FillFixture(int rows);
    // Accepts every dialog, counting them; the print dialog chooses printFileName.
    void InstallDialogRunner();
    // The folder is shared by all tests and keeps their files until the end, so a test that checks
    // the folder's complete content makes a temporary folder of its own.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The texts of the boxes that told something, without the questions.
    QStringList Notices() const;

    QTemporaryDir dir;
    // Shared by the tests and rebuilt by init(), so a test may change its cells or columns freely.
    CExportTestModel model;
    // Every message box since the start of the test, questions included, in the order shown.
    QList<SeenBox> boxes;
    // The texts given to the export error reporter. They are kept apart from the message boxes
    // because some failures are expected in one place and not in the other.
    QStringList reported;
    // The button pressed in the next question; init() sets it back to yes.
    bool answerYes = true;
    // The full path returned in place of the save dialog's answer. init() doesn't reset it, so a
    // test sets it before it exports.
    QString askedFileName;
    // The file the print dialog chooses; empty: the printer.
    QString printFileName;
    // Counts the dialogs passed to the runner; message boxes and the file name question are not
    // among them.
    int dialogsRun = 0;
};

void TestRecordTableExport::initTestCase()
{
    QVERIFY(dir.isValid());
    CmnCreatePreferenceHiddenSettings();
    // The hooks hold a pointer to this object, so cleanupTestCase() has to remove them before it
    // goes away.
    CmnSetMessageBoxResponder([this](CCmnMessageBoxEx* box) {
        // A box counts as a question when it has a Yes button; its icon and text play no part.
        const bool question = box->button(QMessageBox::Yes) != nullptr;
        // Noted before the answer below, since that ends the box.
        boxes.append({box->windowTitle(), box->text(), question});
        if (question)
            box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
        else
            box->close();
    });
    CmnSetExportErrorReporter([this](QWidget*, const QString& error) { reported.append(error); });
    // An empty answer stands for a save dialog that was cancelled.
    SetExportFileNameAsker([this](QWidget*, const QString&, const QString&) { return askedFileName; });
    InstallDialogRunner();
}

// A function of its own because previewPrintsTheDocument() installs another runner and then needs
// this one back.
void TestRecordTableExport::InstallDialogRunner()
{
    SetRecordTableDialogRunner([this](QDialog* dialog) {
        ++dialogsRun;
        // The cast gives null for the column and preview dialogs, which are accepted unchanged.
        if (auto* print = qobject_cast<QPrintDialog*>(dialog))
            print->printer()->setOutputFileName(printFileName);
        return int(QDialog::Accepted);
    });
}

void TestRecordTableExport::cleanupTestCase()
{
    // Passing null takes each hook out, so that no later call reaches this object.
    SetRecordTableDialogRunner(nullptr);
    SetExportFileNameAsker(nullptr);
    CmnSetExportErrorReporter(nullptr);
    CmnSetMessageBoxResponder(nullptr);
    CmnDeletePreferenceHiddenSettings();
}

void TestRecordTableExport::init()
{
    boxes.clear();
    reported.clear();
    answerYes = true;
    printFileName.clear();
    dialogsRun = 0;
    // Five rows: enough to tell the first, a middle and the last row apart, with the unset number
    // in the last one.
    FillFixture(5);
}

void TestRecordTableExport::cleanup()
{
    // Runs after each test and each data row, so an export that was cancelled, refused or failed
    // must also have ended its running state.
    QVERIFY(!RecordTableExportRunning());
    // The document made for printing or previewing must be gone from the model once the call has
    // returned.
    QVERIFY(!model.PrintDocument());
}

// Needs at least one row, because the number of the last row is overwritten as unset. With the
// five rows of init(), the inbreeding values are 0, 0.125, 0.25, 0.375 and nan.
void TestRecordTableExport::FillFixture(int rows)
{
    // One column for each case of the cell formats: plain text, a date, a coefficient whose
    // percent form depends on the preferences (format 2), and an integer that is exported as text
    // (format 5). The line break in the second heading shows how headings are flattened.
    model.columns = {
        {QStringLiteral("Name"), PropertyCodeRecordName, PropertyTypeString, 0},
        {QStringLiteral("Born\nday"), PropertyCodeDateOfBirth, PropertyTypeDate, 0},
        {QStringLiteral("Inbreeding"), InbreedingCode, PropertyTypeDouble, 2},
        {QStringLiteral("Key"), PropertyCodeRecordNumber, PropertyTypeInt64, 5},
    };
    // Must come after the columns are set, since it makes one cell for each of them; the loop then
    // replaces the texts of columns 1 to 3.
    model.Fill(rows);
    for (int row = 0; row < rows; ++row) {
        // The plain and the display text differ in each of these columns, so an expected text
        // shows which of the two an export used.
        model.cells[row][1] = {QStringLiteral("2020-01-0%1T00:00:00.000").arg(row + 1),
                               QStringLiteral("0%1/01/2020").arg(row + 1)};
        model.cells[row][2] = {QString::number(row * 0.125), QStringLiteral("%1%").arg(row * 12.5)};
        // This is 2 to the power of 53 plus 1, the first whole number that a double can't hold. A
        // detour through a double would end in 992.
        model.cells[row][3] = {QStringLiteral("9007199254740993"), QStringLiteral("9,007,199,254,740,993")};
    }
    // An unset result is an empty cell.
    model.cells[rows - 1][2] = {QStringLiteral("nan"), QStringLiteral("nan")};
}

void TestRecordTableExport::chooseExportFile_data()
{
    // The answer is the name typed in the dialog; the name, suffix and title columns are what the
    // function must hand back, and kind is its result as a number.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("warning");

    const QString t = QStringLiteral("Export Details - ");
    QTest::newRow("cancelled") << "" << 0 << "" << "" << "" << "";
    // A name without a suffix becomes a text file and gets .txt added.
    QTest::newRow("no suffix") << "plain" << 6 << "plain.txt" << "txt" << t + "Text/CSV" << "";
    QTest::newRow("txt") << "a.txt" << 6 << "a.txt" << "txt" << t + "Text/CSV" << "";
    // The suffix is handed back in lower case for comparing, while the file name keeps the case
    // the user typed.
    QTest::newRow("CSV") << "a.CSV" << 6 << "a.CSV" << "csv" << t + "Text/CSV" << "";
    QTest::newRow("HTM") << "a.HTM" << 1 << "a.HTM" << "htm" << t + "HTML" << "";
    QTest::newRow("html") << "a.html" << 1 << "a.html" << "html" << t + "HTML" << "";
    QTest::newRow("pdf") << "a.pdf" << 2 << "a.pdf" << "pdf" << t + "PDF" << "";
    QTest::newRow("ps") << "a.Ps" << 3 << "a.Ps" << "ps" << t + "PostScript" << "";
    QTest::newRow("odt") << "a.odt" << 4 << "a.odt" << "odt" << t + "Open Document Format" << "";
    QTest::newRow("xml") << "a.xml" << 5 << "a.xml" << "xml" << t + "XML (for Excel)" << "";
    // An unknown suffix gives kind 0, as cancelling does, but the name and the suffix are still
    // handed back and the title ends after its prefix.
    QTest::newRow("unknown") << "a.DOC" << 0 << "a.DOC" << "doc" << t
                             << "Unknown export file extension 'doc'";
}

void TestRecordTableExport::chooseExportFile()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, suffix);
    QFETCH(QString, title);
    QFETCH(QString, warning);

    askedFileName = answer.isEmpty() ? QString() : Path(answer);
    // Filled beforehand, so that the cancelled row proves the function empties all three even when
    // no file is chosen.
    QString name = QStringLiteral("stale"), gotSuffix = QStringLiteral("stale"), gotTitle = QStringLiteral("stale");
    QCOMPARE(int(ChooseExportFile(nullptr, QStringLiteral("Export Details"), ExportKindDetails, &name, &gotSuffix,
                                  &gotTitle)),
             kind);
    QCOMPARE(name, fileName.isEmpty() ? QString() : Path(fileName));
    QCOMPARE(gotSuffix, suffix);
    QCOMPARE(gotTitle, title);
    // The known suffixes must pass without any box; the names in the data aren't created by this
    // test, so no question about replacing a file is due.
    if (warning.isEmpty()) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, warning);
        QCOMPARE(boxes[0].title, QStringLiteral("Export Details"));
    }
}

void TestRecordTableExport::chooseExportFileAsksOnTheCompletedName_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

void TestRecordTableExport::chooseExportFileAsksOnTheCompletedName()
{
    QFETCH(bool, yes);
    // The file exists only under its completed name. A check made on the typed name "existing"
    // would find nothing and replace the file without asking.
    WriteFile(Path(QStringLiteral("existing.txt")), "old");
    askedFileName = Path(QStringLiteral("existing"));
    answerYes = yes;
    QString name, suffix, title;
    // Refusing the replacement must give the same result as choosing no file.
    QCOMPARE(int(ChooseExportFile(nullptr, QStringLiteral("Export"), ExportKindRecordTable, &name, &suffix, &title)),
             yes ? int(ExportFileText) : int(ExportFileNone));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].question);
    QVERIFY2(boxes[0].text.contains(QStringLiteral("existing.txt")), qPrintable(boxes[0].text));
    // Holds for both answers: agreeing to the replacement doesn't touch the file yet, since only
    // the export itself writes it.
    QCOMPARE(ReadFile(Path(QStringLiteral("existing.txt"))), QByteArray("old"));
}

void TestRecordTableExport::makeExportCellFormat_data()
{
    QTest::addColumn<int>("valueType");
    QTest::addColumn<int>("displayFormat");
    QTest::addColumn<int>("coefficientFormat");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("percent");

    // Display format 5 turns an integer into plain text: value type 5 becomes 0. The next row has
    // the same type with format 4 and stays a number.
    QTest::newRow("identifier") << 5 << 5 << 1 << 0 << false;
    QTest::newRow("int64 grouped") << 5 << 4 << 1 << 5 << false;
    // Format 1 is a percentage for both floating types, whatever the coefficient preference says:
    // it is 0 here and 2 in the next row.
    QTest::newRow("double percent") << 7 << 1 << 0 << 7 << true;
    QTest::newRow("float percent") << 6 << 1 << 2 << 6 << true;
    // Formats 2 and 3 follow the coefficient preference. The value 1 makes them percentages; the
    // rows with 0 and 2 leave them plain numbers.
    QTest::newRow("coefficient as percent") << 7 << 2 << 1 << 7 << true;
    QTest::newRow("coefficient 3 as percent") << 6 << 3 << 1 << 6 << true;
    QTest::newRow("coefficient as number") << 7 << 2 << 0 << 7 << false;
    QTest::newRow("coefficient as fraction") << 7 << 3 << 2 << 7 << false;
    // A percentage needs a floating type, so an integer with format 1 isn't marked as one.
    QTest::newRow("integer percent format") << 4 << 1 << 1 << 4 << false;
    QTest::newRow("date") << 8 << 0 << 1 << 8 << false;
}

void TestRecordTableExport::makeExportCellFormat()
{
    QFETCH(int, valueType);
    QFETCH(int, displayFormat);
    QFETCH(int, coefficientFormat);
    QFETCH(int, type);
    QFETCH(bool, percent);
    PreferenceAndHighlightSettings settings;
    settings.preferences.coefficientDisplayFormat = coefficientFormat;
    // The preference reaches the cell format through the model, so it has to be applied before the
    // format is made.
    model.ApplyPreferences(settings, QFont());
    const CmnExportCellFormat format = MakeExportCellFormat(&model, valueType, displayFormat);
    QCOMPARE(format.valueType, type);
    QCOMPARE(format.percentage, percent);
    // Only a date carries a pattern; for the other types it must stay empty.
    QCOMPARE(format.format, type == PropertyTypeDate ? CmnDefaultInputDatePattern() : QString());
}

void TestRecordTableExport::writeModelTableWalksRowsAndColumns()
{
    CRecordingController controller;
    // In falling order, so the log shows that the lists decide the order as well as the choice.
    // Row 4 comes first and has the heading "Row 5", with the line break of the model's heading
    // turned into a space.
    const ExportIndexes rows{4, 1};
    const ExportIndexes columns{3, 2};
    // With row headings on, the header row starts with an empty heading too, so its cells stay
    // above their columns. The unset number of row 4 must arrive with both texts empty, while row
    // 1 gives 0.125 and 12.5%.
    QVERIFY(WriteModelTable(&model, &controller, true, &rows, &columns));
    const QStringList expected{
        "begin 1 2 2",
        "headerrow",
        "rowheader []",
        "header 0 [Key]",
        "header 7% [Inbreeding]",
        "endheaderrow",
        "afterheaders",
        "row",
        "rowheader [Row 5]",
        "cell 0 [9007199254740993] [9,007,199,254,740,993]",
        "cell 7% [] []",
        "endrow",
        "row",
        "rowheader [Row 2]",
        "cell 0 [9007199254740993] [9,007,199,254,740,993]",
        "cell 7% [0.125] [12.5%]",
        "endrow",
        "afterrows",
        "end",
    };
    QCOMPARE(controller.log, expected);
    QVERIFY(controller.error.isEmpty());
}

void TestRecordTableExport::writeModelTableWritesEveryCell()
{
    CRecordingController controller;
    // Null lists stand for all rows and all columns in the order of the model.
    QVERIFY(WriteModelTable(&model, &controller, false, nullptr, nullptr));
    // Counts the entries that are exactly "row", so "rowheader" or "headerrow" can't add to it.
    QCOMPARE(controller.log.count(QStringLiteral("row")), 5);
    // Five rows of four columns.
    QCOMPARE(controller.log.filter(QStringLiteral("cell ")).size(), 20);
    QVERIFY(controller.log.filter(QStringLiteral("rowheader")).isEmpty());
    // Entry 0 is the begin line and entry 1 the start of the header row, so the first label is
    // entry 2.
    QCOMPARE(controller.log.value(2), QStringLiteral("header 0 [Name]"));
    QCOMPARE(controller.log.value(3), QStringLiteral("header 8 [Born day]"));
}

void TestRecordTableExport::writeModelTableReadsTheTextsTheControllerWrites_data()
{
    // The expected cells are those of row 1; the unset number of row 4 is checked the same way for
    // each choice of texts.
    QTest::addColumn<int>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("both") << int(CCmnExportTableController::CellRawText | CCmnExportTableController::CellDisplayText)
                          << QStringList{"cell 0 [r1c0] [r1c0]", "cell 8 [2020-01-02T00:00:00.000] [02/01/2020]",
                                         "cell 7% [0.125] [12.5%]", "cell 0 [9007199254740993] [9,007,199,254,740,993]"};
    // A text the controller didn't ask for arrives empty.
    QTest::newRow("raw") << int(CCmnExportTableController::CellRawText)
                         << QStringList{"cell 0 [r1c0] []", "cell 8 [2020-01-02T00:00:00.000] []", "cell 7% [0.125] []",
                                        "cell 0 [9007199254740993] []"};
    // A fractional number's raw text is read all the same: an unset one is written empty.
    QTest::newRow("display") << int(CCmnExportTableController::CellDisplayText)
                             << QStringList{"cell 0 [] [r1c0]", "cell 8 [] [02/01/2020]", "cell 7% [0.125] [12.5%]",
                                            "cell 0 [] [9,007,199,254,740,993]"};
}

void TestRecordTableExport::writeModelTableReadsTheTextsTheControllerWrites()
{
    QFETCH(int, texts);
    QFETCH(QStringList, expected);
    CTextChoosingController controller(texts);
    // Row 1 has a value in every column, and row 4 has the unset number.
    const ExportIndexes rows{1, 4};
    QVERIFY(WriteModelTable(&model, &controller, false, &rows, nullptr));
    const QStringList cells = controller.log.filter(QStringLiteral("cell "));
    // The first four cells are row 1. Entry 6 below is the third cell of row 4, counted as 4 + 2.
    QCOMPARE(cells.mid(0, 4), expected);
    // The unset number of the last row.
    QCOMPARE(cells.value(6), QStringLiteral("cell 7% [] []"));
}

void TestRecordTableExport::writeModelTableFollowsTheValueTypeOfEachCell()
{
    // The cell's own type replaces that of its text column, but the display format still comes
    // from the column. That is 0, so the double is not a percentage in spite of its "50%".
    model.cells[2][0] = {QStringLiteral("0.5"), QStringLiteral("50%"), PropertyTypeDouble};
    // Changes the type alone: the cell goes out as a date with its text untouched, although the
    // text is no date.
    model.cells[3][0].valueType = PropertyTypeDate;
    CRecordingController controller;
    const ExportIndexes columns{0};
    QVERIFY(WriteModelTable(&model, &controller, false, nullptr, &columns));
    // The cells before and after the changed ones must be plain text again: the type of one cell
    // may not stick to the rows below it.
    const QStringList expected{"cell 0 [r0c0] [r0c0]", "cell 0 [r1c0] [r1c0]", "cell 7 [0.5] [50%]",
                               "cell 8 [r3c0] [r3c0]", "cell 0 [r4c0] [r4c0]"};
    QCOMPARE(controller.log.filter(QStringLiteral("cell ")), expected);
}

void TestRecordTableExport::exportWritesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    // Text files mix the two texts: dates and the long key appear as displayed, but the
    // coefficient as its plain value, 0.125 and not 12.5%. The quotes keep the commas of the
    // grouped key inside one field.
    QTest::newRow("csv") << "table.csv"
                         << QByteArray("\"Name\",\"Born day\",\"Inbreeding\",\"Key\"\n"
                                    "\"r0c0\",\"01/01/2020\",\"0\",\"9,007,199,254,740,993\"\n"
                                    "\"r1c0\",\"02/01/2020\",\"0.125\",\"9,007,199,254,740,993\"\n"
                                    "\"r2c0\",\"03/01/2020\",\"0.25\",\"9,007,199,254,740,993\"\n"
                                    "\"r3c0\",\"04/01/2020\",\"0.375\",\"9,007,199,254,740,993\"\n"
                                    "\"r4c0\",\"05/01/2020\",\"\",\"9,007,199,254,740,993\"\n");
    // The same texts as in the CSV file, with tabs between them and without quotes. The unset
    // number leaves two tabs in a row, so the key stays in its column.
    QTest::newRow("txt") << "table.txt"
                         << QByteArray("Name\tBorn day\tInbreeding\tKey\n"
                                    "r0c0\t01/01/2020\t0\t9,007,199,254,740,993\n"
                                    "r1c0\t02/01/2020\t0.125\t9,007,199,254,740,993\n"
                                    "r2c0\t03/01/2020\t0.25\t9,007,199,254,740,993\n"
                                    "r3c0\t04/01/2020\t0.375\t9,007,199,254,740,993\n"
                                    "r4c0\t05/01/2020\t\t9,007,199,254,740,993\n");
    // A page to be read takes the display texts throughout, so the coefficient is 12.5% here. The
    // unset number becomes a non-breaking space, so its cell is not empty.
    QTest::newRow("html") << "table.html"
                          << QByteArray("\xEF\xBB\xBF<!DOCTYPE HTML PUBLIC\n"
                                     "  \"-//W3C//DTD HTML 4.01//EN\"\n"
                                     "  \"http://www.w3.org/TR/html4/strict.dtd\">\n"
                                     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" "
                                     "/></head><body><table border='1'>\n"
                                     "<tr><th>Name</th><th>Born day</th><th>Inbreeding</th><th>Key</th></tr>\n"
                                     "<tr><td>r0c0</td><td>01/01/2020</td><td>0%</td><td>9,007,199,254,740,993</td></tr>\n"
                                     "<tr><td>r1c0</td><td>02/01/2020</td><td>12.5%</td><td>9,007,199,254,740,993</td>"
                                     "</tr>\n"
                                     "<tr><td>r2c0</td><td>03/01/2020</td><td>25%</td><td>9,007,199,254,740,993</td></tr>\n"
                                     "<tr><td>r3c0</td><td>04/01/2020</td><td>37.5%</td><td>9,007,199,254,740,993</td>"
                                     "</tr>\n"
                                     "<tr><td>r4c0</td><td>05/01/2020</td><td>&nbsp;</td><td>9,007,199,254,740,993</td>"
                                     "</tr>\n"
                                     "</table></body></html>\n");
    // The workbook takes the plain texts and leaves their look to styles: 0.125 is a number with a
    // percent style. The key is a String, which keeps its last digit. The unset number is a cell
    // with a style but no data. The expected row count of 6 is the header plus five rows.
    QTest::newRow("xml") << "table.xml"
                         << QByteArray(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:o=\"urn:schemas-microsoft-com:of"
                                    "fice:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:of"
                                    "fice:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\"><Styles>"
                                    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/><Borders/><Interior/>"
                                    "<NumberFormat/><Protection/></Style><Style ss:ID=\"s62\"><NumberFormat ss:Format=\"Short Date\"/>"
                                    "</Style><Style ss:ID=\"s63\"><NumberFormat ss:Format=\"0.0%\"/></Style></Styles>"
                                    "<Worksheet ss:Name=\"Sheet1\">"
                                    "<Table ss:ExpandedColumnCount=\"4\" ss:ExpandedRowCount=\"6\" x:FullColumns=\"1\" x:FullRows=\"1\">"
                                    "<Column ss:Index=\"2\" ss:StyleID=\"s62\"/><Column ss:Index=\"3\" ss:StyleID=\"s63\"/>"
                                    "<Row><Cell><Data ss:Type=\"String\">Name</Data></Cell><Cell><Data ss:Type=\"String\">Born day</Data>"
                                    "</Cell><Cell><Data ss:Type=\"String\">Inbreeding</Data></Cell><Cell><Data ss:Type=\"String\">Key</Data>"
                                    "</Cell></Row>"
                                    "<Row><Cell><Data ss:Type=\"String\">r0c0</Data></Cell><Cell ss:StyleID=\"s62\">"
                                    "<Data ss:Type=\"DateTime\">2020-01-01T00:00:00.000</Data></Cell>"
                                    "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Number\">0</Data>"
                                    "</Cell><Cell><Data ss:Type=\"String\">9007199254740993</Data></Cell></Row>"
                                    "<Row><Cell><Data ss:Type=\"String\">r1c0</Data></Cell><Cell ss:StyleID=\"s62\">"
                                    "<Data ss:Type=\"DateTime\">2020-01-02T00:00:00.000</Data></Cell>"
                                    "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Number\">0.125"
                                    "</Data></Cell><Cell><Data ss:Type=\"String\">9007199254740993</Data></Cell></Row>"
                                    "<Row><Cell><Data ss:Type=\"String\">r2c0</Data></Cell><Cell ss:StyleID=\"s62\">"
                                    "<Data ss:Type=\"DateTime\">2020-01-03T00:00:00.000</Data></Cell>"
                                    "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Number\">0.25"
                                    "</Data></Cell><Cell><Data ss:Type=\"String\">9007199254740993</Data></Cell></Row>"
                                    "<Row><Cell><Data ss:Type=\"String\">r3c0</Data></Cell><Cell ss:StyleID=\"s62\">"
                                    "<Data ss:Type=\"DateTime\">2020-01-04T00:00:00.000</Data></Cell>"
                                    "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"Number\">0.375"
                                    "</Data></Cell><Cell><Data ss:Type=\"String\">9007199254740993</Data></Cell></Row>"
                                    "<Row><Cell><Data ss:Type=\"String\">r4c0</Data></Cell><Cell ss:StyleID=\"s62\">"
                                    "<Data ss:Type=\"DateTime\">2020-01-05T00:00:00.000</Data></Cell>"
                                    "<Cell ss:StyleID=\"s63\"/><Cell>"
                                    "<Data ss:Type=\"String\">9007199254740993</Data></Cell></Row>"
                                    "</Table></Worksheet></Workbook>");
}

void TestRecordTableExport::exportWritesTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    askedFileName = Path(name);
    ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
    QByteArray actual = ReadFile(askedFileName);
    // Lets one expected text serve platforms with either kind of line ending.
    actual.replace("\r\n", "\n");
    // The workbook is compared without its indentation.
    if (name.endsWith(QLatin1String(".xml"))) {
        // Trimming and joining the lines removes the layout between the elements; none of the
        // expected cell texts contains a line break or an outer space that this could hide.
        QByteArray compact;
        for (const QByteArray& line : actual.split('\n'))
            compact += line.trimmed();
        actual = compact;
    }
    QCOMPARE(actual, expected);
}

void TestRecordTableExport::exportWithColumnsWritesTheChosenColumns()
{
    const QString key = QStringLiteral("test_exportcols");
    ExportColumnSelection stored;
    // Stores a choice made from a single column, where it has position 0. The export must find it
    // again by its code, at position 2 of the model.
    stored.SetColumns({InbreedingCode});
    stored.selectedColumns = {0};
    stored.Store(key);
    askedFileName = Path(QStringLiteral("columns.txt"));
    ExportModelTableWithColumns(&model, nullptr, QStringLiteral("Export Results"), nullptr, key);
    // The column dialog is the only one run here; the file name comes from its own hook.
    QCOMPARE(dialogsRun, 1);
    QByteArray actual = ReadFile(askedFileName);
    actual.replace("\r\n", "\n");
    QCOMPARE(actual.split('\n').value(0), QByteArray("Inbreeding"));
    QCOMPARE(actual.split('\n').value(2), QByteArray("0.125"));
}

void TestRecordTableExport::cancelKeepsTheExistingFile_data()
{
    QTest::addColumn<QString>("name");
    // One row for each way of writing a file, since each must leave the old file alone until the
    // new one is complete.
    QTest::newRow("txt") << "old.txt";
    QTest::newRow("csv") << "old.csv";
    QTest::newRow("html") << "old.htm";
    QTest::newRow("xml") << "old.xml";
    QTest::newRow("pdf") << "old.pdf";
    QTest::newRow("ps") << "old.ps";
    QTest::newRow("odt") << "old.odt";
}

void TestRecordTableExport::cancelKeepsTheExistingFile()
{
    QFETCH(QString, name);
    // A fresh folder, so that the listing at the end shows just what this export left.
    QTemporaryDir folder;
    askedFileName = folder.filePath(name);
    WriteFile(askedFileName, "the user's file");
    // Has to exist before the export, which runs its own events and returns only after it was
    // cancelled.
    CProgressCanceller canceller;
    ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    // Without this check, an export that never showed its progress would be reported as a puzzling
    // difference further down.
    QVERIFY(canceller.fired);
    // One report and no more: cancelling may not be followed by a second message about a failed
    // write.
    QCOMPARE(reported, QStringList{QStringLiteral("Cancelled")});
    QCOMPARE(ReadFile(askedFileName), QByteArray("the user's file"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestRecordTableExport::cancelledPrintShowsCancelledOnce_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("print") << false;
    QTest::newRow("preview") << true;
}

void TestRecordTableExport::cancelledPrintShowsCancelledOnce()
{
    QFETCH(bool, preview);
    // Strikes while the table is being turned into a document, which comes before the print or
    // preview dialog.
    CProgressCanceller canceller;
    if (preview)
        PrintPreviewModelTable(&model, nullptr, QStringLiteral("Print Details"), false, nullptr, nullptr,
                               QStringLiteral("Details"));
    else
        PrintModelTable(&model, nullptr, QStringLiteral("Print Details"), false, nullptr, nullptr,
                        QStringLiteral("Details"));
    QCOMPARE(reported, QStringList{QStringLiteral("Cancelled")});
    // After the cancelling, neither the print dialog nor the preview may open.
    QCOMPARE(dialogsRun, 0);
}

void TestRecordTableExport::failedDocumentFileNamesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The folder "missing" is never created, so the file can't be opened for writing.
    QTest::newRow("pdf") << "missing/table.pdf" << "Failed to write '%1'";
    QTest::newRow("odt") << "missing/table.odt" << "Failed to write ODF file '%1'";
}

void TestRecordTableExport::failedDocumentFileNamesTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    askedFileName = Path(name);
    ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    // This failure is told in a message box that names the file, not through the error reporter,
    // and only once.
    QVERIFY(reported.isEmpty());
    QCOMPARE(boxes.size(), 1);
    // Compares just the beginning, since the reason given by the system may follow and differs
    // between platforms.
    QVERIFY2(boxes[0].text.startsWith(message.arg(QDir::toNativeSeparators(askedFileName))),
             qPrintable(boxes[0].text));
    QVERIFY(!QFile::exists(askedFileName));
}

QStringList TestRecordTableExport::Notices() const
{
    QStringList texts;
    for (const SeenBox& box : boxes) {
        // Leaves out the question about replacing an existing file, which is expected and no sign
        // of a failure.
        if (!box.question)
            texts.append(box.text);
    }
    return texts;
}

void TestRecordTableExport::odtExportWritesTheRows_data()
{
    // Chooses between the two ways into the export, with and without the column dialog, which must
    // both end in a complete file.
    QTest::addColumn<bool>("chosenColumns"); // as the listing exports, else as the details do
    QTest::addColumn<bool>("replacing");
    QTest::newRow("details, new file") << false << false;
    QTest::newRow("listing, replacing a file") << true << true;
}

void TestRecordTableExport::odtExportWritesTheRows()
{
    QFETCH(bool, chosenColumns);
    QFETCH(bool, replacing);
    QTemporaryDir folder;
    askedFileName = folder.filePath(QStringLiteral("table.odt"));
    if (replacing)
        WriteFile(askedFileName, "the user's file");
    // Nothing is stored under this key, so the dialog starts with every column selected, and the
    // texts checked below are present in both cases.
    if (chosenColumns)
        ExportModelTableWithColumns(&model, nullptr, QStringLiteral("Export Listed Records"), nullptr,
                                    QStringLiteral("test_odtcolumns"));
    else
        ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
    QVERIFY2(Notices().isEmpty(), qPrintable(Notices().join('\n')));
    // An ODT file is a ZIP archive whose text is in the entry content.xml. Reading it proves that
    // the archive is complete and not merely that a file exists.
    const QByteArray content = ZipEntry(ReadFile(askedFileName), "content.xml");
    QVERIFY2(content.contains("table:table"), "the file holds no document with a table");
    // A heading, the first and the last row, a displayed date and a displayed percentage (row 3, 3
    // * 12.5) stand for the whole table.
    for (const QByteArray& text : {QByteArray("Born day"), QByteArray("r0c0"), QByteArray("r4c0"),
                                   QByteArray("05/01/2020"), QByteArray("37.5%")})
        QVERIFY2(content.contains(text), text.constData());
    // Nothing is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.odt"});
}

void TestRecordTableExport::failedOdtExportKeepsTheFile()
{
    QTemporaryDir folder;
    askedFileName = folder.filePath(QStringLiteral("old.odt"));
    WriteFile(askedFileName, "the user's file");
    {
        // Makes the write fail partway in a folder that can be written to. The block keeps the
        // limit to the export alone, so the checks after it run without it.
        FileSizeLimit limit(8);
        ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    }
    const QStringList notices = Notices();
    QCOMPARE(notices.size(), 1);
    const QString start =
        QStringLiteral("Failed to write ODF file '%1': ").arg(QDir::toNativeSeparators(askedFileName));
    // Something must follow the colon: a message that ends there would give the user no reason for
    // the failure.
    QVERIFY2(notices[0].startsWith(start) && notices[0].size() > start.size(), qPrintable(notices[0]));
    QCOMPARE(ReadFile(askedFileName), QByteArray("the user's file"));
    // Lists folders, hidden and system entries as well, so that no leftover of any kind is missed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"old.odt"});
}

void TestRecordTableExport::notAFileIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("print"); // into the file the print dialog chose, else exported
    QTest::addColumn<ENotAFile>("notAFile");
    // Each kind is a pair of the value to create and the name used in the row's tag. It gives
    // seven rows for the exports and one for printing.
    for (const auto& taken : NotAFileKinds()) {
        for (const char* name : {"taken.txt", "taken.csv", "taken.htm", "taken.xml", "taken.odt", "taken.pdf",
                                 "taken.ps"})
            QTest::addRow("%s, %s", name, taken.second) << QString::fromLatin1(name) << false << taken.first;
        QTest::addRow("printed, %s", taken.second) << "taken.pdf" << true << taken.first;
    }
}

// Every export and the print into a file refuse a name taken by a FIFO, a device or a folder with a message
// that names it, and leave it as it was: the file would replace it.
void TestRecordTableExport::notAFileIsRefused()
{
    // The name's suffix picks the writer, so every writer has to make this check before it opens
    // or replaces anything.
    QFETCH(QString, name);
    QFETCH(bool, print);
    QFETCH(ENotAFile, notAFile);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    MAKE_NOT_A_FILE(notAFile, path);
    // A printed file's name comes from the print dialog and an export's from the file name hook;
    // both lead to the same refusal.
    if (print) {
        printFileName = path;
        PrintModelTable(&model, nullptr, QStringLiteral("Print Details"), false, nullptr, nullptr,
                        QStringLiteral("Details"));
    } else {
        askedFileName = path;
        ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    }
    // Joined because the refusal may come through the reporter or in a message box. Together there
    // must be exactly one.
    const QStringList messages = reported + Notices();
    QCOMPARE(messages.size(), 1);
    const QString refusal = QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(path));
    QVERIFY2(messages[0].endsWith(refusal), qPrintable(messages[0]));
    // The name must still be the same kind of thing, not a regular file that took its place.
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    // QDir::System is needed here: without it, QDir leaves FIFOs and device files out of the list.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

// The print dialog's file is written whole in place of the old one, as an export is.
void TestRecordTableExport::printIntoTheChosenFile()
{
    QTemporaryDir folder;
    // Read by the dialog runner, which sets it on the printer of the print dialog just before
    // accepting.
    printFileName = folder.filePath(QStringLiteral("printed.pdf"));
    WriteFile(printFileName, "the user's file");
    PrintModelTable(&model, nullptr, QStringLiteral("Print Details"), false, nullptr, nullptr,
                    QStringLiteral("Details"));
    // Printing asks through one dialog only; five rows are too few for the question about many
    // rows.
    QCOMPARE(dialogsRun, 1);
    QVERIFY2(Notices().isEmpty(), qPrintable(Notices().join('\n')));
    const QByteArray printed = ReadFile(printFileName);
    // The beginning and the end marker together show a complete PDF; a file cut short would lack
    // the second.
    QVERIFY2(printed.startsWith("%PDF") && printed.trimmed().endsWith("%%EOF"), printed.left(40).constData());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"printed.pdf"});
}

void TestRecordTableExport::exportedNumbersReadBackExactly_data()
{
    // German swaps the roles of the point and the comma, so a number formatted by the default
    // locale would be written differently there and fail to read back.
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

// A listing exported as CSV and as a workbook holds the values themselves: record numbers of four digits without
// grouping and coefficients to the last bit, whatever the locale and the decimals the screen shows; dates and
// percentages keep their styles in every cell of the workbook.
void TestRecordTableExport::exportedNumbersReadBackExactly()
{
    QFETCH(QLocale, locale);
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // the default is changed.
    const QLocale previousLocale;
    QLocale::setDefault(locale);
    // A guard rather than a last line, because each failing check returns early and would leave
    // the locale set for the tests that follow.
    const auto restoreLocale = qScopeGuard([&previousLocale] { QLocale::setDefault(previousLocale); });

    // More than 999, so that some record numbers are long enough for a group separator, as in
    // 1,224.
    constexpr int kAnimals = 1224;
    // Both values are whole multiples of 1/1024 (483 and 10), so a float holds them exactly. Their
    // rounded display forms don't lead back to them: 47.1680% is 0.47168.
    constexpr double kInbred = 0.4716796875;  // shown as 47.1680% with four decimals
    constexpr double kOutbred = 0.009765625; // 0.9766%
    // Everyone has the same birthday, 14 March 2021, which the workbook must show as 2021-03-14 in
    // each row.
    QVector<CTestIndividual> founders(kAnimals, {0, 0, IndividualMaleGiven, Day(14, 3, 2021), CCmnDate()});
    auto set = QSharedPointer<CRecordSet>::create();
    // The builder returns an error text, which is empty on success.
    QCOMPARE(BuildTestPedigree(*set, founders), QString());
    InstallWorkQueue(*set);
    // The inbreeding property has to be added to the records before the loop below can set its
    // values.
    QVERIFY(AddTestCodes(*set, RecordTypeIndividual, {InbreedingCode}));
    // F is kept as a float: its shortest text reads back as that very float.
    const auto inbreeding = [](qint32 number) { return float(number == 1223 ? kInbred : kOutbred); };
    for (qint32 number = 1; number <= kAnimals; ++number)
        SetPropertyFloatByCode(set->IndividualRecord(number)->PropertyValues(), InbreedingCode, inbreeding(number));

    CRecordSetSummaryModel listing;
    // Watches the model for broken rules during the whole test and reports them as test failures,
    // including during the two exports.
    QAbstractItemModelTester tester(&listing, QAbstractItemModelTester::FailureReportingMode::QtTest);
    listing.SetRecordSet(set, RecordTypeIndividual);
    const QVector<quint32> codes{PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeDateOfBirth,
                                 InbreedingCode};
    listing.SetColumnPropertyCodes(codes);
    PreferenceAndHighlightSettings settings;
    // The screen would round to these decimals. The exported values must ignore them; only the
    // workbook's percent style follows the four decimals.
    settings.preferences.floatingPointDecimals = 2;
    settings.preferences.percentageDecimals = 4;
    settings.preferences.coefficientDisplayFormat = 1;
    listing.ApplyPreferences(settings, QFont());
    QCOMPARE(listing.rowCount(), kAnimals);
    const QString key = QStringLiteral("test_exactnumbers");
    // Stores all four columns in the order of the model, which fixes the field positions 0 to 3
    // used in both checks below.
    ExportColumnSelection chosen;
    chosen.SetColumns(codes);
    chosen.selectedColumns = {0, 1, 2, 3};
    chosen.Store(key);
    QTemporaryDir folder;

    askedFileName = folder.filePath(QStringLiteral("listing.csv"));
    ExportModelTableWithColumns(&listing, nullptr, QStringLiteral("Export Listed Records"), nullptr, key);
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
    QString text = QString::fromUtf8(ReadFile(askedFileName));
    text.remove(QLatin1Char('\r'));
    // Drops the empty piece after the last line break, so the count is the heading line plus one
    // line per record.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kAnimals + 1);
    CmnCsvFormat csv;
    csv.SetCommaSeparated(true);
    for (int row = 0; row < kAnimals; ++row) {
        const QStringList fields = csv.SplitLine(lines[row + 1]);
        QCOMPARE(fields.size(), 4);
        // Asks the model which record is in the row, so the test doesn't depend on how the listing
        // is sorted.
        const qint32 number = listing.RecordNumberAt(row);
        // The first check rejects any separator; the second makes sure that the digits are those
        // of this row's record.
        QVERIFY2(CmnIsIntegerText(fields[0]) && fields[0].toInt() == number, qPrintable(lines[row + 1]));
        QCOMPARE(fields[1], QStringLiteral("I%1").arg(number));
        // Dates as the screen shows them.
        QCOMPARE(fields[2], listing.data(listing.index(row, 2), Qt::DisplayRole).toString());
        bool read = false;
        // QString::toFloat() always expects a point, whatever the default locale, so a decimal
        // comma fails here. The flag tells such a failure from a real 0.
        const float value = fields[3].toFloat(&read);
        QVERIFY2(read && value == inbreeding(number), qPrintable(lines[row + 1]));
    }

    askedFileName = folder.filePath(QStringLiteral("listing.xml"));
    ExportModelTableWithColumns(&listing, nullptr, QStringLiteral("Export Listed Records"), nullptr, key);
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
    // A workbook that isn't well-formed gives no rows and fails at the size check below.
    const QVector<QVector<WorkbookCell>> workbook = ReadWorkbook(ReadFile(askedFileName));
    QCOMPARE(workbook.size(), kAnimals + 1);
    for (int row = 0; row < kAnimals; ++row) {
        const QVector<WorkbookCell>& cells = workbook[row + 1];
        QCOMPARE(cells.size(), 4);
        const qint32 number = listing.RecordNumberAt(row);
        QCOMPARE(cells[0].type, QStringLiteral("Number"));
        QCOMPARE(cells[0].text, QString::number(number));
        // The number format 0 makes a spreadsheet show the record number without grouping, while
        // the cell remains a number.
        QCOMPARE(cells[0].numberFormat, QStringLiteral("0"));
        QCOMPARE(cells[1].type, QStringLiteral("String"));
        QCOMPARE(cells[2].type, QStringLiteral("DateTime"));
        QCOMPARE(cells[2].text, QStringLiteral("2021-03-14T00:00:00.000"));
        QCOMPARE(cells[2].numberFormat, QStringLiteral("Short Date"));
        QCOMPARE(cells[3].type, QStringLiteral("Number"));
        // Compared as a float, the type in which the value is kept; the text has just enough
        // digits to give that float again.
        QVERIFY2(cells[3].text.toFloat() == inbreeding(number), qPrintable(cells[3].text));
        // Four zeros after the point for the four percentage decimals set above. The format
        // affects the display only, not the stored number.
        QCOMPARE(cells[3].numberFormat, QStringLiteral("0.0000%"));
    }
}

void TestRecordTableExport::confirmPrintManyRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("useList");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("result");

    // The question starts at exactly 2000 rows. Below that the answer is yes without asking, even
    // though this row would have pressed No.
    QTest::newRow("1999 rows") << 1999 << false << false << false << false << true;
    QTest::newRow("2000 rows, no") << 2000 << false << false << false << true << false;
    QTest::newRow("2000 rows, yes") << 2000 << false << false << true << true << true;
    // The rows given in a list are counted, not those of the model, which has only five in this
    // case.
    QTest::newRow("2000 listed, preview") << 2000 << true << true << true << true << true;
    QTest::newRow("1999 listed") << 1999 << true << false << false << false << true;
}

void TestRecordTableExport::confirmPrintManyRows()
{
    QFETCH(int, rows);
    QFETCH(bool, useList);
    QFETCH(bool, preview);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, result);
    // Made of the given number of zeros, with round brackets to get a size and a value. The
    // entries all name row 0, since only the length of the list matters here.
    ExportIndexes list(rows, 0);
    if (!useList)
        FillFixture(rows);
    answerYes = yes;
    QCOMPARE(ConfirmPrintManyRows(&model, nullptr, QStringLiteral("Print Listed Records"), useList ? &list : nullptr,
                                  preview),
             result);
    QCOMPARE(boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes[0].title, QStringLiteral("Print Listed Records"));
        // The preview warns about time and the print about paper. The row count is written without
        // grouping in both.
        const QString text = preview ? QStringLiteral("<p>This would result in print previewing many rows (2000) "
                                                      "which may be slow.</p><p>Are you sure you want to proceed?</p>")
                                     : QStringLiteral("<p>This would result in printing many rows (2000) which would "
                                                      "likely take a lot of paper.</p><p>Are you sure you want to "
                                                      "proceed?</p>");
        QCOMPARE(boxes[0].text, text);
    }
}

void TestRecordTableExport::modelResetStopsTheWalk()
{
    // More rows than the usual five, to give the walk time to show its progress and let the timer
    // fire before the last row.
    FillFixture(300);
    // Shrinks the table from 300 rows to 2 during the walk, so going on would read rows that are
    // no longer there.
    CProgressCanceller resetter([this] { model.Fill(2); });
    CRecordingController controller;
    QVERIFY(!WriteModelTable(&model, &controller, true, nullptr, nullptr));
    // Checked so that the failure reported above is known to come from the reset.
    QVERIFY(resetter.fired);
    QVERIFY2(controller.error.contains(QStringLiteral("changed")), qPrintable(controller.error));
    // The document may not be closed as if it were complete.
    QVERIFY(!controller.log.contains(QStringLiteral("end")));
}

void TestRecordTableExport::previewPrintsTheDocument()
{
    const QString pdf = Path(QStringLiteral("preview.pdf"));
    int pages = 0;
    // Replaces the shared runner, because the preview has to be examined while its dialog is open.
    // It refers to local variables and therefore may not stay installed after this test.
    SetRecordTableDialogRunner([&](QDialog* dialog) {
        auto* preview = qobject_cast<CCmnPrintPreviewDialogEx*>(dialog);
        // Rejecting leaves the page count at 0, which fails the check after the call.
        if (!preview || !model.PrintDocument())
            return int(QDialog::Rejected);
        // Read inside the runner, since the model holds the document only for as long as the
        // preview runs.
        pages = model.PrintDocument()->pageCount();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Sends the signal that a preview sends when it wants its pages drawn, but with a printer
        // that writes a PDF file.
        emit preview->paintRequested(&printer);
        return int(QDialog::Accepted);
    });
    PrintPreviewModelTable(&model, nullptr, QStringLiteral("Print Details"), false, nullptr, nullptr,
                           QStringLiteral("Details"));
    // Comes before the checks, which may return early; otherwise the next test would call a runner
    // whose variables are gone.
    InstallDialogRunner();
    QVERIFY(pages >= 1);
    const QByteArray content = ReadFile(pdf);
    QVERIFY(content.startsWith("%PDF"));
    QVERIFY(content.contains("/Type /Page"));
}

// A table too wide to be read on one paper's width is written in bands of its columns, down the rows and then
// over; the record's number and name lead every page.
void TestRecordTableExport::widePdfNamesTheRowsOnEveryPage()
{
    // The pages are read back with an outside program, and the test is skipped where that isn't
    // installed.
    const QString converter = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (converter.isEmpty())
        QSKIP("pdftotext is not installed");
    constexpr int kRows = 12;
    constexpr int kColumns = 40;
    // Two leading columns and 38 more with long headings, far too wide for one page.
    model.columns = {{QStringLiteral("Key"), PropertyCodeRecordNumber, PropertyTypeInt32, 0},
                     {QStringLiteral("Name"), PropertyCodeRecordName, PropertyTypeString, 0}};
    for (int column = 2; column < kColumns; ++column)
        model.columns.append({QStringLiteral("Partial Inbreeding %1").arg(column), PartialInbreedingCode,
                              PropertyTypeString, 0});
    // Gives each cell a text with its row and column, such as r3c17. The loop below overwrites
    // columns 0 and 1, so the pattern used later matches only cells of columns 2 to 39.
    model.Fill(kRows);
    for (int row = 0; row < kRows; ++row) {
        model.cells[row][0] = {QString::number(row), QString::number(row)};
        model.cells[row][1] = {QStringLiteral("Animal%1").arg(row), QStringLiteral("Animal%1").arg(row)};
    }
    askedFileName = Path(QStringLiteral("wide.pdf"));
    ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));
    QProcess text;
    // The option -layout keeps texts that stand side by side on one line, which the search for the
    // number and name relies on. The last argument sends the text to standard output.
    text.start(converter, {QStringLiteral("-layout"), askedFileName, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(20000) && text.exitCode() == 0, "pdftotext failed");
    // The converter ends each page with a form feed, so the last piece is empty and is removed
    // before the pages are counted.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // With a single page, the table would not have been split and the checks below would show
    // nothing.
    QVERIFY2(pages.size() >= 2, qPrintable(QStringLiteral("%1 pages").arg(pages.size())));

    static const QRegularExpression cell(QStringLiteral("r(\\d+)c(\\d+)"));
    QMap<QPair<int, int>, int> seen; // times each cell was written
    // Starts at the last leading column, which the pattern never matches, and grows to the highest
    // column found.
    int lastColumn = 1;
    for (int page = 0; page < pages.size(); ++page) {
        // One past the last column, so it keeps this value exactly when the page has no matching
        // cell.
        int pageFirstColumn = kColumns;
        for (auto it = cell.globalMatch(pages[page]); it.hasNext();) {
            const auto match = it.next();
            const int row = match.captured(1).toInt();
            const int column = match.captured(2).toInt();
            ++seen[{row, column}];
            pageFirstColumn = qMin(pageFirstColumn, column);
            lastColumn = qMax(lastColumn, column);
            // The row number has to be followed by the name with the same number. The word
            // boundaries keep row 1 from being satisfied by "11 Animal11".
            QVERIFY2(pages[page].contains(QRegularExpression(QStringLiteral("\\b%1\\s+Animal%1\\b").arg(row))),
                     qPrintable(QStringLiteral("page %1 has row %2 without its number and name").arg(page + 1).arg(row)));
        }
        QVERIFY2(pageFirstColumn < kColumns, qPrintable(QStringLiteral("page %1 has no cells").arg(page + 1)));
    }
    // Column 39 must have been reached, so no band is missing at the right end.
    QCOMPARE(lastColumn, kColumns - 1);
    for (int row = 0; row < kRows; ++row) {
        // Exactly once: 0 would be a cell lost between two bands or pages, and 2 a column repeated
        // in both. The leading columns are left out, since they are meant to repeat.
        for (int column = 2; column < kColumns; ++column)
            QVERIFY2(seen.value({row, column}) == 1, qPrintable(QStringLiteral("row %1 column %2 written %3 times")
                                                                    .arg(row).arg(column).arg(seen.value({row, column}))));
    }
}

// The details exported as HTML into a folder: the next export of details offers that folder and HTML, a matrix
// still the first type.
void TestRecordTableExport::eachKindOfTableRemembersItsFolderAndType()
{
    // Without the hook, the export opens its real save dialog, whose folder and file type are what
    // this test is about.
    SetExportFileNameAsker(nullptr);
    QTemporaryDir details;
    QVERIFY(details.isValid());
    {
        // The name is given without a suffix; the chosen type adds the .htm checked for below. The
        // block ends this answer before the next dialog is expected.
        SaveFileDialogAnswer first(3, details.filePath(QStringLiteral("details")));
        ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
        QVERIFY(first.seen);
    }
    QVERIFY2(QFileInfo::exists(details.filePath(QStringLiteral("details.htm"))), "the details were not exported");
    // This answer and the next one serve only to note which folder and type the dialog offered.
    SaveFileDialogAnswer matrix(0, QString());
    // The matrix goes between the two exports of details, so it would also show if it overwrote
    // what the details remembered.
    ExportModelTable(&model, nullptr, QStringLiteral("Export Matrix"), true, nullptr);
    SaveFileDialogAnswer again(0, QString());
    ExportModelTable(&model, nullptr, QStringLiteral("Export Details"), false, nullptr);
    // Put back before the checks, since a failing one returns early and would leave later tests
    // with a real dialog.
    SetExportFileNameAsker([this](QWidget*, const QString&, const QString&) { return askedFileName; });
    // Makes sure that both dialogs were really met; otherwise the folders and filters compared
    // below would mean nothing.
    QVERIFY(matrix.seen && again.seen);
    QVERIFY2(matrix.folder != QDir(details.path()).absolutePath(), "the matrix offered the details' folder");
    QVERIFY2(matrix.filter.startsWith(QLatin1String("Text files")), qPrintable(matrix.filter));
    QCOMPARE(again.folder, QDir(details.path()).absolutePath());
    QVERIFY2(again.filter.startsWith(QLatin1String("HTML files")), qPrintable(again.filter));
}

QTEST_MAIN(TestRecordTableExport)
#include "tst_recordtableexport.moc"
