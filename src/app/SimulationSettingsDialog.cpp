/*
 * Builds the form for a pedigree simulation and moves its values to and from the settings member.
 * The constructor creates the inputs through three small helpers and places them in a grid;
 * ExchangeData then pairs each input with its settings field, in one list for both directions. A
 * new setting therefore needs an input in the constructor and a line in ExchangeData, with limits
 * that fit the type of its field.
 */
#include "SimulationSettingsDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnWidgetFactories.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// The founding counts are bounded well below what memory could hold; the engine raises the population
// size to the number of founders when they exceed it.
constexpr int kMaxFounders = 1000000;

} // namespace

// The grid holds three pairs of columns: 0 and 1, 2 and 3, 4 and 5, with labels on the left of
// each pair. Qt's default tab order follows the order of creation, so the keyboard goes down the
// first pair, then the second, then the third; moving a line here changes that order even if its
// grid position stays the same.
CSimulationSettingsDialog::CSimulationSettingsDialog(QWidget* parent)
    : CCmnDialogEx(parent)
{
    // Created without a parent; addLayout below hands it to the dialog's main layout, which then
    // owns it.
    auto* grid = new QGridLayout;
    // One step adds 1000, so stepping up from 100 gives 1100; other values in the range can be
    // typed.
    populationSizeBox = AddSpinBox(grid, 0, 0, tr("Population size:"), 100, 20000000, 1000);
    foundingSiresBox = AddSpinBox(grid, 1, 0, tr("#Founding sires:"), 1, kMaxFounders);
    foundingSuperSiresBox = AddSpinBox(grid, 2, 0, tr("#Founding super sires:"), 1, kMaxFounders);
    foundingDamsBox = AddSpinBox(grid, 3, 0, tr("#Founding dams:"), 1, kMaxFounders);
    // The upper limit fits the 16-bit exchange used for this box in ExchangeData, which could hold
    // at most 32767.
    startingYearBox = AddSpinBox(grid, 4, 0, tr("Starting year:"), 1, 2500);
    // The ages here and the litter limits further down go through the 8-bit exchange. Their
    // maximum values of 110 and 100 stay below 127, the largest signed 8-bit number; a higher
    // limit than that would need a wider field and another exchange call.
    maxAgeAtDeathBox = AddSpinBox(grid, 5, 0, tr("Max. age at death:"), 1, 110);
    maxAgeOfDamBox = AddSpinBox(grid, 6, 0, tr("Max. age of dam:"), 1, 110);
    minAgeOfDamBox = AddSpinBox(grid, 7, 0, tr("Min. age of dam:"), 1, 110);
    maxAgeOfSireBox = AddSpinBox(grid, 8, 0, tr("Max. age of sire:"), 1, 110);
    minAgeOfSireBox = AddSpinBox(grid, 9, 0, tr("Min. age of sire:"), 1, 110);
    // The step is a share of one, like the limits set in AddPercentBox: 0.05 moves the value by
    // five percentage points.
    sexRatioBox = AddPercentBox(grid, 0, 2, tr("Sex ratio:"), 0.05);
    maxLittersPerDamPerYearBox = AddSpinBox(grid, 1, 2, tr("Max. #litters/dam/year:"), 1, 100);
    maxLitterSizeBox = AddSpinBox(grid, 2, 2, tr("Max. litter size:"), 1, 100);
    minYearsBetweenLittersBox = AddSpinBox(grid, 3, 2, tr("Min. #years between litters:"), 1, 110);
    superSireChanceBox = AddPercentBox(grid, 4, 2, tr("%Chance male is a super sire:"), 0.05);
    auto* factorLabel = new CCmnLabel(tr("Super sire factor:"), this);
    // Built by hand because the factor is a multiplier and not a percentage. It starts at 1.0,
    // which leaves a value unchanged when multiplied, and one step up from there gives 11.0.
    // Columns 2 and 3 match what the helpers would use for this row.
    superSireFactorBox = new CCmnDoubleSpinBox(this);
    superSireFactorBox->setRange(1.0, 10000.0);
    superSireFactorBox->setSingleStep(10.0);
    superSireFactorBox->setDecimals(1);
    factorLabel->setBuddy(superSireFactorBox);
    grid->addWidget(factorLabel, 5, 2);
    grid->addWidget(superSireFactorBox, 5, 3);
    immigrationRateBox = AddPercentBox(grid, 6, 2, tr("Immigration rate:"), 0.05);
    sireOutcrossChanceBox = AddPercentBox(grid, 7, 2, tr("%Chance sire outcross:"), 0.05);
    damOutcrossChanceBox = AddPercentBox(grid, 8, 2, tr("%Chance dam outcross:"), 0.05);
    // The two yearly rates move by one percentage point and not five, since small changes matter
    // more to a figure that applies year after year.
    deathRateBox = AddPercentBox(grid, 0, 4, tr("%Population die each year:"), 0.01);
    birthRateBox = AddPercentBox(grid, 1, 4, tr("%Population born each year:"), 0.01);
    // The check boxes start at row 2 because the two yearly rates fill rows 0 and 1 of the same
    // columns.
    allowParentOffspringBox = AddCheckBox(grid, 2, tr("Allow parent-offspring matings"));
    allowGrandparentOffspringBox = AddCheckBox(grid, 3, tr("Allow grandparent-offspring matings"));
    allowFullSibsBox = AddCheckBox(grid, 4, tr("Allow full sib matings"));
    allowHalfSibsBox = AddCheckBox(grid, 5, tr("Allow half sib matings"));
    allowAuntUncleNieceNephewBox = AddCheckBox(grid, 6, tr("Allow aunt/uncle-niece/nephew matings"));
    allowFirstCousinsBox = AddCheckBox(grid, 7, tr("Allow 1st cousin matings"));
    MainLayout()->addLayout(grid);
    setWindowTitle(tr("Simulate Pedigree"));
    SetInitialFocusWidget(populationSizeBox);
}

