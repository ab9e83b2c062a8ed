/*
 * Tests a text comparison that treats accented and special letters as plain ones, along with the
 * function that produces the folded text. One table, kCases, feeds four of the tests: comparing
 * from several threads, comparing once, comparing with the arguments swapped, and comparing the
 * folded texts. Another test goes through a whole range of characters instead. Qt Test runs the
 * slots in the order of their declaration, so the threaded test must remain the first one.
 */
#include "CmnTextFolding.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

class TestCmnTextFolding : public QObject
{
    Q_OBJECT

private slots:
    // Runs first, so that the folding table is built while several threads compare at once.
    void comparesFromSeveralThreadsAtOnce();
    void compare_data();
    void compare();
    void antisymmetric_data();
    void antisymmetric();
    void foldsEveryLetterOfTheTable();
    void foldedTextsOrderAlike_data();
    void foldedTextsOrderAlike();
};

namespace {

// One comparison with its exact result: -1, 0 or 1, not merely a negative or positive number.
struct Case
{
    const char16_t* a;
    const char16_t* b;
    bool caseSensitive;
    int expected;
};

const Case kCases[] = {
    {u"Müller", u"Muller", false, 0},
    {u"Müller", u"Muller", true, 0},
    {u"Muller", u"muller", false, 0},
    {u"Muller", u"muller", true, -1},
    {u"muller", u"Muller", true, 1},
    {u"Muller\u0308", u"Muller", false, 1},
    {u"Muller", u"Muller\u0308", false, -1},
    {u"Mu\u0308ller", u"Müller", true, 0},
    {u"\u02BCAlma", u"Alma", true, 0},
    {u"ÀçőĨ", u"AcoI", true, 0},
    {u"Ærøskøbing", u"Aroskobing", true, 0},
    {u"Łódź", u"Lodz", true, 0},
    {u"Straße", u"Strase", true, 0},
    {u"Œuvre", u"ouvre", false, 0},
    {u"Ĳssel", u"issel", false, 0},
    {u"Ĳssel", u"issel", true, -1},
    {u"ſ", u"s", true, 0},
    {u"Þór", u"Por", true, 0},
    {u"2×3", u"2x3", true, 0},
    {u"«a»", u"<a>", true, 0},
    {u"é", u"E", false, 0},
    {u"é", u"E", true, 1},
    {u"©", u"c", true, 1},
    {u"÷", u"x", true, 1},
    {u"abc", u"abd", true, -1},
    {u"Abd", u"abc", false, 1},
    {u"", u"", true, 0},
    {u"", u"a", true, -1},
    {u"a", u"", true, 1},
    {u"Zoë", u"Zoe", false, 0},
    // Long shared prefixes, as herdbook identifiers have, with folding and marks after them.
    {u"KC12345678", u"KC12345679", true, -1},
    {u"kc1234567", u"KC12345678", false, -1},
    {u"HERDBOOKa", u"herdbookB", false, -1},
    {u"HERDBOOKa", u"herdbookB", true, -1},
    {u"Herd\u0308book", u"Herdbook", true, 0},
    {u"Herdbüok", u"Herdbuok", true, 0},
    {u"Herdbook\u0308", u"Herdbook", true, 1},
    {u"Herdbook", u"Herdbook", true, 0},
};

} // namespace

void TestCmnTextFolding::comparesFromSeveralThreadsAtOnce()
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<bool> go{false};
    // Together with go this forms a starting gate: each thread reports here and then waits, and
    // the gate opens once all eight have reported. Otherwise the first thread could have built the
    // table before the last one started.
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&] {
            ++ready;
            while (!go.load())
                QThread::yieldCurrentThread();
            for (int round = 0; round < kRounds; ++round) {
                // Mismatches are only counted here and judged after the threads have ended, since
                // a failing QCOMPARE would merely return from the lambda.
                for (const Case& c : kCases) {
                    if (CmnCompareTextFolded(QString::fromUtf16(c.a), QString::fromUtf16(c.b), c.caseSensitive)
                        != c.expected)
                        ++wrong;
                }
            }
        }));
        threads.back()->start();
    }
    while (ready.load() < kThreads)
        QThread::yieldCurrentThread();
    go = true;
    for (auto& thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(wrong.load(), 0);
}

void TestCmnTextFolding::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("expected");
    for (const Case& c : kCases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        // The suffix for case sensitivity keeps apart rows with the same two texts, such as the
        // first two of the table.
        const QByteArray name = (a + QStringLiteral(" | ") + b + (c.caseSensitive ? QStringLiteral(" | cs") : QString()))
                                    .toUtf8();
        QTest::newRow(name.constData()) << a << b << c.caseSensitive << c.expected;
    }
}

void TestCmnTextFolding::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    QCOMPARE(CmnCompareTextFolded(a, b, caseSensitive), expected);
}

void TestCmnTextFolding::antisymmetric_data()
{
    compare_data();
}

void TestCmnTextFolding::antisymmetric()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    // Swapping the texts has to turn the sign round exactly; equal texts stay at 0.
    QCOMPARE(CmnCompareTextFolded(b, a, caseSensitive), -expected);
}

void TestCmnTextFolding::foldsEveryLetterOfTheTable()
{
    // Every character of U+0080 to U+017F reads as a printable ASCII character, except these.
    QList<char16_t> keepers;
    // This range holds 33 characters; with the 15 listed next that makes the 48 checked below.
    for (char16_t c = 0x80; c <= 0xA0; ++c)
        keepers << c;
    keepers << 0xA3 << 0xA7 << 0xA8 << 0xA9 << 0xAC << 0xAD << 0xAE << 0xAF << 0xB0 << 0xB6 << 0xB8 << 0xBC << 0xBD
            << 0xBE << 0xF7;
    QCOMPARE(keepers.size(), 48);

    QList<char16_t> kept;
    for (char16_t c = 0x80; c <= 0x17F; ++c) {
        bool folded = false;
        // Tries the printable ASCII characters until one compares equal. Case sensitivity is on,
        // so a letter has to match in its own case.
        for (char16_t ascii = 0x20; ascii < 0x7F && !folded; ++ascii)
            folded = CmnCompareTextFolded(QString(QChar(c)), QString(QChar(ascii)), true) == 0;
        if (!folded)
            kept << c;
    }
    // Both lists are in ascending order, so comparing them reveals a character that folds
    // unexpectedly as well as one that no longer does.
    QCOMPARE(kept, keepers);
}

void TestCmnTextFolding::foldedTextsOrderAlike_data()
{
    compare_data();
}

// Texts folded once order as the comparison orders them, except that a mark after the last letter makes no
// difference.
void TestCmnTextFolding::foldedTextsOrderAlike()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    const auto endsInMark = [](const QString& text) {
        return !text.isEmpty() && text.back().unicode() >= 0x02B0 && text.back().unicode() <= 0x036F;
    };
    if (endsInMark(a) || endsInMark(b))
        expected = 0;
    // QString::compare promises only the sign, so the result is reduced to -1, 0 or 1 below.
    const int order = QString::compare(CmnFoldText(a, caseSensitive), CmnFoldText(b, caseSensitive));
    QCOMPARE(order < 0 ? -1 : (order > 0 ? 1 : 0), expected);
}

QTEST_GUILESS_MAIN(TestCmnTextFolding)
#include "tst_cmntextfolding.moc"
