// Shows a 5,000 x 5,000 coefficient matrix (a stand-in that computes its cells, so that no analysis runs) in the
// matrix model and view of the inspector's analysis panes, offscreen, and measures what the user waits for: the
// results set until the view has painted, an ordering by a column until it has painted again, one page down with
// its paint, and the longest pause of the GUI thread (the largest gap between the ticks of a 5 ms timer) while the
// matrix is opened, colour-coded, transposed and ordered by values and by a property. --quick shows 1,000 x 1,000.

#include "BenchGuiPauseMeter.h"
#include "BenchHerdbook.h"
#include "BenchPaintWatch.h"
#include "MatrixTableModel.h"
#include "MatrixTableView.h"

#include "CoefficientMatrixResults.h"

#include "PropertyCodeNames.h"
#include "RecordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// A symmetric matrix over individuals 1 to n whose cells are worked out when read: 1 plus a little on the
// diagonal, fractions elsewhere, some of them unset.
class CBenchMatrix : public CRecordSetExtendedWorkResults_CoefficientMatrixBase
{
public:
    explicit CBenchMatrix(int n)
    {
        records.records.reserve(n);
        for (int i = 1; i <= n; ++i)
            records.records.append(i);
        valueFormat = 3;
        displayFlags = 1;
    }

    qint32 ColumnCount() const override { return records.records.size(); }
    qint32 ColumnId(qint32 index) const override { return records.records.value(index); }
    qint32 ColumnIndexOfId(qint32 record) const override { return record - 1; }
    const MatrixRecordList& ColumnRecords() const override { return records; }
    qint32 RowCount() const override { return records.records.size(); }
    qint32 RowId(qint32 index) const override { return records.records.value(index); }
    qint32 RowIndexOfId(qint32 record) const override { return record - 1; }
    const MatrixRecordList& RowRecords() const override { return records; }
    double Value(qint32 row, qint32 column) const override
    {
        if (row == column)
            return 1.0 + (row % 16) / 64.0;
        const quint32 mixed = quint32(qMin(row, column)) * 2654435761u ^ quint32(qMax(row, column)) * 40503u;
        if (mixed % 97 == 0)
            return std::numeric_limits<double>::quiet_NaN();
        return (mixed % 1024) / 2048.0;
    }
    void ClearValue(qint32, qint32) override {}
    void SetValue(qint32, qint32, double) override {}
    void SetValueOrClear(qint32, qint32, double) override {}

private:
    MatrixRecordList records;
};

// Milliseconds from a change until the view has painted.
double UntilPainted(CPaintWatch& watch, const std::function<void()>& change)
{
    QElapsedTimer timer;
    timer.start();
    watch.painted = false;
    change();
    watch.WaitForPaint();
    return timer.nsecsElapsed() / 1e6;
}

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
