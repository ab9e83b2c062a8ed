/*
 * Checks how a relationship value is named, packed and ranked. The value holds two generation
 * counts, a kind and flags, either as a struct or packed into one qint64. Each table of rows feeds
 * the test of the same name: names go through both overloads of RelationshipName, packing is
 * compared with a layout written out here, and ranking is asked in both directions. The local Pack
 * shares no code with PackRelationshipValue, so a changed bit layout shows up as a failure.
 */
#include "RelationshipName.h"

#include "RecordPresentation.h"

#include <QtTest>

namespace {

qint64 Pack(qint64 up, qint64 down, int kind, int flags)
{
    // Flags take bits 0 to 5, kind bits 6 and 7, down bits 8 to 34 and up bits 35 to 61. No field
    // is masked, so a value too wide for its field would spill into the next. Pack(2, 1, 2, 6)
    // gives 68719476736 + 256 + 128 + 6 = 68719477126.
    return up << 35 | down << 8 | qint64(kind) << 6 | flags;
}

} // namespace

class TestRelationshipName : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void packRoundTrip_data();
    void packRoundTrip();
    void closer_data();
    void closer();
};

// Kind 1 gives the prefix "Half", while kind 2 gives "Full" only in the explicit form. In the
// flags, 1 is male, 2 is female and 4 marks a collateral relative, so 5 is a male and 6 a female
// beside the direct line.
void TestRelationshipName::names_data()
{
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("explicitForm");
    QTest::addColumn<QString>("name");
    QTest::newRow("half brother") << 1 << 1 << 1 << 1 << false << "Half Brother";
    QTest::newRow("full sister plain") << 1 << 1 << 2 << 2 << false << "Sister";
    QTest::newRow("full sister explicit") << 1 << 1 << 2 << 2 << true << "Full Sister";
    QTest::newRow("sibling") << 1 << 1 << 0 << 0 << false << "Sibling";
    QTest::newRow("aunt") << 2 << 1 << 2 << 6 << false << "Aunt";
    QTest::newRow("full aunt") << 2 << 1 << 2 << 6 << true << "Full Aunt";
    // A first cousin drops the ordinal unless the explicit form is asked for; from the second
    // degree on it is shown in both forms.
    QTest::newRow("cousin") << 2 << 2 << 0 << 0 << false << "Cousin";
    QTest::newRow("1st cousin") << 2 << 2 << 0 << 0 << true << "1st Cousin";
    QTest::newRow("half 1st cousin once removed") << 3 << 2 << 1 << 0 << true << "Half 1st Cousin Once Removed";
    // The degree is the smaller count less one, and the removal is the difference of the counts: 5
    // and 3 give 3 - 1 = 2nd and 5 - 3 = twice.
    QTest::newRow("2nd cousin twice removed") << 5 << 3 << 0 << 0 << false << "2nd Cousin Twice Removed";
    QTest::newRow("3rd cousin thrice removed") << 4 << 7 << 0 << 0 << false << "3rd Cousin Thrice Removed";
    QTest::newRow("cousin 4 times removed") << 2 << 6 << 0 << 0 << false << "Cousin 4 Times Removed";
    QTest::newRow("5th cousin") << 6 << 6 << 0 << 0 << false << "5th Cousin";
    QTest::newRow("10th cousin") << 11 << 11 << 0 << 0 << false << "10th Cousin";
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3. The rows for 21 to 23, 101 and 111
    // check that the exception follows the last two digits, not the last one alone.
    QTest::newRow("11th cousin") << 12 << 12 << 0 << 0 << false << "11th Cousin";
    QTest::newRow("12th cousin") << 13 << 13 << 0 << 0 << false << "12th Cousin";
    QTest::newRow("13th cousin") << 14 << 14 << 0 << 0 << false << "13th Cousin";
    QTest::newRow("21st cousin") << 22 << 22 << 0 << 0 << false << "21st Cousin";
    QTest::newRow("22nd cousin") << 23 << 23 << 0 << 0 << false << "22nd Cousin";
    QTest::newRow("23rd cousin once removed") << 24 << 25 << 1 << 0 << false << "Half 23rd Cousin Once Removed";
    QTest::newRow("111th cousin") << 112 << 112 << 0 << 0 << false << "111th Cousin";
    QTest::newRow("101st cousin") << 102 << 102 << 0 << 0 << false << "101st Cousin";
    // These are the counts of an aunt, 2 and 1; only the missing flag 4 makes this a parent. The
    // direct line gets no "Full" even in the explicit form.
    QTest::newRow("father, no prefix") << 2 << 1 << 2 << 1 << true << "Father";
    QTest::newRow("parent") << 2 << 1 << 2 << 0 << false << "Parent";
    QTest::newRow("daughter") << 1 << 2 << 2 << 2 << false << "Daughter";
    QTest::newRow("grandchild") << 1 << 3 << 2 << 0 << false << "Grandchild";
    QTest::newRow("g-grandson") << 1 << 4 << 2 << 1 << false << "G-Grandson";
    // The number after G is the larger count less 3: 5 - 3 = 2. At 4 the number would be 1 and is
    // left out, as in "G-Grandson".
    QTest::newRow("g2-grandfather") << 5 << 1 << 2 << 1 << false << "G2-Grandfather";
    QTest::newRow("g2-granddaughter") << 1 << 5 << 2 << 2 << false << "G2-Granddaughter";
    QTest::newRow("nephew") << 1 << 2 << 1 << 5 << false << "Half Nephew";
    QTest::newRow("grandniece") << 1 << 3 << 0 << 6 << false << "Grandniece";
    // Without a male or female flag, the name gives both forms.
    QTest::newRow("g-grandnephew/niece") << 1 << 4 << 0 << 4 << false << "G-Grandnephew/niece";
    QTest::newRow("g3-grandnephew") << 1 << 6 << 0 << 5 << false << "G3-Grandnephew";
    QTest::newRow("uncle/aunt") << 2 << 1 << 0 << 4 << false << "Uncle/Aunt";
    QTest::newRow("great uncle") << 3 << 1 << 0 << 5 << false << "Great Uncle";
    // Uncles and aunts count from a different base, up less 2: 4 - 2 = 2. At 3 the word is "Great"
    // instead of a number.
    QTest::newRow("half g2 uncle/aunt") << 4 << 1 << 1 << 4 << false << "Half G2 Uncle/Aunt";
    QTest::newRow("g4 uncle") << 6 << 1 << 0 << 5 << false << "G4 Uncle";
    // A zero count comes from no search: a damaged value names no relationship.
    QTest::newRow("no relationship") << 0 << 0 << 0 << 0 << false << "";
    // 0x7FFFFFF is the largest count that fits the 27 bits of a packed field, so the name must
    // come out right at the edge of the range.
    QTest::newRow("largest counts") << 0x7FFFFFF << 1 << 0 << 1 << false
                                    << QStringLiteral("G%1-Grandfather").arg(0x7FFFFFF - 3);
}

