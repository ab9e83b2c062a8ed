/*
 * Checks how text becomes lines and lines become bytes: encoding settings in their stored form,
 * codec lookup, detection from the first bytes, and the limits that stop a reader on input that is
 * no text. Most tests go through a QBuffer in memory; those of CmnReadTextFileLines put real files
 * in a temporary folder. The ReadLines helpers share one protocol, HasMoreData before each
 * ReadLine and the error state after the loop. Message texts and default values are compared
 * literally, so a changed wording or default fails here.
 */
#include "CmnIOCompressor.h"
#include "CmnTextEncoding.h"
#include "CmnTextFiles.h"
#include "CmnTextLineReader.h"
#include "CmnTextWriter.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

// Qt Test runs the private slots as tests in the order of their declaration. A slot with the
// suffix _data is not a test: it fills the table for the slot of the same name, which then runs
// once for each row.
class TestCmnTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void storedForm();
    void codecNames();
    void lineEndingFromText_data();
    void lineEndingFromText();
    void writeDetectReadRoundTrip_data();
    void writeDetectReadRoundTrip();
    void utf16MarkWrittenOnce();
    void lineEndModes_data();
    void lineEndModes();
    void detection_data();
    void detection();
    void noLineEnds();
    void overlongLineStopsReading();
    void readErrorIsReported();
    void readTextFileLines();
    void textFileLinesBeyondMemory_data();
    void textFileLinesBeyondMemory();
    void textFileThatIsNoFile();
    void companionFilePath_data();
    void companionFilePath();
    void commentAndContinuationLines();
};

namespace {

// Takes lines until HasMoreData turns false. A reader that fails also ends the loop, so the lines
// may be incomplete and the caller has to ask HasError or ErrorText afterwards.
QStringList ReadLines(CmnTextLineReader& reader)
{
    QStringList lines;
    while (reader.HasMoreData())
        lines.append(reader.ReadLine());
    return lines;
}

// The lines read into one string that is reused from line to line, as readers of big files do.
QStringList ReadLinesIntoOne(CmnTextLineReader& reader)
{
    QStringList lines;
    QString line;
    while (reader.HasMoreData()) {
        reader.ReadLine(line);
        lines.append(line);
    }
    return lines;
}

// Reads the bytes twice, each line into a string of its own and into one reused string; a difference shows as
// a first line that no test expects.
QStringList ReadLines(const QByteArray& bytes, const CmnTextEncoding& encoding, QString* error = nullptr)
{
    QStringList lines[2];
    for (int reused = 0; reused < 2; ++reused) {
        // Buffer and reader are new in each pass, because the first pass leaves its buffer at the
        // end of the data.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CmnTextLineReader reader;
        const QString openError = reader.Open(encoding, &buffer);
        // A failed Open returns an empty list, just as empty input does; only the error text tells
        // the two apart.
        if (!openError.isEmpty()) {
            if (error)
                *error = openError;
            return QStringList();
        }
        lines[reused] = reused ? ReadLinesIntoOne(reader) : ReadLines(reader);
        // The second pass overwrites the error of the first; between the passes only the lines are
        // compared.
        if (error)
            *error = reader.ErrorText();
    }
    if (lines[1] != lines[0])
        return QStringList{QStringLiteral("a reused string reads other lines:")} + lines[1];
    return lines[0];
}

CmnTextEncoding Encoding(const QString& codec, const QString& lineEnd, bool mark)
{
    CmnTextEncoding encoding;
    encoding.codec = codec;
    encoding.lineEnd = lineEnd;
    encoding.byteOrderMark = mark;
    return encoding;
}

} // namespace

