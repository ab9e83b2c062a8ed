// Simulates a pedigree of a million animals through the main window's simulate command, offscreen and without
// dialogs, until the animals are listed in the installed record set with its work threads started, and
// measures the longest pause of the GUI thread meanwhile (the largest gap between the ticks of a 5 ms timer),
// where each long pause was and the machine's own longest stall meanwhile (on stderr and in machine_max_stall_ms),
// one tick of the status timer, and in the listing: a find that matches nothing, tagging every listed animal
// and one row down with every animal tagged. First, the inbreeding of every animal of a simulated pedigree of
// that size alone: a simulated pedigree has very many sires. --quick simulates 20,000 animals.

#include "BenchEventWait.h"
#include "BenchProgramStartup.h"
#include "BenchGuiPauseMeter.h"
#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"

#include "CmnAppInfo.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"
#include "Inbreeding.h"
#include "RecordSet.h"
#include "SimulationEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double Milliseconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;
    const char* label = quick ? "2e4" : "1e6";

    QTemporaryDir settingsDir;
    StartBenchProgram(settingsDir.path());
    int status = 0;
    {
        QApplication app(argc, argv);
        CmnSetMessageBoxResponder([&status](CCmnMessageBoxEx* box) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            status = 1;
            box->close();
        });
        {
            SimulationSettings settings;
            settings.populationSize = count;
            CRecordSet simulated;
            QString error;
            QString warning;
            QStringList messages;
            GenerateSimulatedPopulation(simulated, error, nullptr, warning, messages, settings);
            std::vector<double> F(size_t(simulated.IndividualCount()) + 1);
            QElapsedTimer clock;
            clock.start();
            if (!error.isEmpty() || !ComputeAllInbreeding(simulated.ParentsTable().constData(),
                                                          simulated.IndividualCount(), F.data(), nullptr, nullptr,
                                                          nullptr, nullptr)) {
                std::fprintf(stderr, "the inbreeding of the simulated pedigree failed\n");
                return 1;
            }
            std::printf("inbreeding_simulated_%s_seconds=%.3f\n", label, clock.nsecsElapsed() / 1e9);
        }
        // That pedigree's memory goes back to the system now: the heap's trims during the install would
        // otherwise give it back, on its clock.
        CmnReleaseFreeMemory();
        CMainWindow window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();

        SimulationSettings settings;
        settings.populationSize = count;
        CGuiPauseMeter meter;
        QElapsedTimer timer;
        meter.Start();
        timer.start();
        const bool simulated = window.SimulatePedigree(settings);
        CRecordSetTableWidget* listing = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
        while (simulated && listing->Model()->IsBuildingRows())
            BenchWaitForEvents(5);
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 maxGap = meter.Stop();
        if (!simulated || listing->OrderedRecords().size() != window.RecordSet()->IndividualCount()) {
            std::fprintf(stderr, "the simulated pedigree was not listed\n");
            return 1;
        }
        std::printf("simulate_install_%s_seconds=%.3f\n", label, seconds);
        std::printf("simulate_install_max_event_gap_ms=%lld\n", static_cast<long long>(maxGap));
        std::printf("machine_max_stall_ms=%lld\n", static_cast<long long>(meter.MachineMaxStallMs()));
        std::printf("simulated_animals=%d\n", window.RecordSet()->IndividualCount());

        // The status timer while the background work runs: the best of a few ticks.
        double bestTick = 1e9;
        for (int i = 0; i < 20; ++i) {
            timer.start();
            window.UpdateStatusBar();
            bestTick = qMin(bestTick, timer.nsecsElapsed() / 1e3);
        }
        std::printf("status_tick_%s_us=%.1f\n", label, bestTick);

        listing->View()->selectRow(0);
        listing->FindEdit()->setText(QStringLiteral("no such animal"));
        timer.start();
        listing->FindNext();
        std::printf("listing_find_next_no_match_%s_ms=%.1f\n", label, Milliseconds(timer));

        timer.start();
        listing->TagAllListed(true);
        std::printf("listing_tag_all_listed_%s_ms=%.1f\n", label, Milliseconds(timer));
        QCoreApplication::processEvents();

        listing->View()->setFocus();
        double bestStep = 1e9;
        for (int i = 0; i < 5; ++i) {
            timer.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(listing->View(), &press);
            bestStep = qMin(bestStep, Milliseconds(timer));
        }
        if (listing->CurrentRecord() != listing->Model()->RecordNumberAt(5)) {
            std::fprintf(stderr, "the selection did not move\n");
            status = 1;
        }
        std::printf("listing_select_next_%s_all_tagged_ms=%.2f\n", label, bestStep);
        CmnSetMessageBoxResponder(nullptr);
    }
    DeleteProcessRecords();
    return status;
}
