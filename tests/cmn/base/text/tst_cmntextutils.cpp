/*
 * Checks the small text helpers: formatting and recognising numbers, counts, percentages,
 * fractions, labels, hex texts, and a few limits on sizes and memory. Nearly every test is a pair
 * of a data slot with named columns and a slot that fetches them and compares one or two calls.
 * Many rows sit at the edges, such as zero, negative values, the largest integers and values that
 * round to zero. Fractions are also parsed back by ReadMixedFraction where the exact text is left
 * open, and the exact number tests switch the default locale for the duration of the call.
 */
#include "CmnTextUtils.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

class TestCmnTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void plainNumbers();
    void doubleToString_data();
    void doubleToString();
    void exactDoubleToString_data();
    void exactDoubleToString();
    void exactFloatToString_data();
    void exactFloatToString();
    void grouped_data();
    void grouped();
    void countTexts_data();
    void countTexts();
    void percent_data();
    void percent();
    void megabytes_data();
    void megabytes();
    void mixedFraction_data();
    void mixedFraction();
    void mixedFractionEndsWithoutTolerance_data();
    void mixedFractionEndsWithoutTolerance();
    void timesText_data();
    void timesText();
    void alphaNumericLabel_data();
    void alphaNumericLabel();
    void parseBool_data();
    void parseBool();
    void integerText_data();
    void integerText();
    void numberText_data();
    void numberText();
    void lineEndText_data();
    void lineEndText();
    void findCharPair_data();
    void findCharPair();
    void hex_data();
    void hex();
    void hexRoundTrip();
    void nextPowerOfTwo_data();
    void nextPowerOfTwo();
    void maxElementCount_data();
    void maxElementCount();
    void zeroMemory();
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads "-W + N/D", "W", "N/D" back into a value and its denominator; false when the text has another shape.
bool ReadMixedFraction(const QString& text, double& value, qint64& denominator)
{
    value = 0;
    denominator = 1;
    // An empty text is how the formatter writes zero, so it counts as readable, with value 0 and
    // denominator 1.
    if (text.isEmpty())
        return true;
    QString rest = text;
    // The sign covers the whole text, so it is removed first and applied to the sum at the end:
    // "-2 + 3/8" is -(2 + 0.375) = -2.375, not -1.625.
    const bool negative = rest.startsWith(QLatin1Char('-'));
    if (negative)
        rest.remove(0, 1);
    QString whole;
    QString fraction = rest;
    // "3 + 15/106" is split at the plus into "3" and "15/106". A text without plus or slash is a
    // whole number, and anything else is left as a fraction alone.
    if (rest.contains(QLatin1String(" + "))) {
        whole = rest.section(QLatin1String(" + "), 0, 0);
        fraction = rest.section(QLatin1String(" + "), 1);
    } else if (!rest.contains(QLatin1Char('/'))) {
        whole = rest;
        fraction.clear();
    }
    bool ok = true;
    if (!whole.isEmpty())
        value = whole.toDouble(&ok);
    if (ok && !fraction.isEmpty()) {
        const QStringList parts = fraction.split(QLatin1Char('/'));
        // Exactly one slash is accepted, and a denominator of zero or below is refused before the
        // division.
        if (parts.size() != 2)
            return false;
        bool okN = false, okD = false;
        const double numerator = parts[0].toDouble(&okN);
        denominator = parts[1].toLongLong(&okD);
        if (!okN || !okD || denominator <= 0)
            return false;
        value += numerator / double(denominator);
    }
    if (negative)
        value = -value;
    return ok;
}

} // namespace

