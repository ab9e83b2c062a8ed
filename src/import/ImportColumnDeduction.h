#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ImportColumnSpec;

// Proposes a column specification from a file's first lines as the CSV import wizard splits them:
// headerFields are the fields of the header line (empty without one), sampleRows the following lines.
// Recognised headings give the kinds; otherwise the shapes of the values do. Types follow the values:
// identifiers are Integer only when every sampled one reads back unchanged as a 64-bit integer, user
// fields only when every value fits 32 bits. One token such as "NA" that the parent columns write for
// an unknown parent becomes the column specification's null identifier. The date pattern is datePattern, or
// the one that reads the date columns' values where datePattern cannot (CmnDatePatternReadingAll). A pure
// function of its inputs and of the current terminology; it never fails.
void DeduceImportColumns(ImportColumnSpec& spec, const QStringList& headerFields, const QList<QStringList>& sampleRows,
                         const QString& datePattern);
