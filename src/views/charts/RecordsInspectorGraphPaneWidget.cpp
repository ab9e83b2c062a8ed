/*
 * Gives chart panes their common ground: the plot with its save and print buttons, the list of
 * numeric properties to choose from, the reading of record values, the scaling of axes, and output
 * to files and printers. A derived pane calls BuildGraphUi and then SetUpChoiceCombos from its
 * constructor. Refresh requests results, ShowResults has BuildPlot start a read, and the read's
 * callback attaches items, scales axes, sets the title and ends with PlotReady. A generation
 * counter, advanced by ClearPlot, makes reads for an earlier plot lapse, and hasPlot decides
 * whether saving and printing are possible.
 */
#include "RecordsInspectorGraphPaneWidget.h"

#include "ChartValues.h"
#include "ViewPropertyCodes.h"
#include "WholeNumberScaleEngine.h"

#include "PropertyCodeNames.h"
#include "RecordSet.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnPushButton.h"
#include "CmnDialog.h"
#include "CmnDrawingFile.h"
#include "CmnMessageBox.h"
#include "CmnPrintDialog.h"
#include "CmnPrintFile.h"
#include "CmnPrintPreviewDialogEx.h"
#include "CmnPrinter.h"
#include "CmnSaveImageParamsDialog.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_histogram.h>
#include <qwt_plot_item.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_renderer.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int OfferToViewId = 101;
// Pixels the canvas reaches past the ends of its scales beyond half the widest dot, for its smoothed edge.
constexpr int CanvasMarginPastDots = 2;
// A dot of the correlation cloud, in millimetres: big enough to see and to point at on a screen and in print.
constexpr double DotMillimetres = 1.5;
// Records read in one turn of the event loop: a few milliseconds.
constexpr int RecordsPerTurn = 65536;

// The parameters dialog of a kind of drawing file.
unsigned SaveParamsKind(ECmnDrawingFileKind kind)
{
    switch (kind) {
    case ECmnDrawingFileKind::Pdf: return CmnSaveImageParams::Pdf;
    case ECmnDrawingFileKind::PostScript: return CmnSaveImageParams::PostScript;
    case ECmnDrawingFileKind::Svg: return CmnSaveImageParams::Svg;
    case ECmnDrawingFileKind::Raster: return CmnSaveImageParams::Raster;
    }
    // Reached only by a value outside the enumeration, which is treated as a raster image.
    return CmnSaveImageParams::Raster;
}

// Paints the plot into the rectangle on any paint device and returns false if painting cannot
// begin or end. The cast is there because the renderer takes a non-const plot.
bool RenderPlot(const QwtPlot* plot, QwtPlotRenderer& renderer, QPaintDevice* device, const QRectF& rect)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    renderer.render(const_cast<QwtPlot*>(plot), &painter, rect);
    return painter.end();
}

} // namespace

// What a read has to remember between turns of the event loop. Next is the index of the first
// record not yet read, and done gets the finished columns, in the order of the requested codes.
struct CRecordsInspectorGraphPaneWidget::PendingRead
{
    QVector<qint32> records;
    int next = 0;
    QVector<CRecordSetPropertyCursor> cursors;
    QVector<QVector<double>> columns;
    std::function<void(const QVector<QVector<double>>&)> done;
};

// Leaves the plot and the buttons null; they come with BuildGraphUi, which the derived constructor
// calls once its own controls exist.
CRecordsInspectorGraphPaneWidget::CRecordsInspectorGraphPaneWidget(const QString& itemWord, int taskCount,
                                                                   const QString& name, int frameFlags,
                                                                   ERecordType recordType,
                                                                   const QSharedPointer<CRecordSet>& recordSet,
                                                                   const DocumentGeneralSettings& settings,
                                                                   QWidget* parent,
                                                                   const QList<QWidget*>& extraWidgets)
    : CRecordsInspectorTaskEnabledDisplayPaneWidget(taskCount, name, recordType, recordSet, parent, frameFlags)
    , itemWord(itemWord)
    , documentSettings(settings)
    , extraWidgets(extraWidgets)
{
    // The pane becomes the parent, so that the widgets are deleted with it wherever the derived
    // class lays them out.
    for (QWidget* widget : extraWidgets)
        widget->setParent(this);
}

