/*
 * Divides by the unit's factor per inch, then multiplies by the value.
 */
#include "CmnLengthValue.h"

double CmnScaleMetricLength(const CmnLengthValue& length, double inches)
{
    if (length.unit == 1)
        inches /= 2.54;
    else if (length.unit == 2)
        inches /= 25.4;
    return inches * length.value;
}
