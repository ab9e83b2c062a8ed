// A breeder's first hour on a simulated million animals, through the real widgets of the main window (offscreen):
// the simulation dialog filled in with key presses and accepted with a click on OK (its other values the
// dialog's defaults), then, while the background work runs, the listing's filter combos choice by choice (key
// presses), "Tagged only", a click on the heading of every column of the animals' listing, a find without a match
// and "Tag All Matches", tagging and untagging every listed animal, and a click on every tab. For each the
// longest pause of the GUI thread (the largest gap between the ticks of a 5 ms timer; where each long pause was on
// stderr) until the listings' rows are in place; the worst time from a key press on an animals' filter combo to
// the filtered rows in place, and again for the sex choices while a stand-in for busy work threads holds the
// value lock; and the time from OK until every property of every record is computed (no awaiting value left, the
// engine idle), waited for up to --columns-timeout=<seconds> (1800).
// --quick simulates 50,000 animals, --size=<count> that many. --deep-wide instead imports the deep and wide
// herdbook of a breed club (BenchDeepWide.h) of that many animals and times the import to every default column.

#include "BenchEventWait.h"
#include "BenchDeepWide.h"
#include "BenchGuiPauseMeter.h"
#include "BenchProgramStartup.h"
#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "SimulationSettingsDialog.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"

#include "CmnBusyCursor.h"
#include "CmnControls.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kListingTimeoutMs = 300000;
// How long the events go on after the rows are in place: what the listing does once they are is measured too.
constexpr qint64 kAfterRowsMs = 150;

struct CFigure
{
    qint64 maxGapMs = 0;
    double slowestSeconds = 0;
    int actions = 0;
};

// Rows being built, or a find looking at them.
bool AnyListingBuilding(const CMainWindow& window)
{
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
        if (CMainWindowRecordListingPane* pane = window.ListingPaneOfType(type)) {
            if (pane->TableWidget()->Model()->IsBuildingRows() || pane->TableWidget()->IsFinding())
                return true;
        }
    }
    return false;
}

// Events until no listing builds rows, then a little longer; false on the timeout.
bool WaitForListings(const CMainWindow& window)
{
    QElapsedTimer clock;
    clock.start();
    while (AnyListingBuilding(window)) {
        if (clock.elapsed() > kListingTimeoutMs)
            return false;
        BenchWaitForEvents(5);
    }
    const qint64 rowsIn = clock.elapsed();
    while (clock.elapsed() < rowsIn + kAfterRowsMs)
        BenchWaitForEvents(5);
    return true;
}

// Every property of every record computed: no work outstanding and no value awaiting.
bool AllComputed(const CRecordSet& set)
{
    const CRecordSetWorkQueue* queue = WorkQueueOf(set);
    if (queue && queue->OutstandingWorkUnits() > 0)
        return false;
    QMutexLocker locker(&set.EngineMutex());
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
        for (qint32 number = 1; number <= set.RecordCount(type); ++number) {
            const CRecord* record = set.Record(type, number);
            if (record && NextPropertyInState(record->PropertyValues(), PropertyStateAwaiting, 0) >= 0)
                return false;
        }
    }
    return true;
}

class CFirstHour
{
public:
    CFirstHour(CMainWindow& window, const char* label) : window(window), label(label) {}

    // Runs the action and waits for the listings; its longest pause and time go into the figure. With
    // rowsInPlace, returns the milliseconds from the action until it first held (-1 without, or on the timeout).
    qint64 Measure(CFigure& figure, const char* what, const std::function<void()>& action,
                   const std::function<bool()>& rowsInPlace = {})
    {
        QElapsedTimer clock;
        meter.Start();
        clock.start();
        action();
        qint64 inPlaceMs = -1;
        if (rowsInPlace) {
            while (!rowsInPlace() && clock.elapsed() < kListingTimeoutMs)
                BenchWaitForEvents(1);
            if (rowsInPlace())
                inPlaceMs = clock.elapsed();
        }
        if (!WaitForListings(window)) {
            std::fprintf(stderr, "%s: the rows never came\n", what);
            failed = true;
        }
        const double seconds = clock.nsecsElapsed() / 1e9 - kAfterRowsMs / 1e3;
        const qint64 gap = meter.Stop();
        machineStall = qMax(machineStall, meter.MachineMaxStallMs());
        if (gap > 100)
            std::fprintf(stderr, "  (%s: %lld ms)\n", what, static_cast<long long>(gap));
        figure.maxGapMs = qMax(figure.maxGapMs, gap);
        figure.slowestSeconds = qMax(figure.slowestSeconds, seconds);
        ++figure.actions;
        return inPlaceMs;
    }

