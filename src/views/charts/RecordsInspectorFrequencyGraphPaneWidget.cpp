/*
 * Draws the distribution of one numeric property as a histogram. A change of the property or of
 * the bar limit requests the results again; BuildPlot then clears the pane and reads the values
 * over several turns of the event loop, and ShowBars bins them and draws the columns. The sample
 * count is kept for the status line and goes back to zero with each clear.
 */
#include "RecordsInspectorFrequencyGraphPaneWidget.h"

#include "ChartStatistics.h"
#include "ChartValues.h"

#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnTextUtils.h"

#include <QHBoxLayout>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_histogram.h>
#include <qwt_scale_widget.h>

namespace {

// The limits and the first value of the "Max bars:" box. The number is an upper bound handed to
// the binning, not the number of bars drawn.
constexpr int MinBars = 5;
constexpr int MaxBars = 100;
constexpr int DefaultBars = 50;

} // namespace

CRecordsInspectorFrequencyGraphPaneWidget::CRecordsInspectorFrequencyGraphPaneWidget(
    const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, const QList<QWidget*>& extraWidgets)
    : CRecordsInspectorGraphPaneWidget(QStringLiteral("Chart"), 1, name, 0, recordType, recordSet, settings, parent,
                                       extraWidgets)
{
    // Keeps the slots from refreshing while the controls are being set up.
    const CCmnSignalsLock lock(this);
    auto* row = new QHBoxLayout;
    for (QWidget* widget : ExtraWidgets())
        row->addWidget(widget);
    combo = new CCmnComboBox(this);
    combo->setObjectName(Name() + QStringLiteral("_ChartPlot"));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorFrequencyGraphPaneWidget::Slot_activated_ComboBox_Role);
    barsSpin = new CCmnSpinBox(this);
    barsSpin->setObjectName(Name() + QStringLiteral("_ChartMaxBars"));
    barsSpin->setRange(MinBars, MaxBars);
    barsSpin->setSingleStep(1);
    // Set before the connection below, so the first value does not reach the slot.
    barsSpin->setValue(DefaultBars);
    connect(barsSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CRecordsInspectorFrequencyGraphPaneWidget::Slot_valueChanged_SpinBox_Bars);
    row->addWidget(new CCmnLabel(tr("Plot:"), this));
    row->addWidget(combo);
    row->addWidget(new CCmnLabel(tr("Max bars:"), this));
    row->addWidget(barsSpin);
    // Creates the plot, which SetUpChoiceCombos clears and replots; the two calls cannot change
    // places.
    BuildGraphUi(row);
    SetUpChoiceCombos({combo});
}

void CRecordsInspectorFrequencyGraphPaneWidget::Slot_activated_ComboBox_Role(int)
{
    if (!SignalsLocked())
        Refresh();
}

void CRecordsInspectorFrequencyGraphPaneWidget::Slot_valueChanged_SpinBox_Bars(int)
{
    // A spin box emits valueChanged for changes made by code as well as by the user, so the lock
    // is what holds back a refresh during set-up. The refresh goes through the whole request,
    // since the values read for the last plot are not kept.
    if (!SignalsLocked())
        Refresh();
}

ETask CRecordsInspectorFrequencyGraphPaneWidget::TaskCode(int slot) const
{
    // The pane has the single slot 0; "Choose..." has code 0 and so gives no task.
    return slot == 0 ? GraphTask(ComboCode(combo)) : TaskNone;
}

QString CRecordsInspectorFrequencyGraphPaneWidget::StatusText(bool* error) const
{
    const QString text = CRecordsInspectorGraphPaneWidget::StatusText(error);
    if (*error)
        return text;
    // No computation follows the drawing here, so the count is shown only when all the work is
    // done.
    if (IsBuilding())
        return tr("Working...");
    return CmnCountText(sampleCount, tr("sample"), tr("samples"));
}

void CRecordsInspectorFrequencyGraphPaneWidget::ClearPlot()
{
    CRecordsInspectorGraphPaneWidget::ClearPlot();
    sampleCount = 0;
    UpdateStatusLine();
}

void CRecordsInspectorFrequencyGraphPaneWidget::BuildPlot()
{
    ClearPlot();
    if (!RecordSet() || !Results(0))
        return;
    const quint32 code = GraphCode(CurrentTask(0));
    // ClearPlot above has advanced the generation, so a read begun for an earlier property cannot
    // call ShowBars any more.
    ReadSourceValues({code}, [this, code](const QVector<QVector<double>>& columns) { ShowBars(columns.at(0), code); });
    UpdateStatusLine();
}

// Bins the values, turns the bins into columns and fits the axes to them. The bar limit is taken
// from the spin box when the values arrive, not when the read was started.
void CRecordsInspectorFrequencyGraphPaneWidget::ShowBars(const QVector<double>& values, quint32 code)
{
    sampleCount = values.size();
    const ChartFrequencyBars bars = BinChartSamples(values, barsSpin->value());
    // With no bars the pane stays empty and HasPlot false, but the status line still gets the
    // count.
    if (bars.counts.isEmpty()) {
        UpdateStatusLine();
        return;
    }
    const QString name = ChartPropertyName(*RecordSet(), RecordType(), code);
    QVector<QwtIntervalSample> samples;
    samples.reserve(bars.counts.size());
    for (int i = 0; i < bars.counts.size(); ++i) {
        // Each start is computed from the first one rather than by adding up steps, so rounding
        // errors do not pile up. With first 10 and step 5, bar 2 starts at 20 and covers 20 up to
        // but not including 25.
        const double start = bars.first + i * bars.step;
        samples.append(QwtIntervalSample(bars.counts[i], QwtInterval(start, start + bars.step,
                                                                      QwtInterval::ExcludeMaximum)));
    }
    const QColor colour = Preferences().preferences.graphColour1;
    auto* histogram = new QwtPlotHistogram(name);
    histogram->setRenderHint(QwtPlotItem::RenderAntialiased);
    histogram->setStyle(QwtPlotHistogram::Columns);
    histogram->setPen(QPen(Qt::black));
    QColor fill = colour;
    // 180 of 255, about 70 percent opaque.
    fill.setAlpha(180);
    histogram->setBrush(fill);
    auto* symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Raised);
    symbol->setLineWidth(2);
    symbol->setPalette(QPalette(colour));
    // The histogram takes ownership of the symbol and deletes it.
    histogram->setSymbol(symbol);
    histogram->setYAxis(QwtPlot::yLeft);
    histogram->setSamples(samples);
    // Attached before the ScaleAxis calls below, which look only at attached items.
    AttachItem(histogram);

    QwtPlot* plot = Plot();
    const QFont font = Preferences().preferences.ScreenFont();
    plot->setFont(font);
    QPalette palette = plot->axisWidget(QwtPlot::xBottom)->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        plot->setAxisFont(axis, font);
        plot->axisWidget(axis)->setPalette(palette);
        plot->enableAxis(axis, true);
    }
    plot->setAxisTitle(QwtPlot::xBottom, name);
    // The range from the binning is the least the axis shows; ScaleAxis widens it if the bars
    // reach further.
    ScaleAxis(QwtPlot::xBottom, bars.scaleMin, bars.scaleMax);
    plot->setAxisTitle(QwtPlot::yLeft, tr("Frequency"));
    // Frequencies are counts, so the axis gets the engine for whole numbers.
    SetWholeNumberAxis(QwtPlot::yLeft, true);
    ScaleAxis(QwtPlot::yLeft);
    // Sets the flag that lets PlotReady enable the save and print buttons.
    SetPlotTitle(Caption() + QStringLiteral(": ") + name);
    PlotReady();
}
