#pragma once

#include "RecordsInspectorTaskEnabledDisplayPaneWidget.h"

#include "DocumentSettings.h"

#include "CmnBackgroundJob.h"
#include "CmnPrintButtonSet.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <qwt_interval.h>

#include <functional>
#include <limits>
#include <memory>
#include <new>

class CCmnComboBox;
class CCmnPrintPreviewDialogEx;
class CCmnPushButton;
class QHBoxLayout;
class QPrinter;
class QwtPlot;
class QwtPlotItem;
class QwtPlotRenderer;
struct CmnSaveImageParams;

// The frame of the inspector's graphs: a plot of properties of the source records, with "Save <item>" and the
// print buttons below it. A graph asks the work engine for its properties (task TaskWaitForData with the code)
// and then reads the values from the records themselves.
class CRecordsInspectorGraphPaneWidget : public CRecordsInspectorTaskEnabledDisplayPaneWidget
{
    Q_OBJECT
public:
    // The item word is "Plot" or "Chart"; the extra widgets begin the subclass's controls row.
    CRecordsInspectorGraphPaneWidget(const QString& itemWord, int taskCount, const QString& name, int frameFlags,
                                     ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
                                     const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                     const QList<QWidget*>& extraWidgets = {});
    ~CRecordsInspectorGraphPaneWidget() override;

    // Keeps the settings that choose the listed properties, rebuilds the choices keeping each combo's property
    // ("Choose..." when it is gone) and asks again.
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;

    QwtPlot* Plot() const { return plot; }
    bool HasPlot() const { return hasPlot; }
    CCmnPushButton* SaveButton() const { return saveButton; }
    const CmnPrintButtonSet& PrintButtons() const { return printButtons; }
    const QList<QPair<quint32, QString>>& PropertyChoices() const { return choices; }
    // The name of a print job: the plot title, its lines joined by " -- ".
    QString PrintJobName() const;
    // Whether a plot is still being gathered or computed.
    bool IsBuilding() const { return pendingRead || backgroundJobs > 0; }

    // The property code of a combo's current choice; 0 for "Choose..." or no choice.
    static quint32 ComboCode(const CCmnComboBox* combo);
    // The request task of a property code: none for 0.
    static ETask GraphTask(quint32 code);
    // The property code of a graph task.
    static quint32 GraphCode(ETask task);

public slots:
    void Slot_clicked_Save(bool);
    void Slot_triggered_Print();
    void Slot_triggered_PrintPreview();
    void Slot_paintRequested_printPreview(QPrinter* printer);

protected:
    // The dialogs, which tests answer in their own way. AskSaveFileName gives the name as entered and the
    // chosen filter, false when cancelled.
    virtual bool AskSaveFileName(const QString& title, const QString& proposedName, const QStringList& filters,
                                 QString* fileName, QString* selectedFilter);
    virtual int RunSaveImageParamsDialog(unsigned kind, CmnSaveImageParams* params);
    virtual int RunPrintDialog(QPrinter* printer);
    virtual int RunPreviewDialog(CCmnPrintPreviewDialogEx* dialog);
    virtual void Warn(const QString& text);

    // Lays the frame out with the subclass's controls row (which the extra widgets begin).
    void BuildGraphUi(QHBoxLayout* controlsRow);
    const QList<QWidget*>& ExtraWidgets() const { return extraWidgets; }

    void ShowResults() override;
    void ClearResults() override { ClearPlot(); }
    void Refresh() override;
    void Repaint() override;