    void Print(const char* name, const CFigure& figure) const
    {
        std::printf("listing_widget_%s_%s_max_gap_ms=%lld\n", name, label, static_cast<long long>(figure.maxGapMs));
        std::printf("listing_widget_%s_%s_slowest_seconds=%.3f\n", name, label, figure.slowestSeconds);
        std::fflush(stdout);
    }

    CMainWindow& window;
    const char* label;
    CGuiPauseMeter meter;
    qint64 machineStall = 0;
    bool failed = false;
};

// What the user sees once a listing's new rows are in place: no listing building, no busy cursor (the status
// bar's "Busy... please wait" follows it) and the view's rows those of the model.
bool RowsInPlace(const CMainWindow& window, CRecordSetTableWidget* listing)
{
    return !AnyListingBuilding(window) && CmnBusyCursorCount() == 0
        && listing->View()->verticalHeader()->count() == listing->Model()->RecordCount();
}

// Each choice of the filter combos of a listing in turn, by key presses, then back to the first choice. Returns
// the longest time in milliseconds from a key press to the rows in place (-1 when they never came).
qint64 RunFilterCombos(CFirstHour& hour, CRecordSetTableWidget* listing, QVector<CCmnComboBox*> combos,
                       CFigure& figure)
{
    const auto inPlace = [&hour, listing] { return RowsInPlace(hour.window, listing); };
    qint64 worstMs = 0;
    const auto choose = [&](const QByteArray& what, CCmnComboBox* combo, Qt::Key key) {
        const qint64 ms =
            hour.Measure(figure, what.constData(), [combo, key] { QTest::keyClick(combo, key); }, inPlace);
        worstMs = ms < 0 || worstMs < 0 ? -1 : qMax(worstMs, ms);
    };
    for (CCmnComboBox* combo : combos) {
        for (int choice = 1; choice < combo->count(); ++choice)
            choose("filter " + combo->itemText(choice).toUtf8(), combo, Qt::Key_Down);
        if (combo->count() > 1)
            choose("filter back", combo, Qt::Key_Home);
    }
    return worstMs;
}

// Every filter combo of a listing, the mode first.
qint64 RunFilterCombos(CFirstHour& hour, CRecordSetTableWidget* listing, CFigure& figure)
{
    QVector<CCmnComboBox*> combos = listing->FilterCombos();
    if (CCmnComboBox* mode = listing->FilterModeCombo())
        combos.prepend(mode);
    return RunFilterCombos(hour, listing, combos, figure);
}

