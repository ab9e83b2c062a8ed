#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

class QAction;
class QWidget;

// Keyboard mnemonics are never written by hand: these functions give every text of a window a distinct
// "&" marker, keeping the markers that texts already carry. The remaining texts receive characters by a
// minimum-cost assignment that prefers the first character, then the first letter of a capitalised word,
// then of a lower-case word, then any other place, earlier positions first.

// Labels with a buddy, checkable group boxes and buttons other than tool buttons below the widget.
void AssignWidgetAccelerators(QWidget* widget);
// Every menu below a menu bar or menu, then the widget's own actions.
void AssignMenuAccelerators(QWidget* widget);
// One list of actions (separators skipped); sub-menus are handled first.
void AssignActionAccelerators(const QList<QAction*>& actions);

// The texts with their markers kept or added, same length and order.
QStringList AssignAccelerators(const QStringList& texts);
// Texts without markers, and the characters still free: each text that can be given one receives a marker.
QStringList AssignAcceleratorsByCost(const QStringList& texts, const QSet<QChar>& available);

using CmnCostMatrix = QVector<QVector<double>>;
using CmnIntMatrix = QVector<QVector<int>>;

// Working state of the Munkres (Hungarian) assignment solver over a square matrix.
struct AssignmentSolverState
{
    int size = 0;
    CmnCostMatrix matrix;
    CmnIntMatrix mask; // 0 plain, 1 starred, 2 primed
    QVector<bool> rowCovered;
    QVector<bool> columnCovered;
    int pathRow = 0;
    int pathColumn = 0;
    QVector<QPair<int, int>> path;
};

// Minimum-cost assignment of rows to columns of a (possibly ragged or rectangular) matrix: the chosen
// (row, column) pairs in row order, inside the given rows and longest row. Entries of DBL_MAX stand for
// impossible pairs; the caller drops pairs that land on them.
QList<QPair<int, int>> SolveAssignment(const CmnCostMatrix& costs);
// The smallest entry whose row and column are both uncovered; DBL_MAX when there is none.
double SmallestUncoveredCost(const AssignmentSolverState& state);
CmnIntMatrix MakeSquareIntMatrix(int size, int value);
