#pragma once

#include <QString>
#include <QVector>

#include <functional>

class CCmnComboBox;
class QComboBox;
class QWidget;

// The text of a sex-filter value (0 any, 1 males, 2 females, 3 unknown sex) in the words of the terminology:
// wording mode 1 is the "Show" wording of a view filter, any other mode the plain wording of a choice;
// "??" for any other value.
QString TermFilterText(int value, int wordingMode);
// The combo text of a terminology preset; "??" for any other value.
QString TerminologyPresetText(int preset);

// A combo with one item per value (0 to last when the list is empty) whose text is not empty, the value as item
// data; at most 20 items visible at once.
CCmnComboBox* CreateEnumValueCombo(const QVector<int>& values, int last, const std::function<QString(int)>& text,
                                   QWidget* parent);
// A sex-filter combo with one item per value (0 to 3 when the list is empty), the value as item data.
CCmnComboBox* CreateTermFilterCombo(const QVector<int>& values, int wordingMode, QWidget* parent);
// A preset combo with one item per preset (0 to 7 when the list is empty), the preset as item data.
CCmnComboBox* CreateTerminologyPresetCombo(const QVector<int>& presets, QWidget* parent);

// Sets the current index only when it lies within the items.
void SetComboIndexIfValid(QComboBox* combo, int index);
// The current item's data held within 0-3 (the filter) or 0-7 (an enumeration); 0 when nothing is selected.
int TermFilterComboValue(const QComboBox* combo);
int CurrentComboEnumValue(const QComboBox* combo);
