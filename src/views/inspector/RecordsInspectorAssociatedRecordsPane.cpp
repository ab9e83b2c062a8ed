/*
 * Shows the records that a task finds for a set of source records: a table of results above, the
 * details of the selected result below, and for some tasks filters that narrow the request. New
 * sources or an activated filter lead to RequestResults, which gives the summary model its columns
 * and request; the model answers at once or later by signals, and the pane then chooses a result
 * and fills the details. selectedResult joins the two halves, and busy marks the times when the
 * pane itself changes the tables. Derived panes set their task code and then call
 * BuildAssociatedPaneUi.
 */
#include "RecordsInspectorAssociatedRecordsPane.h"

#include "RecordTableExport.h"

#include "RequestParameterCombos.h"
#include "OurDelegate.h"
#include "RecordAssociatedRecordsSummaryModel.h"
#include "RecordSetExtendedWorkResultsPropertyModel.h"
#include "RecordTableViews.h"
#include "ViewPropertyCodes.h"

#include "ColumnSetMasks.h"
#include "RelatedRecords.h"
#include "RecordSetWorkRequest.h"

#include "PropertyCodeNames.h"
#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "TerminologyCombos.h"

#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "CmnTextUtils.h"
#include "CmnViewStates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// Clears the code from all three lists, because which of them holds it depends on the columns
// collected before. A code that is absent changes nothing, and one that is there twice goes
// completely.
void RemoveCode(quint32 code, QVector<quint32>& identity, QVector<quint32>& stored, QVector<quint32>& computed)
{
    identity.removeAll(code);
    stored.removeAll(code);
    computed.removeAll(code);
}

// This key and the two below consist of the pane's prefix and a fixed ending. Panes with the same
// prefix share one saved state, and changing an ending would leave the state saved so far unread.
QString SummaryWidthsKey(const QString& prefix)
{
    return prefix + QStringLiteral("_summaryview_settings");
}

QString DetailsWidthsKey(const QString& prefix)
{
    return prefix + QStringLiteral("_propertyview_settings");
}

QString SplitterKey(const QString& prefix)
{
    return prefix + QStringLiteral("_splitterstate");
}

// A combo's value held within 0..2 (0 when there is no combo).
int ChoiceValue(const CCmnComboBox* combo)
{
    // A combo without a current item gives invalid data, which converts to 0. A stray value of 5
    // would be held at 2.
    return combo ? qBound(0, combo->currentData().toInt(), 2) : 0;
}

} // namespace

// Builds no widgets, because the filter row depends on the task code, which the derived
// constructors set in their own bodies. Until BuildAssociatedPaneUi has run, methods that can be
// called early return on the test of summaryModel.
CRecordsInspectorAssociatedRecordsPane::CRecordsInspectorAssociatedRecordsPane(
    const QString& settingsPrefix, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent)
    : CRecordsInspectorPane(settingsPrefix, recordType, recordSet, settings, parent)
{
}

CRecordsInspectorAssociatedRecordsPane::~CRecordsInspectorAssociatedRecordsPane()
{
    // A pane whose widgets were not built has neither widths to save nor models to detach.
    if (!summaryModel)
        return;
    // Saved before anything is taken apart, so that the widths and the splitter state are those
    // the user last saw.
    WriteViewState();
    const CCmnSignalsLock lock(this);
    // The hints and queued work go first, so that no completion is queued for a model or view that is going;
    // the models then say nothing more to this half-destroyed pane.
    summaryModel->SetRecordSet(QSharedPointer<CRecordSet>());
    detailsModel->SetRecordSet(QSharedPointer<CRecordSet>());
    summaryView->SetRecordSet(QSharedPointer<CRecordSet>());
    detailsView->SetRecordSet(QSharedPointer<CRecordSet>());
    // The models and views are children of this widget and are deleted by the base class
    // destructor, after the members of this class are gone. A signal sent then would reach a slot
    // that works on destroyed members.
    summaryModel->disconnect(this);
    detailsModel->disconnect(this);
    summaryView->selectionModel()->disconnect(this);
}

