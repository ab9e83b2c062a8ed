#pragma once

#include "RecordsInspectorPane.h"

#include "CmnPrintButtonSet.h"
#include "WorkTasks.h"

#include <QHash>
#include <QItemSelection>
#include <QMap>
#include <QVariant>

class CCmnComboBox;
class CCmnLabel;
class CCmnPushButton;
class CCmnSplitter;
class CRecordAssociatedRecordsSummaryModel;
class CRecordPropertyModelTableView;
class CRecordSetExtendedWorkResultsPropertyModel;
class CRecordSummaryModelTableView;
struct RecordSelection;

using CTaskParameters = QMap<QString, QVariant>;

// An inspector pane that lists the records one analysis associates with the source records: the summary
// model asks the record set for the analysis and lists its results, the details table below shows the chosen
// result's values, and "Tag Results" hands the results to the listing. Subclasses choose the task, the words
// and extra columns; the individuals of statistics records can be filtered by sex, living and parental status.
// Column widths and the splitter live among the hidden preferences under the settings prefix.
class CRecordsInspectorAssociatedRecordsPane : public CRecordsInspectorPane
{
    Q_OBJECT
public:
    CRecordsInspectorAssociatedRecordsPane(const QString& settingsPrefix, ERecordType recordType,
                                           const QSharedPointer<CRecordSet>& recordSet,
                                           const DocumentGeneralSettings& settings, QWidget* parent = nullptr);
    // Saves the view state, then withdraws the models' and views' requests before any widget goes.
    ~CRecordsInspectorAssociatedRecordsPane() override;

    void SetSourceRecords(const QString& caption, const QVector<qint32>& records, qint32 marker) override;
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings) override;
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;
    ERecordType ResultsRecordType() const override;
    QVector<qint32> ResultRecordIDs() const override;

    // Enables the filter combos; the living filter only when the relation listings show the living status.
    virtual void RefreshFilterCombos();
    // The columns of the summary (context 1) or details (context 4) of results of a kind.
    virtual void BuildResultColumns(int context, const CTaskParameters& parameters, ERecordType kind,
                                    QVector<quint32>& identity, QVector<quint32>& stored,
                                    QVector<quint32>& computed) const;
    virtual ETask TaskCode() const { return taskCode; }
    // The plural word for the results ("Litters").
    virtual QString ResultsKindName() const = 0;
    // The filters of the combos that exist ("SEXSELECT", "LIVINGSELECT", "PARENTALSTATUSSELECT").
    virtual CTaskParameters TaskParameters() const;
    // "<kind> of <source>".
    virtual QString ResultsCaption(const QString& kindName, const QString& sourceText) const;

    // The steps of the base columns after the view's codes: "Seen" for several sources, sex and living
    // columns by the filters (living only when the relation mask shows it), the offspring counts (set F1) for a
    // parental status filter.
    static void AppendFilterColumns(const RecordSelection& filters, int sourceCount, quint32 relationMask,
                                    const DocumentGeneralSettings& settings, bool hasLitters,
                                    QVector<quint32>& identity, QVector<quint32>& stored,
                                    QVector<quint32>& computed);
    // The offspring counts by the settings, then (set F1) the litter count when there are litters.
    static QVector<quint32> OffspringCountColumns(const DocumentGeneralSettings& settings, bool withLitterCount);

    // The pane's parts, for the inspector's export and for tests.
    CCmnLabel* CaptionLabel() const { return captionLabel; }
    CCmnLabel* DetailsCaptionLabel() const { return detailsCaptionLabel; }
    CCmnComboBox* SexFilterCombo() const { return sexCombo; }
    CCmnComboBox* LivingFilterCombo() const { return livingCombo; }
    CCmnComboBox* ParentalStatusFilterCombo() const { return parentalStatusCombo; }
    CCmnPushButton* TagResultsButton() const { return tagResultsButton; }
    CCmnPushButton* ExportResultsButton() const { return exportResultsButton; }
    CCmnPushButton* ExportDetailsButton() const { return exportDetailsButton; }
    const CmnPrintButtonSet& ResultsPrintButtons() const { return resultsPrint; }
    const CmnPrintButtonSet& DetailsPrintButtons() const { return detailsPrint; }
    CRecordAssociatedRecordsSummaryModel* SummaryModel() const { return summaryModel; }
    CRecordSummaryModelTableView* SummaryView() const { return summaryView; }
    CRecordSetExtendedWorkResultsPropertyModel* DetailsModel() const { return detailsModel; }
    CRecordPropertyModelTableView* DetailsView() const { return detailsView; }
    CCmnSplitter* Splitter() const { return splitter; }
    const QVector<qint32>& SourceRecords() const { return sourceRecords; }
    qint32 SelectedResult() const { return selectedResult; }

signals:
    void SignalResultSelectionChanged();

protected:
    // Builds the filter row (the given widgets first, then the filters of a task yielding individuals), the
    // results and details halves and the splitter. Subclasses set their task code first.
    void BuildAssociatedPaneUi(const QVector<QWidget*>& leadingFilterWidgets);
    void SetTaskCode(ETask task) { taskCode = task; }
    // Asks for the results of the current source, task and filters.
    void RequestResults();