    // Detaches and deletes every plot item, hides the axes, empties the title and disables save and print.
    virtual void ClearPlot();
    virtual void BuildPlot() { ClearPlot(); }
    // Attaches an item that the graph owns until ClearPlot.
    void AttachItem(QwtPlotItem* item);
    // Scales an axis over low .. high (by default nothing) and the whole of every item attached on it, so that
    // every bar and dot is drawn whole: a histogram's bars stand on its baseline (0) even when they are all as
    // tall, and the last reaches a bar past the value that starts it; the canvas reaches past the scale's ends
    // for the dots at either end. A single value gets a unit around it. The axis must hold an item or be given a
    // range. Gives the scale's range.
    QwtInterval ScaleAxis(int axis, double low = std::numeric_limits<double>::infinity(),
                          double high = -std::numeric_limits<double>::infinity());
    // The width of a dot of the graphs in the plot's pixels: the same millimetres on the screen and, as the plot
    // is drawn scaled to a file's resolution, in the file.
    double DotWidth() const;
    // Ticks on whole numbers only, on an axis of counts or of integer values; else where the linear engine puts
    // them. Not for the date axis, which has an engine of its own.
    void SetWholeNumberAxis(int axis, bool wholeNumbers);
    // The title, right-aligned in grey in the screen font; a graph with a title has a plot to save and print.
    void SetPlotTitle(const QString& text);
    // Enables save and print exactly when there is a plot.
    void UpdateControls();
    // Draws what a plot built late (after ShowResults returned) now holds.
    void PlotReady();

    // Reads the source records' values of the properties (one or two codes) a few slices per turn of the event
    // loop, so that a million of them never hold the window, and then hands done a column of values per code, a
    // record's values only where each of them reads (ReadChartColumns). ClearPlot (and so the next BuildPlot)
    // abandons a read under way.
    void ReadSourceValues(const QVector<quint32>& codes,
                          const std::function<void(const QVector<QVector<double>>&)>& done);
    // Computes on a pool thread and hands the result to done on the window thread, unless the plot was cleared
    // or the widget went meanwhile; done gets null when the computation ran out of memory.
    template <class T>
    void ComputeInBackground(std::function<T()> work, std::function<void(const T*)> done);

    // The combos that choose the graph's properties, in their row; each starts on "Choose...", enabled with a
    // record set. Also clears the plot.
    void SetUpChoiceCombos(const QVector<CCmnComboBox*>& combos);
    // After the choices were rebuilt for new document settings.
    virtual void ChoicesRebuilt() {}

private:
    struct PendingRead;

    // The numeric properties of the record type's main listing that the records hold, after "Choose...".
    void RebuildChoices();
    void FillChoiceCombo(CCmnComboBox* combo) const;
    // The first choice of the code, else "Choose...".
    void SelectChoice(CCmnComboBox* combo, quint32 code) const;

    void ContinueRead();
    // High resolution, landscape, named after the title.
    void PreparePrinter(QPrinter* printer) const;
    void RenderTo(QPrinter* printer);
    QString SaveTo(const QString& fileName, const CmnSaveImageParams& params);

    QString itemWord;
    DocumentGeneralSettings documentSettings;
    QwtPlot* plot = nullptr;
    bool hasPlot = false;
    QVector<QwtPlotItem*> items;
    QList<QPair<quint32, QString>> choices;
    QVector<CCmnComboBox*> choiceCombos;
    QList<QWidget*> extraWidgets;
    CCmnPushButton* saveButton = nullptr;
    CmnPrintButtonSet printButtons;
    // Counts ClearPlot: what was started before belongs to an old plot.
    quint64 generation = 0;
    std::unique_ptr<PendingRead> pendingRead;
    int backgroundJobs = 0;
};

template <class T>
void CRecordsInspectorGraphPaneWidget::ComputeInBackground(std::function<T()> work,
                                                           std::function<void(const T*)> done)
{
    ++backgroundJobs;
    const QPointer<CRecordsInspectorGraphPaneWidget> self(this);
    const quint64 started = generation;
    // The result goes to the window thread through the application object, and reaches the widget only if it
    // still exists there.
    const std::function<void()> job = [self, started, work = std::move(work), done = std::move(done)]() {
        std::shared_ptr<T> result;
        try {
            result = std::make_shared<T>(work());
        } catch (const std::bad_alloc&) {
            result.reset();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, started, done, result]() {
                if (!self)
                    return;
                --self->backgroundJobs;
                if (self->generation == started)
                    done(result.get());
            },
            Qt::QueuedConnection);
    };
    // Without a thread the chart is computed here: late, but drawn.
    if (!CmnRunInBackground(job))
        job();
}
