/*
 * Pairs a record table with an inspector in a splitter for one record type and keeps the two in
 * step. A record set enters through SetRecordSet, which passes it to the table and the inspector
 * and then copies the table's state across. Later changes start in the table: its signals are
 * emitted again with the record type added, and those on selection, marker, ordered tags and order
 * also update the inspector. Commands from the window go the other way and are mostly forwarded to
 * the table. Statistics records can also be rebuilt in place, with the listing detached while they
 * are built.
 */
#include "MainWindowPanes.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordsInspectorWidget.h"
#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnSettingsGroup.h"
#include "CmnViewStates.h"
#include "DocumentSettings.h"
#include "RecordSet.h"

#include <QVBoxLayout>

// The prefix is built from the lower-case record type key and begins the settings names of the
// table, the inspector and the splitter state. Changing it would leave states stored under the old
// names unread.
CMainWindowRecordListingPane::CMainWindowRecordListingPane(ERecordType type, const QVector<QWidget*>& extraWidgets,
                                                           QWidget* parent)
    : CMainWindowRecordTypePane(type, parent)
    , settingsPrefix(QStringLiteral("mainpane_") + RecordTypeKey(type).toLower())
{
    splitter = new CCmnSplitter(this);
    // Statistics rows can't be tagged, filtered or searched, so their table gets none of the three
    // options.
    const quint32 options = type == RecordTypeStats ? 0
                                                    : CRecordSetTableWidget::OptionTagging
                                                          | CRecordSetTableWidget::OptionFilterBar
                                                          | CRecordSetTableWidget::OptionFindBar;
    tableWidget = new CRecordSetTableWidget(type, settingsPrefix + QStringLiteral("_table"), options, extraWidgets,
                                            splitter);
    // The table's signals carry no record type. The slots add it, so a receiver connected to
    // several panes can tell which one changed.
    connect(tableWidget, &CRecordSetTableWidget::SignalSelectionChanged, this,
            &CMainWindowRecordListingPane::Slot_SelectionChanged_TableWidget);
    connect(tableWidget, &CRecordSetTableWidget::SignalMarkerChanged, this,
            &CMainWindowRecordListingPane::Slot_MarkerChanged_TableWidget);
    connect(tableWidget, &CRecordSetTableWidget::SignalTaggedIDsChanged, this,
            &CMainWindowRecordListingPane::Slot_TaggedIDsChanged_TableWidget);
    connect(tableWidget, &CRecordSetTableWidget::SignalOrderedTaggedIDsChanged, this,
            &CMainWindowRecordListingPane::Slot_OrderedTaggedIDsChanged_TableWidget);
    connect(tableWidget, &CRecordSetTableWidget::SignalOrderedIDsChanged, this,
            &CMainWindowRecordListingPane::Slot_OrderedIDsChanged_TableWidget);
    connect(tableWidget, &CRecordSetTableWidget::SignalFindStateChanged, this,
            &CMainWindowRecordListingPane::Slot_FindStateChanged_TableWidget);
    // The tagged source is offered only where the table has tagging, so the statistics inspector
    // goes without it. The cast gives both branches the same unsigned type.
    inspector = new CRecordsInspectorWidget(settingsPrefix + QStringLiteral("_inspector"),
                                            type == RecordTypeStats ? 0u : quint32(CRecordsInspectorWidget::ModeTaggedSource),
                                            splitter);
    connect(inspector, &CRecordsInspectorWidget::SignalTagResults, this,
            &CMainWindowRecordListingPane::Slot_TagResults_InspectorWidget);
    // Table first, inspector second: a saved splitter state holds sizes by position, so swapping
    // the two would give each the other's width. Both must be in place before the state is
    // restored.
    splitter->addWidget(tableWidget);
    splitter->addWidget(inspector);
    if (const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings()) {
        const QByteArray state = hidden->value(settingsPrefix + QStringLiteral("_splitterstate")).toByteArray();
        CmnRestoreSplitterState(splitter, state);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    setFocusProxy(tableWidget);
}

CMainWindowRecordListingPane::~CMainWindowRecordListingPane()
{
    // The splitter still exists here, because child widgets are deleted by the QWidget destructor,
    // which runs after this body. The key must match the one read in the constructor.
    if (QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings())
        hidden->insert(settingsPrefix + QStringLiteral("_splitterstate"), splitter->saveState());
    recordSet.reset();
}

// No record set, or one without records of this type, disables the pane whatever the settings say.
// Family and litter panes also need their setting: 50 family records with the setting off still
// give false.
bool CMainWindowRecordListingPane::IsPaneEnabled() const
{
    if (!recordSet || recordSet->RecordCount(recordType) < 1)
        return false;
    switch (recordType) {
    // Statistics records alone are not enough: with 3 of them but 0 individuals the pane stays
    // disabled.
    case RecordTypeStats: return recordSet->IndividualCount() > 0;
    case RecordTypeFamily: return enableFamilyRecords;
    case RecordTypeLitter: return enableLitterRecords;
    default: return true;
    }
}

QString CMainWindowRecordListingPane::PaneName() const
{
    return RecordTypeName(recordType, true);
}

void CMainWindowRecordListingPane::ApplyPreferences(const PreferenceAndHighlightSettings& preferences)
{
    tableWidget->ApplyPreferences(preferences);
    inspector->ApplyPreferences(preferences);
}

// The two flags are copies that IsPaneEnabled reads, so tabs must be updated after this call, not
// before it.
void CMainWindowRecordListingPane::ApplyDocumentSettings(CCmnProgressDialog*, const DocumentSettings& settings)
{
    enableFamilyRecords = settings.general.EnableFamilyRecords;
    enableLitterRecords = settings.general.EnableLitterRecords;
    tableWidget->ApplyDocumentSettings(settings.general);
    inspector->ApplyDocumentSettings(settings.general);
}

void CMainWindowRecordListingPane::StoreViewSettings(DocumentSettings* settings) const
{
    tableWidget->StoreViewSettings(settings);
}

QString CMainWindowRecordListingPane::SettingsKey() const
{
    return RecordTypeKey(recordType).toLower();
}

// Does nothing for other record types or without a record set, so a caller needn't check the type
// first. Grouping and tag filter come from the settings, while the tagged individuals are the
// caller's.
void CMainWindowRecordListingPane::RebuildStats(const DocumentSettings& settings, const CCmnBitArray& tagged,
                                                CCmnProgressDialog* progress)
{
    if (recordType != RecordTypeStats || !recordSet)
        return;
    ClearStatsRecords(*recordSet);
    DetachListing();
    CWorkProgressPacer pacer(progress);
    BuildStatsRecords(*recordSet, settings.statsRecordsDateGrouping, tagged, settings.statsRecordsTagFilter, pacer);
    ReattachListing();
    ActivateListing();
}

void CMainWindowRecordListingPane::SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet,
                                                CCmnProgressDialog* progress, const DocumentSettings& settings,
                                                const QString& documentFile)
{
    // The base class goes first, and the enable flags are refreshed here too, so IsPaneEnabled
    // follows the new document without a separate ApplyDocumentSettings call.
    CMainWindowRecordSetPane::SetRecordSet(newRecordSet, progress, settings, documentFile);
    enableFamilyRecords = settings.general.EnableFamilyRecords;
    enableLitterRecords = settings.general.EnableLitterRecords;
    tableWidget->SetRecordSet(newRecordSet, settings, documentFile);
    inspector->SetRecordSet(recordType, newRecordSet, settings.general);
    // Must come last: it reads the table's state for the new record set and hands it to an
    // inspector that already has that set.
    PushListingToInspector();
}

