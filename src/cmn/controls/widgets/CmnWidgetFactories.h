#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

#include <initializer_list>

class CCmnComboBox;
class CCmnDoubleSpinBox;
class CCmnGroupBox;
class CCmnSpinBox;
class CCmnToolButton;
class QBoxLayout;
class QLayout;
class QWidget;

CCmnSpinBox* CreateCmnSpinBox(int minimum, int maximum);

// A spin box that shows fractions as percentages: its range and step are the arguments times 100.
CCmnDoubleSpinBox* CreateCmnPercentSpinBox(double step, int decimals, double minimum, double maximum, QWidget* parent);

// Registers the framework's built-in pixmaps and icons (":/cmn/..."); repeated calls do nothing.
void CmnInitControlsResources();

// The icon of base + "-24.png" (24 x 24) and base + "-32.png" (32 x 32); the base is a resource path
// such as ":/cmn/toolbuttons/print".
QIcon CmnLoadToolButtonIcon(const QString& base);

// With auto-repeat the button repeats every 200 ms after a delay of 200 ms.
CCmnToolButton* CreateCmnToolButton(const QString& iconBase, const QSize& iconSize, const QString& toolTip,
                                    bool checkable, bool autoRepeat);

// The brush styles 0 to 14 with their names; the item data is the style.
CCmnComboBox* CreateCmnHatchStyleCombo(QWidget* parent);

CCmnGroupBox* CreateCmnGroupBox(QLayout* layout, const QString& title, QWidget* parent);

// One entry of a box layout: a widget, or, when the widget is null, a layout; an entry with neither is
// skipped.
struct CmnBoxLayoutItem
{
    CmnBoxLayoutItem(QWidget* w) : widget(w) {}
    CmnBoxLayoutItem(QLayout* l) : layout(l) {}
    CmnBoxLayoutItem(std::nullptr_t) {}
    CmnBoxLayoutItem(QWidget* w, QLayout* l) : widget(w), layout(l) {}
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
};

enum ECmnBoxLayoutFlags : unsigned
{
    CmnBoxVertical = 2,      // QVBoxLayout, else QHBoxLayout
    CmnBoxTrailingStretch = 4,
    CmnBoxNoMargins = 8,
};

// A new box layout holding the items in order (stretch 0, no alignment).
QBoxLayout* CmnBuildBoxLayout(unsigned flags, std::initializer_list<CmnBoxLayoutItem> items);
