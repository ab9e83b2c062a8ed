#include "MainWindow.h"

#include "MainWindowPanes.h"
#include "PedigreeImport.h"
#include "SimulationEngine.h"
#include "SimulationSettingsDialog.h"

#include "RecordAnalyses.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWaitWorkCompleteDialog.h"
#include "RecordSetWorkEngine.h"
#include "RecordSetWorkQueue.h"
#include "RecordsInspectorPane.h"
#include "RecordsInspectorWidget.h"
#include "ColumnSetMasks.h"
#include "StatsRecords.h"
#include "ViewPropertyCodes.h"
#include "WorkProgressPacer.h"
#include "WorkTasks.h"

#include "CmnAccelerators.h"
#include "CmnAppInfo.h"
#include "CmnBusyCursor.h"
#include "CmnControls.h"
#include "CmnDateCombos.h"
#include "CmnFileUtils.h"
#include "CmnInbuiltSampleSelectDialog.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"
#include "CmnSettingsGroup.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnTextUtils.h"
#include "DocumentFile.h"
#include "PropertyCodes.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>

#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace {

// What a closed or replaced document leaves to free, nothing but its ending threads using it, in the order it is
// freed: the engine, which joins its threads, refers to the record set and was lent the buffer, then the record
// set (whoever lets go last frees it), then the buffer.
struct ReleasedDocument
{
    CRecordSetWorkBuffer buffer;
    QSharedPointer<CRecordSet> recordSet;
    std::unique_ptr<CRecordSetWorkEngine> engine;
};

const QString kSampleFolder = QStringLiteral(":/inbuiltsample");
// The help page of the main window, which keys the What's-This texts of its controls.
const QString kWhatsThisPage = QStringLiteral("CMainWindow.html");

// The tabs in their order.
constexpr ERecordType kTabRecordTypes[] = {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats};

constexpr int kStatusIntervalMs = 250;
// How long the status bar tells that a refused operation must wait.
constexpr int kBusyNoticeMs = 4000;
constexpr int kSimulationProgressDelayMs = 500;
// Statistics rebuilds of larger herds show their progress at once.
constexpr int kImmediateStatsProgress = 10000;

// Runs a document read or write under the modal progress dialog with phase numbering.
template <typename Operation>
QString RunDocumentOperation(const QString& title, Operation operation)
{
    CCmnBusyCursorGuard busy;
    CCmnProgressDialog dialog;
    dialog.InitModal(title);
    dialog.EnablePhaseNumbering();
    CDocumentProgressDialog progress(&dialog);
    return operation(&progress);
}

} // namespace

CMainWindow::CMainWindow()
{
    setWindowIcon(QIcon(CmnGetAppInfo()->iconPath));
    RegisterWorkMetaTypes();
    RegisterRecordAnalyses();
    CreatePanes();
    LoadWindowSettings();
    documentSettings = defaultDocumentSettings;
    ApplyPreferencesToPanes();
    CreateActions();

    toolBar = addToolBar(tr("Toolbar"));
    toolBar->setObjectName(QStringLiteral("Toolbar"));
    toolBar->setMovable(false);
    toolBar->addAction(OpenAction());
    toolBar->addAction(SaveAction());
    toolBar->addAction(simulateAction);
    ViewMenu()->addAction(toolBar->toggleViewAction());

    progressBar = new CCmnProgressBar(this);
    progressBar->setObjectName(QStringLiteral("WorkProgress"));
    progressBar->setTextVisible(false);
    progressBar->setMaximumWidth(200);
    progressBar->hide();
    statusBar()->addPermanentWidget(progressBar);

    RestoreWindowState();
    CreateMessagesDock();
    BuildHelpMenu();
    statusBar()->showMessage(tr("Ready"));
    statusTimer.start(kStatusIntervalMs, this);
    SetRecordSet(QSharedPointer<CRecordSet>(), nullptr, true, true);
    SetDocumentFile(QString());
    UpdateDocumentActions();
    AssignMenuAccelerators(menuBar());
}

CMainWindow::~CMainWindow()
{
    statusTimer.stop();
    // Stops and joins the work threads before the panes go; the records and the buffer are freed before the
    // window is.
    SetRecordSet(QSharedPointer<CRecordSet>(), nullptr, true, true);
    releaseThreads.JoinAll();
}

void CMainWindow::CreatePanes()
{
    tabWidget = new CCmnTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("RecordTabs"));
    for (ERecordType type : kTabRecordTypes) {
        QVector<QWidget*> extraWidgets;
        if (type == RecordTypeStats) {
            statsDateGroupingCombo = CreateCmnDateGroupingCombo(QList<int>(), true, nullptr);
            statsDateGroupingCombo->setObjectName(QStringLiteral("StatsDateGrouping"));
            statsTaggedOnlyBox = new CCmnCheckBox(tr("Tagged only"));
            statsTaggedOnlyBox->setObjectName(QStringLiteral("StatsTaggedOnly"));
            connect(statsDateGroupingCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &CMainWindow::Slot_currentIndexChanged_StatsDateGrouping);
            connect(statsTaggedOnlyBox, &QCheckBox::stateChanged, this,
                    &CMainWindow::Slot_stateChanged_CheckBox_StatsTaggedOnly);
            extraWidgets = {statsDateGroupingCombo, statsTaggedOnlyBox};
        }
        auto* pane = new CMainWindowRecordListingPane(type, extraWidgets, tabWidget);
        panes.append(pane);
        tabWidget->addTab(pane, pane->PaneName());
        connect(pane, &CMainWindowRecordTypePane::SignalSelectionChanged, this,
                &CMainWindow::Slot_SelectionChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalMarkerChanged, this,
                &CMainWindow::Slot_MarkerChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalTaggedIDsChanged, this,
                &CMainWindow::Slot_TaggedIDsChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalOrderedTaggedIDsChanged, this,
                &CMainWindow::Slot_OrderedTaggedIDsChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalOrderedIDsChanged, this,
                &CMainWindow::Slot_OrderedIDsChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalFindStateChanged, this,
                &CMainWindow::Slot_FindStateChanged_MainWindowRecordTypePane);
        connect(pane, &CMainWindowRecordTypePane::SignalTagResults, this,
                &CMainWindow::Slot_TagResults_MainWindowRecordTypePane);
        connect(pane->Inspector(), &CRecordsInspectorWidget::SignalPaneBuilt, this,
                &CMainWindow::Slot_PaneBuilt_RecordsInspector);
    }
    setCentralWidget(tabWidget);
    connect(tabWidget, &QTabWidget::currentChanged, this, &CMainWindow::Slot_currentChanged_TabWidget_Main);
}