void TestCmnTextEncoding::storedForm()
{
    // A new encoding means the codec and the line end of the locale, with the mark switched on.
    CmnTextEncoding encoding;
    QCOMPARE(encoding.ToText(), QStringLiteral("LOCALE,LOCALE,1"));
    // The three parts are codec, line end and mark. The line end keeps the case it was given in:
    // "crlf" comes back as "crlf".
    QVERIFY(encoding.FromText(QStringLiteral("UTF-16BE,crlf,0")));
    QCOMPARE(encoding, Encoding(QStringLiteral("UTF-16BE"), QStringLiteral("crlf"), false));
    QCOMPARE(encoding.ToText(), QStringLiteral("UTF-16BE,crlf,0"));

    // Two parts or four are refused, and a refused text must leave the object as it was, so a
    // caller can go on with its former values.
    const CmnTextEncoding before = encoding;
    QVERIFY(!encoding.FromText(QStringLiteral("UTF-8,LF")));
    QVERIFY(!encoding.FromText(QStringLiteral("UTF-8,LF,1,1")));
    QCOMPARE(encoding, before);

    // The third part is no reason to refuse a text: "yes" is accepted but does not switch the mark
    // on.
    QVERIFY(encoding.FromText(QStringLiteral("UTF-8,LF,yes")));
    QVERIFY(!encoding.byteOrderMark);
}

void TestCmnTextEncoding::codecNames()
{
    QCOMPARE(CmnCodecForName(QStringLiteral("LOCALE")), QTextCodec::codecForLocale());
    QVERIFY(CmnCodecForName(QStringLiteral("UTF-16")));
    // Plain UTF-16 resolves to the little-endian codec. Detection relies on the same pairing when
    // it answers "UTF-16" for the mark FF FE.
    QCOMPARE(CmnCodecForName(QStringLiteral("UTF-16"))->name(), QByteArray("UTF-16LE"));
    QVERIFY(CmnCodecForName(QStringLiteral("windows-1252")));
    QVERIFY(!CmnCodecForName(QStringLiteral("no-such-codec")));
    QCOMPARE(CmnCodecDisplayName(QStringLiteral("LOCALE")), QString::fromLatin1(QTextCodec::codecForLocale()->name()));
    QCOMPARE(CmnCodecDisplayName(QStringLiteral("UTF-16")), QStringLiteral("UTF-16LE"));
    QCOMPARE(CmnCodecDisplayName(QStringLiteral("ISO-8859-1")), QStringLiteral("ISO-8859-1"));

    // One buffer serves both calls. It is open for reading only, yet the writer too has to
    // complain about the codec.
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    CmnTextLineReader reader;
    QCOMPARE(reader.Open(Encoding(QStringLiteral("no-such-codec"), QStringLiteral("LF"), false), &buffer),
             QStringLiteral("unknown/invalid codec 'no-such-codec'"));
    CmnTextWriter writer;
    QCOMPARE(writer.Open(Encoding(QStringLiteral("no-such-codec"), QStringLiteral("LF"), false), &buffer),
             QStringLiteral("unknown/invalid codec 'no-such-codec'"));
}

void TestCmnTextEncoding::lineEndingFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    // Mode 0 is CR, 1 is LF and 2 is CRLF, and "lf" shows that lower case will do. Mode 2 is also
    // the fallback for SYSTEM, LOCALE and an unknown word, so text whose line end could not be
    // detected is read by the CRLF rules.
    QTest::newRow("CR") << "CR" << 0;
    QTest::newRow("lf") << "lf" << 1;
    QTest::newRow("CRLF") << "CRLF" << 2;
    QTest::newRow("SYSTEM") << "SYSTEM" << 2;
    QTest::newRow("LOCALE") << "LOCALE" << 2;
    QTest::newRow("unknown") << "nonsense" << 2;
}

void TestCmnTextEncoding::lineEndingFromText()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QCOMPARE(CmnLineEndingFromText(text), mode);
}

