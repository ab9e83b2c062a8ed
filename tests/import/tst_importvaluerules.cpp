/*
 * Pins down which texts the import's value readers accept, what they return, and which words count
 * as an unknown parent. Most slots come in pairs, the data function listing texts with the
 * expected outcome and the test calling the reader once per row. The plain decimal reader is also
 * measured against Qt: accepted texts and 100000 random ones go through CheckSameAsQt, which
 * compares bit patterns. A refused text must leave the output variable as it was, which the tests
 * see by giving it a value beforehand.
 */
#include "ImportValueRules.h"

#include <QtTest>

#include <cstring>

class TestImportValueRules : public QObject
{
    Q_OBJECT

private slots:
    void integerIds_data();
    void integerIds();
    void userIntegers_data();
    void userIntegers();
    void unknownParentTokens_data();
    void unknownParentTokens();
    void plainDecimals_data();
    void plainDecimals();
    void randomPlainDecimals();
};

namespace {

// Compared as integers, 0.0 and -0.0 differ, though == on doubles calls them equal; memcpy is the
// defined way to get at the bits.
quint64 Bits(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A plain decimal reads as the very double (sign of zero included) that both of Qt's parsers read.
void CheckSameAsQt(const QString& text)
{
    double read = 0;
    QVERIFY2(ReadImportPlainDecimal(text, &read), qPrintable(text));
    bool ok = false;
    const double byString = text.toDouble(&ok);
    QVERIFY2(ok, qPrintable(text));
    const double byBytes = text.toLatin1().toDouble(&ok);
    QVERIFY2(ok, qPrintable(text));
    QVERIFY2(Bits(read) == Bits(byString) && Bits(read) == Bits(byBytes),
             qPrintable(QStringLiteral("%1: %2, Qt %3").arg(text).arg(read, 0, 'g', 17).arg(byString, 0, 'g', 17)));
}

} // namespace

void TestImportValueRules::integerIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<qint64>("value");

    // The accepted texts are those that writing the number back would give again, blanks around
    // aside: 7 gives "7", never "007".
    QTest::newRow("7") << "7" << true << qint64(7);
    QTest::newRow("blanks around") << " 1042 " << true << qint64(1042);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("negative") << "-1" << true << qint64(-1);
    // Fits 64 bits but not 32; userIntegers_data expects the same text to be refused.
    QTest::newRow("15-digit chip") << "985112001234567" << true << qint64(985112001234567);
    QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    // Text that would read as another identifier's number, or not at all.
    QTest::newRow("leading zero") << "007" << false << qint64(0);
    QTest::newRow("plus sign") << "+7" << false << qint64(0);
    QTest::newRow("minus zero") << "-0" << false << qint64(0);
    QTest::newRow("20 digits") << "12345678901234567890" << false << qint64(0);
    QTest::newRow("one past the largest") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("decimal") << "7.0" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "A7" << false << qint64(0);
    QTest::newRow("minus alone") << "-" << false << qint64(0);
    QTest::newRow("negative leading zero") << "-07" << false << qint64(0);
    QTest::newRow("one past the smallest") << "-9223372036854775809" << false << qint64(0);
    // An Arabic-Indic seven, which QChar::isDigit accepts; here only '0' to '9' may count as
    // digits.
    QTest::newRow("other digits") << QString::fromUtf8("\u0667") << false << qint64(0);
}

void TestImportValueRules::integerIds()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(qint64, value);
    qint64 read = 0;
    QCOMPARE(ReadImportIntegerId(text, &read), integer);
    // Refused rows expect 0, the value read started with.
    QCOMPARE(read, value);
}

void TestImportValueRules::userIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<int>("value");

    // Leading zeros and a plus sign are accepted here, though ReadImportIntegerId refuses both.
    QTest::newRow("leading zero") << "007" << true << 7;
    QTest::newRow("plus sign") << "+12" << true << 12;
    QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << " -2147483648 " << true << std::numeric_limits<qint32>::min();
    // 2^31 must be refused rather than wrapped round to -2147483648.
    QTest::newRow("one past the largest") << "2147483648" << false << 0;
    QTest::newRow("15-digit chip") << "985112001234567" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestImportValueRules::userIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(int, value);
    qint32 read = 0;
    QCOMPARE(ReadImportUserInteger(text, &read), integer);
    QCOMPARE(read, value);
}

void TestImportValueRules::unknownParentTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("nonNumeric");

    for (const char* text : {"NA", "na", " Na ", "N/A", "n/a", "-", ".", "?", "unknown", "UNKNOWN", "Unk", "unk "})
        QTest::newRow(text) << text << true << true;
    // These two count as unknown parents but can also be read as numbers, so the stricter function
    // leaves them out.
    for (const char* text : {"-1", "0"})
        QTest::newRow(text) << text << true << false;
    // Near misses: a token must match as a whole, so neither "UN" nor "UNKNOWN1" passes, and "00"
    // is not taken for 0.
    for (const char* text : {"", "NAN", "N/", "--", "00", "-2", "1", "?A", "UNKNOWN1", "UNKNOWNS", "UN"})
        QTest::newRow(text) << text << false << false;
}