void CMainWindow::CreateActions()
{
    CreateOpenAction(tr("&Open..."), tr("Open a pedigree file or import a text/CSV file"), tr("Open File"),
                     QString());
    examplesAction = new QAction(tr("Examples..."), this);
    examplesAction->setStatusTip(tr("Load various example (inbuilt) pedigrees"));
    connect(examplesAction, &QAction::triggered, this, &CMainWindow::Action_App_ImportInternalFile_Triggered);
    AddFileAction(examplesAction, tr("Open a sample (inbuilt) pedigree file"));
    simulateAction = new QAction(tr("Simulate Pedigree..."), this);
    simulateAction->setStatusTip(tr("Simulate a pedigree"));
    connect(simulateAction, &QAction::triggered, this, &CMainWindow::Action_App_Simulate_Triggered);
    AddFileAction(simulateAction, tr("Create a pedigree file simulation"));
    CreateCloseAction(tr("Close..."), tr("Close document"));
    CreateSaveActions(tr("Save..."), tr("Save pedigree file"), tr("Save As..."), tr("Save pedigree as a new file"),
                      tr("Save As File"), QString());
    preferencesAction = new QAction(tr("Preferences..."), this);
    preferencesAction->setStatusTip(tr("View/modify preferences"));
    preferencesAction->setShortcut(QKeySequence::Preferences);
    connect(preferencesAction, &QAction::triggered, this, &CMainWindow::Action_App_Preferences_Triggered);
    AddFileAction(preferencesAction, QString());
    documentSettingsAction = new QAction(tr("Document Settings..."), this);
    documentSettingsAction->setStatusTip(tr("View/modify document settings"));
    connect(documentSettingsAction, &QAction::triggered, this, &CMainWindow::Action_App_DocumentSettings_Triggered);
    AddFileAction(documentSettingsAction, QString());
    FinishFileMenu();

    struct SRecordActionSpec
    {
        const char* text;
        const char* tip;
        QKeySequence key;
        void (CMainWindow::*slot)();
    };
    const SRecordActionSpec specs[ActionCount] = {
        {QT_TR_NOOP("Tag Selected Record"), QT_TR_NOOP("Tags the selected record"), QKeySequence(tr("CTRL+T")),
         &CMainWindow::Action_App_TagSelection_Triggered},
        {QT_TR_NOOP("Untag Selected Record"), QT_TR_NOOP("Untags the selected record"), QKeySequence(tr("CTRL+U")),
         &CMainWindow::Action_App_UntagSelection_Triggered},
        {QT_TR_NOOP("Tag All Listed Records"), QT_TR_NOOP("Tags all the records shown in the main list"),
         QKeySequence(), &CMainWindow::Action_App_TagAll_Triggered},
        {QT_TR_NOOP("Untag All Listed Records"), QT_TR_NOOP("Untags all the records shown in the main list"),
         QKeySequence(), &CMainWindow::Action_App_UntagAll_Triggered},
        {QT_TR_NOOP("Tag From Selection To Marker"),
         QT_TR_NOOP("Tags all records between the selected record and the marked record"),
         QKeySequence(tr("CTRL+SHIFT+T")), &CMainWindow::Action_App_TagSelectionToMarker_Triggered},
        {QT_TR_NOOP("Untag From Selection To Marker"),
         QT_TR_NOOP("Untags all records between the selected record and the marked record"),
         QKeySequence(tr("CTRL+SHIFT+U")), &CMainWindow::Action_App_UntagSelectionToMarker_Triggered},
        {QT_TR_NOOP("Set Marker"), QT_TR_NOOP("Sets the selected record as the marked record"),
         QKeySequence(tr("CTRL+M")), &CMainWindow::Action_App_SetMarker_Triggered},
        {QT_TR_NOOP("Remove Marker"), QT_TR_NOOP("Removes the record marker"), QKeySequence(),
         &CMainWindow::Action_App_RemoveMarker_Triggered},
        {QT_TR_NOOP("Find"), QT_TR_NOOP("Search for matching record"), QKeySequence(QKeySequence::Find),
         &CMainWindow::Action_App_Find_Triggered},
        {QT_TR_NOOP("Find Next"), QT_TR_NOOP("Select the next matching record"), QKeySequence(QKeySequence::FindNext),
         &CMainWindow::Action_App_FindNext_Triggered},
    };
    for (int i = 0; i < ActionCount; ++i) {
        auto* action = new QAction(tr(specs[i].text), this);
        action->setStatusTip(tr(specs[i].tip));
        action->setShortcut(specs[i].key);
        connect(action, &QAction::triggered, this, specs[i].slot);
        recordActions[i] = action;
    }

    recordMenu = menuBar()->addMenu(tr("Record"));
    const ERecordAction order[] = {ActionFind,      ActionFindNext,     ActionCount,         ActionTagSelection,
                                   ActionUntagSelection, ActionCount, ActionSetMarker, ActionRemoveMarker,
                                   ActionTagToMarker, ActionUntagToMarker, ActionCount, ActionTagAll,
                                   ActionUntagAll};
    for (ERecordAction action : order) {
        if (action == ActionCount)
            recordMenu->addSeparator();
        else
            recordMenu->addAction(recordActions[action]);
    }

    sidePaneAction = new QAction(tr("Side Pane"), this);
    sidePaneAction->setStatusTip(tr("Hides or shows the side pane"));
    sidePaneAction->setCheckable(true);
    sidePaneAction->setEnabled(false);
    connect(sidePaneAction, &QAction::triggered, this, &CMainWindow::Action_App_ToggleSidePane_Triggered);
    ViewMenu()->addAction(sidePaneAction);
}