void TestCmnTextEncoding::writeDetectReadRoundTrip_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("detectedCodec");
    QTest::addColumn<QString>("detectedLineEnd");
    // Three line ends with six rows each make 18 rows. The detected codec differs from the written
    // one where the bytes cannot tell: UTF-8 without a mark comes back as LOCALE, and UTF-16LE as
    // UTF-16, since both begin with FF FE.
    for (const char* lineEnd : {"LF", "CRLF", "CR"}) {
        const QString end = QString::fromLatin1(lineEnd);
        QTest::addRow("UTF-8 with mark, %s", lineEnd) << "UTF-8" << end << true << "UTF-8" << end;
        QTest::addRow("UTF-8 without mark, %s", lineEnd) << "UTF-8" << end << false << "LOCALE" << end;
        QTest::addRow("UTF-16 with mark, %s", lineEnd) << "UTF-16" << end << true << "UTF-16" << end;
        QTest::addRow("UTF-16LE with mark, %s", lineEnd) << "UTF-16LE" << end << true << "UTF-16" << end;
        QTest::addRow("UTF-16BE with mark, %s", lineEnd) << "UTF-16BE" << end << true << "UTF-16BE" << end;
        // A mark is asked for, but detection must find none: the writer puts no mark before locale
        // text. The round trip also needs a locale codec that can encode the euro sign and the
        // clef, such as UTF-8.
        QTest::addRow("locale, %s", lineEnd) << "LOCALE" << end << true << "LOCALE" << end;
    }
}

void TestCmnTextEncoding::writeDetectReadRoundTrip()
{
    QFETCH(QString, codec);
    QFETCH(QString, lineEnd);
    QFETCH(bool, mark);
    QFETCH(QString, detectedCodec);
    QFETCH(QString, detectedLineEnd);

    // Enough lines to cross several read chunks, so that characters are split between chunks.
    QStringList lines;
    // Each turn adds three lines, 9000 in all. They hold characters of one to four bytes in UTF-8
    // (tab, Æ, the euro sign, the clef), and the clef takes two units in UTF-16, so a chunk border
    // can fall inside any of these forms. The empty lines must survive as well.
    for (int i = 0; i < 3000; ++i) {
        lines << QStringLiteral("ID%1\tÆrø Bella \u20AC").arg(i) << QString()
              << QStringLiteral("clef \U0001D11E, end");
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CmnTextWriter writer;
    const CmnTextEncoding written = Encoding(codec, lineEnd, mark);
    QString error = writer.Open(written, &buffer);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString& line : lines) {
        error = writer.WriteLine(line);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The bytes are taken while the writer is still open, so WriteLine must not hold anything back
    // for a later flush.
    const QByteArray bytes = buffer.data();

    CmnTextEncoding detected;
    QVERIFY(CmnDetectEncodingFromBOM(detected, bytes));
    QCOMPARE(detected.codec, detectedCodec);
    QCOMPARE(detected.lineEnd, detectedLineEnd);
    // The flag tells whether a mark was found, not whether one was asked for, so the LOCALE rows
    // expect false even when written with true.
    QCOMPARE(detected.byteOrderMark, detectedCodec != QLatin1String("LOCALE"));

    QCOMPARE(ReadLines(bytes, detected, &error), lines);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The encoding as it was written reads the same lines.
    QCOMPARE(ReadLines(bytes, written, &error), lines);
}

void TestCmnTextEncoding::utf16MarkWrittenOnce()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CmnTextWriter writer;
    QVERIFY(writer.Open(Encoding(QStringLiteral("UTF-16"), QStringLiteral("LF"), true), &buffer).isEmpty());
    QVERIFY(writer.WriteLine(QStringLiteral("a")).isEmpty());
    QVERIFY(writer.WriteLine(QStringLiteral("b")).isEmpty());
    // Ten bytes: two for the mark, then two each for a, LF, b and LF. The length is passed because
    // the literal contains zero bytes, and the literal is split after FE because the letter a
    // would otherwise count as another hex digit.
    QCOMPARE(buffer.data(), QByteArray("\xFF\xFE" "a\0\n\0b\0\n\0", 10));
}

