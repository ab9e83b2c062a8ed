#pragma once

// Exporting and printing the program's tables: the one road from a table model to a file, a printer or a print
// preview. The rows are walked into a table export controller of the framework (CSV, HTML, spreadsheet XML) or into
// a text document that is saved as Open Document text, printed into a PDF or PostScript file, printed or previewed.
// Everything runs on the window thread, modally; the walk keeps the window responsive and can be cancelled.

#include <QString>
#include <QVector>

struct CmnExportCellFormat;
class CCmnExportTableController;
class COurModel;
class CRecordModel;
class QWidget;

enum EExportFileKind : int
{
    ExportFileNone = 0,
    ExportFileHtml = 1,
    ExportFilePdf = 2,
    ExportFilePostScript = 3,
    ExportFileOdt = 4,
    ExportFileXml = 5,
    ExportFileText = 6,
};

// Rows and columns are lists of model row and column numbers; null for all of them in model order.
using ExportIndexes = QVector<int>;

// The kinds of tables whose exports remember their own folder and type of file (CmnAskSaveFileName).
extern const QString ExportKindRecordTable; // the listings and the results lists
extern const QString ExportKindDetails;
extern const QString ExportKindMatrix;

// Asks for the file to export a table of the kind to; the kind of its suffix, ExportFileNone when cancelled or for
// an unknown suffix.
EExportFileKind ChooseExportFile(QWidget* parent, const QString& caption, const QString& tableKind,
                                 QString* fileName, QString* suffix, QString* title);

// Exports every column (the details tables, the matrix with row headers), remembering the file's folder and type
// as the details' or, with row headers, as the matrix's.
void ExportModelTable(COurModel* model, QWidget* parent, const QString& caption, bool rowHeaders,
                      const ExportIndexes* rows);
// Exports the columns the user chooses, remembered under the key (the listing and results tables).
void ExportModelTableWithColumns(CRecordModel* model, QWidget* parent, const QString& caption,
                                 const ExportIndexes* rows, const QString& columnsKey);

// Walks the rows and columns into the controller; false when cancelled (the controller then holds "Cancelled"),
// or when the model was reset during the walk.
bool WriteModelTable(COurModel* model, CCmnExportTableController* controller, bool rowHeaders,
                     const ExportIndexes* rows, const ExportIndexes* columns);

CmnExportCellFormat MakeExportCellFormat(const COurModel* model, int valueType, int displayFormat);

// Whether to go on with printing (or previewing) the rows: asked from 2,000 rows up.
bool ConfirmPrintManyRows(COurModel* model, QWidget* parent, const QString& title, const ExportIndexes* rows,
                          bool preview);
void PrintModelTable(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                     const ExportIndexes* rows, const ExportIndexes* columns, const QString& documentName);
void PrintPreviewModelTable(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                            const ExportIndexes* rows, const ExportIndexes* columns, const QString& documentName);
// The many-rows question, the remembered print column choice under the key, then print or preview.
void PrintModelTableWithColumns(CRecordModel* model, QWidget* parent, const QString& title, const ExportIndexes* rows,
                                bool preview, const QString& documentName, const QString& columnsKey);
// The many-rows question on the model's rows, then print or preview every column without row headers (the
// details tables).
void PrintModelTableAfterQuestion(COurModel* model, QWidget* parent, const QString& title, bool preview,
                                  const QString& documentName);

// Whether an export or print walk is running: the document may not be closed or replaced meanwhile.
bool RecordTableExportRunning();
