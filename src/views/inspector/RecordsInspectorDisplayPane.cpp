/*
 * Hosts one display widget in an inspector pane and decides which records it shows. The source and
 * marker are kept in members, and one feeding step reads them together with the host flags and
 * hands the widget its list. That step runs when the source changes and when the user picks
 * another entry in the sex combo, so both paths give the same result for the same state.
 */
#include "RecordsInspectorDisplayPane.h"

#include "RecordsInspectorDisplayPaneWidget.h"

#include "Record.h"
#include "RecordSet.h"
#include "TerminologyCombos.h"

#include "CmnControls.h"

#include <QVBoxLayout>

CRecordsInspectorDisplayPane::CRecordsInspectorDisplayPane(const QString& settingsPrefix, ERecordType recordType,
                                                           const QSharedPointer<CRecordSet>& recordSet,
                                                           const DocumentGeneralSettings& settings,
                                                           quint32 hostFlags,
                                                           CRecordsInspectorDisplayPaneWidget* widget,
                                                           CCmnComboBox* sexCombo, QWidget* parent)
    : CRecordsInspectorPane(settingsPrefix, recordType, recordSet, settings, parent)
    , hostFlags(hostFlags)
    , widget(widget)
    , sexCombo(sexCombo)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout already belongs to the pane, so adding the widget makes the pane its parent, and
    // Qt deletes it with the pane.
    layout->addWidget(widget);
    // Only the statistics feed reads the combo, so other hosts need no refeed when its choice
    // changes.
    if (sexCombo && (hostFlags & FeedStatsIndividuals))
        connect(sexCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorDisplayPane::Slot_activated_ComboBox_SexSelect);
}

void CRecordsInspectorDisplayPane::SetSourceRecords(const QString& newCaption, const QVector<qint32>& records,
                                                    qint32 marker)
{
    caption = newCaption;
    sourceRecords = records;
    markerRecord = marker;
    FeedWidget();
}

void CRecordsInspectorDisplayPane::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    widget->ApplyPreferences(settings);
}

void CRecordsInspectorDisplayPane::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    CRecordsInspectorPane::ApplyDocumentSettings(settings);
    widget->ApplyDocumentSettings(settings);
}

void CRecordsInspectorDisplayPane::Slot_activated_ComboBox_SexSelect(int)
{
    if (!SignalsLocked())
        FeedWidget();
}

void CRecordsInspectorDisplayPane::FeedWidget()
{
    // The flags are tested independently and in this order, so a later feed follows an earlier
    // one. Here the source only picks the current row: source {7} lists all records, then makes 7
    // current, while several sources make no such call.
    if (hostFlags & FeedAllRecords) {
        widget->SetSourceRecords(QStringLiteral("All Records"),
                                 recordSet ? recordSet->RecordNumbers(recordType) : QVector<qint32>(), 0,
                                 markerRecord);
        if (sourceRecords.size() == 1)
            widget->SetCurrentRecord(sourceRecords.first());
    }
    if (hostFlags & FeedSource)
        widget->SetSourceRecords(caption, sourceRecords, recordType, markerRecord);
    if (hostFlags & FeedStatsIndividuals) {
        const CRecordStats* stats = nullptr;
        // Statistics records are numbered from 1: with a count of 5, sources 1 to 5 pass, while 0,
        // 6 or two sources at once empty the widget.
        if (recordSet && sourceRecords.size() == 1 && sourceRecords.first() >= 1
            && sourceRecords.first() <= recordSet->StatsCount())
            stats = recordSet->StatsRecord(sourceRecords.first());
        if (!stats) {
            widget->SetSourceRecords(QString(), QVector<qint32>(), 0, 0);
            return;
        }
        const int list = sexCombo ? TermFilterComboValue(sexCombo) : int(OffspringAll);
        widget->SetSourceRecords(stats->IdText(*recordSet), stats->MemberList(EOffspringList(list)), 0, 0);
    }
}
