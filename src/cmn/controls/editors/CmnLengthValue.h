#pragma once

// A length as the user entered it: the measurement unit (0 inches, 1 centimetres, 2 millimetres) and
// the value in that unit.
struct CmnLengthValue
{
    unsigned unit = 0;
    double value = 0.0;
};

// The length (in inches) scaled by the value: a length of 2.54 with a value of 2 in centimetres gives 2.
double CmnScaleMetricLength(const CmnLengthValue& length, double inches);