CRecordsInspectorGraphPaneWidget::~CRecordsInspectorGraphPaneWidget()
{
    // The plot deletes the items still attached to it.
    for (QwtPlotItem* item : qAsConst(items))
        item->detach();
    // The plot is a child widget and is destroyed later, by the QWidget destructor. The items are
    // detached by then, so none is deleted twice.
    qDeleteAll(items);
}

// Creates the plot and the buttons and puts them under the given row of controls. It must run
// once, before anything that touches the plot; called from a derived constructor, its ClearPlot
// already reaches that class's override.
void CRecordsInspectorGraphPaneWidget::BuildGraphUi(QHBoxLayout* controlsRow)
{
    plot = new QwtPlot(this);
    // Changes to items, axes and titles show only at an explicit replot, so a plot under
    // construction is not drawn once for each step.
    plot->setAutoReplot(false);
    // The dots at the scales' ends are drawn whole, half a dot and more clear of the canvas frame.
    plot->plotLayout()->setCanvasMargin(int(std::ceil(DotWidth())) + CanvasMarginPastDots);
    // Aligned to the scales, the canvas would stop at their ends and the margin set above would
    // have no effect.
    plot->plotLayout()->setAlignCanvasToScales(false);
    saveButton = new CCmnPushButton(tr("Save %1").arg(itemWord), this);
    saveButton->setStatusTip(tr("Save the %1 (e.g. as PDF)").arg(itemWord.toLower()));
    connect(saveButton, &QAbstractButton::clicked, this, &CRecordsInspectorGraphPaneWidget::Slot_clicked_Save);
    CCmnPushButton* printButton = printButtons.Create(this, this, SLOT(Slot_triggered_Print()),
                                                      SLOT(Slot_triggered_PrintPreview()));
    printButtons.SetTexts(itemWord);
    saveButton->setObjectName(Name() + QStringLiteral("_SaveChart"));
    printButton->setObjectName(Name() + QStringLiteral("_PrintChart"));

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plot, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(printButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    SetFrameLayout(controlsRow, content);
    ClearPlot();
}

// Rebuilds the choices for the new settings and keeps the selected properties. Without a record
// set the settings are only stored.
void CRecordsInspectorGraphPaneWidget::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    documentSettings = settings;
    if (!RecordSet())
        return;
    {
        const CCmnSignalsLock lock(this);
        QVector<quint32> codes;
        // The codes are saved before the combos are refilled because positions may shift: a
        // property that moves from entry 3 to entry 5 is found again by its code, and one that is
        // gone falls back to "Choose...".
        for (const CCmnComboBox* combo : qAsConst(choiceCombos))
            codes.append(ComboCode(combo));
        RebuildChoices();
        for (int i = 0; i < choiceCombos.size(); ++i) {
            FillChoiceCombo(choiceCombos[i]);
            SelectChoice(choiceCombos[i], codes[i]);
        }
        ChoicesRebuilt();
    }
    // Outside the block above, so the signals lock is released before results are requested.
    Refresh();
}

// Registers the combos that ApplyDocumentSettings refills later, and fills them for the first
// time. Without a record set they stay empty and disabled, which makes ComboCode return 0.
void CRecordsInspectorGraphPaneWidget::SetUpChoiceCombos(const QVector<CCmnComboBox*>& combos)
{
    choiceCombos = combos;
    RebuildChoices();
    for (CCmnComboBox* combo : combos) {
        combo->setEnabled(RecordSet());
        combo->clear();
        if (RecordSet()) {
            FillChoiceCombo(combo);
            combo->setCurrentIndex(0);
        }
    }
    ClearPlot();
    plot->replot();
}

quint32 CRecordsInspectorGraphPaneWidget::ComboCode(const CCmnComboBox* combo)
{
    // A null combo, an empty one and the "Choose..." entry all give 0, the code for no property.
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toUInt() : 0;
}

ETask CRecordsInspectorGraphPaneWidget::GraphTask(quint32 code)
{
    // Packs the property code into the parameter bits of a task; GraphCode takes it out again. The
    // round trip holds only for codes that fit in TaskParameterMask.
    return code ? ETask(TaskWaitForData | (code & TaskParameterMask)) : TaskNone;
}

quint32 CRecordsInspectorGraphPaneWidget::GraphCode(ETask task)
{
    return quint32(task) & TaskParameterMask;
}

