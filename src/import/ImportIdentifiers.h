#pragma once

#include <QString>
#include <QStringView>

class CImportBuild;

// The middle phases of an import: from the stored lines, drop those without an identifier or with one
// already used, collect every identifier of an individual or a parent into one sorted list that gives each
// its record number, create one individual per remaining line with its parents linked, and a founder for
// every parent without a line of its own. Integer and text identifiers differ only in how a field becomes a
// key, how keys are looked up and how identifiers are written.

// Takes the null identifier from the column specification; the columns must be checked.
void PrepareImportIdentifiers(CImportBuild& build);
// The key of an identifier field (CImportBuild::noKey for none). A field of an Integer column that holds no
// integer identifier ends the import: false with the error text.
bool ReadImportIdentifierKey(CImportBuild& build, QStringView field, qint32 lineNumber, qint64& key,
                             QString& error);
// The phases from "Detecting duplicate IDs..." to "Creating missing founder records...": an empty text,
// "Cancelled" or an error (no individual left).
QString CreateImportRecords(CImportBuild& build);
