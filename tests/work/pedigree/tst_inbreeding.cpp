#include "Inbreeding.h"
#include "InbreedingAheadWorker.h"
#include "RecordSet.h"
#include "TabularInbreeding.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include "CmnThreadStart.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Allocations through operator new on this thread before the next one fails; -1: none fails.
thread_local int allocationsBeforeFailure = -1;

} // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Records are made by the non-throwing form: it must pair with the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using Pedigree = QVector<CParentsEntry>; // entry 0 is (0, 0)
using Pairs = QVector<QPair<int, int>>;

Pedigree MakePedigree(const QVector<QPair<int, int>>& pairs)
{
    Pedigree pedigree(1);
    for (const auto& pair : pairs)
        pedigree.append(CParentsEntry{pair.first, pair.second});
    return pedigree;
}

// Founders first, then offspring of recent parents from small sire pools, so that pedigrees loop and sires
// have many offspring; some parents unknown, some matings selfings.
Pedigree RandomPedigree(quint32 seed, int n)
{
    QRandomGenerator random(seed);
    Pedigree pedigree(1);
    const int founders = 2 + int(random.bounded(10));
    for (int i = 1; i <= n; ++i) {
        if (i <= founders) {
            pedigree.append(CParentsEntry{0, 0});
            continue;
        }
        const int window = qMin(i - 1, 40);
        auto pick = [&](int spread) { return i - 1 - int(random.bounded(qMin(window, spread))); };
        int sire = pick(8 + int(random.bounded(3)) * 10);
        int dam = pick(window);
        const quint32 roll = random.bounded(100);
        if (roll < 3)
            sire = 0;
        else if (roll < 6)
            dam = 0;
        else if (roll < 8)
            dam = sire;
        pedigree.append(CParentsEntry{sire, dam});
    }
    return pedigree;
}

// Sexed animals whose sires and dams are drawn uniformly from the males and females among the last `window`
// animals, so that most males become sires of only a few offspring each and sons sire as soon as they are
// born; `repeat` per cent of the matings repeat the previous one (full sibs), 2% of each parent is unknown.
Pedigree ManySiresPedigree(quint32 seed, int n, int window, int repeat)
{
    QRandomGenerator random(seed);
    Pedigree pedigree(1);
    std::vector<int> males;
    std::vector<int> females;
    for (int i = 1; i <= n; ++i) {
        auto pickFrom = [&](const std::vector<int>& pool) {
            int first = int(pool.size()) - 1;
            while (first > 0 && pool[size_t(first - 1)] >= i - window)
                --first;
            if (pool.empty() || pool.back() < i - window)
                return 0;
            return pool[size_t(first) + random.bounded(quint32(pool.size()) - quint32(first))];
        };
        CParentsEntry entry{0, 0};
        if (random.bounded(100) < repeat && i > 1)
            entry = pedigree.last();
        else if (i > 8)
            entry = CParentsEntry{pickFrom(males), pickFrom(females)};
        const quint32 roll = random.bounded(100);
        if (roll < 2)
            entry.sire = 0;
        else if (roll < 4)
            entry.dam = 0;
        pedigree.append(entry);
        (random.bounded(2) ? males : females).push_back(i);
    }
    return pedigree;
}

// One herd of `herd` animals whose parents are drawn from the 40 animals before each, so that the ancestors of
// each sire fill most positions below it, then lines closed to each other and to the herd, born interleaved,
// each from founders of its own, so that each sire's ancestors are a small share of the positions below it: the
// herd's batches of sires take sweeps and the lines' walks. A line's parents are drawn from its last 16
// animals; a few per cent of the sires are unknown.
Pedigree HerdThenLinesPedigree(quint32 seed, int n, int herd, int lines)
{
    QRandomGenerator random(seed);
    Pedigree pedigree(1);
    std::vector<std::vector<int>> members(static_cast<size_t>(lines));
    for (int i = 1; i <= n; ++i) {
        CParentsEntry entry{0, 0};
        if (i <= herd) {
            if (i > 10)
                entry = CParentsEntry{i - 1 - int(random.bounded(qMin(i - 1, 40))), i - 1 - int(random.bounded(qMin(i - 1, 40)))};
        } else {
            std::vector<int>& pool = members[random.bounded(quint32(lines))];
            if (pool.size() >= 4) {
                auto pick = [&] { return pool[pool.size() - 1 - random.bounded(qMin(16, int(pool.size())))]; };
                entry = CParentsEntry{pick(), pick()};
            }
            pool.push_back(i);
        }
        if (random.bounded(100) < 3)
            entry.sire = 0;
        pedigree.append(entry);
    }
    return pedigree;
}