// Creates the models, views, buttons and filters, connects them and hands over the record set. It
// has to run after the task code is set, and the signals lock held throughout keeps the slots from
// acting on a half-built pane. The saved widths are read first, so that they are at hand when the
// first columns appear.
void CRecordsInspectorAssociatedRecordsPane::BuildAssociatedPaneUi(const QVector<QWidget*>& leadingFilterWidgets)
{
    const CCmnSignalsLock lock(this);
    ReadViewState();

    // Results half.
    auto* results = new QWidget(this);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    captionLabel = new CCmnLabel(results);
    summaryModel = new CRecordAssociatedRecordsSummaryModel(settingsPrefix, this);
    summaryView = new CRecordSummaryModelTableView(settingsPrefix + QStringLiteral("_summaryview"), results);
    summaryView->setObjectName(settingsPrefix + QStringLiteral("_summaryview"));
    summaryView->setModel(summaryModel);
    summaryView->setSortingEnabled(true);
    // Enabling sorting sorts by the header's initial indicator, descending: the results start in their order.
    summaryModel->SetSortKey(ResultNumberCode, Qt::AscendingOrder);
    summaryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectedRowRecord reads the first selected row and ignores others, which is right as long as
    // no more than one row can be selected.
    summaryView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(summaryModel, &QAbstractItemModel::layoutChanged, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_layoutChanged_SummaryModel);
    connect(summaryModel, &COurModel::SignalLayoutChangeComplete, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_LayoutChangeComplete_SummaryModel);
    connect(summaryModel, &CRecordGroupSummaryModel::SignalResultsChanged, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_ResultsChanged_SummaryModel);
    connect(summaryModel, &CRecordSummaryModel::SignalRowsReady, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_RowsReady_SummaryModel);
    connect(summaryView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_sectionResized_SummaryView_HorizontalHeader);
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Setting a model again later would leave the slot connected to the old selection model.
    connect(summaryView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_selectionChanged_SummaryView);
    tagResultsButton = new CCmnPushButton(tr("Tag Results"), results);
    connect(tagResultsButton, &QPushButton::clicked, this, &CRecordsInspectorAssociatedRecordsPane::Slot_clicked_TagResults);
    exportResultsButton = new CCmnPushButton(tr("Export Results"), results);
    exportResultsButton->setEnabled(false);
    connect(exportResultsButton, &QPushButton::clicked, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_clicked_ExportResults);
    auto* resultsButtons = new QHBoxLayout;
    resultsButtons->addWidget(tagResultsButton);
    resultsButtons->addWidget(exportResultsButton);
    // The slots are passed as SLOT() strings, which Qt matches by name at run time. Renaming a
    // print slot without changing its string still compiles, but the connection then fails.
    resultsButtons->addWidget(resultsPrint.Create(results, this, SLOT(Slot_triggered_PrintResults()),
                                                  SLOT(Slot_triggered_PrintPreviewResults())));
    resultsPrint.SetTexts(tr("Results"));
    resultsPrint.SetEnabled(false);
    resultsButtons->addStretch(1);
    tagResultsButton->setObjectName(settingsPrefix + QStringLiteral("_TagResults"));
    exportResultsButton->setObjectName(settingsPrefix + QStringLiteral("_ExportResults"));
    resultsPrint.button->setObjectName(settingsPrefix + QStringLiteral("_PrintResults"));
    resultsLayout->addWidget(captionLabel);
    resultsLayout->addWidget(summaryView, 1);
    resultsLayout->addLayout(resultsButtons);

    // Details half.
    auto* details = new QWidget(this);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsCaptionLabel = new CCmnLabel(details);
    detailsModel = new CRecordSetExtendedWorkResultsPropertyModel(this);
    detailsView = new CRecordPropertyModelTableView(settingsPrefix + QStringLiteral("_propertyview"), details);
    detailsView->setObjectName(settingsPrefix + QStringLiteral("_propertyview"));
    detailsView->setModel(detailsModel);
    connect(detailsModel, &COurModel::SignalLayoutChangeComplete, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_LayoutChangeComplete_PropertyModel);
    connect(detailsView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_sectionResized_PropertyView_HorizontalHeader);
    exportDetailsButton = new CCmnPushButton(tr("Export Details"), details);
    exportDetailsButton->setEnabled(false);
    connect(exportDetailsButton, &QPushButton::clicked, this,
            &CRecordsInspectorAssociatedRecordsPane::Slot_clicked_ExportProperties);
    auto* detailsButtons = new QHBoxLayout;
    detailsButtons->addWidget(exportDetailsButton);
    detailsButtons->addWidget(detailsPrint.Create(details, this, SLOT(Slot_triggered_PrintProperties()),
                                                  SLOT(Slot_triggered_PrintPreviewProperties())));
    detailsPrint.SetTexts(tr("Details"));
    detailsPrint.SetEnabled(false);
    detailsButtons->addStretch(1);
    exportDetailsButton->setObjectName(settingsPrefix + QStringLiteral("_ExportDetails"));
    detailsPrint.button->setObjectName(settingsPrefix + QStringLiteral("_PrintDetails"));
    detailsLayout->addWidget(detailsCaptionLabel);
    detailsLayout->addWidget(detailsView, 1);
    detailsLayout->addLayout(detailsButtons);

    // Filter rows: the subclass's widgets, then the filters of a task that lists individuals on a row of
    // their own.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : leadingFilterWidgets)
        row->addWidget(widget);
    if (taskCode != TaskNone && RoleCodeWorkClass(recordType, taskCode) == RecordTypeIndividual) {
        // When the subclass brought widgets, their row is closed and a fresh one begins for the
        // filters; otherwise the still empty row is used for them.
        if (row->count() > 0) {
            row->addStretch(1);
            layout->addLayout(row);
            row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
        }
        sexCombo = CreateTermFilterCombo({}, 0, this);
        livingCombo = CreateLivingStatusCombo({}, this);
        parentalStatusCombo = CreateOffspringStatusCombo({}, this);
        sexCombo->setObjectName(settingsPrefix + QStringLiteral("_ResultsSex"));
        livingCombo->setObjectName(settingsPrefix + QStringLiteral("_ResultsLiving"));
        parentalStatusCombo->setObjectName(settingsPrefix + QStringLiteral("_ResultsOffspring"));
        for (CCmnComboBox* combo : {sexCombo, livingCombo, parentalStatusCombo}) {
            // QComboBox sends activated for a choice by the user and not for an index set by code,
            // so RefreshFilterCombos can reset a combo without starting a request. It is also sent
            // when the same entry is chosen again, which repeats the request.
            connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                    &CRecordsInspectorAssociatedRecordsPane::Slot_activated_ComboBox_FilterSelect);
            row->addWidget(combo);
        }
    }
    if (row->count() > 0) {
        row->addStretch(1);
        layout->addLayout(row);
    } else {
        // A layout that was not added to another one has no parent to delete it.
        delete row;
    }

    splitter = new CCmnSplitter(Qt::Vertical, this);
    splitter->addWidget(results);
    splitter->addWidget(details);
    layout->addWidget(splitter, 1);
    // Restored after both halves are in place, since a splitter applies saved sizes to the widgets
    // it holds. A missing entry gives an empty byte array.
    if (const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings())
        CmnRestoreSplitterState(splitter, hidden->value(SplitterKey(settingsPrefix)).toByteArray());

    // Raised so that selection and layout signals set off by the hand-over are not read as a
    // choice by the user. It is a counter and not a flag, because raised stretches nest:
    // ChooseFirstResult can run inside the one in RequestResults, and the outer one must stay in
    // force afterwards.
    ++busy;
    summaryView->SetRecordSet(recordSet);
    detailsView->SetRecordSet(recordSet);
    summaryModel->SetRecordSet(recordSet);
    detailsModel->SetRecordSet(recordSet);
    --busy;
    UpdateButtons();
}

