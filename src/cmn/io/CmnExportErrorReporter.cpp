/*
 * Holds one process-wide callback for export failures and falls back to qWarning while none is
 * set.
 */
#include "CmnExportErrorReporter.h"

#include <QtDebug>

namespace {

CmnExportErrorReporter& Reporter()
{
    // Created at the first call, so installing works even during static initialisation.
    static CmnExportErrorReporter reporter;
    return reporter;
}

} // namespace

void CmnSetExportErrorReporter(const CmnExportErrorReporter& reporter)
{
    Reporter() = reporter;
}

void CmnReportExportError(QWidget* parent, const QString& error)
{
    if (Reporter())
        Reporter()(parent, error);
    else
        qWarning("Export failed: %s", qUtf8Printable(error));
}
