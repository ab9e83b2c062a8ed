/*
 * Shows the printer's name and paper size and asks for the number of copies. ExchangeData fills
 * the labels on loading and carries the count both ways, and Run passes the count to the printer
 * after the dialog is accepted. The dialog keeps a plain pointer to the caller's printer and does
 * not delete it, so the printer must outlive it.
 */
#include "CmnScenePrintDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnPaperSizeName.h"

#include <QGridLayout>
#include <QPrinter>

CCmnScenePrintDialog::CCmnScenePrintDialog(QPrinter* printer, QWidget* parent)
    : CCmnDialogEx(parent), printer(printer)
{
    setWindowTitle(tr("Print"));
    printerNameLabel = new CCmnLabel(this);
    paperSizeLabel = new CCmnLabel(this);
    copiesSpinBox = new CCmnSpinBox(this);
    // The count starts at the member's 1, not at the copy count the printer already has.
    copiesSpinBox->setRange(1, 99);
    copiesSpinBox->setSingleStep(1);

    auto* grid = new QGridLayout;
    grid->addWidget(new CCmnLabel(tr("Printer:"), this), 0, 0);
    grid->addWidget(printerNameLabel, 0, 1);
    grid->addWidget(new CCmnLabel(tr("Paper size:"), this), 1, 0);
    grid->addWidget(paperSizeLabel, 1, 1);
    auto* copiesLabel = new CCmnLabel(tr("#Copies:"), this);
    copiesLabel->setBuddy(copiesSpinBox);
    grid->addWidget(copiesLabel, 2, 0);
    grid->addWidget(copiesSpinBox, 2, 1, Qt::AlignLeft);
    MainLayout()->addLayout(grid);
    SetInitialFocusWidget(copiesSpinBox);
}

bool CCmnScenePrintDialog::ExchangeData(CCmnDataExchange& dx)
{
    if (!dx.save) {
        // A printer without a name writes a file (the only kind when no printer is installed).
        const QString name = printer->printerName();
        printerNameLabel->setText(name.isEmpty() ? tr("PDF file") : name);
        paperSizeLabel->setText(CmnPaperSizeName(int(printer->pageLayout().pageSize().id()), true));
    }
    if (!CmnExchangeSpinBox(dx, copiesSpinBox, &copies))
        return false;
    return FinishExchange(dx);
}

int CCmnScenePrintDialog::Run()
{
    const int result = Exec();
    // A cancelled dialog leaves the printer's copy count as it was.
    if (result == QDialog::Accepted)
        printer->setCopyCount(copies);
    return result;
}