void CRecordsInspectorAssociatedRecordsPane::ReadViewState()
{
    const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (!hidden)
        return;
    // A block of another kind or version leaves the widths empty.
    CColumnWidths codeWidths;
    if (RestoreListingViewState(&codeWidths, hidden->value(SummaryWidthsKey(settingsPrefix)).toByteArray())) {
        // The saved block has unsigned property codes as keys, the member has int. WriteViewState
        // casts the other way, so the same code comes back.
        for (auto it = codeWidths.cbegin(); it != codeWidths.cend(); ++it)
            summaryWidths.insert(int(it.key()), it.value());
    }
    // The details widths are keyed by column number, the summary widths by property code. A width
    // in the summary therefore follows its property when the columns change, while one in the
    // details stays with its position.
    CViewShortHash columnWidths;
    if (LoadViewShortHash(&columnWidths, hidden->value(DetailsWidthsKey(settingsPrefix)).toByteArray()))
        detailsWidths = columnWidths;
}

void CRecordsInspectorAssociatedRecordsPane::WriteViewState() const
{
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    // Without a prefix the keys would be the bare endings, shared by all panes that have none, so
    // nothing is saved.
    if (!hidden || settingsPrefix.isEmpty())
        return;
    CColumnWidths codeWidths;
    for (auto it = summaryWidths.cbegin(); it != summaryWidths.cend(); ++it)
        codeWidths.insert(quint32(it.key()), it.value());
    hidden->insert(SummaryWidthsKey(settingsPrefix), WriteColumnWidths(codeWidths));
    hidden->insert(DetailsWidthsKey(settingsPrefix), SaveViewShortHash(detailsWidths));
    if (splitter)
        hidden->insert(SplitterKey(settingsPrefix), splitter->saveState());
}

// An empty list is passed on like any other instead of being skipped, so the request follows the
// sources down to none, and UpdateCaption then clears the caption.
void CRecordsInspectorAssociatedRecordsPane::SetSourceRecords(const QString&, const QVector<qint32>& records,
                                                              qint32 marker)
{
    sourceRecords = records;
    markerRecord = marker;
    RequestResults();
}

