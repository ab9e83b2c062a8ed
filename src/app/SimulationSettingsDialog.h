/*
 * Declares a dialog that keeps one SimulationSettings value and one pointer for each control on
 * it. The settings are held by value, so the caller's own copy changes only when the caller copies
 * them back. The control classes and the grid are only forward-declared here, so a source file
 * that calls their methods must include their headers itself.
 */
#pragma once

#include "CmnDialogEx.h"
#include "SimulationSettings.h"

class CCmnCheckBox;
class CCmnDoubleSpinBox;
class CCmnSpinBox;
class QGridLayout;

// Asks for the parameters of a simulated pedigree. The caller assigns its settings to the public member,
// runs Exec and reads them back when the dialog was accepted; values outside a control's range are shown
// and saved clamped to it.
class CSimulationSettingsDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CSimulationSettingsDialog(QWidget* parent);

    // Serves both directions: the save flag in dx tells whether values go to the controls or come
    // back from them.
    bool ExchangeData(CCmnDataExchange& dx) override;

    SimulationSettings settings;

    // The control pointers are public, like the settings, and start out null.
    CCmnSpinBox* populationSizeBox = nullptr;
    CCmnSpinBox* foundingSiresBox = nullptr;
    CCmnSpinBox* foundingSuperSiresBox = nullptr;
    CCmnSpinBox* foundingDamsBox = nullptr;
    CCmnSpinBox* startingYearBox = nullptr;
    CCmnSpinBox* maxAgeAtDeathBox = nullptr;
    CCmnSpinBox* maxAgeOfDamBox = nullptr;
    CCmnSpinBox* minAgeOfDamBox = nullptr;
    CCmnSpinBox* maxAgeOfSireBox = nullptr;
    CCmnSpinBox* minAgeOfSireBox = nullptr;
    CCmnDoubleSpinBox* sexRatioBox = nullptr;
    CCmnSpinBox* maxLittersPerDamPerYearBox = nullptr;
    CCmnSpinBox* maxLitterSizeBox = nullptr;
    CCmnSpinBox* minYearsBetweenLittersBox = nullptr;
    CCmnDoubleSpinBox* superSireChanceBox = nullptr;
    CCmnDoubleSpinBox* superSireFactorBox = nullptr;
    CCmnDoubleSpinBox* immigrationRateBox = nullptr;
    CCmnDoubleSpinBox* sireOutcrossChanceBox = nullptr;
    CCmnDoubleSpinBox* damOutcrossChanceBox = nullptr;
    CCmnDoubleSpinBox* deathRateBox = nullptr;
    CCmnDoubleSpinBox* birthRateBox = nullptr;
    CCmnCheckBox* allowParentOffspringBox = nullptr;
    CCmnCheckBox* allowGrandparentOffspringBox = nullptr;
    CCmnCheckBox* allowFullSibsBox = nullptr;
    CCmnCheckBox* allowHalfSibsBox = nullptr;
    CCmnCheckBox* allowAuntUncleNieceNephewBox = nullptr;
    CCmnCheckBox* allowFirstCousinsBox = nullptr;

private:
    // The step may be left out and is then 1; the percent variant below has no default step and
    // takes no range.
    CCmnSpinBox* AddSpinBox(QGridLayout* grid, int row, int column, const QString& label, int minimum, int maximum,
                            int step = 1);
    CCmnDoubleSpinBox* AddPercentBox(QGridLayout* grid, int row, int column, const QString& label, double step);
    CCmnCheckBox* AddCheckBox(QGridLayout* grid, int row, const QString& text);
};
