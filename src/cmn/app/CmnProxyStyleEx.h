#pragma once

#include <QProxyStyle>

class QStyleOptionHeader;

// The application's style: the current style, with the section labels of framework header views
// drawn bold when their section is selected, aligned left or right as the view asks, and rotated by
// 90 degrees (with the section measured transposed) when the view asks for vertical text. The sort
// arrow of any horizontal header takes the width that the section was measured with, not more.
class CCmnProxyStyleEx : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of the base style.
    explicit CCmnProxyStyleEx(QStyle* style = nullptr) : QProxyStyle(style) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;

private:
    // How much wider than measured the base style makes a sorted section's arrow, from the section's height
    // rather than from its heading's; 0 where nothing is to be given back to the label.
    int ArrowExcess(const QStyleOptionHeader& header, const QWidget* widget) const;
};
