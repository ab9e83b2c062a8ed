/*
 * Emits resized after the base class has handled each resize or show event.
 */
#include "CmnPrintPreviewGraphicsView.h"

void CCmnPrintPreviewGraphicsView::resizeEvent(QResizeEvent* event)
{
    CCmnGraphicsView::resizeEvent(event);
    emit resized();
}

void CCmnPrintPreviewGraphicsView::showEvent(QShowEvent* event)
{
    CCmnGraphicsView::showEvent(event);
    emit resized();
}