void TestCmnTextUtils::plainNumbers()
{
    QCOMPARE(CmnIntToString(-42), QStringLiteral("-42"));
    // The smallest 64-bit value has no positive counterpart, so formatting it by changing the sign
    // first would overflow.
    QCOMPARE(CmnInt64ToString(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    QCOMPARE(CmnBoolToText(true), QStringLiteral("True"));
    QCOMPARE(CmnBoolToText(false), QStringLiteral("False"));
    QCOMPARE(CmnPreferencesTitle(), QStringLiteral("Preferences"));
}

void TestCmnTextUtils::doubleToString_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // A decimals value of -1 selects the default, which is three places here.
    QTest::newRow("default decimals") << 2.5 << -1 << "2.500";
    QTest::newRow("two") << 1.23456 << 2 << "1.23";
    QTest::newRow("none") << 7.0 << 0 << "7";
    QTest::newRow("negative") << -0.26 << 1 << "-0.3";
    // The sign is dropped when nothing but zeros is left after rounding; -0.04 would otherwise
    // read "-0.0".
    QTest::newRow("negative rounding to zero") << -0.04 << 1 << "0.0";
    QTest::newRow("negative zero") << -0.0 << 0 << "0";
}

void TestCmnTextUtils::doubleToString()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(CmnDoubleToString(value, decimals), text);
}

void TestCmnTextUtils::exactDoubleToString_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The text has the fewest digits that still identify the double, written without an exponent
    // even for tiny values.
    QTest::newRow("coefficient") << 0.4716796875 << "0.4716796875";
    QTest::newRow("small coefficient") << 0.009765625 << "0.009765625";
    QTest::newRow("tiny coefficient") << 0.00000762939453125 << "0.00000762939453125";
    // Widening 0.1f gives a double slightly off 0.1, so more digits are needed than for 0.1
    // itself.
    QTest::newRow("float widened") << double(0.1f) << "0.10000000149011612";
    QTest::newRow("shortest") << 0.1 << "0.1";
    QTest::newRow("thousands") << 1234567.5 << "1234567.5";
    QTest::newRow("whole") << 1223.0 << "1223";
    QTest::newRow("negative") << -2.25 << "-2.25";
}

// The text reads back as the very value, with a dot and no grouping, in a locale with other habits too.
void TestCmnTextUtils::exactDoubleToString()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // A default-constructed QLocale holds the current default. German writes a comma for the
    // decimals and dots for grouping, so a formatter that follows the locale would be caught.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString written = CmnExactDoubleToString(value);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German locale to the following tests.
    QLocale::setDefault(previous);
    QCOMPARE(written, text);
    bool read = false;
    QVERIFY2(written.toDouble(&read) == value && read, qPrintable(written));
}

void TestCmnTextUtils::exactFloatToString_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // A float needs fewer digits than a double: "0.4716797" already identifies this one, although
    // its full value is 0.4716796875.
    QTest::newRow("coefficient") << 0.4716796875f << "0.4716797";
    QTest::newRow("small coefficient") << 0.009765625f << "0.009765625";
    QTest::newRow("shortest") << 0.1f << "0.1";
    // The extremes are written out in full, with no exponent, so callers must expect texts of this
    // length.
    QTest::newRow("smallest") << std::numeric_limits<float>::denorm_min()
                              << "0.000000000000000000000000000000000000000000001";
    QTest::newRow("largest") << std::numeric_limits<float>::max() << "340282346638528859811704183484516925440";
    QTest::newRow("whole") << 1223.0f << "1223";
    QTest::newRow("negative") << -2.25f << "-2.25";
}

// The float's own shortest text, which reads back as the very float whatever the locale.
void TestCmnTextUtils::exactFloatToString()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString written = CmnExactFloatToString(value);
    QLocale::setDefault(previous);
    QCOMPARE(written, text);
    const QByteArray bytes = written.toLatin1();
    float read = 0;
    // from_chars reads straight into a float and ignores the locale; a detour through double could
    // round twice. A default errc means success.
    const std::from_chars_result parsed = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), read);
    QVERIFY2(parsed.ec == std::errc() && read == value, qPrintable(written));
}

void TestCmnTextUtils::grouped_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1,000";
    // Zeros inside a group must be kept: 1005 is "1,005", not "1,5".
    QTest::newRow("1005") << qint64(1005) << "1,005";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
    QTest::newRow("1000000") << qint64(1000000) << "1,000,000";
    // Only values from zero up are grouped; a negative one is written plainly, down to the
    // smallest int.
    QTest::newRow("-5000") << qint64(-5000) << "-5000";
    QTest::newRow("int max") << qint64(std::numeric_limits<int>::max()) << "2,147,483,647";
    QTest::newRow("int min") << qint64(std::numeric_limits<int>::min()) << "-2147483648";
}

