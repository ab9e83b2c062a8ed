// Applying edited document settings to an open document of a million animals through the main window, offscreen
// and without the dialog: a change of the main column mask alone, which recomputes nothing, and a change of the
// inbreeding depth, which queues the pedigree and ancestor analyses again; each until the animals are listed
// again, with the longest pause of the GUI thread during both (the largest gap between the ticks of a 5 ms
// timer). The document is made by the generator brindlow-simulate. --quick uses 20,000 animals.

#include "BenchEventWait.h"
#include "BenchProgramStartup.h"
#include "BenchGuiPauseMeter.h"
#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"
#include "SimulationGenerator.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"

#include "CmnAppInfo.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"
#include "RecordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The main window with the dialog replaced by the benchmark's edit.
class CBenchMainWindow : public CMainWindow
{
public:
    std::function<void(DocumentSettings*)> edit;

protected:
    bool EditDocumentSettings(DocumentSettings* current, const DocumentSettings&) override
    {
        edit(current);
        return true;
    }
};

bool Generate(const QString& path, int count)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = RunSimulationGenerator({QStringLiteral("populationSize=%1").arg(count), path}, out, err);
    if (code != 0)
        std::fprintf(stderr, "generator: %s\n", qPrintable(errText));
    return code == 0;
}

// Waits until the animals are listed.
bool WaitForListing(CMainWindow& window)
{
    CRecordSetTableWidget* listing = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    while (listing->Model()->IsBuildingRows())
        BenchWaitForEvents(5);
    QCoreApplication::processEvents();
    return window.RecordSet() && listing->OrderedRecords().size() == window.RecordSet()->IndividualCount();
}

// Runs the command with the edit until the animals are listed again; the seconds, or -1 when it failed.
double Apply(CBenchMainWindow& window, CGuiPauseMeter& meter, qint64* maxGap,
             const std::function<void(DocumentSettings*)>& edit)
{
    window.edit = edit;
    QElapsedTimer timer;
    meter.Start();
    timer.start();
    window.DocumentSettingsAction()->trigger();
    const bool listed = WaitForListing(window);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *maxGap = qMax(*maxGap, meter.Stop());
    return listed ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;
    const char* label = quick ? "2e4" : "1e6";

    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    StartBenchProgram(settingsDir.path());
    int status = 0;
    {
        QApplication app(argc, argv);
        CmnSetMessageBoxResponder([&status](CCmnMessageBoxEx* box) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            status = 1;
            box->close();
        });
        const QString document = dir.filePath(QStringLiteral("herd.brw"));
        if (!Generate(document, count)) {
            std::fprintf(stderr, "the document could not be made\n");
            return 1;
        }
        CBenchMainWindow window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        if (!window.OpenDocument(document, 0) || !WaitForListing(window)) {
            std::fprintf(stderr, "the document could not be opened\n");
            return 1;
        }
        CGuiPauseMeter meter;
        qint64 maxGap = 0;
        const double mask = Apply(window, meter, &maxGap, [](DocumentSettings* settings) {
            settings->mainListRoles ^= DocumentRoleInputSequence;
        });
        std::printf("apply_column_mask_change_%s_ms=%.0f\n", label, mask < 0 ? -1.0 : mask * 1000);
        const double generations = Apply(window, meter, &maxGap, [](DocumentSettings* settings) {
            settings->general.InbreedingGens = settings->general.InbreedingGens == 8 ? 12 : 8;
        });
        std::printf("apply_inbreeding_generations_change_%s_seconds=%.3f\n", label, generations);
        std::printf("settings_apply_max_event_gap_ms=%lld\n", maxGap);
        if (mask < 0 || generations < 0)
            status = 1;
        // Closed without the question: the changes are the benchmark's own.
        window.RecordSet()->SetModified(false);
    }
    DeleteProcessRecords();
    return status;
}
