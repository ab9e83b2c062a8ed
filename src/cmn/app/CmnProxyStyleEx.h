#pragma once

#include <QProxyStyle>

// The application's style: the current style, with the section labels of framework header views
// drawn bold when their section is selected and aligned to the left.
class CCmnProxyStyleEx : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of the base style.
    explicit CCmnProxyStyleEx(QStyle* style = nullptr) : QProxyStyle(style) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
