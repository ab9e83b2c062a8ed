#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows the failure of an export to the user. The I/O layer has no widgets: the controls layer
// installs a reporter that shows a message box, and tests install one that records.
using CmnExportErrorReporter = std::function<void(QWidget* parent, const QString& error)>;

// Installs the reporter; an empty one sends failures to the debug log.
void CmnSetExportErrorReporter(const CmnExportErrorReporter& reporter);
void CmnReportExportError(QWidget* parent, const QString& error);
