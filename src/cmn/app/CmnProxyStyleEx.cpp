#include "CmnProxyStyleEx.h"

#include "CmnHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

void CCmnProxyStyleEx::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    const auto* view = qobject_cast<const CCmnHeaderView*>(widget);
    if (element != CE_HeaderLabel || !header || !view) {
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
    label.textAlignment = (label.textAlignment & ~Qt::AlignHorizontal_Mask)
        | (view->RightAlignment() ? Qt::AlignRight : Qt::AlignLeft);
    if (view->VerticalText()) {
        // Turned clockwise, the section's height becomes the label's width: the text reads downwards.
        const QRect section = header->rect;
        painter->translate(section.topLeft());
        painter->rotate(90);
        label.rect = QRect(0, -section.width(), section.height(), section.width());
    }
    QProxyStyle::drawControl(element, &label, painter, widget);
    painter->restore();
}

QSize CCmnProxyStyleEx::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                         const QWidget* widget) const
{
    const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* view = qobject_cast<const CCmnHeaderView*>(widget);
    return type == CT_HeaderSection && view && view->VerticalText() ? base.transposed() : base;
}
