// Accepting a change of the worker thread count in the preferences while a million animals' work runs, through
// the main window's command with the dialog's edit supplied by its run hook: the milliseconds from OK until the
// work threads run again (they stop before the settings change and start with the new count). The pedigree is
// simulated through the main window, which leaves all its work queued. --quick simulates 20,000 animals.

#include "BenchProgramStartup.h"
#include "MainWindow.h"
#include "PreferencesDialog.h"
#include "RunMain.h"

#include "RecordSetWorkQueue.h"
#include "RecordSetWorkThread.h"

#include "CmnAppInfo.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"
#include "RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;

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
        CMainWindow window;
        window.resize(1200, 800);
        window.show();
        SimulationSettings simulation;
        simulation.populationSize = count;
        if (!window.SimulatePedigree(simulation)) {
            std::fprintf(stderr, "the pedigree could not be simulated\n");
            return 1;
        }
        CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
        // The threads get under way with their work before the change (a small pedigree's is soon done).
        QElapsedTimer warmUp;
        warmUp.start();
        while (warmUp.elapsed() < (quick ? 0 : 1000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const bool working = queue->OutstandingWorkUnits() > 0 && queue->StartedWorkThreadCount() > 0;

        const int threads = qMax(1, QThread::idealThreadCount() / 2);
        QElapsedTimer timer;
        CPreferencesDialog::SetRunHook([&timer, threads](CPreferencesDialog& dialog) {
            dialog.systemSettings.workerThreadCount = threads;
            timer.start();
            return int(QDialog::Accepted);
        });
        window.PreferencesAction()->trigger();
        const double ms = timer.nsecsElapsed() / 1e6;
        CPreferencesDialog::SetRunHook(nullptr);
        std::printf("preferences_thread_restart_ms=%.1f\n", ms);
        if (!working) {
            std::fprintf(stderr, "no work was running when the preferences were accepted\n");
            status = 1;
        }
        if (queue->StartedWorkThreadCount() != WorkThreadCount(threads, QThread::idealThreadCount())) {
            std::fprintf(stderr, "the work threads did not run again as asked\n");
            status = 1;
        }
        window.RecordSet()->SetModified(false);
        CmnSetMessageBoxResponder(nullptr);
    }
    DeleteProcessRecords();
    return status;
}
