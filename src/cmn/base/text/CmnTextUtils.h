#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Number and short display texts, recognition of booleans and numbers in imported text, and a few
// numeric helpers shared by every layer. All are stateless.

QString CmnIntToString(int value);
QString CmnInt64ToString(qint64 value);
// Fixed-point text; a negative decimal count means 3.
QString CmnDoubleToString(double value, int decimals);
// The value itself, for the files other programs read: the shortest fixed-point text that reads back as the same
// double, with a dot and without digit grouping whatever the locale, and without an exponent, which not every
// reader takes for a number.
QString CmnExactDoubleToString(double value);
// The same for a value kept as a float: the shortest text that reads back as the same float ("0.1", not the
// "0.10000000149011612" of the double it widens to).
QString CmnExactFloatToString(float value);

// "1,234,567"; values below 1000 (every negative value included) are plain decimal text.
QString CmnFormatIntGrouped(int value);
QString CmnFormatInt64Grouped(qint64 value);

// "3 animals", "1 animal"; the singular is used when the count is 1 or the plural is empty.
QString CmnCountText(qint64 count, const QString& singular, const QString& plural);
// "1/10 animal" when n differs from total, else CmnCountText of n.
QString CmnCountOfTotalText(qint64 n, qint64 total, const QString& singular, const QString& plural);

// fraction x 100 with the given decimals (a negative count means 2) and "%".
QString CmnFormatPercent(double fraction, int decimals);
// Megabytes (2^20 bytes) rounded to the nearest tenth, followed directly by "Mb": "12.3Mb".
QString CmnFormatMegabytes(quint64 bytes);
// "-2 + 3/8": sign, whole part (with wholePart) and a fraction whose value lies within the tolerance
// of the value; with both flags, exact power-of-two denominators are preferred. Denominators stay
// below 2^28. A value of exactly 0 gives empty text; infinities and NaN give their plain text.
QString CmnFormatMixedFraction(double value, bool powerOfTwoDenominators, bool wholePart, double tolerance);

// "none", "once", "%1 times".
QString CmnTimesText(int count);
// Compact labels of positive numbers: a ... z, a1 ... z9, a10 ... z99, a100 ... z999, a1000 ...;
// empty for numbers below 1.
QString CmnAlphaNumericLabel(int n);

QString CmnBoolToText(bool value);
// Recognises T, TRUE, YES, Y, 1 and F, FALSE, NO, N, 0 (trimmed, any case); anything else gives false
// with *recognised cleared.
bool CmnParseBool(const QString& text, bool* recognised = nullptr);
// An optional sign and one or more digits.
bool CmnIsIntegerText(const QString& text);
// An optional sign and digits with an optional decimal point ("5.", ".5", "-2.25"); no exponent.
bool CmnIsNumberText(const QString& text);

// The characters of a line-ending kind: 0 carriage return, 2 carriage return and line feed, any
// other kind line feed.
QString CmnLineEndText(int kind);
// The title of the options dialog and its menu command.
QString CmnPreferencesTitle();

// Index of the first place where first is directly followed by second; -1 when there is none.
int CmnFindCharPair(const QString& text, QChar first, QChar second);

// Two lower-case hexadecimal digits per byte.
QString CmnBytesToHex(const QByteArray& bytes);
// One byte per pair of characters, high nibble first; an odd last character is ignored and a
// character that is not a hexadecimal digit counts as 0.
QByteArray CmnHexToBytes(const QString& text);

// The smallest power of two from 1 to 2^30 that is not below n; 0 when n is above 2^30.
int CmnNextPowerOfTwo(qint64 n);
// The largest element count one allocation may hold for the element size; 0 for a size below 1.
qint64 CmnMaxElementCount(qint64 elementSize);
void CmnZeroMemory(void* block, std::size_t size);