void TestCmnTextUtils::grouped()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    // The rows stay within the range of int so that one column can serve both functions; a larger
    // value would be cut by this cast.
    QCOMPARE(CmnFormatIntGrouped(int(value)), text);
    QCOMPARE(CmnFormatInt64Grouped(value), text);
}

void TestCmnTextUtils::countTexts_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("plural");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("countOfTotal");
    // The first number chooses the word: 1 of 10 is singular, while 0 of 5 is plural. When both
    // numbers are equal the total is left out.
    QTest::newRow("one of ten") << qint64(1) << qint64(10) << "animals" << "1 animal" << "1/10 animal";
    QTest::newRow("all") << qint64(10) << qint64(10) << "animals" << "10 animals" << "10 animals";
    QTest::newRow("one of one") << qint64(1) << qint64(1) << "animals" << "1 animal" << "1 animal";
    QTest::newRow("none") << qint64(0) << qint64(5) << "animals" << "0 animals" << "0/5 animals";
    QTest::newRow("grouped") << qint64(1234) << qint64(56789) << "animals" << "1,234 animals"
                             << "1,234/56,789 animals";
    // With an empty plural the singular is used for every count.
    QTest::newRow("no plural") << qint64(3) << qint64(4) << "" << "3 animal" << "3/4 animal";
    // Five thousand million does not fit into 32 bits, so a count narrowed on the way would show.
    QTest::newRow("64-bit") << qint64(5000000000) << qint64(5000000000) << "animals" << "5,000,000,000 animals"
                            << "5,000,000,000 animals";
}

void TestCmnTextUtils::countTexts()
{
    QFETCH(qint64, n);
    QFETCH(qint64, total);
    QFETCH(QString, plural);
    QFETCH(QString, count);
    QFETCH(QString, countOfTotal);
    const QString singular = QStringLiteral("animal");
    QCOMPARE(CmnCountText(n, singular, plural), count);
    QCOMPARE(CmnCountOfTotalText(n, total, singular, plural), countOfTotal);
}

void TestCmnTextUtils::percent_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // The fraction is multiplied by 100, and -1 decimals means two places here, unlike the three
    // of CmnDoubleToString.
    QTest::newRow("default decimals") << 0.1234 << -1 << "12.34%";
    QTest::newRow("whole") << 0.5 << 0 << "50%";
    QTest::newRow("one decimal") << 1.0 << 1 << "100.0%";
    QTest::newRow("three decimals") << 0.00125 << 3 << "0.125%";
    QTest::newRow("negative") << -0.25 << 2 << "-25.00%";
    // -0.0004 is -0.04%, which rounds to zero and loses its sign; -0.0006 is -0.06% and rounds to
    // -0.1%.
    QTest::newRow("negative rounding to zero") << -0.0004 << 1 << "0.0%";
    QTest::newRow("small negative shown") << -0.0006 << 1 << "-0.1%";
}

void TestCmnTextUtils::percent()
{
    QFETCH(double, fraction);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(CmnFormatPercent(fraction, decimals), text);
}

void TestCmnTextUtils::megabytes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0.0Mb";
    // One unit is 1,048,576 bytes, not a million.
    QTest::newRow("1 MiB") << quint64(1048576) << "1.0Mb";
    QTest::newRow("10 MiB") << quint64(10485760) << "10.0Mb";
    // Rounded to the nearest tenth, not up: a twentieth of a MiB is 52,428.8 bytes.
    QTest::newRow("just below a twentieth") << quint64(52428) << "0.0Mb";
    QTest::newRow("just above a twentieth") << quint64(52429) << "0.1Mb";
    QTest::newRow("12.3 MiB") << quint64(12897485) << "12.3Mb";
    QTest::newRow("12.34 MiB") << quint64(12939428) << "12.3Mb";
    // Rounding may carry into the whole number: 1.96 becomes 2.0.
    QTest::newRow("1.96 MiB") << quint64(2055209) << "2.0Mb";
    // 2^64 - 1 bytes are just under 2^44 units. Adding half a step in 64-bit integers before
    // dividing would wrap round to a small number.
    QTest::newRow("largest does not wrap") << std::numeric_limits<quint64>::max() << "17592186044416.0Mb";
}

