// Shows a 5,000 x 5,000 coefficient matrix (a stand-in that computes its cells, so that no analysis runs) in the
// matrix model and view of the inspector's analysis panes, offscreen, and measures what the user waits for: the
// results set until the view has painted, an ordering by a column until it has painted again, one page down with
// its paint, and the longest pause of the GUI thread (the largest gap between the ticks of a 5 ms timer) while the
// matrix is opened, colour-coded, transposed and ordered by values and by a property. --quick shows 1,000 x 1,000.

#include "BenchComputedMatrix.h"
#include "BenchGuiPauseMeter.h"
#include "BenchHerdbook.h"
#include "BenchPaintWatch.h"
#include "MatrixTableModel.h"
#include "MatrixTableView.h"

#include "PropertyCodeNames.h"
#include "RecordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstring>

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
    const auto matrix = QSharedPointer<CBenchMatrix>::create(n);

    CRecordSetMatrixTableModel model;
    CRecordSetMatrixTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QCoreApplication::processEvents();
    CPaintWatch watch;
    view.viewport()->installEventFilter(&watch);

    const double opened = UntilPainted(watch, [&] { model.SetResults(set, matrix); });
    std::printf("matrix_%d_set_results_ms=%.1f\n", n, opened);
    view.setCurrentIndex(model.index(n / 3, n / 4));

    const double sorted = UntilPainted(watch, [&] { model.SortByRole({0, n / 2}, {}); });
    std::printf("matrix_%d_sort_by_column_ms=%.1f\n", n, sorted);

    // One page down, paint included, averaged over several pages from the middle of the matrix.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    constexpr int kPages = 50;
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < kPages; ++page) {
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view.viewport()->repaint();
    }
    std::printf("matrix_%d_scroll_page_ms=%.2f\n", n, timer.nsecsElapsed() / 1e6 / kPages);

    // What a user does with the matrix pane, each step until the view has painted, under the pause meter.
    CGuiPauseMeter meter;
    meter.Start();
    UntilPainted(watch, [&] { model.SetResults(set, nullptr); });
    UntilPainted(watch, [&] { model.SetResults(set, matrix); });
    UntilPainted(watch, [&] {
        // As the colour-coding check box does.
        emit model.layoutAboutToBeChanged();
        model.SetColourCoding(240, 0.0, 1.0, -1.0);
        emit model.layoutChanged();
    });
    UntilPainted(watch, [&] { model.SetTranspose(true); });
    UntilPainted(watch, [&] { model.SortByRole({0, n - 1}, {0, 7}); });
    UntilPainted(watch, [&] { model.SortByRole({PropertyCodeDateOfBirth, -1}, {PropertyCodeDateOfBirth, -1}); });
    UntilPainted(watch, [&] { model.SetTranspose(false); });
    UntilPainted(watch, [&] { model.SortByRole({}, {}); });
    std::printf("matrix_gui_max_block_ms=%lld\n", meter.Stop());
    std::fflush(stdout);
    return 0;
}
