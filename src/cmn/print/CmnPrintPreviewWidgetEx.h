#pragma once

#include "CmnLockSignalsMixin.h"

#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QString>

class QGraphicsView;

// The pages of a print preview. Qt's preview widget records the pages its owner paints into the printer
// (paintRequested) and lays them out singly, facing (page 1 on the right) or all together, with faded
// margins; this class raises the CCmnPrinter preview flag while the owner paints the preview, names the
// document when printing, and keeps the generation in its own hands: use GeneratePreview and
// SetOrientation rather than updatePreview and setOrientation.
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
    // The view the pages are shown in.
    QGraphicsView* GraphicsView() const;

    void setVisible(bool visible) override;

public slots:
    // Names the printer's document after the application and the document, then asks the owner to paint
    // into the printer for real.
    void print();

private:
    QPrinter* printer;
    bool initialised = false;
    QString documentName;
};