void TestCmnTextEncoding::lineEndModes_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CRLF: a bare LF ends the line too") << "CRLF" << QByteArray("a\nb\r\nc") << QStringList{"a", "b", "c"};
    // Two CRLF pairs stand against two bare LFs. Detection answers LOCALE for such a tie, and
    // LOCALE reads by the CRLF rules, under which both kinds end a line.
    QTest::newRow("mixed ends that tie read as CRLF")
        << "LOCALE" << QByteArray("a\r\nb\nc\r\nd\n") << QStringList{"a", "b", "c", "d"};
    // A CR that no LF follows vanishes in CRLF mode, and the text on both sides joins to "ab". LF
    // mode keeps it, as the "lone CR kept" row shows.
    QTest::newRow("CRLF: inner CR dropped") << "CRLF" << QByteArray("a\rb\r\n") << QStringList{"ab"};
    QTest::newRow("CRLF: empty lines") << "LOCALE" << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"};
    QTest::newRow("CRLF: CR at end") << "CRLF" << QByteArray("a\r") << QStringList{"a"};
    // Just one CR belongs to the line end: of "b\r\r\n" the first CR stays in the line.
    QTest::newRow("LF: CR before LF is part of the line end")
        << "LF" << QByteArray("a\r\nb\r\r\n") << QStringList{"a", "b\r"};
    QTest::newRow("LF: lone CR kept") << "LF" << QByteArray("a\rb\nc\r") << QStringList{"a\rb", "c\r"};
    QTest::newRow("LF: last line without end") << "LF" << QByteArray("a\n\nb") << QStringList{"a", "", "b"};
    // The final CR closes the second line and does not open an empty third one.
    QTest::newRow("CR: LF kept") << "CR" << QByteArray("a\rb\nc\r") << QStringList{"a", "b\nc"};
    // Empty input gives no line at all, not one empty line.
    QTest::newRow("empty") << "LF" << QByteArray() << QStringList();
}

void TestCmnTextEncoding::lineEndModes()
{
    QFETCH(QString, lineEnd);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // The encoding promises a mark that these bytes lack; the reader must then not swallow the
    // first character.
    QCOMPARE(ReadLines(bytes, Encoding(QStringLiteral("UTF-8"), lineEnd, true)), lines);

    // OpenString takes decoded text and a mode number instead of an encoding. It has to split the
    // text exactly as the path through bytes and codec does.
    CmnTextLineReader reader;
    QVERIFY(reader.OpenString(CmnLineEndingFromText(lineEnd), QString::fromUtf8(bytes)).isEmpty());
    QCOMPARE(ReadLines(reader), lines);
}