void CMainWindow::ExchangeMainWindowSettings(bool save)
{
    const CCmnSettingsGroup root(save);
    ExchangePreferenceSettings(&preferences, root.Child(PreferenceSettingsGroupName()),
                               PreferenceAndHighlightSettings());
    ExchangeDefaultDocumentSettings(&defaultDocumentSettings, root.Child(QStringLiteral("defaultdocumentsettings")),
                                    DocumentSettings());
    ExchangeSimulationSettings(&simulationSettings, root.Child(QStringLiteral("simulationsettings")),
                               SimulationSettings());
    for (CMainWindowPane* pane : qAsConst(panes)) {
        const QString key = pane->SettingsKey();
        if (!key.isEmpty())
            pane->ExchangeSettings(root.Child(QStringLiteral("mainpane/") + key));
    }
}

void CMainWindow::LoadWindowSettings()
{
    ExchangeMainWindowSettings(false);
}

void CMainWindow::SaveWindowSettings()
{
    ExchangeMainWindowSettings(true);
}

void CMainWindow::ApplyPreferencesToPanes()
{
    for (CMainWindowPane* pane : qAsConst(panes))
        pane->ApplyPreferences(preferences);
    if (recordSet)
        recordSet->SetLabelStyle(preferences.preferences.symbolicLabels, preferences.preferences.conciseLabels);
    const CCmnSignalsLock comboLock(statsDateGroupingCombo);
    const CCmnSignalsLock boxLock(statsTaggedOnlyBox);
    const int grouping = documentSettings.statsRecordsDateGrouping;
    if (grouping >= 0 && grouping < statsDateGroupingCombo->count())
        statsDateGroupingCombo->setCurrentIndex(grouping);
    statsTaggedOnlyBox->setChecked(documentSettings.statsRecordsTagFilter);
}

void CMainWindow::ShowWarning(const QString& text)
{
    ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName, text, nullptr);
}

void CMainWindow::BuildComputeLists(const DocumentGeneralSettings& general, quint32 mask, bool hasLitters,
                                    CRecordCodePairs* compute, CRecordCodePairs* skip)
{
    auto add = [&](std::initializer_list<CRecordCodePair> pairs, bool condition) {
        for (const CRecordCodePair& pair : pairs)
            (condition ? compute : skip)->append(pair);
    };
    const bool offspring = mask & DocumentRoleOffspringCount;
    const bool gender = general.OffspringGenderSpecificMetrics;
    add({{1, OffspringCountCode}}, offspring);
    add({{0, OffspringCountCode}, {2, OffspringCountCode}}, true);
    for (quint32 code : {MaleOffspringCountCode, FemaleOffspringCountCode, UnknownSexOffspringCountCode}) {
        add({{1, code}}, offspring && gender);
        add({{0, code}, {2, code}}, gender);
    }
    add({{1, FamilyCountCode}}, mask & DocumentRoleFamilyCount);
    add({{1, LitterCountCode}}, mask & DocumentRoleLitterCount);
    add({{0, LitterCountCode}}, hasLitters);
    const bool sibs = mask & DocumentRoleSibCounts;
    add({{1, FullSiblingCountCode}, {1, LitterSiblingCountCode}, {1, HalfSiblingCountCode}}, sibs);
    add({{1, PaternalSiblingCountCode}, {1, MaternalSiblingCountCode}},
        sibs && general.SeparatedMaternalPaternalMetrics);
    add({{1, SiblingCountCode}}, sibs);
    const bool generations = mask & DocumentRoleGenerationNumbers;
    add({{1, GenerationAvgCode}}, generations && general.GenerationNumbersAvgParents);
    add({{0, GenerationAvgCode}, {2, GenerationAvgCode}}, general.GenerationNumbersAvgParents);
    add({{1, GenerationMaxCode}}, generations && general.GenerationNumbersMaxParents);
    add({{0, GenerationMaxCode}, {2, GenerationMaxCode}}, general.GenerationNumbersMaxParents);
    const bool inbreeding = mask & DocumentRoleInbreedingCoefficientAndRelatedMetrics;
    const bool limited = general.InbreedingGens != -1;
    add({{0, PedigreeInbreedingCode}, {1, PedigreeInbreedingCode}, {2, PedigreeInbreedingCode}}, inbreeding && limited);
    add({{0, PedigreeAncestralInbreedingCode}, {1, PedigreeAncestralInbreedingCode},
         {2, PedigreeAncestralInbreedingCode}},
        inbreeding && general.AncestralInbreeding && limited);
    for (quint32 code :
         {GenerationsSeenCode, FullGenerationsCode, AncestorsSeenCode, UniqueAncestorsCode, CompletenessCode})
        add({{0, code}, {1, code}, {2, code}}, inbreeding && general.PedigreeMetrics);
    add({{1, AgeAtDeathCode}}, mask & DocumentRoleAgeAtDeath);
    add({{1, AgeAtFirstOffspringCode}, {1, AgeAtLastOffspringCode}, {1, GenerationalAgeCode}, {1, SireAgeAtBirthCode},
         {1, DamAgeAtBirthCode}, {2, GenerationalAgeCode}, {2, SireAgeAtBirthCode}, {2, DamAgeAtBirthCode}},
        mask & DocumentRoleGenerationalAges);
}

void CMainWindow::SetComputeSettings(CRecordSet& recordSet, const DocumentSettings& settings)
{
    CRecordSetComputeSettings& compute = recordSet.ComputeSettings();
    compute.roleMasks[0] = settings.mainListRoles;
    compute.roleMasks[1] = settings.associatedRecordsRoles;
    compute.roleMasks[2] = settings.statsRoles;
    compute.roleMasks[3] = settings.tooltipRoles;
    compute.offspringGenderSpecificMetrics = settings.general.OffspringGenderSpecificMetrics;
    compute.matingValues = settings.matingValues;
    compute.geneDropRounds = settings.general.GeneDropAnalysis;
    compute.genomeUniquenessThreshold = settings.general.GenomeUniquenessThreshold;
}

