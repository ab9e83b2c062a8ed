/*
 * Keeps one slot for each pane of the record type, builds a pane when it is shown and hands the
 * shown pane its source records. SetRecordSet empties everything through ClearPanes and lists the
 * entries, and FillPaneCombo shows the first pane. The setters store what they are given and pass
 * it on through PassSourceToPane if the source is unlocked and, except for the marker, of the
 * matching kind. That kind is read from the source combo, so the combo has to be rebuilt before
 * the source is passed.
 */
#include "RecordsInspectorWidget.h"

#include "RecordsInspectorPane.h"

#include "RecordSet.h"

#include "CmnLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// These captions reach the pane with its records and are not the texts of the source combo: the
// combo's "All Records" item takes the default branch here and gives "Listed Records".
QString SourceCaption(CRecordsInspectorWidget::ESourceKind kind)
{
    switch (kind) {
    case CRecordsInspectorWidget::SourceSelectedRecord: return QStringLiteral("Selected Record");
    case CRecordsInspectorWidget::SourceTaggedRecords: return QStringLiteral("Tagged Record(s)");
    default: return QStringLiteral("Listed Records");
    }
}

// The stack of panes asks for the room of the pane shown only. A stack asks for the most that any of its panes
// needs: once a wide pane had been shown, the inspector kept its width, and the splitter beside it pushed the
// listing over for good.
class CShownPaneStack : public CCmnStackedWidget
{
public:
    explicit CShownPaneStack(QWidget* parent) : CCmnStackedWidget(parent)
    {
        // Both hints depend on the current pane, so a switch has to tell the surrounding layout to
        // ask again; without it the room of the previous pane would stay.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        const QWidget* pane = currentWidget();
        return pane ? pane->sizeHint() : CCmnStackedWidget::sizeHint();
    }

    QSize minimumSizeHint() const override
    {
        const QWidget* pane = currentWidget();
        return pane ? pane->minimumSizeHint() : CCmnStackedWidget::minimumSizeHint();
    }
};

} // namespace

// ModeTaggedSource brings ModeSourceControls with it: a mask of 0x1 is stored as 0x3, while a mask
// of 0x2 or 0 stays as it is.
CRecordsInspectorWidget::CRecordsInspectorWidget(const QString& settingsPrefix, quint32 modeMask, QWidget* parent)
    : CCmnWidget(parent)
    , settingsPrefix(settingsPrefix)
    , modeMask((modeMask & ModeTaggedSource) ? (modeMask | ModeSourceControls) : modeMask)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    paneCombo = new CCmnComboBox(this);
    paneCombo->setObjectName(QStringLiteral("InspectorPane"));
    paneCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    paneCombo->setMaxVisibleItems(30);
    connect(paneCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CRecordsInspectorWidget::Slot_activated_ComboBox_SelectPane);
    row->addWidget(paneCombo);
    // The member is meant, not the parameter of the same name: for a mask of 0x1 the parameter
    // still lacks the 0x2 bit, and the source controls would be left out.
    if (this->modeMask & ModeSourceControls) {
        ofLabel = new CCmnLabel(QStringLiteral(" of "), this);
        sourceCombo = new CCmnComboBox(this);
        sourceCombo->setObjectName(QStringLiteral("InspectorSource"));
        sourceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(sourceCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorWidget::Slot_activated_ComboBox_SelectSource);
        lockCheck = new CCmnCheckBox(this);
        lockCheck->setObjectName(QStringLiteral("InspectorLock"));
        lockCheck->setText(QStringLiteral("Lock"));
        connect(lockCheck, &QCheckBox::stateChanged, this,
                &CRecordsInspectorWidget::Slot_stateChanged_CheckBox_LockSource);
        row->addWidget(ofLabel);
        row->addWidget(sourceCombo);
        row->addWidget(lockCheck);
    }
    row->addStretch();
    layout->addLayout(row);
    paneStack = new CShownPaneStack(this);
    layout->addWidget(paneStack, 1);
    FillPaneCombo(RecordTypeNone);
}

// Deletes the panes while the members of this class still exist; left to the parent's clean-up of
// its children, they would go after those members.
CRecordsInspectorWidget::~CRecordsInspectorWidget()
{
    ClearPanes();
}

void CRecordsInspectorWidget::SetRecordSet(ERecordType type, const QSharedPointer<CRecordSet>& newRecordSet,
                                           const DocumentGeneralSettings& settings)
{
    // Goes first, because it also resets the record set, the type and the sources. Records pushed
    // before this call are forgotten and have to be pushed again after it.
    ClearPanes();
    recordSet = newRecordSet;
    recordType = newRecordSet ? type : RecordTypeNone;
    documentSettings = settings;
    if (!recordSet)
        return;
    paneEntries = InspectorPaneEntries(settingsPrefix, recordType, recordSet);
    // One null slot for each entry, so that an index into the pane combo serves panes,
    // paneEntries, paneTitles and paneKeys alike.
    panes.fill(nullptr, paneEntries.size());
    for (const RecordsInspectorPaneEntry& entry : qAsConst(paneEntries)) {
        paneTitles.append(entry.title);
        paneKeys.append(entry.key);
    }
    FillPaneCombo(recordType);
    if (CRecordsInspectorPane* pane = CurrentPane()) {
        pane->Activate();
        PassSourceToPane(pane);
    }
}

