#include "ImportValueRules.h"

#include <QStringList>

#include <algorithm>
#include <limits>

bool ReadImportIntegerId(QStringView text, qint64* value)
{
    // The form QString::number writes, checked without writing it: the import reads millions of identifiers.
    const QStringView trimmed = text.trimmed();
    const QChar* chars = trimmed.data();
    const int size = int(trimmed.size());
    const bool negative = size > 0 && chars[0] == QLatin1Char('-');
    const int first = negative ? 1 : 0;
    if (first == size || (chars[first] == QLatin1Char('0') && (size - first > 1 || negative)))
        return false;
    // The magnitude, up to 2^63 for a negative number and 2^63 - 1 otherwise.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (int position = first; position < size; ++position) {
        const ushort c = chars[position].unicode();
        if (c < '0' || c > '9')
            return false;
        const quint64 digit = c - '0';
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (value)
        *value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

bool ReadImportPlainDecimal(QStringView text, double* value)
{
    // Up to fifteen digits the digits make an integer below 2^53 and the power of ten is at most 10^15, both
    // exact doubles: one division rounds once, to the nearest double of the decimal, as a full parse would.
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int MaxDigits = 15;
    const QChar* chars = text.data();
    const int size = int(text.size());
    const bool negative = size > 0 && chars[0] == QLatin1Char('-');
    int position = negative ? 1 : 0;
    const int first = position;
    quint64 digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 before it
    for (; position < size; ++position) {
        const ushort c = chars[position].unicode();
        if (c >= '0' && c <= '9') {
            if (++count > MaxDigits)
                return false;
            digits = digits * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0 && count > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    const int integerDigits = fraction < 0 ? count : count - fraction;
    if (count == 0 || fraction == 0 || (integerDigits > 1 && chars[first] == QLatin1Char('0')))
        return false;
    const double magnitude = double(digits) / PowersOfTen[fraction < 0 ? 0 : fraction];
    *value = negative ? -magnitude : magnitude;
    return true;
}

bool ReadImportUserInteger(const QString& text, qint32* value)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return false;
    if (value)
        *value = qint32(number);
    return true;
}

bool IsNonNumericUnknownParentToken(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // Longer texts are most identifiers: they are told apart by their size alone.
    if (trimmed.size() > 7)
        return false;
    for (const char* word : {"NA", "N/A", "-", ".", "?", "UNKNOWN", "UNK"}) {
        if (trimmed.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsUnknownParentToken(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    return IsNonNumericUnknownParentToken(trimmed) || trimmed == QLatin1String("-1") || trimmed == QLatin1String("0");
}

bool IsImportUnknownParentWord(QStringView text, bool textIds)
{
    return IsNonNumericUnknownParentToken(text) || (textIds && text.trimmed() == QLatin1String("0"));
}

QStringView ImportUpperCase(QStringView text, QString& scratch)
{
    bool lower = false;
    for (const QChar c : text) {
        const ushort unicode = c.unicode();
        if (unicode >= 0x80) {
            // Beyond ASCII the mapping is Unicode's, a letter at times becoming two.
            scratch = text.toString().toUpper();
            return scratch;
        }
        lower = lower || (unicode >= 'a' && unicode <= 'z');
    }
    if (!lower)
        return text;
    scratch.resize(int(text.size()));
    QChar* upper = scratch.data();
    for (const QChar c : text)
        *upper++ = c.unicode() >= 'a' && c.unicode() <= 'z' ? QChar(c.unicode() - 'a' + 'A') : c;
    return scratch;
}

void ImportAssignText(QString& target, QStringView text)
{
    target.resize(int(text.size()));
    std::copy(text.begin(), text.end(), target.data());
}
