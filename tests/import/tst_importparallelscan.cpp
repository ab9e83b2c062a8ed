// The scan of a file in blocks side by side gives what the scan line by line gives: the same result, warnings
// (their order and counts), records and values, whatever the blocks' size, wherever a block is cut (inside a
// quoted field, between a CR and its LF, before the header) and however many of its threads start.

#include "ImportTestFixture.h"

#include "ImportLineTable.h"
#include "PropertyCodes.h"

#include "CmnThreadStart.h"

#include <QFile>

class TestImportParallelScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpImportTests(); }
    void cleanupTestCase() { TearDownImportTests(); }
    void cleanup();
    void sameAsLineByLine_data();
    void sameAsLineByLine();
    void whateverThreadsStart_data();
    void whateverThreadsStart();
    void helpersWithinTheWorkerThreadLimit_data();
    void helpersWithinTheWorkerThreadLimit();
    void cancel();
    void hostileBytes();

private:
    // The import of the bytes from a file (read in blocks of blockBytes, 0 for the usual size) and from a buffer
    // (read line by line), with each individual's user field values after its row.
    ImportRun ImportFromFile(const QByteArray& bytes, const QString& spec, const QString& format,
                             const QString& encoding, qint64 blockBytes, CDocumentProgress* progress = nullptr);
    ImportRun ImportFromBuffer(const QByteArray& bytes, const QString& spec, const QString& format,
                               const QString& encoding, CDocumentProgress* progress = nullptr);
    ImportRun Run(QIODevice& device, const QString& spec, const QString& format, const QString& encoding,
                  CDocumentProgress* progress);

    QTemporaryDir dir;
};

namespace {

const QString kFullSpec = Spec(kTextIds + ";4:4,1,Sex;5:6,1,Name;6:5,2,Born;7:12,3,Weight;8:12,1,Note");
const QString kIntFullSpec = Spec(kIntIds + ";4:4,1,Sex;5:6,1,Name;6:5,2,Born;7:12,3,Weight;8:12,1,Note");

// A herd of text identifiers whose lines hold what a scan must count and keep in order: quoted fields with
// separators, quotes and line ends, too few and too many fields, unreadable sexes, dates and integers, words for
// unknown parents, duplicate and missing identifiers, comments, empty lines and lines of blanks.
QByteArray Herd(int count, const QByteArray& lineEnd, bool integerIds)
{
    QByteArray bytes = "ID,Sire,Dam,Sex,Name,Born,Weight,Note" + lineEnd;
    const auto id = [integerIds](int i) { return integerIds ? QByteArray::number(i) : "a" + QByteArray::number(i); };
    for (int i = 1; i <= count; ++i) {
        QByteArray line = id(i) + ',';
        if (i > 10) {
            line += (i % 37 == 0 ? QByteArray("NA") : id(i - 1 - (i * 7) % 9)) + ',';
            line += (i % 41 == 0 ? QByteArray("unknown") : id(i - 2 - (i * 5) % 7)) + ',';
        } else {
            line += ",,";
        }
        line += (i % 3 == 0 ? "M" : i % 29 == 0 ? "X" : "F");
        line += ',';
        switch (i % 7) {
        case 0: line += "\"Smith, \"\"Rex\"\"\""; break;
        case 1: // the reader ends the line inside the quotes; the next line's identifier is no integer
            line += integerIds ? QByteArray("\"one line\"") : "\"two" + lineEnd + "lines\"";
            break;
        case 2: line += "Plain"; break;
        default: break;
        }
        line += ',' + (i % 31 == 0 ? QByteArray("31/02/2001") : QByteArray::number(1 + i % 28) + "/03/2002");
        line += ',' + (i % 23 == 0 ? QByteArray("heavy") : QByteArray::number(i % 500));
        if (i % 13 != 0)
            line += ",\"note " + QByteArray::number(i) + '"';
        if (i % 17 == 0)
            line += ",extra";
        bytes += line + lineEnd;
        if (i % 19 == 0)
            bytes += "# a comment" + lineEnd + lineEnd + "   " + lineEnd;
        if (i % 43 == 0)
            bytes += id(i - 5) + ",,," + lineEnd; // a duplicate
        if (i % 47 == 0)
            bytes += ",,," + lineEnd; // no identifier
    }
    return bytes;
}

// A user field's values of every individual, one line each.
QStringList UserFieldValues(const CRecordSet& set)
{
    QStringList values;
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordPropertyValues& own = set.IndividualRecord(number)->PropertyValues();
        QStringList line;
        for (int index = 0; index < table.Count(); ++index) {
            if (IsUserFieldCode(table.DefinitionAt(index).code))
                line.append(GetPropertyString(own, index));
        }
        values.append(line.join(QLatin1Char('|')));
    }
    return values;
}

} // namespace

