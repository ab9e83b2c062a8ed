#pragma once

#include "RecordTypes.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

class CRecordSet;
class CRecordsInspectorPane;
class QWidget;
struct DocumentGeneralSettings;

// One pane of the inspector's stack: its combo title, the key it is known by and how it is built, with the
// document settings of the moment under the given parent. The inspector builds a pane when it is first shown:
// all of them for every listing of a million records held the window when a document came.
struct RecordsInspectorPaneEntry
{
    QString title;
    QString key;
    std::function<CRecordsInspectorPane*(const DocumentGeneralSettings&, QWidget*)> build;
};

// The panes that inspect records of a type, in stack order, each with the inspector's prefix followed by its
// own suffix as settings prefix.
QVector<RecordsInspectorPaneEntry> InspectorPaneEntries(const QString& inspectorPrefix, ERecordType type,
                                                        const QSharedPointer<CRecordSet>& recordSet);
