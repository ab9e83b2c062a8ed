/*
 * Builds the preview either from pages the owner paints or, once SetPages has supplied pages, from
 * blank pages filled in later. GeneratePreview runs updatePreview, which emits paintRequested and
 * then previewChanged. With pages set, the first signal records blank sheets and the second hangs
 * a content item on each, which calls PaintPage when the view draws it. The generating flag
 * separates this pass from print, which emits the same paintRequested signal.
 */
#include "CmnPrintPreviewWidgetEx.h"

#include "CmnAppInfo.h"
#include "CmnPrintPages.h"
#include "CmnPrinter.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

#include <algorithm>

namespace {

// The content of one page of the preview, painted the first time the page is in view (and again only at another
// zoom), above the blank page that the preview lays out.
class CPageContentItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 0x504 };

    CPageContentItem(CCmnPrintPages* pages, QPrinter* printer, int page, const QRectF& area, QGraphicsItem* parent)
        : QGraphicsItem(parent), pages(pages), printer(printer), page(page), area(area)
    {
        setCacheMode(DeviceCoordinateCache);
    }

    int type() const override { return Type; }
    QRectF boundingRect() const override { return area; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Clip before translating: area is in item coordinates, so with a top left of (50, 50) the
        // reverse order would clip from (100, 100).
        painter->setClipRect(area, Qt::IntersectClip);
        painter->translate(area.topLeft());
        pages->PaintPage(painter, printer, page);
    }

private:
    CCmnPrintPages* pages;
    QPrinter* printer;
    int page;
    QRectF area;
};

} // namespace

CCmnPrintPreviewWidgetEx::CCmnPrintPreviewWidgetEx(QPrinter* printer, QWidget* parent)
    : QPrintPreviewWidget(printer, parent), printer(printer)
{
    // Connected before any owner: the preview's own painting comes first.
    connect(this, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        if (PaintsPreviewItself())
            PaintBlankPages(target);
    });
    connect(this, &QPrintPreviewWidget::previewChanged, this, &CCmnPrintPreviewWidgetEx::AttachPageContent);
}

void CCmnPrintPreviewWidgetEx::SetPages(CCmnPrintPages* newPages)
{
    pages = newPages;
    // Before the first generation the pointer is only stored; EnsurePreview picks it up later.
    if (initialised)
        GeneratePreview();
}

void CCmnPrintPreviewWidgetEx::PaintBlankPages(QPrinter* target)
{
    const int count = pages->PageCount(target);
    QPainter painter;
    if (count < 1 || !painter.begin(target))
        return;
    // The printer starts on its first page, so a count of 3 needs only two newPage calls.
    for (int page = 1; page < count; ++page)
        target->newPage();
}

void CCmnPrintPreviewWidgetEx::AttachPageContent()
{
    QGraphicsScene* scene = GraphicsView() ? GraphicsView()->scene() : nullptr;
    if (!pages || !scene)
        return;
    const QRectF area = printer->pageLayout().paintRectPixels(printer->resolution());
    int page = 0;
    // The blank pages stack in page order.
    for (QGraphicsItem* item : scene->items(Qt::AscendingOrder)) {
        // The scene also lists child items; counting content items attached earlier would shift
        // the page numbers.
        if (item->parentItem())
            continue;
        ++page;
        const QList<QGraphicsItem*> children = item->childItems();
        // previewChanged also fires without new pages, for instance after a zoom, so a page that
        // already has its content item must not get a second.
        const bool attached = std::any_of(children.begin(), children.end(), [](const QGraphicsItem* child) {
            return child->type() == CPageContentItem::Type;
        });
        if (!attached)
            new CPageContentItem(pages, printer, page, area, item);
    }
}

void CCmnPrintPreviewWidgetEx::GeneratePreview()
{
    initialised = true;
    auto* own = dynamic_cast<CCmnPrinter*>(printer);
    if (own)
        own->SetPreviewMode(true);
    // Must be set before updatePreview, which emits paintRequested before it returns, and cleared
    // after it so that a later print reaches the owner.
    generating = true;
    updatePreview();
    generating = false;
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
    // An empty name leaves the printer's document name as it was.
    if (!documentName.isEmpty())
        printer->setDocName(CmnGetAppInfo()->applicationName + QStringLiteral(" - ") + documentName);
    emit paintRequested(printer);
}
