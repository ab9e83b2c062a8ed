/*
 * Builds filter combo boxes for the inspector by giving a shared builder the values and a function
 * that turns a value into its text; the wording of the living and offspring choices sits in the
 * switches here, that of the mate values in a function declared elsewhere.
 */
#include "InspectorChoiceCombos.h"

#include "MateRecommendations.h"
#include "Terminology.h"
#include "TerminologyCombos.h"

QString LivingStatusText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("Living + Dead");
    case 1: return QStringLiteral("Living");
    case 2: return QStringLiteral("Dead");
    // A value outside 0 to 2 shows as question marks rather than as a blank entry.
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
