/*
 * Plots up to two record properties over a shared bottom axis, the first scaled on the left axis
 * and the second on the right. The combos decide which property each slot requests through
 * TaskCode, and a change in a combo or a histogram box goes through Refresh. BuildPlot then walks
 * the source records once per slot that has results, gathers points or bars, and attaches them
 * before scaling the axis they hang on. The bottom axis comes last because it needs the range of
 * periods gathered from both slots.
 */
#include "RecordsInspectorRoleGraphPaneWidget.h"

#include "ChartValues.h"
#include "DateAxisScale.h"

#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"

#include <QHBoxLayout>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_histogram.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Qwt paints a scale's line and ticks with WindowText and its numbers and title with Text, so both
// roles are set to tie the whole axis to its curve. The rest of the palette is kept.
void ColourAxis(QwtPlot* plot, int axis, const QColor& colour)
{
    QPalette palette = plot->axisWidget(axis)->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    plot->axisWidget(axis)->setPalette(palette);
}

// A marker's label on a pale ground: over the histogram's dark bars plain text could not be read.
QwtText MarkerLabel(const QString& text)
{
    QwtText label(text);
    label.setBackgroundBrush(QColor(255, 255, 255, 200));
    return label;
}

} // namespace

CRecordsInspectorRoleGraphPaneWidget::CRecordsInspectorRoleGraphPaneWidget(
    const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, const QList<QWidget*>& extraWidgets)
    : CRecordsInspectorGraphPaneWidget(QStringLiteral("Plot"), 2, name, 0, recordType, recordSet, settings, parent,
                                       extraWidgets)
{
    // The slots below return early while signals are locked, so setting up the boxes does not
    // start a Refresh on a half-built widget.
    const CCmnSignalsLock lock(this);
    // Without a record set or with an invalid type there is no prototype; intervals then stays
    // false and the histogram boxes stay disabled.
    const CRecord* prototype = recordSet && IsValidRecordType(recordType) ? recordSet->Prototype(recordType) : nullptr;
    intervals = prototype && prototype->IsGraphable();
    auto* row = new QHBoxLayout;
    for (QWidget* widget : ExtraWidgets())
        row->addWidget(widget);
    for (int i = 0; i < 2; ++i) {
        combos[i] = new CCmnComboBox(this);
        combos[i]->setObjectName(Name() + QStringLiteral("_Plot%1").arg(i + 1));
        combos[i]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The activated signal comes only from the user's choice, not from setCurrentIndex, so
        // refilling a combo in code does not land in this slot. A box's stateChanged does fire on
        // setChecked, hence the lock test in its slot.
        connect(combos[i], QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorRoleGraphPaneWidget::Slot_activated_ComboBox_Role);
        histogramBoxes[i] = new CCmnCheckBox(tr("Histogram"), this);
        histogramBoxes[i]->setObjectName(Name() + QStringLiteral("_Histogram%1").arg(i + 1));
        connect(histogramBoxes[i], &QCheckBox::stateChanged, this,
                &CRecordsInspectorRoleGraphPaneWidget::Slot_stateChanged_CheckBox_Histogram);
        row->addWidget(new CCmnLabel(tr("Plot %1:").arg(i + 1), this));
        row->addWidget(combos[i]);
        row->addWidget(histogramBoxes[i]);
    }
    BuildGraphUi(row);
    SetUp();
}

void CRecordsInspectorRoleGraphPaneWidget::SetUp()
{
    for (CCmnCheckBox* box : histogramBoxes)
        box->setChecked(false);
    // The combos must be filled first, since the boxes are enabled by the combos' current index.
    SetUpChoiceCombos({combos[0], combos[1]});
    UpdateHistogramBoxes();
}

void CRecordsInspectorRoleGraphPaneWidget::UpdateHistogramBoxes()
{
    // Index 0 is "Choose..." and -1 an empty combo, so only 1 and up is a property. Disabling a
    // box leaves its tick as it was, and the tick counts again once a property is chosen.
    for (int i = 0; i < 2; ++i)
        histogramBoxes[i]->setEnabled(RecordSet() && intervals && combos[i]->currentIndex() >= 1);
}

void CRecordsInspectorRoleGraphPaneWidget::Slot_activated_ComboBox_Role(int)
{
    if (SignalsLocked())
        return;
    UpdateHistogramBoxes();
    Refresh();
}

