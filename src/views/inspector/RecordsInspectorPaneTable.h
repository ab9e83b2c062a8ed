#pragma once

#include "RecordTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

class CRecordSet;
class CRecordsInspectorPane;
class QWidget;
struct DocumentGeneralSettings;

// One pane of the inspector's stack with its combo title and the key it is known by.
struct RecordsInspectorPaneEntry
{
    CRecordsInspectorPane* pane = nullptr;
    QString title;
    QString key;
};

// The panes that inspect records of a type, in stack order, each with the inspector's prefix followed by its
// own suffix as settings prefix.
QVector<RecordsInspectorPaneEntry> BuildInspectorPanes(const QString& inspectorPrefix, ERecordType type,
                                                       const QSharedPointer<CRecordSet>& recordSet,
                                                       const DocumentGeneralSettings& settings, QWidget* parent);