void CMainWindow::QueueDocumentTasks(CCmnProgressDialog* progress, bool recomputeAll, bool dropCache,
                                     const CRecordCodePairs& extra, bool shown)
{
    SetComputeSettings(*recordSet, documentSettings);
    // Record tooltips list the document's tooltip columns.
    InstallViewPresentationServices().SetDocumentSettings(documentSettings.general);
    const quint32 mask = ColumnSetMask(*recordSet, ColumnSetAllRoles);
    CConfigureRecordSetOptions options;
    options.parent = this;
    options.progress = progress;
    options.workBuffer = &workBuffer;
    BuildComputeLists(documentSettings.general, mask, recordSet->HasLitters(), &options.enabled, &options.disabled);
    options.full = recomputeAll;
    options.dropCache = dropCache;
    options.matingValues = &documentSettings.matingValues;
    options.groups = extra;
    options.unseen = !shown;
    const CConfigureRecordSetResult result = ConfigureRecordSet(*recordSet, documentSettings.general, options);
    Q_UNUSED(result); // its messages were shown as they came
    // The pass keeps a buffer of the right size as it is; the new engine must still be given it.
    if (CRecordSetWorkQueue* queue = WorkQueueOf(*recordSet))
        queue->SetWorkBuffer(workBuffer.Data(), qint64(workBuffer.Size()));
}

void CMainWindow::SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet, CCmnProgressDialog* progress,
                               bool recomputeAll, bool dropCache)
{
    const bool wasOpen = !recordSet.isNull();
    const QScopedValueRollback<bool> setting(settingRecordSet, true);
    installingHold.reset();
    // A closed document's threads end while the panes let go of it, and the release joins them off the window
    // thread before their records and buffer are freed: one busy at its low priority on a loaded machine held the
    // window for a tenth of a second. A new record set takes over the buffer, so that the old threads must have
    // ended first.
    if (recordSet && !newRecordSet)
        recordSet->AskWorkThreadsToStop();
    else if (recordSet)
        recordSet->StopWorkThreads();
    QSharedPointer<CRecordSet> replaced = std::exchange(recordSet, newRecordSet);
    if (replaced == recordSet)
        replaced.reset();
    CWorkProgressPacer pacer(progress);
    if (recordSet) {
        if (!WorkQueueOf(*recordSet))
            InstallWorkQueue(*recordSet);
        // Living status and generation numbers depend on today's date.
        // A new record set reaches the panes only below.
        QueueDocumentTasks(progress, recomputeAll, dropCache,
                           {CRecordCodePair(RecordTypeIndividual, PropertyGroupLivingStatus),
                            CRecordCodePair(RecordTypeIndividual, PropertyGroupAgeIfLiving)},
                           wasOpen && !replaced);
        const CCmnBitArray& tags = documentSettings.tags[RecordTypeIndividual];
        BuildStatsRecords(*recordSet, documentSettings.statsRecordsDateGrouping, tags,
                          documentSettings.statsRecordsTagFilter, pacer);
        // The panes' first views of a million animals take tens of milliseconds of their own: they start
        // from processed events, not from the end of the last stretch between polls.
        pacer.PollNow(recordSet->IndividualCount());
        // The panes' requests wait until FinishNewDocument has started the threads, which queue the document's
        // work (a large document's on a work thread, holding them until then) and make room for the work lists
        // of a million records first.
        if (replaced || !wasOpen)
            installingHold = std::make_unique<CWorkRequestHold>(*recordSet);
    }
    // The old queue goes whole with its record set: the listings need not take their requests out of it
    // first, which walks the work of every record once per listing.
    std::unique_ptr<CRecordSetWorkEngine> replacedEngine = replaced ? replaced->TakeWorkEngine() : nullptr;
    QVector<CMainWindowRecordSetPane*> recordSetPanes;
    for (CMainWindowPane* pane : qAsConst(panes)) {
        if (auto* recordSetPane = qobject_cast<CMainWindowRecordSetPane*>(pane))
            recordSetPanes.append(recordSetPane);
    }
    // Every pane lets go of the old record set first, which costs little; then events are processed between
    // the panes' first views of the new one, which together held the window for a tenth of a second at a
    // million animals on a busy machine. No pane shows the old record set without its engine meanwhile.
    if (replaced && recordSet) {
        for (CMainWindowRecordSetPane* pane : qAsConst(recordSetPanes))
            pane->SetRecordSet(QSharedPointer<CRecordSet>(), progress, documentSettings, QString());
    }
    for (CMainWindowRecordSetPane* pane : qAsConst(recordSetPanes)) {
        pane->SetRecordSet(recordSet, progress, documentSettings, recordSet ? DocumentPath() : QString());
        if (recordSet)
            pacer.PollNow(recordSet->IndividualCount());
    }
    statsRebuildPending = false;
    if (recordSet) {
        for (CMainWindowPane* pane : qAsConst(panes)) {
            if (auto* recordSetPane = qobject_cast<CMainWindowRecordSetPane*>(pane))
                recordSetPane->ActivateListing();
        }
    }
    // The panes have let go of the old record set; without a new one the buffer goes with it.
    if (replaced)
        ReleaseRecordSet(std::move(replaced), std::move(replacedEngine), !recordSet);
    // A new document opens on its first listing; otherwise the current tab stays when it can.
    EnableTabsByPanes(wasOpen);
    // Every control has its What's-This text; the inspectors' panes get theirs when they are built.
    CmnApplyWhatsThisTexts(this, kWhatsThisPage);
}

void CMainWindow::EnableTabsByPanes(bool keepCurrent)
{
    QWidget* const current = tabWidget->currentWidget();
    int firstEnabled = -1;
    for (int i = 0; i < panes.size(); ++i) {
        const bool enabled = panes.at(i)->IsPaneEnabled();
        tabWidget->setTabEnabled(i, enabled);
        if (enabled && firstEnabled < 0)
            firstEnabled = i;
    }
    // Without a document the first tab stays in front, disabled.
    if (firstEnabled < 0)
        tabWidget->setCurrentIndex(0);
    else if (!keepCurrent || !current || !tabWidget->isTabEnabled(tabWidget->indexOf(current)))
        tabWidget->setCurrentIndex(firstEnabled);
    else
        tabWidget->setCurrentWidget(current);
}

