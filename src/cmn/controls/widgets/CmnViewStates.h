#pragma once

class QByteArray;
class QMainWindow;
class QSplitter;
class QWidget;

// View states kept in the settings file, which may be damaged or edited by hand. Qt restores a state as it
// reads it, so a size or a count in it could ask for a window of many gigabytes or a list of billions of
// entries: each state is read and checked here first, for its length, its counts and its extents, and restored
// only when it holds together. A state that does not leaves the view in the layout it has, its default. Each
// function returns whether the state was restored; an empty state is not.

// The largest width or height a stored extent may have: that of the desktop over all screens; Qt's largest
// widget size without a screen.
int CmnLargestViewExtent();

// A state of QSplitter::saveState, of a splitter of the same orientation and number of widgets.
bool CmnRestoreSplitterState(QSplitter* splitter, const QByteArray& state);

// A state of QWidget::saveGeometry.
bool CmnRestoreGeometry(QWidget* window, const QByteArray& geometry);

// A state of QMainWindow::saveState of the version: its dock areas and toolbar lines (Qt takes an area's number
// as an index without a check).
bool CmnRestoreMainWindowState(QMainWindow* window, const QByteArray& state, int version);
