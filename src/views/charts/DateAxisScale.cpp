#include "DateAxisScale.h"

#include "CmnCalendars.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <QPainter>

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Round steps in months; a grouping takes those that are whole numbers of its periods.
constexpr int StepsInMonths[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400, 6000, 12000, 24000, 60000};
// Ticks closer than this (in years, a few seconds) are one.
constexpr double Slack = 1e-7;
// Labels whose boxes come this close along the axis (in pixels, edge to edge) touch.
constexpr int LabelGap = 2;
// Beyond any sensible number of ticks, for ranges far past the calendars' years.
constexpr int MostPeriods = 1000;

int GroupingMonths(int grouping)
{
    switch (grouping) {
    case eCmnDateGroupingCentury: return 1200;
    case eCmnDateGroupingDecade: return 120;
    case eCmnDateGroupingHalfDecade: return 60;
    case eCmnDateGroupingQuarter: return 3;
    case eCmnDateGroupingMonth: return 1;
    default: return 12;
    }
}

// The middle of the period that begins at start, as the statistics records place theirs; NaN past the calendar.
double PeriodMiddle(const CCmnDate& start, int grouping)
{
    const CCmnDate next = CCmnDate::NextGroupStart(start, grouping);
    if (!start.IsValid() || !next.IsValid())
        return std::nan("");
    return (start.FractionalYearOfFirstDay() + next.FractionalYearOfFirstDay()) / 2;
}

} // namespace

CDateAxisScaleEngine::CDateAxisScaleEngine(int grouping, int calendar, const QVector<double>& points)
    : grouping(grouping), calendar(calendar), points(points)
{
    std::sort(this->points.begin(), this->points.end());
}

QwtScaleDiv CDateAxisScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                              double) const
{
    const double low = std::min(x1, x2) - Slack;
    const double high = std::max(x1, x2) + Slack;
    if (!std::isfinite(low) || !std::isfinite(high))
        return QwtScaleDiv(x1, x2);
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    QList<double>& major = ticks[QwtScaleDiv::MajorTick];
    for (double point : points) {
        if (point >= low && point <= high && (major.isEmpty() || point - major.constLast() > Slack))
            major.append(point);
    }
    maxMajorSteps = std::max(maxMajorSteps, 1);
    if (major.isEmpty() || major.size() > maxMajorSteps + 1) {
        const int periodMonths = GroupingMonths(grouping);
        const double months = std::fabs(x2 - x1) * 12;
        int step = 0, minorStep = 0;
        for (int candidate : StepsInMonths) {
            if (candidate % periodMonths != 0)
                continue;
            if (step && candidate > step)
                break;
            if (months / candidate <= maxMajorSteps)
                step = candidate;
            else
                minorStep = candidate;
        }
        if (!step)
            step = StepsInMonths[std::size(StepsInMonths) - 1];
        major = PeriodTicks(low, high, step);
        // Minor ticks on the periods of the next smaller step that divides this one, between the labelled ones.
        while (minorStep && step % minorStep != 0) {
            const int* smaller = std::find(std::begin(StepsInMonths), std::end(StepsInMonths), minorStep);
            minorStep = smaller == std::begin(StepsInMonths) ? 0 : *(smaller - 1);
            if (minorStep % periodMonths != 0)
                minorStep = 0;
        }
        if (minorStep && maxMinorSteps > 0) {
            for (double tick : PeriodTicks(low, high, minorStep)) {
                const bool onMajor = std::any_of(major.cbegin(), major.cend(),
                                                 [tick](double m) { return std::fabs(m - tick) <= Slack; });
                if (!onMajor)
                    ticks[QwtScaleDiv::MinorTick].append(tick);
            }
        }
    }
    return QwtScaleDiv(x1, x2, ticks);
}

QList<double> CDateAxisScaleEngine::PeriodTicks(double low, double high, int stepMonths) const
{
    QList<double> ticks;
    const auto add = [&](const CCmnDate& start) {
        const double middle = PeriodMiddle(CCmnDate::GroupStart(start, grouping), grouping);
        if (middle >= low && middle <= high && (ticks.isEmpty() || middle - ticks.constLast() > Slack))
            ticks.append(middle);
    };
    if (stepMonths % 12 == 0) {
        const int years = stepMonths / 12;
        const double first = std::floor(std::floor(low) / years) * years;
        const bool byMonth = grouping == eCmnDateGroupingQuarter || grouping == eCmnDateGroupingMonth;
        for (int i = 0; i < MostPeriods && first + double(i) * years <= high; ++i) {
            CCmnDate start;
            if (start.Set(calendar, 0, byMonth ? 1 : 0, int(first) + i * years))
                add(start);
        }
        return ticks;
    }
    CCmnDate month = CCmnDate::GroupStart(CCmnDate::DayAtFractionalYear(low, calendar), eCmnDateGroupingMonth);
    for (int i = 0; i < MostPeriods && month.IsValid() && month.FractionalYearOfFirstDay() <= high; ++i) {
        if ((CmnCalendarFields(calendar, month.FirstDay()).month - 1) % stepMonths == 0)
            add(month);
        month = CCmnDate::NextGroupStart(month, eCmnDateGroupingMonth);
    }
    return ticks;
}

CDateAxisScaleDraw::CDateAxisScaleDraw(int grouping, int calendar) : grouping(grouping), calendar(calendar) {}

QwtText CDateAxisScaleDraw::label(double value) const
{
    const CCmnDate day = CCmnDate::DayAtFractionalYear(value, calendar);
    return QwtText(CCmnDate::GroupLabel(CCmnDate::GroupStart(day, grouping), grouping, calendar));
}

void CDateAxisScaleDraw::draw(QPainter* painter, const QPalette& palette) const
{
    lastLabel = QRect();
    QwtScaleDraw::draw(painter, palette);
}

void CDateAxisScaleDraw::drawLabel(QPainter* painter, double value) const
{
    // The labels come from the scale's start on. One is left out only where it would touch the one before it
    // along the axis: asking for a space on every side of that one left out labels that stood well apart.
    const QRect rect = boundingLabelRect(painter->font(), value);
    if (rect.isEmpty())
        return;
    if (!lastLabel.isNull()) {
        const bool horizontal = orientation() == Qt::Horizontal;
        const int apart = horizontal ? std::max(rect.left() - lastLabel.right(), lastLabel.left() - rect.right())
                                     : std::max(rect.top() - lastLabel.bottom(), lastLabel.top() - rect.bottom());
        if (apart <= LabelGap)
            return;
    }
    lastLabel = rect;
    QwtScaleDraw::drawLabel(painter, value);
}
