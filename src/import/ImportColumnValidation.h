#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct ImportColumn;

// Checks the structural rules the import record builder relies on: the three identifier columns
// exist, no kind but User Field and Ignore occurs twice, the identifier columns share Text or Integer,
// name and date columns have fitting types, and Alive? and Dead? exclude each other. Sets message to
// the first problem in the current terminology's words (empty when the list is acceptable) and returns
// whether it is acceptable. The reading options of the column specification are not checked.
bool ValidateImportColumns(const QVector<ImportColumn>& columns, QString& message);

// The message for the first kind other than User Field and Ignore that more than one column has; empty when
// there is none. The import refuses such a list too, as it could only take one of the columns.
QString RepeatedImportColumnMessage(const QVector<ImportColumn>& columns);

// One line per Date column whose sampled values the date pattern does not all read, saying how many do not and
// the first of them: the import would leave them empty. Empty when every value reads.
QStringList ImportDateColumnWarnings(const QVector<ImportColumn>& columns, const QString& datePattern,
                                     const QList<QStringList>& sampleRows);