void TestImportParallelScan::cleanup()
{
    SetImportScanBlockBytesForTest(0);
    CmnSetThreadStartFailureForTest(-1);
    CmnSetWorkerThreadLimit(0);
    CmnSetMessageBoxResponder(nullptr);
}

ImportRun TestImportParallelScan::Run(QIODevice& device, const QString& spec, const QString& format,
                                      const QString& encoding, CDocumentProgress* progress)
{
    return ImportFromDevice(device, spec, progress, format, encoding, [](const CRecordSet& set, ImportRun& run) {
        run.rows += UserFieldValues(set);
        const QString why = Inconsistency(set);
        if (!why.isEmpty())
            run.result = "inconsistent: " + why;
    });
}

ImportRun TestImportParallelScan::ImportFromFile(const QByteArray& bytes, const QString& spec, const QString& format,
                                                 const QString& encoding, qint64 blockBytes,
                                                 CDocumentProgress* progress)
{
    QFile file(dir.filePath(QStringLiteral("herd.csv")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return ImportRun{"cannot write the file", {}, {}};
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return ImportRun{"cannot read the file", {}, {}};
    SetImportScanBlockBytesForTest(blockBytes);
    return Run(file, spec, format, encoding, progress);
}

ImportRun TestImportParallelScan::ImportFromBuffer(const QByteArray& bytes, const QString& spec,
                                                   const QString& format, const QString& encoding,
                                                   CDocumentProgress* progress)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Run(buffer, spec, format, encoding, progress);
}

void TestImportParallelScan::sameAsLineByLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("result"); // how the result starts; "*" any

    const QByteArray lf = Herd(400, "\n", false);
    QTest::newRow("LF text ids") << lf << kFullSpec << kComma << kUtf8 << QString();
    QTest::newRow("LF integer ids") << Herd(400, "\n", true) << kIntFullSpec << kComma << kUtf8 << QString();
    QTest::newRow("CR LF") << Herd(400, "\r\n", false) << kFullSpec << kComma << "UTF-8,CRLF,1" << QString();
    // An LF file keeps a CR inside a line and drops one before the LF; a CR LF file drops every CR.
    QByteArray strayCR = lf;
    strayCR.replace("Plain", "Pl\rain").replace("note 5\"", "note 5\"\r\r");
    QTest::newRow("LF with stray CRs") << strayCR << kFullSpec << kComma << kUtf8 << QString();
    QTest::newRow("CR LF with stray CRs") << strayCR << kFullSpec << kComma << "UTF-8,CRLF,1" << QString();
    QTest::newRow("CR") << Herd(300, "\r", false) << kFullSpec << kComma << "windows-1252,CR,0" << QString();
    QTest::newRow("LF file read as CR") << lf << kFullSpec << kComma << "windows-1252,CR,0" << "*";
    QByteArray latin = lf;
    latin.replace("Plain", "Pl\xe4in");
    QTest::newRow("Latin-1") << latin << kFullSpec << kComma << "ISO-8859-1,LF,0" << QString();
    // A mark at the start is skipped; one at the start of a later line is a character of its line.
    QByteArray marks = "\xEF\xBB\xBF" + lf;
    marks.replace("\na20,", "\n\xEF\xBB\xBF" "a20,");
    QTest::newRow("byte order marks") << marks << kFullSpec << kComma << kUtf8 << QString();
    QByteArray invalid = lf;
    invalid.replace("note 7\"", "note 7\xC3").replace("note 9\"", "\xE2\x82");
    QTest::newRow("invalid UTF-8 before line ends") << invalid << kFullSpec << kComma << kUtf8 << QString();
    // The header comes after lines without data, which may fill blocks of their own.
    QTest::newRow("header after empty lines")
        << QByteArray("\n# herd\n\n   \n\n# more\n\n") + lf << kFullSpec << kComma << kUtf8 << QString();
    QTest::newRow("no header line") << lf << kFullSpec << "\",0,comma,#,0,1" << kUtf8 << QString();
    QTest::newRow("no line end at the end") << lf.left(lf.size() - 1) << kFullSpec << kComma << kUtf8 << QString();
    QByteArray badInteger = Herd(300, "\n", true);
    badInteger.replace("\n250,", "\n25O,");
    QTest::newRow("integer identifier error")
        << badInteger << kIntFullSpec << kComma << kUtf8 << "Line ";
    QByteArray badParent = Herd(300, "\n", true);
    badParent.replace("\n260,", "\n260,x");
    QTest::newRow("integer parent error") << badParent << kIntFullSpec << kComma << kUtf8 << "Line ";
    // A line longer than a block may be cut leaves the file to the scan line by line.
    QByteArray longLine = lf;
    longLine.replace("note 100\"", "note " + QByteArray(1100 * 1024, 'y') + '"');
    QTest::newRow("long line") << longLine << kFullSpec << kComma << kUtf8 << QString();
}

