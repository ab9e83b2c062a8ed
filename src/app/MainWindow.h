#pragma once

#include "CmnMainWindowEx.h"
#include "CmnReleaseThreads.h"
#include "ConfigureRecordSet.h"
#include "RecordTableExport.h"
#include "DocumentSettings.h"
#include "PreferenceSettings.h"
#include "RecordTypes.h"
#include "SimulationSettings.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class CCmnCheckBox;
class CCmnComboBox;
class CCmnProgressBar;
class CCmnProgressDialog;
class CCmnTabWidget;
class CMainWindowPane;
class CMainWindowRecordListingPane;
class CMainWindowRecordTypePane;
class CRecordSet;
class CRecordsInspectorPane;
class CRecordSetWorkEngine;
class CWorkRequestHold;
class QAction;
class QMenu;
class QToolBar;

// The program's main window: one listing pane per record type in tabs, the pedigree commands of the File
// menu, the Record menu, and a status bar that counts records and background work. SetRecordSet is the one
// place where a record set is installed or removed; whoever installs one starts its work threads after.
class CMainWindow : public CCmnMainWindowEx
{
    Q_OBJECT
public:
    // OpenDocument flag: the path names an inbuilt sample resource.
    static constexpr unsigned kOpenSample = 0x1;
    // Simulated populations above this size are confirmed first.
    static constexpr int kLargeSimulation = 200000;
    // Stored background results alone are worth the close question from this many individuals on.
    static constexpr int kCloseQuestionComputedIndividuals = 10000;

    CMainWindow();
    ~CMainWindow() override;

    void LoadWindowSettings() override;
    void SaveWindowSettings() override;
    bool OpenDocument(const QString& path, unsigned flags) override;
    void CloseDocument() override;
    bool IsDocumentOpen() const override { return !recordSet.isNull(); }
    bool SaveDocument(const QString& path) override;
    bool QuerySaveChanges(bool* save) override;
    void UpdateDocumentActions() override;

