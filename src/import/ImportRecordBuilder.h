#pragma once

#include <QString>

class CCmnProgressDialog;
class CDocumentProgress;
class CRecordSet;
class ImportColumnSpec;
class QIODevice;
class QStringList;
struct CmnCsvFormat;
struct CmnTextEncoding;

// Turns an open pedigree text file, one individual per delimited line, into the individuals of the record
// set and completes it with its derived records: founders first, numbered in order, families and litters.
// The file is read from the device's current position in the encoding and CSV format, its columns as the
// specification says; every non-empty date of birth and of death moves by the day shift. Progress, Cancel
// and the self-parenting question go through the progress dialog, which may be null; with a dialog the import
// runs on a thread of its own while the dialog's thread handles events and answers the question. Warning lines are
// appended to messages; notice is left for the caller to show after success (the import sets none).
// Returns an empty text on success, "Cancelled" when the user cancelled, or the error; on failure the record
// set is left partly built, for the caller to discard.
QString CreateRecordSetFromImportTable(CRecordSet& recordSet, CCmnProgressDialog* progress, QString& notice,
                                       QStringList& messages, const CmnTextEncoding& encoding,
                                       const CmnCsvFormat& format, const ImportColumnSpec& columns,
                                       QIODevice* device, qint32 dayShift);
// The same, reporting to a document progress, under whose Run the import takes place; the self-parenting
// question is asked over the progress's dialog, on the dialog's thread.
QString CreateRecordSetFromImportTableWithProgress(CRecordSet& recordSet, CDocumentProgress* progress,
                                                   QString& notice, QStringList& messages,
                                                   const CmnTextEncoding& encoding, const CmnCsvFormat& format,
                                                   const ImportColumnSpec& columns, QIODevice* device,
                                                   qint32 dayShift);