void TestImportParallelScan::sameAsLineByLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, spec);
    QFETCH(QString, format);
    QFETCH(QString, encoding);
    QFETCH(QString, result);
    AnswerQuestions(QMessageBox::YesToAll, nullptr);
    const ImportRun expected = ImportFromBuffer(bytes, spec, format, encoding);
    if (result != QLatin1String("*")) {
        QVERIFY2(result.isEmpty() ? expected.result.isEmpty() : expected.result.startsWith(result),
                 qPrintable(expected.result));
        QVERIFY(expected.messages.size() > 3 || !result.isEmpty());
    }
    // Blocks cut within lines, quoted fields and CR LF pairs, a block to a few lines, and the usual size.
    for (const qint64 blockBytes : {1, 7, 301, 0}) {
        const ImportRun scanned = ImportFromFile(bytes, spec, format, encoding, blockBytes);
        QCOMPARE(scanned.result, expected.result);
        QCOMPARE(scanned.messages, expected.messages);
        QCOMPARE(scanned.rows, expected.rows);
    }
}

void TestImportParallelScan::whateverThreadsStart_data()
{
    QTest::addColumn<int>("startsBefore");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

// A thread that does not start leaves its blocks to the others, down to the scan's own thread.
void TestImportParallelScan::whateverThreadsStart()
{
    QFETCH(int, startsBefore);
    const QByteArray bytes = Herd(600, "\n", false);
    AnswerQuestions(QMessageBox::YesToAll, nullptr);
    // The phases after the scan try the same starts either way: the scan in blocks tries more.
    CmnSetThreadStartFailureForTest(startsBefore, -1);
    const ImportRun expected = ImportFromBuffer(bytes, kFullSpec, kComma, kUtf8);
    const int startsLineByLine = CmnThreadStartsForTest();
    QCOMPARE(expected.result, QString());
    CmnSetThreadStartFailureForTest(startsBefore, -1);
    const ImportRun scanned = ImportFromFile(bytes, kFullSpec, kComma, kUtf8, 97);
    QVERIFY(CmnThreadStartsForTest() > startsLineByLine);
    QCOMPARE(scanned.result, expected.result);
    QCOMPARE(scanned.messages, expected.messages);
    QCOMPARE(scanned.rows, expected.rows);
}

void TestImportParallelScan::helpersWithinTheWorkerThreadLimit_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("helpers");
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("4") << 4 << 2;
    // One per core but two (one is the window's, one the scan's own), at most 7.
    QTest::newRow("Auto") << 0 << -1;
}