    // Installs a record set (null: none) after stopping the threads of the old one: its compute settings and
    // lists, the configuration pass, the statistics records, the panes and the tabs. The caller starts the new
    // record set's threads. The flags ask the configuration pass to recompute everything and drop the cache.
    void SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet, CCmnProgressDialog* progress,
                      bool recomputeAll, bool dropCache);
    // The compute settings and the configuration pass of the installed record set, which the panes may show.
    void QueueDocumentTasks(CCmnProgressDialog* progress, bool recomputeAll, bool dropCache,
                            const CRecordCodePairs& extra, bool shown);
    // Rebuilds the statistics records while the statistics tab is current and a rebuild is pending.
    void RebuildStatsIfNeeded();
    // Simulates a pedigree under a progress dialog and opens it as a new document; false when it failed or
    // was cancelled, leaving the open document as it was; cancelled while the new pedigree was being installed,
    // it leaves none (the user had agreed to close the old one).
    bool SimulatePedigree(const SimulationSettings& settings);
    // Applies an accepted edit of the open document's settings: the column masks, the general block and the mating
    // values that differ take the edited values and only what they change is computed again (RecomputeDocument).
    // False when nothing changed, which does no work and leaves the modified flag alone.
    bool ApplyEditedDocumentSettings(const DocumentSettings& edited);
    // Gives the open document new settings under the modal "Adjusting" progress and marks it modified: stops its
    // work threads, queues the configuration pass with the recompute pairs and flags, rebuilds the statistics,
    // hands the settings to the panes, whose tabs follow IsPaneEnabled, and starts the threads again.
    void RecomputeDocument(const DocumentSettings& settings, const CRecordCodePairs& recompute, bool recomputeAll,
                           bool dropCache);
    // Asks before simulating more than kLargeSimulation animals; false when the user says No.
    bool ConfirmSimulationSize(const SimulationSettings& settings);

    // Asks, while the record set has outstanding work, whether to wait for it ("Wait", which shows the wait
    // dialog), to go on ("Proceed Without Waiting") or to cancel; false for Cancel or a cancelled wait.
    static bool ConfirmPendingCalculations(CRecordSet* recordSet, QWidget* parent);
    // The first paragraph of the close question; empty when there is nothing to ask about.
    static QString CloseQuestionParagraph(bool modified, bool computed, int individuals);
    // The compute and skip lists of the configuration pass for a document's settings and column-set mask.
    static void BuildComputeLists(const DocumentGeneralSettings& general, quint32 columnSetMask, bool hasLitters,
                                  CRecordCodePairs* compute, CRecordCodePairs* skip);
    // The record set's copy of the document's settings that the analyses and the column sets read while the
    // threads run; the configuration pass copies the rest.
    static void SetComputeSettings(CRecordSet& recordSet, const DocumentSettings& settings);
    // The status text of a record type: listed out of total with the record word, then the tagged count.
    static QString StatusRecordCountsText(ERecordType type, int listed, int total, int tagged, int unlisted);

    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    const DocumentSettings& CurrentDocumentSettings() const { return documentSettings; }
    const DocumentSettings& DefaultDocumentSettings() const { return defaultDocumentSettings; }
    const SimulationSettings& CurrentSimulationSettings() const { return simulationSettings; }
    void SetSimulationSettings(const SimulationSettings& settings) { simulationSettings = settings; }
    const PreferenceAndHighlightSettings& Preferences() const { return preferences; }
    QAction* ExamplesAction() const { return examplesAction; }
    QAction* SimulateAction() const { return simulateAction; }
    QAction* PreferencesAction() const { return preferencesAction; }
    QAction* DocumentSettingsAction() const { return documentSettingsAction; }
    QMenu* RecordMenu() const { return recordMenu; }
    CCmnTabWidget* TabWidget() const { return tabWidget; }
    const QVector<CMainWindowPane*>& Panes() const { return panes; }
    CMainWindowRecordListingPane* ListingPaneOfType(ERecordType type) const;
    CMainWindowRecordTypePane* RecordTypePaneOfType(ERecordType type) const;
    CMainWindowRecordTypePane* CurrentRecordTypePane() const;
    CCmnComboBox* StatsDateGroupingCombo() const { return statsDateGroupingCombo; }
    CCmnCheckBox* StatsTaggedOnlyCheckBox() const { return statsTaggedOnlyBox; }
    CCmnProgressBar* StatusProgressBar() const { return progressBar; }
    QAction* SidePaneAction() const { return sidePaneAction; }
    // The number of statistics rebuild passes so far.
    int StatsRebuildPasses() const { return statsRebuildPasses; }
    // One tick of the status timer.
    void UpdateStatusBar();

    enum ERecordAction {
        ActionTagSelection, ActionUntagSelection, ActionTagAll, ActionUntagAll, ActionTagToMarker,
        ActionUntagToMarker, ActionSetMarker, ActionRemoveMarker, ActionFind, ActionFindNext, ActionCount
    };
    QAction* RecordAction(ERecordAction action) const { return recordActions[action]; }

public slots:
    void Action_App_Simulate_Triggered();
    // The two settings commands (settings/PreferencesCommand.cpp, settings/DocumentSettingsCommand.cpp).
    void Action_App_Preferences_Triggered();
    void Action_App_DocumentSettings_Triggered();
    void Action_App_ImportInternalFile_Triggered();
    void Action_App_TagSelection_Triggered();
    void Action_App_UntagSelection_Triggered();
    void Action_App_TagAll_Triggered();
    void Action_App_UntagAll_Triggered();
    void Action_App_TagSelectionToMarker_Triggered();
    void Action_App_UntagSelectionToMarker_Triggered();
    void Action_App_SetMarker_Triggered();
    void Action_App_RemoveMarker_Triggered();
    void Action_App_ToggleSidePane_Triggered();
    void Action_App_Find_Triggered();
    void Action_App_FindNext_Triggered();
    void Slot_currentChanged_TabWidget_Main(int nIndex);
    void Slot_SelectionChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    void Slot_MarkerChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    void Slot_TaggedIDsChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    void Slot_OrderedTaggedIDsChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    void Slot_OrderedIDsChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    void Slot_FindStateChanged_MainWindowRecordTypePane(ERecordType eRecordType);
    // Tags the results of the current inspector pane in the listing of their type and shows that listing.
    void Slot_TagResults_MainWindowRecordTypePane(ERecordType eRecordType);
    // An inspector pane built when it was first shown gets the What's-This texts of the window's controls.
    void Slot_PaneBuilt_RecordsInspector(CRecordsInspectorPane* pane);
    void Slot_currentIndexChanged_StatsDateGrouping(int nIndex);
    void Slot_stateChanged_CheckBox_StatsTaggedOnly(int nState);