void CRecordsInspectorGraphPaneWidget::ShowResults()
{
    // BuildPlot usually just starts a read, so the replot below shows the cleared pane; the
    // finished plot is drawn by PlotReady.
    BuildPlot();
    plot->replot();
    UpdateControls();
}

void CRecordsInspectorGraphPaneWidget::Refresh()
{
    RequestResults();
    UpdateControls();
}

void CRecordsInspectorGraphPaneWidget::Repaint()
{
    plot->replot();
    update();
}

void CRecordsInspectorGraphPaneWidget::ClearPlot()
{
    // Makes the queued turns of an earlier read lapse: one queued in generation 4 finds 5 here and
    // does nothing. Every path that discards a plot has to come through this line.
    ++generation;
    pendingRead.reset();
    for (QwtPlotItem* item : qAsConst(items)) {
        item->detach();
        delete item;
    }
    items.clear();
    // Axes are hidden here and enabled again by the code that draws the next plot.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        plot->enableAxis(axis, false);
    plot->setTitle(QwtText());
    // Must precede UpdateControls, which disables the buttons by this flag.
    hasPlot = false;
    UpdateControls();
}

// Reads the values of the given properties from the source records in slices and hands them to
// done, which never runs within this call. It needs a record set. It does not advance the
// generation itself, so callers clear the plot first to part the new read from an old one.
void CRecordsInspectorGraphPaneWidget::ReadSourceValues(
    const QVector<quint32>& codes, const std::function<void(const QVector<QVector<double>>&)>& done)
{
    QVector<CRecordSetPropertyCursor> cursors;
    for (quint32 code : codes)
        cursors.append(CRecordSetPropertyCursor(*RecordSet(), RecordType(), code));
    pendingRead.reset(new PendingRead{SourceRecords(), 0, cursors, {}, done});
    const quint64 started = generation;
    // Queued to this pane, so control goes back to the event loop first, and Qt drops the call if
    // the pane is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this, started] { if (generation == started) ContinueRead(); }, Qt::QueuedConnection);
}

void CRecordsInspectorGraphPaneWidget::ContinueRead()
{
    if (!pendingRead || !RecordSet())
        return;
    PendingRead& read = *pendingRead;
    // With 150000 records the turns end at 65536, 131072 and 150000. An empty list ends at 0 in
    // the first turn and still reaches done.
    const int end = std::min(read.records.size(), read.next + RecordsPerTurn);
    ReadChartColumns(*RecordSet(), RecordType(), read.records, read.cursors, read.columns, read.next, end);
    read.next = end;
    if (read.next < read.records.size()) {
        const quint64 started = generation;
        QMetaObject::invokeMethod(
            this, [this, started] { if (generation == started) ContinueRead(); }, Qt::QueuedConnection);
        return;
    }
    // Callback and columns are moved out before the read is released, because read refers into
    // pendingRead. The callback can then clear the plot or start another read without destroying
    // what it is running on.
    const std::function<void(const QVector<QVector<double>>&)> done = std::move(read.done);
    const QVector<QVector<double>> columns = std::move(read.columns);
    pendingRead.reset();
    done(columns);
}

// The list owns the item from here on; ClearPlot or the destructor detaches and deletes it.
void CRecordsInspectorGraphPaneWidget::AttachItem(QwtPlotItem* item)
{
    items.append(item);
    item->attach(plot);
}

// Fixes the axis to the range of the attached items that use it, widened to take in low and high,
// and returns the range set. Items must have their samples before this is called.
QwtInterval CRecordsInspectorGraphPaneWidget::ScaleAxis(int axis, double low, double high)
{
    const bool horizontal = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
    for (const QwtPlotItem* item : qAsConst(items)) {
        // Markers span the canvas and scale nothing.
        if (!item->testItemAttribute(QwtPlotItem::AutoScale) || (horizontal ? item->xAxis() : item->yAxis()) != axis)
            continue;
        const QRectF extent = item->boundingRect();
        // A negative width or height is how Qwt items say that they have no extent.
        if (extent.width() < 0.0 || extent.height() < 0.0)
            continue;
        // The rectangle is in plot coordinates, so its top is the smallest y value and its bottom
        // the largest.
        low = std::min(low, horizontal ? extent.left() : extent.top());
        high = std::max(high, horizontal ? extent.right() : extent.bottom());
        // Bars all of one height have an empty extent, which leaves out the baseline they rise from: a scale
        // of 7.5 .. 8.5 would show bars of 8 as stubs of half a unit.
        if (item->rtti() == QwtPlotItem::Rtti_PlotHistogram && !horizontal) {
            const double baseline = static_cast<const QwtPlotHistogram*>(item)->baseline();
            low = std::min(low, baseline);
            high = std::max(high, baseline);
        }
    }
    // A range of a single value is opened by half a unit each way: points all at x = 8 give 7.5 to
    // 8.5. The negated test also catches values that do not compare.
    if (!(high > low)) {
        low -= 0.5;
        high += 0.5;
    }
    plot->setAxisScale(axis, low, high);
    return QwtInterval(low, high);
}

