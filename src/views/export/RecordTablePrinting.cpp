/*
 * Walks a model's table into a text document and sends that document to a printer or a print
 * preview. The two functions that ask questions lead in: one confirms a large row count and lets
 * the user choose columns, the other just confirms, and both hand over to the plain print or
 * preview function. Those lend the finished document to the model, whose paint slot draws it when
 * pages are wanted. Controller, loan, printer and dialog are locals of one call, so their order of
 * declaration settles the order in which they go.
 */
#include "RecordTableExport.h"

#include "ExportColsPanel.h"
#include "ExportColumnSelection.h"
#include "OurModel.h"
#include "RecordTableExportPrivate.h"

#include "CmnAppInfo.h"
#include "CmnExportTableController_TextDocument.h"
#include "CmnMessageBox.h"
#include "CmnPrintDialog.h"
#include "CmnPrintFile.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrinter.h"

#include <QCoreApplication>
#include <QTextDocument>

#include <new>

namespace {

// From this many rows printing asks first.
constexpr int kManyRows = 2000;

// The functions here belong to no QObject class and so have no tr(); the translation context is
// named by hand and must match the one in the translation files.
QString Tr(const char* text)
{
    return QCoreApplication::translate("RecordTableExport", text);
}

void Report(QWidget* parent, const QString& text)
{
    ShowMessageDontAskAgain(true, parent, CmnGetAppInfo()->applicationName, text, nullptr);
}

} // namespace

// Counts the given rows, or those of the whole model when rows is null. With 1999 rows it returns
// true without a question, with 2000 it asks, and an answer other than Yes returns false.
bool ConfirmPrintManyRows(COurModel* model, QWidget* parent, const QString& title, const ExportIndexes* rows,
                          bool preview)
{
    const int count = rows ? rows->size() : model->rowCount();
    if (count < kManyRows)
        return true;
    const QString text =
        preview ? Tr("<p>This would result in print previewing many rows (%1) which may be slow.</p><p>Are you sure "
                     "you want to proceed?</p>")
                : Tr("<p>This would result in printing many rows (%1) which would likely take a lot of paper.</p><p>Are "
                     "you sure you want to proceed?</p>");
    return CmnAskYesNo(true, parent, title, text.arg(count), nullptr) == QMessageBox::Yes;
}

void PrintModelTable(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                     const ExportIndexes* rows, const ExportIndexes* columns, const QString& documentName)
{
    CCmnExportTableController_TextDocument controller(title, parent);
    if (!WriteModelTableDocument(model, &controller, true, rowHeaders, rows, columns))
        return;
    // Declared after the controller and so destroyed before it: the loan ends while the controller
    // that supplied the document still exists, on the early return below too.
    CPrintDocumentLoan loan(model, controller.Document(), RowNamingColumns(model, rowHeaders, columns));
    CCmnPrinter printer(QPrinter::HighResolution);
    CCmnPrintDialog dialog(&printer);
    dialog.setWindowTitle(title);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintCollateCopies);
    if (RunRecordTableDialog(&dialog) != QDialog::Accepted)
        return;
    printer.setDocName(documentName);
    QString failure;
    try {
        // Paints through the same model slot that the preview is connected to, so paper and
        // preview are drawn by the same code. An empty text coming back counts as success.
        failure = CmnPrintAsChosen(&printer, [model](QPrinter* target) {
            model->Slot_paintRequested_printPreview(target);
            return true;
        });
    } catch (const std::bad_alloc&) {
        failure = Tr("Out of memory");
    }
    if (!failure.isEmpty())
        Report(parent, failure);
}

void PrintPreviewModelTable(COurModel* model, QWidget* parent, const QString& title, bool rowHeaders,
                            const ExportIndexes* rows, const ExportIndexes* columns, const QString& documentName)
{
    CCmnExportTableController_TextDocument controller(title, parent);
    if (!WriteModelTableDocument(model, &controller, true, rowHeaders, rows, columns))
        return;
    CPrintDocumentLoan loan(model, controller.Document(), RowNamingColumns(model, rowHeaders, columns));
    CCmnPrinter printer(QPrinter::HighResolution);
    CCmnPrintPreviewDialogEx dialog(CCmnPrintPreviewDialogEx::Navigation | CCmnPrintPreviewDialogEx::Orientation
                                        | CCmnPrintPreviewDialogEx::PageSetup | CCmnPrintPreviewDialogEx::ViewModes,
                                    &printer, parent);
    dialog.setWindowTitle(title);
    dialog.SetDocumentName(documentName);
    dialog.SetPages(model->PrintPages());
    // The sender is a local dialog, so the connection ends with this call and the model needs no
    // disconnect.
    QObject::connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, model,
                     &COurModel::Slot_paintRequested_printPreview);
    // Pages are painted while the dialog runs, so the run itself sits inside the try.
    try {
        RunRecordTableDialog(&dialog);
    } catch (const std::bad_alloc&) {
        Report(parent, Tr("Out of memory"));
    }
}

void PrintModelTableWithColumns(CRecordModel* model, QWidget* parent, const QString& title, const ExportIndexes* rows,
                                bool preview, const QString& documentName, const QString& columnsKey)
{
    if (!ConfirmPrintManyRows(model, parent, title, rows, preview))
        return;
    ExportColumnSelection selection;
    QStringList headings;
    PrepareColumnChoice(model, columnsKey, &selection, &headings);
    CExportColsDialog dialog(&selection, headings);
    dialog.setWindowTitle(title);
    if (RunRecordTableDialog(&dialog) != QDialog::Accepted)
        return;
    // Stored after acceptance, so that cancelling the dialog does not replace the remembered
    // choice.
    selection.Store(columnsKey);
    if (preview)
        PrintPreviewModelTable(model, parent, title, false, rows, &selection.selectedColumns, documentName);
    else
        PrintModelTable(model, parent, title, false, rows, &selection.selectedColumns, documentName);
}

// Shows no column dialog and passes null for rows and columns, so the question counts the whole
// model.
void PrintModelTableAfterQuestion(COurModel* model, QWidget* parent, const QString& title, bool preview,
                                  const QString& documentName)
{
    if (!ConfirmPrintManyRows(model, parent, title, nullptr, preview))
        return;
    if (preview)
        PrintPreviewModelTable(model, parent, title, false, nullptr, nullptr, documentName);
    else
        PrintModelTable(model, parent, title, false, nullptr, nullptr, documentName);
}
