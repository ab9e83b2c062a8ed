/*
 * Takes a table model from the user's choice of a file name to the written file. The suffix
 * decides the kind, the kind decides which column or CSV questions follow, and WriteModelTable
 * then walks the cells into a controller. CSV, HTML and XML controllers are opened on the file
 * before the walk; the ODT, PDF and PostScript kinds first build a text document, which is lent to
 * the model and then saved or printed. The walk flag and the two replaceable dialog hooks are
 * shared by the whole program without locking, so everything here belongs on one thread.
 */
#include "RecordTableExport.h"

#include "ExportColsPanel.h"
#include "ExportColumnSelection.h"
#include "OurDelegate.h"
#include "OurModel.h"
#include "PropertyCodeNames.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordTableExportHooks.h"
#include "RecordTableExportPrivate.h"

#include "CmnAppInfo.h"
#include "CmnCheckedSave.h"
#include "CmnDrawingFile.h"
#include "CmnExportCSVWizard.h"
#include "CmnExportTableController_CSV.h"
#include "CmnExportTableController_HTML.h"
#include "CmnExportTableController_TextDocument.h"
#include "CmnExportTableController_XLSXML.h"
#include "CmnFileUtils.h"
#include "CmnMessageBox.h"
#include "CmnPrintFile.h"
#include "CmnPrinter.h"
#include "CmnProgressDialog.h"
#include "CmnSaveFileDialog.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <cmath>
#include <memory>
#include <new>

