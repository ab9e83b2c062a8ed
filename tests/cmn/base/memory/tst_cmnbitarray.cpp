/*
 * Tests CCmnBitArray for growth, counting, searching, equality and streaming, and checks
 * CmnCountBits against a slow reference count. Each test builds its own arrays, so no state passes
 * between tests. The stream tests share a helper that writes the header and words by hand, which
 * lets them feed the reader headers that contradict the words after them.
 */
#include "CmnBitArray.h"
#include "CmnCountBits.h"

#include <QBuffer>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>

class TestCmnBitArray : public QObject
{
    Q_OBJECT

private slots:
    void growsInLargeSteps();
    void countsAndHighest();
    void findNextSetBit();
    void equalityNeedsSameCapacity();
    void streamRoundTrip();
    void corruptStreams_data();
    void corruptStreams();
    void countBitsOfWords();
};

namespace {

// Layout: 1 byte version, 1 byte reserved, 8 bytes count, 4 bytes word count, then 4 bytes per
// word. wordCount is written as given, not taken from words.size(), so a row can announce more
// words than follow.
QByteArray Stream(quint8 version, quint8 reserved, qint64 count, qint32 wordCount, const QVector<quint32>& words)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << version << reserved << count << wordCount;
    for (quint32 w : words)
        out << w;
    return bytes;
}

} // namespace

void TestCmnBitArray::growsInLargeSteps()
{
    CCmnBitArray bits;
    QCOMPARE(bits.Capacity(), 0);
    bits.SetBit(0, true);
    // 512 words of 32 bits hold indexes 0 to 16383, so 16384 below is the first index that forces
    // another growth.
    QCOMPARE(bits.WordCount(), 512);
    bits.SetBit(16384, true);
    QCOMPARE(bits.WordCount(), 1536);
    // A negative index is ignored: the count stays at the two bits set above.
    bits.SetBit(-5, true);
    QCOMPARE(bits.SetCount(), 2);
    // Growing for this index would take the capacity in bits past an int.
    bits.SetBit(std::numeric_limits<int>::max(), true);
    QCOMPARE(bits.WordCount(), 1536);
    QCOMPARE(bits.SetCount(), 2);
    QVERIFY(!bits.TestBit(std::numeric_limits<int>::max()));

    CCmnBitArray cleared;
    // Clearing a bit past the end still grows the array, though no bit becomes set.
    cleared.SetBit(100, false);
    QCOMPARE(cleared.WordCount(), 512);
    QCOMPARE(cleared.SetCount(), 0);
    QCOMPARE(cleared.Highest(), -1);
}

void TestCmnBitArray::countsAndHighest()
{
    CCmnBitArray bits;
    bits.SetBit(7, true);
    // Setting a bit that is already set must not count it twice.
    bits.SetBit(7, true);
    bits.SetBit(90, true);
    QCOMPARE(bits.SetCount(), 2);
    QCOMPARE(bits.Highest(), 90);
    bits.SetBit(90, false);
    QCOMPARE(bits.SetCount(), 1);
    QCOMPARE(bits.Highest(), 90); // an upper bound only
    QVERIFY(bits.TestBit(7));
    QVERIFY(!bits.TestBit(90));
    QVERIFY(!bits.TestBit(1 << 30));
}

void TestCmnBitArray::findNextSetBit()
{
    CCmnBitArray bits;
    bits.SetBit(40, true);
    QCOMPARE(bits.FindNextSetBit(-1), -1);
    QCOMPARE(bits.FindNextSetBit(bits.Capacity()), -1);
    // The start itself is included. Bit 40 is bit 8 of word 1, so starts 0 to 31 also cross a word
    // boundary.
    for (int start = 0; start <= 40; ++start)
        QCOMPARE(bits.FindNextSetBit(start), 40);
    QCOMPARE(bits.FindNextSetBit(41), -1);
    bits.SetBit(5000, true);
    QCOMPARE(bits.FindNextSetBit(41), 5000);
}

void TestCmnBitArray::equalityNeedsSameCapacity()
{
    CCmnBitArray small;
    small.SetBit(3, true);
    CCmnBitArray large;
    large.SetBit(3, true);
    large.SetBit(20000, true);
    // Both arrays now hold only bit 3, but index 20000 lies in word 625 and took this one past 512
    // words.
    large.SetBit(20000, false);
    QVERIFY(small != large);
    CCmnBitArray same;
    same.SetBit(3, true);
    QVERIFY(small == same);
}