double CRecordsInspectorGraphPaneWidget::DotWidth() const
{
    // At 96 dots per inch this is 96 * 1.5 / 25.4, about 5.7 pixels, which makes the canvas margin
    // 6 + 2 = 8.
    return plot->logicalDpiX() * DotMillimetres / 25.4;
}

void CRecordsInspectorGraphPaneWidget::SetWholeNumberAxis(int axis, bool wholeNumbers)
{
    // The engine is replaced only when its kind has to change; the plot owns the new one and
    // deletes the old. With wholeNumbers false, any engine other than the whole-number one stays
    // in place.
    if ((dynamic_cast<const CWholeNumberScaleEngine*>(plot->axisScaleEngine(axis)) != nullptr) != wholeNumbers)
        plot->setAxisScaleEngine(axis, wholeNumbers ? new CWholeNumberScaleEngine : new QwtLinearScaleEngine);
}

// Beyond the title itself this marks the plot as present, so it is called only once there is
// something to save or print, and before PlotReady.
void CRecordsInspectorGraphPaneWidget::SetPlotTitle(const QString& text)
{
    QwtText title(text);
    title.setRenderFlags(Qt::AlignRight);
    title.setColor(QColor(0x60, 0x60, 0x60));
    title.setFont(Preferences().preferences.ScreenFont());
    plot->setTitle(title);
    hasPlot = true;
}

void CRecordsInspectorGraphPaneWidget::UpdateControls()
{
    // The buttons do not exist until BuildGraphUi has made them.
    if (!saveButton)
        return;
    saveButton->setEnabled(hasPlot);
    printButtons.SetEnabled(hasPlot);
}

// The last step of drawing. It replots by itself because the values arrive after ShowResults has
// done its own replot.
void CRecordsInspectorGraphPaneWidget::PlotReady()
{
    plot->replot();
    UpdateControls();
    UpdateStatusLine();
}

void CRecordsInspectorGraphPaneWidget::RebuildChoices()
{
    choices.clear();
    // Entry 0 always stands for no property, even without a record set; SelectChoice falls back to
    // it.
    choices.append({0, tr("Choose...")});
    if (!RecordSet())
        return;
    const CRecordSet& set = *RecordSet();
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(set, documentSettings, RecordType(), ViewContextMainList, identity, stored, computed);
    for (quint32 code : identity + stored + computed) {
        // Only numeric types and ages can be plotted. The break leaves the switch and keeps the
        // property, while the continue goes on to the next code.
        switch (set.PropertyValueType(RecordType(), code)) {
        case PropertyTypeInt8:
        case PropertyTypeInt16:
        case PropertyTypeInt32:
        case PropertyTypeInt64:
        case PropertyTypeFloat:
        case PropertyTypeDouble:
        case PropertyTypeAge: break;
        default: continue;
        }
        // Records or counts of a statistic's extreme values are no quantities to plot, and the record number
        // is no value the records hold.
        if ((code >= PropertyCodeGroupStep && (code & (StatisticPartSeenWith | StatisticPartTimesSeen)))
            || set.PropertyTable(RecordType()).IndexOfCode(code) < 0)
            continue;
        choices.append({code, ChartPropertyName(set, RecordType(), code)});
    }
}

void CRecordsInspectorGraphPaneWidget::FillChoiceCombo(CCmnComboBox* combo) const
{
    combo->clear();
    // The code travels as the item's user data, from which ComboCode reads it back.
    for (const auto& choice : choices)
        combo->addItem(choice.second, choice.first);
}

void CRecordsInspectorGraphPaneWidget::SelectChoice(CCmnComboBox* combo, quint32 code) const
{
    // Code 0, or one no longer among the choices, selects entry 0.
    int index = 0;
    for (int i = 0; i < choices.size() && code; ++i) {
        if (choices.at(i).first == code) {
            index = i;
            break;
        }
    }
    combo->setCurrentIndex(index < combo->count() ? index : 0);
}

