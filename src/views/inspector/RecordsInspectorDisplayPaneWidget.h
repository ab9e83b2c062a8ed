#pragma once

#include "CmnControls.h"
#include "PreferenceSettings.h"
#include "RecordTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

class CRecordSet;
struct DocumentGeneralSettings;

// A graph or compound results view that a display pane of the inspector hosts: it takes the records the host
// feeds it, follows the preferences and the document settings, and refreshes itself when any of them change.
class CRecordsInspectorDisplayPaneWidget : public CCmnWidget
{
    Q_OBJECT
public:
    // The name prefixes the widget's stored view state and names it as a work requester.
    CRecordsInspectorDisplayPaneWidget(const QString& name, ERecordType recordType,
                                       const QSharedPointer<CRecordSet>& recordSet, QWidget* parent = nullptr);
    ~CRecordsInspectorDisplayPaneWidget() override;

    virtual void ApplyPreferences(const PreferenceAndHighlightSettings& settings);
    virtual void ApplyDocumentSettings(const DocumentGeneralSettings&) {}
    // The records to analyse, the caption of their kind and the record type they were chosen as.
    virtual void SetSourceRecords(const QString& caption, const QVector<qint32>& records, int sourceRecordType);
    // The one record the inspector's source names, beside a source of every record of the type.
    virtual void SetCurrentRecord(qint32 record);

    const QString& Name() const { return name; }
    ERecordType RecordType() const { return recordType; }
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    const QString& Caption() const { return caption; }
    const QVector<qint32>& SourceRecords() const { return sourceRecords; }
    int SourceRecordType() const { return sourceRecordType; }
    qint32 CurrentRecord() const { return currentRecord; }
    const PreferenceAndHighlightSettings& Preferences() const { return preferences; }

protected:
    // Requests and shows the results of the current source; called whenever it or a setting changes while a
    // record set is bound.
    virtual void Refresh() = 0;

private:
    QString name;
    ERecordType recordType;
    QSharedPointer<CRecordSet> recordSet;
    QString caption;
    QVector<qint32> sourceRecords;
    int sourceRecordType = 0;
    qint32 currentRecord = 0;
    PreferenceAndHighlightSettings preferences;
};