void TestCmnTextEncoding::detection_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("UTF-8 mark, CRLF") << QByteArray("\xEF\xBB\xBFID,Sire\r\nA,B\r\n") << "UTF-8" << "CRLF" << true << true;
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFEI\0D\0\n\0", 8) << "UTF-16" << "LF" << true << true;
    // A CR as the last character of the sample decides nothing, since it may be the first half of
    // a CRLF that the sample cuts. The line end stays LOCALE.
    QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\0I\0D\0\r", 8) << "UTF-16BE" << "LOCALE" << true << true;
    QTest::newRow("CR pairs tie with LF") << QByteArray("a\r\nb\nc\r\nd\n") << "LOCALE" << "LOCALE" << false << true;
    // Two lone CRs outvote the one CRLF pair.
    QTest::newRow("lone CRs") << QByteArray("a\rb\rc\r\n") << "LOCALE" << "CR" << false << true;
    QTest::newRow("no line ends") << QByteArray("abc") << "LOCALE" << "LOCALE" << false << true;
    QTest::newRow("empty") << QByteArray() << "LOCALE" << "LOCALE" << false << true;
    // C3 opens a two-byte character in UTF-8 whose second byte the sample no longer holds. In a
    // UTF-8 locale this still counts as decodable, because a sample may end anywhere.
    QTest::newRow("UTF-8 cut inside a character") << QByteArray("Ær\xC3") << "LOCALE" << "LOCALE" << false << true;
    // E9 followed by a line feed is not valid UTF-8, so under a UTF-8 locale the function returns
    // false. The codec field still says LOCALE: the caller has to look at the result and choose
    // another codec itself.
    QTest::newRow("windows-1252 without mark") << QByteArray("ID;Name\nA1;Ren\xE9\n") << "LOCALE" << "LF" << false << false;
    // UTF-32 marks begin like UTF-16 marks.
    QTest::newRow("UTF-32LE mark") << QByteArray("\xFF\xFE\0\0I\0\0\0\n\0\0\0", 12) << "UTF-32LE" << "LF" << true << true;
    QTest::newRow("UTF-32BE mark") << QByteArray("\0\0\xFE\xFF\0\0\0I\0\0\0\n", 12) << "UTF-32BE" << "LF" << true << true;
    // Without a mark wide text is told by its zero bytes, the high bytes of its units.
    QTest::newRow("UTF-16LE without mark") << QByteArray("I\0D\0,\0S\0\r\0\n\0A\0,\0B\0\r\0\n\0", 22) << "UTF-16LE"
                                           << "CRLF" << false << true;
    QTest::newRow("UTF-16BE without mark") << QByteArray("\0I\0D\0,\0S\0\n\0A\0,\0B\0\n", 18) << "UTF-16BE" << "LF"
                                           << false << true;
    // Four of the eleven units are Greek letters with the high byte 3. The zero high bytes of the
    // other seven must be enough to tell unit size and byte order.
    QTest::newRow("UTF-16LE without mark, Greek names")
        << QByteArray("I\0D\0;\0\x96\x03\xad\x03\n\0A\0;\0\xc6\x03\xc5\x03\n\0", 22) << "UTF-16LE" << "LF" << false
        << true;
    QTest::newRow("UTF-32LE without mark") << QByteArray("I\0\0\0D\0\0\0\n\0\0\0\xFC\0\0\0\n\0\0\0", 20) << "UTF-32LE"
                                           << "LF" << false << true;
    QTest::newRow("UTF-32BE without mark") << QByteArray("\0\0\0I\0\0\0D\0\0\0\n\0\0\0\xFC\0\0\0\n", 20) << "UTF-32BE"
                                           << "LF" << false << true;
    // Zero bytes that fall in no pattern of units tell nothing; nor does a single unit.
    QTest::newRow("scattered zero bytes") << QByteArray("ab\0cd\0\0e\nfg\0h", 14) << "LOCALE" << "LF" << false << true;
    QTest::newRow("one byte and a zero") << QByteArray("A\0", 2) << "LOCALE" << "LOCALE" << false << true;
}

void TestCmnTextEncoding::detection()
{
    QFETCH(QByteArray, sample);
    QFETCH(QString, codec);
    QFETCH(QString, lineEnd);
    QFETCH(bool, mark);
    QFETCH(bool, decodes);
    // The starting values match no row, and the mark is the opposite of the expected one, so a
    // field that detection leaves unset fails the comparison.
    CmnTextEncoding encoding = Encoding(QStringLiteral("X"), QStringLiteral("Y"), !mark);
    QCOMPARE(CmnDetectEncodingFromBOM(encoding, sample), decodes);
    QCOMPARE(encoding.codec, codec);
    QCOMPARE(encoding.lineEnd, lineEnd);
    QCOMPARE(encoding.byteOrderMark, mark);
}

void TestCmnTextEncoding::noLineEnds()
{
    // Text without any line end is one line, and 250000 characters are still within the limit for
    // a line.
    const QByteArray bytes(250000, 'x');
    QString error;
    QCOMPARE(ReadLines(bytes, CmnTextEncoding(), &error), QStringList{QString(250000, QLatin1Char('x'))});
    QVERIFY(error.isEmpty());
}