// The blocks are scanned on as many threads as the "#Worker threads" preference allows, less the window's thread,
// which goes on painting the progress: the scan's own and its helpers.
void TestImportParallelScan::helpersWithinTheWorkerThreadLimit()
{
    QFETCH(int, setting);
    QFETCH(int, helpers);
    const int cores = QThread::idealThreadCount();
    if (setting > cores)
        QSKIP("The machine has fewer cores than the setting");
    if (helpers < 0)
        helpers = qBound(0, cores - 2, 7);
    const QByteArray bytes = Herd(600, "\n", false);
    AnswerQuestions(QMessageBox::YesToAll, nullptr);
    CmnSetWorkerThreadLimit(setting);
    // The phases after the scan start the same threads either way.
    CmnSetThreadStartFailureForTest(-1);
    const ImportRun expected = ImportFromBuffer(bytes, kFullSpec, kComma, kUtf8);
    const int startsLineByLine = CmnThreadStartsForTest();
    CmnSetThreadStartFailureForTest(-1);
    const ImportRun scanned = ImportFromFile(bytes, kFullSpec, kComma, kUtf8, 97);
    QCOMPARE(CmnThreadStartsForTest() - startsLineByLine, helpers);
    QCOMPARE(scanned.result, expected.result);
    QCOMPARE(scanned.rows, expected.rows);
}

namespace {

// Cancels at the second value shown while the file is scanned: the first is shown as the scan begins, the
// second once the scan has run a while, its threads busy.
class CCancelWhileScanning : public CDocumentProgress
{
public:
    void SetStepText(const QString& text) override { steps.append(text); }
    void BeginProgress(int maximum) override { maxima[steps.value(steps.size() - 1)] = maximum; }
    void SetProgressValue(int) override
    {
        if (steps.value(steps.size() - 1) == QLatin1String("Scanning file...") && ++values == 2)
            cancelled = true;
    }
    bool WasCanceled() const override { return cancelled; }

    QStringList steps;
    QHash<QString, int> maxima;
    int values = 0;
    bool cancelled = false;
};

} // namespace

void TestImportParallelScan::cancel()
{
    const QByteArray bytes = Herd(20000, "\n", false);
    for (const bool inBlocks : {true, false}) {
        CCancelWhileScanning progress;
        const ImportRun run = inBlocks ? ImportFromFile(bytes, kFullSpec, kComma, kUtf8, 4096, &progress)
                                       : ImportFromBuffer(bytes, kFullSpec, kComma, kUtf8, &progress);
        QCOMPARE(run.result, QStringLiteral("Cancelled"));
        QCOMPARE(progress.steps.value(progress.steps.size() - 1), QStringLiteral("Scanning file..."));
        QCOMPARE(progress.maxima.value(QStringLiteral("Scanning file...")), bytes.size());
        QCOMPARE(progress.values, 2);
    }
}

// Random bytes with line ends, separators and quotes among them: the same outcome either way.
void TestImportParallelScan::hostileBytes()
{
    QRandomGenerator random(11);
    AnswerQuestions(QMessageBox::YesToAll, nullptr);
    for (int round = 0; round < 12; ++round) {
        QByteArray bytes(2000 + int(random.bounded(6000)), '\0');
        for (char& byte : bytes) {
            const quint32 value = random.generate();
            byte = value % 11 == 0 ? '\n' : value % 13 == 0 ? ',' : value % 17 == 0 ? '"' : char(value >> 8);
        }
        const QString spec = round % 2 ? kFullSpec : Spec(kIntIds);
        const QString encoding = round % 4 < 2 ? kUtf8 : QStringLiteral("windows-1252,LF,0");
        const ImportRun expected = ImportFromBuffer(bytes, spec, kComma, encoding);
        for (const qint64 blockBytes : {5, 300}) {
            const ImportRun scanned = ImportFromFile(bytes, spec, kComma, encoding, blockBytes);
            QCOMPARE(scanned.result, expected.result);
            QCOMPARE(scanned.messages, expected.messages);
            QCOMPARE(scanned.rows, expected.rows);
        }
    }
}

QTEST_MAIN(TestImportParallelScan)
#include "tst_importparallelscan.moc"
