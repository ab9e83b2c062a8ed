/*
 * Checks the relationship coefficient routines and the tables they fill, in double, single and
 * fixed-point integer storage. Small pedigrees are compared with values worked out by hand. Random
 * ones are compared across routines: the double table is the reference for the other two kinds and
 * for kinship, and its diagonal must agree with separately computed inbreeding. Parents are passed
 * as an array indexed by position, with parents before their offspring. Results stay in the
 * caller's buffer, so tables that are compared with each other need a buffer each. The last test
 * compares the collection of relatives with a plain walk over the records.
 */
#include "CoefficientCalculations.h"
#include "CoefficientMatrixResults.h"
#include "CoefficientStore.h"
#include "Inbreeding.h"
#include "RecordPositionIndex.h"
#include "RecordSet.h"
#include "WorkBufferArena.h"
#include "WorkTestPedigree.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

using Parents = QVector<CParentsEntry>;

// Positions 1..n; entry 0 is (0, 0).
Parents Pedigree(std::initializer_list<CParentsEntry> entries)
{
    // With entry 0 as a placeholder, index and position agree, and the number of animals is size()
    // - 1, which is what the helpers below pass on.
    Parents parents{{0, 0}};
    for (const CParentsEntry& e : entries)
        parents.append(e);
    return parents;
}

// Founders 1, 2; full sibs 3, 4; 5 from 3 x 4.
Parents FullSibMating()
{
    // The sibs 3 and 4 have relationship 0.5, so 5 has inbreeding 0.5 / 2 = 0.25 and a diagonal of
    // 1.25.
    return Pedigree({{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}});
}

// The six-animal example of the textbook on linear models for animal breeding.
Parents TextbookSix()
{
    // Animal 4 has one unknown parent and 6 is mated back to founder 2, so the expected values
    // cover a half-known pair and unequal lines of descent.
    return Pedigree({{0, 0}, {0, 0}, {1, 2}, {1, 0}, {4, 3}, {5, 2}});
}

// Random pedigrees with loops: parents drawn among earlier positions, some unknown (with halfUnknown, also one parent
// alone).
Parents RandomPedigree(quint32 seed, int n, bool halfUnknown = true)
{
    QRandomGenerator random(seed);
    Parents parents{{0, 0}};
    for (int i = 1; i <= n; ++i) {
        CParentsEntry e;
        // The first three positions stay founders, so that there are always earlier animals to
        // draw from.
        if (i > 3) {
            // The draw is 0 to window - 1, so a parent lies between i - window and i - 1: for i =
            // 4 that is 1 to 3, for i = 30 it is 10 to 29. It is never 0 and never the animal
            // itself.
            const int window = qMin(i - 1, 20);
            // One draw in ten leaves the parent unknown; sire and dam are drawn independently.
            if (random.bounded(10) != 0)
                e.sire = i - 1 - int(random.bounded(window));
            if (random.bounded(10) != 0)
                e.dam = i - 1 - int(random.bounded(window));
            // The same animal cannot be both parents, so a clash keeps it as the sire only.
            if (e.sire == e.dam)
                e.dam = 0;
            // This has to come after the clash rule, which can itself leave a single parent; here
            // such an animal becomes a founder.
            if (!halfUnknown && (e.sire == 0 || e.dam == 0))
                e = {};
        }
        parents.append(e);
    }
    return parents;
}

// Work memory held as doubles, so that it is aligned for 8-byte values. It must outlive the
// calculators whose tables are placed in it.
struct Buffer
{
    // Rounds up to whole doubles with at least one byte to spare: 104 bytes become 14 doubles, and
    // Size() then says 112. Tests of an exact limit therefore pass the byte count themselves.
    explicit Buffer(quint64 bytes) : data(size_t(bytes / 8 + 1)) {}
    void* Data() { return data.data(); }
    quint64 Size() const { return quint64(data.size()) * 8; }
    std::vector<double> data;
};

// Fills the calculator for a whole pedigree with no stop flag. Founder 0 gives the full
// relationships; another number gives only the part that comes through that founder.
bool Additive(CoefficientCalculator& calculator, const Parents& parents, Buffer& buffer, qint32 founder = 0)
{
    return CalculateAdditiveRelationships(calculator, parents.constData(), parents.size() - 1, founder, nullptr,
                                          nullptr, buffer.Data(), buffer.Size(), nullptr);
}

