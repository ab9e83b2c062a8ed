#include "ChartStatistics.h"

#include <qwt_scale_engine.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Pearson's r; invalid when a coordinate does not vary.
bool Pearson(const QVector<double>& x, const QVector<double>& y, double* r)
{
    const int n = x.size();
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    if (!(sxx > 0.0) || !(syy > 0.0))
        return false;
    *r = qBound(-1.0, sxy / std::sqrt(sxx * syy), 1.0);
    return true;
}

// Bars beyond this many mean a scale the engine could not make; the chart then shows none.
constexpr double MaxBarCount = 10000;

} // namespace

QVector<double> AverageRanks(const QVector<double>& values)
{
    const int n = values.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&values](int a, int b) { return values[a] < values[b]; });
    QVector<double> ranks(n);
    for (int p = 0; p < n;) {
        int k = 1;
        while (p + k < n && std::fabs(values[order[p + k]] - values[order[p]]) <= 1e-12)
            ++k;
        const double rank = (p + 1) + (k - 1) * 0.5;
        for (int j = p; j < p + k; ++j)
            ranks[order[j]] = rank;
        p += k;
    }
    return ranks;
}

ChartCorrelation CorrelateChartSamples(const QVector<double>& x, const QVector<double>& y)
{
    ChartCorrelation c;
    if (x.size() < 3 || x.size() != y.size())
        return c;
    c.rValid = Pearson(x, y, &c.r);
    c.rsValid = Pearson(AverageRanks(x), AverageRanks(y), &c.rs);
    return c;
}

ChartFrequencyBars BinChartSamples(const QVector<double>& values, int maxBars)
{
    ChartFrequencyBars bars;
    double low = 0.0, high = 0.0;
    bool any = false;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    if (!any)
        return bars;
    double x1 = low, x2 = high, step = 0.0;
    QwtLinearScaleEngine().autoScale(std::max(maxBars, 1), x1, x2, step);
    // A scale of one value may come back without a step: one bar of unit width then holds every value.
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(x1) || !std::isfinite(x2)) {
        x1 = low;
        x2 = low + 1.0;
        step = 1.0;
    }
    const double wanted = std::trunc((x2 - x1) / step + 1.0) + 1.0;
    if (!(wanted >= 1.0) || wanted > MaxBarCount)
        return bars;
    const int count = int(wanted);
    QVector<int> counts(count, 0);
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        // The quotient may fall just short of a boundary (0.6 / 0.2 is 2.9999...): the bar is the one whose
        // interval, as drawn, holds the value.
        double bar = std::trunc((v - x1) / step);
        if (x1 + (bar + 1) * step <= v)
            ++bar;
        else if (bar > 0 && x1 + bar * step > v)
            --bar;
        if (bar >= 0.0 && bar < count)
            ++counts[int(bar)];
    }
    int first = 0, last = count - 1;
    while (first <= last && counts[first] == 0)
        ++first;
    while (last >= first && counts[last] == 0)
        --last;
    if (first > last)
        return bars;
    bars.scaleMin = x1;
    bars.scaleMax = x2;
    bars.step = step;
    bars.first = x1 + first * step;
    bars.counts = counts.mid(first, last - first + 1);
    bars.largest = *std::max_element(bars.counts.cbegin(), bars.counts.cend());
    return bars;
}
