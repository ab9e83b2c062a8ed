#pragma once

#include "CmnHighlight.h"
#include "CmnTab.h"

#include <array>

class CCmnHighlightCtrl;

// The "Highlighting" tab of the preferences: one row per record highlight ("Record marker" ... "Matrix
// rows/columns"), each with its choice and a sample.
class CPreferenceHighlightSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    static constexpr int kRows = 10;

    // The ten entries are edited in place and must outlive the tab.
    explicit CPreferenceHighlightSettingsTab(std::array<CCmnHighlight, kRows>* highlights, QWidget* parent = nullptr);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnHighlightCtrl* HighlightCtrl(int index) const { return ctrls[size_t(index)]; }

private:
    std::array<CCmnHighlight, kRows>* highlights;
    std::array<CCmnHighlightCtrl*, kRows> ctrls = {};
};