void TestCmnTextEncoding::overlongLineStopsReading()
{
    QByteArray bytes("first line\n");
    // One character more than the longest line allowed.
    bytes.append(QByteArray(CmnTextLineReader::MaxLineLength + 1, 'x'));
    bytes.append("\nlast line\n");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CmnTextLineReader reader;
    QVERIFY(reader.Open(Encoding(QStringLiteral("UTF-8"), QStringLiteral("LF"), false), &buffer).isEmpty());
    QVERIFY(reader.HasMoreData());
    QCOMPARE(reader.ReadLine(), QStringLiteral("first line"));
    // The reader meets the limit only inside ReadLine, so HasMoreData still answers true here. The
    // long line comes back as an empty string, which only HasError tells from a line that is
    // really empty.
    QVERIFY(reader.HasMoreData());
    QCOMPARE(reader.ReadLine(), QString());
    QVERIFY(reader.HasError());
    QCOMPARE(reader.ErrorText(), QStringLiteral("Line 2 is too long: is this a text file?"));
    // The error is final: "last line" is not handed out, though the buffer holds it.
    QVERIFY(!reader.HasMoreData());
}

void TestCmnTextEncoding::readErrorIsReported()
{
    QBuffer source;
    // The bytes 78 9C form a valid zlib header, so the failure arises from the data behind it.
    source.setData(QByteArray("x\x9c not a compressed stream"));
    CCmnIOCompressor compressor(&source, 6, 65500);
    QVERIFY(compressor.open(QIODevice::ReadOnly));
    CmnTextLineReader reader;
    // It makes no difference whether the bad data is met in Open or in the loop: the error must
    // still stand after both, and the message of the device must reach ErrorText.
    reader.Open(CmnTextEncoding(), &compressor);
    ReadLines(reader);
    QVERIFY(reader.HasError());
    QVERIFY2(reader.ErrorText().contains(QStringLiteral("Internal zlib error when decompressing")),
             qPrintable(reader.ErrorText()));
}

void TestCmnTextEncoding::readTextFileLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("defs.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF# comment\r\nkey=Ærø\r\n\r\n+more\r\n");
    file.close();

    bool ok = false;
    QString error;
    // The mark is stripped from the first line, and the last CRLF adds no empty line. Comment and
    // "+" lines come back unchanged; removing and joining them is left to the separate functions
    // tested at the end.
    QCOMPARE(CmnReadTextFileLines(path, &ok, &error), (QStringList{"# comment", "key=Ærø", "", "+more"}));
    QVERIFY2(ok, qPrintable(error));

    // ok is true from the call before, so the failing call has to clear it.
    QVERIFY(CmnReadTextFileLines(dir.filePath(QStringLiteral("missing.txt")), &ok, &error).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());

    QFile large(dir.filePath(QStringLiteral("large.txt")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // Resizing sets the length to one byte above the limit without writing any text.
    QVERIFY(large.resize(CmnMaxTextFileBytes + 1));
    large.close();
    QVERIFY(CmnReadTextFileLines(large.fileName(), &ok, &error).isEmpty());
    QVERIFY(!ok);
    QVERIFY2(error.endsWith(QStringLiteral("is too large: is this a text file?")), qPrintable(error));

    const QString companion = dir.filePath(QStringLiteral("herd-pop.txt"));
    QVERIFY(QFile::copy(path, companion));
    // herd.csv does not exist: the companion is found by its name alone. The size 4 counts the
    // same four lines as above.
    QCOMPARE(CmnReadCompanionTextFileLines(dir.filePath(QStringLiteral("herd.csv")), QStringLiteral("txt"),
                                           QStringLiteral("-pop"), &ok).size(), 4);
    QVERIFY(ok);
}

void TestCmnTextEncoding::textFileLinesBeyondMemory_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("readable");
    // Two million lines: empty lines and lines of one character would need some 30 times the file's size.
    QTest::newRow("empty lines") << QByteArray("\n") << 2000000 << false;
    QTest::newRow("one character") << QByteArray("a\r\n") << 2000000 << false;
    QTest::newRow("old line ends") << QByteArray("a\r") << 2000000 << false;
    // These rows take 200000 times 8 bytes, 1.6 MB, close to the 2 MB of bare line ends refused
    // above. The number of lines weighs in, not the file size alone.
    QTest::newRow("weight rows") << QByteArray("M,2,1.0\n") << 200000 << true;
    // A small file is read whatever its lines.
    QTest::newRow("few empty lines") << QByteArray("\n") << 20000 << true;
}

