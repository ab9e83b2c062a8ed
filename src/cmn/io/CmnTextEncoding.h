#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// How a text file is encoded: character set, line ending and byte-order mark, with the stored text
// form "codec,lineend,flag" of the "textencoding" settings key (default "LOCALE,LOCALE,1").
struct CmnTextEncoding
{
    // "LOCALE" (the system locale's codec), "UTF-16" (taken as UTF-16LE) or any codec name.
    QString codec = QStringLiteral("LOCALE");
    // "CR", "LF", "CRLF", "SYSTEM" or "LOCALE", compared without regard to case.
    QString lineEnd = QStringLiteral("LOCALE");
    // Reading: skip a leading byte-order mark of the codec. Writing: write one.
    bool byteOrderMark = true;

    QString ToText() const;
    // Exactly three comma-separated fields; anything else returns false and leaves the value unchanged.
    bool FromText(const QString& text);

    bool operator==(const CmnTextEncoding& other) const;
    bool operator!=(const CmnTextEncoding& other) const { return !(*this == other); }
};

// "LOCALE" gives the locale codec, "UTF-16" the UTF-16LE codec, any other name the codec registered
// under it; null for an unknown name.
QTextCodec* CmnCodecForName(const QString& name);
// "LOCALE" gives the locale codec's own name, "UTF-16" gives "UTF-16LE"; other names are returned as they are.
QString CmnCodecDisplayName(const QString& name);
// Line-ending mode of a line-end text: 0 CR, 1 LF, 2 CR LF (also for "SYSTEM", "LOCALE" and unknown texts).
int CmnLineEndingFromText(const QString& text);
// The byte-order mark of "UTF-32LE", "UTF-32BE", "UTF-16BE", "UTF-16LE", "UTF-16" and "UTF-8" (exact names);
// empty for others.
QByteArray CmnByteOrderMark(const QString& codecName);

// The codec of a sample without a byte-order mark in UTF-16 or UTF-32, told by where its zero bytes fall: a
// text of mostly Latin letters, digits and punctuation has a zero high byte in nearly every unit and none in
// the low bytes. "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", or empty when the zero bytes tell none of
// them (a text of one-byte characters has no zero byte at all).
QString CmnWideCodecFromZeroBytes(const QByteArray& sample);
// The size of a code unit in bytes of a codec name (2 for UTF-16, 4 for UTF-32, else 1), and whether its
// units are big-endian.
int CmnCodeUnitSize(const QString& codecName, bool* bigEndian = nullptr);

// Fills the encoding from the start of a file: the codec from a byte-order mark, else from the zero bytes of
// UTF-16 or UTF-32 (CmnWideCodecFromZeroBytes), else "LOCALE"; the line end from the most frequent kind of
// line end in the sample. Returns false when the sample holds bytes that the detected codec cannot decode (on
// a UTF-8 locale, typically a windows-1252 file without a mark), so that the caller can propose another codec.
bool CmnDetectEncodingFromBOM(CmnTextEncoding& encoding, const QByteArray& sample);

// Whether the start of a file is text in an encoding the program reads. No one-byte text holds a zero byte, so
// zero bytes where neither a byte-order mark nor their places tell UTF-16 or UTF-32 mark a binary file; so does
// a sample more than half of whose characters are control characters other than tab, line ends and form feed.
// An empty sample is text.
bool CmnLooksLikeText(const QByteArray& sample);
