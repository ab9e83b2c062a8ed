#include "CmnTextUtils.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Differences up to this are rounding noise of a double, not a fraction.
constexpr double kExact = 1e-12;
// Denominators stay below 2^28 so that a zero or negative tolerance cannot run the continued
// fraction on until the denominator overflows.
constexpr double kMaxDenominator = 268435456.0;
// The denominators grow at least like Fibonacci numbers, so the cap above ends the expansion in
// about 40 steps; this bound also holds against a NaN tolerance.
constexpr int kMaxFractionSteps = 64;

struct Fraction
{
    double numerator = 0;
    double denominator = 1;
};

// The first of 2, 4, 8, ... below 2^28 that gives x (0 <= x < 1) exactly.
bool PowerOfTwoFraction(double x, Fraction& fraction)
{
    for (double denominator = 2; denominator < kMaxDenominator; denominator *= 2) {
        const double numerator = std::floor(denominator * x + 0.5);
        if (std::abs(x - numerator / denominator) <= kExact) {
            fraction = {numerator, denominator};
            return true;
        }
    }
    return false;
}

// Continued-fraction convergents of x (whose fractional part f is above kExact) until one lies within
// the tolerance, the expansion ends, or the next denominator would reach the cap.
Fraction ContinuedFraction(double x, double f, double tolerance)
{
    double a = 1 / f;
    double q = std::floor(a);
    if (q >= kMaxDenominator)
        return {std::floor(x), 1}; // the fractional part is too small to show
    double denominator = q;
    double previous = 1;
    double numerator = std::floor(denominator * x + 0.5);
    for (int step = 0; step < kMaxFractionSteps && !(std::abs(x - numerator / denominator) < tolerance); ++step) {
        const double r = a - q;
        if (std::abs(r) <= kExact)
            break;
        a = 1 / r;
        q = std::floor(a);
        const double next = q * denominator + previous;
        if (!(next < kMaxDenominator))
            break;
        previous = denominator;
        denominator = next;
        numerator = std::floor(denominator * x + 0.5);
    }
    return {numerator, denominator};
}

QString WholeNumberText(double value)
{
    return QString::number(value, 'f', 0);
}

QString LetterLabel(int letter, int number)
{
    return QChar(char16_t(u'a' + letter)) + QString::number(number);
}

int HexNibble(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 0;
}

bool IsDigitAt(const QString& text, int index)
{
    return index < text.size() && text.at(index) >= u'0' && text.at(index) <= u'9';
}

// Index after a run of ASCII digits starting at index.
int SkipDigits(const QString& text, int index)
{
    while (IsDigitAt(text, index))
        ++index;
    return index;
}

// Index after an optional leading sign.
int SkipSign(const QString& text)
{
    return !text.isEmpty() && (text.at(0) == u'-' || text.at(0) == u'+') ? 1 : 0;
}

// A small negative value rounds to "-0.0", which reads as a value below zero: it is written "0.0".
QString FixedPoint(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) &&
        std::all_of(text.cbegin() + 1, text.cend(),
                    [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
        text.remove(0, 1);
    return text;
}

} // namespace

QString CmnIntToString(int value)
{
    return QString::number(value);
}

QString CmnInt64ToString(qint64 value)
{
    return QString::number(value);
}

QString CmnDoubleToString(double value, int decimals)
{
    return FixedPoint(value, decimals < 0 ? 3 : decimals);
}