void CMainWindow::RebuildStatsIfNeeded()
{
    CMainWindowRecordTypePane* current = CurrentRecordTypePane();
    // Not while a document is written or set up either: the rebuild frees the statistics records and starts the
    // work threads. It runs at a tick of the status timer after.
    if (!current || current->RecordType() != RecordTypeStats || !statsRebuildPending || DocumentBusy() || !recordSet)
        return;
    statsRebuildRunning = true;
    auto progress = std::make_unique<CCmnProgressDialog>(this);
    progress->InitModalNoCancel(tr("Rebuilding Stats"));
    progress->EnablePhaseNumbering();
    if (recordSet->IndividualCount() > kImmediateStatsProgress)
        progress->setMinimumDuration(0);
    while (statsRebuildPending && recordSet) {
        statsRebuildPending = false;
        ++statsRebuildPasses;
        // The window goes on while the threads reach their stops: one busy at its low priority on a loaded
        // machine took a tenth of a second. The record set stays alive meanwhile whatever the events do.
        const QSharedPointer<CRecordSet> stopped = recordSet;
        CDocumentProgressDialog stopping(progress.get());
        StopWorkThreadsUnderProgress(*stopped, &stopping);
        if (recordSet != stopped)
            break;
        // What the events did meanwhile may have started them again (a save ends so); without threads this
        // costs nothing.
        stopped->StopWorkThreads();
        CMainWindowRecordListingPane* individuals = ListingPaneOfType(RecordTypeIndividual);
        const CCmnBitArray tagged = individuals ? individuals->TaggedSet() : CCmnBitArray();
        current->RebuildStats(documentSettings, tagged, progress.get());
        recordSet->StartWorkThreads(false, true, progress.get());
    }
    statsRebuildRunning = false;
}

CMainWindowRecordTypePane* CMainWindow::CurrentRecordTypePane() const
{
    return qobject_cast<CMainWindowRecordTypePane*>(tabWidget->currentWidget());
}

CMainWindowRecordTypePane* CMainWindow::RecordTypePaneOfType(ERecordType type) const
{
    for (CMainWindowPane* pane : panes) {
        auto* typePane = qobject_cast<CMainWindowRecordTypePane*>(pane);
        if (typePane && typePane->RecordType() == type)
            return typePane;
    }
    return nullptr;
}

CMainWindowRecordListingPane* CMainWindow::ListingPaneOfType(ERecordType type) const
{
    return qobject_cast<CMainWindowRecordListingPane*>(RecordTypePaneOfType(type));
}

void CMainWindow::UpdateDocumentActions()
{
    CCmnMainWindowEx::UpdateDocumentActions();
    CMainWindowRecordTypePane* pane = recordSet ? CurrentRecordTypePane() : nullptr;
    const bool tagging = pane && pane->AllowsTagging();
    const bool current = tagging && pane->CurrentRecordID() != 0;
    const bool marker = tagging && pane->MarkerID(true) != 0;
    recordActions[ActionTagSelection]->setEnabled(current);
    recordActions[ActionUntagSelection]->setEnabled(current);
    recordActions[ActionTagAll]->setEnabled(tagging && !pane->OrderedIDs().isEmpty());
    recordActions[ActionUntagAll]->setEnabled(tagging && !pane->TaggedIDs().isEmpty());
    recordActions[ActionTagToMarker]->setEnabled(current && marker);
    recordActions[ActionUntagToMarker]->setEnabled(current && marker);
    recordActions[ActionSetMarker]->setEnabled(current);
    recordActions[ActionRemoveMarker]->setEnabled(marker);
    recordActions[ActionFind]->setEnabled(pane && pane->AllowsFind());
    recordActions[ActionFindNext]->setEnabled(pane && pane->HasFindText());
    auto* sidePane = recordSet ? qobject_cast<CMainWindowPane*>(tabWidget->currentWidget()) : nullptr;
    sidePaneAction->setEnabled(sidePane && sidePane->HasSidePane());
    sidePaneAction->setChecked(sidePane && sidePane->HasSidePane() && sidePane->IsSidePaneVisible());
}

QString CMainWindow::StatusRecordCountsText(ERecordType type, int listed, int total, int tagged, int unlisted)
{
    const QString singular = RecordTypeName(type, false).toLower();
    const QString plural = RecordTypeName(type, true).toLower();
    QString text = CmnCountOfTotalText(listed, total, singular, plural);
    if (tagged + unlisted > 0) {
        const QString word = tr("tagged");
        text += QStringLiteral(", ") + CmnCountOfTotalText(tagged, qint64(tagged) + unlisted, word, word);
    }
    return text;
}

bool CMainWindow::RefusedWhileBusy()
{
    if (!DocumentBusy())
        return false;
    busyNoticeShown.setRemainingTime(kBusyNoticeMs);
    UpdateStatusBar();
    return true;
}

void CMainWindow::UpdateStatusBar()
{
    if (!busyNoticeShown.hasExpired()) {
        statusBar()->showMessage(tr("Please wait: the document is busy."));
        return;
    }
    if (CmnBusyCursorCount() > 0) {
        statusBar()->showMessage(tr("Busy... please wait"));
        return;
    }
    QString text = tr("Ready");
    bool showProgress = false;
    if (recordSet && !statsRebuildRunning) {
        if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane()) {
            const ERecordType type = pane->RecordType();
            text = StatusRecordCountsText(type, pane->OrderedIDs().size(), recordSet->RecordCount(type),
                                          pane->TaggedIDs().size(), pane->UnlistedTaggedCount());
        }
        // Not waiting for a work thread that holds the engine's lock (on a loaded machine one was kept off a
        // CPU for a tenth of a second and more): the bar stays as it was until the next tick.
        qint64 total = 0;
        qint64 outstanding = 0;
        CRecordSetWorkQueue* queue = WorkQueueOf(*recordSet);
        if (queue && !queue->TryStatusTick(&total, &outstanding, 100)) {
            statusBar()->showMessage(text);
            return;
        }
        const qint64 done = total - outstanding;
        if (total >= 1 && done >= 0 && done < total) {
            showProgress = true;
            progressBar->setRange(0, int(qMin<qint64>(total, INT_MAX)));
            progressBar->setValue(int(qMin<qint64>(done, INT_MAX)));
        }
    }
    progressBar->setVisible(showProgress);
    statusBar()->showMessage(text);
}

void CMainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != statusTimer.timerId()) {
        CCmnMainWindowEx::timerEvent(event);
        return;
    }
    RebuildStatsIfNeeded();
    UpdateStatusBar();
}

bool CMainWindow::FinishNewDocument(CCmnProgressDialog* progress, const QString& notice, const QStringList& messages)
{
    // Cancel pressed while the new document was installed: it goes again, as one cancelled while it was read.
    if (progress && progress->WasCanceled()) {
        RemoveDocument();
        return false;
    }
    ClearMessages();
    if (!messages.isEmpty())
        AddMessages(messages, true);
    UpdateDocumentActions();
    if (!notice.isEmpty()) {
        // Hidden, not closed: closing a progress dialog cancels it.
        if (progress)
            progress->hide();
        ShowWarning(notice);
    }
    ApplyPreferencesToPanes();
    recordSet->StartWorkThreads(true, true, progress);
    installingHold.reset();
    if (progress && progress->WasCanceled()) {
        RemoveDocument();
        return false;
    }
    return true;
}

bool CMainWindow::OpenDocument(const QString& path, unsigned flags)
{
    // Also without a document open, when nothing asks whether to close one (see QuerySaveChanges).
    if (RefusedWhileBusy() || !CanCloseDocument())
        return false;
    const bool sample = flags & kOpenSample;
    const bool import = CmnFileSuffix(path).toLower() != CmnGetAppInfo()->documentExtension;
    const QString shownName = sample ? tr("Example") : QDir::toNativeSeparators(path);
    std::unique_ptr<CPedigreeImport> importer;
    if (import) {
        // The wizard comes before the progress dialog, which would otherwise stand over it.
        importer.reset(new CPedigreeImport(path, !sample, this));
        QString error;
        if (!importer->Prepare(&error)) {
            if (!error.isEmpty())
                ShowWarning(error.toHtmlEscaped());
            return false;
        }
    }

    const QScopedValueRollback<bool> operation(documentOperation, true);
    const CCmnBusyCursorGuard busy;
    CCmnProgressDialog progress(this);
    progress.InitModal(import ? tr("Importing") : tr("Loading"));
    progress.EnablePhaseNumbering();
    // The open document's work waits under the modal dialog: its threads would take the cores and the memory
    // from the reading, and their page faults held the window for a tenth of a second at a million animals.
    if (recordSet) {
        CDocumentProgressDialog stopping(&progress);
        StopWorkThreadsUnderProgress(*recordSet, &stopping);
    }
    auto created = QSharedPointer<CRecordSet>::create();
    DocumentSettings settings = defaultDocumentSettings;
    bool recompute = true;
    QString notice;
    QStringList messages;
    QString result;
    try {
        if (import) {
            result = importer->Run(*created, &progress, notice, messages);
            const QString weights = result.isEmpty() ? importer->KVWeightsText(messages) : QString();
            if (!weights.isEmpty())
                settings.matingValues.kvWeightsText = weights;
        } else {
            CViewSettingsHash viewSettings;
            CDocumentProgressDialog documentProgress(&progress);
            result = LoadDocumentFile(*created, &documentProgress, path, &viewSettings);
            if (result.isEmpty() && LoadDocumentViewSettings(&settings, viewSettings, created.data()))
                recompute = false;
            else
                settings = defaultDocumentSettings;
        }
    } catch (const std::bad_alloc&) {
        result = tr("Out of memory");
    }
    if (!result.isEmpty()) {
        // The open document and its settings stay as they were; its work goes on where it stopped.
        progress.close();
        if (recordSet)
            recordSet->StartWorkThreads(false, false, nullptr);
        const QString text = result.contains(path)
                                 ? result.toHtmlEscaped()
                                 : tr("<p>%1</p><p>%2</p>").arg(shownName.toHtmlEscaped(), result.toHtmlEscaped());
        ShowWarning(text);
        return false;
    }

    if (sample) {
        SetDocumentFile(QString(), shownName);
    } else {
        SetDocumentFile(path);
        AddToRecentFiles(path);
    }
    documentSettings = settings;
    SetRecordSet(created, &progress, recompute, recompute);
    return FinishNewDocument(&progress, notice, messages);
}

void CMainWindow::ReleaseRecordSet(QSharedPointer<CRecordSet> released, std::unique_ptr<CRecordSetWorkEngine> engine,
                                   bool withWorkBuffer)
{
    std::unique_ptr<ReleasedDocument> document;
    try {
        document = std::make_unique<ReleasedDocument>();
    } catch (const std::bad_alloc&) {
        // Freed here instead, in the same order.
        engine.reset();
        released.reset();
        if (withWorkBuffer) {
            CRecordSetWorkBuffer none;
            std::swap(none, workBuffer);
        }
        return;
    }
    if (withWorkBuffer)
        std::swap(document->buffer, workBuffer);
    document->recordSet = std::move(released);
    document->engine = std::move(engine);
    // Not after an earlier document still being freed: its threads may be ending a long step.
    releaseThreads.Release(std::move(document));
}

void CMainWindow::CloseDocument()
{
    if (CanCloseDocument())
        RemoveDocument();
}

void CMainWindow::RemoveDocument()
{
    SetRecordSet(QSharedPointer<CRecordSet>(), nullptr, true, true);
    documentSettings = defaultDocumentSettings;
    SetDocumentFile(QString());
    UpdateDocumentActions();
}

bool CMainWindow::ConfirmPendingCalculations(CRecordSet* set, QWidget* parent)
{
    CRecordSetWorkQueue* queue = set ? WorkQueueOf(*set) : nullptr;
    if (!queue || queue->OutstandingWorkUnits() <= 0)
        return true;
    const CmnMessageBoxButton wait{tr("Wait"), QMessageBox::Yes, QMessageBox::YesRole, true};
    const CmnMessageBoxButton proceed{tr("Proceed Without Waiting"), QMessageBox::No, QMessageBox::NoRole, false};
    const CmnMessageBoxButton cancel{QString(), QMessageBox::Cancel, QMessageBox::RejectRole, false};
    const int answer = CmnAskCustomQuestion3(parent, CmnGetAppInfo()->applicationName,
                                             tr("<p>There are calculations still being performed.</p>"
                                                "<p>Do you want to wait for these to complete first?</p>"),
                                             nullptr, &wait, &proceed, &cancel);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    const CCmnBusyCursorGuard busy;
    CRecordSetWaitWorkCompleteDialog dialog(set, parent);
    return dialog.RunModal() == 1;
}

