/*
 * Exercises the parsing, lookup and file reading of KV weights. Rows from the data functions feed
 * the tests, which pass text to Parse and take an empty returned string as success, then inspect
 * the table's lists, means and first weights or ask WeightAt for an age. Parse replaces what the
 * table held, so several tests reuse one table to show that nothing survives from an earlier call.
 * The file test goes through a temporary file instead and also bounds how much memory the reader
 * requests.
 */
#include "KVWeightTable.h"

#include "FailingAllocations.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

CCmnDateSpan Years(int years)
{
    return CCmnDateSpan::FromFields(years, 0, 0);
}

QString Lines(const QString& line, int count)
{
    return line.repeated(count);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with the suffix _data first to
// supply rows, so each pair must keep matching names, and the column names and types must match
// the QFETCH calls.
class TestKVWeights : public QObject
{
    Q_OBJECT

private slots:
    void parseMessages_data();
    void parseMessages();
    void skippedLines();
    void refusedWeights_data();
    void refusedWeights();
    void weightAt_data();
    void weightAt();
    void weightsFile_data();
    void weightsFile();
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
    // Tabs separate fields as well as commas do, and the sex letter may be upper case. The male
    // mean is (2 + 4) / 2 = 3.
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
    // When only the female weights are missing, the male mean is still checked: "m,1,2" leaves 2.0
    // despite the message. For the other messages the mean columns are not compared.
    if (!message.isEmpty() && message != QLatin1String("No female weightings found"))
        return;
    QCOMPARE(table.maleMeanWeight, maleMean);
    if (message.isEmpty())
        QCOMPARE(table.femaleMeanWeight, femaleMean);
}

void TestKVWeights::skippedLines()
{
    KVWeightTable table;
    // Lines with an unknown or empty sex, a missing or negative age, or a missing or non-numeric
    // weight are passed over without a message. The last two show that the sex is judged before
    // the weight: nan and -1 would be refused on a line for m or f. Fields after the third are
    // ignored.
    const QString text = QStringLiteral("x,2,0.5\nm,,0.5\nm,2\nm,3,heavy\nm,-1,0.5\n,1,1\n"
                                        "FEMALE\t7\t0.25\textra\nm,6,0.75,ignored\nx,1,nan\nsex,age,-1");
    QVERIFY(table.Parse(text, true).isEmpty());
    QCOMPARE(table.maleWeights.size(), 1);
    QCOMPARE(table.maleWeights.first().first, Years(6));
    QCOMPARE(table.femaleWeights.size(), 1);
    QCOMPARE(table.femaleWeights.first().second, 0.25);
    // The mean of the two first weights: (0.75 + 0.25) / 2 = 0.5.
    QCOMPARE(table.meanFirstWeight, 0.5);
    // A second parse starts afresh.
    QCOMPARE(table.Parse(QString(), true), QStringLiteral("No weightings found"));
    QVERIFY(table.maleWeights.isEmpty());
    QCOMPARE(table.maleFirstWeight, 1.0);
}

void TestKVWeights::refusedWeights_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("negative") << QStringLiteral("m,1,1\nf,1,0.5\nm,2,-2\n")
                              << QStringLiteral("Line 3: the weight -2 is negative");
    QTest::newRow("infinite") << QStringLiteral("m,1,inf\nf,1,1")
                              << QStringLiteral("Line 1: the weight is not a finite number");
    QTest::newRow("not a number") << QStringLiteral("m,1,1\nf,1,nan")
                                  << QStringLiteral("Line 2: the weight is not a finite number");
    QTest::newRow("beyond the largest number") << QStringLiteral("sex,age,weight\nm,1,1\nf,2,1e400")
                                               << QStringLiteral("Line 3: the weight is not a finite number");
    QTest::newRow("sum beyond the largest number")
        << QStringLiteral("m,1,1e308\nf,1,1e308\nf,2,1")
        << QStringLiteral("Line 2: the weights up to here add up beyond the largest number");
    const QString zero = QStringLiteral("Every KV weight is zero: weights are relative, so at least one must be more");
    QTest::newRow("all zero") << QStringLiteral("m,1,0\nf,1,0\nf,2,-0") << zero;
    // With both sexes required, the zero message takes precedence over the one for missing male
    // weights.
    QTest::newRow("one sex, zero") << QStringLiteral("f,1,0") << zero;
    QTest::newRow("a line too many")
        << Lines(QStringLiteral("m,1,1\n"), KVWeightTable::MaxLines) + QStringLiteral("f,1,1")
        << QStringLiteral("The KV weightings have 10001 lines; a table has one line per sex and age, at most 10000");
}

