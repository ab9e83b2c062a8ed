#pragma once

#include <QComboBox>

// Chooses the item with the data as the user does, through the combo's activation; false when there is none.
inline bool ChooseComboItem(QComboBox* combo, int data)
{
    const int index = combo->findData(data);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}