// Yearly cohorts whose sires come from the last sirePool males and dams from the last damPool females born in
// earlier years, a few per cent of each cohort immigrants with both parents unknown: parents without known
// parents lie at every depth of the pedigrees of sires and of mates, and are mates themselves.
Pedigree CohortPedigree(quint32 seed, int n, int cohort, int sirePool, int damPool, int immigrants)
{
    QRandomGenerator random(seed);
    Pedigree pedigree(1);
    std::vector<int> males;
    std::vector<int> females;
    for (int first = 1; first <= n; first += cohort) {
        const size_t malesBefore = males.size();
        const size_t femalesBefore = females.size();
        for (int i = first; i <= qMin(n, first + cohort - 1); ++i) {
            CParentsEntry entry{0, 0};
            if (malesBefore > 0 && femalesBefore > 0 && int(random.bounded(100)) >= immigrants) {
                entry.sire = males[malesBefore - 1 - random.bounded(quint32(qMin<size_t>(sirePool, malesBefore)))];
                entry.dam = females[femalesBefore - 1 - random.bounded(quint32(qMin<size_t>(damPool, femalesBefore)))];
            }
            pedigree.append(entry);
            (random.bounded(2) ? males : females).push_back(i);
        }
    }
    return pedigree;
}

// The same pedigree numbered as an import of text identifiers numbers it: animals taken in the order of their
// numbers as texts ("1", "10", "100", ..., "2", ...), each after its ancestors, depth first. Early and late
// generations then interleave.
Pedigree AncestralOrder(const Pedigree& pedigree)
{
    const int n = pedigree.size() - 1;
    QVector<int> byText(n);
    std::iota(byText.begin(), byText.end(), 1);
    std::sort(byText.begin(), byText.end(),
              [](int a, int b) { return QString::number(a) < QString::number(b); });
    QVector<int> numberOf(n + 1, 0);
    Pedigree renumbered(1);
    for (const int start : byText) {
        QVector<int> stack{start};
        while (!stack.isEmpty()) {
            const int i = stack.last();
            bool waiting = false;
            for (const int parent : {pedigree[i].sire, pedigree[i].dam}) {
                if (parent && !numberOf[parent]) {
                    stack.append(parent);
                    waiting = true;
                    break;
                }
            }
            if (waiting)
                continue;
            stack.removeLast();
            if (numberOf[i])
                continue;
            renumbered.append(CParentsEntry{numberOf[pedigree[i].sire], numberOf[pedigree[i].dam]});
            numberOf[i] = renumbered.size() - 1;
        }
    }
    return renumbered;
}

// The column method in full passes over every parent, with the arithmetic in the order that the computation
// keeps: parents numbered by their first use as a parent; for each sire in that order, the gametic
// contributions from its number down, each added to the parents in decreasing order of the contributing
// number and scaled by D once complete, then a(k) = w(k) + (a(sire of k) + a(dam of k)) / 2 for every number up
// to its youngest mate.
std::vector<double> FullPassInbreeding(const Pedigree& pedigree)
{
    const int n = pedigree.size() - 1;
    std::vector<double> F(size_t(n) + 1, 0.0);
    F[0] = -1.0;
    std::vector<int> positionOf(size_t(n) + 1, 0);
    std::vector<int> recordOf(1, 0);
    for (int i = 1; i <= n; ++i) {
        for (const int parent : {pedigree[i].sire, pedigree[i].dam}) {
            if (parent && !positionOf[size_t(parent)]) {
                positionOf[size_t(parent)] = int(recordOf.size());
                recordOf.push_back(parent);
            }
        }
    }
    const size_t count = recordOf.size();
    std::vector<std::vector<int>> offspringOf(count);
    for (int i = 1; i <= n; ++i) {
        if (pedigree[i].sire && pedigree[i].dam)
            offspringOf[size_t(positionOf[size_t(pedigree[i].sire)])].push_back(i);
    }
    std::vector<double> w(count);
    std::vector<double> a(count);
    for (size_t s = 1; s < count; ++s) {
        if (offspringOf[s].empty())
            continue;
        std::fill(w.begin(), w.end(), 0.0);
        w[s] = 1.0;
        for (size_t j = s; j >= 1; --j) {
            if (w[j] == 0.0) // outside the sire's pedigree; its D may not be known yet
                continue;
            const CParentsEntry& entry = pedigree[recordOf[j]];
            const double half = 0.5 * w[j];
            w[j] *= 0.5 - 0.25 * (F[size_t(entry.sire)] + F[size_t(entry.dam)]);
            if (entry.sire)
                w[size_t(positionOf[size_t(entry.sire)])] += half;
            if (entry.dam)
                w[size_t(positionOf[size_t(entry.dam)])] += half;
        }
        size_t youngestMate = 0;
        for (const int i : offspringOf[s])
            youngestMate = qMax(youngestMate, size_t(positionOf[size_t(pedigree[i].dam)]));
        a[0] = 0.0;
        for (size_t k = 1; k <= youngestMate; ++k) {
            const CParentsEntry& entry = pedigree[recordOf[k]];
            a[k] = w[k] + 0.5 * (a[size_t(positionOf[size_t(entry.sire)])] + a[size_t(positionOf[size_t(entry.dam)])]);
        }
        for (const int i : offspringOf[s])
            F[size_t(i)] = 0.5 * a[size_t(positionOf[size_t(pedigree[i].dam)])];
    }
    return F;
}

