/*
 * Checks a pair of values, one automatic and one custom, with a flag choosing which is in force. A
 * second flag makes the custom value copy each new automatic one until it is cleared.
 */
#include "CmnAutomaticOrCustomValue.h"
#include "CmnCsvFormat.h"
#include "CmnTextEncoding.h"

#include <QtTest>

class TestCmnAutomaticOrCustomValue : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void customFollowsAutomaticUntilSetApart();
    void valueInForce();
};

void TestCmnAutomaticOrCustomValue::defaults()
{
    const CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
    QVERIFY(encoding.automatic);
    QVERIFY(encoding.customFollowsAutomatic);
    QCOMPARE(encoding.automaticValue.ToText(), QStringLiteral("LOCALE,LOCALE,1"));
    QCOMPARE(encoding.customValue.ToText(), QStringLiteral("LOCALE,LOCALE,1"));
}

void TestCmnAutomaticOrCustomValue::customFollowsAutomaticUntilSetApart()
{
    CmnAutomaticOrCustomValue<CmnCsvFormat> format;
    CmnCsvFormat comma;
    comma.SetCommaSeparated(true);
    format.SetAutomaticValue(comma);
    QCOMPARE(format.customValue, comma);

    // A custom value of the user's own is kept when a new automatic value arrives.
    CmnCsvFormat semicolon;
    semicolon.separator = QLatin1Char(';');
    format.customValue = semicolon;
    // Assigning customValue does not clear this flag, so it is cleared by hand; otherwise the next
    // SetAutomaticValue() would overwrite the semicolon format.
    format.customFollowsAutomatic = false;
    format.SetAutomaticValue(CmnCsvFormat());
    QCOMPARE(format.automaticValue, CmnCsvFormat());
    QCOMPARE(format.customValue, semicolon);
}

void TestCmnAutomaticOrCustomValue::valueInForce()
{
    CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
    // The fields are set directly, without SetAutomaticValue(), so the two codecs stay different
    // and show which value is returned.
    encoding.automaticValue.codec = QStringLiteral("UTF-8");
    encoding.customValue.codec = QStringLiteral("ISO-8859-1");
    QCOMPARE(encoding.Value().codec, QStringLiteral("UTF-8"));
    encoding.automatic = false;
    QCOMPARE(encoding.Value().codec, QStringLiteral("ISO-8859-1"));

    CmnAutomaticOrCustomValue<CmnTextEncoding> copy = encoding;
    QVERIFY(copy == encoding);
    // Changing only the flag must make the objects unequal, although both stored values still
    // match.
    copy.automatic = true;
    QVERIFY(copy != encoding);
}

QTEST_APPLESS_MAIN(TestCmnAutomaticOrCustomValue)
#include "tst_automaticorcustomvalue.moc"
