#pragma once

#include <QProxyStyle>

// The application's style: the current style, with the section labels of framework header views
// drawn bold when their section is selected, aligned left or right as the view asks, and rotated by
// 90 degrees (with the section measured transposed) when the view asks for vertical text.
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
};
