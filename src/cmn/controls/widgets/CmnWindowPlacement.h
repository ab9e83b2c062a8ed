#pragma once

class QLayout;
class QPoint;
class QSize;
class QWidget;

// Centres the window on the point, kept inside the primary screen's available area. Nothing happens
// for a window without a parent window or for a point with a negative coordinate.
void CmnCenterWindowOnPoint(QWidget* window, const QPoint& point);
// Gives the window the size, growing or shrinking it about its centre and keeping its frame inside the
// primary screen's available area. A window without a parent window is resized where it stands.
void CmnResizeAboutCenter(QWidget* window, const QSize& size);
// A margin of 5 on the side away from the alignment (Qt::AlignLeft gives a right margin), 0 on the
// others; any other alignment leaves the margins as they are.
void CmnSetLayoutSideMargin(QLayout* layout, int alignment);