bool Compute(const Pedigree& pedigree, std::vector<double>& F, WorkBufferArena* arena,
             EInbreedingOutcome* outcome = nullptr, const std::atomic<bool>* abandon = nullptr)
{
    F.assign(size_t(pedigree.size()), std::numeric_limits<double>::quiet_NaN());
    return ComputeAllInbreeding(pedigree.constData(), pedigree.size() - 1, F.data(), abandon, nullptr, nullptr,
                                arena, outcome);
}

} // namespace

class TestInbreeding : public QObject
{
    Q_OBJECT

private slots:
    void knownCoefficients_data();
    void knownCoefficients();
    void randomPedigreesMatchTabularMethod();
    void manySiresMatchTabularMethod_data();
    void manySiresMatchTabularMethod();
    void batchWaysGiveEqualValues_data();
    void batchWaysGiveEqualValues();
    void valuesEqualFullPasses_data();
    void valuesEqualFullPasses();
    void helpersSurviveEveryFailedAllocation();
    void helpersStopWhenAbandoned();
    void aheadWorkerSurvivesFailedAllocation();
    void aheadWorkerWithinTheWorkerThreadLimit_data();
    void aheadWorkerWithinTheWorkerThreadLimit();
    void failures_data();
    void failures();
    void arenaReservations();
    void arenaOfPedigreeWalksSuffices();
    void pairArrayCounts();
    void powersAndGenerationCounts();
    void pacerSeesFlagsAtOnce_data();
    void pacerSeesFlagsAtOnce();
};

void TestInbreeding::knownCoefficients_data()
{
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<QVector<double>>("expected"); // F of records 1..n

    using P = QPair<int, int>;
    QTest::newRow("full-sib offspring") << QVector<P>{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}}
                                        << QVector<double>{0, 0, 0, 0, 0.25};
    QTest::newRow("half-sib offspring") << QVector<P>{{0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 3}, {4, 5}}
                                        << QVector<double>{0, 0, 0, 0, 0, 0.125};
    QTest::newRow("parent-offspring") << QVector<P>{{0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 4}}
                                      << QVector<double>{0, 0, 0, 0, 0.25};
    QTest::newRow("first cousins")
        << QVector<P>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 2}, {5, 3}, {4, 6}, {7, 8}}
        << QVector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0.0625};
    QTest::newRow("selfing") << QVector<P>{{0, 0}, {1, 1}} << QVector<double>{0, 0.5};
    QTest::newRow("repeated full-sib mating")
        << QVector<P>{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}, {3, 4}, {5, 6}, {5, 6}, {7, 8}, {7, 8}, {9, 10}}
        << QVector<double>{0, 0, 0, 0, 0.25, 0.25, 0.375, 0.375, 0.5, 0.5, 0.59375};
    QTest::newRow("unknown dam or sire") << QVector<P>{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 0}, {0, 4}, {3, 4}}
                                         << QVector<double>{0, 0, 0, 0, 0, 0, 0.25};
    QTest::newRow("no individuals") << QVector<P>{} << QVector<double>{};
}

void TestInbreeding::knownCoefficients()
{
    QFETCH(Pairs, pairs);
    QFETCH(QVector<double>, expected);
    const Pedigree pedigree = MakePedigree(pairs);
    for (bool useArena : {false, true}) {
        std::vector<char> buffer(1 << 16);
        WorkBufferArena arena(buffer.data(), buffer.size());
        std::vector<double> F;
        QVERIFY(Compute(pedigree, F, useArena ? &arena : nullptr));
        QCOMPARE(F[0], -1.0);
        for (int i = 1; i < int(F.size()); ++i)
            QVERIFY2(F[i] == expected[i - 1], qPrintable(QStringLiteral("F(%1) = %2").arg(i).arg(F[i])));
    }
}

void TestInbreeding::randomPedigreesMatchTabularMethod()
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        const int n = seed == 12 ? 2000 : int(20 + seed * 97);
        const Pedigree pedigree = RandomPedigree(seed, n);
        const std::vector<double> tabular = TabularInbreeding(pedigree.constData(), n);
        std::vector<double> F;
        EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
        QVERIFY(Compute(pedigree, F, nullptr, &outcome));
        QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
        double largest = 0.0;
        for (int i = 1; i <= n; ++i) {
            QVERIFY2(std::fabs(F[i] - tabular[i]) <= 1e-12,
                     qPrintable(QStringLiteral("seed %1, F(%2) = %3, tabular %4").arg(seed).arg(i).arg(F[i]).arg(tabular[i])));
            largest = qMax(largest, F[i]);
        }
        QVERIFY(largest > 0.3); // the pedigrees are inbred enough to mean something
    }
}

