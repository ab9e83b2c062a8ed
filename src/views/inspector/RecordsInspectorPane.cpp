/*
 * Holds the settings prefix, record type, record set and document settings that the inspector's
 * panes share; an override of ApplyDocumentSettings must call this one to keep the stored copy
 * current.
 */
#include "RecordsInspectorPane.h"

#include "RecordSet.h"

CRecordsInspectorPane::CRecordsInspectorPane(const QString& settingsPrefix, ERecordType recordType,
                                             const QSharedPointer<CRecordSet>& recordSet,
                                             const DocumentGeneralSettings& settings, QWidget* parent)
    : CCmnWidget(parent)
    , settingsPrefix(settingsPrefix)
    , recordType(recordType)
    , recordSet(recordSet)
    , documentGeneral(settings)
{
}

CRecordsInspectorPane::~CRecordsInspectorPane() = default;

void CRecordsInspectorPane::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    documentGeneral = settings;
}
