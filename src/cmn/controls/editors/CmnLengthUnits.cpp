/*
 * Converts lengths between inches, centimetres and millimetres through inches as the common step,
 * and prepares the widgets that enter them. The unit number selects the factor, the text and the
 * spin box defaults, so a new unit needs a case or entry in each of these places.
 */
#include "CmnLengthUnits.h"

#include "CmnControls.h"

namespace {

double ToInches(double value, int unit)
{
    switch (unit)
    {
    case 1: return value / 2.54;
    case 2: return value / 25.4;
    default: return value;
    }
}

} // namespace

double CmnConvertLength(double value, int fromUnit, int toUnit)
{
    // Equal units return the value untouched, which avoids rounding from a division and
    // multiplication.
    if (fromUnit == toUnit)
        return value;
    // 10 mm to centimetres: 10 / 25.4 gives about 0.3937 inches, and times 2.54 gives 1.
    const double inches = ToInches(value, fromUnit);
    switch (toUnit)
    {
    case 1: return inches * 2.54;
    case 2: return inches * 25.4;
    default: return inches;
    }
}

QString CmnLengthUnitText(int unit, int form)
{
    static const char* const abbreviations[] = {"in", "cm", "mm"};
    static const char* const names[] = {"Inches", "Centimeters", "Millimeters"};
    // The check must precede the lookup, since both tables hold just three entries.
    if (unit < 0 || unit > 2)
        return QStringLiteral("??");
    return QString::fromLatin1(form == 1 ? abbreviations[unit] : names[unit]);
}

void CmnSetupLengthSpinBox(QDoubleSpinBox* spinBox, int unit, double minimum, double maximum, double step, int decimals)
{
    if (minimum < 0)
    {
        // These defaults replace the caller's maximum, step and decimals too.
        switch (unit)
        {
        case 1: minimum = 0; maximum = 100; step = 0.25; decimals = 2; break;
        case 2: minimum = 0; maximum = 1000; step = 2.5; decimals = 1; break;
        default: minimum = 0; maximum = 50; step = 0.1; decimals = 3; break;
        }
    }
    // Decimals first: setRange rounds the limits to the current number of decimals.
    spinBox->setDecimals(decimals);
    spinBox->setRange(minimum, maximum);
    spinBox->setSingleStep(step);
    spinBox->setSuffix(CmnLengthUnitText(unit, 1));
}

CCmnComboBox* CreateCmnLengthUnitCombo(const QList<int>& units, int form, QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    for (int unit : units.isEmpty() ? QList<int>{0, 1, 2} : units)
    {
        const QString text = CmnLengthUnitText(unit, form);
        if (!text.isEmpty())
            combo->addItem(text, unit);
    }
    combo->setMaxVisibleItems(qMin(combo->count(), 20));
    return combo;
}
