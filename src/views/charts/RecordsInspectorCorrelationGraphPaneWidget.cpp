/*
 * Plots one numeric property against another as a cloud of dots and works out their correlation.
 * Choosing a property in either combo requests results for two tasks, one per axis; once both are
 * in, BuildPlot clears the old plot and reads the two columns over several turns of the event
 * loop. ShowSamples then draws the dots and starts the coefficients in the background, so the plot
 * shows before r and rs do. The sample count and the coefficients are state shared with the status
 * line, and ClearPlot resets both.
 */
#include "RecordsInspectorCorrelationGraphPaneWidget.h"

#include "ChartValues.h"

#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnTextUtils.h"

#include <QHBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_widget.h>

#include <memory>

namespace {

// Samples beyond which the dots of the cloud are single pixels.
constexpr int DenseCloud = 50000;

} // namespace

// Builds the controls row first, since BuildGraphUi takes it into the frame layout and creates the
// plot. SetUpChoiceCombos has to come last: it clears and replots that plot and fills the combos
// made here.
CRecordsInspectorCorrelationGraphPaneWidget::CRecordsInspectorCorrelationGraphPaneWidget(
    const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, const QList<QWidget*>& extraWidgets)
    : CRecordsInspectorGraphPaneWidget(QStringLiteral("Chart"), 2, name, 0, recordType, recordSet, settings, parent,
                                       extraWidgets)
{
    // Held to the end of the constructor, so that the slots ignore whatever the combos emit while
    // they are set up.
    const CCmnSignalsLock lock(this);
    auto* row = new QHBoxLayout;
    for (QWidget* widget : ExtraWidgets())
        row->addWidget(widget);
    const QString labels[2] = {tr("X:"), tr("Y:")};
    const QString names[2] = {QStringLiteral("_ChartX"), QStringLiteral("_ChartY")};
    for (int i = 0; i < 2; ++i) {
        combos[i] = new CCmnComboBox(this);
        combos[i]->setObjectName(Name() + names[i]);
        combos[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(combos[i], QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorCorrelationGraphPaneWidget::Slot_activated_ComboBox_Role);
        row->addWidget(new CCmnLabel(labels[i], this));
        row->addWidget(combos[i]);
    }
    BuildGraphUi(row);
    SetUpChoiceCombos({combos[0], combos[1]});
}

void CRecordsInspectorCorrelationGraphPaneWidget::Slot_activated_ComboBox_Role(int)
{
    if (!SignalsLocked())
        Refresh();
}

ETask CRecordsInspectorCorrelationGraphPaneWidget::TaskCode(int slot) const
{
    // Slot 0 is the x axis and slot 1 the y axis. A combo left on "Choose..." has code 0, which
    // GraphTask turns into TaskNone, as does a slot out of range.
    return slot >= 0 && slot < 2 ? GraphTask(ComboCode(combos[slot])) : TaskNone;
}

QString CRecordsInspectorCorrelationGraphPaneWidget::StatusText(bool* error) const
{
    const QString text = CRecordsInspectorGraphPaneWidget::StatusText(error);
    if (*error)
        return text;
    // Once the dots are up the count is shown even if work is still going on, because the
    // coefficients arrive after the plot.
    if (IsBuilding() && !HasPlot())
        return tr("Working...");
    QStringList parts{CmnCountText(sampleCount, tr("sample"), tr("samples"))};
    const int decimals = Preferences().preferences.floatingPointDecimals;
    // Each coefficient is left out until it is valid, so the line may read "120 samples" at first
    // and gain "r=..." and "rs=..." later.
    if (correlation.rValid)
        parts << QStringLiteral("r=%1").arg(CmnDoubleToString(correlation.r, decimals));
    if (correlation.rsValid)
        parts << QStringLiteral("rs=%1").arg(CmnDoubleToString(correlation.rs, decimals));
    return parts.join(QStringLiteral(", "));
}

void CRecordsInspectorCorrelationGraphPaneWidget::ClearPlot()
{
    // The base goes first: it advances the generation, so a read still under way can no longer
    // deliver samples after the count below is reset.
    CRecordsInspectorGraphPaneWidget::ClearPlot();
    sampleCount = 0;
    correlation = ChartCorrelation();
    UpdateStatusLine();
}

void CRecordsInspectorCorrelationGraphPaneWidget::BuildPlot()
{
    ClearPlot();
    // Both properties must be chosen and their results present; with one of them missing the pane
    // stays cleared.
    if (!RecordSet() || !Results(0) || !Results(1))
        return;
    const quint32 x = GraphCode(CurrentTask(0));
    const quint32 y = GraphCode(CurrentTask(1));
    // The callback runs on a later turn of the event loop, not within this call. The columns are
    // copied into shared pointers because the background computation goes on using them after the
    // callback has returned.
    ReadSourceValues({x, y}, [this, x, y](const QVector<QVector<double>>& columns) {
        ShowSamples(std::make_shared<QVector<double>>(columns.at(0)), std::make_shared<QVector<double>>(columns.at(1)),
                    x, y);
    });
    UpdateStatusLine();
}

// Draws the points (xs[i], ys[i]), so both vectors must be paired index by index. The codes are
// needed only for the names and for the choice of whole-number axes.
void CRecordsInspectorCorrelationGraphPaneWidget::ShowSamples(const std::shared_ptr<QVector<double>>& xs,
                                                              const std::shared_ptr<QVector<double>>& ys,
                                                              quint32 xCode, quint32 yCode)
{
    sampleCount = xs->size();
    // Without samples neither a curve nor a title is set, so HasPlot stays false and saving and
    // printing stay disabled.
    if (xs->isEmpty()) {
        UpdateStatusLine();
        return;
    }
    const CRecordSet& set = *RecordSet();
    const QString names[2] = {ChartPropertyName(set, RecordType(), xCode), ChartPropertyName(set, RecordType(), yCode)};
    QwtPlot* plot = Plot();
    const QFont font = Preferences().preferences.ScreenFont();
    plot->setFont(font);
    const QColor colour = Preferences().preferences.graphColour1;
    auto* curve = new QwtPlotCurve;
    curve->setStyle(QwtPlotCurve::Dots);
    // Exactly 50000 samples still get round dots; from 50001 on the cloud is drawn as single
    // pixels.
    if (xs->size() <= DenseCloud) {
        curve->setRenderHint(QwtPlotItem::RenderAntialiased);
        // Round dots of one size in millimetres on any screen and in a file of any resolution: a pen of three
        // pixels drew square dots whose size followed the screen's resolution.
        curve->setPen(QPen(colour, DotWidth(), Qt::SolidLine, Qt::RoundCap));
    } else {
        // A dense cloud is set into an image pixel by pixel: large smooth dots would take a second to draw a
        // million of, and would only cover each other.
        curve->setPaintAttribute(QwtPlotCurve::ImageBuffer);
        curve->setPen(QPen(colour, 1));
    }
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    curve->setSamples(*xs, *ys);
    // The curve has to hold its samples and be attached before the axes are scaled, because
    // ScaleAxis takes the range from the extents of the attached items.
    AttachItem(curve);
    // A copy of the x axis's palette serves both axes, so that their labels and titles have the
    // colour of the dots.
    QPalette palette = plot->axisWidget(QwtPlot::xBottom)->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    const int axes[2] = {QwtPlot::xBottom, QwtPlot::yLeft};
    const quint32 codes[2] = {xCode, yCode};
    for (int i = 0; i < 2; ++i) {
        plot->setAxisFont(axes[i], font);
        plot->setAxisTitle(axes[i], names[i]);
        SetWholeNumberAxis(axes[i], ChartWholeNumbers(set, RecordType(), codes[i]));
        ScaleAxis(axes[i]);
        plot->axisWidget(axes[i])->setPalette(palette);
        plot->enableAxis(axes[i], true);
    }
    // Also marks the plot as present, which PlotReady below needs to enable the buttons.
    SetPlotTitle(Caption() + QStringLiteral(": ") + names[0] + QStringLiteral(" x ") + names[1]);
    // The ranks of a million samples take a while: the coefficients follow the plot.
    ComputeInBackground<ChartCorrelation>([xs, ys] { return CorrelateChartSamples(*xs, *ys); },
                                          [this](const ChartCorrelation* result) {
                                              // A null result leaves the coefficients as ClearPlot
                                              // set them, and the status line then shows the count
                                              // alone.
                                              if (result)
                                                  correlation = *result;
                                              UpdateStatusLine();
                                          });
    PlotReady();
}
