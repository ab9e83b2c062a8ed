#pragma once

#include "CmnTab.h"

class CCmnComboBox;
class CCmnPushButton;
class CmnAppSettings;
class QGridLayout;

// The framework's rows of the system settings: the date input format, the measurement units and the
// reset of every remembered "don't ask again" answer. The program's own system settings tab derives
// from it, continues the grid after AddSystemSettingsRows and names its own help page.
class CCmnSystemSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // The record edited; it must outlive the tab.
    explicit CCmnSystemSettingsTab(CmnAppSettings* settings, QWidget* parent = nullptr);

    // Adds the three rows from the given row on and leaves the row number past them.
    void AddSystemSettingsRows(QGridLayout* grid, int& row);
    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnComboBox* DateFormatComboBox() const { return dateFormatCombo; }
    CCmnComboBox* MeasurementUnitsComboBox() const { return measurementUnitsCombo; }
    CCmnPushButton* ResetMessagePromptsButton() const { return resetButton; }

private slots:
    void Slot_clicked_ResetMessagePrompts(bool checked);

private:
    CmnAppSettings* settings;
    CCmnComboBox* dateFormatCombo = nullptr;
    CCmnComboBox* measurementUnitsCombo = nullptr;
    CCmnPushButton* resetButton = nullptr;
};
