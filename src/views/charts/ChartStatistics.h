#pragma once

#include <QVector>

// Pearson's r and Spearman's rank coefficient rs of paired samples; each is valid only with at least three
// samples and a spread in both coordinates.
struct ChartCorrelation
{
    bool rValid = false;
    double r = 0.0;
    bool rsValid = false;
    double rs = 0.0;
};

// r from sums of deviations from the means, so that values far from zero with a small spread (dates near the
// year 2000) keep their precision; rs as r of the ranks, ties sharing their average rank.
ChartCorrelation CorrelateChartSamples(const QVector<double>& x, const QVector<double>& y);

// The rank (1 for the smallest) of each value in its place; a run of sorted values each within 1e-12 of the
// run's first is a tie whose members share the average of their ranks.
QVector<double> AverageRanks(const QVector<double>& values);

// The bars of a frequency chart: consecutive intervals [first + i step, first + (i + 1) step) with their counts,
// the empty bars at both ends dropped.
struct ChartFrequencyBars
{
    double scaleMin = 0.0;
    double scaleMax = 0.0;
    double first = 0.0;
    double step = 0.0;
    QVector<int> counts;
    int largest = 0;
};

// The bars of finite values over a scale of at most maxBars steps (QwtLinearScaleEngine::autoScale); a value
// on a boundary counts in the bar that starts there. No bars without values.
ChartFrequencyBars BinChartSamples(const QVector<double>& values, int maxBars);