public slots:
    void Slot_clicked_ExportResults(bool);
    void Slot_clicked_ExportProperties(bool);
    void Slot_triggered_PrintResults();
    void Slot_triggered_PrintPreviewResults();
    void Slot_triggered_PrintProperties();
    void Slot_triggered_PrintPreviewProperties();

private slots:
    void Slot_layoutChanged_SummaryModel();
    void Slot_LayoutChangeComplete_SummaryModel();
    void Slot_ResultsChanged_SummaryModel();
    void Slot_RowsReady_SummaryModel();
    void Slot_LayoutChangeComplete_PropertyModel();
    void Slot_sectionResized_SummaryView_HorizontalHeader(int nViewCol, int nOldSize, int nNewSize);
    void Slot_sectionResized_PropertyView_HorizontalHeader(int nViewCol, int nOldSize, int nNewSize);
    void Slot_selectionChanged_SummaryView(const QItemSelection& selected, const QItemSelection& deselected);
    void Slot_clicked_TagResults(bool checked);
    void Slot_activated_ComboBox_FilterSelect(int nIndex);

private:
    // Chooses the first result row, or none when there is no row, without treating it as the user's choice.
    void ChooseFirstResult();
    // The kind of records the task lists for the source type (RecordTypeNone when none).
    ERecordType ResultKind(ETask task) const;
    void UpdateCaption();
    void UpdateButtons();
    // The record of the summary view's first selected row; 0 when none.
    qint32 SelectedRowRecord() const;
    void SelectionToResult();
    void ShowResultDetails();
    void ReadViewState();
    void WriteViewState() const;
    bool HasResultRows() const;

    CCmnComboBox* sexCombo = nullptr;
    CCmnComboBox* livingCombo = nullptr;
    CCmnComboBox* parentalStatusCombo = nullptr;
    CCmnSplitter* splitter = nullptr;
    CCmnLabel* captionLabel = nullptr;
    CRecordAssociatedRecordsSummaryModel* summaryModel = nullptr;
    CRecordSummaryModelTableView* summaryView = nullptr;
    QHash<int, qint16> summaryWidths;
    CCmnLabel* detailsCaptionLabel = nullptr;
    CRecordSetExtendedWorkResultsPropertyModel* detailsModel = nullptr;
    CRecordPropertyModelTableView* detailsView = nullptr;
    QHash<int, qint16> detailsWidths;
    QVector<qint32> sourceRecords;
    qint32 markerRecord = 0;
    qint32 selectedResult = 0;
    // Raised while the pane itself changes the models: the selection slots then do nothing.
    int busy = 0;
    ETask taskCode = TaskNone;
    CCmnPushButton* tagResultsButton = nullptr;
    CCmnPushButton* exportResultsButton = nullptr;
    CmnPrintButtonSet resultsPrint;
    CCmnPushButton* exportDetailsButton = nullptr;
    CmnPrintButtonSet detailsPrint;
};

// The families an individual is a parent of.
class CRecordsInspectorIndividualFamiliesPane : public CRecordsInspectorAssociatedRecordsPane
{
    Q_OBJECT
public:
    CRecordsInspectorIndividualFamiliesPane(const QString& settingsPrefix, ERecordType recordType,
                                            const QSharedPointer<CRecordSet>& recordSet,
                                            const DocumentGeneralSettings& settings, QWidget* parent = nullptr);

    QString ResultsKindName() const override;
    void BuildResultColumns(int context, const CTaskParameters& parameters, ERecordType kind,
                            QVector<quint32>& identity, QVector<quint32>& stored,
                            QVector<quint32>& computed) const override;
};

// The litters of an individual (as a parent) or of a family.
class CRecordsInspectorLittersPane : public CRecordsInspectorAssociatedRecordsPane
{
    Q_OBJECT
public:
    CRecordsInspectorLittersPane(const QString& settingsPrefix, ERecordType recordType,
                                 const QSharedPointer<CRecordSet>& recordSet, const DocumentGeneralSettings& settings,
                                 QWidget* parent = nullptr);

    QString ResultsKindName() const override;
    void BuildResultColumns(int context, const CTaskParameters& parameters, ERecordType kind,
                            QVector<quint32>& identity, QVector<quint32>& stored,
                            QVector<quint32>& computed) const override;
};

class CRecordsInspectorIndividualLittersPane : public CRecordsInspectorLittersPane
{
    Q_OBJECT
public:
    using CRecordsInspectorLittersPane::CRecordsInspectorLittersPane;
};

class CRecordsInspectorFamilyLittersPane : public CRecordsInspectorLittersPane
{
    Q_OBJECT
public:
    using CRecordsInspectorLittersPane::CRecordsInspectorLittersPane;
};

// The individuals of a statistics record, filtered by sex, living and parental status.
class CRecordsInspectorIndividualsPane : public CRecordsInspectorAssociatedRecordsPane
{
    Q_OBJECT
public:
    CRecordsInspectorIndividualsPane(const QString& settingsPrefix, ERecordType recordType,
                                     const QSharedPointer<CRecordSet>& recordSet,
                                     const DocumentGeneralSettings& settings, QWidget* parent = nullptr);

    QString ResultsKindName() const override;
    // The source's name alone.
    QString ResultsCaption(const QString& kindName, const QString& sourceText) const override;
};