// The expected type follows from the type of the sources and the task together, and is known
// before any result exists. ResultsRecordType, in contrast, speaks of the rows now in the table.
ERecordType CRecordsInspectorAssociatedRecordsPane::ResultKind(ETask task) const
{
    return ERecordType(RoleCodeWorkClass(recordType, task));
}

// Sends task, filters and sources to the summary model, then brings caption, details and buttons
// in line with whatever the model holds on return. Results that come later go through
// Slot_ResultsChanged_SummaryModel, which does the same work again.
void CRecordsInspectorAssociatedRecordsPane::RequestResults()
{
    if (!summaryModel)
        return;
    // Forgets the result of the previous request before the model is touched.
    // Slot_RowsReady_SummaryModel chooses the first row just when this is 0, so a number left over
    // would keep it from choosing.
    selectedResult = 0;
    const ETask task = TaskCode();
    CRecordSetWorkRequest request;
    request.parameters = TaskParameters();
    request.recordIds = sourceRecords;
    QVector<quint32> identity, stored, computed;
    BuildResultColumns(ViewContextRelations, request.parameters, ResultKind(task), identity, stored, computed);
    ++busy;
    // The columns go in before the request, because the model may answer within SetRequest and the
    // table is then shown with the columns it has.
    summaryModel->SetColumnCodeLists(identity, stored, computed);
    summaryModel->SetRequest(task, recordType, request);
    --busy;
    CRecordModelTableView::RestoreColumnWidths(summaryView, summaryWidths);
    // Results answered at once were shown as they came (Slot_ResultsChanged_SummaryModel); held ones keep
    // their selection, dropped ones none.
    selectedResult = SelectedRowRecord();
    ShowResultDetails();
    UpdateCaption();
    emit SignalResultsChanged();
    UpdateButtons();
}

// Results can be present before their rows are built, so the result object alone does not count as
// something to show, export or print.
bool CRecordsInspectorAssociatedRecordsPane::HasResultRows() const
{
    return summaryModel && summaryModel->Results() && summaryModel->RecordCount() > 0;
}

ERecordType CRecordsInspectorAssociatedRecordsPane::ResultsRecordType() const
{
    return HasResultRows() ? summaryModel->RecordType() : RecordTypeNone;
}

QVector<qint32> CRecordsInspectorAssociatedRecordsPane::ResultRecordIDs() const
{
    return HasResultRows() ? summaryModel->RecordNumbers() : QVector<qint32>();
}

void CRecordsInspectorAssociatedRecordsPane::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    if (!summaryModel)
        return;
    // The casts give both views their common base class, as the braced list needs a single element
    // type.
    for (CRecordModelTableView* view : {static_cast<CRecordModelTableView*>(summaryView),
                                        static_cast<CRecordModelTableView*>(detailsView)}) {
        // The model is given the view's font on the next line, so the view must have the new font
        // by then.
        view->setFont(settings.preferences.ScreenFont());
        static_cast<COurModel*>(view->model())->ApplyPreferences(settings, view->font());
        view->Delegate()->ApplyPreferences(settings.preferences);
        // New preferences in a delegate are not a model change that the view would answer by
        // itself, so the repaint is asked for.
        view->viewport()->update();
    }
}

void CRecordsInspectorAssociatedRecordsPane::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    // The base class takes the settings first, because the columns further down are built from
    // documentGeneral.
    CRecordsInspectorPane::ApplyDocumentSettings(settings);
    if (!summaryModel)
        return;
    RefreshFilterCombos();
    const ETask task = TaskCode();
    if (task == TaskNone) {
        RequestResults();
        return;
    }
    QVector<quint32> identity, stored, computed;
    BuildResultColumns(ViewContextRelations, TaskParameters(), ResultKind(task), identity, stored, computed);
    // Here the summary model gets no new request: its columns, order and rows are renewed in
    // place. The raised busy keeps the layout signals on the way from changing the selected
    // result, and the details are rebuilt once at the end.
    ++busy;
    summaryModel->SetColumnCodeLists(identity, stored, computed);
    summaryModel->ApplyColumnCodeLists();
    summaryModel->Reorder();
    summaryModel->InvalidateRows();
    summaryModel->Refresh();
    --busy;
    CRecordModelTableView::RestoreColumnWidths(summaryView, summaryWidths);
    ShowResultDetails();
}

// Enables the filters that exist in this pane. The living filter depends on whether the relations
// column set includes the living status, and the signals lock keeps its reset from having further
// effects.
void CRecordsInspectorAssociatedRecordsPane::RefreshFilterCombos()
{
    const CCmnSignalsLock lock(this);
    if (sexCombo)
        sexCombo->setEnabled(true);
    if (livingCombo) {
        const bool shown = recordSet && (ColumnSetMask(*recordSet, ColumnSetRelations) & DocumentRoleLivingStatus);
        // Goes back to the first entry when the filter is about to be disabled, so that a choice
        // the user can no longer change does not stay in force.
        if (!shown)
            SetComboIndexIfValid(livingCombo, 0);
        livingCombo->setEnabled(shown);
    }
    if (parentalStatusCombo)
        parentalStatusCombo->setEnabled(true);
}

