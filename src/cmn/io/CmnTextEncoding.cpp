/*
 * Turns encoding settings into text and back, maps codec names to Qt codecs, marks and unit sizes,
 * and guesses a file's encoding from its first bytes. The guess tries byte-order marks first, then
 * the places of zero bytes, then falls back to "LOCALE"; the sample is then decoded with the
 * chosen codec to count its line ends. The text check runs the same guess and judges the decoded
 * characters. The functions keep no state, and they share the special names "LOCALE" and "UTF-16",
 * which have to mean the same in each of them.
 */
#include "CmnTextEncoding.h"

#include <QStringList>
#include <QTextCodec>
#include <QTextDecoder>
#include <memory>

QString CmnTextEncoding::ToText() const
{
    return codec + QLatin1Char(',') + lineEnd + QLatin1Char(',') + QLatin1Char(byteOrderMark ? '1' : '0');
}

bool CmnTextEncoding::FromText(const QString& text)
{
    // Empty parts count as fields, so "UTF-8,,1" is accepted with an empty line end. The members
    // are assigned only after the count is checked, which leaves them unchanged on failure.
    const QStringList fields = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() != 3)
        return false;
    codec = fields[0];
    lineEnd = fields[1];
    // Text that is not a number converts to 0 and so reads as false; any nonzero number reads as
    // true.
    byteOrderMark = fields[2].toInt() != 0;
    return true;
}

bool CmnTextEncoding::operator==(const CmnTextEncoding& other) const
{
    return codec == other.codec && lineEnd == other.lineEnd && byteOrderMark == other.byteOrderMark;
}

QTextCodec* CmnCodecForName(const QString& name)
{
    if (name == QLatin1String("LOCALE"))
        return QTextCodec::codecForLocale();
    if (name == QLatin1String("UTF-16"))
        return QTextCodec::codecForName("UTF-16LE");
    if (name.isEmpty())
        return nullptr;
    return QTextCodec::codecForName(name.toLatin1());
}

QString CmnCodecDisplayName(const QString& name)
{
    if (name == QLatin1String("LOCALE"))
        return QString::fromLatin1(QTextCodec::codecForLocale()->name());
    if (name == QLatin1String("UTF-16"))
        return QStringLiteral("UTF-16LE");
    return name;
}

int CmnLineEndingFromText(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("CR"))
        return 0;
    if (upper == QLatin1String("LF"))
        return 1;
    return 2;
}

QByteArray CmnByteOrderMark(const QString& codecName)
{
    // The length is passed because the mark contains zero bytes: taken as a C string, this one
    // would end after two bytes and the UTF-32BE one would be empty.
    if (codecName == QLatin1String("UTF-32LE"))
        return QByteArray("\xFF\xFE\0\0", 4);
    if (codecName == QLatin1String("UTF-32BE"))
        return QByteArray("\0\0\xFE\xFF", 4);
    if (codecName == QLatin1String("UTF-16BE"))
        return QByteArray("\xFE\xFF", 2);
    if (codecName == QLatin1String("UTF-16LE") || codecName == QLatin1String("UTF-16"))
        return QByteArray("\xFF\xFE", 2);
    if (codecName == QLatin1String("UTF-8"))
        return QByteArray("\xEF\xBB\xBF", 3);
    return QByteArray();
}

QString CmnWideCodecFromZeroBytes(const QByteArray& sample)
{
    // Zero bytes at each place of four-byte groups, over the whole groups of the sample.
    const int units = sample.size() / 4;
    // With no whole group every count and limit below would be 0, all tests would hold, and a
    // one-byte sample would pass as UTF-32LE.
    if (units < 1)
        return QString();
    int zeros[4] = {};
    const char* data = sample.constData();
    for (int i = 0; i < units * 4; ++i)
        zeros[i % 4] += data[i] == 0;
    // Nearly every unit has its high byte zero, few have the low byte zero (a NUL character is rare).
    // Half is enough for the high bytes: names in Greek or Cyrillic letters fill them.
    const auto mostly = [units](int count) { return 2 * count >= units; };
    // For 100 groups, mostly asks for at least 50 zero bytes at a place and seldom allows at most
    // 10.
    const auto seldom = [units](int count) { return 10 * count <= units; };
    // UTF-32 units never use their highest byte, and characters below U+10000 not the next one either.
    if (zeros[3] == units && mostly(zeros[2]) && seldom(zeros[0]))
        return QStringLiteral("UTF-32LE");
    if (zeros[0] == units && mostly(zeros[1]) && seldom(zeros[3]))
        return QStringLiteral("UTF-32BE");
    // A group holds two UTF-16 units, so both high bytes are tested. "AB" in little-endian order
    // is 41 00 42 00, which gives the counts 0, 1, 0, 1 and matches here.
    if (mostly(zeros[1]) && mostly(zeros[3]) && seldom(zeros[0]) && seldom(zeros[2]))
        return QStringLiteral("UTF-16LE");
    if (mostly(zeros[0]) && mostly(zeros[2]) && seldom(zeros[1]) && seldom(zeros[3]))
        return QStringLiteral("UTF-16BE");
    return QString();
}