void TestCmnTextUtils::megabytes()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(CmnFormatMegabytes(bytes), text);
}

void TestCmnTextUtils::mixedFraction_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("powerOfTwo");
    QTest::addColumn<bool>("wholePart");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("text");
    // Zero has an empty text rather than "0".
    QTest::newRow("zero") << 0.0 << true << true << 5e-9 << "";
    QTest::newRow("half") << 0.5 << true << true << 5e-9 << "1/2";
    QTest::newRow("whole and quarters") << 1.75 << true << true << 5e-9 << "1 + 3/4";
    QTest::newRow("negative") << -2.375 << true << true << 5e-9 << "-2 + 3/8";
    QTest::newRow("whole only") << 3.0 << true << true << 5e-9 << "3";
    QTest::newRow("negative whole") << -4.0 << true << true << 5e-9 << "-4";
    QTest::newRow("small power of two") << 1.0 / 1024 << true << true << 5e-9 << "1/1024";
    QTest::newRow("third") << 1.0 / 3 << true << true << 5e-9 << "1/3";
    QTest::newRow("tenth") << 0.1 << true << true << 5e-9 << "1/10";
    QTest::newRow("coefficient") << 0.28125 << true << true << 5e-9 << "9/32";
    // The tolerance decides how far the approximation goes. 355/113 misses pi by about 2.7e-7,
    // more than 5e-9, so the next step, 103993/33102, is taken and written with its whole part 3
    // split off.
    QTest::newRow("pi") << kPi << true << true << 5e-9 << "3 + 4687/33102";
    QTest::newRow("pi coarse") << kPi << true << true << 0.01 << "3 + 1/7";
    // 1/7 misses the fractional part of pi by about 1.3e-3, enough for 0.01 but not for 1e-3, so
    // this row goes one step further to 15/106.
    QTest::newRow("pi finer") << kPi << true << true << 1e-3 << "3 + 15/106";
    QTest::newRow("improper") << 2.5 << false << false << 5e-9 << "5/2";
    // Without a whole part the integer goes into the numerator: 3 + 1/7 becomes 22/7.
    QTest::newRow("improper pi") << kPi << false << false << 0.01 << "22/7";
    QTest::newRow("no power of two without whole part") << 0.75 << true << false << 5e-9 << "3/4";
    QTest::newRow("continued fraction with whole part") << 1.375 << false << true << 5e-9 << "1 + 3/8";
    // Rounding noise just below a whole number carries into the whole part instead of reading "3 + 1/1".
    QTest::newRow("carries up") << 3.9999999999 << true << true << 5e-9 << "4";
    // A whole number without a whole part keeps its value instead of vanishing.
    QTest::newRow("whole without whole part") << 5.0 << false << false << 5e-9 << "5/1";
    QTest::newRow("tiny negative has no lone sign") << -1e-13 << true << true << 5e-9 << "";
    // A double near 1e15 still has steps of 0.125, so the half is exact, while the whole part is
    // far beyond a 32-bit integer.
    QTest::newRow("large whole") << 1e15 + 0.5 << true << true << 5e-9 << "1000000000000000 + 1/2";
    // Infinity and NaN have no fraction and must be caught before any whole part is split off.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << true << true << 5e-9 << "inf";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << true << true << 5e-9 << "nan";
}

void TestCmnTextUtils::mixedFraction()
{
    QFETCH(double, value);
    QFETCH(bool, powerOfTwo);
    QFETCH(bool, wholePart);
    QFETCH(double, tolerance);
    QFETCH(QString, text);
    QCOMPARE(CmnFormatMixedFraction(value, powerOfTwo, wholePart, tolerance), text);
}

