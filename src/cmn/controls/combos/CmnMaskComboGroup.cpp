/*
 * Shows a bit mask as a row of combos and puts it together again from their current items.
 * CreateCombos comes first, since the other methods work on the combos it appended; SetChoices
 * then fills them, and only after that can SetValue select items and Value combine their data.
 * Combos and groups are matched by index.
 */
#include "CmnMaskComboGroup.h"

#include "CmnComboBoxUtils.h"
#include "CmnControls.h"

#include <QBoxLayout>

void CCmnMaskComboGroup::CreateCombos(const CmnMaskComboChoiceGroups& groups, QBoxLayout* layout)
{
    for (int i = 0; i < groups.size(); ++i)
    {
        auto* combo = new CCmnComboBox;
        combo->setObjectName(groups.at(i).name);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combos.append(combo);
        // Without a layout the combo has no parent yet, and the caller has to place it.
        if (layout)
            layout->addWidget(combo);
    }
}

void CCmnMaskComboGroup::ConnectActivated(QObject* receiver, const char* slot)
{
    // Reaches only the combos created so far. Qt emits activated for a choice by the user, not for
    // setCurrentIndex, so SetValue does not call the slot.
    for (CCmnComboBox* combo : qAsConst(combos))
        QObject::connect(combo, SIGNAL(activated(int)), receiver, slot);
}

void CCmnMaskComboGroup::SetChoices(const CmnMaskComboChoiceGroups& groups)
{
    for (int i = 0; i < combos.size() && i < groups.size(); ++i)
    {
        CmnClearComboBox(combos[i]);
        for (const auto& choice : groups[i].choices)
            combos[i]->addItem(choice.first, choice.second);
        combos[i]->setCurrentIndex(combos[i]->count() > 0 ? 0 : -1);
    }
}

void CCmnMaskComboGroup::SetValue(const CmnMaskComboChoiceGroups& groups, quint32 value)
{
    for (int i = 0; i < combos.size() && i < groups.size(); ++i)
    {
        // With mask 0x0C, value 0x16 gives 0x04, and the choice of value 0x04 is selected; without
        // a match it is the first choice.
        const quint32 masked = value & groups[i].mask;
        int index = 0;
        for (int c = 0; c < groups[i].choices.size(); ++c)
            if (groups[i].choices[c].second == masked)
            {
                index = c;
                break;
            }
        // A combo not filled with the group's choices keeps its current item.
        if (index < combos[i]->count())
            combos[i]->setCurrentIndex(index);
    }
}

quint32 CCmnMaskComboGroup::Value() const
{
    // Bits that no group covers are not kept: after SetValue with 0x16, a single group of mask
    // 0x0C gives back 0x04 at most.
    quint32 value = 0;
    for (const CCmnComboBox* combo : combos)
        if (combo->currentIndex() >= 0)
            value |= combo->currentData().toUInt();
    return value;
}

void CCmnMaskComboGroup::SetEnabled(bool enabled)
{
    for (CCmnComboBox* combo : qAsConst(combos))
        combo->setEnabled(enabled);
}

void CCmnMaskComboGroup::ClearCombos()
{
    for (CCmnComboBox* combo : qAsConst(combos))
        CmnClearComboBox(combo);
}
