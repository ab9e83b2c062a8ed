#pragma once

#include "ImportColumns.h"
#include "ImportMessages.h"
#include "ImportTextKeys.h"

#include "Record.h"

#include "CmnCsvFormat.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

class CCmnProgressDialog;
class CDocumentProgress;
class CRecordSet;

// Where the builder finds each kind of value among a line's fields (-1: no such column), settled by the
// column checks.
struct CImportColumnPlaces
{
    int animalId = -1;
    int sireId = -1;
    int damId = -1;
    int sex = -1;
    int dateOfBirth = -1;
    int dateOfDeath = -1;
    int name = -1;
    int status = -1;          // the "Alive?" column, else the "Dead?" column
    bool statusIsAlive = false;
    bool integerIds = false;
    bool integerSex = false;
    bool integerStatus = false;
    // User-field columns and their index in the individual property table, in column order.
    QVector<QPair<int, int>> userFields;
    int columnCount = 0;
};

// One data line of the file, converted once while it is scanned: its individual with every field but the
// numbers set, and the keys of its identifiers. A key is the integer identifier itself or, for text
// identifiers, the index of the text among the distinct texts; CImportBuild::noKey stands for none.
struct CImportLine
{
    std::unique_ptr<CRecordIndividual> individual; // null once the line is dropped or its record is placed
    QString name;
    qint64 id = 0;
    qint64 sire = 0;
    qint64 dam = 0;
    qint32 lineNumber = 0;
    // Once its record is placed: the record numbers of the individual and of its parents (0 unknown).
    qint32 recordNumber = 0;
    qint32 sireNumber = 0;
    qint32 damNumber = 0;
};

// What the phases of one import share: the inputs, the progress, the stored lines and the identifiers. The phases
// may run on a thread of their own: they report to the document progress, and only the self-parenting question
// goes to the dialog's thread.
class CImportBuild
{
public:
    CImportBuild(CRecordSet& recordSet, CCmnProgressDialog* dialog, CDocumentProgress* progress,
                 QStringList& messageLines, const ImportColumnSpec& spec, const CmnCsvFormat& format, qint32 dayShift);

    // Begins a phase's progress; false when the user cancelled.
    bool Begin(const QString& stepText, int maximum);
    // At an item of a loop: false once the user cancelled; the clock decides when the value is shown.
    bool Poll(int value) { return !stopped && (clock.elapsed() < nextPollMs || PollNow(value)); }
    // Ends a phase with its bar full; false when the user cancelled.
    bool End(int maximum) { return PollNow(maximum); }

    // Counts a parent left unknown for the word it was written as (in upper case unless identifiers are
    // case-sensitive); ReportUnknownParents says how many each word made unknown.
    void CountUnknownParent(QStringView word, qint64 count = 1);
    void ReportUnknownParents();

    // The word for an individual in warnings ("animal" in the lower case of the terminology).
    QString AnimalWord() const { return animalWord; }
    int StoredLineCount() const { return int(lines.size()); }

    CRecordSet& recordSet;
    // The dialog, on the thread that owns it, and what the phases report to; both may be null.
    CCmnProgressDialog* const dialog;
    CDocumentProgress* const progress;
    CImportMessages messages;
    const ImportColumnSpec spec;
    const CmnCsvFormat format;
    const qint32 dayShift;
    CImportColumnPlaces places;

    std::vector<CImportLine> lines;
    qint32 linesRead = 0;
    qint32 linesDropped = 0;
    qint32 nextSequenceNumber = 1;

    // Identifiers: the key that means none; for text identifiers the distinct texts as compared (upper case
    // unless case-sensitive) with their keys.
    qint64 noKey = -1;
    QString nullIdText;   // the null ID as compared
    qint64 nullIntId = 0; // the null ID as an integer
    CImportTextKeys textKeys;

private:
    // Shows the value and tests for cancel at once.
    bool PollNow(int value);

    // The words in the order they were met, with their counts: a file writes a handful of them.
    std::vector<std::pair<QString, qint64>> unknownParentWords;
    QElapsedTimer clock;
    qint64 nextPollMs = 0;
    bool stopped = false;
    QString animalWord;
};

extern const char* const kImportCancelled;

// The identifier of an individual of the record set being built, as the warnings name it: the names that the
// record set shows in place of identifiers may be empty.
QString ImportIdentifierText(const CRecordSet& recordSet, qint32 individual);
