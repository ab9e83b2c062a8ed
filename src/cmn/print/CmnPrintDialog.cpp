#include "CmnPrintDialog.h"

#include "CmnBusyCursor.h"
#include "CmnPrinter.h"
#include "CmnSaveFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The kind of save whose folder a print to file remembers.
const QString kPrintToFileKind = QStringLiteral("PrintToFile");

} // namespace

CCmnPrintDialog::CCmnPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    CmnSetPrinterCreator(printer);
}

CCmnPrintDialog::~CCmnPrintDialog() = default;

int CCmnPrintDialog::exec()
{
    CmnBeginSuspendBusyCursor();
    const int result = QPrintDialog::exec();
    CmnEndSuspendBusyCursor();
    return result;
}

void CCmnPrintDialog::showEvent(QShowEvent* event)
{
    QPrintDialog::showEvent(event);
    // The system dialog proposes its file in the working folder (or home) each time it is shown, unless the
    // printer already names one; its file name field is the one line edit of that name in the system dialog.
    const QString folder = CmnRememberedSaveFolder(kPrintToFileKind);
    auto* fileName = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (folder.isEmpty() || !fileName || !testOption(PrintToFile) || !printer()->outputFileName().isEmpty())
        return;
    const QString document = QFileInfo(printer()->docName()).completeBaseName();
    fileName->setText(QDir(folder).filePath((document.isEmpty() ? QStringLiteral("print") : document)
                                            + QStringLiteral(".pdf")));
}

void CCmnPrintDialog::done(int result)
{
    QPrintDialog::done(result);
    if (result == Accepted && !printer()->outputFileName().isEmpty())
        CmnRememberSaveFolder(kPrintToFileKind, printer()->outputFileName());
}
