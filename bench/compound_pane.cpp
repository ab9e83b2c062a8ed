// Shows a 5,000 x 5,000 coefficient matrix (a stand-in that computes its cells, delivered by the work engine as
// an analysis would be) in the inspector's compound pane widget with its order combos, transpose check box and
// details, offscreen, and measures what the user waits for, each step until the matrix view has painted: the
// delivery of the results, transposing, colour coding off and on, ordering the rows by a property, a header click
// and choosing a cell; and the longest pause of the GUI thread over all of them. --quick shows 1,000 x 1,000.

#include "BenchComputedMatrix.h"
#include "BenchGuiPauseMeter.h"
#include "BenchHerdbook.h"
#include "BenchPaintWatch.h"
#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "RecordsInspectorCompoundPaneWidget.h"

#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"

#include "RecordSet.h"

#include "CmnControls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

CRecordSetExtendedWorkResultsPtr g_matrix;

class CMatrixStep : public CRecordSetWorkItemStep
{
public:
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        results = g_matrix;
    }
};

class CMatrixState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int,
                                       int) override
    {
        return new CMatrixStep;
    }
};

CRecordSetWorkItemState* CreateMatrixState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                           const CRecordSetWorkRequestPtr&)
{
    return new CMatrixState(recordSet);
}

class CBenchCompound : public CRecordsInspectorCompoundPaneWidget
{
public:
    explicit CBenchCompound(const QSharedPointer<CRecordSet>& set)
        : CRecordsInspectorCompoundPaneWidget(OptionMatrix | OptionOrderCombos | OptionTransposeCheckBox
                                                  | OptionDetails,
                                              QStringLiteral("bench_compound"), RecordTypeIndividual, set,
                                              DocumentGeneralSettings())
    {
        BuildCompoundLayout(new QHBoxLayout);
    }

protected:
    ETask TaskCode(int) const override { return TaskRelationshipMatrices; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int n = quick ? 1000 : 5000;

    QSharedPointer<CRecordSet> set(new CRecordSet);
    const QString error = BuildHerdbookRecordSet(*set, MakeHerdbook(n, 0));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    RegisterWorkMetaTypes();
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateMatrixState);
    CRecordSetWorkQueue& queue = InstallWorkQueue(*set);
    g_matrix = QSharedPointer<CBenchMatrix>::create(n);

    CBenchCompound widget(set);
    widget.resize(1200, 800);
    widget.show();
    QCoreApplication::processEvents();
    CPaintWatch watch;
    CRecordSetMatrixTableView* view = widget.MatrixView();
    view->viewport()->installEventFilter(&watch);

    QElapsedTimer timer;
    timer.start();
    widget.SetSourceRecords(QString(), {1, 2, 3}, 0, 0);
    std::printf("compound_%d_request_ms=%.1f\n", n, timer.nsecsElapsed() / 1e6);
    // The work a work thread would do, outside the pause meter.
    queue.RunQueuedWork();
    CGuiPauseMeter meter;
    meter.Start();
    // The completion comes as a queued call, as from a work thread.
    const double shown = UntilPainted(watch, [] {});
    std::printf("compound_%d_show_results_ms=%.1f\n", n, shown);
    view->setCurrentIndex(view->model()->index(n / 3, n / 4));
    const double transposed = UntilPainted(watch, [&] { widget.TransposeCheckBox()->setChecked(false); });
    std::printf("compound_%d_transpose_ms=%.1f\n", n, transposed);
    const double coloured = UntilPainted(watch, [&] {
        widget.ColorCodedCheckBox()->setChecked(false);
        widget.ColorCodedCheckBox()->setChecked(true);
    });
    std::printf("compound_%d_colour_coding_twice_ms=%.1f\n", n, coloured);
    // The last choice of the row combo is a property.
    const int property = widget.OrderCombo(true)->count() - 1;
    const double ordered = UntilPainted(watch, [&] {
        widget.OrderCombo(true)->setCurrentIndex(property);
        widget.Slot_activated_ComboBox_MatrixModelSortRole(property);
    });
    std::printf("compound_%d_order_rows_by_property_ms=%.1f\n", n, ordered);
    const double marked = UntilPainted(watch, [&] { emit view->SignalHeaderSectionClicked(Qt::Horizontal, 7); });
    std::printf("compound_%d_header_mark_ms=%.1f\n", n, marked);
    const double chosen = UntilPainted(watch, [&] { view->setCurrentIndex(view->model()->index(n / 2, n / 2)); });
    std::printf("compound_%d_choose_cell_ms=%.1f\n", n, chosen);
    std::printf("compound_gui_max_block_ms=%lld\n", meter.Stop());
    std::fflush(stdout);
    return 0;
}
