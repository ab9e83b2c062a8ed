#pragma once

#include <cmath>

// A computed value that is not a number or is infinite (a ratio over nothing, an overflow) is unset: tables show it
// blank and give it no colour, charts leave it out, exports write nothing, and orderings put it first.
inline bool IsUnsetResultValue(double value)
{
    return !std::isfinite(value);
}

// The ascending order of computed values with the unset ones first, equal among themselves: a strict weak ordering
// also over NaN, which compares false with everything and would break a plain "<".
inline bool ResultValueLess(double a, double b)
{
    const bool unsetA = IsUnsetResultValue(a);
    const bool unsetB = IsUnsetResultValue(b);
    if (unsetA || unsetB)
        return unsetA && !unsetB;
    return a < b;
}