void TestCmnTextUtils::mixedFractionEndsWithoutTolerance_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("tolerance");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No error can lie below zero, a negative number or NaN, so the tolerance alone cannot be
    // relied on to end the search. The rows check that it ends all the same and gives a usable
    // fraction.
    for (double tolerance : {0.0, -1.0, nan}) {
        const QByteArray suffix = " tolerance " + QByteArray::number(tolerance);
        QTest::newRow(("pi" + suffix).constData()) << kPi << tolerance;
        QTest::newRow(("root 2" + suffix).constData()) << std::sqrt(2.0) << tolerance;
        QTest::newRow(("e" + suffix).constData()) << std::exp(1.0) << tolerance;
        QTest::newRow(("tenth" + suffix).constData()) << 0.1 << tolerance;
        QTest::newRow(("tiny" + suffix).constData()) << 3e-11 << tolerance;
        QTest::newRow(("large" + suffix).constData()) << 123456789.123456789 << tolerance;
    }
}

void TestCmnTextUtils::mixedFractionEndsWithoutTolerance()
{
    QFETCH(double, value);
    QFETCH(double, tolerance);
    // All four combinations of the flags are tried, since each has to end and stay accurate.
    for (bool powerOfTwo : {false, true}) {
        for (bool wholePart : {false, true}) {
            const QString text = CmnFormatMixedFraction(value, powerOfTwo, wholePart, tolerance);
            double readBack = 0;
            qint64 denominator = 0;
            // The exact text is left open here; it only has to have one of the shapes that the
            // parser knows.
            QVERIFY2(ReadMixedFraction(text, readBack, denominator), qPrintable(text));
            // The denominator must stay below 2^28 = 268,435,456, which an endless refinement
            // would exceed.
            QVERIFY2(denominator > 0 && denominator < (qint64(1) << 28), qPrintable(text));
            // The permitted error is 1e-8 up to a size of 1 and grows with the value beyond that,
            // to about 1.2 for 123456789. For 3e-11 an empty text, read as 0, passes as well.
            QVERIFY2(std::abs(readBack - value) <= 1e-8 * std::max(1.0, std::abs(value)), qPrintable(text));
        }
    }
}

void TestCmnTextUtils::timesText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Zero and one have words of their own; numbers from two up are written as they are, without
    // grouping.
    QTest::newRow("0") << 0 << "none";
    QTest::newRow("1") << 1 << "once";
    QTest::newRow("2") << 2 << "2 times";
    QTest::newRow("1000") << 1000 << "1000 times";
}

void TestCmnTextUtils::timesText()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(CmnTimesText(count), text);
}

void TestCmnTextUtils::alphaNumericLabel_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("label");
    // The first 26 labels are bare letters. Then each letter takes all numbers of one length
    // before the next letter follows: 27 to 260 are a1 to z9 (26 * 9), 261 to 2600 are a10 to z99
    // (26 * 90), and so on. So 351 is 261 + 90 and starts the block of b at b10.
    QTest::newRow("1") << 1 << "a";
    QTest::newRow("26") << 26 << "z";
    QTest::newRow("27") << 27 << "a1";
    QTest::newRow("35") << 35 << "a9";
    QTest::newRow("36") << 36 << "b1";
    QTest::newRow("260") << 260 << "z9";
    QTest::newRow("261") << 261 << "a10";
    QTest::newRow("351") << 351 << "b10";
    QTest::newRow("2600") << 2600 << "z99";
    QTest::newRow("2601") << 2601 << "a100";
    QTest::newRow("26000") << 26000 << "z999";
    QTest::newRow("26001") << 26001 << "a1000";
    QTest::newRow("35001") << 35001 << "b1000";
    QTest::newRow("260000") << 260000 << "z9999";
    // Past z9999 the letter stays at z and only the number grows, so labels remain distinct: int
    // max gives 2147483647 - 260001 + 10000 = 2147233646.
    QTest::newRow("beyond z9999") << 260001 << "z10000";
    QTest::newRow("int max") << std::numeric_limits<int>::max() << "z2147233646";
    // Numbering starts at 1; zero and negative numbers have no label.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("negative") << -3 << "";
}

void TestCmnTextUtils::alphaNumericLabel()
{
    QFETCH(int, n);
    QFETCH(QString, label);
    QCOMPARE(CmnAlphaNumericLabel(n), label);
}