bool CMainWindow::SaveDocument(const QString& path)
{
    if (!recordSet)
        return true;
    // Not while another operation runs (see QuerySaveChanges).
    if (RefusedWhileBusy())
        return false;
    const QScopedValueRollback<bool> operation(documentOperation, true);
    // Asked before anything is written, so that Cancel leaves an existing file untouched.
    QString result;
    if (!ConfirmPendingCalculations(recordSet.data(), this)) {
        result = tr("Cancelled");
    } else {
        for (CMainWindowPane* pane : qAsConst(panes))
            pane->StoreViewSettings(&documentSettings);
        // The document file writes through a QSaveFile: a failed or cancelled save keeps the old file.
        result = RunDocumentOperation(tr("Saving"), [&](CDocumentProgress* progress) {
            return SaveDocumentFile(*recordSet, progress, path, SaveDocumentViewSettings(documentSettings));
        });
    }
    if (!result.isEmpty()) {
        // The document file's texts name the file already.
        ShowWarning(result.toHtmlEscaped());
        return false;
    }
    recordSet->SetModified(false);
    if (CRecordSetWorkEngine* engine = recordSet->WorkEngine())
        engine->ClearComputedResults();
    SetDocumentFile(path);
    for (CMainWindowPane* pane : qAsConst(panes)) {
        if (auto* recordSetPane = qobject_cast<CMainWindowRecordSetPane*>(pane))
            recordSetPane->SetDocumentFile(DocumentPath());
    }
    AddToRecentFiles(path);
    UpdateDocumentActions();
    return true;
}

QString CMainWindow::CloseQuestionParagraph(bool modified, bool computed, int individuals)
{
    computed = computed && individuals >= kCloseQuestionComputedIndividuals;
    if (modified && computed) {
        return tr("<p>You have changed the document settings, and results of background calculations have been "
                  "stored in memory.</p>");
    }
    if (computed)
        return tr("<p>The results of background calculations have been stored in memory.</p>");
    if (modified)
        return tr("<p>You have changed the document settings.</p>");
    return QString();
}

bool CMainWindow::QuerySaveChanges(bool* save)
{
    *save = false;
    // A document being opened, saved or installed, or its statistics rebuilt, processes events before its
    // progress dialog shows and holds the window's input: closing it, opening or simulating another, or quitting
    // then would pull the record set from under the running pass. Asked again later, it closes.
    if (RefusedWhileBusy())
        return false;
    if (!recordSet)
        return true;
    const bool computed = recordSet->WorkEngine() && recordSet->WorkEngine()->HasComputedResults();
    const QString paragraph = CloseQuestionParagraph(recordSet->IsModified(), computed, recordSet->IndividualCount());
    if (paragraph.isEmpty())
        return true;
    const CmnAppInfo& info = *CmnGetAppInfo();
    CmnMessageBoxOptions options;
    options.informativeText = QStringLiteral("<p>NOTE:");
    // Also for an imported file, which Save does not write to.
    if (DocumentSuffix() != info.documentExtension) {
        options.informativeText +=
            tr(" %1 can save these changes, along with all the pedigree data, to a file with the extension '%2' "
               "which you then reopen later. If the pedigree data was imported from an external text file, %1 will "
               "not save to that file. '%2' files are not text files, they are a binary format only of use to %1.")
                .arg(info.applicationName, info.documentExtension);
    }
    options.informativeText += tr(" To save or export data computed by %1 for use in other applications, use the "
                                  "<b>Export</b> button below each list.</p>")
                                   .arg(info.applicationName);
    const QString question =
        tr("<p>%1</p><p>%2</p>").arg(paragraph, tr("<p>Do you want to save these changes?</p>"));
    const int answer = CmnAskYesNoCancel(0, this, info.applicationName, question, &options);
    if (answer == QMessageBox::Cancel)
        return false;
    *save = answer == QMessageBox::Yes;
    return true;
}

void CMainWindow::Action_App_Simulate_Triggered()
{
    if (RefusedWhileBusy())
        return;
    CSimulationSettingsDialog dialog(this);
    dialog.settings = simulationSettings;
    if (dialog.Exec() != QDialog::Accepted)
        return;
    if (!ConfirmSimulationSize(dialog.settings))
        return;
    const SimulationSettings& edited = dialog.settings;
    simulationSettings = edited;
    SimulatePedigree(simulationSettings);
}

bool CMainWindow::ConfirmSimulationSize(const SimulationSettings& settings)
{
    if (settings.populationSize <= kLargeSimulation)
        return true;
    const QString question =
        tr("<p>You have chose to create a simulated a pedigree containing %1 %2. Please be aware this may take "
           "some time to create and may use a large amount of memory.</p><p>Are you sure you want to "
           "proceed?</p>")
            .arg(CmnFormatIntGrouped(settings.populationSize), TermWord(TermAnimal, TermWordPlural | TermWordLower));
    return CmnAskYesNo(true, this, CmnGetAppInfo()->applicationName, question, nullptr) == QMessageBox::Yes;
}

