#pragma once

#include "CmnDialogEx.h"
#include "CmnPrintMargins.h"

class CCmnCheckBox;
class CCmnDoubleSpinBox;
class CCmnLabel;

// Chooses the printer's default margins, the full page, or four margins in the user's measurement units.
class CCmnPrintMarginsDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CCmnPrintMarginsDialog(const CmnPrintMargins& margins, QWidget* parent = nullptr);
    ~CCmnPrintMarginsDialog() override;

    bool ExchangeData(CCmnDataExchange& dx) override;
    // The accepted margins after Exec returned 1.
    const CmnPrintMargins& Margins() const { return margins; }

    CCmnCheckBox* UseDefaultCheckBox() const { return useDefaultCheckBox; }
    CCmnCheckBox* FullPageCheckBox() const { return fullPageCheckBox; }
    // Left, right, top, bottom.
    CCmnDoubleSpinBox* LengthWidget(int index) const { return lengths[index].widget; }
    CCmnLabel* LengthLabel(int index) const { return lengths[index].label; }

private slots:
    void Slot_stateChanged_CheckBox_UseDefault(int);
    void Slot_stateChanged_CheckBox_UseFullPage(int);

private:
    struct LengthRow
    {
        CCmnLabel* label;
        CCmnDoubleSpinBox* widget;
    };
    void UpdateEnabling();

    CmnPrintMargins margins;
    CCmnCheckBox* useDefaultCheckBox;
    CCmnCheckBox* fullPageCheckBox;
    LengthRow lengths[4];
};
