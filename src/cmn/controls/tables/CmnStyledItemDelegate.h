#pragma once

#include <QStyledItemDelegate>

class CCmnWidget;
class QLayout;

// The framework's item delegate: formats numbers by its flags, paints the per-cell highlight map of
// CCmnHighlight::kHighlightRole (hatch, text colour, marker pixmap after the text), draws the first
// line of the text itself (elided, numbers aligned on a common width) and tells a CCmnTableModel
// whether each cell's text was shown in full.
class CCmnStyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum EFlags : quint32
    {
        AlignOnReference = 1, // texts stand flush right in a box as wide as the reference text
        Percent = 2,          // numbers as percentages
        GroupedIntegers = 4,  // integers with thousands grouping
        MixedFractions = 8,   // numbers as mixed fractions
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text the delegate would show for the index.
    virtual QString TextForIndex(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    quint32 flags = 0;
    QString referenceText;
    int percentDecimals = 2;
    int decimals = 3;

private:
    // Draws the first line of the option's text in the rectangle; true when it was shown in full.
    bool DrawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                      const QPixmap& decoration) const;
};

// A new parentless widget holding the layout, with a margin of 5 on the side away from the alignment
// (see CmnSetLayoutSideMargin).
CCmnWidget* CmnWrapLayoutInWidget(QLayout* layout, int side);
// The widget alone in a new vertical layout, wrapped as above.
CCmnWidget* CmnWrapWidgetInWidget(QWidget* widget, int side);
