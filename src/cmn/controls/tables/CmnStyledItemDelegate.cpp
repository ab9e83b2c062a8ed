/*
 * Turns model values into display text and paints table cells, with the hatching, text colour and
 * marker pixmap that a per-cell highlight map may ask for. Painting goes in layers, each over the
 * one before: style panel, hatch, text with its marker, focus frame. The text step lays out a
 * single line, elides it when it is too wide and reports whether the whole text was visible, and
 * paint passes that answer to the table model. The helpers at the end wrap a layout or a widget in
 * a new container widget.
 */
#include "CmnStyledItemDelegate.h"

#include "CmnControls.h"
#include "CmnHighlight.h"
#include "CmnTableModel.h"
#include "CmnTextUtils.h"
#include "CmnWindowPlacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

const QChar kLineSeparator(QChar::LineSeparator);

// Lays out the text and returns its first line (invalid for an empty text).
QTextLine LayoutFirstLine(QTextLayout& layout, const QTextOption& textOption, qreal lineWidth)
{
    // The returned line refers to the layout's own data, so the layout must outlive it. Laying out
    // again makes an earlier line stale, which is why DrawItemText fetches a new one after
    // eliding.
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    return line;
}

// The width applies to each line separately, and joining with the same separator keeps the number
// of lines.
QString ElideParts(const QString& text, const QFont& font, Qt::TextElideMode mode, int width)
{
    const QFontMetrics metrics(font);
    if (!text.contains(kLineSeparator))
        return metrics.elidedText(text, mode, width);
    QStringList parts = text.split(kLineSeparator);
    for (QString& part : parts)
        part = metrics.elidedText(part, mode, width);
    return parts.join(kLineSeparator);
}

} // namespace

QString CCmnStyledItemDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // As in Qt, a value that is not there is not formatted (no "0.00%" in empty cells).
    if (!value.isValid() || value.isNull())
        return QString();
    // The order of the tests is the precedence: Percent beats MixedFractions, and both convert
    // whatever type they get to a double. GroupedIntegers comes after the floating-point test, so
    // a double still shows its decimals with that flag set. Every other type then goes through
    // toLongLong, so the flag belongs on integer columns.
    if (flags & Percent)
        return CmnFormatPercent(value.toDouble(), percentDecimals);
    if (flags & MixedFractions)
        return CmnFormatMixedFraction(value.toDouble(), true, true, 5e-9);
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return CmnDoubleToString(value.toDouble(), decimals);
    if (flags & GroupedIntegers)
        return CmnFormatInt64Grouped(value.toLongLong());
    return QStyledItemDelegate::displayText(value, locale);
}

QString CCmnStyledItemDelegate::TextForIndex(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The text a painted cell shows, as initStyleOption makes it, without reading the font, colour, alignment,
    // check and decoration roles it reads besides: an export asks this of ten million cells.
    const QVariant value = index.data(Qt::DisplayRole);
    return value.isValid() && !value.isNull() ? displayText(value, option.locale) : QString();
}

void CCmnStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // initStyleOption fills the copy with the index's font, alignment, colours and text. The text
    // comes through displayText, so the number flags apply here too.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QVariantMap highlight = index.data(CCmnHighlight::kHighlightRole).toMap();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    // The clip holds for all layers, including a marker that runs past the cell. The restore at
    // the end drops the clip and the pen before the next cell.
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    QPixmap decoration;
    const QVariant decorationValue = highlight.value(QStringLiteral("DECORATION"));
    if (decorationValue.userType() == QMetaType::QPixmap)
        decoration = decorationValue.value<QPixmap>();

    const auto hatch = highlight.constFind(QStringLiteral("HATCHSTYLE"));
    if (hatch != highlight.constEnd()) {
        // Only the pattern styles: gradient and texture styles need data a map cannot carry.
        const int hatchStyle = hatch->toInt();
        // This accepts 1 (SolidPattern) to 14 (DiagCrossPattern). A value that does not convert to
        // a number reads as 0, which is NoBrush, and draws nothing.
        if (hatchStyle > Qt::NoBrush && hatchStyle <= Qt::DiagCrossPattern) {
            QColor colour = painter->pen().color();
            const QVariant hatchColour = highlight.value(QStringLiteral("HATCHCOLOR"));
            if (hatchColour.userType() == QMetaType::QColor)
                colour = hatchColour.value<QColor>();
            painter->fillRect(opt.rect, QBrush(colour, Qt::BrushStyle(hatchStyle)));
        }
    }

    const bool selected = opt.state & QStyle::State_Selected;
    QPalette::ColorGroup group = QPalette::Disabled;
    if (opt.state & QStyle::State_Enabled)
        group = (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;

    if (!opt.text.isEmpty()) {
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        QColor textColour = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // The highlight colour also replaces the selection's text colour. A value of another type
        // is ignored.
        const QVariant highlightColour = highlight.value(QStringLiteral("TEXTCOLOR"));
        if (highlightColour.userType() == QMetaType::QColor)
            textColour = highlightColour.value<QColor>();
        painter->setPen(textColour);
        const bool inFull = DrawItemText(painter, opt, textRect, decoration);
        // For a model of another class, such as a proxy between view and table, the cast gives
        // null and nothing is recorded. A cell with empty text does not get here, so its bit keeps
        // the earlier value.
        if (const auto* model = qobject_cast<const CCmnTableModel*>(index.model()))
            model->SetShownInFull(index, inFull);
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the base part that both option types share is copied, such as state, direction and
        // palette. The rectangle is replaced next.
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

bool CCmnStyledItemDelegate::DrawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                                          const QPixmap& decoration) const
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget);
    // In a cell narrower than the two margins this width is negative, hence the qMax(0, ...) at
    // each layout.
    const QRect inner = rect.adjusted(margin, 0, -margin, 0);

    QTextOption textOption;
    // ManualWrap breaks only at explicit line breaks, so without WrapText a long line stays whole
    // and is elided below.
    textOption.setWrapMode((option.features & QStyleOptionViewItem::WrapText) ? QTextOption::WordWrap
                                                                              : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    qreal referenceWidth = 0;
    if ((flags & AlignOnReference) && !referenceText.isEmpty()) {
        QTextLayout referenceLayout(referenceText, option.font);
        const QTextLine line = LayoutFirstLine(referenceLayout, textOption, qMax(0, inner.width()));
        if (line.isValid())
            referenceWidth = line.naturalTextWidth();
    }

    QTextLayout layout(option.text, option.font);
    QTextLine line = LayoutFirstLine(layout, textOption, qMax(0, inner.width()));
    qreal width = line.isValid() ? line.naturalTextWidth() : 0;
    // Only the first line is drawn: a text that wraps or has more lines is not shown in full either.
    bool inFull = !line.isValid() || line.textStart() + line.textLength() >= option.text.size();
    // The box must fit the cell, so the wider of the two widths decides. Giving up the reference
    // lets the box shrink to the elided text.
    if (qMax(referenceWidth, width) > inner.width()) {
        inFull = false;
        referenceWidth = 0;
        layout.setText(ElideParts(option.text, option.font, option.textElideMode, inner.width()));
        line = LayoutFirstLine(layout, textOption, qMax(0, inner.width()));
        width = line.isValid() ? line.naturalTextWidth() : 0;
    }
    if (!line.isValid())
        return inFull;

    // With a reference 60 wide and a text 42 wide, the box is 60 wide and the text starts 18 to
    // the right of its left edge, so texts of different length end at the same place.
    const qreal boxWidth = qMax(referenceWidth, width);
    const QRect box = QStyle::alignedRect(option.direction, option.displayAlignment,
                                          QSize(qCeil(boxWidth), qCeil(line.height())), inner);
    // The box aligns the text; the line's own alignment offset is taken back out.
    const QPointF textStart(box.left() + (boxWidth - width), box.top());
    line.draw(painter, textStart - line.naturalTextRect().topLeft());
    // The marker follows the text's natural end by 2 pixels. A null pixmap has width 0 and is
    // skipped.
    if (decoration.width() > 0)
        painter->drawPixmap(QPointF(textStart.x() + width + 2, textStart.y()), decoration);
    return inFull;
}

CCmnWidget* CmnWrapLayoutInWidget(QLayout* layout, int side)
{
    CmnSetLayoutSideMargin(layout, side);
    auto* widget = new CCmnWidget;
    // The new widget takes ownership of the layout but has no parent itself, so the caller must
    // give it one or delete it.
    widget->setLayout(layout);
    return widget;
}

CCmnWidget* CmnWrapWidgetInWidget(QWidget* widget, int side)
{
    auto* layout = new QVBoxLayout;
    // The layout has no widget yet, so the wrapped widget gets its new parent only when setLayout
    // runs in the call below.
    layout->addWidget(widget);
    return CmnWrapLayoutInWidget(layout, side);
}