protected:
    // Runs the document settings dialog on the copies (current is edited, defaults is what "Use Defaults"
    // restores); whether it was accepted. Tests and benchmarks supply their edit here instead of the dialog.
    virtual bool EditDocumentSettings(DocumentSettings* current, const DocumentSettings& defaults);
    // Whether the document is busy (DocumentBusy); if so, the status bar tells the user for a while that what
    // they asked for must wait. Asked before any dialog of a document operation or another command shows.
    bool RefusedWhileBusy() override;
    QString AboutText() const override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CreatePanes();
    void CreateActions();
    void ApplyPreferencesToPanes();
    void ExchangeMainWindowSettings(bool save);
    void ShowWarning(const QString& text);
    // Enables each tab by its pane. A current tab that became disabled gives way to the first enabled one (the
    // tab bar alone would put the next tab in front, enabled or not); with keepCurrent false, or with no tab
    // enabled, the first tab comes to the front.
    void EnableTabsByPanes(bool keepCurrent);
    // The last steps of opening a new document: messages, actions, notice, preferences and the threads. When the
    // progress was cancelled while the document was installed, or is meanwhile, the document is removed again
    // and the result is false.
    bool FinishNewDocument(CCmnProgressDialog* progress, const QString& notice, const QStringList& messages);
    // Removes the open document without asking: no record set, the default settings, no file.
    void RemoveDocument();
    // Frees a replaced or closed record set and the engine taken from it, their threads stopped, on a thread
    // of its own: freeing a million animals' records holds a thread for a second or more. With the flag the
    // work buffer the engine was lent goes too. Waits for the previous one first.
    void ReleaseRecordSet(QSharedPointer<CRecordSet> released, std::unique_ptr<CRecordSetWorkEngine> engine,
                          bool withWorkBuffer);

    QAction* simulateAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* documentSettingsAction = nullptr;
    QAction* examplesAction = nullptr;
    QAction* recordActions[ActionCount] = {};
    QAction* sidePaneAction = nullptr;
    QMenu* recordMenu = nullptr;
    CCmnTabWidget* tabWidget = nullptr;
    QVector<CMainWindowPane*> panes;
    CCmnComboBox* statsDateGroupingCombo = nullptr;
    CCmnCheckBox* statsTaggedOnlyBox = nullptr;
    bool statsRebuildPending = false;
    bool statsRebuildRunning = false;
    // While SetRecordSet runs (it builds the statistics itself): a rebuild would start the threads of a record
    // set whose configuration pass has not finished; closing or saving waits too.
    bool settingRecordSet = false;
    // While a document is opened, simulated or saved.
    bool documentOperation = false;
    // A document operation, an installation or a statistics rebuild is processing events: see QuerySaveChanges.
    // An export or print of a table walks the document's records: it may not be closed or replaced meanwhile.
    bool DocumentBusy() const
    {
        return documentOperation || settingRecordSet || statsRebuildRunning || RecordTableExportRunning();
    }
    // Until when the status bar keeps telling that the document is busy.
    QDeadlineTimer busyNoticeShown;
    int statsRebuildPasses = 0;
    QToolBar* toolBar = nullptr;
    CCmnProgressBar* progressBar = nullptr;
    QBasicTimer statusTimer;
    // The window's requests to the engine of a document being installed wait until its work is queued (see
    // SetRecordSet).
    std::unique_ptr<CWorkRequestHold> installingHold;
    QSharedPointer<CRecordSet> recordSet;
    CCmnReleaseThreads releaseThreads;
    // The configuration pass's large buffer, lent to the work engine of the installed record set.
    CRecordSetWorkBuffer workBuffer;
    DocumentSettings documentSettings;
    DocumentSettings defaultDocumentSettings;
    SimulationSettings simulationSettings;
    PreferenceAndHighlightSettings preferences;
};
