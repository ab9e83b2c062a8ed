// The inspector's charts on the benchmark herdbook of a million animals, offscreen: the frequency chart of a
// column of every animal and the correlation chart of two (Pearson's and Spearman's coefficients included),
// each from the choice of its property until it is drawn; one more drawing of the million dots; the longest
// single hold of the engine lock while the charts read values (seen by a thread that keeps taking the lock; the
// longest hold of the requests that come before is written to stderr);
// the longest pause of the GUI thread meanwhile; and the date plot of the yearly statistics records once their
// figures are known. --quick uses 20,000 animals.
//
// Figures:
//   frequency_<n>_build_ms
//   correlation_<n>_build_ms
//   correlation_<n>_replot_ms
//   chart_engine_lock_max_hold_ms
//   chart_gui_max_block_ms
//   date_plot_stats_build_ms

#include "BenchEventWait.h"
#include "BenchGuiPauseMeter.h"
#include "BenchHerdbook.h"
#include "BenchPaintWatch.h"
#include "RecordsInspectorCorrelationGraphPaneWidget.h"
#include "RecordsInspectorFrequencyGraphPaneWidget.h"
#include "RecordsInspectorRoleGraphPaneWidget.h"

#include "ConfigureRecordSet.h"
#include "DocumentSettings.h"
#include "RecordAnalyses.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"
#include "CmnControls.h"
#include "CmnLabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <thread>

namespace {

const quint32 ScoreCode = FirstUserFieldCode + 2 * PropertyCodeGroupStep;
const quint32 WeightCode = FirstUserFieldCode + 3 * PropertyCodeGroupStep;

// Keeps taking the engine lock and notes the longest wait for it: the longest hold by anyone else.
class CLockWatch
{
public:
    explicit CLockWatch(QMutex& mutex) : mutex(mutex)
    {
        clock.start();
        thread = std::thread([this] { Run(); });
    }
    ~CLockWatch()
    {
        stop = true;
        thread.join();
    }
    double LongestMs() const { return longest / 1e6; }
    // Waits that began before are left out.
    void Reset()
    {
        resetAt = clock.nsecsElapsed();
        longest = 0;
    }

private:
    void Run()
    {
        while (!stop) {
            const qint64 start = clock.nsecsElapsed();
            mutex.lock();
            mutex.unlock();
            if (start >= resetAt)
                longest = std::max(longest.load(), clock.nsecsElapsed() - start);
            std::this_thread::yield();
        }
    }

