#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Rules that the column deduction and the import record builder share about field values, so that a
// column deduced as Integer reads every sampled value back unchanged.

// An identifier can be stored as an integer when its trimmed text is a 64-bit integer written the one
// way that integer is written: no plus sign and no leading zero, so that "007" and "7" stay two
// identifiers. value receives the integer.
bool ReadImportIntegerId(QStringView text, qint64* value = nullptr);

// A user field's trimmed text is an integer that its 32-bit storage holds.
bool ReadImportUserInteger(const QString& text, qint32* value = nullptr);

// A plain decimal: an optional minus, digits without a leading zero (a lone 0 aside), and an optional point
// with at least one digit after it, fifteen digits in all. value receives the double nearest to it, the one
// QString::toDouble reads; false for any other text, which a caller reads with QString::toDouble.
bool ReadImportPlainDecimal(QStringView text, double* value);

// The trimmed text is one that files write for an unknown parent: "NA", "N/A", "-", ".", "?", "unknown" or
// "unk" (any case), "-1", or "0" (which integer identifiers already take as no parent).
bool IsUnknownParentToken(QStringView text);
// The tokens among them that are no number: they never make a column numeric or textual.
bool IsNonNumericUnknownParentToken(QStringView text);
// A parent field the import leaves unknown unless the identifier column has the same value: a non-numeric
// token, and "0" too among text identifiers (integer identifiers take 0 as no parent by its value).
bool IsImportUnknownParentWord(QStringView text, bool textIds);

// The text in upper case as QString::toUpper writes it, without a copy when it holds no lower-case letter (as
// most identifiers): scratch holds the copy when one is needed. Millions of fields are compared in upper case.
QStringView ImportUpperCase(QStringView text, QString& scratch);
// Sets target to text, in the storage target already has when it is large enough.
void ImportAssignText(QString& target, QStringView text);
