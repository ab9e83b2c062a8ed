#include "RecordsInspectorPaneTable.h"

#include "RecordsInspectorPane.h"

QVector<RecordsInspectorPaneEntry> BuildInspectorPanes(const QString&, ERecordType,
                                                       const QSharedPointer<CRecordSet>&,
                                                       const DocumentGeneralSettings&, QWidget*)
{
    return {};
}