namespace {

// Events are processed (and the progress moved) this often during a walk, not before every cell: a million
// rows would otherwise spend most of their time in the event loop.
constexpr qint64 kEventIntervalMs = 50;
// The clock is read once per so many cells: even a slow cell (a rich-text document's) takes some 20 µs.
constexpr int kCellsPerClockRead = 256;

// Set by CWalkFlag for the length of WriteModelTable and read through RecordTableExportRunning.
bool walkRunning = false;
ExportFileNameAsker fileNameAsker;
RecordTableDialogRunner dialogRunner;

QString Tr(const char* text)
{
    return QCoreApplication::translate("RecordTableExport", text);
}

// Replaces each line feed by one space, so "A\nB" becomes "A B" and a heading stays on one line in
// the file and in the column list.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString ApplicationName()
{
    return CmnGetAppInfo()->applicationName;
}

void Warn(QWidget* parent, const QString& title, const QString& text)
{
    ShowMessageDontAskAgain(true, parent, title, text, nullptr);
}

// A NaN or infinite number is an unset value: its cell is written empty.
bool IsUnsetNumberText(int valueType, const QString& text)
{
    // The last character settles nearly every cell without parsing: "12.5" ends in a digit and is
    // a set value, while "nan" and "inf" end in a letter and go on to the full test.
    if ((valueType != PropertyTypeFloat && valueType != PropertyTypeDouble) || text.isEmpty()
        || !text.back().isLetter())
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text that ends in a letter but is no number at all counts as unset too.
    return !ok || !std::isfinite(value);
}

// A header without these roles yields invalid variants, which toInt turns into 0.
CmnExportCellFormat FormatOf(const COurModel* model, const QVariant& valueType, const QVariant& displayFormat)
{
    return MakeExportCellFormat(model, valueType.toInt(), displayFormat.toInt());
}

// The value types whose export format depends on the display format as well (see MakeExportCellFormat).
bool DisplayFormatMatters(int valueType)
{
    // Must list every type for which MakeExportCellFormat looks at the display format. For a type
    // left out, CColumnCellFormat passes 0 and does not notice when the display format changes
    // from one cell to the next.
    return valueType == PropertyTypeInt64 || valueType == PropertyTypeFloat || valueType == PropertyTypeDouble;
}

// The export format of one column's cells and the texts the controller reads of them, made again only when a
// cell's value type or display format differs from the cell before it: the cells of a column are mostly alike.
class CColumnCellFormat
{
public:
    // The reference points into this object and its content changes with the next rebuild, so a
    // caller has to be done with it before asking for another cell of the column.
    const CmnExportCellFormat& Of(const COurModel* model, const CCmnExportTableController* controller,
                                  const QModelIndex& index)
    {
        const int newValueType = index.data(RecordValueTypeRole).toInt();
        const int newDisplayFormat =
            DisplayFormatMatters(newValueType) ? index.data(RecordDisplayFormatRole).toInt() : 0;
        if (!made || newValueType != valueType || newDisplayFormat != displayFormat) {
            made = true;
            // The model's own values are kept for the comparison, not those in the format:
            // MakeExportCellFormat can turn a PropertyTypeInt64 into a string, and comparing with
            // that would rebuild the format for every such cell.
            valueType = newValueType;
            displayFormat = newDisplayFormat;
            format = MakeExportCellFormat(model, valueType, displayFormat);
            texts = controller->CellTexts(format);
            // An unset fractional number is recognised by its raw text.
            if (format.valueType == PropertyTypeFloat || format.valueType == PropertyTypeDouble)
                texts |= CCmnExportTableController::CellRawText;
        }
        return format;
    }
    // Answers for the cell last given to Of; before the first call no bit is set.
    bool Reads(int text) const { return texts & text; }

private:
    CmnExportCellFormat format;
    int valueType = 0;
    int displayFormat = 0;
    int texts = 0;
    // Needed because 0 and 0 can be the real types of the first cell, which would otherwise pass
    // for a format already made.
    bool made = false;
};

// Keeps the walk's window responsive and notices cancel and changes of the model's rows.
class CTableWalkPacer
{
public:
    CTableWalkPacer(COurModel* model, int maximum)
    {
        // Only raises a flag, as a slot cannot end the walk itself. When the change happens inside
        // Poll's processEvents, the flag is tested right afterwards, before the walk touches the
        // model again.
        const auto stop = [this] { changed = true; };
        connections = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, stop),
            QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, stop),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, stop),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, stop),
            QObject::connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, stop),
            QObject::connect(model, &QAbstractItemModel::columnsAboutToBeInserted, stop),
            QObject::connect(model, &QObject::destroyed, stop),
        };
        progress.InitModal(Tr("Preparing Data"));
        // At least 1, so that a table without rows still has a range to move through.
        progress.BeginProgress(qMax(maximum, 1));
        clock.start();
    }
    ~CTableWalkPacer()
    {
        // The lambdas capture this and have no receiver object that would end the connections, so
        // they must be cut here; a later signal of the model would otherwise write into a
        // destroyed pacer.
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        progress.close();
    }

    // Processes events when their time has come (and always with force); false, with the error set, when the
    // walk is to stop.
    bool Poll(CCmnExportTableController* controller, int value, bool force = false)
    {
        // Two cheap tests come before the costly event loop: a count of cells, then the clock.
        // Calls 1 to 255 after a clock read return at once, call 256 reads the clock, and events
        // run only if their 50 ms are over.
        if (!force) {
            if (++cells < kCellsPerClockRead)
                return true;
            cells = 0;
            if (clock.elapsed() < nextEventsMs)
                return true;
        }
        cells = 0;
        progress.SetProgressValue(value);
        QCoreApplication::processEvents();
        // Counted from the end of the event processing: if that took 200 ms, the walk still gets
        // its 50 ms of work before the next round.
        nextEventsMs = clock.elapsed() + kEventIntervalMs;
        // Tested before cancel, so that when both arrive in one round the message tells of the
        // changed table.
        if (changed) {
            controller->SetError(Tr("The table changed while it was being written; nothing was written. Try again "
                                    "once the calculations are complete."));
            return false;
        }
        if (progress.WasCanceled()) {
            controller->SetError(Tr("Cancelled"));
            return false;
        }
        return true;
    }

private:
    CCmnProgressDialog progress;
    QElapsedTimer clock;
    QVector<QMetaObject::Connection> connections;
    qint64 nextEventsMs = 0; // the first poll processes events at once
    // Starts at the limit so that the first call passes the counter as well: 257 is not below 256.
    int cells = kCellsPerClockRead;
    bool changed = false;
};

// Bound to a scope so that an early return, a cancel or a std::bad_alloc thrown during the walk
// clears the flag too. It is one bool and not a count: the first object destroyed clears it, so
// walks must not overlap.
class CWalkFlag
{
public:
    CWalkFlag() { walkRunning = true; }
    ~CWalkFlag() { walkRunning = false; }
};

