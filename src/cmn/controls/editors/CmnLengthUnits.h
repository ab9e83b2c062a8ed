#pragma once

#include <QList>
#include <QString>

class CCmnComboBox;
class QDoubleSpinBox;
class QWidget;

// Length units of page margins and picture sizes: 0 inches, 1 centimetres, 2 millimetres.
// Unknown unit numbers count as inches.
double CmnConvertLength(double value, int fromUnit, int toUnit);

// Form 1 gives the abbreviation ("in", "cm", "mm"), other forms the full name; unknown units give "??".
QString CmnLengthUnitText(int unit, int form);

// Sets range, step, decimals and the unit's abbreviation as suffix; a negative minimum takes the unit's
// defaults for all four numbers.
void CmnSetupLengthSpinBox(QDoubleSpinBox* spinBox, int unit, double minimum, double maximum, double step, int decimals);

// One item per unit (0, 1 and 2 when the list is empty) with the unit as item data.
CCmnComboBox* CreateCmnLengthUnitCombo(const QList<int>& units, int form, QWidget* parent);