// A filter without a combo is left out of the parameters, not sent as 0. The same set goes into
// the request and into the choice of columns, which keeps the columns in step with the filters.
CTaskParameters CRecordsInspectorAssociatedRecordsPane::TaskParameters() const
{
    CTaskParameters parameters;
    if (sexCombo)
        parameters.insert(QStringLiteral("SEXSELECT"), TermFilterComboValue(sexCombo));
    if (livingCombo)
        parameters.insert(QStringLiteral("LIVINGSELECT"), ChoiceValue(livingCombo));
    if (parentalStatusCombo)
        parameters.insert(QStringLiteral("PARENTALSTATUSSELECT"), ChoiceValue(parentalStatusCombo));
    return parameters;
}

QString CRecordsInspectorAssociatedRecordsPane::ResultsCaption(const QString& kindName,
                                                               const QString& sourceText) const
{
    return tr("%1 of %2").arg(kindName, sourceText);
}

// Fills the three lists afresh. Overrides must call this version first and append afterwards,
// because it clears the lists. Without a record set it leaves them empty.
void CRecordsInspectorAssociatedRecordsPane::BuildResultColumns(int context, const CTaskParameters& parameters,
                                                                ERecordType kind, QVector<quint32>& identity,
                                                                QVector<quint32>& stored,
                                                                QVector<quint32>& computed) const
{
    identity.clear();
    stored.clear();
    computed.clear();
    if (!recordSet)
        return;
    CollectViewPropertyCodes(*recordSet, documentGeneral, kind, context, identity, stored, computed);
    AppendFilterColumns(ReadRecordSelectParameters(parameters), sourceRecords.size(),
                        ColumnSetMask(*recordSet, ColumnSetRelations), documentGeneral, recordSet->HasLitters(),
                        identity, stored, computed);
}

// Gives one code, or four when the settings ask for counts by sex, and one more for the litters:
// five codes at most.
QVector<quint32> CRecordsInspectorAssociatedRecordsPane::OffspringCountColumns(const DocumentGeneralSettings& settings,
                                                                               bool withLitterCount)
{
    QVector<quint32> codes{OffspringCountCode};
    if (settings.OffspringGenderSpecificMetrics)
        codes << MaleOffspringCountCode << FemaleOffspringCountCode << UnknownSexOffspringCountCode;
    if (withLitterCount)
        codes << LitterCountCode;
    return codes;
}

// Adjusts the collected columns to the filters: a column is worth its place while its value can
// differ between rows. With one sex chosen, for example, the sex column would repeat the same
// entry in every row and is removed.
void CRecordsInspectorAssociatedRecordsPane::AppendFilterColumns(const RecordSelection& filters, int sourceCount,
                                                                 quint32 relationMask,
                                                                 const DocumentGeneralSettings& settings,
                                                                 bool hasLitters, QVector<quint32>& identity,
                                                                 QVector<quint32>& stored,
                                                                 QVector<quint32>& computed)
{
    // One source record leaves this column out, two or more bring it in.
    if (sourceCount >= 2)
        stored << ResultTimesSeenCode;
    if (filters.sex == 0)
        stored << PropertyCodeSex;
    else
        RemoveCode(PropertyCodeSex, identity, stored, computed);
    if (relationMask & DocumentRoleLivingStatus) {
        // With 0 the living column is added and the date of death removed; with 1 both go; with 2
        // the living column goes and the date of death is added. If the column set has no living
        // status, both stay as collected.
        switch (filters.living) {
        case 0:
            stored << PropertyCodeLiving;
            RemoveCode(PropertyCodeDateOfDeath, identity, stored, computed);
            break;
        case 1:
            RemoveCode(PropertyCodeLiving, identity, stored, computed);
            RemoveCode(PropertyCodeDateOfDeath, identity, stored, computed);
            break;
        case 2:
            RemoveCode(PropertyCodeLiving, identity, stored, computed);
            stored << PropertyCodeDateOfDeath;
            break;
        default: break;
        }
    }
    // Added for the filter value 1, the choice with offspring. For the value 2, without offspring,
    // the counts would tell nothing.
    if (filters.parentalStatus == 1)
        stored << OffspringCountColumns(settings, hasLitters);
}

