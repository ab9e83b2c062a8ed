#pragma once

// What the exports and prints of record tables share inside this folder.

#include "OurModel.h"
#include "RecordTableExport.h"

#include <QPointer>
#include <QStringList>

class CCmnExportTableController_TextDocument;
class QDialog;
class QTextDocument;
struct ExportColumnSelection;

// Runs the dialog through the installed runner, else modally.
int RunRecordTableDialog(QDialog* dialog);

// The model preferences' floating-point and percentage decimals.
void SetExportDecimals(CCmnExportTableController* controller, const COurModel* model);

// The property codes and the one-line headings of the model's columns into the selection (restored under the
// key) and the headings.
void PrepareColumnChoice(CRecordModel* model, const QString& key, ExportColumnSelection* selection,
                         QStringList* headings);

// Walks the table into the document controller (decimals set, the printer font with printerFont) after checking
// that the memory holds it; false, with the failure reported, when the walk did not complete.
bool WriteModelTableDocument(COurModel* model, CCmnExportTableController_TextDocument* controller, bool printerFont,
                             bool rowHeaders, const ExportIndexes* rows, const ExportIndexes* columns);

// The leading columns of the table as walked that name its rows: the row headers, else the record numbers, names and
// identifiers that lead the columns; the first column when none does. A table too wide for the paper repeats them
// on every page.
int RowNamingColumns(COurModel* model, bool rowHeaders, const ExportIndexes* columns);

// Lends the document to the model as its print document for the length of a command.
class CPrintDocumentLoan
{
public:
    CPrintDocumentLoan(COurModel* model, QTextDocument* document, int rowNamingColumns = 1);
    ~CPrintDocumentLoan();
    CPrintDocumentLoan(const CPrintDocumentLoan&) = delete;
    CPrintDocumentLoan& operator=(const CPrintDocumentLoan&) = delete;

private:
    QPointer<COurModel> model;
};
