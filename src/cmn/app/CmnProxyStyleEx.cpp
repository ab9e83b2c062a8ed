#include "CmnProxyStyleEx.h"

#include "CmnHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

void CCmnProxyStyleEx::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || !header || !qobject_cast<const CCmnHeaderView*>(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    if (header->state & State_On) {
        QFont font = painter->font();
        font.setBold(true);
        painter->setFont(font);
    }
    QStyleOptionHeader label(*header);
    label.textAlignment = (label.textAlignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    QProxyStyle::drawControl(element, &label, painter, widget);
    painter->restore();
}
