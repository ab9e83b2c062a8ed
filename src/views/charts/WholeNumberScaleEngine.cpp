#include "WholeNumberScaleEngine.h"

#include <qwt_scale_div.h>

#include <algorithm>
#include <cmath>

QwtScaleDiv CWholeNumberScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                                 double stepSize) const
{
    if (stepSize == 0.0)
        stepSize = divideInterval(std::fabs(x2 - x1), std::max(maxMajorSteps, 1));
    // A round step of 1 or more is a whole number; below 1 it becomes 1.
    stepSize = std::max(1.0, std::ceil(std::fabs(stepSize)));
    // The minor ticks divide a step into whole numbers too: a step of 1 has none, one of 2 one.
    maxMinorSteps = std::min(maxMinorSteps, int(std::min(stepSize, 1000.0)));
    return QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
}
