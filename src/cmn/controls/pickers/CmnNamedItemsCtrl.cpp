/*
 * Turns a double-clicked item into its row for the subclass.
 */
#include "CmnNamedItemsCtrl.h"

#include <QListWidget>

void CCmnNamedItemsCtrl::Slot_itemDoubleClicked(QListWidgetItem* item)
{
    if (item && item->listWidget())
        OnItemDoubleClicked(item->listWidget()->row(item));
}
