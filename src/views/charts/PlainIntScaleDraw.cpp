#include "PlainIntScaleDraw.h"

#include <qwt_text.h>

#include <cmath>

QwtText CPlainIntScaleDraw::label(double value) const
{
    const double shifted = std::trunc(value + 0.5);
    // Beyond what an integer holds there is no year to show.
    if (!std::isfinite(shifted) || std::fabs(shifted) > 9e15)
        return QwtText();
    return QwtText(QString::number(qint64(shifted)));
}