void TestImportValueRules::unknownParentTokens()
{
    QFETCH(QString, text);
    QFETCH(bool, token);
    QFETCH(bool, nonNumeric);
    QCOMPARE(IsUnknownParentToken(text), token);
    QCOMPARE(IsNonNumericUnknownParentToken(text), nonNumeric);
    // Among text identifiers 0 is a word like the others; -1 stays an identifier.
    QCOMPARE(IsImportUnknownParentWord(text, true), nonNumeric || text.trimmed() == QLatin1String("0"));
    // With false, 0 is no longer a word for an unknown parent and only the non-numeric words
    // remain.
    QCOMPARE(IsImportUnknownParentWord(text, false), nonNumeric);
}

void TestImportValueRules::plainDecimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");

    QTest::newRow("integer") << "42" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("minus zero") << "-0" << true;
    QTest::newRow("minus zero point zero") << "-0.0" << true;
    QTest::newRow("fraction") << "0.1" << true;
    QTest::newRow("0.3") << "0.3" << true;
    QTest::newRow("halfway in decimal") << "2.675" << true;
    QTest::newRow("1.005") << "1.005" << true;
    QTest::newRow("negative") << "-12.5" << true;
    QTest::newRow("trailing zeros") << "20.500" << true;
    // Fifteen digits is the limit, a zero before the point included; any such string of digits is
    // below 2^53 and so exact in a double.
    QTest::newRow("15 digits") << "123456789012345" << true;
    QTest::newRow("15 nines") << "999999999999999" << true;
    QTest::newRow("15 digits with point") << "99999999999999.9" << true;
    QTest::newRow("15 fraction digits") << "-0.12345678901234" << true;
    QTest::newRow("smallest step") << "0.00000000000001" << true;
    // Without the point the digits are 9007199254740993, which is 2^53 + 1 and has no exact
    // double.
    QTest::newRow("16 digits with point") << "900719925474099.3" << false;
    // Other texts go to the full parser.
    QTest::newRow("16 digits") << "1234567890123456" << false;
    QTest::newRow("16 digits with zero") << "0.000000000000001" << false;
    QTest::newRow("exponent") << "1e5" << false;
    QTest::newRow("plus") << "+1" << false;
    QTest::newRow("no integer part") << ".5" << false;
    QTest::newRow("no fraction") << "1." << false;
    QTest::newRow("leading zero") << "007.5" << false;
    QTest::newRow("leading zeros before point") << "00.5" << false;
    QTest::newRow("minus leading zero") << "-01" << false;
    QTest::newRow("comma") << "1,5" << false;
    QTest::newRow("blank before") << " 1" << false;
    QTest::newRow("blank after") << "1 " << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("point alone") << "." << false;
    QTest::newRow("minus alone") << "-" << false;
    QTest::newRow("minus point") << "-.5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("other digits") << QString::fromUtf8("\u0663.5") << false;
}

void TestImportValueRules::plainDecimals()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);
    if (plain) {
        CheckSameAsQt(text);
    } else {
        // A start value other than 0 shows whether a refused text still wrote to read.
        double read = 12345;
        QVERIFY(!ReadImportPlainDecimal(text, &read));
        QCOMPARE(read, 12345.0);
    }
}

// Decimals of every length and point position, most of them not exact in binary.
void TestImportValueRules::randomPlainDecimals()
{
    // The fixed seed makes each run test the same texts.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 100000; ++round) {
        const int count = 1 + int(random.bounded(15));
        // The fraction stays shorter than the whole, so at least one digit stands before the
        // point.
        const int fraction = int(random.bounded(count));
        QString text = random.bounded(2) ? QStringLiteral("-") : QString();
        for (int digit = 0; digit < count; ++digit) {
            // With count 5 and fraction 2 the point goes in before digit 3, giving three digits,
            // the point and two more.
            if (digit == count - fraction && fraction > 0)
                text += QLatin1Char('.');
            // No leading zero before the point, but zeros anywhere else.
            const bool leading = digit == 0 && count - fraction > 1;
            // A single digit before the point may be 0, as in 0.25; the first of several is drawn
            // from 1 to 9, because the reader refuses texts such as 00.5.
            text += QChar('0' + (leading ? 1 + int(random.bounded(9)) : int(random.bounded(10))));
        }
        CheckSameAsQt(text);
        // A failed QVERIFY2 in CheckSameAsQt only leaves that function, so the loop has to look
        // for it and stop at the first bad text.
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestImportValueRules)
#include "tst_importvaluerules.moc"