QString CmnExactDoubleToString(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString CmnExactFloatToString(float value)
{
    if (!std::isfinite(value))
        return CmnExactDoubleToString(value);
    // Qt's shortest form is the double's; the float's own needs the standard library. The longest fixed text of
    // a float (3.4e38, or the 45 decimals of the smallest one) fits.
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return CmnExactDoubleToString(value);
    return QString::fromLatin1(text, int(written.ptr - text));
}

QString CmnFormatIntGrouped(int value)
{
    return CmnFormatInt64Grouped(value);
}

QString CmnFormatInt64Grouped(qint64 value)
{
    // Negative values stay plain, so no negation can overflow.
    if (value < 1000)
        return QString::number(value);
    return CmnFormatInt64Grouped(value / 1000) + QLatin1Char(',')
        + QStringLiteral("%1").arg(value % 1000, 3, 10, QLatin1Char('0'));
}

QString CmnCountText(qint64 count, const QString& singular, const QString& plural)
{
    return CmnFormatInt64Grouped(count) + QLatin1Char(' ') + (count == 1 || plural.isEmpty() ? singular : plural);
}

QString CmnCountOfTotalText(qint64 n, qint64 total, const QString& singular, const QString& plural)
{
    if (n == total)
        return CmnCountText(n, singular, plural);
    return CmnFormatInt64Grouped(n) + QLatin1Char('/') + CmnFormatInt64Grouped(total) + QLatin1Char(' ')
        + (n == 1 || plural.isEmpty() ? singular : plural);
}

QString CmnFormatPercent(double fraction, int decimals)
{
    return FixedPoint(fraction * 100, decimals < 0 ? 2 : decimals) + QLatin1Char('%');
}

QString CmnFormatMegabytes(quint64 bytes)
{
    // In double, so that the largest counts cannot wrap around; the text rounds to the nearest tenth.
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral("Mb");
}

QString CmnFormatMixedFraction(double value, bool powerOfTwoDenominators, bool wholePart, double tolerance)
{
    if (!std::isfinite(value))
        return QString::number(value);
    double x = std::abs(value);
    double whole = 0;
    if (wholePart) {
        whole = std::trunc(x);
        x -= whole;
    }
    // Without a whole part the fraction carries it (7/2); a whole number then reads n/1 instead of
    // vanishing.
    Fraction fraction{std::floor(x), 1};
    const double f = x - std::floor(x);
    if (f > kExact && !(powerOfTwoDenominators && wholePart && PowerOfTwoFraction(x, fraction)))
        fraction = ContinuedFraction(x, f, tolerance);
    if (wholePart && fraction.numerator >= fraction.denominator) {
        // The fraction rounded up to a whole (0.9999999999 as 1/1).
        whole += 1;
        fraction.numerator = 0;
    }

    QString text;
    if (whole != 0)
        text = WholeNumberText(whole);
    if (fraction.numerator != 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        text += WholeNumberText(fraction.numerator) + QLatin1Char('/') + WholeNumberText(fraction.denominator);
    }
    // A tiny negative value that shows as nothing gets no lone sign.
    if (value < 0 && !text.isEmpty())
        text.prepend(QLatin1Char('-'));
    return text;
}

QString CmnTimesText(int count)
{
    if (count == 0)
        return QStringLiteral("none");
    if (count == 1)
        return QStringLiteral("once");
    return QStringLiteral("%1 times").arg(count);
}

QString CmnAlphaNumericLabel(int n)
{
    if (n < 1)
        return QString();
    int j = n - 1;
    if (j < 26)
        return QString(QChar(char16_t(u'a' + j)));
    j -= 26;
    // Bands of one-, two- and three-digit numbers: (numbers per letter, first number).
    static constexpr int kBands[3][2] = {{9, 1}, {90, 10}, {900, 100}};
    for (const auto& band : kBands) {
        if (j < 26 * band[0])
            return LetterLabel(j / band[0], j % band[0] + band[1]);
        j -= 26 * band[0];
    }
    // Four-digit numbers; "z" carries on beyond z9999 instead of running past the alphabet.
    const int letter = std::min(j / 9000, 25);
    return LetterLabel(letter, j - letter * 9000 + 1000);
}

QString CmnBoolToText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool CmnParseBool(const QString& text, bool* recognised)
{
    static const QStringList trueTexts = {QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("YES"),
                                          QStringLiteral("Y"), QStringLiteral("1")};
    static const QStringList falseTexts = {QStringLiteral("F"), QStringLiteral("FALSE"), QStringLiteral("NO"),
                                           QStringLiteral("N"), QStringLiteral("0")};
    const QString key = text.trimmed().toUpper();
    const bool isTrue = trueTexts.contains(key);
    if (recognised)
        *recognised = isTrue || falseTexts.contains(key);
    return isTrue;
}

bool CmnIsIntegerText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const int start = SkipSign(trimmed);
    const int end = SkipDigits(trimmed, start);
    return end > start && end == trimmed.size();
}

bool CmnIsNumberText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const int start = SkipSign(trimmed);
    int index = SkipDigits(trimmed, start);
    const bool hasIntegerDigits = index > start;
    bool hasFractionDigits = false;
    if (index < trimmed.size() && trimmed.at(index) == u'.') {
        const int fractionStart = index + 1;
        index = SkipDigits(trimmed, fractionStart);
        hasFractionDigits = index > fractionStart;
    }
    return (hasIntegerDigits || hasFractionDigits) && index == trimmed.size();
}

QString CmnLineEndText(int kind)
{
    if (kind == 0)
        return QStringLiteral("\r");
    if (kind == 2)
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}

QString CmnPreferencesTitle()
{
    return QStringLiteral("Preferences");
}

int CmnFindCharPair(const QString& text, QChar first, QChar second)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == first && text.at(i + 1) == second)
            return i;
    }
    return -1;
}

QString CmnBytesToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray CmnHexToBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (int i = 0; i + 1 < text.size(); i += 2)
        bytes.append(char(HexNibble(text.at(i)) << 4 | HexNibble(text.at(i + 1))));
    return bytes;
}

int CmnNextPowerOfTwo(qint64 n)
{
    constexpr qint64 kLargest = qint64(1) << 30;
    if (n > kLargest)
        return 0;
    int power = 1;
    while (power < n)
        power *= 2;
    return power;
}

qint64 CmnMaxElementCount(qint64 elementSize)
{
    return elementSize < 1 ? 0 : Q_INT64_C(0x7FFFFFFF0) / elementSize;
}

void CmnZeroMemory(void* block, std::size_t size)
{
    if (block && size > 0)
        std::memset(block, 0, size);
}