// HTML gets a fixed encoding instead of a question to the user: UTF-8 with a byte order mark,
// given as the custom value with the automatic one switched off.
CmnAutomaticOrCustomValue<CmnTextEncoding> HtmlEncoding()
{
    CmnAutomaticOrCustomValue<CmnTextEncoding> choice;
    CmnTextEncoding encoding;
    encoding.codec = QStringLiteral("UTF-8");
    encoding.lineEnd = QStringLiteral("LOCALE");
    encoding.byteOrderMark = true;
    choice.automatic = false;
    choice.customFollowsAutomatic = false;
    choice.customValue = encoding;
    return choice;
}

// The CSV export wizard of a file, proposing commas and quotes for a ".csv" name and TABs otherwise.
std::unique_ptr<CCmnExportCSVWizard> CreateCsvWizard(const QString& fileName, const QString& title, QWidget* parent)
{
    auto wizard = std::make_unique<CCmnExportCSVWizard>(fileName, 0, 20, parent);
    wizard->setWindowTitle(title);
    // QDir::match ignores letter case, so "data.CSV" gets commas like "data.csv", while "data.txt"
    // gets TABs. This is only the automatic value; the wizard's formatChoice is what gets used in
    // the end.
    CmnCsvFormat format;
    // Matched on the name alone: the pattern's "*" does not reach over the folders of a path.
    format.SetCommaSeparated(QDir::match(QStringLiteral("*.csv"), QFileInfo(fileName).fileName()));
    wizard->formatChoice.SetAutomaticValue(format);
    return wizard;
}

// True means go on with the choices the wizard holds. With showWizard off that happens without any
// dialog, and dialogRunner is not called either.
bool RunCsvWizard(CCmnExportCSVWizard* wizard)
{
    if (!wizard->showWizard)
        return true;
    if (dialogRunner)
        return dialogRunner(wizard) == QDialog::Accepted;
    return wizard->ExecWithStoredSettings() == QDialog::Accepted;
}

void WriteCsv(COurModel* model, CCmnExportCSVWizard* wizard, const QString& fileName, const QString& title,
              QWidget* parent, bool rowHeaders, const ExportIndexes* rows, const ExportIndexes* columns)
{
    CCmnExportTableController_CSV controller(title, parent);
    SetExportDecimals(&controller, model);
    // Reads the wizard's choices only now, so RunCsvWizard must have returned true before. When
    // the file cannot be opened, no cell is fetched.
    if (controller.Open(fileName, wizard->encodingChoice, wizard->formatChoice))
        WriteModelTable(model, &controller, rowHeaders, rows, columns);
}

void ExportModelTableAsOdt(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                           const ExportIndexes* rows, const ExportIndexes* columns, const QString& fileName)
{
    CCmnExportTableController_TextDocument controller(title, parent);
    if (!WriteModelTableDocument(model, &controller, false, rowHeaders, rows, columns))
        return;
    // Declared after the controller and so destroyed before it: the model gives up the document
    // while the controller still exists.
    CPrintDocumentLoan loan(model, controller.Document());
    // Has to form the same name as ChooseExportFile does, because the user was asked about
    // replacing exactly that file.
    const QString outputName = CmnFileBaseName(fileName) + QStringLiteral(".odt");
    // Zipped in memory: the writer closes its device when it is done, which a QSaveFile does not allow.
    QBuffer zipped;
    QTextDocumentWriter writer(&zipped, QByteArrayLiteral("odf"));
    // An empty text means success. CmnSaveBytes is called only once the whole document is zipped,
    // so a failure of the writer leaves an existing file alone.
    const QString failure = writer.write(controller.Document()) ? CmnSaveBytes(outputName, zipped.data())
                                                                : Tr("the document could not be written.");
    if (!failure.isEmpty())
        Warn(parent, ApplicationName(),
             Tr("Failed to write ODF file '%1': %2").arg(QDir::toNativeSeparators(outputName), failure));
}

