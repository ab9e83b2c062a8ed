#include "KVWeightTable.h"

#include <QtTest>

namespace {

CCmnDateSpan Years(int years)
{
    return CCmnDateSpan::FromFields(years, 0, 0);
}

} // namespace

class TestKVWeights : public QObject
{
    Q_OBJECT

private slots:
    void parseMessages_data();
    void parseMessages();
    void skippedLines();
    void weightAt_data();
    void weightAt();
};

void TestKVWeights::parseMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("both");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("maleMean");
    QTest::addColumn<double>("femaleMean");

    const QString femaleOnly = QStringLiteral("f,1,0.5\nf,2,1.5\n");
    QTest::newRow("female only, optional") << femaleOnly << false << QString() << 1.0 << 1.0;
    QTest::newRow("female only, required") << femaleOnly << true << QStringLiteral("No male weightings found") << 1.0
                                           << 1.0;
    QTest::newRow("male only, required") << QStringLiteral("m,1,2") << true
                                         << QStringLiteral("No female weightings found") << 2.0 << 1.0;
    QTest::newRow("nothing, required") << QStringLiteral("x,1,2\n") << true << QStringLiteral("No weightings found")
                                       << 1.0 << 1.0;
    QTest::newRow("nothing, optional") << QString() << false << QString() << 1.0 << 1.0;
    QTest::newRow("both") << QStringLiteral("m,1,2\nM\t4\t4\nf,3,0.5") << true << QString() << 3.0 << 0.5;
}

void TestKVWeights::parseMessages()
{
    QFETCH(QString, text);
    QFETCH(bool, both);
    QFETCH(QString, message);
    QFETCH(double, maleMean);
    QFETCH(double, femaleMean);
    KVWeightTable table;
    QCOMPARE(table.Parse(text, both), message);
    if (!message.isEmpty() && message != QLatin1String("No female weightings found"))
        return;
    QCOMPARE(table.maleMeanWeight, maleMean);
    if (message.isEmpty())
        QCOMPARE(table.femaleMeanWeight, femaleMean);
}

void TestKVWeights::skippedLines()
{
    KVWeightTable table;
    const QString text = QStringLiteral("x,2,0.5\nm,,0.5\nm,2\nm,3,heavy\nm,4,nan\nm,5,inf\nm,-1,0.5\n,1,1\n"
                                        "FEMALE\t7\t0.25\textra\nm,6,0.75,ignored");
    QVERIFY(table.Parse(text, true).isEmpty());
    QCOMPARE(table.maleWeights.size(), 1);
    QCOMPARE(table.maleWeights.first().first, Years(6));
    QCOMPARE(table.femaleWeights.size(), 1);
    QCOMPARE(table.femaleWeights.first().second, 0.25);
    QCOMPARE(table.meanFirstWeight, 0.5);
    // A second parse starts afresh.
    QCOMPARE(table.Parse(QString(), true), QStringLiteral("No weightings found"));
    QVERIFY(table.maleWeights.isEmpty());
    QCOMPARE(table.maleFirstWeight, 1.0);
}

void TestKVWeights::weightAt_data()
{
    QTest::addColumn<CCmnDateSpan>("age");
    QTest::addColumn<double>("weight");

    QTest::newRow("between entries") << Years(3) << 0.2;
    QTest::newRow("beyond last") << Years(7) << 0.6;
    QTest::newRow("before first") << Years(0) << 0.2;
    QTest::newRow("at an entry") << Years(5) << 0.6;
    QTest::newRow("months before the second entry") << CCmnDateSpan::FromFields(4, 11, 0) << 0.2;
    QTest::newRow("unknown age") << CCmnDateSpan() << 0.4;
}

void TestKVWeights::weightAt()
{
    QFETCH(CCmnDateSpan, age);
    QFETCH(double, weight);
    KVWeightTable table;
    // Entries out of order are sorted by age.
    QVERIFY(table.Parse(QStringLiteral("m,5,0.6\nm,1,0.2\nf,1,0.9"), true).isEmpty());
    QCOMPARE(table.WeightAt(true, age), weight);
    QCOMPARE(table.maleFirstWeight, 0.2);
    // A sex without entries answers its mean weight.
    QVERIFY(table.Parse(QStringLiteral("f,1,0.9"), false).isEmpty());
    QCOMPARE(table.WeightAt(true, age), 1.0);
}

QTEST_GUILESS_MAIN(TestKVWeights)
#include "tst_kvweights.moc"