// A weight that would make every value weighed by the table NaN, zero or negative is refused, naming its line,
// whichever sexes are required, and the table is left as none.
void TestKVWeights::refusedWeights()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    for (bool both : {true, false}) {
        KVWeightTable table;
        // Filling the table first gives the checks below their meaning: the refused parse must
        // drop these weights and put the means back to 1.
        QVERIFY(table.Parse(QStringLiteral("m,1,2\nf,1,3"), true).isEmpty());
        QCOMPARE(table.Parse(text, both), message);
        QVERIFY(table.maleWeights.isEmpty() && table.femaleWeights.isEmpty());
        QCOMPARE(table.maleMeanWeight, 1.0);
        QCOMPARE(table.meanFirstWeight, 1.0);
    }
    // The most lines a table may have, the weights of the largest scale and the smallest: weights are relative.
    KVWeightTable table;
    // The newline after the last line does not add a line, so this is exactly MaxLines. Repeated
    // entries for the same sex and age are all kept, which gives MaxLines - 1 male weights.
    QVERIFY(table.Parse(Lines(QStringLiteral("m,1,1\n"), KVWeightTable::MaxLines - 1) + QStringLiteral("f,1,1\n"),
                        true)
                .isEmpty());
    QCOMPARE(table.maleWeights.size(), KVWeightTable::MaxLines - 1);
    // A single zero is accepted as long as another weight is positive.
    QVERIFY(table.Parse(QStringLiteral("m,1,1e307\nf,1,1e307\nf,2,0"), true).isEmpty());
    QCOMPARE(table.meanFirstWeight, 1e307);
    QVERIFY(table.Parse(QStringLiteral("m,1,1e-13\nf,1,1e-13"), true).isEmpty());
    QCOMPARE(table.WeightAt(true, Years(1)), 1e-13);
}

void TestKVWeights::weightAt_data()
{
    QTest::addColumn<CCmnDateSpan>("age");
    QTest::addColumn<double>("weight");

    // An entry holds from its age until the next one, with no interpolation: ages 1 and 5 carry
    // 0.2 and 0.6, so 3 years gives 0.2, and so does 4 years 11 months. Ages before the first
    // entry take the first weight.
    QTest::newRow("between entries") << Years(3) << 0.2;
    QTest::newRow("beyond last") << Years(7) << 0.6;
    QTest::newRow("before first") << Years(0) << 0.2;
    QTest::newRow("at an entry") << Years(5) << 0.6;
    QTest::newRow("months before the second entry") << CCmnDateSpan::FromFields(4, 11, 0) << 0.2;
    // An unknown age gets the mean of the male weights, (0.2 + 0.6) / 2 = 0.4.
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

void TestKVWeights::weightsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("message");

    const QByteArray line("m,1,1\n");
    const QString tooMany = QStringLiteral("File %1 has more than 10000 lines: is this the right file?");
    QTest::newRow("the most lines") << line.repeated(KVWeightTable::MaxLines) << KVWeightTable::MaxLines << QString();
    QTest::newRow("a line more") << line.repeated(KVWeightTable::MaxLines + 1) << 0 << tooMany;
    // About 9 MB of text, well above the 4 MiB allocation bound, so reading it whole would fail
    // the test.
    QTest::newRow("millions of lines") << line.repeated(1500000) << 0 << tooMany;
    // Three lines of 1 MiB each stay far below the line limit, so size alone must cause the
    // refusal.
    QTest::newRow("a few long lines") << QByteArray(1 << 20, 'm').append('\n').repeated(3) << 0
                                      << QStringLiteral("File %1 is too large: is this a text file?");
    QTest::newRow("empty") << QByteArray() << 0 << QString();
}

// A weights file is read only as far as a table can sensibly reach: one far longer is refused with its line count
// without being read whole.
void TestKVWeights::weightsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("weights.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    // Closing flushes the buffered content, so the reader sees the complete file.
    file.close();
    bool ok = false;
    QString error;
    // Reset only after the content has been built and written, and read out straight after the
    // call, so that the test's own large buffers and later comparisons do not enter the figure.
    FailingAllocations::ResetLargest();
    const QStringList read = ReadKVWeightingsFileLines(path, &ok, &error);
    const std::size_t largest = FailingAllocations::largest;
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(error, message.isEmpty() ? QString() : message.arg(path));
    // A refused file yields no lines at all, not the part already read.
    QCOMPARE(read.size(), lines);
    // The text of the part read, never the whole file.
    QVERIFY2(largest < 4u << 20, qPrintable(QString::number(largest)));
}

QTEST_GUILESS_MAIN(TestKVWeights)
#include "tst_kvweights.moc"