void PrintModelTableToFile(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                           const ExportIndexes* rows, const ExportIndexes* columns, const QString& fileName, bool pdf)
{
    CCmnExportTableController_TextDocument controller(title, parent);
    // The text document is built completely before a printer exists; a cancel or a lack of memory
    // in the walk ends the export with no output file begun.
    if (!WriteModelTableDocument(model, &controller, true, rowHeaders, rows, columns))
        return;
    CPrintDocumentLoan loan(model, controller.Document(), RowNamingColumns(model, rowHeaders, columns));
    CCmnPrinter printer(QPrinter::HighResolution);
    CmnSetPrinterCreator(&printer);
    QString failure;
    // Laying out and painting a large document can run out of memory even though building it
    // succeeded, so this step has its own handler and reports through the same failure text.
    try {
        // The model does the painting from the document lent to it above, through the slot that
        // serves the print preview. The !pdf argument is true for PostScript, the only other kind
        // ExportToFile sends here.
        failure = CmnPrintToFile(&printer, fileName, !pdf,
                                 [model](QPrinter* target) { model->Slot_paintRequested_printPreview(target); });
    } catch (const std::bad_alloc&) {
        failure = Tr("Out of memory");
    }
    if (!failure.isEmpty())
        Warn(parent, ApplicationName(),
             Tr("Failed to write '%1': %2").arg(QDir::toNativeSeparators(fileName), failure));
}

// Writes a chosen file of any kind but text and CSV.
void ExportToFile(EExportFileKind kind, COurModel* model, QWidget* parent, const QString& fileName,
                  const QString& title, bool rowHeaders, const ExportIndexes* rows, const ExportIndexes* columns)
{
    switch (kind) {
    case ExportFileHtml: {
        CCmnExportTableController_HTML controller(title, parent);
        SetExportDecimals(&controller, model);
        if (controller.Open(fileName, HtmlEncoding()))
            WriteModelTable(model, &controller, rowHeaders, rows, columns);
        break;
    }
    case ExportFilePdf:
    case ExportFilePostScript:
        PrintModelTableToFile(model, parent, title, rowHeaders, rows, columns, fileName, kind == ExportFilePdf);
        break;
    case ExportFileOdt:
        ExportModelTableAsOdt(model, parent, title, rowHeaders, rows, columns, fileName);
        break;
    case ExportFileXml: {
        CCmnExportTableController_XLSXML controller(title, parent);
        SetExportDecimals(&controller, model);
        if (controller.Open(fileName))
            WriteModelTable(model, &controller, rowHeaders, rows, columns);
        break;
    }
    // Both callers deal with ExportFileNone and ExportFileText before they get here, so nothing is
    // left to do.
    default:
        break;
    }
}

} // namespace

// Identifiers, not texts for the user: they stay out of Tr because a remembered folder must be
// found again in any interface language.
const QString ExportKindRecordTable = QStringLiteral("RecordTable");
const QString ExportKindDetails = QStringLiteral("Details");
const QString ExportKindMatrix = QStringLiteral("Matrix");

// An empty function brings back the normal file question.
void SetExportFileNameAsker(const ExportFileNameAsker& asker)
{
    fileNameAsker = asker;
}

void SetRecordTableDialogRunner(const RecordTableDialogRunner& runner)
{
    dialogRunner = runner;
}

// The hook is asked first, so it receives both sorts of dialog. Exec belongs to CCmnDialogEx and
// cannot be reached through a QDialog pointer, hence the cast.
int RunRecordTableDialog(QDialog* dialog)
{
    if (dialogRunner)
        return dialogRunner(dialog);
    if (auto* pageDialog = qobject_cast<CCmnDialogEx*>(dialog))
        return pageDialog->Exec();
    return dialog->exec();
}

// Both numbers have to be in the controller before the walk starts; each path that writes a table
// in this file calls this first.
void SetExportDecimals(CCmnExportTableController* controller, const COurModel* model)
{
    controller->decimals = model->Settings().preferences.floatingPointDecimals;
    controller->percentDecimals = model->Settings().preferences.percentageDecimals;
}