void CMainWindowRecordListingPane::SetDocumentFile(const QString& documentFile)
{
    tableWidget->SetDocumentFile(documentFile);
}

// Sends in one go the four values that the slots below otherwise send singly. A further value
// shared with the inspector needs adding both here and in a slot.
void CMainWindowRecordListingPane::PushListingToInspector()
{
    inspector->SetSelectedRecord(tableWidget->CurrentRecord());
    inspector->SetTaggedRecords(TaggedIDs());
    inspector->SetListedRecords(OrderedIDs());
    inspector->SetMarkerRecord(tableWidget->Model()->Marker());
}

bool CMainWindowRecordListingPane::IsSidePaneVisible() const
{
    // Asks relative to the splitter, so an inspector that is switched on counts as visible even
    // while the pane sits in a background tab, where isVisible would return false.
    return inspector->isVisibleTo(splitter);
}

void CMainWindowRecordListingPane::SetSidePaneVisible(bool visible)
{
    inspector->setVisible(visible);
}

void CMainWindowRecordListingPane::ActivateListing()
{
    tableWidget->ActivateListing();
}

// The table is detached before the push, so the inspector receives what the detached table reports
// rather than the earlier listing.
void CMainWindowRecordListingPane::DetachListing()
{
    tableWidget->DetachListing();
    inspector->ClearSources();
    PushListingToInspector();
}