void CRecordsInspectorGraphPaneWidget::Slot_clicked_Save(bool)
{
    if (!hasPlot)
        return;
    QString baseName = CmnGetAppInfo()->applicationName;
    baseName.remove(QLatin1Char(' '));
    QString fileName, filter;
    if (!AskSaveFileName(tr("Save %1").arg(itemWord), baseName + QStringLiteral(".pdf"), CmnDrawingFileFilters(),
                         &fileName, &filter)
        || fileName.isEmpty())
        return;
    // The name is completed before the question about replacing, so that the question concerns the
    // file that will really be written.
    fileName = CmnCompleteDrawingFileName(fileName, filter);
    if (!CmnConfirmReplaceFile(this, fileName))
        return;

    const ECmnDrawingFileKind kind = CmnDrawingFileKindOf(fileName);
    CmnSaveImageParams params;
    const bool metric = QLocale::system().measurementSystem() == QLocale::MetricSystem;
    params.unit = metric ? QPrinter::Millimeter : QPrinter::Inch;
    // The long side of an A4 or a Letter page. The longer side of the plot gets it: an 800 x 400
    // plot has a ratio of 2, so its width is proposed as 297 mm or 11 inches.
    const double longSide = metric ? 297.0 : 11.0;
    params.aspectRatio = double(plot->width()) / std::max(plot->height(), 1);
    (params.aspectRatio > 1.0 ? params.width : params.height) = longSide;
    if (RunSaveImageParamsDialog(SaveParamsKind(kind), &params) != QDialog::Accepted)
        return;
    const QString error = SaveTo(fileName, params);
    if (!error.isEmpty())
        Warn(error);
    else if (kind != ECmnDrawingFileKind::PostScript)
        CmnOfferToViewFile(this, fileName, OfferToViewId);
}

// Writes the plot in the format that the file name stands for. The caller takes an empty result as
// success and shows any other text as the error.
QString CRecordsInspectorGraphPaneWidget::SaveTo(const QString& fileName, const CmnSaveImageParams& params)
{
    const int dpi = std::max(params.resolution, 1);
    // Converts a length from the unit chosen in the parameters, and leaves it untouched if it is
    // already in the unit wanted.
    const auto toUnit = [&](int unit, double length) {
        return params.unit == unit ? length : CmnConvertImageLength(unit, length, params.unit, dpi);
    };
    QwtPlotRenderer renderer;
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground, false);
    const ECmnDrawingFileKind kind = CmnDrawingFileKindOf(fileName);
    if (kind == ECmnDrawingFileKind::Pdf || kind == ECmnDrawingFileKind::PostScript) {
        // The page is made as large as the drawing, at least 1 mm each way, and has no margins, so
        // the plot fills it.
        const QSizeF millimetres(std::max(toUnit(QPrinter::Millimeter, params.width), 1.0),
                                 std::max(toUnit(QPrinter::Millimeter, params.height), 1.0));
        CCmnPrinter printer(QPrinter::HighResolution);
        printer.setResolution(dpi);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setDocName(PrintJobName());
        return CmnPrintToFile(&printer, fileName, kind == ECmnDrawingFileKind::PostScript, [&](QPrinter* target) {
            RenderPlot(plot, renderer, target, QRectF(QPointF(0, 0), target->pageRect(QPrinter::DevicePixel).size()));
        });
    }
    // Rounded half up, so 3507.9 becomes 3508. The sizes are kept in 64 bits so that a huge one
    // reaches the range check below before it is narrowed to int.
    const qint64 width = qint64(toUnit(QPrinter::DevicePixel, params.width) + 0.5);
    const qint64 height = qint64(toUnit(QPrinter::DevicePixel, params.height) + 0.5);
    // Shared by the SVG and the raster writer, which supply the device.
    const auto paint = [&](QPaintDevice* device) {
        return RenderPlot(plot, renderer, device, QRectF(0, 0, double(width), double(height)));
    };
    if (kind == ECmnDrawingFileKind::Svg) {
        if (width < 1 || height < 1 || width > CCmnSaveImageParamsDialog::kMaxRasterSide
            || height > CCmnSaveImageParamsDialog::kMaxRasterSide)
            return CmnDrawingSaveFailure(fileName,
                                         tr("a drawing of %1 x %2 pixels cannot be made.").arg(width).arg(height));
        return CmnSaveSvgDrawing(fileName, int(width), int(height), dpi, plot->title().text(),
                                 tr("A %1 created with %2").arg(itemWord.toLower(), CmnGetAppInfo()->applicationName),
                                 paint);
    }
    return CmnSaveRasterDrawing(fileName, width, height, dpi, params.quality, paint);
}