// Composes the caption from the kind of the results, the sources and the number found. It is blank
// when there are no sources, no record set or no name for the kind.
void CRecordsInspectorAssociatedRecordsPane::UpdateCaption()
{
    if (sourceRecords.isEmpty() || !recordSet) {
        captionLabel->clear();
        return;
    }
    const QString kindName = ResultsKindName();
    if (kindName.isEmpty()) {
        captionLabel->clear();
        return;
    }
    // A single source is shown by its own text, several by their number and the type name in lower
    // case.
    const QString sourceText = sourceRecords.size() == 1
        ? RecordDisplayText(*recordSet, recordType, sourceRecords.first())
        : CmnCountText(sourceRecords.size(), RecordTypeName(recordType, false).toLower(),
                       RecordTypeName(recordType, true).toLower());
    QString caption = ResultsCaption(kindName, sourceText);
    // While results are awaited or rows are being built the count is not final, so dots take its
    // place. Slot_RowsReady_SummaryModel calls this method again once the rows are there.
    if (summaryModel->AwaitsResults() || summaryModel->IsBuildingRows())
        caption += QStringLiteral("...");
    else
        caption += tr(": %1 found").arg(CmnFormatIntGrouped(summaryModel->RecordCount()));
    captionLabel->setText(caption);
}

// Covers the buttons of the results half. Those of the details half follow the rows of the details
// model and are set in ShowResultDetails.
void CRecordsInspectorAssociatedRecordsPane::UpdateButtons()
{
    tagResultsButton->setEnabled(HasResultRows() && ResultsRecordType() != RecordTypeNone);
    exportResultsButton->setEnabled(HasResultRows());
    resultsPrint.SetEnabled(HasResultRows());
}

// Null for the rows means that no subset of rows is given. The export has a settings key of its
// own, so its chosen columns are remembered apart from those for printing.
void CRecordsInspectorAssociatedRecordsPane::Slot_clicked_ExportResults(bool)
{
    ExportModelTableWithColumns(summaryModel, window(), tr("Export Results"), nullptr,
                                SettingsPrefix() + QStringLiteral("_exportcols"));
}

void CRecordsInspectorAssociatedRecordsPane::Slot_clicked_ExportProperties(bool)
{
    ExportModelTable(detailsModel, window(), tr("Export Details"), false, nullptr);
}

void CRecordsInspectorAssociatedRecordsPane::Slot_triggered_PrintResults()
{
    PrintModelTableWithColumns(summaryModel, window(), tr("Print Results"), nullptr, false, tr("Results"),
                               SettingsPrefix() + QStringLiteral("_printcols"));
}

// Uses the same key as direct printing, so columns chosen for the preview are offered again when
// printing, and the other way round.
void CRecordsInspectorAssociatedRecordsPane::Slot_triggered_PrintPreviewResults()
{
    PrintModelTableWithColumns(summaryModel, window(), tr("Print Results"), nullptr, true, tr("Results"),
                               SettingsPrefix() + QStringLiteral("_printcols"));
}

// The details are printed without a column dialog; a question appears if there are very many rows.
void CRecordsInspectorAssociatedRecordsPane::Slot_triggered_PrintProperties()
{
    PrintModelTableAfterQuestion(detailsModel, window(), tr("Print Details"), false, tr("Details"));
}

void CRecordsInspectorAssociatedRecordsPane::Slot_triggered_PrintPreviewProperties()
{
    PrintModelTableAfterQuestion(detailsModel, window(), tr("Print Details"), true, tr("Details"));
}

// Handles results both when they arrive within SetRequest and when they come later. It does not
// test busy, because RequestResults has it raised during an immediate answer. The result is chosen
// before the details, which are built from selectedResult, and listeners are told after both, so
// they find the two halves in agreement.
void CRecordsInspectorAssociatedRecordsPane::Slot_ResultsChanged_SummaryModel()
{
    if (SignalsLocked())
        return;
    CRecordModelTableView::RestoreColumnWidths(summaryView, summaryWidths);
    UpdateCaption();
    ChooseFirstResult();
    ShowResultDetails();
    emit SignalResultsChanged();
    emit SignalResultSelectionChanged();
    UpdateButtons();
}

// The rows of many results are built after the results came, apart from the events that brought them.
void CRecordsInspectorAssociatedRecordsPane::Slot_RowsReady_SummaryModel()
{
    if (SignalsLocked() || !recordSet)
        return;
    UpdateCaption();
    // Chooses a row just when none is chosen yet, so that a selection made while the rows were
    // being built is kept.
    if (selectedResult == 0 && summaryModel->RecordCount() > 0) {
        ChooseFirstResult();
        ShowResultDetails();
        emit SignalResultSelectionChanged();
    }
    UpdateButtons();
}

// Sets selectedResult itself and raises busy around selectRow, so the selection signal is ignored
// and the caller can update the details once. With no rows the result becomes 0, which stands for
// none.
void CRecordsInspectorAssociatedRecordsPane::ChooseFirstResult()
{
    selectedResult = summaryModel->RecordCount() > 0 ? summaryModel->RecordNumberAt(0) : 0;
    if (selectedResult != 0) {
        ++busy;
        summaryView->selectRow(0);
        --busy;
    }
}

