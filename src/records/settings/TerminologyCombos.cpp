/*
 * Fills combo boxes whose items pair a text with an integer value, and reads the chosen value
 * back. The specialised builders pass their own text function to a common one, which stores each
 * value as item data. The readers go by that data and not by the row, so a partial or reordered
 * list still reads correctly.
 */
#include "TerminologyCombos.h"

#include "Terminology.h"

#include "CmnControls.h"

namespace {

// Without a combo or a selection the answer is 0; data outside the range is clamped, so with last
// 3 a stored 5 reads as 3.
int CurrentValueWithin(const QComboBox* combo, int last)
{
    if (!combo || combo->currentIndex() < 0)
        return 0;
    return qBound(0, combo->currentData().toInt(), last);
}

} // namespace

CCmnComboBox* CreateEnumValueCombo(const QVector<int>& values, int last, const std::function<QString(int)>& text,
                                   QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    QVector<int> list = values;
    if (list.isEmpty()) {
        for (int value = 0; value <= last; ++value)
            list.append(value);
    }
    // A value without text gets no item, so rows and values can differ: if 1 has none, value 2
    // sits in row 1.
    for (int value : list) {
        const QString itemText = text(value);
        if (!itemText.isEmpty())
            combo->addItem(itemText, value);
    }
    combo->setMaxVisibleItems(qMin(combo->count(), 20));
    return combo;
}

QString TermFilterText(int value, int wordingMode)
{
    const bool show = wordingMode == 1;
    switch (value) {
    case 0:
        return show ? QStringLiteral("Show All") : QStringLiteral("Any %1").arg(TermWord(TermSex));
    case 1:
    case 2: {
        const QString word = TermWord(value == 1 ? TermMale : TermFemale, TermWordPlural);
        return show ? QStringLiteral("Show %1 Only").arg(word) : word;
    }
    case 3:
        return (show ? QStringLiteral("Show Unknown %1 Only") : QStringLiteral("Unknown %1")).arg(TermWord(TermSex));
    default:
        return QStringLiteral("??");
    }
}

QString TerminologyPresetText(int preset)
{
    // Indexed by preset, so the order must follow ETerminologyPreset.
    static const char* const texts[] = {"Birds",   "Cats",    "Dogs", "Horses", "People",
                                        "Rabbits", "General Purpose Animals", "Custom"};
    return preset >= 0 && preset <= TerminologyCustom ? QString::fromLatin1(texts[preset]) : QStringLiteral("??");
}

CCmnComboBox* CreateTermFilterCombo(const QVector<int>& values, int wordingMode, QWidget* parent)
{
    return CreateEnumValueCombo(values, 3, [wordingMode](int value) { return TermFilterText(value, wordingMode); },
                                parent);
}

CCmnComboBox* CreateTerminologyPresetCombo(const QVector<int>& presets, QWidget* parent)
{
    return CreateEnumValueCombo(presets, TerminologyCustom, TerminologyPresetText, parent);
}

// The index is a row, not a value; -1 is ignored too, so this cannot clear a selection.
void SetComboIndexIfValid(QComboBox* combo, int index)
{
    if (combo && index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

int TermFilterComboValue(const QComboBox* combo)
{
    return CurrentValueWithin(combo, 3);
}

int CurrentComboEnumValue(const QComboBox* combo)
{
    return CurrentValueWithin(combo, 7);
}