QString CRecordsInspectorGraphPaneWidget::PrintJobName() const
{
    // A title of several lines becomes a single one: "A" over "B" gives "A -- B".
    return plot->title().text().replace(QLatin1Char('\n'), QStringLiteral(" -- "));
}

// Sets the starting values before a dialog opens: landscape pages, and the title as the document
// name if there is one.
void CRecordsInspectorGraphPaneWidget::PreparePrinter(QPrinter* printer) const
{
    printer->setPageOrientation(QPageLayout::Landscape);
    if (!plot->title().text().isEmpty())
        printer->setDocName(PrintJobName());
}

void CRecordsInspectorGraphPaneWidget::RenderTo(QPrinter* printer)
{
    QwtPlotRenderer renderer;
    // In greyscale the canvas background is left out and the plot is framed by its scales, which
    // saves a grey area behind the data.
    if (printer->colorMode() == QPrinter::GrayScale) {
        renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
        renderer.setLayoutFlag(QwtPlotRenderer::FrameWithScales);
    }
    renderer.renderTo(plot, *printer);
}

void CRecordsInspectorGraphPaneWidget::Slot_triggered_Print()
{
    if (!hasPlot)
        return;
    const std::unique_ptr<CCmnPrinter> printer = std::make_unique<CCmnPrinter>(QPrinter::HighResolution);
    PreparePrinter(printer.get());
    if (RunPrintDialog(printer.get()) != QDialog::Accepted)
        return;
    // Rendering happens only through this callback, on the printer that CmnPrintAsChosen passes
    // in, which need not be the one prepared above.
    const QString error = CmnPrintAsChosen(printer.get(), [this](QPrinter* target) {
        RenderTo(target);
        return true;
    });
    if (!error.isEmpty())
        Warn(error);
}

void CRecordsInspectorGraphPaneWidget::Slot_triggered_PrintPreview()
{
    if (!hasPlot)
        return;
    // Declared first: the dialog's pages belong to the printer and go before it.
    CCmnPrinter printer(QPrinter::HighResolution);
    PreparePrinter(&printer);
    // The preview draws nothing by itself: each paintRequested signal comes back to RenderTo, the
    // same path as printing, so both give the same picture.
    CCmnPrintPreviewDialogEx dialog(0, &printer, this);
    dialog.setWindowTitle(tr("Print Preview %1").arg(itemWord));
    connect(&dialog, &CCmnPrintPreviewDialogEx::paintRequested, this,
            &CRecordsInspectorGraphPaneWidget::Slot_paintRequested_printPreview);
    RunPreviewDialog(&dialog);
}

void CRecordsInspectorGraphPaneWidget::Slot_paintRequested_printPreview(QPrinter* printer)
{
    RenderTo(printer);
}

bool CRecordsInspectorGraphPaneWidget::AskSaveFileName(const QString& title, const QString& proposedName,
                                                       const QStringList& filters, QString* fileName,
                                                       QString* selectedFilter)
{
    return CmnAskDrawingFileName(this, QStringLiteral("Plot"), title, proposedName, filters, fileName,
                                 selectedFilter);
}

int CRecordsInspectorGraphPaneWidget::RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params)
{
    return CmnRunSaveImageParamsDialog(this, kind, params);
}

int CRecordsInspectorGraphPaneWidget::RunPrintDialog(QPrinter* printer)
{
    CCmnPrintDialog dialog(printer, this);
    dialog.setWindowTitle(tr("Print %1").arg(itemWord));
    // Replaces the whole set of options, so page ranges and selections are not offered; the plot
    // is a single page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    return dialog.exec();
}

int CRecordsInspectorGraphPaneWidget::RunPreviewDialog(CCmnPrintPreviewDialogEx* dialog)
{
    return CmnExecModal(dialog);
}

void CRecordsInspectorGraphPaneWidget::Warn(const QString& text)
{
    ShowMessageDontAskAgain(true, this, QString(), text, nullptr);
}