void CRecordsInspectorRoleGraphPaneWidget::Slot_stateChanged_CheckBox_Histogram(int)
{
    if (!SignalsLocked())
        Refresh();
}

ETask CRecordsInspectorRoleGraphPaneWidget::TaskCode(int slot) const
{
    // Slot 0 is the left plot and slot 1 the right, matching the task count of 2 given to the base
    // class. "Choose..." has code 0 and so yields no task.
    return slot >= 0 && slot < 2 ? GraphTask(ComboCode(combos[slot])) : TaskNone;
}

// Each early return leaves the plot cleared. Items are attached before their axis is scaled, and
// the title is set last, when there is something to show.
void CRecordsInspectorRoleGraphPaneWidget::BuildPlot()
{
    ClearPlot();
    if (!RecordSet())
        return;
    const CRecordSet& set = *RecordSet();
    QwtPlot* plot = Plot();
    const QFont font = Preferences().preferences.ScreenFont();
    plot->setFont(font);
    const QColor colours[2] = {Preferences().preferences.graphColour1, Preferences().preferences.graphColour2};
    QString title = Caption();
    bool anySeries = false;
    bool hasCurrent = false;
    double currentX = 0.0;
    QString currentName;
    // The plotted periods: their points, the whole of them and their calendar.
    QVector<double> points;
    // The limits start reversed so that the first finite period replaces both. If no record has
    // one, low stays above high and ScaleAxis works from the attached items alone.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    int calendar = 0;
    for (int i = 0; i < 2; ++i) {
        const ETask task = CurrentTask(i);
        if (task == TaskNone || !Results(i))
            continue;
        // The property is taken from the task whose results are in, not from the combo.
        const quint32 code = GraphCode(task);
        const CRecordSetPropertyCursor cursor(set, RecordType(), code);
        const bool histogram = intervals && histogramBoxes[i]->isChecked();
        QVector<double> xs, ys;
        QVector<QwtIntervalSample> samples;
        bool hasMarker = false;
        double markerY = 0.0;
        QString markerLabel;
        VisitChartRecords(set, RecordType(), SourceRecords(), [&](const CRecord& record) {
            double y = 0.0;
            if (!record.HasGraphPosition() || !ChartValue(record, cursor, &y))
                return;
            const double x = record.GraphPosition();
            const QPair<double, double> range = record.GraphRange();
            // A period open at one end cannot be drawn as a bar and would spoil the limits; a
            // curve still takes the record's point if its position is finite.
            const bool wholeRange = std::isfinite(range.first) && std::isfinite(range.second);
            if (histogram) {
                if (!wholeRange)
                    return;
                // The end is excluded because one period's end can be the next one's start: with
                // 10 .. 20 and 20 .. 30, the value 20 belongs to the second bar only.
                samples.append(
                    QwtIntervalSample(y, QwtInterval(range.first, range.second, QwtInterval::ExcludeMaximum)));
            } else {
                if (!std::isfinite(x))
                    return;
                xs.append(x);
                ys.append(y);
            }
            if (points.isEmpty())
                calendar = record.GraphCalendar();
            points.append(x);
            if (wholeRange) {
                low = std::min({low, range.first, range.second});
                high = std::max({high, range.first, range.second});
            }
            // Reached only by records that were plotted, so a current record without a value for
            // this property gets no horizontal line in this slot.
            if (record.RecordNumber() == CurrentRecord()) {
                hasMarker = true;
                markerY = y;
                // The label is formatted from the property itself rather than from y, so that it
                // follows the display preferences.
                const QVariant value = PropertyValueAsVariant(record.PropertyValues(), cursor.index,
                                                              Preferences().preferences.ageDisplay, QString());
                markerLabel = FormatPreferenceValue(Preferences().preferences, value, cursor.displayFormat);
                hasCurrent = std::isfinite(x);
                currentX = x;
                currentName = record.IdText(set);
            }
        });
        // A slot without usable values adds no axis and no name to the title, and the other slot
        // is still drawn.
        if (histogram ? samples.isEmpty() : xs.isEmpty())
            continue;
        const QString name = ChartPropertyName(set, RecordType(), code);
        // A colon precedes the first name and a comma the second: caption "Herd" with A and B
        // gives "Herd: A, B". If only the second slot has values, its name takes the colon.
        title += (anySeries ? QStringLiteral(", ") : QStringLiteral(": ")) + name;
        anySeries = true;
        const int axis = i == 0 ? QwtPlot::yLeft : QwtPlot::yRight;
        if (histogram) {
            auto* bars = new QwtPlotHistogram(name);
            bars->setRenderHint(QwtPlotItem::RenderAntialiased);
            bars->setStyle(QwtPlotHistogram::Columns);
            bars->setPen(QPen(Qt::black));
            QColor fill = colours[i];
            fill.setAlpha(180);
            bars->setBrush(fill);
            auto* symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
            symbol->setFrameStyle(QwtColumnSymbol::Raised);
            symbol->setLineWidth(2);
            symbol->setPalette(QPalette(colours[i]));
            // The histogram takes ownership of the symbol, so each slot needs its own.
            bars->setSymbol(symbol);
            bars->setYAxis(axis);
            bars->setSamples(samples);
            AttachItem(bars);
        } else {
            auto* curve = new QwtPlotCurve(name);
            curve->setRenderHint(QwtPlotItem::RenderAntialiased);
            curve->setPen(QPen(colours[i]));
            curve->setYAxis(axis);
            curve->setSamples(xs, ys);
            AttachItem(curve);
        }
        plot->setAxisFont(axis, font);
        plot->setAxisTitle(axis, name);
        SetWholeNumberAxis(axis, ChartWholeNumbers(set, RecordType(), code));
        // Must follow AttachItem, as the scale is fitted to what hangs on the axis. The marker,
        // attached later, lies at a plotted value and needs no further room.
        const QwtInterval range = ScaleAxis(axis);
        plot->enableAxis(axis, true);
        ColourAxis(plot, axis, colours[i]);
        if (hasMarker) {
            auto* marker = new QwtPlotMarker;
            marker->setYAxis(axis);
            marker->setLineStyle(QwtPlotMarker::HLine);
            marker->setLinePen(QPen(colours[i], 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            marker->setYValue(markerY);
            if (!markerLabel.isEmpty()) {
                marker->setLabel(MarkerLabel(markerLabel));
                // Below a line in the upper half: above the highest value the label ran off the canvas.
                const bool upperHalf = markerY > (range.minValue() + range.maxValue()) / 2;
                // On a scale of 0 .. 100 a marker at 80 is past the middle, 50, and has its label
                // below the line; one at 30 has it above.
                marker->setLabelAlignment(Qt::AlignRight | (upperHalf ? Qt::AlignBottom : Qt::AlignTop));
            }
            AttachItem(marker);
        }
    }
    if (!anySeries)
        return;
    const CRecord* prototype = set.Prototype(RecordType());
    if (prototype && prototype->IsGraphable()) {
        // Only the statistics records have dates, in periods of the statistics' grouping.
        const int grouping = set.ComputeSettings().statsDateGrouping;
        // The plot takes ownership of the engine and the scale draw. Both are in place before
        // ScaleAxis divides the axis, and they share grouping and calendar so that ticks and
        // labels agree.
        plot->setAxisScaleEngine(QwtPlot::xBottom, new CDateAxisScaleEngine(grouping, calendar, points));
        plot->setAxisScaleDraw(QwtPlot::xBottom, new CDateAxisScaleDraw(grouping, calendar));
    }
    plot->setAxisFont(QwtPlot::xBottom, font);
    plot->setAxisTitle(QwtPlot::xBottom, prototype ? prototype->GraphAxisTitle() : QString());
    // The whole of the first and last periods, whose points stand in their middles.
    ScaleAxis(QwtPlot::xBottom, low, high);
    ColourAxis(plot, QwtPlot::xBottom, QColor(0x60, 0x60, 0x60));
    plot->enableAxis(QwtPlot::xBottom, true);
    // One vertical line serves both slots, since a record has the same position whichever property
    // is drawn.
    if (hasCurrent) {
        auto* marker = new QwtPlotMarker;
        marker->setLineStyle(QwtPlotMarker::VLine);
        marker->setLinePen(QPen(Qt::black, 0, Qt::DashDotLine));
        marker->setXValue(currentX);
        marker->setLabel(MarkerLabel(currentName));
        // On the side of the line with more room: beside a line near the left end the name ran off the canvas.
        const bool leftHalf = low < high && currentX < (low + high) / 2;
        // With periods spanning 0 .. 100, a line at 20 has its name on the right and one at 70 on
        // the left. Without a finite range the name goes left.
        marker->setLabelAlignment((leftHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        marker->setLabelOrientation(Qt::Vertical);
        AttachItem(marker);
    }
    SetPlotTitle(title);
}