    QMutex& mutex;
    QElapsedTimer clock;
    std::atomic<bool> stop{false};
    std::atomic<qint64> resetAt{0};
    std::atomic<qint64> longest{0};
    std::thread thread;
};

// Chooses a combo entry as a user would.
void Choose(CCmnComboBox* combo, quint32 code)
{
    const int index = combo->findData(code);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Milliseconds until the graph has asked for its values, read them and drawn them. The lock watch starts over
// once the request is queued: its figure is the reading's.
double UntilBuilt(CRecordsInspectorGraphPaneWidget& graph, const std::function<void()>& change, CLockWatch& lock,
                  double* requestLockMs)
{
    QElapsedTimer timer;
    timer.start();
    change();
    *requestLockMs = std::max(*requestLockMs, lock.LongestMs());
    lock.Reset();
    do {
        BenchWaitForEvents(5);
    } while (graph.IsBuilding() || !graph.HasPlot());
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const char* label = quick ? "2e4" : "1e6";
    const int count = quick ? 20000 : 1000000;

    RegisterRecordAnalyses();
    QSharedPointer<CRecordSet> set(new CRecordSet);
    BuildHerdbook(*set, count);
    InstallWorkQueue(*set);
    CRecordSetWorkQueue* queue = WorkQueueOf(*set);
    QVector<qint32> all(count);
    std::iota(all.begin(), all.end(), 1);
    const DocumentGeneralSettings settings;

    double frequencyMs = 0.0, correlationMs = 0.0, replotMs = 0.0, lockMs = 0.0;
    qint64 guiBlock = 0;
    {
        CRecordsInspectorFrequencyGraphPaneWidget frequency(QStringLiteral("bench_freq"), RecordTypeIndividual, set,
                                                            settings);
        CRecordsInspectorCorrelationGraphPaneWidget correlation(QStringLiteral("bench_corr"), RecordTypeIndividual,
                                                                set, settings);
        for (QWidget* widget : {static_cast<QWidget*>(&frequency), static_cast<QWidget*>(&correlation)}) {
            widget->resize(900, 600);
            widget->show();
        }
        frequency.SetSourceRecords(QStringLiteral("All Records"), all, RecordTypeIndividual, 0);
        correlation.SetSourceRecords(QStringLiteral("All Records"), all, RecordTypeIndividual, 0);
        Choose(correlation.RoleCombo(0), ScoreCode);
        queue->StartWorkThreads(false, nullptr);
        QCoreApplication::processEvents();

        CLockWatch lockWatch(set->EngineMutex());
        CGuiPauseMeter meter;
        meter.Start();
        double requestLockMs = 0.0;
        frequencyMs = UntilBuilt(frequency, [&] { Choose(frequency.RoleCombo(), WeightCode); }, lockWatch,
                                 &requestLockMs);
        lockMs = lockWatch.LongestMs();
        correlationMs = UntilBuilt(correlation, [&] { Choose(correlation.RoleCombo(1), WeightCode); }, lockWatch,
                                   &requestLockMs);
        CPaintWatch watch;
        correlation.Plot()->canvas()->installEventFilter(&watch);
        replotMs = UntilPainted(watch, [&] { correlation.Plot()->replot(); });
        guiBlock = meter.Stop();
        lockMs = std::max(lockMs, lockWatch.LongestMs());
        std::fprintf(stderr, "the requests held the engine lock for up to %.1f ms\n", requestLockMs);
        std::fprintf(stderr, "%s\n%s\n", qPrintable(frequency.StatusLabel()->text()),
                     qPrintable(correlation.StatusLabel()->text()));
        queue->StopWorkThreads();
    }
    std::printf("frequency_%s_build_ms=%.1f\n", label, frequencyMs);
    std::printf("correlation_%s_build_ms=%.1f\n", label, correlationMs);
    std::printf("correlation_%s_replot_ms=%.1f\n", label, replotMs);
    std::printf("chart_engine_lock_max_hold_ms=%.1f\n", lockMs);
    std::printf("chart_gui_max_block_ms=%lld\n", guiBlock);
    std::fflush(stdout);

    // The yearly statistics records with the mean weight known, then their date plot.
    CConfigureRecordSetOptions options;
    options.showMessages = false;
    ConfigureRecordSet(*set, settings, options);
    CWorkProgressPacer pacer(nullptr);
    BuildStatsRecords(*set, 3, CCmnBitArray(), false, pacer);
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("bench_date"), RecordTypeStats, set, settings);
    plot.resize(900, 600);
    plot.show();
    QVector<qint32> periods(set->StatsCount());
    std::iota(periods.begin(), periods.end(), 1);
    plot.SetSourceRecords(QStringLiteral("All Records"), periods, 0, 0);
    const int mean = plot.RoleCombo(0)->findText(QStringLiteral("Weight, Mean"), Qt::MatchStartsWith);
    plot.RoleCombo(0)->setCurrentIndex(mean);
    emit plot.RoleCombo(0)->activated(mean);
    while (WorkQueueOf(*set)->RunQueuedWork() > 0)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    plot.SetCurrentRecord(1);
    std::printf("date_plot_stats_build_ms=%.1f\n", timer.nsecsElapsed() / 1e6);
    std::fprintf(stderr, "date plot: %s, %d periods\n", qPrintable(plot.Plot()->title().text()), set->StatsCount());
    return 0;
}
