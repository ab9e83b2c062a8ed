// Imports of hostile files: binary data, overlong lines, failing devices, and truncations and byte flips of
// small files.

#include "ImportTestFixture.h"

// Feeds the import damaged or implausible input and accepts just two outcomes: an error text, or a
// record set in which Inconsistency finds no fault. The random generators have fixed seeds, so a
// failing round fails again on the next run. Questions are answered by a responder set before the
// import, and cleanup() removes it after each test. Device errors are the exception to the two
// outcomes, since their exact text is compared.
class TestImportHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpImportTests(); }
    void cleanupTestCase() { TearDownImportTests(); }
    void cleanup() { CmnSetMessageBoxResponder(nullptr); }
    void hostileFiles();
    void deviceFailures_data();
    void deviceFailures();
    void mutatedFixtures();
};

void TestImportHostileFiles::hostileFiles()
{
    QCOMPARE(Import(QByteArray(20 * 1024 * 1024, 'x').prepend("ID,Sire,Dam\n"), Spec(kTextIds)).result,
             QStringLiteral("Line 2 is too long: is this a text file?"));
    QRandomGenerator random(7);
    for (int round = 0; round < 20; ++round) {
        QByteArray binary(4096 + int(random.bounded(60000)), '\0');
        for (char& byte : binary)
            byte = char(random.generate());
        // Each block of bytes is read with text and with integer identifiers.
        for (const QString& spec : {Spec(kTextIds + ";4:4,1,S;5:5,2,B;6:12,3,U"), Spec(kIntIds)}) {
            CRecordSet set;
            AnswerQuestions(QMessageBox::YesToAll, nullptr);
            // The two remainders vary separately: round 0 reads tabs in windows-1252, round 1
            // commas in UTF-8, round 3 commas in windows-1252.
            const ImportRun run = Import(set, binary, spec, round % 2 ? kComma : "none,1,tab,#,0,0",
                                         round % 3 ? kUtf8 : "windows-1252,CR,0");
            if (run.result.isEmpty()) {
                const QString why = Inconsistency(set);
                QVERIFY2(why.isEmpty(), qPrintable(why));
            }
        }
    }
}

void TestImportHostileFiles::deviceFailures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<qint64>("reportedSize");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("scanMaximum");
    QTest::newRow("read error") << int(CFailingDevice::ReadError) << qint64(0)
                                << "Error reading the file: the disk is gone" << 0;
    QTest::newRow("out of memory") << int(CFailingDevice::OutOfMemory) << qint64(0) << "Out of memory" << 0;
    // The bar counts bytes in an int: a file of 5 GiB is counted in units of four bytes.
    QTest::newRow("5 GiB") << int(CFailingDevice::None) << (qint64(5) << 30) << QString() << (1 << 30) + (1 << 28);
}

// A device that fails part-way ends the import with its error, never as if the file ended there.
void TestImportHostileFiles::deviceFailures()
{
    QFETCH(int, failure);
    QFETCH(qint64, reportedSize);
    QFETCH(QString, result);
    QFETCH(int, scanMaximum);
    const QByteArray file = Herdbook(3000, false);
    // The failure point lies half-way through the file, so good lines have been read before the
    // error comes.
    CFailingDevice device(file, CFailingDevice::EFailure(failure), file.size() / 2, reportedSize);
    CRecordingProgress progress;
    QCOMPARE(ImportWithProgress(QByteArray(), kHerdbookSpec, &progress, &device).result, result);
    // The two failing rows carry a maximum of 0 that is not compared. For 5 GiB it is 5 * 2^30 / 4
    // = 1342177280, which fits an int.
    if (result.isEmpty())
        QCOMPARE(progress.maxima.value(QStringLiteral("Scanning file...")), scanMaximum);
}

// Truncations and byte flips of the fixtures under the sanitizers: an error text or a record set that holds
// together, which the document writer and reader accept as well.
void TestImportHostileFiles::mutatedFixtures()
{
    // Both fixtures hold an animal that is its own sire (E5 and 6) and a parent with no line (X9
    // and 9). The first adds a byte-order mark, quoted separators and a duplicate A1.
    const QByteArray fixtures[] = {
        "\xEF\xBB\xBFID,Sire,Dam,Sex,Name,Born\r\nA1,,,M,\"Smith, Rex\",12/03/2001\r\nB2,,,F,\"Bell \"\"L\"\"\",2002\r\n"
        "C3,A1,B2,F,Clover,5/6/2004\r\nD4,C3,X9,M,,\r\nA1,D4,,F,,\r\nE5,E5,B2,,\"x\",1/1/2005\r\n",
        "ID,Sire,Dam,Sex,Name,Born\n1,,,M,a,2001\n2,,,F,b,2002\n3,1,2,F,c,2004\n4,3,9,M,,\n5,4,3,F,,2006\n6,6,5,,,\n"};
    const QString specs[] = {Spec(kTextIds + ";4:4,1,Sex;5:6,1,Name;6:5,2,Born"),
                             Spec(kIntIds + ";4:4,1,Sex;5:6,1,Name;6:5,2,Born", "-1")};
    AnswerQuestions(QMessageBox::YesToAll, nullptr);
    QRandomGenerator random(11);
    int imported = 0;
    for (int round = 0; round < 2000; ++round) {
        const int which = round % 2;
        QByteArray file = fixtures[which];
        if (round % 3 == 0) {
            // bounded() stays below the size, so at least one byte goes and the file may end up
            // empty.
            file.truncate(int(random.bounded(file.size())));
        } else {
            for (int flip = 0; flip < 1 + round % 4; ++flip)
                file[int(random.bounded(file.size()))] = char(random.generate());
        }
        CRecordSet set;
        const ImportRun run = Import(set, file, specs[which]);
        if (!run.result.isEmpty())
            continue;
        ++imported;
        const QString why = Inconsistency(set);
        QVERIFY2(why.isEmpty(), qPrintable(why + " after " + file.toPercentEncoding()));
        // Rounds 1, 51, 101 and so on are odd, so it is the integer fixture that is saved and
        // loaded again.
        if (round % 50 == 1) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QCOMPARE(SaveRecordSet(set, nullptr, &buffer, CViewSettingsHash()), QString());
            buffer.close();
            buffer.open(QIODevice::ReadOnly);
            CRecordSet loaded;
            QCOMPARE(LoadRecordSet(loaded, nullptr, &buffer, nullptr), QString());
            QCOMPARE(Rows(loaded), Rows(set));
        }
    }
    // Without this floor the test would pass even if the import refused every file.
    QVERIFY(imported > 1000);
}

QTEST_MAIN(TestImportHostileFiles)
#include "tst_importhostilefiles.moc"