CRecordsInspectorPane* CRecordsInspectorWidget::ShowPane(int index)
{
    // A reference into the vector, through which the new pane is stored. The index must lie within
    // panes, and panes must not be resized before the method returns, which binds the receivers of
    // SignalPaneBuilt too.
    CRecordsInspectorPane*& pane = panes[index];
    if (!pane) {
        CCmnSignalsLock lock(this);
        pane = paneEntries.at(index).build(documentSettings, paneStack);
        pane->ApplyPreferences(preferences);
        connect(pane, &CRecordsInspectorPane::SignalTagResults, this,
                &CRecordsInspectorWidget::Slot_TagResults_InspectorPane);
        paneStack->addWidget(pane);
        emit SignalPaneBuilt(pane);
    }
    // Set after the build, so during SignalPaneBuilt CurrentPane() still gives the pane shown
    // before, or null for the first.
    shownPane = index;
    paneStack->setCurrentWidget(pane);
    return pane;
}

void CRecordsInspectorWidget::ClearPanes()
{
    CCmnSignalsLock lock(this);
    selectedRecord = 0;
    markerRecord = 0;
    taggedRecords.clear();
    listedRecords.clear();
    shownPane = -1;
    FillPaneCombo(RecordTypeNone);
    for (CRecordsInspectorPane* pane : qAsConst(panes)) {
        if (pane) {
            paneStack->removeWidget(pane);
            delete pane;
        }
    }
    panes.clear();
    paneEntries.clear();
    paneTitles.clear();
    paneKeys.clear();
    recordSet.reset();
    recordType = RecordTypeNone;
}

void CRecordsInspectorWidget::FillPaneCombo(ERecordType type)
{
    CCmnSignalsLock lock(this);
    paneCombo->clear();
    if (sourceCombo)
        sourceCombo->clear();
    if (IsValidRecordType(type) && !paneTitles.isEmpty()) {
        paneCombo->addItems(paneTitles);
        paneCombo->setEnabled(true);
        paneCombo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the pane is shown by a direct call.
        // RebuildSourceCombo comes after it because it asks the current pane which sources it
        // supports.
        ShowPane(0);
        if (sourceCombo) {
            locked = false;
            RebuildSourceCombo(false);
            ofLabel->setEnabled(true);
        }
        return;
    }
    paneCombo->setEnabled(false);
    if (sourceCombo) {
        locked = false;
        lockCheck->setChecked(false);
        sourceCombo->setEnabled(false);
        ofLabel->setEnabled(false);
        lockCheck->setEnabled(false);
    }
}

CRecordsInspectorPane* CRecordsInspectorWidget::CurrentPane() const
{
    // value() gives null for an index outside the vector, which covers the -1 that stands for no
    // pane.
    return panes.value(shownPane);
}

CRecordsInspectorWidget::ESourceKind CRecordsInspectorWidget::CurrentSourceKind() const
{
    quint32 kind = SourceSelectedRecord;
    if (sourceCombo && sourceCombo->currentIndex() >= 0)
        kind = sourceCombo->currentData().toUInt();
    if (kind == SourceTaggedRecords && !(modeMask & ModeTaggedSource))
        return SourceSelectedRecord;
    return ESourceKind(kind);
}

void CRecordsInspectorWidget::RebuildSourceCombo(bool keepKind)
{
    if (!sourceCombo)
        return;
    CCmnSignalsLock lock(this);
    // Read before clear(), which would lose the choice.
    const ESourceKind kind = CurrentSourceKind();
    sourceCombo->clear();
    const CRecordsInspectorPane* pane = CurrentPane();
    if (!pane || pane->SupportsSelectedRecordSource())
        sourceCombo->addItem(QStringLiteral("Selected Record"), quint32(SourceSelectedRecord));
    if ((modeMask & ModeSourceControls) && (!pane || pane->SupportsMultipleRecordSources())) {
        if (modeMask & ModeTaggedSource)
            sourceCombo->addItem(QStringLiteral("Tagged Records"), quint32(SourceTaggedRecords));
        if (!pane || pane->SupportsAllRecordsSource())
            sourceCombo->addItem(QStringLiteral("All Records"), quint32(SourceAllRecords));
    }
    int index = 0;
    if (keepKind) {
        // For example, a choice of SourceAllRecords (2) carried to a pane that offers the selected
        // record alone is not found: the first item is chosen and the lock is released, since the
        // source it held is gone.
        index = sourceCombo->findData(quint32(kind));
        if (index < 0) {
            index = 0;
            locked = false;
        }
    }
    sourceCombo->setCurrentIndex(index);
    EnableSourceControls();
}

