/*
 * Names the values of small enumerations and builds the combos that offer them, pairing values
 * with texts through CreateEnumValueCombo. FillGenerationsCombo instead fills a combo that the
 * caller made, replacing what it held, and gives each item its generation count as data, so the
 * number can be read without parsing the text.
 */
#include "RequestParameterCombos.h"

#include "MateRecommendations.h"
#include "Terminology.h"
#include "TerminologyCombos.h"

#include <QComboBox>

QString LivingStatusText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("Living + Dead");
    case 1: return QStringLiteral("Living");
    case 2: return QStringLiteral("Dead");
    default: return QStringLiteral("??");
    }
}

QString OffspringStatusText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("With/Without %1").arg(TermWord(TermOffspring, TermWordPlural));
    case 1: return QStringLiteral("With %1").arg(TermWord(TermOffspring, TermWordPlural));
    case 2: return QStringLiteral("Without %1").arg(TermWord(TermOffspring, TermWordPlural));
    default: return QStringLiteral("??");
    }
}

CCmnComboBox* CreateLivingStatusCombo(const QVector<int>& values, QWidget* parent)
{
    return CreateEnumValueCombo(values, 2, LivingStatusText, parent);
}

CCmnComboBox* CreateOffspringStatusCombo(const QVector<int>& values, QWidget* parent)
{
    return CreateEnumValueCombo(values, 2, OffspringStatusText, parent);
}

CCmnComboBox* CreateMateValueKindCombo(const QVector<int>& values, QWidget* parent)
{
    return CreateEnumValueCombo(values, 7, MateValueKindText, parent);
}

void FillGenerationsCombo(QComboBox* combo, bool withNone, int defaultGenerations)
{
    static const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, -1};
    combo->clear();
    if (withNone)
        combo->addItem(QStringLiteral("None"), 0);
    for (int value : values)
        combo->addItem(value < 0 ? QStringLiteral("All") : QStringLiteral("%1 G").arg(value), value);
    combo->setMaxVisibleItems(30);
    // findData gives -1 for a count not offered, which becomes index 0. Without "None" a default
    // of 8 lands on index 7, with it on index 8; a default of 11 falls back to the first item.
    combo->setCurrentIndex(qMax(0, combo->findData(defaultGenerations)));
}
