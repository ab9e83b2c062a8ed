#include "CmnPrintPreviewWidgetEx.h"

#include "CmnAppInfo.h"
#include "CmnPrinter.h"

#include <QGraphicsView>

CCmnPrintPreviewWidgetEx::CCmnPrintPreviewWidgetEx(QPrinter* printer, QWidget* parent)
    : QPrintPreviewWidget(printer, parent), printer(printer)
{
}

void CCmnPrintPreviewWidgetEx::GeneratePreview()
{
    initialised = true;
    auto* own = dynamic_cast<CCmnPrinter*>(printer);
    if (own)
        own->SetPreviewMode(true);
    updatePreview();
    if (own)
        own->SetPreviewMode(false);
}

void CCmnPrintPreviewWidgetEx::EnsurePreview()
{
    if (!initialised)
        GeneratePreview();
}

void CCmnPrintPreviewWidgetEx::SetOrientation(QPageLayout::Orientation orientation)
{
    printer->setPageOrientation(orientation);
    GeneratePreview();
}

QGraphicsView* CCmnPrintPreviewWidgetEx::GraphicsView() const
{
    return findChild<QGraphicsView*>();
}

void CCmnPrintPreviewWidgetEx::setVisible(bool visible)
{
    if (visible)
        EnsurePreview();
    QPrintPreviewWidget::setVisible(visible);
}

void CCmnPrintPreviewWidgetEx::print()
{
    if (!documentName.isEmpty())
        printer->setDocName(CmnGetAppInfo()->applicationName + QStringLiteral(" - ") + documentName);
    emit paintRequested(printer);
}
