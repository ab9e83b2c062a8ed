#pragma once

#include "CmnControls.h"
#include "DocumentSettings.h"
#include "PreferenceSettings.h"
#include "RecordTypes.h"
#include "RecordsInspectorPaneTable.h"

#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class CCmnLabel;
class CRecordSet;
class CRecordsInspectorPane;

// The panel beside a record listing: a stack of inspector panes chosen with the pane combo, and the source
// they inspect (the listing's selected record, its tagged records or all its listed records) chosen with the
// source combo, which "Lock" freezes. The listing pushes its selection, tags, listing and marker here; the
// current pane receives them as its source whenever they or the pane choice change. A pane is built when it is
// first shown.
class CRecordsInspectorWidget : public CCmnWidget
{
    Q_OBJECT
public:
    enum EMode : quint32 {
        // Tagged records may be a source (forces the source controls on).
        ModeTaggedSource = 0x1,
        // The source controls exist: sources of several records are allowed.
        ModeSourceControls = 0x2
    };
    enum ESourceKind : quint32 { SourceSelectedRecord = 0, SourceTaggedRecords = 1, SourceAllRecords = 2 };

    CRecordsInspectorWidget(const QString& settingsPrefix, quint32 modeMask, QWidget* parent = nullptr);
    ~CRecordsInspectorWidget() override;

    // Clears the panes, then (for a record set) lists the panes of the record type in the pane combo, builds the
    // first one and hands it the source.
    void SetRecordSet(ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
                      const DocumentGeneralSettings& settings);
    void ClearPanes();

    void SetSelectedRecord(qint32 record);
    void SetTaggedRecords(const QVector<qint32>& records);
    void SetListedRecords(const QVector<qint32>& records);
    void SetMarkerRecord(qint32 record);
    // Forgets every source and hands the empty source to every pane.
    void ClearSources();
    void RepassSource();

    void ApplyPreferences(const PreferenceAndHighlightSettings& settings);
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings);

    // The results of the current pane, for "Tag Results": RecordTypeNone and none without a pane.
    ERecordType CurrentResultsRecordType() const;
    QVector<qint32> CurrentResultsIds() const;

    ESourceKind CurrentSourceKind() const;
    CRecordsInspectorPane* CurrentPane() const;
    // The panes in the order of the pane combo; null for those not shown yet.
    const QVector<CRecordsInspectorPane*>& Panes() const { return panes; }
    const QStringList& PaneKeys() const { return paneKeys; }
    bool IsLocked() const { return locked; }
    CCmnComboBox* PaneCombo() const { return paneCombo; }
    CCmnComboBox* SourceCombo() const { return sourceCombo; }
    CCmnCheckBox* LockCheckBox() const { return lockCheck; }
    CCmnLabel* OfLabel() const { return ofLabel; }

signals:
    void SignalTagResults();
    // A pane was built, with the latest preferences and document settings; it is shown next.
    void SignalPaneBuilt(CRecordsInspectorPane* pane);

private slots:
    void Slot_activated_ComboBox_SelectPane(int index);
    void Slot_activated_ComboBox_SelectSource(int index);
    void Slot_stateChanged_CheckBox_LockSource(int state);
    void Slot_TagResults_InspectorPane();

private:
    void FillPaneCombo(ERecordType type);
    // Builds the pane when it has not been shown yet; makes it the current one.
    CRecordsInspectorPane* ShowPane(int index);
    void RebuildSourceCombo(bool keepKind);
    void PassSourceToPane(CRecordsInspectorPane* pane);
    void EnableSourceControls();

    QString settingsPrefix;
    quint32 modeMask;
    QSharedPointer<CRecordSet> recordSet;
    ERecordType recordType = RecordTypeNone;
    QVector<RecordsInspectorPaneEntry> paneEntries;
    QVector<CRecordsInspectorPane*> panes;
    int shownPane = -1;
    QStringList paneTitles;
    QStringList paneKeys;
    CCmnComboBox* paneCombo = nullptr;
    CCmnLabel* ofLabel = nullptr;
    CCmnComboBox* sourceCombo = nullptr;
    CCmnCheckBox* lockCheck = nullptr;
    bool locked = false;
    CCmnStackedWidget* paneStack = nullptr;
    QVector<qint32> taggedRecords;
    qint32 selectedRecord = 0;
    QVector<qint32> listedRecords;
    qint32 markerRecord = 0;
    // The panes are built after the preferences and the document settings arrive; each new pane gets the latest.
    PreferenceAndHighlightSettings preferences;
    DocumentGeneralSettings documentSettings;
};