// Expects the source combo to exist. With one item both controls are disabled; with three, the
// combo follows the lock and the check box stays enabled so that the lock can be undone.
void CRecordsInspectorWidget::EnableSourceControls()
{
    CCmnSignalsLock lock(this);
    sourceCombo->setEnabled(sourceCombo->count() > 1 && !locked);
    lockCheck->setEnabled(sourceCombo->count() >= 2);
    lockCheck->setChecked(locked);
}

void CRecordsInspectorWidget::PassSourceToPane(CRecordsInspectorPane* pane)
{
    if (!pane)
        return;
    const ESourceKind kind = CurrentSourceKind();
    switch (kind) {
    // Record 0 means no selection and gives an empty list, not a list holding 0.
    case SourceSelectedRecord:
        pane->SetSourceRecords(SourceCaption(kind),
                               selectedRecord ? QVector<qint32>{selectedRecord} : QVector<qint32>(), markerRecord);
        break;
    case SourceTaggedRecords: pane->SetSourceRecords(SourceCaption(kind), taggedRecords, markerRecord); break;
    case SourceAllRecords: pane->SetSourceRecords(SourceCaption(kind), listedRecords, markerRecord); break;
    }
}

// Stores the record even while locked; unlocking then passes the latest. With record 5 locked and
// 9 selected meanwhile, the pane keeps 5 until the lock is released.
void CRecordsInspectorWidget::SetSelectedRecord(qint32 record)
{
    selectedRecord = record;
    if (!locked && CurrentSourceKind() == SourceSelectedRecord)
        PassSourceToPane(CurrentPane());
}

void CRecordsInspectorWidget::SetTaggedRecords(const QVector<qint32>& records)
{
    if (!(modeMask & ModeTaggedSource))
        return;
    taggedRecords = records;
    if (!locked && CurrentSourceKind() == SourceTaggedRecords)
        PassSourceToPane(CurrentPane());
}

void CRecordsInspectorWidget::SetListedRecords(const QVector<qint32>& records)
{
    listedRecords = records;
    if (!locked && CurrentSourceKind() == SourceAllRecords)
        PassSourceToPane(CurrentPane());
}

// The marker goes along with each kind of source, so the kind is not checked.
void CRecordsInspectorWidget::SetMarkerRecord(qint32 record)
{
    markerRecord = record;
    if (!locked)
        PassSourceToPane(CurrentPane());
}

// Works in spite of the lock, and also runs over panes not shown yet, whose null slots
// PassSourceToPane skips.
void CRecordsInspectorWidget::ClearSources()
{
    CCmnSignalsLock lock(this);
    selectedRecord = 0;
    markerRecord = 0;
    taggedRecords.clear();
    listedRecords.clear();
    for (CRecordsInspectorPane* pane : qAsConst(panes))
        PassSourceToPane(pane);
}

void CRecordsInspectorWidget::RepassSource()
{
    PassSourceToPane(CurrentPane());
}

void CRecordsInspectorWidget::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    preferences = settings;
    for (CRecordsInspectorPane* pane : qAsConst(panes)) {
        if (pane)
            pane->ApplyPreferences(settings);
    }
}

void CRecordsInspectorWidget::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    documentSettings = settings;
    for (CRecordsInspectorPane* pane : qAsConst(panes)) {
        if (pane)
            pane->ApplyDocumentSettings(settings);
    }
    PassSourceToPane(CurrentPane());
}

ERecordType CRecordsInspectorWidget::CurrentResultsRecordType() const
{
    const CRecordsInspectorPane* pane = CurrentPane();
    return pane ? pane->ResultsRecordType() : RecordTypeNone;
}

QVector<qint32> CRecordsInspectorWidget::CurrentResultsIds() const
{
    const CRecordsInspectorPane* pane = CurrentPane();
    return pane ? pane->ResultRecordIDs() : QVector<qint32>();
}

void CRecordsInspectorWidget::Slot_activated_ComboBox_SelectPane(int index)
{
    if (SignalsLocked() || index == shownPane || index < 0 || index >= panes.size())
        return;
    // Has to be read before ShowPane moves shownPane to the new index.
    CRecordsInspectorPane* left = CurrentPane();
    CRecordsInspectorPane* shown = ShowPane(index);
    if (left)
        left->Deactivate();
    shown->Activate();
    // The new pane may support other sources, so the combo is rebuilt, keeping the kind where it
    // can, before the source is read from it.
    RebuildSourceCombo(true);
    PassSourceToPane(shown);
}

void CRecordsInspectorWidget::Slot_activated_ComboBox_SelectSource(int)
{
    if (SignalsLocked() || !sourceCombo || locked)
        return;
    PassSourceToPane(CurrentPane());
}

void CRecordsInspectorWidget::Slot_stateChanged_CheckBox_LockSource(int state)
{
    if (SignalsLocked() || !sourceCombo)
        return;
    locked = state != Qt::Unchecked;
    sourceCombo->setEnabled(!locked && sourceCombo->count() > 1);
    if (!locked)
        PassSourceToPane(CurrentPane());
}

void CRecordsInspectorWidget::Slot_TagResults_InspectorPane()
{
    emit SignalTagResults();
}
