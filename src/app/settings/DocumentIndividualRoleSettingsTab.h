#pragma once

#include "CmnTab.h"

#include <QVector>

class CCmnCheckBox;

// One of the four column choice tabs of the document settings ("Main Columns", "Relation Columns", "Stats
// Columns", "ToolTips"): a check box per group of animal properties, each a bit of one role mask. Only the
// choices the option word offers are shown; the bits of the others keep their values.
class CDocumentIndividualRoleSettingsTab : public CCmnTab
{
    Q_OBJECT
public:
    // Option word bits: what the document holds, and the two tab-specific groups of choices.
    enum EOption : quint32 {
        OptionStatsEnable = 0x1,
        OptionExternalIds = 0x2,
        OptionLitters = 0x4,
        OptionDatesOfBirth = 0x8,
        OptionDatesOfDeath = 0x10,
        OptionUserFields = 0x20,
        OptionRelationChoices = 0x40
    };

    // The mask edited must outlive the tab.
    CDocumentIndividualRoleSettingsTab(quint32 options, quint32* mask, const QString& helpPage, QWidget* parent);

    void BuildTab() override;
    bool ExchangeData(CCmnDataExchange& dx) override;

    // The shown check box of a mask bit; null when the tab does not offer it.
    CCmnCheckBox* CheckBoxOfBit(quint32 bit) const;

public slots:
    void stateChanged_Enable(int state);

private:
    // "Enable stats tab", when shown and clear, greys out every other choice.
    void UpdateEnabledStates();

    quint32 options;
    quint32* mask;
    QVector<QPair<CCmnCheckBox*, quint32>> boxes;
    CCmnCheckBox* enableBox = nullptr;
};