void TestCmnTextUtils::parseBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("recognised");
    // Outer spaces and case are ignored, but the whole word has to match, so "yess" and "10" are
    // refused.
    QTest::newRow("yes with spaces") << "  yes " << true << true;
    QTest::newRow("T") << "t" << true << true;
    QTest::newRow("TRUE") << "True" << true << true;
    QTest::newRow("Y") << "Y" << true << true;
    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("F") << "f" << false << true;
    QTest::newRow("FALSE") << "FALSE" << false << true;
    QTest::newRow("NO") << "No" << false << true;
    QTest::newRow("N") << " n" << false << true;
    QTest::newRow("0") << "0" << false << true;
    // An unknown text also returns false; only the flag tells it from a genuine no.
    QTest::newRow("maybe") << "maybe" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("10") << "10" << false << false;
    QTest::newRow("yess") << "yess" << false << false;
}

void TestCmnTextUtils::parseBool()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    QFETCH(bool, recognised);
    // Starts as the opposite of what is expected, so a call that leaves the flag unwritten fails.
    bool wasRecognised = !recognised;
    QCOMPARE(CmnParseBool(text, &wasRecognised), value);
    QCOMPARE(wasRecognised, recognised);
    // The flag is optional, and leaving it out must not change the value.
    QCOMPARE(CmnParseBool(text), value);
}

void TestCmnTextUtils::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::newRow("digits") << "12" << true;
    // Outer spaces are trimmed and one leading sign is allowed, but at least one digit must follow
    // it.
    QTest::newRow("negative trimmed") << " -7 " << true;
    QTest::newRow("plus zero") << "+0" << true;
    QTest::newRow("sign only") << "-" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("decimal") << "1.0" << false;
    QTest::newRow("inner space") << "1 2" << false;
    QTest::newRow("two signs") << "--1" << false;
    QTest::newRow("letters") << "12a" << false;
    // U+0663 is a digit in Unicode, so a test with QChar::isDigit would accept it; only 0 to 9
    // count here.
    QTest::newRow("non-ASCII digit") << QString(QChar(0x0663)) << false;
}

void TestCmnTextUtils::integerText()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QCOMPARE(CmnIsIntegerText(text), integer);
}

void TestCmnTextUtils::numberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // Digits on one side of the dot are enough, but a dot or sign without any digit is not a
    // number.
    QTest::newRow("5.") << "5." << true;
    QTest::newRow(".5") << ".5" << true;
    QTest::newRow("-2.25") << "-2.25" << true;
    QTest::newRow("-.5") << "-.5" << true;
    QTest::newRow("+3") << "+3" << true;
    QTest::newRow("trimmed") << " 4.0 " << true;
    QTest::newRow(".") << "." << false;
    QTest::newRow("-") << "-" << false;
    QTest::newRow("+.") << "+." << false;
    QTest::newRow("1.2.3") << "1.2.3" << false;
    QTest::newRow("1e5") << "1e5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("comma") << "1,5" << false;
}

void TestCmnTextUtils::numberText()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(CmnIsNumberText(text), number);
}

void TestCmnTextUtils::lineEndText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR") << 0 << "\r";
    QTest::newRow("LF") << 1 << "\n";
    QTest::newRow("CR LF") << 2 << "\r\n";
    // Unknown kinds fall back to a line feed instead of an empty text.
    QTest::newRow("other") << 7 << "\n";
}

void TestCmnTextUtils::lineEndText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(CmnLineEndText(kind), text);
}

void TestCmnTextUtils::findCharPair_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("first");
    QTest::addColumn<QChar>("second");
    QTest::addColumn<int>("index");
    // The result is the index of the pair's first character: 2 for the line end after "ab".
    QTest::newRow("line end") << "ab\r\ncd" << QChar('\r') << QChar('\n') << 2;
    // The "a" at index 1 is followed by another "a", so the search has to go on from index 2,
    // where "ab" starts.
    QTest::newRow("first of several") << "xaab ab" << QChar('a') << QChar('b') << 2;
    QTest::newRow("reversed only") << "ba" << QChar('a') << QChar('b') << -1;
    // The last character has no successor: it must neither pair with itself nor lead to a read
    // past the end.
    QTest::newRow("first at end") << "ba" << QChar('a') << QChar('a') << -1;
    QTest::newRow("empty") << "" << QChar('a') << QChar('b') << -1;
}