void CMainWindowRecordListingPane::ReattachListing()
{
    tableWidget->ReattachListing();
    inspector->RepassSource();
}

bool CMainWindowRecordListingPane::AllowsTagging() const
{
    return tableWidget->AllowsTagging();
}

void CMainWindowRecordListingPane::TagSelection(bool tag, bool toMarker)
{
    tableWidget->TagSelection(tag, toMarker);
}

void CMainWindowRecordListingPane::SetMarker(bool set)
{
    tableWidget->SetMarker(set);
}

void CMainWindowRecordListingPane::TagAllListed(bool tag)
{
    tableWidget->TagAllListed(tag);
}

void CMainWindowRecordListingPane::TagRecords(const QVector<qint32>& numbers, bool tag)
{
    tableWidget->TagRecords(numbers, tag);
}

qint32 CMainWindowRecordListingPane::CurrentRecordID() const
{
    return tableWidget->CurrentRecord();
}

// With ownCopy the table's own marker record is returned, otherwise the model's, which is also the
// one the inspector is given.
qint32 CMainWindowRecordListingPane::MarkerID(bool ownCopy) const
{
    return ownCopy ? tableWidget->MarkerRecord() : tableWidget->Model()->Marker();
}

QVector<qint32> CMainWindowRecordListingPane::TaggedIDs() const
{
    return tableWidget->OrderedTaggedRecords();
}

CCmnBitArray CMainWindowRecordListingPane::TaggedSet() const
{
    return tableWidget->TaggedSet();
}

// Counts tagged records missing from the ordered list: 10 tags set with 7 listed give 3. The lower
// bound of 0 covers an ordered list that is longer than the tag count, as with 5 tags and 7
// entries.
int CMainWindowRecordListingPane::UnlistedTaggedCount() const
{
    if (!recordSet)
        return 0;
    return qMax(0, tableWidget->Model()->Tags().SetCount() - tableWidget->OrderedTaggedRecords().size());
}

QVector<qint32> CMainWindowRecordListingPane::OrderedIDs() const
{
    return tableWidget->OrderedRecords();
}

bool CMainWindowRecordListingPane::AllowsFind() const
{
    return tableWidget->AllowsFind();
}

void CMainWindowRecordListingPane::FocusFind()
{
    tableWidget->FocusFindBox();
}

bool CMainWindowRecordListingPane::HasFindText() const
{
    return tableWidget->HasFindText();
}

void CMainWindowRecordListingPane::FindNext()
{
    tableWidget->FindNext();
}

void CMainWindowRecordListingPane::FindPrevious()
{
    tableWidget->FindPrevious();
}

// Passes focus on to the table when the pane itself receives the event, then lets the base class
// handle it as well.
void CMainWindowRecordListingPane::focusInEvent(QFocusEvent* event)
{
    tableWidget->setFocus();
    CMainWindowRecordTypePane::focusInEvent(event);
}

// The signal goes out before the inspector is updated, so a directly connected receiver still
// finds the previous selection there. The marker and ordered list slots keep the same order.
void CMainWindowRecordListingPane::Slot_SelectionChanged_TableWidget()
{
    emit SignalSelectionChanged(recordType);
    inspector->SetSelectedRecord(tableWidget->CurrentRecord());
}

void CMainWindowRecordListingPane::Slot_MarkerChanged_TableWidget()
{
    emit SignalMarkerChanged(recordType);
    inspector->SetMarkerRecord(tableWidget->Model()->Marker());
}

// Leaves the inspector alone, since it takes the ordered tagged list, which has its own signal and
// slot.
void CMainWindowRecordListingPane::Slot_TaggedIDsChanged_TableWidget()
{
    emit SignalTaggedIDsChanged(recordType);
}

void CMainWindowRecordListingPane::Slot_OrderedTaggedIDsChanged_TableWidget()
{
    emit SignalOrderedTaggedIDsChanged(recordType);
    inspector->SetTaggedRecords(TaggedIDs());
}

void CMainWindowRecordListingPane::Slot_OrderedIDsChanged_TableWidget()
{
    emit SignalOrderedIDsChanged(recordType);
    inspector->SetListedRecords(OrderedIDs());
}

void CMainWindowRecordListingPane::Slot_FindStateChanged_TableWidget()
{
    emit SignalFindStateChanged(recordType);
}

// Tags nothing itself; the receiver gets this pane's record type, not that of the results.
void CMainWindowRecordListingPane::Slot_TagResults_InspectorWidget()
{
    emit SignalTagResults(recordType);
}