void TestInbreeding::manySiresMatchTabularMethod_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("someGiven"); // F of every third individual known on entry

    QTest::newRow("wide window") << 600 << 5 << false;
    QTest::newRow("sons sire at once") << 12 << 0 << false;
    QTest::newRow("litters") << 60 << 60 << false;
    QTest::newRow("some given") << 40 << 20 << true;
    QTest::newRow("deep and wide") << 150 << 0 << false; // about 20 generations of ~100 parents each
}

void TestInbreeding::manySiresMatchTabularMethod()
{
    QFETCH(int, window);
    QFETCH(int, repeat);
    QFETCH(bool, someGiven);
    for (quint32 seed = 1; seed <= 3; ++seed) {
        const int n = 1500;
        const Pedigree pedigree = ManySiresPedigree(seed, n, window, repeat);
        const std::vector<double> tabular = TabularInbreeding(pedigree.constData(), n);
        std::vector<quint8> given(size_t(n) + 1, 0);
        std::vector<double> F(size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
        for (int i = 3; someGiven && i <= n; i += 3) {
            given[size_t(i)] = 1;
            F[size_t(i)] = tabular[size_t(i)];
        }
        CWorkProgressPacer pacer(nullptr);
        EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
        QVERIFY(ComputeAllInbreeding(pedigree.constData(), n, F.data(), pacer, nullptr, &outcome, given.data()));
        QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
        QSet<int> sires;
        double largest = 0.0;
        for (int i = 1; i <= n; ++i) {
            QVERIFY2(std::fabs(F[size_t(i)] - tabular[size_t(i)]) <= 1e-12,
                     qPrintable(QStringLiteral("seed %1, F(%2) = %3, tabular %4")
                                    .arg(seed).arg(i).arg(F[size_t(i)]).arg(tabular[size_t(i)])));
            largest = qMax(largest, F[size_t(i)]);
            sires.insert(pedigree[i].sire);
        }
        QVERIFY(largest > 0.05);
        QVERIFY2(sires.size() > n / 10, qPrintable(QString::number(sires.size())));
        // Helper threads give every value bit for bit.
        for (int helpers : {1, 3}) {
            std::vector<double> threaded(size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
            for (int i = 3; someGiven && i <= n; i += 3)
                threaded[size_t(i)] = tabular[size_t(i)];
            QVERIFY(ComputeAllInbreeding(pedigree.constData(), n, threaded.data(), pacer, nullptr, &outcome,
                                         given.data(), helpers));
            QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
            QVERIFY2(std::memcmp(threaded.data(), F.data(), F.size() * sizeof(double)) == 0,
                     qPrintable(QStringLiteral("seed %1, %2 helpers").arg(seed).arg(helpers)));
        }
    }
}

void TestInbreeding::batchWaysGiveEqualValues_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("bothWays"); // whether the batches' own choice takes both ways

    QTest::newRow("one herd, then closed lines") << 0 << true;
    QTest::newRow("prolific sires") << 1 << false;
    QTest::newRow("many sires of few offspring") << 2 << false;
    QTest::newRow("litters") << 3 << false;
}

// Walks and sweeps give the tabular values, bit for bit the same whichever way each batch goes, on one thread or
// with helpers; left to itself, a pedigree of one herd and then closed lines takes sweeps for the herd's sires
// and walks for the lines'.
void TestInbreeding::batchWaysGiveEqualValues()
{
    QFETCH(int, shape);
    QFETCH(bool, bothWays);
    const Pedigree pedigree = shape == 0   ? HerdThenLinesPedigree(5, 2400, 1200, 30)
                              : shape == 1 ? RandomPedigree(13, 1500)
                              : shape == 2 ? ManySiresPedigree(4, 1500, 150, 0)
                                           : ManySiresPedigree(5, 1500, 60, 60);
    const int n = pedigree.size() - 1;
    const std::vector<double> tabular = TabularInbreeding(pedigree.constData(), n);
    std::vector<double> chosen(size_t(n) + 1);
    std::vector<quint8> taken(size_t(n) + 1, 0);
    CWorkProgressPacer pacer(nullptr);
    SetInbreedingBatchWay(EInbreedingBatchWay::Cheaper, &taken);
    const bool computed = ComputeAllInbreeding(pedigree.constData(), n, chosen.data(), pacer, nullptr);
    SetInbreedingBatchWay(EInbreedingBatchWay::Cheaper);
    QVERIFY(computed);
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        QVERIFY2(std::fabs(chosen[size_t(i)] - tabular[size_t(i)]) <= 1e-12,
                 qPrintable(QStringLiteral("F(%1) = %2, tabular %3").arg(i).arg(chosen[size_t(i)]).arg(tabular[size_t(i)])));
        largest = qMax(largest, chosen[size_t(i)]);
    }
    QVERIFY(largest > 0.05);
    // Sires by the way their batch took, in the first and the second half of the pedigree.
    int ways[2][3] = {};
    for (int i = 1; i <= n; ++i)
        ++ways[2 * i > n][taken[size_t(i)]];
    const QString counts = QStringLiteral("walked %1 then %2, swept %3 then %4")
                               .arg(ways[0][1]).arg(ways[1][1]).arg(ways[0][2]).arg(ways[1][2]);
    QVERIFY2(ways[0][1] + ways[0][2] + ways[1][1] + ways[1][2] > n / 20, qPrintable(counts));
    if (bothWays) // the herd's sires sweep, the lines' walk
        QVERIFY2(ways[0][2] > 2 * ways[0][1] && ways[1][1] > 2 * ways[1][2], qPrintable(counts));
    for (EInbreedingBatchWay way : {EInbreedingBatchWay::Walk, EInbreedingBatchWay::Sweep}) {
        for (int helpers : {0, 2}) {
            std::vector<double> F(size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
            std::vector<quint8> forced(size_t(n) + 1, 0);
            SetInbreedingBatchWay(way, &forced);
            EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
            ComputeAllInbreeding(pedigree.constData(), n, F.data(), pacer, nullptr, &outcome, nullptr, helpers);
            SetInbreedingBatchWay(EInbreedingBatchWay::Cheaper);
            QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
            QVERIFY2(std::memcmp(F.data(), chosen.data(), F.size() * sizeof(double)) == 0,
                     qPrintable(QStringLiteral("way %1, %2 helpers").arg(int(way)).arg(helpers)));
            for (int i = 1; i <= n; ++i)
                QVERIFY(forced[size_t(i)] == 0 || forced[size_t(i)] == quint8(way));
        }
    }
}

void TestInbreeding::valuesEqualFullPasses_data()
{
    QTest::addColumn<int>("shape");

    QTest::newRow("deep and wide cohorts, immigrants") << 0;
    QTest::newRow("cohorts, many immigrants") << 1;
    QTest::newRow("long lines, selfings") << 2;
    QTest::newRow("many sires of few offspring") << 3;
    QTest::newRow("one herd, then closed lines") << 4;
    QTest::newRow("deep and wide cohorts, ancestral numbering") << 5;
}

// Every value is bit for bit that of the column method in full passes over all parents, whichever way the
// batches take, on one thread or with helpers: batches reach only the positions whose terms are not exact
// zeros, and parents without known parents only through their rows.
void TestInbreeding::valuesEqualFullPasses()
{
    QFETCH(int, shape);
    const Pedigree pedigree = shape == 0   ? CohortPedigree(7, 2400, 150, 40, 150, 2)
                              : shape == 1 ? CohortPedigree(8, 2000, 100, 25, 100, 20)
                              : shape == 2 ? RandomPedigree(14, 1500)
                              : shape == 3 ? ManySiresPedigree(6, 1500, 150, 0)
                              : shape == 4 ? HerdThenLinesPedigree(9, 2400, 1200, 30)
                                           : AncestralOrder(CohortPedigree(7, 2400, 150, 40, 150, 2));
    const int n = pedigree.size() - 1;
    const std::vector<double> full = FullPassInbreeding(pedigree);
    const std::vector<double> tabular = TabularInbreeding(pedigree.constData(), n);
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        QVERIFY2(std::fabs(full[size_t(i)] - tabular[size_t(i)]) <= 1e-12, qPrintable(QString::number(i)));
        largest = qMax(largest, full[size_t(i)]);
    }
    QVERIFY(largest > 0.05);
    CWorkProgressPacer pacer(nullptr);
    for (EInbreedingBatchWay way :
         {EInbreedingBatchWay::Cheaper, EInbreedingBatchWay::Walk, EInbreedingBatchWay::Sweep}) {
        for (int helpers : {0, 2}) {
            std::vector<double> F(size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
            SetInbreedingBatchWay(way);
            EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
            ComputeAllInbreeding(pedigree.constData(), n, F.data(), pacer, nullptr, &outcome, nullptr, helpers);
            SetInbreedingBatchWay(EInbreedingBatchWay::Cheaper);
            QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
            for (int i = 1; i <= n; ++i) {
                QVERIFY2(std::memcmp(&F[size_t(i)], &full[size_t(i)], sizeof(double)) == 0,
                         qPrintable(QStringLiteral("way %1, %2 helpers: F(%3) = %4, full passes %5")
                                        .arg(int(way)).arg(helpers).arg(i).arg(F[size_t(i)], 0, 'g', 17)
                                        .arg(full[size_t(i)], 0, 'g', 17)));
            }
        }
    }
}

// Running out of memory while the helper threads are set up (their arrays, the plan of batches, a thread's
// start) ends in fewer helpers or in OutOfMemory, never in an exception out of the computation or in a thread
// left running: the values are then those of a single runner.
void TestInbreeding::helpersSurviveEveryFailedAllocation()
{
    const int n = 1500;
    const Pedigree pedigree = ManySiresPedigree(1, n, 150, 0);
    std::vector<double> single(size_t(n) + 1);
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(ComputeAllInbreeding(pedigree.constData(), n, single.data(), pacer, nullptr));
    bool failed = true;
    for (int allocations = 0; failed; ++allocations) {
        std::vector<double> F(size_t(n) + 1);
        EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
        bool thrown = false;
        allocationsBeforeFailure = allocations;
        try {
            ComputeAllInbreeding(pedigree.constData(), n, F.data(), pacer, nullptr, &outcome, nullptr, 2);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        failed = allocationsBeforeFailure == -1;
        allocationsBeforeFailure = -1;
        QVERIFY2(!thrown, qPrintable(QStringLiteral("allocation %1").arg(allocations)));
        QVERIFY2(outcome == EInbreedingOutcome::Done || outcome == EInbreedingOutcome::OutOfMemory,
                 qPrintable(QStringLiteral("allocation %1: outcome %2").arg(allocations).arg(int(outcome))));
        if (outcome == EInbreedingOutcome::Done)
            QVERIFY2(std::memcmp(F.data(), single.data(), F.size() * sizeof(double)) == 0,
                     qPrintable(QStringLiteral("allocation %1").arg(allocations)));
    }
}

// An abandon at any moment of a run with helpers ends it, all threads joined: Stopped, or Done only with every
// value a single runner gives.
void TestInbreeding::helpersStopWhenAbandoned()
{
    const int n = 1500;
    const Pedigree pedigree = ManySiresPedigree(2, n, 150, 0);
    std::vector<double> single(size_t(n) + 1);
    CWorkProgressPacer singlePacer(nullptr);
    QVERIFY(ComputeAllInbreeding(pedigree.constData(), n, single.data(), singlePacer, nullptr));
    int stopped = 0;
    // From the start (-100), then at moments a busy machine may or may not reach before the run ends.
    for (int delayUs = -100; delayUs <= 4000; delayUs += 100) {
        std::atomic<bool> abandon{delayUs < 0};
        CWorkProgressPacer pacer(nullptr, &abandon);
        std::vector<double> F(size_t(n) + 1);
        EInbreedingOutcome outcome = EInbreedingOutcome::OutOfMemory;
        std::thread abandoning([&abandon, delayUs] {
            std::this_thread::sleep_for(std::chrono::microseconds(qMax(delayUs, 0)));
            abandon = true;
        });
        ComputeAllInbreeding(pedigree.constData(), n, F.data(), pacer, nullptr, &outcome, nullptr, 3);
        abandoning.join();
        QVERIFY2(outcome == EInbreedingOutcome::Done || outcome == EInbreedingOutcome::Stopped,
                 qPrintable(QString::number(int(outcome))));
        if (outcome == EInbreedingOutcome::Done)
            QVERIFY(std::memcmp(F.data(), single.data(), F.size() * sizeof(double)) == 0);
        stopped += outcome == EInbreedingOutcome::Stopped;
        if (delayUs < 0)
            QCOMPARE(int(outcome), int(EInbreedingOutcome::Stopped));
    }
    QVERIFY(stopped > 0);
}

// Short of memory when a new pedigree's inbreeding would start ahead, nothing is left for the configuration
// pass to take (it computes the inbreeding itself): no exception, and never values other than a full run's.
void TestInbreeding::aheadWorkerSurvivesFailedAllocation()
{
    CRecordSet set;
    QVERIFY2(BuildTestPedigree(set, RandomTestPedigree(7, 400)).isEmpty(), "test pedigree");
    const int n = set.IndividualCount();
    std::vector<CParentsEntry> parents(size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        parents[size_t(i)] = CParentsEntry{set.IndividualRecord(i)->SireNumber(), set.IndividualRecord(i)->DamNumber()};
    std::vector<double> expected(size_t(n) + 1);
    QVERIFY(ComputeAllInbreeding(parents.data(), n, expected.data(), nullptr, nullptr, nullptr, nullptr));
    for (int allocations = 0; allocations < 3; ++allocations) {
        set.InbreedingAhead() = CInbreedingAhead();
        bool thrown = false;
        allocationsBeforeFailure = allocations;
        try {
            CInbreedingAheadWorker worker(set);
            allocationsBeforeFailure = -1;
            QVERIFY(worker.Finish(set, nullptr, [](qint32 i) { return qint64(i); }));
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        allocationsBeforeFailure = -1;
        QVERIFY2(!thrown, qPrintable(QString("allocation %1").arg(allocations)));
        const CInbreedingAhead& ahead = set.InbreedingAhead();
        if (ahead.F.isEmpty())
            continue;
        QCOMPARE(ahead.F.size(), n + 1);
        for (int i = 1; i <= n; ++i)
            QVERIFY2(std::memcmp(&ahead.F.at(i), &expected[size_t(i)], sizeof(double)) == 0, qPrintable(QString::number(i)));
    }
}

void TestInbreeding::aheadWorkerWithinTheWorkerThreadLimit_data()
{
    QTest::addColumn<int>("setting");
    QTest::newRow("2") << 2;
    QTest::newRow("Auto") << 0;
}

// A new pedigree's inbreeding worked out ahead runs on as many threads as the "#Worker threads" preference allows,
// its own thread included: the machine's cores on Auto.
void TestInbreeding::aheadWorkerWithinTheWorkerThreadLimit()
{
    QFETCH(int, setting);
    const int cores = QThread::idealThreadCount();
    if (setting > cores)
        QSKIP("The machine has fewer cores than the setting");
    CRecordSet set;
    QVERIFY2(BuildTestPedigree(set, RandomTestPedigree(7, 400)).isEmpty(), "test pedigree");
    CmnSetWorkerThreadLimit(setting);
    CmnSetThreadStartFailureForTest(-1);
    bool finished = false;
    {
        CInbreedingAheadWorker worker(set);
        finished = worker.Finish(set, nullptr, [](qint32 i) { return qint64(i); });
    }
    const int starts = CmnThreadStartsForTest();
    CmnSetWorkerThreadLimit(0);
    QVERIFY(finished);
    QCOMPARE(set.InbreedingAhead().F.size(), set.IndividualCount() + 1);
    QCOMPARE(starts, setting > 0 ? setting : cores);
}

void TestInbreeding::failures_data()
{
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<int>("bufferBytes"); // -1: from the heap
    QTest::addColumn<bool>("abandon");
    QTest::addColumn<int>("outcome");

    using P = QPair<int, int>;
    const QVector<P> sound{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}};
    QTest::newRow("parent after offspring") << QVector<P>{{0, 0}, {3, 1}, {0, 0}} << -1 << false
                                            << int(EInbreedingOutcome::ParentsOutOfOrder);
    QTest::newRow("own parent") << QVector<P>{{0, 0}, {2, 0}} << -1 << false
                                << int(EInbreedingOutcome::ParentsOutOfOrder);
    QTest::newRow("negative parent") << QVector<P>{{0, 0}, {0, -1}} << -1 << false
                                     << int(EInbreedingOutcome::ParentsOutOfOrder);
    QTest::newRow("work buffer too small") << sound << 64 << false << int(EInbreedingOutcome::OutOfMemory);
    QTest::newRow("no work buffer") << sound << 0 << false << int(EInbreedingOutcome::OutOfMemory);
    QTest::newRow("abandoned") << sound << -1 << true << int(EInbreedingOutcome::Stopped);
}

void TestInbreeding::failures()
{
    QFETCH(Pairs, pairs);
    QFETCH(int, bufferBytes);
    QFETCH(bool, abandon);
    QFETCH(int, outcome);
    std::vector<char> buffer(size_t(qMax(bufferBytes, 0)));
    WorkBufferArena arena(bufferBytes > 0 ? buffer.data() : nullptr, buffer.size());
    const std::atomic<bool> abandonFlag{abandon};
    std::vector<double> F;
    EInbreedingOutcome result = EInbreedingOutcome::Done;
    QVERIFY(!Compute(MakePedigree(pairs), F, bufferBytes >= 0 ? &arena : nullptr, &result, &abandonFlag));
    QCOMPARE(int(result), outcome);
    QCOMPARE(arena.OutOfMemory(), outcome == int(EInbreedingOutcome::OutOfMemory));
}

// The pedigree walks give the computation 128 bytes per record (and 16 records more) of arena: enough where
// every record but the last two is a parent, sires of one offspring each, with every value exact.
void TestInbreeding::arenaOfPedigreeWalksSuffices()
{
    const int n = 600;
    Pedigree pedigree(1);
    for (int i = 1; i <= n; ++i)
        pedigree.append(i <= 2 ? CParentsEntry{0, 0} : CParentsEntry{i - 1, i - 2});
    const std::vector<double> tabular = TabularInbreeding(pedigree.constData(), n);
    std::vector<quint64> space(16 * (size_t(n) + 1 + 16));
    WorkBufferArena arena(space.data(), space.size() * sizeof(quint64));
    std::vector<double> F;
    EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
    QVERIFY(Compute(pedigree, F, &arena, &outcome));
    QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
    for (int i = 1; i <= n; ++i)
        QVERIFY2(std::fabs(F[size_t(i)] - tabular[size_t(i)]) <= 1e-12, qPrintable(QString::number(i)));
    QVERIFY(F[size_t(n)] > 0.5);
}

void TestInbreeding::arenaReservations()
{
    alignas(8) char buffer[64];
    quint64 peakReport = 0;
    WorkBufferArena arena(buffer, sizeof buffer, &peakReport);
    QCOMPARE(arena.Reserve(4, 4), static_cast<void*>(buffer));
    // Alignment 8 at a position ending in 4 skips 4 bytes.
    QCOMPARE(arena.Reserve(8, 8), static_cast<void*>(buffer + 8));
    const WorkBufferArena::Position saved = arena.Save();
    // Exactly up to the end fits; one byte more does not, and a huge size must not wrap the pointer.
    QCOMPARE(arena.Reserve(4, 48), static_cast<void*>(buffer + 16));
    arena.Restore(saved);
    QVERIFY(!arena.OutOfMemory());
    QCOMPARE(arena.Reserve(~quint64(0) - 2, 4), nullptr); // not a power of two
    QVERIFY(arena.OutOfMemory());
    WorkBufferArena second(buffer, sizeof buffer);
    QCOMPARE(second.Reserve(4, 65), nullptr);
    QVERIFY(second.OutOfMemory());
    WorkBufferArena third(buffer, sizeof buffer);
    QCOMPARE(third.Reserve(4, ~quint64(0) - 8), nullptr);
    QVERIFY(third.OutOfMemory());
    QCOMPARE(third.ReserveArray<double>(~quint64(0) / 4), nullptr);

    arena.ReportPeak();
    QCOMPARE(peakReport, quint64(64)); // the restore gave the bytes back but the peak stays
    QCOMPARE(arena.UsedBytes(), quint64(16));

    WorkBufferArena pairs(buffer, sizeof buffer);
    qint32 count = 0;
    std::memset(buffer, 0x55, sizeof buffer);
    quint32* array = static_cast<quint32*>(pairs.ReservePairArray(3, &count));
    QVERIFY(array);
    QCOMPARE(count, 3);
    QCOMPARE(array[0], 0u);
    QCOMPARE(array[1], 0u);
    QCOMPARE(pairs.UsedBytes(), quint64(32));
    QCOMPARE(pairs.ReservePairArray(0, &count), nullptr);
    QCOMPARE(pairs.ReservePairArrayFor(1, 65536, 32768, &count), nullptr);
    QCOMPARE(count, -1);
    QVERIFY(!pairs.OutOfMemory());
    QCOMPARE(pairs.ReservePairArray(4, &count), nullptr);
    QVERIFY(pairs.OutOfMemory());
}

void TestInbreeding::pairArrayCounts()
{
    QCOMPARE(PairArrayCount(1, 65536, 32768), -1);
    QCOMPARE(PairArrayCount(0, 65536, 32767), 2147418112);
    QCOMPARE(PairArrayCount(65535, 65536, 32767), 2147483647);
    QCOMPARE(PairArrayCount(7), 7);
}

void TestInbreeding::powersAndGenerationCounts()
{
    QCOMPARE(PowerOfTwo(3), 8.0);
    QCOMPARE(PowerOfHalf(3), 0.125);
    QCOMPARE(PowerOfTwo(-1), 0.0);
    QCOMPARE(PowerOfHalf(-1), 0.0);
    QCOMPARE(PowerOfHalf(1100), 0.0);
    QVERIFY(std::isinf(PowerOfTwo(1100)));
    QCOMPARE(PowerOfTwo(62), 4611686018427387904.0);
    QCOMPARE(PowerOfHalf(1074), std::numeric_limits<double>::denorm_min());

    AncestorGenerationCounts counts;
    counts.Add(5, false);
    QCOMPARE(counts.firstGeneration, 5);
    QCOMPARE(counts.lastGeneration, 5);
    QCOMPARE(counts.counts.size(), 13);
    counts.Add(2, true);
    counts.Add(2, true);
    QCOMPARE(counts.firstGeneration, 2);
    QCOMPARE(counts.lastGeneration, 5);
    QCOMPARE(counts.counts[2], qMakePair(qint64(0), qint64(2)));
    QCOMPARE(counts.counts[5], qMakePair(qint64(1), qint64(0)));
}

void TestInbreeding::pacerSeesFlagsAtOnce_data()
{
    QTest::addColumn<bool>("abandon");
    QTest::newRow("stop") << false;
    QTest::newRow("abandon") << true;
}

// A work thread's loop ends at its next poll once a flag is set, not at the next showing of its progress tens of
// milliseconds later: stopping the threads waits for no such stretch.
void TestInbreeding::pacerSeesFlagsAtOnce()
{
    QFETCH(bool, abandon);
    std::atomic<bool> abandonFlag{false};
    std::atomic<bool> stopFlag{false};
    CWorkProgressPacer pacer(nullptr, &abandonFlag, &stopFlag);
    QVERIFY(pacer.Poll(1));
    (abandon ? abandonFlag : stopFlag) = true;
    QVERIFY(!pacer.Poll(2));
    QVERIFY(pacer.Stopped());
}

QTEST_GUILESS_MAIN(TestInbreeding)
#include "tst_inbreeding.moc"
