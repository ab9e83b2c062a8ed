#pragma once

// Where the exports and prints of record tables ask the user, replaceable so that tests and benchmarks drive them
// without a screen: the save dialog of the file name, and the running of the column dialog, the CSV export wizard,
// the print dialog and the print preview.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Answers the save dialog: the chosen file name, empty when cancelled.
using ExportFileNameAsker = std::function<QString(QWidget* parent, const QString& caption, const QString& filters)>;
// Runs a dialog modally and returns its result.
using RecordTableDialogRunner = std::function<int(QDialog* dialog)>;

// An empty function restores the file dialog, or the dialog's own modal run.
void SetExportFileNameAsker(const ExportFileNameAsker& asker);
void SetRecordTableDialogRunner(const RecordTableDialogRunner& runner);