void TestCmnTextUtils::findCharPair()
{
    QFETCH(QString, text);
    QFETCH(QChar, first);
    QFETCH(QChar, second);
    QFETCH(int, index);
    QCOMPARE(CmnFindCharPair(text, first, second), index);
}

void TestCmnTextUtils::hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the first byte is zero, where a plain literal would end.
    QTest::newRow("mixed case") << "001FabFF" << QByteArray("\x00\x1f\xab\xff", 4);
    // Two digits make one byte, so the "c" left over is dropped without an error, and a single
    // digit yields no bytes.
    QTest::newRow("odd last ignored") << "abc" << QByteArray("\xab");
    QTest::newRow("single") << "7" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestCmnTextUtils::hex()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CmnHexToBytes(text), bytes);
}

void TestCmnTextUtils::hexRoundTrip()
{
    QByteArray all;
    // All 256 byte values are covered, including those from 0x80 up that are negative where char
    // is signed.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = CmnBytesToHex(all);
    QCOMPARE(text.size(), 512);
    // The digits are in lower case, and small bytes keep their leading zero; that makes 512
    // characters for 256 bytes.
    QVERIFY(text.startsWith(QLatin1String("000102")));
    QVERIFY(text.endsWith(QLatin1String("fdfeff")));
    QCOMPARE(CmnHexToBytes(text), all);
    // Reading accepts capitals too, although writing does not produce them.
    QCOMPARE(CmnHexToBytes(text.toUpper()), all);
}

void TestCmnTextUtils::nextPowerOfTwo_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("power");
    // Zero and negative numbers give 1, the smallest power; a number that is already a power of
    // two is returned unchanged.
    QTest::newRow("0") << qint64(0) << 1;
    QTest::newRow("1") << qint64(1) << 1;
    QTest::newRow("3") << qint64(3) << 4;
    QTest::newRow("1024") << qint64(1024) << 1024;
    QTest::newRow("1025") << qint64(1025) << 2048;
    QTest::newRow("2^30") << (qint64(1) << 30) << (1 << 30);
    // The next power, 2^31, is one more than an int can hold, so 0 reports that there is no
    // result. Callers have to check for it before using the value as a size.
    QTest::newRow("2^30 + 1") << (qint64(1) << 30) + 1 << 0;
    QTest::newRow("negative") << qint64(-5) << 1;
    QTest::newRow("64-bit") << std::numeric_limits<qint64>::max() << 0;
}

void TestCmnTextUtils::nextPowerOfTwo()
{
    QFETCH(qint64, n);
    QFETCH(int, power);
    QCOMPARE(CmnNextPowerOfTwo(n), power);
}

void TestCmnTextUtils::maxElementCount_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("count");
    // The expected counts are 34359738352 bytes, 2^35 - 16, divided by the element size and
    // rounded down: 32-byte elements give 1073741823.5, hence 1073741823.
    QTest::newRow("bytes") << qint64(1) << Q_INT64_C(34359738352);
    QTest::newRow("doubles") << qint64(8) << Q_INT64_C(4294967294);
    QTest::newRow("32-byte pairs") << qint64(32) << Q_INT64_C(1073741823);
    // An element size of zero gives a count of zero instead of a division by zero.
    QTest::newRow("no size") << qint64(0) << qint64(0);
}

void TestCmnTextUtils::maxElementCount()
{
    QFETCH(qint64, size);
    QFETCH(qint64, count);
    QCOMPARE(CmnMaxElementCount(size), count);
}

void TestCmnTextUtils::zeroMemory()
{
    char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Starts inside the block and ends before its end, so that bytes wrongly cleared on either
    // side would show.
    CmnZeroMemory(block + 2, 4);
    const char expected[8] = {1, 2, 0, 0, 0, 0, 7, 8};
    // memcmp looks at all eight bytes; a comparison as strings would stop at the first zero.
    QVERIFY(std::memcmp(block, expected, sizeof block) == 0);
}

// These helpers need no window system, so the test runs with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestCmnTextUtils)
#include "tst_cmntextutils.moc"
