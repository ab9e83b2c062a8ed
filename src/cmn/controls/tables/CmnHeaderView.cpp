#include "CmnHeaderView.h"

void CCmnHeaderView::SetVerticalText(bool on)
{
    if (verticalText == on)
        return;
    verticalText = on;
    // The style's section sizes change: drop the cached ones and let the view lay its headers out again.
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    updateGeometry();
    emit geometriesChanged();
    viewport()->update();
}

void CCmnHeaderView::SetRightAlignment(bool on)
{
    if (rightAlignment == on)
        return;
    rightAlignment = on;
    viewport()->update();
}
