#include "CmnHeaderView.h"

#include <QHelpEvent>
#include <QToolTip>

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

bool CCmnHeaderView::IsSectionTextElided(int logicalIndex) const
{
    if (textElideMode() == Qt::ElideNone || !model() || logicalIndex < 0 || logicalIndex >= count())
        return false;
    // The style's measure of the label with its margins, as the header sizes a section to its contents.
    const QSize needed = sectionSizeFromContents(logicalIndex);
    return (orientation() == Qt::Horizontal ? needed.width() : needed.height()) > sectionSize(logicalIndex);
}

bool CCmnHeaderView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && model()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = logicalIndexAt(help->pos());
        if (section >= 0 && model()->headerData(section, orientation(), Qt::ToolTipRole).toString().isEmpty()
            && IsSectionTextElided(section)) {
            QToolTip::showText(help->globalPos(), model()->headerData(section, orientation()).toString(), viewport());
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}
