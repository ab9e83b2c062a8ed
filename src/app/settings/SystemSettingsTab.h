#pragma once

#include "CmnSystemSettingsTab.h"

class CCmnComboBox;
class CCmnSpinBox;
class SystemSettings;

// The "System" tab of the preferences: the framework's rows, then how many worker threads analyse a record set
// ("Auto" stores 0) and how large the results cache may grow (0 for the default).
class CSystemSettingsTab : public CCmnSystemSettingsTab
{
    Q_OBJECT
public:
    // Both records are edited in place and must outlive the tab.
    CSystemSettingsTab(SystemSettings* systemSettings, CmnAppSettings* appSettings, QWidget* parent = nullptr);

    // The number of logical processors the thread choice offers; 0 (the default) asks the machine. Set before
    // BuildTab.
    void SetProcessorCount(int count) { processorCount = count; }
    int ProcessorCount() const;

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnComboBox* WorkerThreadsComboBox() const { return workerThreadsCombo; }
    CCmnSpinBox* ResultsCacheSizeSpinBox() const { return resultsCacheSizeBox; }

private:
    SystemSettings* systemSettings;
    int processorCount = 0;
    CCmnComboBox* workerThreadsCombo = nullptr;
    CCmnSpinBox* resultsCacheSizeBox = nullptr;
};
