// Speed and memory of the print preview: an owner paints pages of 60 lines of 10 text columns with rules;
// measured from opening the preview to its first shown page, with the peak resident memory, and the same
// pages printed into a PDF file for scale.
#include "CmnPrintFile.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewWidgetEx.h"
#include "CmnPrinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// PaintPages draws the same pages on whatever printer it is given, and both the preview's
// paintRequested signal and the PDF export call it, so the two times cover equal work. main times
// the preview first, checks its page count, prints the memory peak and only then writes the PDF. A
// wrong page count or an export error ends the run with status 1.
constexpr int kLines = 60;
constexpr int kColumns = 10;

void PaintPages(QPrinter* printer, int pages)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    // The spare row keeps the last rule on the page: a height of 6100 gives rows of 100 and a last
    // rule at 6000.
    const int rowHeight = page.height() / (kLines + 1);
    const int columnWidth = page.width() / kColumns;
    QFont font = painter.font();
    // Two thirds of the row leaves room between lines; the floor of 4 keeps the size valid on a
    // coarse device, where a row of 5 would give 3.
    font.setPixelSize(qMax(4, rowHeight * 2 / 3));
    painter.setFont(font);
    for (int p = 0; p < pages; ++p) {
        // A printer begins on its first page, so 30 pages need 29 breaks; one before the first
        // would leave a blank sheet.
        if (p > 0)
            printer->newPage();
        for (int line = 0; line < kLines; ++line) {
            const int y = line * rowHeight;
            for (int column = 0; column < kColumns; ++column) {
                const QRect cell(column * columnWidth, y, columnWidth, rowHeight);
                painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 QStringLiteral("HB%1-%2").arg(p * kLines + line).arg(column));
            }
            painter.drawLine(0, y + rowHeight, kColumns * columnWidth, y + rowHeight);
        }
        // One rule more than there are columns, to close the right edge.
        for (int column = 0; column <= kColumns; ++column)
            painter.drawLine(column * columnWidth, 0, column * columnWidth, kLines * rowHeight);
    }
    painter.end();
}

qint64 PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the peak in kB: "VmHWM: 123456 kB" loses its six-character label and
        // becomes 126418944 bytes. The result is -1 if the file or the line is absent.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication, which picks its platform from it; a value given by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int pages = quick ? 30 : 300;

    QElapsedTimer timer;
    timer.start();
    {
        CCmnPrintPreviewDialogEx dialog(15, nullptr);
        // Connected before the dialog is shown, so that its first request for pages finds the
        // painter.
        QObject::connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, &dialog,
                         [pages](QPrinter* printer) { PaintPages(printer, pages); });
        dialog.resize(1000, 800);
        dialog.show();
        QApplication::processEvents();
        // The first page drawn into the view's pixels.
        dialog.PreviewWidget()->GraphicsView()->viewport()->grab();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (dialog.PreviewWidget()->pageCount() != pages) {
            std::fprintf(stderr, "bench_print: the preview shows %d pages\n", dialog.PreviewWidget()->pageCount());
            return 1;
        }
        std::printf("preview_%d_pages_seconds=%.3f\n", pages, seconds);
        // Read before the PDF is made, because this high-water mark does not fall again and would
        // take in the export.
        std::printf("preview_%d_pages_peak_rss_bytes=%lld\n", pages, PeakResidentBytes());
    }

    QTemporaryDir dir;
    CCmnPrinter printer(QPrinter::HighResolution);
    timer.restart();
    const QString error = CmnPrintToFile(&printer, dir.filePath(QStringLiteral("pages.pdf")), false,
                                         [pages](QPrinter* target) { PaintPages(target, pages); });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_print: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("pdf_%d_pages_seconds=%.3f\n", pages, timer.nsecsElapsed() / 1e9);
    return 0;
}
