#pragma once

#include "CmnTab.h"

class CCmnCheckBox;
class CCmnColorButton;
class CCmnComboBox;
class CCmnFontCtrl;
class CCmnSpinBox;
class PreferenceSettings;
class QGridLayout;
class QLayout;

// The "General" tab of the preferences: fonts, graph colours, how ages, percentages, numbers and coefficients
// are shown, and the label, tooltip and find choices.
class CPreferenceGeneralSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // The record is edited in place and must outlive the tab.
    explicit CPreferenceGeneralSettingsTab(PreferenceSettings* settings, QWidget* parent = nullptr);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnFontCtrl* ScreenFontCtrl() const { return screenFont; }
    CCmnFontCtrl* PrinterFontCtrl() const { return printerFont; }
    CCmnColorButton* GraphColorButton(int index) const { return graphColors[index]; }
    CCmnComboBox* AgeDisplayComboBox() const { return ageDisplayCombo; }
    CCmnSpinBox* PercentagePrecisionSpinBox() const { return percentageBox; }
    CCmnSpinBox* NumericPrecisionSpinBox() const { return numericBox; }
    CCmnComboBox* CoefficientsComboBox() const { return coefficientsCombo; }

private:
    // A row of the grid: the label, buddy of the control (or of the layout's first control), and the control.
    void AddRow(QGridLayout* grid, int row, const QString& text, QWidget* buddy, QWidget* control, QLayout* layout);
    CCmnSpinBox* AddPrecisionRow(QGridLayout* grid, int row, const QString& text, const QString& name);
    CCmnCheckBox* AddCheckBox(QGridLayout* grid, int row, int column, const QString& text, const QString& name);

    PreferenceSettings* settings;
    CCmnFontCtrl* screenFont = nullptr;
    CCmnFontCtrl* printerFont = nullptr;
    CCmnColorButton* graphColors[2] = {};
    CCmnComboBox* ageDisplayCombo = nullptr;
    CCmnSpinBox* percentageBox = nullptr;
    CCmnSpinBox* numericBox = nullptr;
    CCmnComboBox* coefficientsCombo = nullptr;
    CCmnCheckBox* findInSortColumnBox = nullptr;
    CCmnCheckBox* tooltipsBox = nullptr;
    CCmnCheckBox* symbolicLabelsBox = nullptr;
    CCmnCheckBox* conciseLabelsBox = nullptr;
    CCmnCheckBox* recordNamesBox = nullptr;
    CCmnCheckBox* preciseRelationsBox = nullptr;
};
