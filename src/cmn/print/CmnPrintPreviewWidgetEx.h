#pragma once

#include "CmnLockSignalsMixin.h"

#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QString>

class CCmnPrintPages;
class QGraphicsView;

// The pages of a print preview. Qt's preview widget records the pages its owner paints into the printer
// (paintRequested) and lays them out singly, facing (page 1 on the right) or all together, with faded
// margins; this class raises the CCmnPrinter preview flag while the owner paints the preview, names the
// document when printing, and keeps the generation in its own hands: use GeneratePreview and
// SetOrientation rather than updatePreview and setOrientation. Given pages (SetPages), the preview paints each
// page only when it comes into view, and the owner is asked to paint only when printing.
class CCmnPrintPreviewWidgetEx : public QPrintPreviewWidget, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    explicit CCmnPrintPreviewWidgetEx(QPrinter* printer, QWidget* parent = nullptr);

    QPrinter* Printer() const { return printer; }
    void SetDocumentName(const QString& name) { documentName = name; }
    const QString& DocumentName() const { return documentName; }

    // Lets the owner paint every page again and shows them.
    void GeneratePreview();
    // Generates the preview unless it has been generated before.
    void EnsurePreview();
    void SetOrientation(QPageLayout::Orientation orientation);
    // The pages to paint as they come into view; not owned. Null to have the owner paint every page.
    void SetPages(CCmnPrintPages* pages);
    // Whether the paintRequested being emitted is the preview's own, which the owner need not answer.
    bool PaintsPreviewItself() const { return pages && generating; }
    // The view the pages are shown in.
    QGraphicsView* GraphicsView() const;

    void setVisible(bool visible) override;

public slots:
    // Names the printer's document after the application and the document, then asks the owner to paint
    // into the printer for real.
    void print();

private:
    // Lays out as many blank pages as there are pages: their content is painted as they come into view.
    void PaintBlankPages(QPrinter* target);
    // Gives every new blank page the item that paints its content.
    void AttachPageContent();

    QPrinter* printer;
    CCmnPrintPages* pages = nullptr;
    bool generating = false;
    bool initialised = false;
    QString documentName;
};