bool CMainWindow::SimulatePedigree(const SimulationSettings& settings)
{
    if (RefusedWhileBusy() || !CanCloseDocument())
        return false;
    const QScopedValueRollback<bool> operation(documentOperation, true);
    const CCmnBusyCursorGuard busy;
    CCmnProgressDialog progress(this);
    progress.InitModal(tr("Simulating"));
    progress.EnablePhaseNumbering();
    // Every phase restarts the dialog's clock: with the default delay of seconds a long simulation of many
    // short phases would show no progress at all.
    progress.setMinimumDuration(kSimulationProgressDelayMs);
    auto simulated = QSharedPointer<CRecordSet>::create();
    QString errorText;
    QString notice;
    QStringList messages;
    // The open document's work waits under the dialog, as for an opening: joined on the window thread when the
    // new record set replaced it, a thread busy at its low priority on a loaded machine held the window for a
    // tenth of a second.
    if (recordSet) {
        CDocumentProgressDialog stopping(&progress);
        StopWorkThreadsUnderProgress(*recordSet, &stopping);
    }
    // The simulation runs on a thread of its own while the dialog shows its progress and sees its cancel.
    CDocumentProgressDialog reports(&progress);
    const QString result = GenerateSimulatedPopulation(*simulated, errorText, &reports, notice, messages, settings);
    // Also when Cancel came as the simulation ended.
    const bool cancelled = progress.WasCanceled();
    if (!result.isEmpty() || cancelled) {
        // The open document and its settings stay as they were; its work goes on where it stopped. A cancel
        // the user asked for needs no message.
        progress.close();
        if (recordSet)
            recordSet->StartWorkThreads(false, false, nullptr);
        if (!cancelled)
            ShowWarning(result);
        return false;
    }
    SetDocumentFile(QString(), tr("Simulated Pedigree"));
    documentSettings = defaultDocumentSettings;
    SetRecordSet(simulated, &progress, true, true);
    return FinishNewDocument(&progress, notice, messages);
}

void CMainWindow::Action_App_ImportInternalFile_Triggered()
{
    if (RefusedWhileBusy())
        return;
    CCmnInbuiltSampleSelectDialog dialog(kSampleFolder, this);
    if (dialog.Exec() == QDialog::Accepted && !dialog.SelectedFilePath().isEmpty())
        OpenDocument(dialog.SelectedFilePath(), kOpenSample);
}

void CMainWindow::Action_App_TagSelection_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagSelection(true, false);
}

void CMainWindow::Action_App_UntagSelection_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagSelection(false, false);
}

void CMainWindow::Action_App_TagAll_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagAllListed(true);
}

void CMainWindow::Action_App_UntagAll_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagAllListed(false);
}

void CMainWindow::Action_App_TagSelectionToMarker_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagSelection(true, true);
}

void CMainWindow::Action_App_UntagSelectionToMarker_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->TagSelection(false, true);
}

void CMainWindow::Action_App_SetMarker_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->SetMarker(true);
}

void CMainWindow::Action_App_RemoveMarker_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->SetMarker(false);
}

void CMainWindow::Action_App_ToggleSidePane_Triggered()
{
    auto* pane = qobject_cast<CMainWindowPane*>(tabWidget->currentWidget());
    if (!pane || !pane->HasSidePane())
        return;
    pane->SetSidePaneVisible(!pane->IsSidePaneVisible());
    sidePaneAction->setChecked(pane->IsSidePaneVisible());
}

void CMainWindow::Action_App_Find_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->FocusFind();
}

void CMainWindow::Action_App_FindNext_Triggered()
{
    if (CMainWindowRecordTypePane* pane = CurrentRecordTypePane())
        pane->FindNext();
}

void CMainWindow::Slot_currentChanged_TabWidget_Main(int)
{
    UpdateDocumentActions();
    CMainWindowRecordTypePane* pane = CurrentRecordTypePane();
    if (pane && pane->RecordType() == RecordTypeStats)
        RebuildStatsIfNeeded();
}

void CMainWindow::Slot_SelectionChanged_MainWindowRecordTypePane(ERecordType)
{
    UpdateDocumentActions();
}

void CMainWindow::Slot_MarkerChanged_MainWindowRecordTypePane(ERecordType)
{
    UpdateDocumentActions();
}

void CMainWindow::Slot_TaggedIDsChanged_MainWindowRecordTypePane(ERecordType eRecordType)
{
    if (recordSet && eRecordType == RecordTypeIndividual && documentSettings.statsRecordsTagFilter) {
        statsRebuildPending = true;
        RebuildStatsIfNeeded();
    }
}

void CMainWindow::Slot_OrderedTaggedIDsChanged_MainWindowRecordTypePane(ERecordType)
{
    UpdateDocumentActions();
}

void CMainWindow::Slot_OrderedIDsChanged_MainWindowRecordTypePane(ERecordType)
{
    UpdateDocumentActions();
}

void CMainWindow::Slot_FindStateChanged_MainWindowRecordTypePane(ERecordType)
{
    UpdateDocumentActions();
}

void CMainWindow::Slot_PaneBuilt_RecordsInspector(CRecordsInspectorPane* pane)
{
    CmnApplyWhatsThisTexts(pane, kWhatsThisPage);
}

void CMainWindow::Slot_TagResults_MainWindowRecordTypePane(ERecordType)
{
    auto* pane = qobject_cast<CMainWindowRecordListingPane*>(tabWidget->currentWidget());
    if (!pane)
        return;
    const ERecordType type = pane->Inspector()->CurrentResultsRecordType();
    const QVector<qint32> results = pane->Inspector()->CurrentResultsIds();
    CMainWindowRecordListingPane* target = IsValidRecordType(type) ? ListingPaneOfType(type) : nullptr;
    if (!target || results.isEmpty())
        return;
    target->TagRecords(results, true);
    tabWidget->setCurrentWidget(target);
}

void CMainWindow::Slot_currentIndexChanged_StatsDateGrouping(int)
{
    if (statsDateGroupingCombo->SignalsLocked())
        return;
    const int grouping = CmnDateGroupingComboValue(statsDateGroupingCombo);
    if (grouping == documentSettings.statsRecordsDateGrouping)
        return;
    documentSettings.statsRecordsDateGrouping = quint8(grouping);
    if (recordSet) {
        statsRebuildPending = true;
        RebuildStatsIfNeeded();
    }
}

void CMainWindow::Slot_stateChanged_CheckBox_StatsTaggedOnly(int nState)
{
    if (statsTaggedOnlyBox->SignalsLocked())
        return;
    const bool taggedOnly = nState != 0;
    if (taggedOnly == documentSettings.statsRecordsTagFilter)
        return;
    documentSettings.statsRecordsTagFilter = taggedOnly;
    if (recordSet) {
        statsRebuildPending = true;
        RebuildStatsIfNeeded();
    }
}

QString CMainWindow::AboutText() const
{
    return CCmnMainWindowEx::AboutText()
           + tr("<p>Pedigree analysis for breeders: ancestries, relationships, inbreeding, founder "
                "contributions and mate recommendations.</p>");
}