// Holds a record set's value lock from three threads in turn, each for a tenth of a millisecond at a time with a
// hundredth of one between, until destroyed: a stand-in for work threads that write computed values so often that
// the lock is seldom free, as where nothing else keeps them from running at full speed.
class CBusyValueLock
{
public:
    explicit CBusyValueLock(QMutex& lock)
    {
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([this, &lock] { Hold(lock); });
    }
    ~CBusyValueLock()
    {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }

private:
    void Hold(QMutex& lock)
    {
        using Clock = std::chrono::steady_clock;
        const auto spin = [](std::chrono::microseconds span) {
            const Clock::time_point start = Clock::now();
            while (Clock::now() - start < span) {
            }
        };
        while (!stop) {
            lock.lock();
            spin(std::chrono::microseconds(100));
            lock.unlock();
            spin(std::chrono::microseconds(10));
        }
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

void ClickHeader(CRecordSummaryModelTableView* view, int column)
{
    QHeaderView* header = view->horizontalHeader();
    view->horizontalScrollBar()->setValue(header->sectionPosition(column));
    QCoreApplication::processEvents();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void ClickTab(CMainWindow& window, int index)
{
    QTabBar* bar = window.TabWidget()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// Seconds on the clock when the condition first held, checked every intervalMs on a thread of its own while the
// window's thread processes events; -1 after the timeout (milliseconds on the clock). The conditions take the
// engine's locks: waited for on the window's thread, a lock that the work threads keep taking in turn would
// show as the window's pause.
double SecondsUntil(const std::function<bool()>& condition, const QElapsedTimer& clock, int intervalMs,
                    qint64 timeoutMs)
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> metNs{-1};
    std::thread checker([&] {
        while (!stop) {
            if (condition()) {
                metNs = clock.nsecsElapsed();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    });
    while (metNs < 0 && clock.elapsed() < timeoutMs)
        BenchWaitForEvents(intervalMs);
    stop = true;
    checker.join();
    return metNs < 0 ? -1 : metNs / 1e9;
}

// Seconds on the clock when every property of every record is computed, or -1 after the timeout.
double WaitForAllColumns(const CMainWindow& window, const QElapsedTimer& clock, qint64 timeoutSeconds)
{
    const double seconds =
        SecondsUntil([&window] { return AllComputed(*window.RecordSet()); }, clock, 250, timeoutSeconds * 1000);
    if (seconds < 0)
        std::fprintf(stderr, "not every column was computed after %lld s\n", static_cast<long long>(timeoutSeconds));
    return seconds;
}

// The cells of the animals' listing that the user sees: the animals of the rows in view, and the property codes
// of the columns in view.
struct CCellsInView
{
    std::vector<qint32> animals;
    std::vector<quint32> codes;
};

CCellsInView CellsInView(CRecordSetTableWidget* listing)
{
    CRecordSummaryModelTableView* view = listing->View();
    const QVector<qint32>& ordered = listing->OrderedRecords();
    const auto lastOf = [](int at, int count) { return at < 0 ? count - 1 : at; };
    CCellsInView cells;
    const int lastRow = lastOf(view->rowAt(view->viewport()->height() - 1), ordered.size());
    for (int row = qMax(view->rowAt(0), 0); row <= lastRow && row < ordered.size(); ++row)
        cells.animals.push_back(ordered.at(row));
    const int columns = listing->Model()->ColumnCount();
    const int lastColumn = lastOf(view->columnAt(view->viewport()->width() - 1), columns);
    for (int column = qMax(view->columnAt(0), 0); column <= lastColumn && column < columns; ++column) {
        if (const quint32 code = listing->Model()->ColumnPropertyCode(column))
            cells.codes.push_back(code);
    }
    return cells;
}

bool AllComputed(const CRecordSet& set, const CCellsInView& cells)
{
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    QMutexLocker locker(&set.EngineMutex());
    for (qint32 number : cells.animals) {
        const CRecord* record = set.Record(RecordTypeIndividual, number);
        for (quint32 code : cells.codes) {
            const int index = table.IndexOfCode(code);
            if (record && index >= 0 && PropertyStateOfIndex(record->PropertyValues(), index) == PropertyStateAwaiting)
                return false;
        }
    }
    return true;
}

// The animals' listing scrolled, while the work runs, to a third of the way down, two thirds and the end: the
// longest time from a scroll until every cell in view had its value, or -1 when one did not come within five
// minutes.
double VisibleRowsSeconds(CMainWindow& window)
{
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    CRecordSummaryModelTableView* view = animals->View();
    const int rows = view->model()->rowCount();
    double slowest = 0;
    for (int row : {rows / 3, 2 * rows / 3, rows - 1}) {
        QElapsedTimer clock;
        clock.start();
        view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const CCellsInView inView = CellsInView(animals);
        const CRecordSet& set = *window.RecordSet();
        const double seconds = SecondsUntil([&] { return AllComputed(set, inView); }, clock, 20, kListingTimeoutMs);
        if (seconds < 0) {
            std::fprintf(stderr, "the cells in view at row %d did not get their values\n", row);
            return -1;
        }
        slowest = qMax(slowest, seconds);
    }
    return slowest;
}

// The deep and wide herdbook written out and opened as a user opens a file (no wizard); the seconds from the
// open to every default column computed, and the longest time the animals in view wait for their values after a
// scroll while the work runs.
int ImportDeepWide(CMainWindow& window, int count, const char* label, qint64 timeoutSeconds)
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("deepwide.csv"));
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly) || file.write(DeepWideHerdbookCsv(MakeDeepWideHerdbook(count)).toUtf8()) < 0
        || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
        return 1;
    }
    file.close();
    // The companion file's word opens the file without the import wizard.
    QFile companion(folder.filePath(QStringLiteral("deepwide-pop.txt")));
    if (!companion.open(QIODevice::WriteOnly) || companion.write("showwizard:0\n") != 13 || !companion.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(companion.fileName()));
        return 1;
    }
    companion.close();
    QElapsedTimer clock;
    clock.start();
    if (!window.OpenDocument(csv, 0) || !window.RecordSet() || !WaitForListings(window)
        || window.RecordSet()->IndividualCount() != count) {
        std::fprintf(stderr, "the deep and wide herdbook was not imported\n");
        return 1;
    }
    std::printf("deep_wide_%s_listed_seconds=%.3f\n", label, clock.nsecsElapsed() / 1e9 - kAfterRowsMs / 1e3);
    std::fflush(stdout);
    CGuiPauseMeter meter;
    meter.Start();
    const double visibleSeconds = VisibleRowsSeconds(window);
    std::printf("deep_wide_visible_rows_seconds=%.3f\n", visibleSeconds);
    std::fflush(stdout);
    const double allColumns = WaitForAllColumns(window, clock, timeoutSeconds);
    std::printf("deep_wide_%s_all_columns_seconds=%.3f\n", label, allColumns);
    std::printf("deep_wide_%s_max_gap_ms=%lld\n", label, static_cast<long long>(meter.Stop()));
    return allColumns < 0 || visibleSeconds < 0 ? 1 : 0;
}

