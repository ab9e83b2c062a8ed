#pragma once

#include <QString>
#include <QVector>

class CCmnComboBox;
class QComboBox;
class QWidget;

// The enumerations the inspector's panes offer as request parameters, each with its texts ("??" for a value
// outside) and a combo of its values (all of them when the list is empty), the value as item data.

// 0 "Living + Dead", 1 "Living", 2 "Dead".
QString LivingStatusText(int value);
// 0 "With/Without <offspring>", 1 "With <offspring>", 2 "Without <offspring>", in the terminology's words.
QString OffspringStatusText(int value);

CCmnComboBox* CreateLivingStatusCombo(const QVector<int>& values, QWidget* parent);
CCmnComboBox* CreateOffspringStatusCombo(const QVector<int>& values, QWidget* parent);
// The kinds of MateValueKindText.
CCmnComboBox* CreateMateValueKindCombo(const QVector<int>& values, QWidget* parent);

// The generations to follow: optionally "None" (0), then 1 to 10, 12 to 20 by 2, 24 to 40 by 4 ("8 G"), then "All"
// (-1); the default is chosen (the first item when it is none of them).
void FillGenerationsCombo(QComboBox* combo, bool withNone = false, int defaultGenerations = 8);
