#pragma once

#include <QList>
#include <QString>
#include <QVector>

// What an input column of a pedigree file holds. The values are stored in the "columns" text form.
enum EImportColumnKind : int {
    eImportColumnAnimalId = 1,
    eImportColumnSireId = 2,
    eImportColumnDamId = 3,
    eImportColumnSex = 4,
    eImportColumnDateOfBirth = 5,
    eImportColumnName = 6,
    eImportColumnSireName = 7,
    eImportColumnDamName = 8,
    eImportColumnDateOfDeath = 9,
    eImportColumnAlive = 10,
    eImportColumnDead = 11,
    eImportColumnUserField = 12,
    eImportColumnIgnore = 13
};

constexpr int kImportColumnKindCount = 13;

// How the values of an input column are read.
enum EImportColumnType : int {
    eImportColumnText = 1,
    eImportColumnDate = 2,
    eImportColumnInteger = 3,
    eImportColumnNumber = 4
};

// One input column; position 0 of the list is the first field of a line.
struct ImportColumn
{
    int kind = eImportColumnIgnore;
    int type = eImportColumnText;
    QString label; // a user field's heading; the header text or "N/A" for other kinds
};

// The column specification of an import with its reading options.
class ImportColumnSpec
{
public:
    ImportColumnSpec();

    // The defaults: no columns, case-insensitive identifiers, no null identifier, the sex words of the
    // current terminology and the application's input date pattern.
    void Reset();

    QVector<ImportColumn> columns;
    bool caseSensitiveIds = false;
    QString nullId;      // identifier text that stands for "no identifier"
    QString maleWords;   // comma-separated values of the Sex column meaning male
    QString femaleWords; // likewise female
    QString dateFormat;  // bracketed date input pattern
};

// The deduced and the user's specification, exchanged between the open command and the Columns page.
struct ImportColumnChoice
{
    bool automatic = true;
    bool customFollowsDeduced = true; // every deduction also replaces the custom spec while set
    ImportColumnSpec automaticSpec;
    ImportColumnSpec customSpec;
};

// Display texts in the current terminology; empty for a value out of range.
QString ImportColumnKindText(int kind);
QString ImportColumnTypeText(int type);
// The types the editor offers for a kind, in order; empty for a kind out of range.
QList<int> AllowedImportColumnTypes(int kind);

// The one-line text form stored under "columns", e.g.
// "0;1:4,1,N/A;2:1,1,N/A;cs:0;nullid:;male:M,MALE;female:F,FEMALE;dateformat:[[dd/]mm/]yyyy".
// Commas are dropped from labels, colons and semicolons from every value.
QString WriteImportColumnSpec(const ImportColumnSpec& spec);
// False (and the column specification reset) when the text is not a version-0 form; anything else is
// repaired: a gap or a malformed column becomes an Ignore column, unknown keys and numbers out of 1-255
// are skipped.
bool ReadImportColumnSpec(ImportColumnSpec& spec, const QString& text);