int CmnCodeUnitSize(const QString& codecName, bool* bigEndian)
{
    const QString upper = codecName.toUpper();
    // Plain "UTF-16" gives false, in agreement with CmnCodecForName, which takes it as
    // little-endian.
    if (bigEndian)
        *bigEndian = upper.endsWith(QLatin1String("BE"));
    if (upper.startsWith(QLatin1String("UTF-16")))
        return 2;
    if (upper.startsWith(QLatin1String("UTF-32")))
        return 4;
    return 1;
}

bool CmnDetectEncodingFromBOM(CmnTextEncoding& encoding, const QByteArray& sample)
{
    encoding.codec.clear();
    // UTF-32LE before UTF-16, whose mark starts its mark.
    for (const char* name : {"UTF-32LE", "UTF-32BE", "UTF-16", "UTF-16BE", "UTF-8"}) {
        // Each name in this list has a mark; a name without one would give an empty array, which
        // every sample starts with.
        if (sample.startsWith(CmnByteOrderMark(QString::fromLatin1(name)))) {
            encoding.codec = QString::fromLatin1(name);
            break;
        }
    }
    // Set before the fallbacks below fill in a codec, so that it is true only when a mark was
    // really found.
    encoding.byteOrderMark = !encoding.codec.isEmpty();
    if (encoding.codec.isEmpty())
        encoding.codec = CmnWideCodecFromZeroBytes(sample);
    if (encoding.codec.isEmpty())
        encoding.codec = QStringLiteral("LOCALE");
    encoding.lineEnd = QStringLiteral("LOCALE");

    QTextCodec* codec = CmnCodecForName(encoding.codec);
    if (!codec)
        return true;
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    const QString text = decoder->toUnicode(sample);
    qint64 pairs = 0, loneCR = 0, loneLF = 0;
    const QChar* chars = text.constData();
    const int count = text.size();
    for (int i = 0; i < count; ++i) {
        const ushort c = chars[i].unicode();
        if (c == '\r') {
            // A CR as the last character is not counted, since the sample may have been cut
            // between the CR and the LF of a pair.
            if (i + 1 < count) {
                if (chars[i + 1].unicode() == '\n') {
                    ++pairs;
                    // Steps over the LF of the pair, which would otherwise be counted as a lone LF
                    // too.
                    ++i;
                } else {
                    ++loneCR;
                }
            }
        } else if (c == '\n') {
            ++loneLF;
        }
    }
    // A kind wins only when it is more frequent than each of the others: 3 pairs and 2 lone LFs
    // give "CRLF", while 3 and 3, or no line ends at all, leave "LOCALE".
    if (pairs > loneCR && pairs > loneLF)
        encoding.lineEnd = QStringLiteral("CRLF");
    else if (loneCR > pairs && loneCR > loneLF)
        encoding.lineEnd = QStringLiteral("CR");
    else if (loneLF > pairs && loneLF > loneCR)
        encoding.lineEnd = QStringLiteral("LF");
    return !decoder->hasFailure();
}

bool CmnLooksLikeText(const QByteArray& sample)
{
    CmnTextEncoding encoding;
    // The result is ignored on purpose: bytes the detected codec cannot decode do not make the
    // file binary.
    CmnDetectEncodingFromBOM(encoding, sample);
    const bool wide = CmnCodeUnitSize(encoding.codec) > 1;
    if (!wide && sample.contains('\0'))
        return false;
    // The control characters are those of ASCII in every one-byte codec the program reads.
    QTextCodec* codec = wide ? CmnCodecForName(encoding.codec) : QTextCodec::codecForName("ISO-8859-1");
    const QString text = codec->toUnicode(sample);
    int controls = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        controls += (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F;
    }
    // Of 10 characters, 5 controls still pass and 6 do not.
    return 2 * controls <= text.size();
}
