#pragma once

#include "CmnTab.h"

class CCmnDoubleSpinBox;
class CCmnPushButton;
class CCmnTextEdit;
struct MatingValueSettings;

// The "Mating Values" tab of the document settings: the weights and limits of the composite value by which
// the mate recommendations are ranked.
class CDocumentMatingValuesSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // The settings edited must outlive the tab.
    CDocumentMatingValuesSettingsTab(MatingValueSettings* settings, QWidget* parent);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

private:
    enum EWeight {
        WeightOffspringGDDelta, WeightOffspringGVDelta, WeightOffspringInbreeding, WeightParentalMK,
        WeightParentalKV, WeightParentalMKDelta, WeightParentalGU, WeightParentalPU, WeightCount
    };

    MatingValueSettings* settings;
    CCmnDoubleSpinBox* inbreedingLimitBox = nullptr;
    CCmnDoubleSpinBox* puLimitBox = nullptr;
    CCmnDoubleSpinBox* weightBoxes[WeightCount] = {};
};

// The "KV Weights" tab: the KV weightings text (rows of sex, age and weight), typed or loaded from a file.
class CDocumentKVWeightsSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    CDocumentKVWeightsSettingsTab(MatingValueSettings* settings, QWidget* parent);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    // Puts the lines of the file into the text box (an empty or unreadable file changes nothing) and warns
    // when they do not give weightings of both sexes.
    void LoadKVWeightsFile(const QString& path);

public slots:
    void Slot_clicked_LoadKVWeights(bool checked);

private:
    MatingValueSettings* settings;
    CCmnTextEdit* textEdit = nullptr;
    CCmnPushButton* loadButton = nullptr;
};
