#pragma once

#include "CmnControls.h"
#include "DocumentSettings.h"
#include "RecordTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

class CRecordSet;
class PreferenceAndHighlightSettings;

// A page of the records inspector: it takes the records the inspector hands it (the source), follows the
// preferences and the document settings, says which sources it can inspect and reports its results for
// tagging. The inspector computes nothing itself; its panes request the analyses.
class CRecordsInspectorPane : public CCmnWidget
{
    Q_OBJECT
public:
    // The prefix names everything the pane stores among the hidden preferences; the document settings decide
    // the columns of its tables.
    CRecordsInspectorPane(const QString& settingsPrefix, ERecordType recordType,
                          const QSharedPointer<CRecordSet>& recordSet, const DocumentGeneralSettings& settings,
                          QWidget* parent = nullptr);
    ~CRecordsInspectorPane() override;

    // The records to inspect, the caption of their kind ("Selected Record", ...) and the listing's marker.
    virtual void SetSourceRecords(const QString& caption, const QVector<qint32>& records, qint32 marker) = 0;
    // The pane stops being, or becomes, the visible one.
    virtual void Deactivate() {}
    virtual void Activate() {}
    virtual void ApplyPreferences(const PreferenceAndHighlightSettings&) {}
    // Keeps the new settings; panes override to rebuild their columns.
    virtual void ApplyDocumentSettings(const DocumentGeneralSettings& settings);
    // The type and numbers of the records the pane found, for "Tag Results"; none by default.
    virtual ERecordType ResultsRecordType() const { return RecordTypeNone; }
    virtual QVector<qint32> ResultRecordIDs() const { return QVector<qint32>(); }
    virtual bool SupportsSelectedRecordSource() const { return true; }
    virtual bool SupportsMultipleRecordSources() const { return true; }
    virtual bool SupportsAllRecordsSource() const { return true; }

    const QString& SettingsPrefix() const { return settingsPrefix; }
    ERecordType RecordType() const { return recordType; }
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    const DocumentGeneralSettings& DocumentGeneral() const { return documentGeneral; }

signals:
    void SignalResultsChanged();
    void SignalTagResults();

protected:
    QString settingsPrefix;
    ERecordType recordType;
    QSharedPointer<CRecordSet> recordSet;
    DocumentGeneralSettings documentGeneral;
};
