#include "CmnProxyStyleEx.h"

#include "CmnHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

int CCmnProxyStyleEx::ArrowExcess(const QStyleOptionHeader& header, const QWidget* widget) const
{
    const auto* view = qobject_cast<const CCmnHeaderView*>(widget);
    if (header.sortIndicator == QStyleOptionHeader::None || header.orientation != Qt::Horizontal
        || (view && view->VerticalText()))
        return 0;
    // Qt measures a section with room for an arrow as wide as the section's own heading is tall, but the base
    // style paints the arrow from the section's height, which headings of more lines beside it make taller: a
    // heading of one line was then cut short.
    QStyleOptionHeader measured(header);
    measured.rect.setHeight(QProxyStyle::sizeFromContents(CT_HeaderSection, &header, QSize(), widget).height());
    if (measured.rect.height() >= header.rect.height())
        return 0;
    return QProxyStyle::subElementRect(SE_HeaderArrow, &header, widget).width()
           - QProxyStyle::subElementRect(SE_HeaderArrow, &measured, widget).width();
}

QRect CCmnProxyStyleEx::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if ((element != SE_HeaderLabel && element != SE_HeaderArrow) || !header)
        return rect;
    const int excess = ArrowExcess(*header, widget);
    if (excess <= 0)
        return rect;
    // The arrow keeps its height and the side it is on; the label grows towards it.
    const bool leftToRight = header->direction != Qt::RightToLeft;
    if ((element == SE_HeaderLabel) == leftToRight)
        rect.setRight(rect.right() + (leftToRight ? excess : -excess));
    else
        rect.setLeft(rect.left() + (leftToRight ? excess : -excess));
    return rect;
}

void CCmnProxyStyleEx::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element == CE_Header && header && ArrowExcess(*header, widget) > 0) {
        // The base style lays out the label and the arrow with its own rectangles, not with this style's.
        painter->save();
        painter->setClipRect(header->rect, Qt::IntersectClip);
        proxy()->drawControl(CE_HeaderSection, header, painter, widget);
        QStyleOptionHeader part(*header);
        part.rect = proxy()->subElementRect(SE_HeaderLabel, header, widget);
        if (part.rect.isValid())
            proxy()->drawControl(CE_HeaderLabel, &part, painter, widget);
        part.rect = proxy()->subElementRect(SE_HeaderArrow, header, widget);
        proxy()->drawPrimitive(PE_IndicatorHeaderArrow, &part, painter, widget);
        painter->restore();
        return;
    }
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