// The simulation dialog, the listing's actions while the work runs and the time to every default column.
int SimulateFirstHour(CMainWindow& window, int count, const char* label, qint64 columnsTimeoutSeconds)
{
    CFirstHour hour(window, label);

    // The simulation dialog: the population size typed in, OK clicked; the meter starts just before.
    QElapsedTimer sinceOk;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CSimulationSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        driver.stop();
        QTest::keyClick(dialog->populationSizeBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->populationSizeBox, QString::number(count));
        hour.meter.Start();
        sinceOk.start();
        QTest::mouseClick(dialog->ButtonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    driver.start();
    window.SimulateAction()->trigger();
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    const bool listed = window.RecordSet() && WaitForListings(window);
    const double listedSeconds = sinceOk.nsecsElapsed() / 1e9 - kAfterRowsMs / 1e3;
    const qint64 simulateGap = hour.meter.Stop();
    hour.machineStall = qMax(hour.machineStall, hour.meter.MachineMaxStallMs());
    if (!listed || window.RecordSet()->IndividualCount() < count
        || animals->OrderedRecords().size() != window.RecordSet()->IndividualCount()) {
        std::fprintf(stderr, "the simulated pedigree was not listed\n");
        return 1;
    }
    std::printf("simulated_animals=%d\n", window.RecordSet()->IndividualCount());
    std::printf("simulate_%s_listed_seconds=%.3f\n", label, listedSeconds);
    std::printf("simulate_%s_max_gap_ms=%lld\n", label, static_cast<long long>(simulateGap));
    std::fflush(stdout);

    // The listing while the background work runs, as the user finds it.
    CFigure filter, sort, taggedOnly, find, tagAll, tabSwitch;
    // Every choice of the animals' filter combos (the mode, sex, founders, life and offspring), each from the
    // choice before it: the worst time from the key press to the filtered rows in place.
    const qint64 animalsFilterMs = RunFilterCombos(hour, animals, filter);
    std::printf("listing_widget_filter_%s_rows_ms=%lld\n", label, static_cast<long long>(animalsFilterMs));
    std::fflush(stdout);
    {
        // The sex choices again while the value lock is mostly held.
        CFigure busyLock;
        const CBusyValueLock busy(window.RecordSet()->EngineMutex());
        const qint64 busyLockMs = RunFilterCombos(hour, animals, {animals->FilterCombos().value(0)}, busyLock);
        std::printf("listing_widget_filter_busy_lock_%s_rows_ms=%lld\n", label, static_cast<long long>(busyLockMs));
        hour.Print("filter_busy_lock", busyLock);
    }
    for (ERecordType type : {RecordTypeFamily, RecordTypeLitter}) {
        CMainWindowRecordListingPane* pane = window.ListingPaneOfType(type);
        const int tab = window.TabWidget()->indexOf(pane);
        if (!window.TabWidget()->isTabEnabled(tab))
            continue;
        window.TabWidget()->setCurrentIndex(tab);
        WaitForListings(window);
        RunFilterCombos(hour, pane->TableWidget(), filter);
    }
    window.TabWidget()->setCurrentIndex(0);
    WaitForListings(window);
    hour.Print("filter", filter);

    CRecordSummaryModelTableView* view = animals->View();
    for (int column = 0; column < animals->Model()->ColumnCount(); ++column) {
        const QByteArray what = "sort " + animals->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
        hour.Measure(sort, what.constData(), [view, column] { ClickHeader(view, column); });
    }
    // The record number again, descending.
    hour.Measure(sort, "sort back", [view] { ClickHeader(view, 0); });
    hour.Measure(sort, "sort back descending", [view] { ClickHeader(view, 0); });
    hour.Print("sort", sort);

    hour.Measure(tagAll, "tag all", [&] { window.RecordAction(CMainWindow::ActionTagAll)->trigger(); });
    hour.Measure(taggedOnly, "tagged only on",
                 [animals] { QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton); });
    hour.Measure(taggedOnly, "tagged only off",
                 [animals] { QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton); });
    hour.Measure(tagAll, "untag all", [&] { window.RecordAction(CMainWindow::ActionUntagAll)->trigger(); });
    hour.Print("tag_all", tagAll);
    hour.Print("tagged_only", taggedOnly);

    view->setFocus();
    view->selectRow(0);
    QTest::keyClicks(animals->FindEdit(), QStringLiteral("no such animal"));
    hour.Measure(find, "find no match", [animals] { QTest::keyClick(animals->FindEdit(), Qt::Key_Return); });
    hour.Measure(find, "tag all matches",
                 [animals] { QTest::mouseClick(animals->TagAllMatchesButton(), Qt::LeftButton); });
    hour.Print("find", find);

    const int tabs = window.TabWidget()->count();
    for (int step = 1; step <= tabs; ++step) {
        const int tab = step % tabs;
        if (!window.TabWidget()->isTabEnabled(tab))
            continue;
        const QByteArray what = "tab " + window.TabWidget()->tabText(tab).toUtf8();
        hour.Measure(tabSwitch, what.constData(), [&window, tab] { ClickTab(window, tab); });
    }
    hour.Print("tab_switch", tabSwitch);
    std::printf("machine_max_stall_ms=%lld\n", static_cast<long long>(hour.machineStall));
    std::fflush(stdout);

    // Every default column of every tab computed, counted from OK.
    std::printf("simulate_default_%s_all_columns_seconds=%.3f\n", label,
                WaitForAllColumns(window, sinceOk, columnsTimeoutSeconds));
    return hour.failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 1000000;
    qint64 columnsTimeoutSeconds = 1800;
    bool deepWide = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            count = 50000;
        else if (std::strncmp(argv[i], "--size=", 7) == 0)
            count = std::atoi(argv[i] + 7);
        else if (std::strcmp(argv[i], "--deep-wide") == 0)
            deepWide = true;
        else if (std::strncmp(argv[i], "--columns-timeout=", 18) == 0)
            columnsTimeoutSeconds = std::atoll(argv[i] + 18);
    }
    const QByteArray labelText = count == 1000000 ? QByteArray("1e6")
                                 : count == 50000 ? QByteArray("5e4")
                                                  : QByteArray::number(count);
    const char* label = labelText.constData();

    QTemporaryDir settingsDir;
    StartBenchProgram(settingsDir.path());
    int status = 0;
    {
        QApplication app(argc, argv);
        // The size question is answered Yes; any other message is a failure.
        CmnSetMessageBoxResponder([&status](CCmnMessageBoxEx* box) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
                return;
            }
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            status = 1;
            box->close();
        });
        CMainWindow window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        const int failed = deepWide ? ImportDeepWide(window, count, label, columnsTimeoutSeconds)
                                    : SimulateFirstHour(window, count, label, columnsTimeoutSeconds);
        if (failed)
            status = 1;
        CmnSetMessageBoxResponder(nullptr);
    }
    DeleteProcessRecords();
    return status;
}