void CRecordsInspectorAssociatedRecordsPane::Slot_selectionChanged_SummaryView(const QItemSelection&,
                                                                               const QItemSelection&)
{
    // The signal comes for selections by code as well as by the user; busy tells them apart.
    if (!SignalsLocked() && recordSet && busy == 0)
        SelectionToResult();
}

// A layout change can drop the selected row without a click, so the selection is read again. This
// waits until the model's counter of layout changes is at 0 and the pane is not itself changing
// the tables.
void CRecordsInspectorAssociatedRecordsPane::Slot_layoutChanged_SummaryModel()
{
    if (recordSet && summaryModel->LayoutChangeCounter() == 0 && busy == 0)
        SelectionToResult();
}

// Returns 0 when nothing is selected. selectedRows lists a row when all its columns are selected,
// which the view's selection by whole rows provides.
qint32 CRecordsInspectorAssociatedRecordsPane::SelectedRowRecord() const
{
    const QModelIndexList rows = summaryView->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : summaryModel->RecordNumberAt(rows.first().row());
}

void CRecordsInspectorAssociatedRecordsPane::SelectionToResult()
{
    const qint32 record = SelectedRowRecord();
    // Compares record numbers and not rows: when sorting moves the selected record from row 3 to
    // row 10, the details stay valid and no signal is sent.
    if (record == selectedResult)
        return;
    // Kept up to date even while signals are locked; just the details and the signal are held back
    // then.
    selectedResult = record;
    if (SignalsLocked())
        return;
    ShowResultDetails();
    emit SignalResultSelectionChanged();
}

void CRecordsInspectorAssociatedRecordsPane::ShowResultDetails()
{
    if (SignalsLocked())
        return;
    // The number is read from the table's result number column, because the row does not tell it:
    // once sorted by another column, the first row may hold result 7. It stays 0 when the record
    // or the column is not in the table.
    int resultNumber = 0;
    const int row = selectedResult != 0 ? summaryModel->RowOfRecord(selectedResult) : -1;
    const int column = summaryModel->ColumnOfProperty(ResultNumberCode);
    if (row >= 0 && column >= 0)
        resultNumber = summaryModel->data(summaryModel->index(row, column), Qt::DisplayRole).toInt();
    if (summaryModel->Results() && selectedResult != 0)
        detailsCaptionLabel->setText(tr("Result #%1:").arg(resultNumber));
    else
        detailsCaptionLabel->clear();
    // "Result#", then the columns of the results and the properties of the chosen record.
    QVector<quint32> codes;
    if (HasResultRows()) {
        QVector<quint32> identity, stored, computed;
        // Goes through the virtual method, so columns added by a derived pane appear here too. The
        // context is that of details, so the collected properties can differ from those of the
        // table above.
        BuildResultColumns(ViewContextDetails, TaskParameters(), ResultsRecordType(), identity, stored, computed);
        codes = QVector<quint32>{ResultNumberCode} + identity + stored + computed;
    }
    ++busy;
    // Without rows the record is passed as 0 and the codes are empty, whatever selectedResult
    // holds.
    detailsModel->SetResults(summaryModel->Results(), summaryModel->Task(), HasResultRows() ? selectedResult : 0,
                             codes);
    --busy;
    CRecordModelTableView::RestoreColumnWidthsByIndex(detailsView, detailsWidths);
    // Read after SetResults, since the buttons depend on the rows the details model has now.
    const bool rows = detailsModel->rowCount() > 0;
    exportDetailsButton->setEnabled(rows);
    detailsPrint.SetEnabled(rows);
}

// A finished layout change may have brought other columns, so the remembered widths are applied
// again by property code.
void CRecordsInspectorAssociatedRecordsPane::Slot_LayoutChangeComplete_SummaryModel()
{
    if (recordSet)
        CRecordModelTableView::RestoreColumnWidths(summaryView, summaryWidths);
}

void CRecordsInspectorAssociatedRecordsPane::Slot_LayoutChangeComplete_PropertyModel()
{
    if (recordSet)
        CRecordModelTableView::RestoreColumnWidthsByIndex(detailsView, detailsWidths);
}

void CRecordsInspectorAssociatedRecordsPane::Slot_sectionResized_SummaryView_HorizontalHeader(int nViewCol, int,
                                                                                              int nNewSize)
{
    // Widths are kept as 16-bit numbers, so they are held within 0 to 32767 before the cast; 40000
    // would otherwise turn into -25536. A column with the code 0 has no key to be remembered under
    // and is passed over.
    const quint32 code = summaryModel->ColumnPropertyCode(nViewCol);
    if (code != 0)
        summaryWidths.insert(int(code), qint16(qBound(0, nNewSize, 0x7FFF)));
}

