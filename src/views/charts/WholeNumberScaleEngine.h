#pragma once

#include <qwt_scale_engine.h>

// A linear scale whose ticks stand on whole numbers only, for counts and other integer values: a scale of
// 0 .. 3 is divided 0, 1, 2, 3 where the plain engine gives 0, 0.5, 1, ... and reads "0.5" and "2.5".
class CWholeNumberScaleEngine : public QwtLinearScaleEngine
{
public:
    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;
};