void TestCmnBitArray::streamRoundTrip()
{
    CCmnBitArray bits;
    for (int i = 0; i < 40000; i += 7)
        bits.SetBit(i, true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << bits;
    }
    QCOMPARE(bytes.size(), 1 + 1 + 8 + 4 + bits.WordCount() * 4);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    CCmnBitArray back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(back == bits);
    // 39998 is 7 * 5714, the last index set. The stream has no field for it, so reading has to
    // derive it from the words.
    QCOMPARE(back.Highest(), 39998);

    CCmnBitArray empty;
    QDataStream emptyIn(Stream(4, 0, 0, 0, {}));
    emptyIn >> empty;
    QCOMPARE(emptyIn.status(), QDataStream::Ok);
    QCOMPARE(empty.WordCount(), 0);
}

// Most rows spoil one thing in the valid stream (4, 0, 1, 2, {1, 0}): one set bit in two words.
void TestCmnBitArray::corruptStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("version 3") << Stream(3, 0, 1, 2, {1, 0});
    QTest::newRow("reserved 1") << Stream(4, 1, 1, 2, {1, 0});
    QTest::newRow("odd word count") << Stream(4, 0, 1, 1, {1});
    QTest::newRow("count differs from bits") << Stream(4, 0, 2, 2, {1, 0});
    // 3125002 words would hold 100000064 bits, so the word count is even and large enough for this
    // count.
    QTest::newRow("count too large") << Stream(4, 0, 100000001, 3125002, {});
    QTest::newRow("negative count") << Stream(4, 0, -1, 2, {1, 0});
    QTest::newRow("negative word count") << Stream(4, 0, 0, -2, {});
    QTest::newRow("too few words for count") << Stream(4, 0, 65, 2, {~0u, ~0u});
    QTest::newRow("huge word count, short stream") << Stream(4, 0, 1, 0x7FFFFFFE, {1, 0});
    QTest::newRow("truncated") << Stream(4, 0, 1, 2, {1});
    // The count fills bytes 2 to 9, high byte first, so changing byte 9 turns it from 0 into 1.
    QTest::newRow("count without words") << Stream(4, 0, 0, 0, {}).replace(9, 1, "\x01");
}

void TestCmnBitArray::corruptStreams()
{
    QFETCH(QByteArray, bytes);
    QDataStream in(bytes);
    CCmnBitArray bits;
    // Without a bit set beforehand, the checks for an emptied array would also pass if the failed
    // read left it untouched.
    bits.SetBit(7, true);
    in >> bits;
    QVERIFY(in.status() != QDataStream::Ok);
    // Nothing of the old bits or of the words read before the failure is left behind.
    QCOMPARE(bits.SetCount(), 0);
    QCOMPARE(bits.Highest(), -1);
    QCOMPARE(bits.Capacity(), 0);
}

// The count of a word's set bits, bit by bit, for the words whose bytes carry into each other's counts and for
// random words of every density.
void TestCmnBitArray::countBitsOfWords()
{
    const auto byBits = [](quint64 word) {
        int count = 0;
        for (int bit = 0; bit < 64; ++bit)
            count += int((word >> bit) & 1);
        return count;
    };
    QVector<quint64> words = {0, 1, quint64(1) << 63, ~quint64(0), 0x8000000000000001ULL, 0xFFULL << 56,
                              0x5555555555555555ULL, 0xAAAAAAAAAAAAAAAAULL, 0x0F0F0F0F0F0F0F0FULL};
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int k = 0; k < 1000; ++k) {
        // Sparse to dense: the and of fewer or more random words.
        quint64 word = random.generate64();
        for (int more = k % 4; more > 0; --more)
            word &= random.generate64();
        // For k % 4 of 0, 1, 2 and 3 the words average 32, 16, 56 and 4 set bits, as even k are
        // inverted.
        words.append(k % 2 ? word : ~word);
    }
    for (quint64 word : words)
        QVERIFY2(CmnCountBits(word) == byBits(word), qPrintable(QString::number(word, 16)));
}

QTEST_GUILESS_MAIN(TestCmnBitArray)
#include "tst_cmnbitarray.moc"
