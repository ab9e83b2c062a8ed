/*
 * Builds the general preferences page and moves its values to and from the preference record.
 * BuildTab lays out two grids, one of labelled rows and one of check boxes, through small helpers
 * that also set object names and help texts. ExchangeData then passes each control with its field
 * of the record to the exchange object. The control pointers are null until BuildTab has run, so
 * it has to come before any exchange.
 */
#include "PreferenceGeneralSettingsTab.h"

#include "PreferenceSettings.h"

#include "CmnColorButton.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnDateCombos.h"
#include "CmnExchangeFields.h"
#include "CmnFontCtrl.h"
#include "CmnLabel.h"
#include "CmnWidgetFactories.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {

// Both font rows use this same set of parts: family, style and size.
constexpr unsigned kFontCombos = CCmnFontCtrl::FamilyCombo | CCmnFontCtrl::StyleCombo | CCmnFontCtrl::SizeCombo;

} // namespace

CPreferenceGeneralSettingsTab::CPreferenceGeneralSettingsTab(PreferenceSettings* settings, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), settings(settings)
{
    helpPageName = QStringLiteral("CPreferenceGeneralSettingsTab.html");
}

// Takes either a control or a finished layout. A control is wrapped in a margin-free box with
// trailing stretch, which replaces the layout argument, so callers pass null for the one they
// don't use.
void CPreferenceGeneralSettingsTab::AddRow(QGridLayout* grid, int row, const QString& text, QWidget* buddy,
                                           QWidget* control, QLayout* layout)
{
    auto* label = new CCmnLabel(text, this);
    // The buddy is passed separately because a row given as a layout has no single widget the
    // label could refer to.
    label->setBuddy(buddy);
    grid->addWidget(label, row, 0);
    if (control)
        layout = CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {control});
    grid->addLayout(layout, row, 1);
}

// The name serves both as the object name and as the key of the What's This text, so renaming it
// affects the two together. Values run from 0 to PreferenceDecimalsMax.
CCmnSpinBox* CPreferenceGeneralSettingsTab::AddPrecisionRow(QGridLayout* grid, int row, const QString& text,
                                                            const QString& name)
{
    CCmnSpinBox* box = CreateCmnSpinBox(0, PreferenceDecimalsMax);
    box->setObjectName(name);
    ApplyWhatsThis(box, name);
    AddRow(grid, row, text, box, nullptr,
           CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {box, new CCmnLabel(tr("decimal places"), this)}));
    return box;
}

// Returns the box so that the caller can keep it for ExchangeData; as above, one name is both
// object name and help key.
CCmnCheckBox* CPreferenceGeneralSettingsTab::AddCheckBox(QGridLayout* grid, int row, int column, const QString& text,
                                                         const QString& name)
{
    auto* box = new CCmnCheckBox(text, this);
    box->setObjectName(name);
    ApplyWhatsThis(box, name);
    grid->addWidget(box, row, column);
    return box;
}

void CPreferenceGeneralSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    // Counts the rows of the first grid across all the blocks below: fonts take rows 0 and 1,
    // graph colors 2 and 3, then age 4, percentage 5, numeric 6 and coefficients 7. A row inserted
    // in between shifts the later ones by itself.
    int row = 0;
    const QString fontNames[] = {QStringLiteral("ScreenFont"), QStringLiteral("PrinterFont")};
    const QString fontLabels[] = {tr("Screen font:"), tr("Printer font:")};
    // Addresses of the member pointers, so that the loop can fill both members from the same code.
    CCmnFontCtrl** fonts[] = {&screenFont, &printerFont};
    for (int i = 0; i < 2; ++i) {
        auto* font = new CCmnFontCtrl(this, this, fontNames[i], kFontCombos);
        font->setObjectName(fontNames[i]);
        *fonts[i] = font;
        // The font control supplies its own layout, so the label's buddy is the widget it names
        // for focus.
        AddRow(grid, row++, fontLabels[i], font->FocusWidget(), nullptr, font->Container());
    }
    for (int i = 0; i < 2; ++i) {
        graphColors[i] = new CCmnColorButton(CmnNamedColorItems(), 0, QString(), this);
        // Both buttons carry the same object name and help text; code that needs a particular one
        // should go by its index in graphColors.
        graphColors[i]->setObjectName(QStringLiteral("GraphColor"));
        ApplyWhatsThis(graphColors[i], QStringLiteral("GraphColor"));
        AddRow(grid, row++, tr("Graph color #%1:").arg(i + 1), graphColors[i], graphColors[i], nullptr);
    }
    ageDisplayCombo = CreateCmnDatePrecisionCombo({}, this);
    ageDisplayCombo->setObjectName(QStringLiteral("ShowAgeDataAs"));
    ApplyWhatsThis(ageDisplayCombo, ageDisplayCombo->objectName());
    AddRow(grid, row++, tr("Show age data as:"), ageDisplayCombo, ageDisplayCombo, nullptr);
    percentageBox = AddPrecisionRow(grid, row++, tr("Percentage precision:"), QStringLiteral("PercentagePrecision"));
    numericBox = AddPrecisionRow(grid, row++, tr("Numeric precision:"), QStringLiteral("NumericPrecision"));
    coefficientsCombo = new CCmnComboBox(this);
    // The order of the items is part of the stored setting, because this combo is exchanged by
    // index: 0 is numbers, 1 percentages and 2 fractions. Reordering them would change the meaning
    // of saved preferences. The age combo is exchanged by item data instead.
    coefficientsCombo->addItems({tr("Numbers"), tr("Percentages"), tr("Fractions")});
    coefficientsCombo->setObjectName(QStringLiteral("ShowCoefficientsAs"));
    ApplyWhatsThis(coefficientsCombo, coefficientsCombo->objectName());
    AddRow(grid, row++, tr("Show inbreeding/kinship coefficients as:"), coefficientsCombo, coefficientsCombo,
           nullptr);
    MainLayout()->addLayout(grid);

    // A separate grid of three rows and two columns, so the width of the check box texts does not
    // affect the label column above.
    auto* checks = new QGridLayout;
    findInSortColumnBox =
        AddCheckBox(checks, 0, 0, tr("'Find' searches in sort column too"), QStringLiteral("FindInSortCol"));
    tooltipsBox = AddCheckBox(checks, 0, 1, tr("Show tooltips"), QStringLiteral("ShowTooltips"));
    symbolicLabelsBox =
        AddCheckBox(checks, 1, 0, tr("Use standard genetics symbols in labels"), QStringLiteral("SymbolicLabels"));
    conciseLabelsBox = AddCheckBox(checks, 1, 1, tr("Concise labels"), QStringLiteral("ConciseLabels"));
    recordNamesBox = AddCheckBox(checks, 2, 0, tr("Show record names instead of row numbers"),
                                 QStringLiteral("ShowRecordNames"));
    preciseRelationsBox = AddCheckBox(checks, 2, 1, tr("Precise relation descriptions"),
                                      QStringLiteral("PedanticRelationDescriptions"));
    MainLayout()->addLayout(checks);
    FinishLayout(true);
}

// The chain stops at the first exchange that fails: the fields after it are not exchanged,
// FinishExchange is not called and the result is false. Fields handled before the failure are not
// rolled back here.
bool CPreferenceGeneralSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    PreferenceSettings& s = *settings;
    const bool ok = CmnExchangeColorButton(dx, graphColors[0], &s.graphColour1)
                    && CmnExchangeColorButton(dx, graphColors[1], &s.graphColour2)
                    && CmnExchangeComboItemData(dx, ageDisplayCombo, &s.ageDisplay)
                    && CmnExchangeSpinBox(dx, percentageBox, &s.percentageDecimals)
                    && CmnExchangeSpinBox(dx, numericBox, &s.floatingPointDecimals)
                    && CmnExchangeCheckBox(dx, preciseRelationsBox, &s.preciseRelationDescriptions)
                    && CmnExchangeCheckBox(dx, tooltipsBox, &s.tooltipsEnabled)
                    && CmnExchangeComboIndex(dx, coefficientsCombo, &s.coefficientDisplayFormat, 0)
                    && CmnExchangeCheckBox(dx, findInSortColumnBox, &s.findInSortColumn)
                    && CmnExchangeCheckBox(dx, conciseLabelsBox, &s.conciseLabels)
                    && CmnExchangeCheckBox(dx, symbolicLabelsBox, &s.symbolicLabels)
                    && CmnExchangeCheckBox(dx, recordNamesBox, &s.recordNamesInHorizontalHeader)
                    && screenFont->ExchangeData(dx, &s.screenFont) && printerFont->ExchangeData(dx, &s.printerFont);
    return ok && FinishExchange(dx);
}
