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

// An identifier field on its way to its key (CImportBuild::noKey for none): an integer gives its key at once;
// a text is hashed, and its key is found later in the order of the lines (CImportTextKeys::KeyOf).
struct CImportIdField
{
    qint64 key = 0;   // the key, unless text is set
    QStringView text; // a text identifier as compared, whose key is still to be found
    quint32 hash = 0;
    bool unknownWord = false; // no key for a word such as the null ID or "NA", which the messages count
};
// Reads an identifier field; an upper-case copy goes to scratch, which must stay unchanged while read.text is
// used. A field of an Integer column that holds no integer identifier ends the import: false with the error;
// but a parent field with a word for an unknown parent ("NA", "unknown", ...) is no parent. Reads nothing
// that the key lookups change, so that lines may be read on several threads.
bool ReadImportIdentifier(const CImportBuild& build, QStringView field, bool parent, qint32 lineNumber,
                          QString& scratch, CImportIdField& read, QString& error);
// The phases from "Detecting duplicate IDs..." to "Creating missing founder records...": an empty text,
// "Cancelled" or an error (no individual left).
QString CreateImportRecords(CImportBuild& build);
