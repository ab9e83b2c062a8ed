// Exports a listing of a million simulated individuals with ten columns, offscreen and without dialogs, as CSV
// and as spreadsheet XML, and the first 10,000 rows as PDF and in the print preview. Measures the seconds of each,
// the longest gap between the GUI thread's event processing during the CSV and XML walks (the ticks of a 5 ms
// timer) and over the whole commands (opening and finishing the files included), and the peak memory of the PDF
// export, with the processor time of each on the GUI thread. Then the same rows printed into a PDF file and previewed
// as a table as wide as the statistics listing, 130 columns (the ten over and over), which prints in bands of its
// columns. --quick lists 20,000 individuals and prints 1,000 rows.

#include "BenchEventWait.h"
#include "BenchPaintWatch.h"
#include "BenchProgramStartup.h"
#include "CmnMessageBox.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrintPreviewWidgetEx.h"
#include "OurModel.h"
#include "PropertyCodeNames.h"
#include "RecordSet.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableExport.h"
#include "RecordTableExportHooks.h"
#include "SimulationEngine.h"
#include "SimulationSettings.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// The peak resident memory since the last reset, in bytes.
qint64 PeakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void ResetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The processor time of the calling thread: on a machine shared with other work the export's own cost.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Runs the work and returns its seconds. The longest gap between the ticks of a 5 ms timer goes to commandGapMs,
// and the longest between two ticks that both came while a table walk ran to walkGapMs: the command also opens and
// finishes the file, before and after the walk. The work's processor time on this thread goes to threadSeconds.
double Timed(const std::function<void()>& work, double* walkGapMs = nullptr, double* commandGapMs = nullptr,
             double* threadSeconds = nullptr)
{
    const double threadStart = ThreadSeconds();
    QElapsedTimer clock;
    qint64 lastTick = 0;
    bool lastInWalk = false;
    qint64 walkGap = 0;
    qint64 commandGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const bool inWalk = RecordTableExportRunning();
        if (qEnvironmentVariableIsSet("BRINDLOW_BENCH_GAPS") && now - lastTick > 100000000)
            std::fprintf(stderr, "gap of %.0f ms ending at %.3f s%s\n", (now - lastTick) / 1e6, now / 1e9,
                         inWalk && lastInWalk ? " in the walk" : "");
        commandGap = qMax(commandGap, now - lastTick);
        if (inWalk && lastInWalk)
            walkGap = qMax(walkGap, now - lastTick);
        lastTick = now;
        lastInWalk = inWalk;
    });
    clock.start();
    ticker.start();
    work();
    ticker.stop();
    commandGap = qMax(commandGap, clock.nsecsElapsed() - lastTick);
    if (walkGapMs)
        *walkGapMs = qMax(*walkGapMs, walkGap / 1e6);
    if (commandGapMs)
        *commandGapMs = qMax(*commandGapMs, commandGap / 1e6);
    if (threadSeconds)
        *threadSeconds = ThreadSeconds() - threadStart;
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts: its allocator, its date pattern, and settings in a folder of the benchmark's own.
    QTemporaryDir settingsDir;
    StartBenchProgram(settingsDir.path());
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;
    const int printed = quick ? 1000 : 10000;
    const char* label = quick ? "2e4x10" : "1e6x10";
    const char* printLabel = quick ? "1e3x10" : "1e4x10";
    const char* previewLabel = quick ? "1e3" : "1e4";

    QSharedPointer<CRecordSet> set(new CRecordSet);
    SimulationSettings settings;
    settings.populationSize = count;
    QString error, warning;
    QStringList messages;
    GenerateSimulatedPopulation(*set, error, nullptr, warning, messages, settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    CRecordSetSummaryModel model;
    model.SetRecordSet(set, RecordTypeIndividual);
    model.SetColumnPropertyCodes({PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSequenceNumber,
                                  PropertyCodeSire, PropertyCodeDam, PropertyCodeSex, PropertyCodeLiving,
                                  PropertyCodeDateOfBirth, PropertyCodeDateOfDeath, PropertyCodeLitterDateOfBirth});
    // The rows are built on helper threads once the model is shown the records.
    while (model.IsBuildingRows() || model.rowCount() < set->IndividualCount())
        BenchWaitForEvents(5);
    std::printf("record_export_rows=%d\nrecord_export_columns=%d\n", model.rowCount(), model.columnCount());

    QTemporaryDir dir;
    QString target;
    SetExportFileNameAsker([&target](QWidget*, const QString&, const QString&) { return target; });
    std::function<int(QDialog*)> runDialog = [](QDialog*) { return int(QDialog::Accepted); };
    SetRecordTableDialogRunner([&runDialog](QDialog* dialog) { return runDialog(dialog); });
    CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
        box->close();
    });
    const auto exportTo = [&](const QString& name, const ExportIndexes* rows) {
        target = dir.filePath(name);
        ExportModelTable(&model, nullptr, QStringLiteral("Export Listed Records"), false, rows);
    };

    double walkGapMs = 0;
    double commandGapMs = 0;
    double threadSeconds = 0;
    const double csv = Timed([&] { exportTo(QStringLiteral("listing.csv"), nullptr); }, &walkGapMs, &commandGapMs,
                             &threadSeconds);
    std::printf("record_export_csv_%s_seconds=%.3f\n", label, csv);
    std::printf("record_export_csv_%s_thread_cpu_seconds=%.3f\n", label, threadSeconds);
    std::printf("record_export_csv_%s_bytes=%lld\n", label, QFileInfo(target).size());
    const double xml = Timed([&] { exportTo(QStringLiteral("listing.xml"), nullptr); }, &walkGapMs, &commandGapMs,
                             &threadSeconds);
    std::printf("record_export_xml_%s_seconds=%.3f\n", label, xml);
    std::printf("record_export_xml_%s_thread_cpu_seconds=%.3f\n", label, threadSeconds);
    std::printf("record_export_max_event_gap_ms=%.1f\n", walkGapMs);
    std::printf("record_export_command_max_pause_ms=%.1f\n", commandGapMs);

    ExportIndexes rows(printed);
    for (int row = 0; row < printed; ++row)
        rows[row] = row;
    ResetPeakRss();
    const qint64 before = PeakRss();
    const double pdf = Timed([&] { exportTo(QStringLiteral("listing.pdf"), &rows); }, nullptr, nullptr, &threadSeconds);
    std::printf("record_export_pdf_%s_seconds=%.3f\n", printLabel, pdf);
    std::printf("record_export_pdf_%s_thread_cpu_seconds=%.3f\n", printLabel, threadSeconds);
    std::printf("record_export_pdf_%s_peak_rss_bytes=%lld\n", printLabel, PeakRss());
    std::printf("record_export_pdf_%s_peak_rss_growth_bytes=%lld\n", printLabel, PeakRss() - before);
    std::printf("record_export_pdf_%s_bytes=%lld\n", printLabel, QFileInfo(target).size());

    // Until the preview has laid out its pages and painted those in view.
    int pages = 0;
    QElapsedTimer clock;
    double firstPage = -1;
    double firstPageThread = -1;
    double previewThreadStart = 0;
    const std::function<int(QDialog*)> untilPreviewPainted = [&](QDialog* dialog) {
        if (auto* preview = qobject_cast<CCmnPrintPreviewDialogEx*>(dialog)) {
            CPaintWatch watch;
            preview->PreviewWidget()->GraphicsView()->viewport()->installEventFilter(&watch);
            preview->show();
            watch.WaitForPaint();
            pages = preview->PreviewWidget()->pageCount();
            firstPage = clock.nsecsElapsed() / 1e9;
            firstPageThread = ThreadSeconds() - previewThreadStart;
        }
        return int(QDialog::Accepted);
    };
    runDialog = untilPreviewPainted;
    previewThreadStart = ThreadSeconds();
    clock.start();
    PrintPreviewModelTable(&model, nullptr, QStringLiteral("Print Listed Records"), false, &rows, nullptr,
                           QStringLiteral("Records"));
    std::printf("print_preview_%s_first_page_seconds=%.3f\n", previewLabel, firstPage);
    std::printf("print_preview_%s_first_page_thread_cpu_seconds=%.3f\n", previewLabel, firstPageThread);
    std::printf("print_preview_%s_pages=%d\n", previewLabel, pages);

    ExportIndexes wideColumns;
    for (int column = 0; wideColumns.size() < 130; column = column + 1 < model.columnCount() ? column + 1 : 2)
        wideColumns.append(column);
    const char* wideLabel = quick ? "1e3x130" : "1e4x130";
    target = dir.filePath(QStringLiteral("wide.pdf"));
    runDialog = [&target](QDialog* dialog) {
        if (auto* print = qobject_cast<QPrintDialog*>(dialog))
            print->printer()->setOutputFileName(target);
        return int(QDialog::Accepted);
    };
    ResetPeakRss();
    const qint64 beforeWide = PeakRss();
    const double widePdf = Timed(
        [&] {
            PrintModelTable(&model, nullptr, QStringLiteral("Print Listed Records"), false, &rows, &wideColumns,
                            QStringLiteral("Records"));
        },
        nullptr, nullptr, &threadSeconds);
    std::printf("print_pdf_%s_seconds=%.3f\n", wideLabel, widePdf);
    std::printf("print_pdf_%s_thread_cpu_seconds=%.3f\n", wideLabel, threadSeconds);
    std::printf("print_pdf_%s_peak_rss_growth_bytes=%lld\n", wideLabel, PeakRss() - beforeWide);
    std::printf("print_pdf_%s_bytes=%lld\n", wideLabel, QFileInfo(target).size());
    runDialog = untilPreviewPainted;
    clock.restart();
    PrintPreviewModelTable(&model, nullptr, QStringLiteral("Print Listed Records"), false, &rows, &wideColumns,
                           QStringLiteral("Records"));
    std::printf("print_preview_%s_first_page_seconds=%.3f\n", wideLabel, firstPage);
    std::printf("print_preview_%s_pages=%d\n", wideLabel, pages);
    SetRecordTableDialogRunner(nullptr);
    SetExportFileNameAsker(nullptr);
    CmnSetMessageBoxResponder(nullptr);
    return 0;
}
