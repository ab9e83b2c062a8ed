#pragma once

#include <QString>

class CCmnProgressDialog;
class CDocumentProgress;
class CRecordSet;
class QStringList;

// Turns a cleared record set filled with individuals (founders first, record numbers equal to positions, see
// CRecordSet::PutFoundersFirst and CRecordSet::RenumberIndividuals) into a complete pedigree: parents table,
// sexes deduced from parenthood, living flags from dates of death, offspring lists, families and litters with
// their links, trimmed lists, and the finalised record set. Appends one line per conflict to the warnings.
// Returns an empty text on success, "Cancelled" when the user cancelled (the set is then left partly built
// for the caller to discard) or an error text. The progress dialog may be null: no texts and no cancel.
QString BuildDerivedRecords(CRecordSet& recordSet, CCmnProgressDialog* progress, QStringList& warnings);
// The same, reporting to a document progress: on a thread of its own under CDocumentProgress::Run, so that the
// dialog's thread never waits for a step.
QString BuildDerivedRecordsWithProgress(CRecordSet& recordSet, CDocumentProgress* progress, QStringList& warnings);