// Headings are appended, so the list must come in empty: entry n of the headings and entry n of
// the codes have to mean the same column.
void PrepareColumnChoice(CRecordModel* model, const QString& key, ExportColumnSelection* selection,
                         QStringList* headings)
{
    QVector<quint32> codes;
    const int count = model->columnCount();
    for (int column = 0; column < count; ++column) {
        codes.append(model->ColumnPropertyCode(column));
        headings->append(OneLine(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    }
    // Codes first, then Restore, which looks the stored codes up among them.
    selection->SetColumns(codes);
    selection->Restore(key);
}

bool WriteModelTableDocument(COurModel* model, CCmnExportTableController_TextDocument* controller, bool printerFont,
                             bool rowHeaders, const ExportIndexes* rows, const ExportIndexes* columns)
{
    SetExportDecimals(controller, model);
    if (printerFont)
        controller->SetFont(model->Settings().preferences.PrinterFont());
    // Counts the cells as they will be laid out, with the heading row and the row header column:
    // 1,000 rows and 10 columns with row headers give 1,001 * 11 = 11,011 cells. The 64-bit type
    // keeps the product of a huge table from overflowing.
    const qint64 rowCount = (rows ? rows->size() : model->rowCount()) + 1;
    const qint64 columnCount = (columns ? columns->size() : model->columnCount()) + (rowHeaders ? 1 : 0);
    // The whole table is one document in memory: refuse it before the walk rather than fail in the middle.
    if (CCmnExportTableController_TextDocument::EstimatedBytes(rowCount * columnCount) > CmnMemoryAvailable()) {
        controller->SetError(Tr("Out of memory"));
        return false;
    }
    try {
        // A failure of the controller (a document it refuses) ends the walk as a cancel does.
        return WriteModelTable(model, controller, rowHeaders, rows, columns) && controller->error.isEmpty();
    } catch (const std::bad_alloc&) {
        // Drops whatever the controller reported before, so that the message speaks of the memory
        // alone.
        controller->error.clear();
        controller->SetError(Tr("Out of memory"));
        return false;
    }
}

// How many leading columns identify a row, at least 1; the number goes to the model along with the
// print document. Columns of record number, record name and some other property give 2. Counting
// stops at the first other column, so a name further right does not count, and a model that is no
// CRecordModel gives 1.
int RowNamingColumns(COurModel* model, bool rowHeaders, const ExportIndexes* columns)
{
    if (rowHeaders)
        return 1;
    const auto* records = qobject_cast<const CRecordModel*>(model);
    const int count = columns ? columns->size() : model->columnCount();
    int naming = 0;
    for (; records && naming < count; ++naming) {
        const quint32 code = records->ColumnPropertyCode(columns ? columns->at(naming) : naming);
        if (code != PropertyCodeRecordNumber && code != PropertyCodeRecordName && code != PropertyCodeId
            && code != PropertyCodeSequenceNumber)
            break;
    }
    return qMax(naming, 1);
}

CPrintDocumentLoan::CPrintDocumentLoan(COurModel* model, QTextDocument* document, int rowNamingColumns)
    : model(model)
{
    model->SetPrintDocument(document, rowNamingColumns);
}

// Tied to the scope so that the model loses its pointer to the document on every way out,
// exceptions included.
CPrintDocumentLoan::~CPrintDocumentLoan()
{
    if (model)
        model->SetPrintDocument(nullptr);
}

// Go by the return value, not by the out parameters: they are empty after a cancelled question,
// but already filled when the suffix is unknown or the user declines to replace a file.
EExportFileKind ChooseExportFile(QWidget* parent, const QString& caption, const QString& tableKind,
                                 QString* fileName, QString* suffix, QString* title)
{
    fileName->clear();
    suffix->clear();
    title->clear();
    const QStringList filters{
        Tr("Text files (*.txt)"),
        Tr("CSV files (*.csv)"),
        Tr("XML files [for Excel] (*.xml)"),
        Tr("HTML files (*.htm *.html)"),
        Tr("PDF files (*.pdf)"),
        Tr("Open Document Format files (*.odt)"),
        Tr("PostScript files (*.ps)"),
    };
    QString name;
    if (fileNameAsker) {
        // Joined with ";;", the separator of Qt's own file dialogs, whereas CmnAskSaveFileName
        // takes the list.
        name = fileNameAsker(parent, caption, filters.join(QStringLiteral(";;")));
    } else {
        CmnSaveFileQuestion question;
        question.kind = tableKind;
        question.caption = caption;
        question.filters = filters;
        // The replace question is asked below, on the name as it will be written.
        question.dontConfirmOverwrite = true;
        CmnAskSaveFileName(parent, question, &name);
    }
    if (name.isEmpty())
        return ExportFileNone;
    // A bare "report" becomes "report.txt" and thus a text export; this must happen before the
    // suffix is read.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // Lower case serves the comparison only: "REPORT.PDF" is recognised as PDF and keeps its
    // spelling in the name.
    const QString lowerSuffix = CmnFileSuffix(name).toLower();
    EExportFileKind kind = ExportFileNone;
    QString kindTitle;
    if (CmnIsHtmlSuffix(lowerSuffix)) {
        kind = ExportFileHtml;
        kindTitle = QStringLiteral("HTML");
    } else if (lowerSuffix == QLatin1String("pdf")) {
        kind = ExportFilePdf;
        kindTitle = QStringLiteral("PDF");
    } else if (lowerSuffix == QLatin1String("ps")) {
        kind = ExportFilePostScript;
        kindTitle = QStringLiteral("PostScript");
    } else if (lowerSuffix == QLatin1String("odt")) {
        kind = ExportFileOdt;
        kindTitle = Tr("Open Document Format");
    } else if (lowerSuffix == QLatin1String("xml")) {
        kind = ExportFileXml;
        kindTitle = Tr("XML (for Excel)");
    } else if (lowerSuffix == QLatin1String("txt") || lowerSuffix == QLatin1String("csv")) {
        // One kind for both suffixes, since both go through the CSV wizard; CreateCsvWizard tells
        // them apart again by the file name.
        kind = ExportFileText;
        kindTitle = Tr("Text/CSV");
    }
    *fileName = name;
    *suffix = lowerSuffix;
    *title = caption + QStringLiteral(" - ") + kindTitle;
    if (kind == ExportFileNone) {
        Warn(parent, caption, Tr("Unknown export file extension '%1'").arg(lowerSuffix));
        return ExportFileNone;
    }
    // An Open Document export writes the name with ".odt", whatever the suffix's letter case.
    const QString written = kind == ExportFileOdt ? CmnFileBaseName(name) + QStringLiteral(".odt") : name;
    if (!CmnConfirmReplaceFile(parent, written))
        return ExportFileNone;
    return kind;
}

void ExportModelTable(COurModel* model, QWidget* parent, const QString& caption, bool rowHeaders,
                      const ExportIndexes* rows)
{
    QString fileName, suffix, title;
    // The row headers also decide which remembered folder and file type are offered.
    const EExportFileKind kind = ChooseExportFile(parent, caption, rowHeaders ? ExportKindMatrix : ExportKindDetails,
                                                  &fileName, &suffix, &title);
    if (kind == ExportFileNone)
        return;
    if (kind != ExportFileText) {
        ExportToFile(kind, model, parent, fileName, title, rowHeaders, rows, nullptr);
        return;
    }
    const auto wizard = CreateCsvWizard(fileName, title, parent);
    // A declined wizard ends the export before the file is opened.
    if (RunCsvWizard(wizard.get()))
        WriteCsv(model, wizard.get(), fileName, title, parent, rowHeaders, rows, nullptr);
}

void ExportModelTableWithColumns(CRecordModel* model, QWidget* parent, const QString& caption,
                                 const ExportIndexes* rows, const QString& columnsKey)
{
    QString fileName, suffix, title;
    // The file comes before the columns because its kind decides whether they are chosen in a
    // dialog or on a wizard page, and its title heads that window.
    const EExportFileKind kind = ChooseExportFile(parent, caption, ExportKindRecordTable, &fileName, &suffix, &title);
    if (kind == ExportFileNone)
        return;
    // Declared before the dialog and the wizard, which keep a pointer to it, so that it outlives
    // both.
    ExportColumnSelection selection;
    QStringList headings;
    PrepareColumnChoice(model, columnsKey, &selection, &headings);
    if (kind != ExportFileText) {
        CExportColsDialog dialog(&selection, headings);
        dialog.setWindowTitle(title);
        if (RunRecordTableDialog(&dialog) != QDialog::Accepted)
            return;
        // Stored only after the dialog was accepted: a cancel leaves the remembered choice as it
        // was.
        selection.Store(columnsKey);
        // The chosen column numbers serve directly as the export's column list, since qint32 is
        // int, and their order becomes the order of the columns in the file.
        ExportToFile(kind, model, parent, fileName, title, false, rows, &selection.selectedColumns);
        return;
    }
    const auto wizard = CreateCsvWizard(fileName, title, parent);
    wizard->AddTrackedPage(new CExportColsPage(&selection, headings, wizard.get()));
    // When the wizard is not shown, this passes at once and the restored choice is exported as it
    // is.
    if (!RunCsvWizard(wizard.get()))
        return;
    selection.Store(columnsKey);
    WriteCsv(model, wizard.get(), fileName, title, parent, false, rows, &selection.selectedColumns);
}

// Makes one or two passes over the same rows and columns. The optional first shows the controller
// only formats, the second delivers the texts. Poll runs before each cell is read, so a cancel or
// a change of the model ends either pass at once.
bool WriteModelTable(COurModel* model, CCmnExportTableController* controller, bool rowHeaders,
                     const ExportIndexes* rows, const ExportIndexes* columns)
{
    CWalkFlag running;
    // The counts as the walk starts: a change of them stops the walk (see CTableWalkPacer).
    const int modelRows = model->rowCount();
    const int modelColumns = model->columnCount();
    const int rowCount = rows ? rows->size() : modelRows;
    const int columnCount = columns ? columns->size() : modelColumns;
    const auto rowAt = [&](int i) { return rows ? rows->at(i) : i; };
    const auto columnAt = [&](int i) { return columns ? columns->at(i) : i; };
    // A number outside the counts taken at the start gives an invalid index, for example row 12 of
    // a model with 10 rows. Its data is empty, so the cell is written empty and the row keeps its
    // number of cells.
    const auto cellIndex = [&](int row, int column) {
        return row >= 0 && row < modelRows && column >= 0 && column < modelColumns ? model->index(row, column)
                                                                                     : QModelIndex();
    };
    const bool prepass = controller->NeedsPrepass();
    // With a first pass the progress covers both: for 500 rows the maximum is 1,000, the first
    // pass reports 0 to 499 and the second 501 to 1,000.
    CTableWalkPacer pacer(model, prepass ? 2 * rowCount : rowCount);

    QVector<CmnExportCellFormat> headerFormats;
    headerFormats.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const int column = columnAt(c);
        // Header formats come from the column's own roles; the cells below are asked one by one
        // and may differ.
        headerFormats.append(FormatOf(model, model->headerData(column, Qt::Horizontal, RecordValueTypeRole),
                                      model->headerData(column, Qt::Horizontal, RecordDisplayFormatRole)));
    }
    // One cache per column, because the walk goes across the rows: a single one would be rebuilt
    // at each step between columns of different types. Both passes share them.
    QVector<CColumnCellFormat> cellFormats(columnCount);
    if (prepass) {
        for (const CmnExportCellFormat& format : headerFormats)
            controller->PrepareColumn(format);
        // An error set by the controller is noticed between rows, so the current row is still
        // completed.
        for (int r = 0; r < rowCount && controller->error.isEmpty(); ++r) {
            for (int c = 0; c < columnCount; ++c) {
                if (!pacer.Poll(controller, r))
                    return false;
                controller->PrepareCell(cellFormats[c].Of(model, controller, cellIndex(rowAt(r), columnAt(c))));
            }
        }
    }

    // From here on the order of the controller calls is fixed: document, heading row,
    // AfterHeaderRows, data rows, AfterDataRows, EndDocument. A cancel leaves this sequence
    // without reaching EndDocument.
    controller->BeginDocument(rowHeaders, rowCount, columnCount);
    controller->BeginHeaderRow();
    // An empty corner cell above the row headers gives the heading row as many cells as the data
    // rows.
    if (rowHeaders)
        controller->SetRowHeader(QString());
    for (int c = 0; c < columnCount; ++c)
        controller->AddHeaderCell(headerFormats[c],
                                  OneLine(model->headerData(columnAt(c), Qt::Horizontal, Qt::DisplayRole).toString()));
    controller->EndHeaderRow();
    controller->AfterHeaderRows();

    // Created without a parent, so the unique_ptr is its only owner. The preferences have to be
    // applied before the first TextForIndex, as the display texts are made with them.
    const std::unique_ptr<COurDelegate> delegate(model->CreateDelegate(nullptr));
    delegate->ApplyPreferences(model->Settings().preferences);
    const QStyleOptionViewItem option;
    const int progressBase = prepass ? rowCount : 0;
    for (int r = 0; r < rowCount && controller->error.isEmpty(); ++r) {
        const int row = rowAt(r);
        controller->BeginDataRow();
        if (rowHeaders)
            controller->SetRowHeader(OneLine(model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString()));
        for (int c = 0; c < columnCount; ++c) {
            if (!pacer.Poll(controller, progressBase + r + 1))
                return false;
            // Fetched after the poll and not kept across one: the events processed there may
            // change the model and make an older index stale.
            const QModelIndex index = cellIndex(row, columnAt(c));
            CColumnCellFormat& cellFormat = cellFormats[c];
            const CmnExportCellFormat& format = cellFormat.Of(model, controller, index);
            QString rawText;
            // Each text is made only if the controller reads it for this format, which spares a
            // large table much of the work per cell.
            if (cellFormat.Reads(CCmnExportTableController::CellRawText))
                rawText = index.data(RecordPlainTextRole).toString();
            QString displayText;
            // The delegate is asked for valid indexes only; an invalid one keeps the empty text.
            if (index.isValid() && cellFormat.Reads(CCmnExportTableController::CellDisplayText))
                displayText = delegate->TextForIndex(option, index);
            // Both texts go, as the controller may read either: a "nan" must not come back through
            // the display text.
            if (IsUnsetNumberText(format.valueType, rawText)) {
                rawText.clear();
                displayText.clear();
            }
            controller->AddDataCell(format, rawText, displayText);
        }
        controller->EndDataRow();
    }
    // Forced, to catch a cancel or a change that came after the last timed poll while the document
    // can still be left unfinished. For a table without rows or columns it is the only poll.
    if (!pacer.Poll(controller, progressBase + rowCount, true))
        return false;
    // Also reached when an error of the controller ended the loop. True therefore says only that
    // the walk was neither cancelled nor disturbed; a caller that needs the outcome must look at
    // the controller's error too, as WriteModelTableDocument does.
    controller->AfterDataRows();
    controller->EndDocument();
    return true;
}

CmnExportCellFormat MakeExportCellFormat(const COurModel* model, int valueType, int displayFormat)
{
    // Only these types read the display format (DisplayFormatMatters).
    if (valueType == PropertyTypeInt64 && displayFormat == 5) {
        // Such a cell is exported as text instead of a number. The change applies to the export
        // format only, not to the model.
        valueType = PropertyTypeString;
        displayFormat = 0;
    }
    CmnExportCellFormat format;
    format.valueType = valueType;
    const bool fractional = valueType == PropertyTypeFloat || valueType == PropertyTypeDouble;
    const bool coefficient = displayFormat == PropertyFormatPercent2 || displayFormat == PropertyFormatPercent3;
    // PropertyFormatPercent1 is a percentage in any case, PropertyFormatPercent2 and
    // PropertyFormatPercent3 only while the coefficient preference is 1; with another setting they
    // go out as plain numbers. Whole numbers are never marked.
    format.percentage = fractional
                        && (displayFormat == PropertyFormatPercent1
                            || (coefficient && model->Settings().preferences.coefficientDisplayFormat == 1));
    // Only dates carry a pattern; the other types keep the member's default.
    if (valueType == PropertyTypeDate)
        format.format = CmnDefaultInputDatePattern();
    return format;
}

// True during the events that Poll processes, which is when other code gets to ask. It is false
// again while a finished document is being saved or printed.
bool RecordTableExportRunning()
{
    return walkRunning;
}