// Takes up two grid columns, the given one for the label and the next for the box. Both widgets
// belong to the dialog, so the caller keeps the returned pointer for ExchangeData but must not
// delete it.
CCmnSpinBox* CSimulationSettingsDialog::AddSpinBox(QGridLayout* grid, int row, int column, const QString& label,
                                                   int minimum, int maximum, int step)
{
    auto* text = new CCmnLabel(label, this);
    auto* box = new CCmnSpinBox(this);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    text->setBuddy(box);
    grid->addWidget(text, row, column);
    grid->addWidget(box, row, column + 1);
    return box;
}

CCmnDoubleSpinBox* CSimulationSettingsDialog::AddPercentBox(QGridLayout* grid, int row, int column,
                                                            const QString& label, double step)
{
    auto* text = new CCmnLabel(label, this);
    // The same limits hold for all the percentages: from 0.01, which is 1%, to 1.0, which is 100%.
    // A share of zero can therefore not be entered.
    CCmnDoubleSpinBox* box = CreateCmnPercentSpinBox(step, 1, 0.01, 1.0, this);
    text->setBuddy(box);
    grid->addWidget(text, row, column);
    grid->addWidget(box, row, column + 1);
    return box;
}

CCmnCheckBox* CSimulationSettingsDialog::AddCheckBox(QGridLayout* grid, int row, const QString& text)
{
    auto* box = new CCmnCheckBox(text, this);
    // Spans columns 4 and 5 in one row: the box carries its own text and needs no separate label.
    grid->addWidget(box, row, 4, 1, 2);
    return box;
}

// The exchange object decides whether values go to the boxes or come back from them, so the list
// below serves both.
bool CSimulationSettingsDialog::ExchangeData(CCmnDataExchange& dx)
{
    SimulationSettings& s = settings;
    // The chain stops at the first exchange that fails: later fields are not touched, while
    // earlier ones have already been exchanged. The order here sets which field fails first, and
    // it differs from the order on screen, with the litter limits ahead of the ages.
    const bool ok = CmnExchangeSpinBox(dx, populationSizeBox, &s.populationSize)
                    && CmnExchangeSpinBox(dx, foundingSiresBox, &s.foundingSires)
                    && CmnExchangeSpinBox(dx, foundingSuperSiresBox, &s.foundingSuperSires)
                    && CmnExchangeSpinBox(dx, foundingDamsBox, &s.foundingDams)
                    && CmnExchangeSpinBoxInt16(dx, startingYearBox, &s.startingYear)
                    && CmnExchangeSpinBoxInt8(dx, maxLittersPerDamPerYearBox, &s.maxLittersPerDamPerYear)
                    && CmnExchangeSpinBoxInt8(dx, maxLitterSizeBox, &s.maxLitterSize)
                    && CmnExchangeSpinBoxInt8(dx, maxAgeAtDeathBox, &s.maxAgeAtDeath)
                    && CmnExchangeSpinBoxInt8(dx, maxAgeOfDamBox, &s.maxAgeOfDam)
                    && CmnExchangeSpinBoxInt8(dx, minAgeOfDamBox, &s.minAgeOfDam)
                    && CmnExchangeSpinBoxInt8(dx, maxAgeOfSireBox, &s.maxAgeOfSire)
                    && CmnExchangeSpinBoxInt8(dx, minAgeOfSireBox, &s.minAgeOfSire)
                    && CmnExchangeSpinBoxInt8(dx, minYearsBetweenLittersBox, &s.minYearsBetweenLitters)
                    && CmnExchangePercentSpinBox(dx, sexRatioBox, &s.sexRatio, -1)
                    && CmnExchangePercentSpinBox(dx, superSireChanceBox, &s.superSireChance, -1)
                    && CmnExchangeDoubleSpinBox(dx, superSireFactorBox, &s.superSireFactor, -1)
                    && CmnExchangePercentSpinBox(dx, immigrationRateBox, &s.immigrationRate, -1)
                    && CmnExchangePercentSpinBox(dx, sireOutcrossChanceBox, &s.sireOutcrossChance, -1)
                    && CmnExchangePercentSpinBox(dx, damOutcrossChanceBox, &s.damOutcrossChance, -1)
                    && CmnExchangePercentSpinBox(dx, deathRateBox, &s.deathRate, -1)
                    && CmnExchangePercentSpinBox(dx, birthRateBox, &s.birthRate, -1)
                    && CmnExchangeCheckBox(dx, allowParentOffspringBox, &s.allowParentOffspring)
                    && CmnExchangeCheckBox(dx, allowGrandparentOffspringBox, &s.allowGrandparentOffspring)
                    && CmnExchangeCheckBox(dx, allowFullSibsBox, &s.allowFullSibs)
                    && CmnExchangeCheckBox(dx, allowHalfSibsBox, &s.allowHalfSibs)
                    && CmnExchangeCheckBox(dx, allowAuntUncleNieceNephewBox, &s.allowAuntUncleNieceNephew)
                    && CmnExchangeCheckBox(dx, allowFirstCousinsBox, &s.allowFirstCousins);
    // The closing step runs only if the whole chain succeeded; its own result can still make the
    // exchange fail.
    return ok && FinishExchange(dx);
}
