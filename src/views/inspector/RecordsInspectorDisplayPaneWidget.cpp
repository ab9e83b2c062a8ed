#include "RecordsInspectorDisplayPaneWidget.h"

#include "RecordSet.h"

CRecordsInspectorDisplayPaneWidget::CRecordsInspectorDisplayPaneWidget(const QString& name, ERecordType recordType,
                                                                       const QSharedPointer<CRecordSet>& recordSet,
                                                                       QWidget* parent)
    : CCmnWidget(parent)
    , name(name)
    , recordType(recordType)
    , recordSet(recordSet)
{
}

CRecordsInspectorDisplayPaneWidget::~CRecordsInspectorDisplayPaneWidget() = default;

void CRecordsInspectorDisplayPaneWidget::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    preferences = settings;
    if (recordSet)
        Refresh();
}

void CRecordsInspectorDisplayPaneWidget::SetSourceRecords(const QString& newCaption, const QVector<qint32>& records,
                                                          int newSourceRecordType)
{
    caption = newCaption;
    sourceRecords = records;
    sourceRecordType = newSourceRecordType;
    if (recordSet)
        Refresh();
}

void CRecordsInspectorDisplayPaneWidget::SetCurrentRecord(qint32 record)
{
    currentRecord = record;
    if (recordSet)
        Refresh();
}