void CRecordsInspectorAssociatedRecordsPane::Slot_sectionResized_PropertyView_HorizontalHeader(int nViewCol, int,
                                                                                               int nNewSize)
{
    // Held within the same 16-bit limits, but keyed by position, as RestoreColumnWidthsByIndex
    // expects.
    detailsWidths.insert(nViewCol, qint16(qBound(0, nNewSize, 0x7FFF)));
}

// The pane tags nothing itself; a listener can fetch the records through ResultRecordIDs and their
// type through ResultsRecordType.
void CRecordsInspectorAssociatedRecordsPane::Slot_clicked_TagResults(bool)
{
    emit SignalTagResults();
}

void CRecordsInspectorAssociatedRecordsPane::Slot_activated_ComboBox_FilterSelect(int)
{
    // A filter changes both the records found and the columns shown, so the whole request is sent
    // anew.
    if (!SignalsLocked())
        RequestResults();
}

// The families pane.

CRecordsInspectorIndividualFamiliesPane::CRecordsInspectorIndividualFamiliesPane(
    const QString& settingsPrefix, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent)
    : CRecordsInspectorAssociatedRecordsPane(settingsPrefix, recordType, recordSet, settings, parent)
{
    // The task code comes first, because BuildAssociatedPaneUi decides by it whether to create the
    // filters. Building in this constructor and not in the base one also lets virtual calls made
    // on the way reach the overrides of this class.
    SetTaskCode(TaskFamilies);
    BuildAssociatedPaneUi({});
}

QString CRecordsInspectorIndividualFamiliesPane::ResultsKindName() const
{
    return RecordTypeName(RecordTypeFamily, true);
}

void CRecordsInspectorIndividualFamiliesPane::BuildResultColumns(int context, const CTaskParameters& parameters,
                                                                 ERecordType kind, QVector<quint32>& identity,
                                                                 QVector<quint32>& stored,
                                                                 QVector<quint32>& computed) const
{
    CRecordsInspectorAssociatedRecordsPane::BuildResultColumns(context, parameters, kind, identity, stored, computed);
    // Appended after the base version, which would have cleared the codes. This line runs without
    // a record set too, hence the test before HasLitters.
    stored << OffspringCountColumns(documentGeneral, recordSet && recordSet->HasLitters());
}

// The litters panes.

CRecordsInspectorLittersPane::CRecordsInspectorLittersPane(const QString& settingsPrefix, ERecordType recordType,
                                                           const QSharedPointer<CRecordSet>& recordSet,
                                                           const DocumentGeneralSettings& settings, QWidget* parent)
    : CRecordsInspectorAssociatedRecordsPane(settingsPrefix, recordType, recordSet, settings, parent)
{
    SetTaskCode(TaskLitters);
    BuildAssociatedPaneUi({});
}

QString CRecordsInspectorLittersPane::ResultsKindName() const
{
    return RecordTypeName(RecordTypeLitter, true);
}

void CRecordsInspectorLittersPane::BuildResultColumns(int context, const CTaskParameters& parameters,
                                                      ERecordType kind, QVector<quint32>& identity,
                                                      QVector<quint32>& stored, QVector<quint32>& computed) const
{
    CRecordsInspectorAssociatedRecordsPane::BuildResultColumns(context, parameters, kind, identity, stored, computed);
    // The litter count is left out, since a row here is itself a litter.
    stored << OffspringCountColumns(documentGeneral, false);
}

// The individuals of a statistics record.

CRecordsInspectorIndividualsPane::CRecordsInspectorIndividualsPane(const QString& settingsPrefix,
                                                                   ERecordType recordType,
                                                                   const QSharedPointer<CRecordSet>& recordSet,
                                                                   const DocumentGeneralSettings& settings,
                                                                   QWidget* parent)
    : CRecordsInspectorAssociatedRecordsPane(settingsPrefix, recordType, recordSet, settings, parent)
{
    SetTaskCode(TaskStatsRecordIndividuals);
    BuildAssociatedPaneUi({});
    // Sets the enabled state of the filters right away, without waiting for the next change of the
    // document settings. Filters that were not built are passed over.
    RefreshFilterCombos();
}

QString CRecordsInspectorIndividualsPane::ResultsKindName() const
{
    return RecordTypeName(RecordTypeIndividual, true);
}

// Leaves out the kind of the results. UpdateCaption still appends the count, so a source text of
// "S" with 12 results gives "S: 12 found".
QString CRecordsInspectorIndividualsPane::ResultsCaption(const QString&, const QString& sourceText) const
{
    return sourceText;
}
