#include "ImportValueRules.h"

#include <QtTest>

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
};

void TestImportValueRules::integerIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<qint64>("value");

    QTest::newRow("7") << "7" << true << qint64(7);
    QTest::newRow("blanks around") << " 1042 " << true << qint64(1042);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("negative") << "-1" << true << qint64(-1);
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
    QTest::newRow("other digits") << QString::fromUtf8("\u0667") << false << qint64(0);
}

void TestImportValueRules::integerIds()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(qint64, value);
    qint64 read = 0;
    QCOMPARE(ReadImportIntegerId(text, &read), integer);
    QCOMPARE(read, value);
}

void TestImportValueRules::userIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<int>("value");

    QTest::newRow("leading zero") << "007" << true << 7;
    QTest::newRow("plus sign") << "+12" << true << 12;
    QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << " -2147483648 " << true << std::numeric_limits<qint32>::min();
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

    for (const char* text : {"NA", "na", " Na ", "-", ".", "?"})
        QTest::newRow(text) << text << true << true;
    for (const char* text : {"-1", "0"})
        QTest::newRow(text) << text << true << false;
    for (const char* text : {"", "N/A", "NAN", "--", "00", "-2", "1", "?A"})
        QTest::newRow(text) << text << false << false;
}

void TestImportValueRules::unknownParentTokens()
{
    QFETCH(QString, text);
    QFETCH(bool, token);
    QFETCH(bool, nonNumeric);
    QCOMPARE(IsUnknownParentToken(text), token);
    QCOMPARE(IsNonNumericUnknownParentToken(text), nonNumeric);
}

QTEST_GUILESS_MAIN(TestImportValueRules)
#include "tst_importvaluerules.moc"
