#pragma once

#include "RecordsInspectorPane.h"

class CCmnComboBox;
class CRecordsInspectorDisplayPaneWidget;

// The inspector pane that hosts one display pane widget (a graph or a compound results view) and adapts the
// inspector's source to what the widget analyses.
class CRecordsInspectorDisplayPane : public CRecordsInspectorPane
{
    Q_OBJECT
public:
    enum EHostFlag : quint32 {
        // The widget gets every record of the type, and the source's single record as its current record.
        FeedAllRecords = 0x1,
        // The widget gets the source unchanged.
        FeedSource = 0x2,
        // The widget gets the individuals of the single source statistics record chosen by the sex combo.
        FeedStatsIndividuals = 0x4,
        OffersSelectedRecord = 0x8,
        OffersAllRecords = 0x10
    };

    // Takes the widget and the sex combo (may be null; the widget places it) as children.
    CRecordsInspectorDisplayPane(const QString& settingsPrefix, ERecordType recordType,
                                 const QSharedPointer<CRecordSet>& recordSet, const DocumentGeneralSettings& settings,
                                 quint32 hostFlags, CRecordsInspectorDisplayPaneWidget* widget,
                                 CCmnComboBox* sexCombo, QWidget* parent = nullptr);

    void SetSourceRecords(const QString& caption, const QVector<qint32>& records, qint32 marker) override;
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings) override;
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;
    bool SupportsSelectedRecordSource() const override { return hostFlags & OffersSelectedRecord; }
    bool SupportsAllRecordsSource() const override { return hostFlags & OffersAllRecords; }

    CRecordsInspectorDisplayPaneWidget* Widget() const { return widget; }

private slots:
    void Slot_activated_ComboBox_SexSelect(int index);

private:
    void FeedWidget();

    QString caption;
    QVector<qint32> sourceRecords;
    qint32 markerRecord = 0;
    quint32 hostFlags;
    CRecordsInspectorDisplayPaneWidget* widget;
    CCmnComboBox* sexCombo;
};
