#pragma once

#include "CmnTab.h"

class CCmnCheckBox;
class CCmnComboBox;
class CCmnSpinBox;
struct DocumentGeneralSettings;

// The "General" tab of the document settings: inbreeding depth, gene drop size, genome uniqueness threshold,
// when an animal counts as dead, family and litter records, the large buffer and the matrix representation.
class CDocumentGeneralSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // The block edited; it must outlive the tab.
    CDocumentGeneralSettingsTab(DocumentGeneralSettings* general, QWidget* parent);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

private:
    CCmnSpinBox* AddSpinRow(QGridLayout* grid, int row, const QString& label, const QString& name, int minimum,
                            int maximum, int step, const QString& unit);
    CCmnCheckBox* AddCheckRow(QGridLayout* grid, int row, const QString& text, const QString& name);

    DocumentGeneralSettings* general;
    CCmnSpinBox* inbreedingGensBox = nullptr;
    CCmnSpinBox* geneDropBox = nullptr;
    CCmnSpinBox* uniquenessBox = nullptr;
    CCmnSpinBox* deadAtAgeBox = nullptr;
    CCmnComboBox* deadAtAgeUnitCombo = nullptr;
    CCmnCheckBox* deadIfUnknownBox = nullptr;
    CCmnCheckBox* familyRecordsBox = nullptr;
    CCmnCheckBox* litterRecordsBox = nullptr;
    CCmnSpinBox* largeBufferBox = nullptr;
    CCmnComboBox* matrixCombo = nullptr;
};

// The "Compute" tab: which per-animal metrics are computed and which statistics the statistics records carry.
class CDocumentComputeSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    CDocumentComputeSettingsTab(DocumentGeneralSettings* general, QWidget* parent);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

private:
    // One check box per flag, in the order of the exchange.
    enum EFlag {
        FlagPedigreeMetrics, FlagOffspringGenderSpecific, FlagSeparatedMaternalPaternal, FlagUseSampleMean,
        FlagMinMax, FlagMedian, FlagMean, FlagMode, FlagStandardDeviation, FlagVariance,
        FlagCoefficientOfVariability, FlagAncestralInbreeding, FlagGenerationNumbersAvg, FlagGenerationNumbersMax,
        FlagCount
    };
    bool* FlagField(EFlag flag) const;

    DocumentGeneralSettings* general;
    CCmnCheckBox* boxes[FlagCount] = {};
};