// Returns inbreeding by position, with index 0 unused, or an empty vector when the computation
// fails.
QVector<double> AllInbreeding(const Parents& parents)
{
    QVector<double> F(parents.size());
    if (!ComputeAllInbreeding(parents.constData(), parents.size() - 1, F.data(), nullptr, nullptr, nullptr, nullptr))
        F.clear();
    return F;
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name plus
// _data. The slots share no members, so they don't depend on each other's order.
class tst_Coefficients : public QObject
{
    Q_OBJECT

private slots:
    void dropRules_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("readBack");
        QTest::newRow("single 5e-6 dropped") << 1u << 0.000005 << false << 0.0;
        // The expected value goes through float as well, because the rounding to single is far
        // larger than the tolerance QCOMPARE allows on doubles.
        QTest::newRow("single 2e-5 kept") << 1u << 0.00002 << true << double(0.00002f);
        QTest::newRow("integer one") << 2u << 1.0 << true << 1.0;
        // One is stored as 1073741823, so a half would be 536870911.5 and loses its fraction.
        QTest::newRow("integer half") << 2u << 0.5 << true << 536870911 / CoefficientIntegerOne;
        // 5e-10 of 1073741823 is about 0.54, less than one stored unit.
        QTest::newRow("integer 5e-10 dropped") << 2u << 5e-10 << false << 0.0;
        QTest::newRow("double 1e-12 dropped") << 0u << 1e-12 << false << 0.0;
        QTest::newRow("double 2e-12 kept") << 0u << 2e-12 << true << 2e-12;
    }
    void dropRules()
    {
        QFETCH(quint32, kind);
        QFETCH(double, value);
        QFETCH(bool, stored);
        QFETCH(double, readBack);
        CoefficientCalculator calculator(kind, false);
        QVERIFY(AllocateCalculatorStorage(calculator, 6, nullptr, 0, 0));
        // Written as (2, 5) but also read as (5, 2): the calculator keeps one value for both
        // orders.
        calculator.SetValueOrClear(2, 5, value);
        QCOMPARE(calculator.Has(5, 2), stored);
        QCOMPARE(calculator.Value(5, 2), readBack);
        QCOMPARE(calculator.Value(2, 5), readBack);
        CoefficientGrid grid(kind, false);
        QVERIFY(AllocateCoefficientStorage(grid, 3, 40, nullptr, 0, 0));
        // Column 37 lies beyond the first 32 columns, so the presence test reaches past one 32-bit
        // word.
        grid.SetValueOrClear(3, 37, value);
        QCOMPARE(grid.Has(3, 37), stored);
        QCOMPARE(grid.Value(3, 37), readBack);
        // Unlike the calculator, the grid is not symmetric: row 37 does not exist among its 3 rows
        // and reads as zero.
        QCOMPARE(grid.Value(37, 3), 0.0);
    }

    void integerStoresFixedPoint()
    {
        CoefficientCalculator calculator(CoefficientInteger, false);
        QVERIFY(AllocateCalculatorStorage(calculator, 2, nullptr, 0, 0));
        calculator.SetValue(1, 2, 0.5);
        // Positions count from 1 but the row pointers from 0, so rows[1] is row 2, and its first
        // element is the pair (2, 1).
        QCOMPARE(*static_cast<const qint32*>(calculator.Active().rows[1]), 536870911);
        calculator.SetValue(2, 2, 1.0);
        QCOMPARE(static_cast<const qint32*>(calculator.Active().rows[1])[1], 1073741823);
        // One reads back exactly because the stored value is divided by the same 1073741823.
        QCOMPARE(calculator.Value(2, 2), 1.0);
    }

    void blockSizesAndBuffers()
    {
        // The values form a triangle of n(n + 1) / 2: 6 doubles, or 48 bytes, for 3 rows. For
        // 100000 rows there are 5000050000 values, more than 32 bits can count, so the sums below
        // are done in 64 bits.
        QCOMPARE(TriangularBlockBytes(CoefficientDouble, 3), quint64(104));
        QCOMPARE(TriangularBlockBytes(CoefficientSingle, 100000),
                 quint64(5000050000ull * 4 + 4 + 3125ull * 100000 * 4 + 4 + 100001ull * 8));
        // 33 columns are one more than 32 bits can mark, so each of the two rows takes two 4-byte
        // words, the 2 * 2 * 4 of the sum.
        QCOMPARE(GridBlockBytes(CoefficientDouble, 2, 33), quint64(2 * 33 * 8 + 8 + 2 * 2 * 4 + 4));
        Buffer buffer(104);
        CoefficientCalculator calculator(CoefficientDouble, false);
        // Exactly the 104 bytes computed above are enough, and one byte less has to fail and leave
        // the error set.
        QVERIFY(AllocateCalculatorStorage(calculator, 3, buffer.Data(), 104, 0));
        // Memory handed in by the caller stays the caller's to free.
        QVERIFY(!calculator.Active().ownsBuffer);
        QVERIFY(!AllocateCalculatorStorage(calculator, 3, buffer.Data(), 103, 0));
        QVERIFY(calculator.Error());
        // The sparse layout is not built: it never allocates.
        CoefficientCalculator sparse(CoefficientDouble, true);
        QVERIFY(!AllocateCalculatorStorage(sparse, 3, nullptr, 0, 0));
        CoefficientGrid sparseGrid(CoefficientDouble, true);
        QVERIFY(!AllocateCoefficientStorage(sparseGrid, 3, 3, nullptr, 0, 0));
    }

    void matrixResultLists()
    {
        CRecordSetExtendedWorkResults_SymmetricCoefficientMatrix result(CoefficientDouble, false);
        result.records.records = {40, 7, 19};
        // The lookups by id below rely on this index, so it is built after the record list is set.
        BuildMatrixRecordIndex(result.records);
        // Row indices count from 0 here, so -1 and 3 both fall outside the three records and give
        // id 0, while an unknown id gives index -1.
        QCOMPARE(result.RowId(-1), 0);
        QCOMPARE(result.RowId(3), 0);
        QCOMPARE(result.ColumnId(1), 7);
        QCOMPARE(result.RowIndexOfId(19), 2);
        QCOMPARE(result.ColumnIndexOfId(8), -1);
        QVERIFY(AllocateCalculatorStorage(result.values, 3, nullptr, 0, 0));
        // The result takes positions from 0, where the calculator inside it counts from 1.
        result.SetValueOrClear(0, 2, 0.25);
        QCOMPARE(result.Value(2, 0), 0.25);
        // Each listed record adds 12 bytes: 36 for the three here, and 12 + 24 for the one row and
        // two columns of the grid below.
        QCOMPARE(result.MemoryUsage(), qint64(328 + 36 + TriangularBlockBytes(CoefficientDouble, 3)));
        CRecordSetExtendedWorkResults_CoefficientMatrix grid(CoefficientSingle, false);
        grid.rowRecords.records = {3};
        grid.columnRecords.records = {1, 2};
        QVERIFY(AllocateCoefficientStorage(grid.values, 1, 2, nullptr, 0, 0));
        QCOMPARE(grid.MemoryUsage(), qint64(376 + 12 + 24 + GridBlockBytes(CoefficientSingle, 1, 2)));
    }

    void textbookAdditive_data()
    {
        QTest::addColumn<quint32>("kind");
        QTest::newRow("double") << 0u;
        QTest::newRow("single") << 1u;
        QTest::newRow("integer") << 2u;
    }
    void textbookAdditive()
    {
        QFETCH(quint32, kind);
        Buffer buffer(1 << 16);
        CoefficientCalculator a(kind, false);
        QVERIFY(Additive(a, FullSibMating(), buffer));
        QCOMPARE(a.Value(1, 1), 1.0);
        // Unrelated founders have no stored entry at all, rather than a stored zero.
        QVERIFY(!a.Has(1, 2));
        // The fixed-point halving rule rounds up: 0.5 reads 536870912 / 1073741823.
        QVERIFY(std::fabs(a.Value(3, 1) - 0.5) < 1e-9);
        QVERIFY(std::fabs(a.Value(3, 4) - 0.5) < 1e-9);
        QVERIFY(std::fabs(a.Value(5, 5) - 1.25) < 1e-9);
        // The integer diagonal is 1073741823 plus half of 536870912, which is 1342177279.
        if (kind == CoefficientInteger)
            QCOMPARE(static_cast<const qint32*>(a.Active().rows[4])[4], 1342177279);
        QVERIFY(std::fabs(a.ValueDivided(3, 4, 2) - 0.25) < 1e-9);

        CoefficientCalculator partial(kind, false);
        // This run reuses the buffer of the first table, so the first must not be read from here
        // on.
        QVERIFY(Additive(partial, FullSibMating(), buffer, 1));
        // Founders 1 and 2 play the same part in this pedigree, so each accounts for half of 1.25.
        QVERIFY(std::fabs(partial.Value(5, 5) - 0.625) < 1e-9);

        CoefficientCalculator six(kind, false);
        QVERIFY(Additive(six, TextbookSix(), buffer));
        // Parents 4 and 3 of animal 5 have relationship 0.25, half of which is its inbreeding of
        // 0.125.
        QVERIFY(std::fabs(six.Value(5, 5) - 1.125) < 1e-9);
        QVERIFY(std::fabs(six.Value(6, 6) - 1.125) < 1e-9);
        // Half the sum of 5 with itself and 5 with founder 2: (1.125 + 0.25) / 2 = 0.6875.
        QVERIFY(std::fabs(six.Value(5, 6) - 0.6875) < 1e-9);
        QVERIFY(std::fabs(six.Value(4, 3) - 0.25) < 1e-9);
    }

    void partialInbreedingOfFullSibMating_data() { textbookAdditive_data(); }
    void partialInbreedingOfFullSibMating()
    {
        QFETCH(quint32, kind);
        const Parents parents = FullSibMating();
        Buffer buffer(1 << 16);
        WorkBufferArena arena(buffer.Data(), buffer.Size());
        // Five entries cover positions 1 to 4 only, since the source, 5, gets no entry of its own.
        // The filler 9.0 is no valid result, so an entry left unwritten would show.
        QVector<double> partial(5, 9.0);
        QVERIFY(ComputePartialInbreeding(kind, false, parents.constData(), 5, partial.data(), nullptr, nullptr, arena));
        // The inbreeding of 0.25 divides equally between the two founders.
        QVERIFY(std::fabs(partial[1] - 0.125) < 1e-9);
        QVERIFY(std::fabs(partial[2] - 0.125) < 1e-9);
        // -1 marks a position that is not a founder, which keeps it apart from a founder that
        // contributes 0.
        QCOMPARE(partial[3], -1.0);
        QCOMPARE(partial[4], -1.0);
        // The work space taken from the arena is given back before the call returns, so the same
        // arena serves the next call.
        QCOMPARE(arena.UsedBytes(), quint64(0));
        // A source without its dam: every founder 0, every other position -1.
        const Parents oneParent = Pedigree({{0, 0}, {0, 0}, {1, 2}, {3, 0}});
        QVERIFY(
            ComputePartialInbreeding(kind, false, oneParent.constData(), 4, partial.data(), nullptr, nullptr, arena));
        QCOMPARE(partial[1], 0.0);
        QCOMPARE(partial[2], 0.0);
        QCOMPARE(partial[3], -1.0);
    }

    void gameticAndDominance()
    {
        // Founders 1, 2; full sibs 3, 4; half sib 5 of 3 (sire 1, dam 6 a founder placed later is not allowed, so dam
        // unknown); 6 from 3 x 4.
        const Parents parents = Pedigree({{0, 0}, {0, 0}, {1, 2}, {1, 2}, {1, 0}, {3, 4}});
        Buffer buffer(1 << 18);
        CoefficientCalculator t(CoefficientDouble, false);
        QVERIFY(CalculateGameticRelationships(t, parents.constData(), 6, nullptr, nullptr, buffer.Data(), buffer.Size(),
                                              nullptr));
        // Animal i takes the two positions 2i - 1 and 2i, one for each gamete it received.
        QCOMPARE(t.Dimension(), 12);
        const QVector<double> F = AllInbreeding(parents);
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(t.Value(2 * i - 1, 2 * i - 1), 1.0);
            // The relationship between an animal's own two gametes is its inbreeding: for animal 6
            // that is entry (11, 12), 0.25.
            QVERIFY(std::fabs(t.Value(2 * i - 1, 2 * i) - F[i]) < 1e-12);
        }
        QVERIFY(!t.Has(9, 10)); // dam of 5 unknown
        CoefficientCalculator d(CoefficientDouble, false);
        quint64 used = 0;
        // This overwrites the gametic table in the same buffer, so the checks on it have to come
        // first. The used size exceeds the result's own bytes because it includes work space.
        QVERIFY(CalculateDominanceRelationships(d, parents.constData(), 6, nullptr, nullptr, buffer.Data(),
                                                buffer.Size(), &used));
        QVERIFY(used > d.Bytes());
        // Full sibs share the sire's gamete with chance 0.5 and the dam's with 0.5, and the
        // product is 0.25. The pairs below share on one side at most, so their product is 0.
        QCOMPARE(d.Value(3, 4), 0.25); // full sibs
        QCOMPARE(d.Value(3, 5), 0.0);  // half sibs
        QCOMPARE(d.Value(1, 3), 0.0);  // parent and offspring
        // The gametes of 6 give 1 * 1 for the straight pairing and F * F for the crossed one: 1 +
        // 0.0625.
        QCOMPARE(d.Value(6, 6), 1.0 + F[6] * F[6]);
    }

    void randomPedigrees_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("halfUnknown");
        QTest::newRow("30") << 1u << 30 << false;
        QTest::newRow("200") << 2u << 200 << false;
        QTest::newRow("500") << 3u << 500 << false;
        QTest::newRow("200 with one parent unknown") << 4u << 200 << true;
        QTest::newRow("500 with one parent unknown") << 5u << 500 << true;
    }
    void randomPedigrees()
    {
        QFETCH(quint32, seed);
        QFETCH(int, n);
        QFETCH(bool, halfUnknown);
        const Parents parents = RandomPedigree(seed, n, halfUnknown);
        const QVector<double> F = AllInbreeding(parents);
        QVERIFY(!F.isEmpty());
        // A triangle needs only about half of 8 * n * n bytes; the rest and the extra megabyte
        // leave room for scratch space. The three tables are alive together, so each has its own
        // buffer.
        Buffer buffer(8ull * n * n + (1 << 20));
        CoefficientCalculator exact(CoefficientDouble, false);
        QVERIFY(Additive(exact, parents, buffer));
        CoefficientCalculator single(CoefficientSingle, false);
        Buffer singleBuffer(4ull * n * n + (1 << 20));
        QVERIFY(Additive(single, parents, singleBuffer));
        CoefficientCalculator integer(CoefficientInteger, false);
        Buffer integerBuffer(4ull * n * n + (1 << 20));
        QVERIFY(Additive(integer, parents, integerBuffer));
        double worstSingle = 0, worstInteger = 0;
        for (int i = 1; i <= n; ++i) {
            // The diagonal of the table is one plus the inbreeding that the other routine found.
            QVERIFY2(std::fabs(exact.Value(i, i) - 1.0 - F[i]) < 1e-12, qPrintable(QString::number(i)));
            for (int j = 1; j <= i; ++j) {
                worstSingle = qMax(worstSingle, std::fabs(single.Value(i, j) - exact.Value(i, j)));
                worstInteger = qMax(worstInteger, std::fabs(integer.Value(i, j) - exact.Value(i, j)));
            }
        }
        // The single kind drops very small values and rounds the rest, and both errors carry on
        // into descendants, hence the wider limit. The integer limit of 1e-7 is about a hundred
        // stored units.
        QVERIFY2(worstSingle < 1e-4, qPrintable(QString::number(worstSingle)));
        QVERIFY2(worstInteger < 1e-7, qPrintable(QString::number(worstInteger)));

        // The source is the last position: its kinship row and the partial inbreeding through each founder.
        Buffer arenaBuffer(8ull * n * n + (1 << 20));
        WorkBufferArena arena(arenaBuffer.Data(), arenaBuffer.Size());
        QVector<double> kinship(n + 1), kinshipOwnF(n + 1), partial(n + 1);
        // The first call is given the inbreeding values and the second does without them; both
        // must lead to the same kinships.
        QVERIFY(ComputeKinshipWithSource(CoefficientDouble, false, parents.constData(), n, kinship.data(), nullptr,
                                         nullptr, arena, F.constData()));
        QVERIFY(ComputeKinshipWithSource(CoefficientDouble, false, parents.constData(), n, kinshipOwnF.data(), nullptr,
                                         nullptr, arena));
        for (int i = 1; i <= n; ++i) {
            // Kinship is half the relationship, also for the source with itself, where it is (1 +
            // F) / 2.
            QVERIFY(std::fabs(kinship[i] - exact.ValueDivided(n, i, 2)) < 1e-12);
            QVERIFY(std::fabs(kinshipOwnF[i] - kinship[i]) < 1e-12);
        }
        QVERIFY(ComputePartialInbreeding(CoefficientDouble, false, parents.constData(), n, partial.data(), nullptr,
                                         nullptr, arena));
        double sum = 0;
        // Stops before n because the source has no share in its own inbreeding. A negative entry
        // is a marker and must stay out of the sum.
        for (int k = 1; k < n; ++k) {
            if (partial[k] >= 0)
                sum += partial[k];
            else
                QVERIFY(parents[k].sire > 0 || parents[k].dam > 0);
        }
        // Genes of a parent left unknown beside a known one belong to no founder, so only complete pedigrees share all
        // of F among their founders.
        if (!halfUnknown)
            QVERIFY2(std::fabs(sum - F[n]) < 1e-12, qPrintable(QStringLiteral("%1 %2").arg(sum).arg(F[n])));
        else
            QVERIFY(sum <= F[n] + 1e-12);
        QCOMPARE(arena.UsedBytes(), quint64(0));
    }

    void integerFullSibMatingDoesNotOverflow()
    {
        // Four generations of full-sib mating: relationships pass 1.375 + 1.0 in sums.
        Parents parents = Pedigree({{0, 0}, {0, 0}});
        // The first round mates the two unrelated founders and the other four mate full sibs.
        for (int g = 0; g < 5; ++g) {
            // Both numbers are taken before anything is appended, so that the two offspring get
            // the same parents. At the start the size is 3, which gives 1 and 2.
            const qint32 s = parents.size() - 2, d = parents.size() - 1;
            parents.append({s, d});
            parents.append({s, d});
        }
        const int n = parents.size() - 1;
        Buffer buffer(1 << 16);
        CoefficientCalculator integer(CoefficientInteger, false), exact(CoefficientDouble, false);
        QVERIFY(Additive(integer, parents, buffer));
        Buffer exactBuffer(1 << 16);
        QVERIFY(Additive(exact, parents, exactBuffer));
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= i; ++j)
                QVERIFY(std::fabs(integer.Value(i, j) - exact.Value(i, j)) < 1e-8);
        }
        // Makes sure the case is extreme enough: the last parents have 1.5 with themselves and
        // 1.1875 with each other, so their offspring have (1.5 + 1.1875) / 2 = 1.34375. The sum
        // 2.6875 is beyond the 2.0 that fits in a signed 32-bit value.
        QVERIFY(exact.Value(n, n - 1) > 1.3);
    }

    void flagsAndShortBuffers()
    {
        const Parents parents = RandomPedigree(9, 100);
        Buffer buffer(1 << 20);
        // Raised before the start, so both calculations below have to give up and return false.
        std::atomic<bool> abandon{true};
        CoefficientCalculator a(CoefficientDouble, false);
        QVERIFY(!CalculateAdditiveRelationships(a, parents.constData(), 100, 0, &abandon, nullptr, buffer.Data(),
                                                buffer.Size(), nullptr));
        QVERIFY(!CalculateGameticRelationships(a, parents.constData(), 100, nullptr, &abandon, buffer.Data(),
                                               buffer.Size(), nullptr));
        // The block fits but its scratch columns do not.
        QVERIFY(!CalculateAdditiveRelationships(a, parents.constData(), 100, 0, nullptr, nullptr, buffer.Data(),
                                                TriangularBlockBytes(CoefficientDouble, 100) + 64, nullptr));
        // With two gametes per animal, 100 animals need a gametic table of 200 rows. That table
        // alone nearly fills the space given, leaving no room for the 100-row result.
        QVERIFY(!CalculateDominanceRelationships(a, parents.constData(), 100, nullptr, nullptr, buffer.Data(),
                                                 TriangularBlockBytes(CoefficientDouble, 200) + 100, nullptr));
    }

    void collectRelatedIndividuals_data()
    {
        // Both limits count generations from a source: 0 takes none, and a negative limit takes
        // all.
        QTest::addColumn<int>("ancestors");
        QTest::addColumn<int>("descendants");
        QTest::addColumn<QVector<qint32>>("sources");
        const QVector<qint32> four{110, 60, 115, 30};
        // Sources whose walks cross each other's at every distance, some of them twice.
        QVector<qint32> many;
        // 120 adds 120 and 21, while a multiple of 7 such as 105 adds itself twice. Other numbers
        // come back later as the partner of another r, such as 81 from 60.
        for (qint32 r = 120; r > 40; r -= 3)
            many << r << (r % 7 == 0 ? r : 141 - r);
        QTest::newRow("sources only") << 0 << 0 << four;
        QTest::newRow("one up") << 1 << 0 << four;
        QTest::newRow("three up, two down") << 3 << 2 << four;
        QTest::newRow("all up") << -1 << 0 << four;
        QTest::newRow("all both") << -1 << -1 << four;
        QTest::newRow("two up, all down") << 2 << -1 << four;
        QTest::newRow("many, two up") << 2 << 0 << many;
        QTest::newRow("many, four up, one down") << 4 << 1 << many;
        QTest::newRow("many, all up") << -1 << 0 << many;
        QTest::newRow("many, one up, three down") << 1 << 3 << many;
    }
    void collectRelatedIndividuals()
    {
        QFETCH(int, ancestors);
        QFETCH(int, descendants);
        QFETCH(QVector<qint32>, sources);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(5, 120)).isEmpty());
        // The rule walked literally: every path, each record listed when first met.
        QVector<qint32> expected;
        const auto meet = [&](qint32 r) {
            if (!expected.contains(r))
                expected.append(r);
        };
        // One source's ancestors and descendants are finished before the next source starts; the
        // order of the list is compared too, not just its content.
        for (qint32 source : sources) {
            // The stack returns the last entry first, so the dam's side is followed to its end
            // before the sire's.
            QVector<QPair<qint32, qint32>> stack{{source, 0}};
            while (!stack.isEmpty()) {
                const auto item = stack.takeLast();
                meet(item.first);
                // The record was listed before this test, so one exactly at the limit is included
                // but its parents are not. A record met earlier is still followed again, because a
                // shorter path may reach further beyond it.
                if (ancestors >= 0 && item.second >= ancestors)
                    continue;
                const CRecordIndividual* r = set.IndividualRecord(item.first);
                if (r->SireNumber())
                    stack.append({r->SireNumber(), item.second + 1});
                if (r->DamNumber())
                    stack.append({r->DamNumber(), item.second + 1});
            }
            if (descendants == 0)
                continue;
            // The ancestor walk has emptied the stack, so it can be reused. The source itself is
            // already listed, and its offspring start at distance 1.
            for (qint32 child : set.IndividualRecord(source)->OffspringList(OffspringAll))
                stack.append({child, 1});
            while (!stack.isEmpty()) {
                const auto item = stack.takeLast();
                meet(item.first);
                if (descendants >= 0 && item.second >= descendants)
                    continue;
                for (qint32 child : set.IndividualRecord(item.first)->OffspringList(OffspringAll))
                    stack.append({child, item.second + 1});
            }
        }
        if (ancestors == 0 && descendants == 0)
            QCOMPARE(expected, sources);
        // 200 entries are more than the 120 records, so the first call can't run out of space.
        QVector<qint32> output(200);
        qint32 count = -1;
        RecordPositionIndex index(set, set.IndividualCount());
        QVERIFY(CollectRelatedIndividuals(set, nullptr, nullptr, sources, ancestors, descendants, output.data(), 200,
                                          &count, index));
        output.resize(count);
        QCOMPARE(output, expected);
        // The call also leaves each collected record's place in the list in the index, so a
        // repeated source has a single place.
        for (int k = 0; k < count; ++k)
            QCOMPARE(index.Find(output.at(k)), k);
        // One entry short of the collection fails.
        RecordPositionIndex again(set, set.IndividualCount());
        // A fresh index is needed, since the first one already holds the records of the earlier
        // run.
        QVERIFY(!CollectRelatedIndividuals(set, nullptr, nullptr, sources, ancestors, descendants, output.data(),
                                           expected.size() - 1, &count, again));
    }
};

// Runs the tests without a graphical environment. The class is declared in a source file, so its
// generated meta-object code has to be included after it.
QTEST_GUILESS_MAIN(tst_Coefficients)
#include "tst_coefficients.moc"
