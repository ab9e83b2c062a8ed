#pragma once

#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

#include <QRect>
#include <QVector>

// The date axis of the date plot, in fractional years (CCmnDate::FractionalYearOfFirstDay) of one calendar, over
// periods of a date grouping (ECmnDateGrouping) whose points stand in the middle of their periods.

// Ticks in the middles of periods, so that a point stands on the tick of its own period or between the ticks of
// the periods around it: on the plotted points themselves when there are few enough to label each, else on the
// periods that begin each round step (a month, a quarter, half a year, a year, 2, 5, 10 years and so on).
class CDateAxisScaleEngine : public QwtLinearScaleEngine
{
public:
    CDateAxisScaleEngine(int grouping, int calendar, const QVector<double>& points);

    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;

private:
    // The middles of the periods between low and high that begin a step of so many months, counted from the
    // start of a year (steps of whole years from the calendar's year 0).
    QList<double> PeriodTicks(double low, double high, int stepMonths) const;

    int grouping;
    int calendar;
    QVector<double> points;
};

// Labels a tick with the name of the period it stands in ("2001", "Feb 2001", "1990-9"), as the statistics
// periods are named. A label that would run into the one before it is left out.
class CDateAxisScaleDraw : public QwtScaleDraw
{
public:
    CDateAxisScaleDraw(int grouping, int calendar);

    QwtText label(double value) const override;
    void draw(QPainter* painter, const QPalette& palette) const override;

protected:
    void drawLabel(QPainter* painter, double value) const override;

private:
    int grouping;
    int calendar;
    // The last label drawn in the current draw.
    mutable QRect lastLabel;
};
