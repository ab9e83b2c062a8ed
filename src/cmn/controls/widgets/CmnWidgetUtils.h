#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class CCmnLineEdit;
class QLayout;
class QWidget;

// The first existing folder of the pictures and documents locations, else the home folder.
QString CmnDefaultPicturesFolder();

// Width of n characters in the widget's font: the width of "x" times (n + 2), the two extra for the frame.
int CmnWidthInChars(const QWidget* widget, int chars);
void CmnSetMinimumWidthInChars(CCmnLineEdit* edit, int chars);
void CmnSetMaximumWidthInChars(CCmnLineEdit* edit, int chars);

// Every widget of the layout and of its nested layouts, depth first in item order.
QList<QWidget*> CmnLayoutWidgets(const QLayout* layout);

// Puts the Tab key's path through the widgets laid out in the root in reading order: rows top to bottom, each
// left to right (grid and form rows, box layouts in their direction), with a laid-out container that takes no
// focus itself (a group box, a row of controls) as one block of its own contents. Widgets join the focus chain
// as they are created, so a control created before its neighbours above would otherwise come first.
void CmnOrderTabChain(QWidget* root);

// The rectangle moved (never resized) into the bounds; one larger than the bounds ends aligned with
// their right or bottom edge.
QRect CmnMoveRectInside(QRect rect, const QRect& bounds);

QSize CmnAvailableDesktopSize();

QString AppendAsciiChar(const QString& text, int code);
