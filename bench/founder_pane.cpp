// "Founder Metrics - Summary" of the inspector for every animal of the benchmark herdbook of a million, offscreen,
// with the work engine's threads running and every animal's inbreeding known: the seconds from the request until
// the pane has painted the summary of its results (the founder contributions, the gene drop and the ancestors'
// contributions included), and the longest pause of the GUI thread meanwhile (the largest gap between the ticks
// of a 5 ms timer). --quick uses 20,000 animals.
//
// Figures:
//   founder_pane_<n>_request_to_painted_seconds
//   founder_pane_gui_max_block_ms
//   founder_pane_checksum (of every founder's values: equal from run to run, the gene drop being seeded)

#include "BenchEventWait.h"
#include "BenchGuiPauseMeter.h"
#include "BenchHerdbook.h"
#include "BenchValueChecksum.h"
#include "RecordsInspectorFounderAnalysesPaneWidget.h"

#include "DocumentSettings.h"
#include "PopulationAnalyses.h"
#include "RecordAnalyses.h"
#include "RecordGroup.h"
#include "RecordSet.h"
#include "RecordSetExtendedWorkResults.h"
#include "RecordSetWorkQueue.h"

#include "CmnLabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Whether the status label has painted once the results were there (it paints "Working..." before).
class CResultsPaintWatch : public QObject
{
public:
    explicit CResultsPaintWatch(const CRecordsInspectorFounderAnalysesPaneWidget& pane) : pane(pane) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && pane.Results(0))
            resultsPainted = true;
        return false;
    }
    const CRecordsInspectorFounderAnalysesPaneWidget& pane;
    bool resultsPainted = false;
};

// The bits of every founder's row (its record number and values) and of fe, fg and fa:
// any change to a figure shows in it.
quint64 ResultsChecksum(const CRecordsInspectorFounderAnalysesPaneWidget& pane)
{
    const auto group = pane.Results(0).dynamicCast<CRecordSetExtendedWorkResults_RecordGroup>();
    if (!group || !group->typedGroup || !group->typedGroup->rows || !group->typedGroup->columns)
        return 0;
    const CTypedRecordGroup& typed = *group->typedGroup;
    quint64 checksum = 0;
    const auto add = [&](quint64 bits) { checksum = (checksum << 7 | checksum >> 57) ^ bits; };
    const QVector<qint32>& records = typed.group.RecordNumbers();
    for (int row = 0; row < records.size() && size_t(row) < typed.rows->size(); ++row) {
        add(quint64(records.at(row)));
        const CRecordPropertyValues& values = typed.rows->at(size_t(row));
        for (int column = 1; column < typed.columns->Count(); ++column)
            add(PropertyValueBits(*typed.columns, values, column));
    }
    // fe, fg and fa to their last bit.
    if (const auto* summary = dynamic_cast<const PopulationFounderSummary*>(group.data())) {
        for (const double value : {summary->fe, summary->fg, summary->fa}) {
            quint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            add(bits);
        }
    }
    return checksum;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const char* label = quick ? "2e4" : "1e6";

    RegisterRecordAnalyses();
    // The herdbook as the document holds it once opened: its inbreeding computed.
    QSharedPointer<CRecordSet> set(MakeInbredHerdbookRecordSet(MakeHerdbook(quick ? 20000 : 1000000, 0)).release());
    InstallWorkQueue(*set);
    // The document's large buffer at its default size.
    const DocumentGeneralSettings settings;
    std::vector<char> buffer(size_t(settings.LargeBufferSize) << 20);
    CRecordSetWorkQueue* queue = WorkQueueOf(*set);
    queue->SetWorkBuffer(buffer.data(), qint64(buffer.size()));
    QVector<qint32> all(set->IndividualCount());
    std::iota(all.begin(), all.end(), 1);

    {
        CRecordsInspectorFounderAnalysesPaneWidget pane(TaskFounderMetricsSummary, QStringLiteral("bench_founders"),
                                                       RecordTypeIndividual, set, settings);
        pane.resize(900, 600);
        pane.show();
        CResultsPaintWatch watch(pane);
        pane.StatusLabel()->installEventFilter(&watch);
        QCoreApplication::processEvents();
        queue->StartWorkThreads(false, nullptr);

        CGuiPauseMeter meter;
        meter.Start();
        QElapsedTimer timer;
        timer.start();
        pane.SetSourceRecords(QStringLiteral("All Records"), all, 0, 0);
        while (!watch.resultsPainted)
            BenchWaitForEvents(5);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 block = meter.Stop();
        std::printf("founder_pane_%s_request_to_painted_seconds=%.2f\n", label, seconds);
        std::printf("founder_pane_gui_max_block_ms=%lld\n", block);
        std::printf("founder_pane_status=%s\n", qPrintable(pane.StatusLabel()->text()));
        std::printf("founder_pane_checksum=%016llx\n", static_cast<unsigned long long>(ResultsChecksum(pane)));
        std::fflush(stdout);
        queue->StopWorkThreads();
    }
    return 0;
}
