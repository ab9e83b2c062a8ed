#pragma once

#include <qwt_scale_draw.h>

// Axis labels as plain integers, the value rounded half up and cut toward zero (1999.5 is "2000", -1.7 "-1"),
// without digit grouping: years on a date axis.
class CPlainIntScaleDraw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override;
};