void TestCmnTextEncoding::textFileLinesBeyondMemory()
{
    QFETCH(QByteArray, line);
    QFETCH(int, lines);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(line.repeated(lines));
    file.close();
    // Starts as the opposite of the expected result, so the call has to set it.
    bool ok = !readable;
    QString error;
    const QStringList read = CmnReadTextFileLines(path, &ok, &error);
    QCOMPARE(ok, readable);
    if (readable) {
        QCOMPARE(read.size(), lines + (line.endsWith('\n') || line.endsWith('\r') ? 1 : 0) - 1);
    } else {
        QVERIFY(read.isEmpty());
        QCOMPARE(error, QStringLiteral("File %1 has too many lines: is this a text file?").arg(path));
    }
}

// A FIFO would keep the reader waiting for a writer; a folder holds no lines.
void TestCmnTextEncoding::textFileThatIsNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("herd-pop.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("defs.txt"));
    QVERIFY(QDir().mkdir(folder));
    for (const QString& path : {fifo, folder}) {
        // Starts as true, so that the refusal has to clear it.
        bool ok = true;
        QString error;
        QVERIFY(CmnReadTextFileLines(path, &ok, &error).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("%1 is not a file").arg(path));
    }
}

void TestCmnTextEncoding::companionFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("companion");
    // The companion name is the path without its last suffix, then the tag, a dot and the new
    // suffix.
    QTest::newRow("suffix") << "C:/data/herd.csv" << "C:/data/herd-kvweights.txt";
    QTest::newRow("no suffix") << "/data/herd" << "/data/herd-kvweights.txt";
    // Only a dot in the file name starts a suffix; cutting at the one in "data.old" would lead to
    // another folder.
    QTest::newRow("dot in a folder") << "/data.old/herd" << "/data.old/herd-kvweights.txt";
    // A dot with nothing behind it is no suffix and stays in the name.
    QTest::newRow("dot at the end") << "/data/herd." << "/data/herd.-kvweights.txt";
    QTest::newRow("two dots") << "/data/herd.2024.csv" << "/data/herd.2024-kvweights.txt";
}

void TestCmnTextEncoding::companionFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, companion);
    QCOMPARE(CmnCompanionFilePath(path, QStringLiteral("txt"), QStringLiteral("-kvweights")), companion);
}

void TestCmnTextEncoding::commentAndContinuationLines()
{
    // Only a # in the first column makes a comment, so " #c" stays, and so do empty lines.
    QCOMPARE(CmnRemoveCommentLines({"# a", "b", "", " #c", "#"}), (QStringList{"b", "", " #c"}));
    // A leading + appends the rest of the line to the line before. The empty line keeps "c" apart
    // from "ab" and leaves no empty entry in the result.
    QCOMPARE(CmnJoinContinuationLines({"a", "+b", "", "+c"}), (QStringList{"ab", "c"}));
    // With nothing before it, "+x" starts a line of its own, and a lone + adds nothing to "z".
    QCOMPARE(CmnJoinContinuationLines({"+x", "+y", "z", "+"}), (QStringList{"xy", "z"}));
}

// The tests need no widgets, so a core application without a display will do. The moc output is
// included because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCmnTextEncoding)
#include "tst_textencoding.moc"
