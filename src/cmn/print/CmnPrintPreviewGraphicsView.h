#pragma once

#include "CmnControls.h"

// A graphics view that tells its owner whenever its size may have changed, so that a fitted zoom can be
// applied again.
class CCmnPrintPreviewGraphicsView : public CCmnGraphicsView
{
    Q_OBJECT
public:
    using CCmnGraphicsView::CCmnGraphicsView;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
