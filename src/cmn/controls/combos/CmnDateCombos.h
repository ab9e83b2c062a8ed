#pragma once

#include <QList>
#include <QStringList>

class CCmnComboBox;
class CCmnDate;
class QComboBox;
class QWidget;

// One item per date pattern: the pattern without its brackets, optionally followed by the example date in
// that pattern (" E.g. '...'") and by the example reduced to its month and its year (" or '...'").
// The item data is the pattern.
CCmnComboBox* CreateCmnDateFormatCombo(const QStringList& patterns, bool showExample, bool showReducedExamples,
                                       const CCmnDate& example, QWidget* parent);

// Combos of date precisions (codes 0-2), date units (0-2) and date groupings (0-5), or of the given codes in
// the given order; the item data is the code.
CCmnComboBox* CreateCmnDatePrecisionCombo(const QList<int>& codes, QWidget* parent);
CCmnComboBox* CreateCmnDateUnitCombo(const QList<int>& codes, bool plural, QWidget* parent);
CCmnComboBox* CreateCmnDateGroupingCombo(const QList<int>& codes, bool plural, QWidget* parent);
// The grouping code of the current item, held within 0-5; 0 when there is none.
int CmnDateGroupingComboValue(const QComboBox* combo);
