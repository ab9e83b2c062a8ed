#pragma once

#include "CmnPrinter.h"

#include <QList>
#include <QPainter>
#include <QPrinter>

// Paints a numbered frame on each of a given number of pages and remembers, per request, whether the
// printer was in preview mode.
struct PrintTestOwner
{
    explicit PrintTestOwner(int pages) : pages(pages) {}

    int pages;
    QList<bool> previewModes;

    void Paint(QPrinter* printer)
    {
        previewModes.append(CmnIsPrinterInPreviewMode(printer));
        if (pages <= 0)
            return;
        QPainter painter;
        if (!painter.begin(printer))
            return;
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                printer->newPage();
            painter.drawRect(0, 0, page.width() - 1, page.height() - 1);
            painter.drawText(page.width() / 4, page.height() / 4, QStringLiteral("Page %1").arg(i + 1));
        }
        painter.end();
    }
};
