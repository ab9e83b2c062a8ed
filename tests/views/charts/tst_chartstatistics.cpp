#include "ChartStatistics.h"

#include <qwt_text.h>

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Pearson's r computed the textbook way in long double, for samples small enough to keep its precision.
double ReferencePearson(const QVector<double>& x, const QVector<double>& y)
{
    long double mx = 0, my = 0;
    for (int i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= x.size();
    my /= y.size();
    long double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return double(sxy / std::sqrt(sxx * syy));
}

} // namespace

class TestChartStatistics : public QObject
{
    Q_OBJECT

private slots:
    void ranksShareTies();
    void correlation_data();
    void correlation();
    void farFromZeroKeepsItsPrecision();
    void bins_data();
    void bins();
    void moreBarsAreNarrower();
};

void TestChartStatistics::ranksShareTies()
{
    QCOMPARE(AverageRanks({1, 2, 2, 3}), (QVector<double>{1, 2.5, 2.5, 4}));
    QCOMPARE(AverageRanks({3, 1, 2}), (QVector<double>{3, 1, 2}));
    QCOMPARE(AverageRanks({5, 5, 5}), (QVector<double>{2, 2, 2}));
    QCOMPARE(AverageRanks({}), QVector<double>());
}

void TestChartStatistics::correlation_data()
{
    QTest::addColumn<QVector<double>>("x");
    QTest::addColumn<QVector<double>>("y");
    QTest::addColumn<bool>("rValid");
    QTest::addColumn<double>("r");
    QTest::addColumn<bool>("rsValid");
    QTest::addColumn<double>("rs");
    // Worked by hand: ranks of x 1, 2.5, 2.5, 4 against 1, 2, 3, 4; both r equal 0.9486833 (= 3 / sqrt(10)).
    QTest::newRow("ties") << QVector<double>{1, 2, 2, 3} << QVector<double>{1, 2, 3, 4} << true
                          << 3 / std::sqrt(10.0) << true << 3 / std::sqrt(10.0);
    QTest::newRow("all x equal") << QVector<double>{2, 2, 2, 2} << QVector<double>{1, 2, 3, 4} << false << 0.0
                                 << false << 0.0;
    // Monotonic but not linear: rs is exactly 1, r is not.
    QTest::newRow("monotonic") << QVector<double>{1, 2, 3, 4, 5} << QVector<double>{1, 4, 9, 16, 100} << true
                               << ReferencePearson({1, 2, 3, 4, 5}, {1, 4, 9, 16, 100}) << true << 1.0;
    QTest::newRow("falling") << QVector<double>{1, 2, 3} << QVector<double>{3, 2, 1} << true << -1.0 << true
                             << -1.0;
    QTest::newRow("two samples") << QVector<double>{1, 2} << QVector<double>{1, 2} << false << 0.0 << false << 0.0;
    QTest::newRow("spread of 1e-4") << QVector<double>{1e-4, 2e-4, 3e-4, 4e-4} << QVector<double>{1, 3, 2, 4}
                                    << true << 0.8 << true << 0.8;
}

void TestChartStatistics::correlation()
{
    QFETCH(QVector<double>, x);
    QFETCH(QVector<double>, y);
    QFETCH(bool, rValid);
    QFETCH(double, r);
    QFETCH(bool, rsValid);
    QFETCH(double, rs);
    const ChartCorrelation c = CorrelateChartSamples(x, y);
    QCOMPARE(c.rValid, rValid);
    QCOMPARE(c.rsValid, rsValid);
    if (rValid)
        QVERIFY2(std::fabs(c.r - r) < 1e-9, qPrintable(QString::number(c.r, 'g', 17)));
    if (rsValid)
        QVERIFY2(std::fabs(c.rs - rs) < 1e-9, qPrintable(QString::number(c.rs, 'g', 17)));
}

void TestChartStatistics::farFromZeroKeepsItsPrecision()
{
    // Fractional years near 2000 a few days apart: raw sums of squares lose every digit of the spread.
    QVector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x.append(2000.0 + i * 1e-3);
        y.append((i % 7) * 0.5 + i * 1e-3);
    }
    const ChartCorrelation c = CorrelateChartSamples(x, y);
    QVERIFY(c.rValid);
    QVERIFY2(std::fabs(c.r - ReferencePearson(x, y)) < 1e-9, qPrintable(QString::number(c.r, 'g', 17)));
}

void TestChartStatistics::bins_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<int>("maxBars");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<QVector<int>>("counts");
    // A scale of 0 to 10 in steps of 2: 2 on the boundary counts in the bar [2, 4).
    QTest::newRow("boundary") << QVector<double>{0, 1, 2, 3.9, 10} << 5 << 0.0 << 2.0
                              << QVector<int>{2, 2, 0, 0, 0, 1};
    // A scale of 4 to 10 in steps of 2 has bars up to [12, 14): the empty bars after [8, 10) are dropped.
    QTest::newRow("empty ends") << QVector<double>{4.5, 8.5, 5, 0.5 + 4, 9.99} << 5 << 4.0 << 2.0
                                << QVector<int>{3, 0, 2};
    // One value makes a scale of 0.4 to 1.6 in steps of 0.2, where (1 - 0.4) / 0.2 falls just short of 3:
    // the value still goes to the bar [1.0, 1.2) that holds it.
    QTest::newRow("not a number skipped") << QVector<double>{NaN, 1, std::numeric_limits<double>::infinity(), 1}
                                          << 5 << 1.0 << 0.2 << QVector<int>{2};
    QTest::newRow("nothing") << QVector<double>{NaN} << 5 << 0.0 << 0.0 << QVector<int>{};
}

void TestChartStatistics::bins()
{
    QFETCH(QVector<double>, values);
    QFETCH(int, maxBars);
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(QVector<int>, counts);
    const ChartFrequencyBars bars = BinChartSamples(values, maxBars);
    QCOMPARE(bars.counts, counts);
    if (counts.isEmpty())
        return;
    QCOMPARE(bars.first, first);
    QCOMPARE(bars.step, step);
    int total = 0;
    for (double v : values)
        total += std::isfinite(v) ? 1 : 0;
    QCOMPARE(std::accumulate(bars.counts.cbegin(), bars.counts.cend(), 0), total);
    QCOMPARE(bars.largest, *std::max_element(counts.cbegin(), counts.cend()));
}

void TestChartStatistics::moreBarsAreNarrower()
{
    QVector<double> values;
    for (int i = 0; i < 1000; ++i)
        values.append(std::sin(i) * 50 + 50);
    const ChartFrequencyBars few = BinChartSamples(values, 5);
    const ChartFrequencyBars many = BinChartSamples(values, 100);
    QVERIFY(few.counts.size() <= 7);
    QVERIFY2(many.counts.size() > few.counts.size() * 5, qPrintable(QString::number(many.counts.size())));
    QVERIFY(many.step < few.step);
}

QTEST_MAIN(TestChartStatistics)
#include "tst_chartstatistics.moc"
