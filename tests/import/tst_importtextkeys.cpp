/*
 * Checks that a text-to-key table numbers distinct texts 0, 1, 2 and so on in the order they are
 * first met, and returns the same number when a text comes again. Each test takes its rows from
 * the slot of the same name ending in _data, then sends a list of texts through one shared helper
 * and compares the resulting keys. The small rows aim at texts that are easily confused, while the
 * large test covers growth and reservation.
 */
#include "ImportTextKeys.h"

#include <QtTest>

class TestImportTextKeys : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by its name, so renaming one means renaming the other.
    void keysInFirstMetOrder_data();
    void keysInFirstMetOrder();
    void manyTextsKeepTheirKeys_data();
    void manyTextsKeepTheirKeys();
};

namespace {

// The table belongs to the caller and keeps its contents between calls, so a second call on it
// tests finding rather than adding. The same hash must go to both Prefetch and KeyOf.
QVector<int> KeysOf(CImportTextKeys& keys, const QStringList& texts)
{
    QVector<int> found;
    for (const QString& text : texts) {
        const quint32 hash = CImportTextKeys::Hash(text);
        keys.Prefetch(hash);
        found.append(keys.KeyOf(text, hash));
    }
    return found;
}

} // namespace

void TestImportTextKeys::keysInFirstMetOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVector<int>>("keys");

    QTest::newRow("repeated") << QStringList{"HB01", "HB02", "HB01", "HB02", "HB03"} << QVector<int>{0, 1, 0, 1, 2};
    QTest::newRow("case differs") << QStringList{"ab1", "AB1", "Ab1", "ab1"} << QVector<int>{0, 1, 2, 0};
    // Short texts are compared by their packed code, which must tell every length and character apart.
    QTest::newRow("prefixes and zeros") << QStringList{"0", "00", "A", "A0", "0A", "000", "0", "A0"}
                                         << QVector<int>{0, 1, 2, 3, 4, 5, 0, 3};
    QTest::newRow("signs beyond the packed ones") << QStringList{"A-1", "A_1", "A.1", "A 1", "A-1", "A_1"}
                                                   << QVector<int>{0, 1, 2, 3, 0, 1};
    QTest::newRow("ten and eleven characters") << QStringList{"ABCDEFGHIJ", "ABCDEFGHIJK", "ABCDEFGHIJ", "ABCDEFGHIJK"}
                                                << QVector<int>{0, 1, 0, 1};
    QTest::newRow("beyond ASCII") << QStringList{QString::fromUtf8("Müller"), QString::fromUtf8("MÜLLER"),
                                                 QStringLiteral("Muller"), QString::fromUtf8("Müller")}
                                  << QVector<int>{0, 1, 2, 0};
    // "Aa" and "BB" have one hash, as have texts made of them: the comparison, not the hash, decides.
    QTest::newRow("equal hashes, packed") << QStringList{"Aa", "BB", "AaBB", "BBAa", "BB", "Aa"}
                                         << QVector<int>{0, 1, 2, 3, 1, 0};
    QTest::newRow("equal hashes, long") << QStringList{"AaAaAaAaAaAa", "BBBBBBBBBBBB", "AaBBAaBBAaBB", "BBBBBBBBBBBB",
                                                       "AaAaAaAaAaAa"}
                                        << QVector<int>{0, 1, 2, 1, 0};
}

void TestImportTextKeys::keysInFirstMetOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QVector<int>, keys);
    CImportTextKeys textKeys;
    QCOMPARE(KeysOf(textKeys, texts), keys);
    // Expected keys have no gaps, so the highest plus one is the number of distinct texts: 0, 1,
    // 0, 1, 2 gives 3. A row must hold at least one key, as the result of max_element is
    // dereferenced.
    QCOMPARE(textKeys.Count(), *std::max_element(keys.begin(), keys.end()) + 1);
    for (int index = 0; index < texts.size(); ++index)
        QCOMPARE(textKeys.Text(keys.at(index)), texts.at(index));
}

void TestImportTextKeys::manyTextsKeepTheirKeys_data()
{
    QTest::addColumn<int>("reserved");
    // The rows differ only in the reservation, set against the 20000 texts added below.
    QTest::newRow("growing") << 0;
    QTest::newRow("reserved too few") << 1000;
    QTest::newRow("reserved") << 30000;
}

// Texts met again after the table grew (or was reserved) find their first keys, short and long alike.
void TestImportTextKeys::manyTextsKeepTheirKeys()
{
    QFETCH(int, reserved);
    CImportTextKeys textKeys;
    textKeys.Reserve(reserved);
    QStringList texts;
    QVector<int> expected;
    for (int number = 0; number < 20000; ++number) {
        // Three distinct forms alternate: 3 gives "HB00000003", 4 gives "DE 04 long" and 5 gives
        // "5".
        texts.append(number % 3 == 0 ? QStringLiteral("HB%1").arg(number, 8, 10, QLatin1Char('0'))
                     : number % 3 == 1 ? QStringLiteral("DE 0%1 long").arg(number)
                                       : QString::number(number));
        expected.append(number);
    }
    QCOMPARE(KeysOf(textKeys, texts), expected);
    // Both lists are reversed together so each text keeps its expected key; 19999 now comes first,
    // so keys handed out afresh would not match.
    std::reverse(texts.begin(), texts.end());
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(KeysOf(textKeys, texts), expected);
    // The second pass must have added nothing.
    QCOMPARE(textKeys.Count(), 20000);
}

QTEST_APPLESS_MAIN(TestImportTextKeys)
#include "tst_importtextkeys.moc"