void TestRelationshipName::names()
{
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(int, kind);
    QFETCH(int, flags);
    QFETCH(bool, explicitForm);
    QFETCH(QString, name);
    // The same expected name is checked for the packed and the struct overload, so the two cannot
    // drift apart.
    QCOMPARE(RelationshipName(Pack(up, down, kind, flags), explicitForm), name);
    CRelationshipValue value;
    value.firstCount = up;
    value.secondCount = down;
    value.kind = kind;
    value.flags = flags;
    QCOMPARE(RelationshipName(value, explicitForm), name);
}

void TestRelationshipName::packRoundTrip_data()
{
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flags");
    QTest::newRow("sibling") << 1 << 1 << 2 << 1;
    QTest::newRow("collateral female") << 3 << 1 << 1 << 6;
    // Every field is filled to its last bit, so a shift or mask that is off by one would damage a
    // neighbour. The packed value is then 2^62 - 1.
    QTest::newRow("largest") << 0x7FFFFFF << 0x7FFFFFF << 3 << 0x3F;
    QTest::newRow("zero") << 0 << 0 << 0 << 0;
}

void TestRelationshipName::packRoundTrip()
{
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(int, kind);
    QFETCH(int, flags);
    CRelationshipValue value;
    value.firstCount = up;
    value.secondCount = down;
    value.kind = kind;
    value.flags = flags;
    const qint64 packed = PackRelationshipValue(value);
    QCOMPARE(packed, Pack(up, down, kind, flags));
    // The highest bit in use is 61, which leaves the sign bit clear for the largest counts too.
    QVERIFY(packed >= 0);
    const CRelationshipValue back = UnpackRelationshipValue(packed);
    QCOMPARE(back.firstCount, up);
    QCOMPARE(back.secondCount, down);
    QCOMPARE(back.kind, kind);
    QCOMPARE(back.flags, flags);
}

// Each pair is separated by one rule; a is closer than b, and b is not closer than a.
void TestRelationshipName::closer_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("aCloser");
    QTest::addColumn<bool>("bCloser");
    // The smaller of the two counts decides first: 1 against 2, though both sums are 4. In this
    // row, as in those for rules 2 to 5, the later fields favour b, so a rule applied out of order
    // fails.
    QTest::newRow("1 nearer generation") << Pack(1, 3, 0, 0) << Pack(2, 2, 2, 1) << true << false;
    QTest::newRow("2 smaller distance") << Pack(2, 3, 0, 4) << Pack(2, 4, 2, 1) << true << false;
    // The smaller counts and the sums are equal here, so the lower up count wins.
    QTest::newRow("3 descendant side") << Pack(1, 2, 0, 4) << Pack(2, 1, 2, 1) << true << false;
    QTest::newRow("4 full before half") << Pack(2, 2, 2, 4) << Pack(2, 2, 1, 1) << true << false;
    QTest::newRow("4 half before unknown") << Pack(2, 2, 1, 4) << Pack(2, 2, 0, 1) << true << false;
    QTest::newRow("5 direct line") << Pack(1, 2, 2, 2) << Pack(1, 2, 2, 5) << true << false;
    QTest::newRow("6 male before female") << Pack(2, 2, 1, 1) << Pack(2, 2, 1, 2) << true << false;
    // Sex ranks 1, 2, 0 and not by number: unknown comes last although its flag value is the
    // lowest.
    QTest::newRow("6 female before unknown") << Pack(2, 2, 1, 2) << Pack(2, 2, 1, 0) << true << false;
    QTest::newRow("6 male before unknown") << Pack(2, 2, 1, 1) << Pack(2, 2, 1, 0) << true << false;
    // Equal values are not closer either way, as a strict ordering used for sorting requires.
    QTest::newRow("equal") << Pack(3, 2, 1, 5) << Pack(3, 2, 1, 5) << false << false;
}

void TestRelationshipName::closer()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, aCloser);
    QFETCH(bool, bCloser);
    QCOMPARE(IsCloserRelationship(UnpackRelationshipValue(a), UnpackRelationshipValue(b)), aCloser);
    QCOMPARE(IsCloserRelationship(UnpackRelationshipValue(b), UnpackRelationshipValue(a)), bCloser);
}

QTEST_APPLESS_MAIN(TestRelationshipName)
#include "tst_relationshipname.moc"
